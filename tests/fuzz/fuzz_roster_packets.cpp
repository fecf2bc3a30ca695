// Arbitrary bytes through the parsers of the roster and chat packets: nothing
// crashes, every colour that comes out fits the roster's 24 bits, and what a
// parser gives back travels and parses again to the same thing.
#include "session/packets.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace kelvarn;

namespace {
void require(bool ok) {
    if (!ok)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray packet(reinterpret_cast<const char*>(data), qsizetype(size));

    // The rows of a U packet, sent again, are read back as the same rows once
    // the text has been through the 8-bit code one time.
    const auto rows = packets::parseUserList(packet);
    for (const auto& r : rows)
        require(r.color <= packets::kMaxRosterColor);
    const auto once = packets::parseUserList(packets::userList(rows));
    require(once.size() == rows.size());
    require(packets::parseUserList(packets::userList(once)) == once);

    if (const auto c = packets::parseUserColor(packet)) {
        require(c->color <= packets::kMaxRosterColor);
        const auto again = packets::parseUserColor(packets::userColor(c->name, c->slot, c->color));
        require(again && again->color == c->color);
    }
    if (const auto w = packets::parseUserClass(packet)) {
        const auto again = packets::parseUserClass(packets::userClass(w->name, w->slot, w->code));
        require(again.has_value());
    }
    if (const auto name = packets::parseUserName(packet)) {
        require(packet.startsWith("N:"));
        require(name->size() == packet.size() - 2);
    } else {
        require(!packet.startsWith("N:"));
    }
    const QString line = packets::parseChat(packet);
    require(line.size() == std::max<qsizetype>(0, packet.size() - 2));
    (void)packets::chat(line);
    return 0;
}
