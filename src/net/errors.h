#pragma once

#include <QAbstractSocket>
#include <QString>

namespace kelvarn {

// The numbered errors a user may see as number, " - " and description. One
// table, so the same failure always reads the same way.
struct ErrorInfo {
    int number;
    QString description;

    QString text() const { return QString::number(number) + " - " + description; }
};

namespace errors {
inline constexpr int kOverflow = 6;
inline constexpr int kTypeMismatch = 13;
inline constexpr int kInvalidPropertyValue = 380;
inline constexpr int kAddressInUse = 10048;
inline constexpr int kAddressNotAvailable = 10049;
inline constexpr int kNetworkUnreachable = 10051;
inline constexpr int kConnectionReset = 10054;
inline constexpr int kTimedOut = 10060;
inline constexpr int kConnectionRefused = 10061;
inline constexpr int kHostUnreachable = 10065;
inline constexpr int kHostNotFound = 11001;
inline constexpr int kAccessDenied = 10013;
inline constexpr int kSocketError = 40006;
} // namespace errors

ErrorInfo errorInfo(int number);
// The table entry for a failure reported by a Qt socket or server.
ErrorInfo errorFromSocket(QAbstractSocket::SocketError error);

} // namespace kelvarn
