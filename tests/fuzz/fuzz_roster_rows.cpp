// Arbitrary text as roster packets, at a client and at the host: a client's
// grid holds exactly the rows the packet lists and every cell reads back
// without harm; at the host a peer's name makes at most one row, which goes
// again with its slot, and what the host announces is its grid.
#include "common/prompts.h"
#include "roster/roster.h"
#include "roster/roster_model.h"
#include "session/link.h"
#include "wire/framer.h"
#include "wire/messages.h"
#include "wire/text.h"

#include <QByteArrayList>
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace kelvarn;

namespace {
// Aborts when a rule is broken, so the fuzzer counts the input as a crash and keeps it.
void require(bool ok) {
    if (!ok)
        std::abort();
}

// A session link whose role the test picks; it always reports itself live and records every item
// and message it is asked to send, encoded, so the test can check whether the roster sent anything
// and what it sent last.
class Link final : public SessionLink {
  public:
    Role sessionRole = Role::None;
    QByteArrayList sent;
    Role role() const override { return sessionRole; }
    bool isLive() const override { return true; }
    void sendItemToEveryone(const wire::BoardItem& i) override { sent << wire::encode(i); }
    void announceToPeers(const wire::Message& m) override { sent << wire::encode(m); }
    void tellHost(const wire::Message& m) override { sent << wire::encode(m); }
};

// Answers every prompt without showing anything: ask gives back its second choice, and input,
// colour and file requests return nothing.
class NoPrompts final : public Prompts {
  public:
    void message(const QString&, const QString&, Icon) override {}
    Answer ask(const QString&, const QString&, Answer, Answer second, Icon) override {
        return second;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&) override {
        return {};
    }
    std::optional<std::uint32_t> color(std::uint32_t) override { return {}; }
    std::optional<QString> openFile(const QString&, const QString&, const QString&) override {
        return {};
    }
};

// Only whether reading can fail matters here, so the value each role gives for each cell is thrown
// away.
void readEveryCell(const RosterModel& model) {
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            const QModelIndex i = model.index(row, column);
            for (int role : {int(Qt::DisplayRole), int(Qt::DecorationRole), int(Qt::BackgroundRole),
                             int(Qt::ForegroundRole), int(RosterModel::ClassCodeRole),
                             int(RosterModel::ColorRole)})
                (void)model.data(i, role);
        }
    }
}
} // namespace

// Runs once before any input; the application is static so it outlives every call of
// LLVMFuzzerTestOneInput.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Class icons are pixmaps, which need a GUI application; no screen is used.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

std::vector<wire::RosterRecord> rowsOf(const QByteArray& packet) {
    const auto list = wire::UserList::decode(packet);
    return list ? list->rows : std::vector<wire::RosterRecord>();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray packet(reinterpret_cast<const char*>(data), qsizetype(size));
    NoPrompts prompts;

    {
        Link link;
        link.sessionRole = Role::Client;
        Roster roster(link, prompts);
        // rowsOf gives no rows for anything that is not a valid U packet, so the grid can start
        // empty.
        roster.ApplyUserList(rowsOf(packet));
        const RosterModel& model = *roster.model();
        // The client keeps each row the packet lists, dropping and merging none.
        require(std::size_t(model.rowCount()) == rowsOf(packet).size());
        if (const auto change = wire::UserColor::decode(packet))
            roster.ApplyUserColor(*change);
        if (const auto change = wire::UserClass::decode(packet))
            roster.ApplyUserClass(*change);
        readEveryCell(model);
        // The grid encoded as a U packet reads back with as many rows as the grid has.
        require(rowsOf(wire::UserList{model.records()}.encode()).size() ==
                std::size_t(model.rowCount()));
        require(link.sent.isEmpty()); // a client only shows what it is told
    }
    {
        Link link;
        link.sessionRole = Role::Host;
        Roster roster(link, prompts);
        roster.resetWithHostRow(QStringLiteral("Hank"));
        roster.ApplyUserList(rowsOf(packet)); // not the host's to take
        if (const auto change = wire::UserColor::decode(packet))
            roster.ApplyUserColor(*change);
        // Neither the list nor a colour change adds a row at the host, so only its own row
        // remains.
        require(roster.model()->rowCount() == 1);
        const auto named = wire::UserName::decode(packet);
        // When the packet is not an N packet, its whole text serves as the name.
        const QString name = named ? named->name : wire::decodeText(packet);
        // Adding the same name with the same slot twice must still make at most one peer row.
        roster.AddPeerUser(name, 7);
        roster.AddPeerUser(name, 7);
        const RosterModel& model = *roster.model();
        require(model.rowCount() <= 2);
        // A second row exists only when the name was accepted; it must then be cleaned of
        // separators, bounded in length and followed by the host announcing its grid.
        if (model.rowCount() == 2) {
            const RosterRow& peer = model.rows().at(1);
            require(peer.slot == QLatin1String("7"));
            require(!peer.name.isEmpty() && peer.name.size() <= Roster::kMaxPeerNameLength);
            require(!peer.name.contains(':') && !peer.name.contains(','));
            require(!link.sent.isEmpty() &&
                    link.sent.last() == wire::UserList{model.records()}.encode());
        }
        readEveryCell(model);
        // Removing slot 7 leaves only the host row, and the host announces that grid.
        roster.RemovePeerUser(7);
        require(model.rowCount() == 1);
        require(link.sent.last() == wire::UserList{model.records()}.encode());
    }
    return 0;
}
