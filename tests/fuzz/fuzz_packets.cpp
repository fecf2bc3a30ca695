// Arbitrary bytes, cut into arrivals at arbitrary places, through the framer
// and every parser of the packet layer: nothing may crash, hang or grow
// without bound, and framing must neither lose nor invent bytes.
#include "wire/framer.h"
#include "wire/messages.h"
#include "wire/text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace kelvarn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte chooses where the input is cut into arrivals.
    const std::size_t step = 1 + data[0] % 64;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    wire::Framer framer;
    qsizetype out = 0;
    const auto check = [&](const QByteArray& p) {
        out += p.size();
        wire::field(p, 1);
        wire::field(p, 3);
        wire::toInt16(wire::field(p, 1));
        wire::toInt32(wire::field(p, 2));
        wire::leadingNumber(p);
        wire::decodeText(p);
        (void)wire::encodeText(wire::decodeText(p));
    };
    for (qsizetype i = 0; i < input.size(); i += qsizetype(step)) {
        for (const QByteArray& p : framer.feed(input.mid(i, qsizetype(step))))
            check(p);
        if (framer.buffered() > wire::Framer::kMaxBuffer + qsizetype(step))
            std::abort();
    }
    if (auto rest = framer.flush())
        check(*rest);
    // Without a discard every byte comes out again, in order.
    if (framer.discards() == 0 && out + framer.buffered() != input.size())
        std::abort();
    return 0;
}
