#pragma once

// The text of the wire: the 8-bit code, numbers and fields.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace kelvarn::wire {

// Windows-1252; a character it cannot hold is sent as '?', one for each
// character (also for one beyond the 16-bit plane).
QByteArray encodeText(const QString& text);
QString decodeText(QByteArrayView bytes);

// Decimal text to a signed 16- or 32-bit integer: surrounding blanks allowed,
// a fraction rounds to the nearest whole number and halves to the even one;
// nullopt for empty, non-numeric or out-of-range text.
std::optional<std::int16_t> toInt16(QByteArrayView text);
std::optional<std::int32_t> toInt32(QByteArrayView text);
// The leading decimal digits of a text as a number (e.g. "2x" -> 2); 0 when none.
int leadingNumber(QByteArrayView text);

// Splits at every separator; empty fields are kept.
QList<QByteArray> split(const QByteArray& text, char separator);
// Field n of a ':'-split, or an empty array when there are fewer fields.
QByteArray field(const QByteArray& packet, int n);

} // namespace kelvarn::wire
