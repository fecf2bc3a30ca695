/*
 * Converts between Unicode text and the wire's single-byte Windows-1252 code, parses decimal text
 * into bounded integers, and picks fields out of ':'-separated packets. Encoding and decoding
 * share one table for the bytes 0x80..0x9F; every other byte value stands for the code point of
 * the same number. As a result, any decoded byte string encodes back to the same bytes. Integer
 * parsing first builds a double with a strict hand-written scanner, then rounds it and checks its
 * range.
 */
#include "wire/text.h"

#include <array>
#include <cmath>
#include <limits>

namespace kelvarn::wire {

// ---------------------------------------------------------------- text code

namespace {
// Windows-1252 0x80..0x9F; 0 marks the five unassigned codes.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

// Each UTF-16 code unit yields at most one byte, and a surrogate pair yields one byte, so the
// reserve is an upper bound.
QByteArray encodeText(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t u = text[at].unicode();
        // A character beyond the 16-bit plane is one character, though it
        // takes two code units: it becomes one '?', like any other that the
        // code page cannot hold.
        if (QChar::isHighSurrogate(u) && at + 1 < text.size() &&
            QChar::isLowSurrogate(text[at + 1].unicode()))
            ++at;
        // The five codes that Windows-1252 leaves unassigned decode to
        // themselves, so they encode back to themselves too.
        const bool unassigned = u >= 0x80 && u < 0xA0 && kCp1252High[u - 0x80] == 0;
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF) || unassigned) {
            out.append(char(u));
            continue;
        }
        // Only the assigned table entries are searched: a code point found at index i is sent as
        // byte 0x80 + i.
        char c = '?';
        for (std::size_t i = 0; i < kCp1252High.size(); ++i) {
            if (kCp1252High[i] != 0 && kCp1252High[i] == u) {
                c = char(0x80 + i);
                break;
            }
        }
        out.append(c);
    }
    return out;
}

// Bytes 0x00..0x7F and 0xA0..0xFF map to the code point of the same value. In 0x80..0x9F, the
// table entry is used, or the byte's own value where the entry is 0, which is the mirror of
// encodeText's unassigned rule.
QString decodeText(QByteArrayView bytes) {
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b < 0xA0) {
            const char16_t u = kCp1252High[b - 0x80];
            out.append(QChar(u != 0 ? u : char16_t(b)));
        } else {
            out.append(QChar(char16_t(b)));
        }
    }
    return out;
}

// ---------------------------------------------------------------- numbers

namespace {
// Accepts an optional sign, digits, and an optional '.' with more digits. At least one digit is
// needed on either side, so "5." and ".5" pass but "+", "." and "1e3" do not. Any trailing
// character fails the whole text. Example: " -2.5 " is trimmed, giving whole 2 and frac 0.5, so
// the result is -2.5.
std::optional<double> parseDecimal(QByteArrayView text) {
    QByteArrayView t = text.trimmed();
    if (t.isEmpty() || t.size() > 64)
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (t[0] == '+' || t[0] == '-') {
        negative = t[0] == '-';
        ++i;
    }
    double whole = 0;
    bool digits = false;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
        whole = whole * 10 + (t[i] - '0');
        digits = true;
    }
    double frac = 0, scale = 1;
    if (i < t.size() && t[i] == '.') {
        for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
            scale /= 10;
            frac += (t[i] - '0') * scale;
            digits = true;
        }
    }
    if (!digits || i != t.size())
        return std::nullopt;
    const double v = whole + frac;
    return negative ? -v : v;
}

// Rounding comes before the range check. For int16, "2.5" gives 2, "3.5" gives 4, "32767.4" gives
// 32767, and "32767.5" rounds to 32768, which is out of range, so nullopt.
template <typename Int> std::optional<Int> toInt(QByteArrayView text) {
    const auto v = parseDecimal(text);
    if (!v)
        return std::nullopt;
    const double r = std::nearbyint(*v); // the default rounding mode: halves to even
    if (r < double(std::numeric_limits<Int>::min()) || r > double(std::numeric_limits<Int>::max()))
        return std::nullopt;
    return static_cast<Int>(r);
}
} // namespace

std::optional<std::int16_t> toInt16(QByteArrayView text) {
    return toInt<std::int16_t>(text);
}
std::optional<std::int32_t> toInt32(QByteArrayView text) {
    return toInt<std::int32_t>(text);
}

// At most nine digits are read, so the value stays below 10^9 and fits an int. For example,
// "1234567890" gives 123456789. A leading sign or blank gives 0.
int leadingNumber(QByteArrayView text) {
    int v = 0;
    for (qsizetype i = 0; i < text.size() && i < 9 && text[i] >= '0' && text[i] <= '9'; ++i)
        v = v * 10 + (text[i] - '0');
    return v;
}

// ---------------------------------------------------------------- fields

QList<QByteArray> split(const QByteArray& text, char separator) {
    return text.split(separator);
}

// Fields are counted from 0. For "a:b:c" with n = 1, the first ':' is at 1, so start becomes 2,
// end is 3, and the result is "b". The last field runs to the end. An empty field and a missing
// field both return an empty array.
QByteArray field(const QByteArray& packet, int n) {
    qsizetype start = 0;
    for (int i = 0; i < n; ++i) {
        start = packet.indexOf(':', start);
        if (start < 0)
            return {};
        ++start;
    }
    const qsizetype end = packet.indexOf(':', start);
    return packet.mid(start, end < 0 ? -1 : end - start);
}

} // namespace kelvarn::wire
