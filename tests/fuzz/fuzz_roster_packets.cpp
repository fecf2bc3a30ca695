// Arbitrary bytes through the parsers of the roster and chat packets: nothing
// crashes, every colour that comes out fits the roster's 24 bits, and what a
// parser gives back travels and parses again to the same thing.
#include "wire/messages.h"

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

std::vector<wire::RosterRecord> rowsOf(const QByteArray& packet) {
    const auto list = wire::UserList::decode(packet);
    return list ? list->rows : std::vector<wire::RosterRecord>();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray packet(reinterpret_cast<const char*>(data), qsizetype(size));

    // The rows of a U packet, sent again, are read back as the same rows once
    // the text has been through the 8-bit code one time.
    const auto rows = rowsOf(packet);
    for (const auto& r : rows)
        require(r.color <= wire::kMaxRosterColor);
    const auto once = rowsOf(wire::UserList{rows}.encode());
    require(once.size() == rows.size());
    require(rowsOf(wire::UserList{once}.encode()) == once);

    if (const auto c = wire::UserColor::decode(packet)) {
        require(c->color <= wire::kMaxRosterColor);
        const auto again =
            wire::UserColor::decode(wire::UserColor{c->name, c->slot, c->color}.encode());
        require(again && again->color == c->color);
    }
    if (const auto w = wire::UserClass::decode(packet)) {
        const auto again =
            wire::UserClass::decode(wire::UserClass{w->name, w->slot, w->code}.encode());
        require(again.has_value());
    }
    if (const auto name = wire::UserName::decode(packet)) {
        require(packet.startsWith("N:"));
        require(name->name.size() == packet.size() - 2);
    } else {
        require(!packet.startsWith("N:"));
    }
    if (const auto chat = wire::Chat::decode(packet)) {
        require(packet.startsWith('C'));
        require(chat->line.size() == std::max<qsizetype>(0, packet.size() - 2));
        require(chat->encode().mid(2) == packet.mid(2));
    }
    return 0;
}
