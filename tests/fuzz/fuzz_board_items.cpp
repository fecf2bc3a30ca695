// Arbitrary reads through framing and the board's item parsing and onto a
// canvas: the packets of a read are exactly its text in order, a parsed item
// survives being built and parsed again, and drawing any item, wherever it
// points, stays inside the picture.
#include "board/canvas.h"
#include "wire/framer.h"
#include "wire/geometry.h"
#include "wire/messages.h"
#include "wire/text.h"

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
    wire::Framer framer;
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
        const auto item = wire::decodeItem(piece);
        if (!item)
            continue;
        // Read back as written, an item is the same item; fields that carry
        // separators of their own cannot travel back.
        const QString tag =
            std::visit(wire::Overloaded{[](const wire::Marker& i) { return i.kind; },
                                        [](const wire::ClassIcon& i) { return i.code; },
                                        [](const auto&) { return QString(); }},
                       *item);
        const QByteArray written = wire::encode(*item);
        if (!tag.contains(':') && !tag.contains(',')) {
            const auto again = wire::decodeItem(written);
            require(again && wire::encode(*again) == written);
        }
        const QRect changed = std::visit(
            wire::Overloaded{[&](const wire::StrokePoint& i) {
                                 return c.plot({i.x, i.y}, i.colour);
                             },
                             [&](const wire::StrokeLine& i) {
                                 return c.lineTo({i.x, i.y}, i.colour);
                             },
                             [&](const wire::Erase& i) {
                                 const QRect square = wire::geometry::centredSquare(
                                     {i.x, i.y}, wire::geometry::kEraserSize);
                                 return c.copyFrom(c.picture(), square, square.topLeft());
                             },
                             [](const auto&) { return QRect(); }},
            *item);
        require(changed.isEmpty() || c.rect().contains(changed));
    }
    return 0;
}
