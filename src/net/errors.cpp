/*
 * Turns error numbers into the fixed descriptions users see, and Qt socket failures into those
 * numbers. errorInfo scans one constant table. errorFromSocket maps eight socket errors to their
 * entries and sends every other value through kSocketError. A number not in the table keeps its
 * value and gets a generic description.
 */
#include "net/errors.h"

#include <array>

namespace kelvarn {

namespace {
struct Entry {
    int number;
    const char* description;
};
// The scan takes the first entry with a matching number, so order matters only for a number listed
// twice.
constexpr std::array<Entry, 13> kTable = {{
    {errors::kOverflow, "Overflow"},
    {errors::kTypeMismatch, "Type mismatch"},
    {errors::kInvalidPropertyValue, "Invalid property value"},
    {errors::kAccessDenied, "Permission denied"},
    {errors::kAddressInUse, "Address in use"},
    {errors::kAddressNotAvailable, "Address is not available from the local machine"},
    {errors::kNetworkUnreachable, "Network is unreachable"},
    {errors::kConnectionReset, "The connection is reset by remote side"},
    {errors::kTimedOut, "Connection attempt timed out"},
    {errors::kConnectionRefused, "Connection is forcefully rejected"},
    {errors::kHostUnreachable, "No route to host"},
    {errors::kHostNotFound, "Authoritative answer: Host not found"},
    {errors::kSocketError, "Wrong protocol or connection state for the requested transaction"},
}};
} // namespace

// Example: errorInfo(42) finds no entry and returns {42, "Unexpected error"}; the number passed in
// comes back either way.
ErrorInfo errorInfo(int number) {
    for (const Entry& e : kTable)
        if (e.number == number)
            return {number, QString::fromLatin1(e.description)};
    return {number, QStringLiteral("Unexpected error")};
}

// Any other value, such as ProxyConnectionRefusedError or UnknownSocketError, reads as
// kSocketError's text.
ErrorInfo errorFromSocket(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::AddressInUseError:
        return errorInfo(errors::kAddressInUse);
    case QAbstractSocket::ConnectionRefusedError:
        return errorInfo(errors::kConnectionRefused);
    case QAbstractSocket::HostNotFoundError:
        return errorInfo(errors::kHostNotFound);
    case QAbstractSocket::SocketTimeoutError:
        return errorInfo(errors::kTimedOut);
    case QAbstractSocket::NetworkError:
        return errorInfo(errors::kNetworkUnreachable);
    case QAbstractSocket::RemoteHostClosedError:
        return errorInfo(errors::kConnectionReset);
    case QAbstractSocket::SocketAccessError:
        return errorInfo(errors::kAccessDenied);
    case QAbstractSocket::SocketAddressNotAvailableError:
        return errorInfo(errors::kAddressNotAvailable);
    default:
        return errorInfo(errors::kSocketError);
    }
}

} // namespace kelvarn
