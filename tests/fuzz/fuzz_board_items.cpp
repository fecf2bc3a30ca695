// Arbitrary reads through framing and the board's item parsing and onto a
// canvas: the packets of a read are exactly its text in order, a parsed item
// survives being built and parsed again, and drawing any item, wherever it
// points, stays inside the picture.
#include "board/canvas.h"
#include "session/packets.h"

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace kelvarn;

namespace {
void require(bool ok) {
    if (!ok)
        std::abort();
}

QByteArray rebuild(const packets::BoardItem& item) {
    using Kind = packets::BoardItem::Kind;
    const auto colour = std::uint32_t(item.colour);
    switch (item.kind) {
    case Kind::Point:
        return packets::strokePoint(colour, item.x, item.y);
    case Kind::Line:
        return packets::strokeLine(colour, item.x, item.y);
    case Kind::Erase:
        return packets::erase(item.x, item.y);
    case Kind::Marker:
        return "I," + QByteArray::number(std::int32_t(item.colour)) + ',' +
               packets::encode(item.tag) + ':' + QByteArray::number(item.x) + ',' +
               QByteArray::number(item.y) + "++";
    case Kind::ClassIcon:
        return packets::classIcon(item.tag, item.x, item.y);
    }
    return {};
}

Canvas& canvas() {
    static Canvas c = [] {
        Canvas made;
        made.setBlank(QSize(64, 48), 0x00808080);
        return made;
    }();
    return c;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray read(reinterpret_cast<const char*>(data), qsizetype(size));

    // The packets give back the read in order, up to what the framer still holds.
    packets::Framer framer;
    const std::vector<QByteArray> framed = framer.feed(read);
    QByteArray joined;
    for (const QByteArray& p : framed)
        joined += p;
    if (framer.discards() == 0)
        require(joined == read.left(read.size() - framer.buffered()));

    Canvas& c = canvas();
    c.setPicture(c.picture());
    std::vector<QByteArray> pieces = framed;
    pieces.push_back(read);
    for (const QByteArray& piece : pieces) {
        const auto item = packets::parseBoardItem(piece);
        if (!item)
            continue;
        // Fields that carry separators of their own cannot travel back.
        if (!item->tag.contains(':') && !item->tag.contains(',')) {
            const auto again = packets::parseBoardItem(rebuild(*item));
            require(again && again->kind == item->kind && again->colour == item->colour &&
                    again->x == item->x && again->y == item->y && again->tag == item->tag);
        }
        const QPoint p(item->x, item->y);
        using Kind = packets::BoardItem::Kind;
        QRect changed;
        if (item->kind == Kind::Point)
            changed = c.plot(p, std::uint32_t(item->colour));
        else if (item->kind == Kind::Line)
            changed = c.lineTo(p, std::uint32_t(item->colour));
        else if (item->kind == Kind::Erase)
            changed = c.copyFrom(c.picture(), QRect(p - QPoint(10, 10), QSize(20, 20)),
                                 p - QPoint(10, 10));
        require(changed.isEmpty() || c.rect().contains(changed));
    }
    return 0;
}
