/*
 * Converts text to and from the 8-bit code page, reads decimal numbers and ':'-fields, cuts a
 * socket's arrivals into whole packets, and builds and takes apart every kind of packet. The
 * builders and parsers are stateless; only Framer keeps state between calls. Framer holds a
 * buffer, a pending unterminated packet and the packet it last flushed. feed() is called for each
 * arrival, and flush() once the line has been quiet. An arrival that does not look like a new
 * packet and comes right after a flush is treated as that flushed packet's late rest.
 */
#include "session/packets.h"

#include <array>
#include <cmath>
#include <limits>

namespace kelvarn::packets {

// ---------------------------------------------------------------- text code

namespace {
// Windows-1252 0x80..0x9F; 0 marks the five unassigned codes.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

QByteArray encode(const QString& text) {
    QByteArray out;
    // Each code unit gives at most one byte (a surrogate pair gives one for two), so the text's
    // size is enough.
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
        // The ASCII and Latin-1 ranges map to the byte of the same value, e.g. U+00E9 becomes byte
        // 0xE9.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF) || unassigned) {
            out.append(char(u));
            continue;
        }
        char c = '?';
        // A code unit reaching here is looked up in the table. Its index i gives back the byte
        // 0x80 + i, and the empty slots are skipped. Anything not listed stays '?'.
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

QString decode(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    // Each byte gives exactly one character. Outside 0x80..0x9F the byte is its own code point;
    // inside, the table's character is used, or the byte itself for an empty slot. So
    // decode(encode(s)) returns s for any text the code page can hold.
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
std::optional<double> parseDecimal(QByteArrayView text) {
    QByteArrayView t = text.trimmed();
    // The 64-byte bound keeps the digit loops short and the whole part within double range.
    if (t.isEmpty() || t.size() > 64)
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    // One optional sign, and then at least one digit on either side of an optional '.'. So "+5",
    // "-.5" and "3." pass, while "", "-", ".", "1e3" and "1 2" all fail the end check.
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
    // Example: "-2.5" gives whole 2 and frac 0.5, so the result is -2.5.
    const double v = whole + frac;
    return negative ? -v : v;
}

template <typename Int> std::optional<Int> toInt(QByteArrayView text) {
    const auto v = parseDecimal(text);
    if (!v)
        return std::nullopt;
    const double r = std::nearbyint(*v); // the default rounding mode: halves to even
    // The range is checked after rounding. For 16 bits, "32767.4" gives 32767, but "32767.5"
    // rounds to 32768 and is refused. "2.5" gives 2 and "3.5" gives 4.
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

int leadingNumber(QByteArrayView text) {
    int v = 0;
    // At most nine digits are read, so v stays below 10^9 and cannot overflow an int. "12x" gives
    // 12 and "x2" gives 0.
    for (qsizetype i = 0; i < text.size() && i < 9 && text[i] >= '0' && text[i] <= '9'; ++i)
        v = v * 10 + (text[i] - '0');
    return v;
}

// ---------------------------------------------------------------- fields

QList<QByteArray> split(const QByteArray& text, char separator) {
    return text.split(separator);
}

QByteArray field(const QByteArray& packet, int n) {
    qsizetype start = 0;
    for (int i = 0; i < n; ++i) {
        // Skips n colons. A missing field and an empty one both come back as an empty array; for
        // example, field("R:a:b:7", 2) is "b" and field 0 is the text before the first colon.
        start = packet.indexOf(':', start);
        if (start < 0)
            return {};
        ++start;
    }
    const qsizetype end = packet.indexOf(':', start);
    return packet.mid(start, end < 0 ? -1 : end - start);
}

// ---------------------------------------------------------------- framing

bool beginsNewPacket(const QByteArray& arrival) {
    if (arrival.size() < 2)
        return false;
    // The letter must be a known kind and the next character its separator. "O++" passes through
    // '+', and "C:hi" passes without any "++". "P,5:1" fails until its "++" arrives.
    const Kind* kind = kindOf(arrival[0]);
    if (!kind || arrival[1] != kind->separator)
        return false;
    return !kind->terminated || arrival.contains(kTerminator);
}

std::vector<QByteArray> Framer::feed(const QByteArray& arrival) {
    std::vector<QByteArray> out;
    // continued() describes only this call's result, so the previous count is dropped first.
    m_reported = 0;
    if (arrival.isEmpty())
        return out;
    if (m_skipping) {
        // The tail of a discarded oversized packet: drop it until something
        // that looks like a packet of its own comes along.
        if (!beginsNewPacket(arrival))
            return out;
        m_skipping = false;
    }
    const bool fresh = beginsNewPacket(arrival);
    // Only the arrival right after a flush can revive the flushed packet, because m_lastOpen is
    // cleared just below on every feed. The buffer must also be empty and the arrival must not
    // look fresh. m_continued records how many of the restored bytes have already been handed out.
    if (!m_pendingOpen && !m_lastOpen.isEmpty() && m_buffer.isEmpty() && !fresh) {
        // The late rest of the packet flushed last: it goes on from there.
        m_continued = m_lastOpen.size();
        m_buffer = std::exchange(m_lastOpen, QByteArray());
        m_pendingOpen = true;
    }
    m_lastOpen.clear();
    if (m_pendingOpen) {
        // A fresh arrival completes the pending unterminated packet, which goes out first; the
        // arrival is then framed on its own. Any other arrival extends the pending packet and
        // completes nothing.
        if (fresh) {
            out.push_back(m_buffer);
            m_buffer.clear();
            m_pendingOpen = false;
            m_reported = std::exchange(m_continued, 0);
        } else {
            m_buffer += arrival;
            if (m_buffer.size() > kMaxBuffer)
                discard();
            return out;
        }
    }
    m_buffer += arrival;
    drain(out);
    return out;
}

void Framer::drain(std::vector<QByteArray>& out) {
    // The packets are cut out at a moving offset and the buffer shortened
    // once, so an arrival of many small packets costs no more than its size.
    qsizetype at = 0;
    while (at < m_buffer.size()) {
        const char kind = m_buffer[at];
        // Example: the buffer "P,1:2,3++E:4,5++C:hi" yields the two items. It stops at 'C' with
        // the packet pending and leaves "C:hi" buffered.
        if (isTerminatedKind(kind)) {
            const qsizetype end = m_buffer.indexOf(kTerminator, at);
            // An unfinished terminated packet stays buffered without being pending; the next
            // arrival is appended to it whatever it looks like.
            if (end < 0)
                break;
            out.push_back(m_buffer.mid(at, end + kTerminator.size() - at));
            at = end + kTerminator.size();
        } else if (isUnterminatedKind(kind)) {
            m_pendingOpen = true;
            break;
        } else {
            out.push_back(m_buffer.mid(at));
            at = m_buffer.size();
        }
    }
    m_buffer.remove(0, at);
    // Only the unfinished tail is left at this point, so the size check measures one incomplete
    // packet.
    if (m_buffer.size() > kMaxBuffer)
        discard();
}

void Framer::discard() {
    m_buffer.clear();
    m_lastOpen.clear();
    m_continued = 0;
    m_reported = 0;
    m_pendingOpen = false;
    // Unlike reset(), this counts the discard and skips the arrivals that follow, so the rest of
    // the oversized packet is not misread as new packets.
    m_skipping = true;
    ++m_discards;
}

std::optional<QByteArray> Framer::flush() {
    if (!m_pendingOpen)
        return std::nullopt;
    QByteArray packet = std::exchange(m_buffer, QByteArray());
    m_pendingOpen = false;
    m_reported = std::exchange(m_continued, 0);
    // Remembered so that a late rest arriving next can bring this packet back, extended, through
    // feed().
    m_lastOpen = packet;
    return packet;
}

// m_discards is kept, and skipping stops: the next arrival is framed from scratch.
void Framer::reset() {
    m_buffer.clear();
    m_lastOpen.clear();
    m_continued = 0;
    m_reported = 0;
    m_pendingOpen = false;
    m_skipping = false;
}

// ---------------------------------------------------------------- session

QByteArray status(bool connected) {
    return connected ? QByteArray("S:Connected++") : QByteArray("S:Disconnected++");
}
QByteArray welcome(const QString& map, int zoomFactor) {
    // Example: welcome("Dust", 3) is "X:Dust:3x++".
    return "X:" + encode(map) + ':' + encode(zoomText(zoomFactor)) + "++";
}
QByteArray userName(const QString& name) {
    return "N:" + encode(name);
}
QByteArray disconnect() {
    return "D:Disconnect";
}
QByteArray mapName(const QString& name) {
    return "M:" + encode(name);
}
QByteArray chat(const QString& text) {
    return "C:" + encode(text);
}
QByteArray zoom(int level) {
    return "Z:" + QByteArray::number(level);
}
QByteArray lock(bool locked) {
    return locked ? QByteArray("B:True++") : QByteArray("B:False++");
}
QByteArray clear() {
    return "O++";
}

QString zoomText(int factor) {
    return QString::number(factor) + QLatin1Char('x');
}
int zoomFactor(const QString& text) {
    // The text goes through the code page first, so "2x" gives 2. A text that does not start with
    // a digit gives 0.
    return leadingNumber(encode(text));
}

namespace {
bool startsWithKind(const QByteArray& packet, char kind) {
    return packet.size() >= 2 && packet[0] == kind && packet[1] == ':';
}
} // namespace

std::optional<Status> parseStatus(const QByteArray& packet) {
    // The letter is not checked; only the token after the first ':' counts.
    const QByteArray token = field(packet, 1);
    if (token == "Connected++")
        return Status::Connected;
    if (token == "Disconnected++")
        return Status::Disconnected;
    return std::nullopt;
}

std::optional<Welcome> parseWelcome(const QByteArray& packet) {
    if (!startsWithKind(packet, 'X'))
        return std::nullopt;
    // The zoom is the first character of its text read as a number.
    const QByteArray zoom = field(packet, 2);
    // Example: "X:Dust:3x++" gives the map "Dust" and the factor 3.
    const int factor = !zoom.isEmpty() && zoom[0] >= '0' && zoom[0] <= '9' ? zoom[0] - '0' : 0;
    return Welcome{decode(field(packet, 1)), factor};
}

std::optional<bool> parseLock(const QByteArray& packet) {
    QByteArray value = field(packet, 1);
    // Both "B:True++" and a bare "B:True" are accepted.
    if (value.endsWith(kTerminator))
        value.chop(kTerminator.size());
    if (value == "True")
        return true;
    if (value == "False")
        return false;
    return std::nullopt;
}

std::optional<int> parseZoom(const QByteArray& packet) {
    // toInt16 allows blanks and fractions, so "Z: 3" gives 3 and "Z:2.5" gives 2. The number stops
    // at any further ':'.
    if (const auto factor = toInt16(field(packet, 1)))
        return *factor;
    return std::nullopt;
}

QString parseMapName(const QByteArray& packet) {
    return decode(field(packet, 1));
}

QString parseChat(const QByteArray& packet) {
    // The first two bytes are dropped whatever they are.
    return decode(packet.mid(2));
}

// ---------------------------------------------------------------- board items

namespace {
QByteArray decimal(std::uint32_t colour) {
    // Written as the signed value of the same bits, so 0xFFFFFFFF travels as "-1".
    // parseBoardItem's toInt32 and unsigned cast restore the bits.
    return QByteArray::number(std::int32_t(colour));
}
QByteArray position(int x, int y) {
    return QByteArray::number(x) + ',' + QByteArray::number(y);
}
} // namespace

QByteArray strokePoint(std::uint32_t colour, int x, int y) {
    // Example: strokePoint(255, 10, 20) is "P,255:10,20++".
    return "P," + decimal(colour) + ':' + position(x, y) + "++";
}
QByteArray strokeLine(std::uint32_t colour, int x, int y) {
    return "L," + decimal(colour) + ':' + position(x, y) + "++";
}
QByteArray erase(int x, int y) {
    return "E:" + position(x, y) + "++";
}
QByteArray marker(std::uint32_t colour, int kind, int x, int y) {
    return "I," + decimal(colour) + ',' + QByteArray::number(kind) + ':' + position(x, y) + "++";
}
QByteArray classIcon(const QString& code, int x, int y) {
    return "G," + encode(code) + ':' + position(x, y) + "++";
}

std::optional<BoardItem> parseBoardItem(const QByteArray& packet) {
    QByteArray text = packet;
    if (text.endsWith(kTerminator))
        text.chop(2);
    const qsizetype colon = text.indexOf(':');
    if (colon < 0)
        return std::nullopt;
    // head[0] always exists, since split returns at least one piece.
    const QList<QByteArray> head = text.left(colon).split(',');
    // Anything after a second ':' is not part of the position.
    const QList<QByteArray> pos = field(text, 1).split(',');
    if (pos.size() < 2)
        return std::nullopt;
    // The position is checked before the kind, so a bad X or Y refuses every kind. Position fields
    // after Y are ignored.
    const auto x = toInt16(pos[0]);
    const auto y = toInt16(pos[1]);
    if (!x || !y)
        return std::nullopt;

    BoardItem item;
    item.x = *x;
    item.y = *y;
    const QByteArray& kind = head[0];
    // Example: "I,255,990:10,20++" gives a Marker with colour 255, tag "990" and position 10,20.
    if (kind == "P" || kind == "L" || kind == "I") {
        if (head.size() < 2)
            return std::nullopt;
        const auto colour = toInt32(head[1]);
        if (!colour)
            return std::nullopt;
        item.colour = std::uint32_t(*colour);
        if (kind == "I") {
            if (head.size() < 3)
                return std::nullopt;
            item.kind = BoardItem::Kind::Marker;
            item.tag = decode(head[2]);
        } else {
            item.kind = kind == "P" ? BoardItem::Kind::Point : BoardItem::Kind::Line;
        }
    } else if (kind == "E") {
        item.kind = BoardItem::Kind::Erase;
    } else if (kind == "G") {
        if (head.size() < 2)
            return std::nullopt;
        item.kind = BoardItem::Kind::ClassIcon;
        item.tag = decode(head[1]);
    } else {
        return std::nullopt;
    }
    return item;
}

// ---------------------------------------------------------------- roster

namespace {
std::optional<std::uint32_t> rosterColor(QByteArrayView text) {
    const auto v = toInt32(text);
    // Negative values and values over 24 bits are both refused, e.g. "-1" and "16777216".
    if (!v || *v < 0 || std::uint32_t(*v) > kMaxRosterColor)
        return std::nullopt;
    return std::uint32_t(*v);
}
} // namespace

QByteArray userList(const std::vector<RosterRecord>& rows) {
    // No rows gives the bare "U". One row {"NA", "p1", "", 0} gives "U:NA,p1,,0".
    QByteArray out("U");
    for (const RosterRecord& r : rows) {
        out += ':' + encode(r.code) + ',' + encode(r.name) + ',' + encode(r.slot) + ',' +
               QByteArray::number(r.color);
    }
    return out;
}

std::vector<RosterRecord> parseUserList(const QByteArray& packet) {
    std::vector<RosterRecord> rows;
    if (packet.isEmpty() || packet[0] != 'U')
        return rows;
    const QList<QByteArray> records = split(packet, ':');
    // Record 0 is the text before the first ':', so it is skipped. Fields after the colour are
    // ignored.
    for (qsizetype i = 1; i < records.size(); ++i) {
        const QList<QByteArray> f = split(records[i], ',');
        if (f.size() < 4)
            continue;
        const auto color = rosterColor(f[3]);
        if (!color)
            continue;
        rows.push_back({decode(f[0]), decode(f[1]), decode(f[2]), *color});
    }
    return rows;
}

std::optional<QString> parseUserName(const QByteArray& packet) {
    if (!startsWithKind(packet, 'N'))
        return std::nullopt;
    // Everything after "N:" is kept, colons included.
    return decode(packet.mid(2));
}

QByteArray userColor(const QString& name, const QString& slot, std::uint32_t color) {
    return "R:" + encode(name) + ':' + encode(slot) + ':' + QByteArray::number(color);
}

std::optional<UserColor> parseUserColor(const QByteArray& packet) {
    if (!startsWithKind(packet, 'R'))
        return std::nullopt;
    const QList<QByteArray> f = split(packet, ':');
    // f[0] is "R". Fields beyond the colour are ignored, so a name containing ':' shifts the
    // colour field, which is then usually refused.
    if (f.size() < 4)
        return std::nullopt;
    const auto color = rosterColor(f[3]);
    if (!color)
        return std::nullopt;
    return UserColor{decode(f[1]), decode(f[2]), *color};
}

QByteArray userClass(const QString& name, const QString& slot, const QString& code) {
    return "W:" + encode(name) + ':' + encode(slot) + ':' + encode(code);
}

std::optional<UserClass> parseUserClass(const QByteArray& packet) {
    if (!startsWithKind(packet, 'W'))
        return std::nullopt;
    const QList<QByteArray> f = split(packet, ':');
    if (f.size() < 4)
        return std::nullopt;
    // Only f[3] is taken as the code, so anything after a fourth ':' is dropped.
    return UserClass{decode(f[1]), decode(f[2]), decode(f[3])};
}

} // namespace kelvarn::packets
