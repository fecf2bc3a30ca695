/*
 * Drives the roster on its own, without sockets. Each Side pairs a Roster with a FakeLink that
 * records what it announces and ScriptedPrompts that answer its dialogs, and the role set on the
 * link decides whether edits are sent. Packets reach the roster by kind, as the session would hand
 * them on, so a test plays host and clients by passing the host's last "U:" packet to a client
 * Side. The tests fix the wire form of rows ("code,name,slot,colour" records joined by ':'), how a
 * host adds, edits, removes and reorders rows, what clients ignore or keep local, and the grid's
 * colour clicks.
 */
#include "fake_link.h"
#include "scripted_prompts.h"

#include "roster/names.h"
#include "roster/roster.h"
#include "wire/framer.h"
#include "wire/messages.h"
#include "wire/text.h"

#include <QSignalSpy>
#include <QTest>

using namespace kelvarn;
using kelvarn::test::FakeLink;
using kelvarn::test::ScriptedPrompts;

namespace {

// One participant's roster with its recording link and scripted dialogs.
struct Side {
    // An empty role name makes an offline side, used by the rows that need neither host nor
    // client.
    explicit Side(const QString& role) { link.sessionRole = kelvarn::test::roleNamed(role); }
    FakeLink link;
    ScriptedPrompts prompts;
    // Declared after link and prompts because members are built in declaration order, so both
    // exist before the roster is given references to them.
    Roster roster{link, prompts};

    RosterModel& model() { return *roster.model(); }
    QStringList names() const {
        QStringList out;
        for (const RosterRow& r : roster.model()->rows())
            out << r.name;
        return out;
    }
    // Returns the last announced packet whatever its kind, or an empty array when nothing was
    // announced, which the tests read as "nothing sent".
    QByteArray lastU() const {
        return link.announced.isEmpty() ? QByteArray() : link.announced.last();
    }
    void addBot(const QString& name) {
        prompts.inputs.push_back(name);
        roster.addBot();
    }
    // A roster packet as the session hands it on: parsed once, to the roster's
    // receiver of that kind. `slot` is the control slot it came from.
    void receive(const QByteArray& packet, int slot = 0) {
        // An empty packet maps to '\0' so packet[0] is never read, and kinds the roster doesn't
        // handle fall through and do nothing.
        switch (packet.isEmpty() ? '\0' : packet[0]) {
        case 'N':
            // A name is added only when the packet decodes, and it is tied to the slot of the
            // connection it came from.
            if (const auto name = wire::UserName::decode(packet))
                roster.AddPeerUser(name->name, slot);
            break;
        case 'U':
            roster.ApplyUserList(wire::UserList::decode(packet)->rows);
            break;
        case 'R':
            if (const auto change = wire::UserColor::decode(packet))
                roster.ApplyUserColor(*change);
            break;
        case 'W':
            if (const auto change = wire::UserClass::decode(packet))
                roster.ApplyUserClass(*change);
            break;
        }
    }
    // Right-click on the name cell with a colour chosen in the dialog.
    void colorRow(int row, std::uint32_t color) {
        prompts.colors.push_back(color);
        roster.cellMouseUp(row, RosterModel::kNameColumn, Qt::RightButton);
    }
};

// Role names passed to roleNamed to make a Side act as the host or as a client.
const QString kHost = QStringLiteral("Host");
const QString kClient = QStringLiteral("Client");

// Gives an empty list when the packet is not a decodable user list, so a comparison with real rows
// fails instead of crashing.
std::vector<wire::RosterRecord> recordsOf(const QByteArray& packet) {
    const auto list = wire::UserList::decode(packet);
    return list ? list->rows : std::vector<wire::RosterRecord>();
}

} // namespace

class TstRoster : public QObject {
    Q_OBJECT
  private slots:
    void rowRecordsOfTheExample();
    void hostWithBotAnnouncesToTwoClients();
    void clientLeaving_data();
    void clientLeaving();
    void removePeerUserOnlyAtHost();
    void peerNamesAreMadeWireSafe_data();
    void peerNamesAreMadeWireSafe();
    void userListRows_data();
    void userListRows();
    void colorAndClassPackets_data();
    void colorAndClassPackets();
    void hostIgnoresRosterPacketsFromPeers();
    void addBot_data();
    void addBot();
    void removeBot_data();
    void removeBot();
    void classEditsAnnounced();
    void clientEditsStayLocal();
    void doubleClickColorGoesToTool();
    void textColorClicks();
    void reorderKeepsCurrentRow();
    void nameValidator_data();
    void nameValidator();
    void longRosterInTwoPiecesArrivesWhole();
};

// Builds the example roster: the host row, peer Baker in slot 1 given class RFL and colour 255,
// and bot Charlie. Each row travels as code, name, slot and colour; the host row and bots have an
// empty slot, and a row with no class goes out as "NA".
void TstRoster::rowRecordsOfTheExample() {
    Side host(kHost);
    host.roster.resetWithHostRow("Able");
    host.receive("N:Baker", 1);
    host.roster.dropClass(1, "RFL");
    host.colorRow(1, 255);
    host.addBot("Charlie");

    const QByteArray expected = "U:NA,Able - Host,,0:RFL,Baker,1,255:NA,Charlie,,0";
    QCOMPARE(host.lastU(), expected);
    QByteArrayList rowEdits;
    for (const QByteArray& p : host.link.announced)
        if (!p.startsWith('U'))
            rowEdits << p;
    // Class and colour edits are announced as their own "W:" and "R:" packets of the form
    // name:slot:value, besides the full "U:" list.
    QCOMPARE(rowEdits, QByteArrayList({"W:Baker:1:RFL", "R:Baker:1:255"}));

    // A client shows the same rows and would announce them byte for byte alike.
    Side client(kClient);
    client.receive(expected);
    // Re-encoding the client's rows must give the host's bytes exactly, so a client could pass the
    // list on unchanged.
    QCOMPARE((wire::UserList{client.model().records()}.encode()), expected);
    QCOMPARE(client.model().classCode(1), QString("RFL"));
    QCOMPARE(client.model().rows()[1].color, 255u);
    QCOMPARE(client.model().rows()[0].slot, QString());
    QCOMPARE(client.model().rows()[1].slot, QString("1"));
}

void TstRoster::hostWithBotAnnouncesToTwoClients() {
    Side host(kHost);
    host.roster.resetWithHostRow("Able");
    host.addBot("Dog");
    host.roster.dropClass(1, "SNP");
    host.colorRow(1, 0x0000FF00);
    // Clears what the setup announced, so the counts below cover only the joins.
    host.link.clear();

    host.receive("N:Baker", 1);
    // Each new peer causes exactly one announcement, the full list; 0x0000FF00 is written as 65280
    // in it.
    QCOMPARE(host.link.announced.size(), 1);
    QCOMPARE(host.names(), QStringList({"Able - Host", "Dog", "Baker"}));
    QCOMPARE(host.lastU(), QByteArray("U:NA,Able - Host,,0:SNP,Dog,,65280:NA,Baker,1,0"));
    Side baker(kClient);
    baker.receive(host.lastU());
    QCOMPARE(baker.model().records(), host.model().records());

    host.receive("N:Dora", 2);
    QCOMPARE(host.link.announced.size(), 2);
    QCOMPARE(recordsOf(host.lastU()).size(), std::size_t(4));
    Side dora(kClient);
    baker.receive(host.lastU());
    dora.receive(host.lastU());
    QCOMPARE(baker.model().records(), host.model().records());
    QCOMPARE(dora.model().records(), host.model().records());
    QCOMPARE(dora.model().classCode(1), QString("SNP"));
    QCOMPARE(dora.model().rows()[1].color, 0x0000FF00u);
}

// Host, Baker in slot 1, bot Dog and Dora in slot 2. Slot 7 has no row, so nothing goes, yet a new
// list is still announced.
void TstRoster::clientLeaving_data() {
    QTest::addColumn<int>("slot");
    QTest::addColumn<QStringList>("remaining");
    const QStringList all = {"Able - Host", "Baker", "Dog", "Dora"};
    QTest::newRow("first client") << 1 << QStringList({"Able - Host", "Dog", "Dora"});
    QTest::newRow("second client") << 2 << QStringList({"Able - Host", "Baker", "Dog"});
    QTest::newRow("slot with no row") << 7 << all;
}

void TstRoster::clientLeaving() {
    QFETCH(int, slot);
    QFETCH(QStringList, remaining);
    Side host(kHost);
    host.roster.resetWithHostRow("Able");
    host.receive("N:Baker", 1);
    host.addBot("Dog");
    host.receive("N:Dora", 2);
    // A second "N:" from the same peer adds no second row.
    host.receive("N:Baker", 1);
    // Another name from a slot that already has a row is ignored as well.
    host.receive("N:Mallory", 1);
    QCOMPARE(host.names(), QStringList({"Able - Host", "Baker", "Dog", "Dora"}));
    host.link.clear();

    host.roster.RemovePeerUser(slot);
    QCOMPARE(host.names(), remaining);
    // Even when no row was removed, the host sends exactly one new list.
    QCOMPARE(host.link.announced.size(), 1);
    QCOMPARE(recordsOf(host.lastU()), host.model().records());

    // The same peer reported gone again (its connection dropping after its
    // "D:") changes nothing more.
    host.roster.RemovePeerUser(slot);
    QCOMPARE(host.names(), remaining);
}

// Only the host removes rows for a lost slot; a client keeps its rows and sends nothing.
void TstRoster::removePeerUserOnlyAtHost() {
    Side client(kClient);
    client.receive("U:NA,Able - Host,,0:NA,Baker,1,0");
    client.roster.RemovePeerUser(1);
    QCOMPARE(client.names(), QStringList({"Able - Host", "Baker"}));
    QVERIFY(client.link.announced.isEmpty());
}

// A comma becomes '.', a colon becomes ';', names are cut to kMaxPeerNameLength, and an empty name
// or a packet without ':' adds no row. Bytes above 127 are read as 8-bit text.
void TstRoster::peerNamesAreMadeWireSafe_data() {
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("plain") << QByteArray("N:Baker") << QStringList({"Able - Host", "Baker"});
    QTest::newRow("comma") << QByteArray("N:Baker,Jr") << QStringList({"Able - Host", "Baker.Jr"});
    QTest::newRow("colon") << QByteArray("N:Ba:ker") << QStringList({"Able - Host", "Ba;ker"});
    QTest::newRow("empty name") << QByteArray("N:") << QStringList({"Able - Host"});
    QTest::newRow("long name") << "N:" + QByteArray(500, 'x')
                               << QStringList(
                                      {"Able - Host", QString(Roster::kMaxPeerNameLength, 'x')});
    QTest::newRow("no separator") << QByteArray("NBaker") << QStringList({"Able - Host"});
    QTest::newRow("high characters")
        << QByteArray("N:J\xF6rg \x80") << QStringList({"Able - Host", u"J\u00F6rg \u20AC"_qs});
}

void TstRoster::peerNamesAreMadeWireSafe() {
    QFETCH(QByteArray, packet);
    QFETCH(QStringList, names);
    Side host(kHost);
    host.roster.resetWithHostRow("Able");
    host.receive(packet, 1);
    QCOMPARE(host.names(), names);
    // One list is announced per row added, so a packet that adds nothing leaves the link empty.
    QCOMPARE(host.link.announced.size(), names.size() - 1);
    if (host.link.announced.isEmpty())
        return;
    // Every client rebuilds exactly the host's rows.
    Side client(kClient);
    client.receive(host.lastU());
    QCOMPARE(client.names(), host.names());
}

// Broken records are dropped one by one while the rest are kept. A colour must lie in 0 to
// 16777215, so -1 and 16777216 are refused and 16777215 is kept; an unknown class code keeps its
// row but shows as "NA".
void TstRoster::userListRows_data() {
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("no rows") << QByteArray("U") << QStringList() << QStringList();
    QTest::newRow("empty record") << QByteArray("U:") << QStringList() << QStringList();
    QTest::newRow("short record dropped")
        << QByteArray("U:NA,Able - Host,,0:RFL,Baker,1:SNP,Dora,2,255")
        << QStringList({"Able - Host", "Dora"}) << QStringList({"NA", "SNP"});
    QTest::newRow("colour not a number")
        << QByteArray("U:NA,Able - Host,,0:RFL,Baker,1,red:NA,Dog,,0")
        << QStringList({"Able - Host", "Dog"}) << QStringList({"NA", "NA"});
    QTest::newRow("colour out of range")
        << QByteArray("U:RFL,Baker,1,-1:NA,Dog,,16777216:TC,Eve,3,16777215") << QStringList({"Eve"})
        << QStringList({"TC"});
    QTest::newRow("unknown code shows no icon")
        << QByteArray("U:XYZ,Baker,1,0") << QStringList({"Baker"}) << QStringList({"NA"});
    // A comma inside a name from an older host shifts the fields: the row is
    // kept as it reads.
    QTest::newRow("comma in name")
        << QByteArray("U:NA,Baker,Jr,1,0") << QStringList({"Baker"}) << QStringList({"NA"});
}

void TstRoster::userListRows() {
    QFETCH(QByteArray, packet);
    QFETCH(QStringList, names);
    QFETCH(QStringList, codes);
    Side client(kClient);
    // Two earlier rows show that each list replaces the rows rather than adding to them; "U" or
    // "U:" leaves none.
    client.receive("U:NA,Old,,0:NA,Rows,,0");
    client.receive(packet);
    QCOMPARE(client.names(), names);
    QStringList got;
    for (int i = 0; i < client.model().rowCount(); ++i)
        got << client.model().classCode(i);
    QCOMPARE(got, codes);
}

// A "R:" or "W:" with an empty slot matches every row of that name without a slot, here both bots;
// a slot number matches only the peer in that slot. The host row is found by its full name, "NA"
// clears a class, and a short packet, a colour that is not a number, a negative colour or an
// unknown code changes nothing.
void TstRoster::colorAndClassPackets_data() {
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QList<uint>>("colors");
    // Rows: host, bot Ace (RFL), bot Ace (RFL), peer Ace in slot 1 (RFL).
    const QStringList rfl = {"NA", "RFL", "RFL", "RFL"};
    const QList<uint> none = {0, 0, 0, 0};
    QTest::newRow("R both bots") << QByteArray("R:Ace::65280") << rfl
                                 << QList<uint>({0, 65280, 65280, 0});
    QTest::newRow("R peer by slot")
        << QByteArray("R:Ace:1:255") << rfl << QList<uint>({0, 0, 0, 255});
    QTest::newRow("R host row") << QByteArray("R:Able - Host::16711680") << rfl
                                << QList<uint>({16711680, 0, 0, 0});
    QTest::newRow("R no match") << QByteArray("R:Ace:2:255") << rfl << none;
    QTest::newRow("R short") << QByteArray("R:Ace:") << rfl << none;
    QTest::newRow("R colour missing") << QByteArray("R:Ace::") << rfl << none;
    QTest::newRow("R colour text") << QByteArray("R:Ace::green") << rfl << none;
    QTest::newRow("R colour negative") << QByteArray("R:Ace::-65280") << rfl << none;
    QTest::newRow("W both bots") << QByteArray("W:Ace::SNP")
                                 << QStringList({"NA", "SNP", "SNP", "RFL"}) << none;
    QTest::newRow("W clears") << QByteArray("W:Ace:1:NA") << QStringList({"NA", "RFL", "RFL", "NA"})
                              << none;
    QTest::newRow("W unknown code") << QByteArray("W:Ace::XYZ") << rfl << none;
    QTest::newRow("W short") << QByteArray("W:Ace:") << rfl << none;
}

void TstRoster::colorAndClassPackets() {
    QFETCH(QByteArray, packet);
    QFETCH(QStringList, codes);
    QFETCH(QList<uint>, colors);
    Side client(kClient);
    client.receive("U:NA,Able - Host,,0:RFL,Ace,,0:RFL,Ace,,0:RFL,Ace,1,0");
    if (packet.startsWith('R'))
        client.receive(packet);
    else
        client.receive(packet);
    QStringList gotCodes;
    QList<uint> gotColors;
    for (int i = 0; i < client.model().rowCount(); ++i) {
        gotCodes << client.model().classCode(i);
        gotColors << client.model().rows()[i].color;
    }
    QCOMPARE(gotCodes, codes);
    QCOMPARE(gotColors, colors);
    // Applying the host's edits never makes a client announce anything.
    QVERIFY(client.link.announced.isEmpty() && client.link.announced.isEmpty());
}

// A host takes roster lists and edits from nobody, since it is the one that sends them, and a
// client does not add rows for "N:" packets.
void TstRoster::hostIgnoresRosterPacketsFromPeers() {
    Side host(kHost);
    host.roster.resetWithHostRow("Able");
    host.receive("N:Baker", 1);
    const auto before = host.model().records();
    host.receive("U:NA,Mallory,,0");
    host.receive("R:Baker:1:255");
    host.receive("W:Baker:1:SNP");
    QCOMPARE(host.model().records(), before);

    // A client is never told to add a peer of its own.
    Side client(kClient);
    client.receive("N:Mallory", 1);
    QCOMPARE(client.model().rowCount(), 0);
}

// An empty role is an offline side: the bot is added but nothing is sent. Typing "Cancel",
// answering with nothing or closing the box adds no row; ':' and ',' are removed from the name, so
// "Dog:1,x" becomes "Dog1x", and a name left empty is not added.
void TstRoster::addBot_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QByteArray>("announced");
    QTest::newRow("host adds Dog")
        << kHost << std::optional<QString>("Dog") << QStringList({"Able - Host", "Dog"})
        << QByteArray("U:NA,Able - Host,,0:NA,Dog,,0");
    QTest::newRow("offline adds Dog") << QString() << std::optional<QString>("Dog")
                                      << QStringList({"Able - Host", "Dog"}) << QByteArray();
    QTest::newRow("Cancel typed") << kHost << std::optional<QString>("Cancel")
                                  << QStringList({"Able - Host"}) << QByteArray();
    QTest::newRow("empty answer") << kHost << std::optional<QString>("")
                                  << QStringList({"Able - Host"}) << QByteArray();
    QTest::newRow("box cancelled")
        << kHost << std::optional<QString>() << QStringList({"Able - Host"}) << QByteArray();
    QTest::newRow("separators dropped")
        << kHost << std::optional<QString>("Dog:1,x") << QStringList({"Able - Host", "Dog1x"})
        << QByteArray("U:NA,Able - Host,,0:NA,Dog1x,,0");
    QTest::newRow("only separators")
        << kHost << std::optional<QString>(":,") << QStringList({"Able - Host"}) << QByteArray();
}

void TstRoster::addBot() {
    QFETCH(QString, role);
    QFETCH(std::optional<QString>, answer);
    QFETCH(QStringList, names);
    QFETCH(QByteArray, announced);
    // Built as a host so resetWithHostRow adds the host row; the row's role is set afterwards, so
    // the offline case also starts with the host row.
    Side side(kHost);
    side.roster.resetWithHostRow("Able");
    side.link.sessionRole = kelvarn::test::roleNamed(role);
    side.prompts.inputs.push_back(answer);
    side.roster.addBot();
    // Exactly one prompt is shown, with this text, whatever the answer.
    QCOMPARE(side.prompts.inputPrompts, QStringList({"Enter player name."}));
    QCOMPARE(side.names(), names);
    QCOMPARE(side.lastU(), announced);
}

// The host row stays only while its name is the user name box plus " - Host", so renaming "Able"
// to "Abel" lets it go. Peer rows are never removed here. A host announces a new list even when
// nothing was removed; offline any row may go and nothing is sent.
void TstRoster::removeBot_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("rows"); // names; a name "Baker@1" is a peer in slot 1
    QTest::addColumn<QString>("userNameBox");
    QTest::addColumn<int>("current");
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<bool>("announced");
    const QStringList three = {"Able - Host", "Dog", "Baker@1"};
    QTest::newRow("host row stays") << kHost << three << "Able" << 0 << three << true;
    QTest::newRow("renamed host row goes")
        << kHost << three << "Abel" << 0 << QStringList({"Dog", "Baker@1"}) << true;
    QTest::newRow("bot goes") << kHost << three << "Able" << 1
                              << QStringList({"Able - Host", "Baker@1"}) << true;
    QTest::newRow("peer stays") << kHost << three << "Able" << 2 << three << true;
    QTest::newRow("host alone") << kHost << QStringList({"Able - Host"}) << "Able" << 0
                                << QStringList({"Able - Host"}) << true;
    QTest::newRow("offline single bot")
        << QString() << QStringList({"Dog"}) << "Able" << 0 << QStringList() << false;
    QTest::newRow("offline two bots")
        << QString() << QStringList({"Dog", "Cat"}) << "Able" << 1 << QStringList({"Dog"}) << false;
    QTest::newRow("offline empty")
        << QString() << QStringList() << "Able" << 0 << QStringList() << false;
}

void TstRoster::removeBot() {
    QFETCH(QString, role);
    QFETCH(QStringList, rows);
    QFETCH(QString, userNameBox);
    QFETCH(int, current);
    QFETCH(QStringList, remaining);
    QFETCH(bool, announced);
    Side side(role);
    QList<RosterRow> setup;
    for (const QString& r : rows) {
        RosterRow row;
        // section() gives an empty slot for a name without '@', which makes it a bot or host row.
        row.name = r.section('@', 0, 0);
        row.slot = r.section('@', 1, 1);
        setup << row;
    }
    side.model().replaceRows(setup);
    // The lambda holds a reference to userNameBox, which lives until the end of this test, past
    // the call that uses it.
    side.roster.setUserNameSource([&] { return userNameBox; });
    side.roster.setCurrentCell(current, RosterModel::kNameColumn);

    side.roster.removeCurrentRow();
    QStringList got;
    for (const RosterRow& r : side.model().rows())
        got << (r.slot.isEmpty() ? r.name : r.name + '@' + r.slot);
    QCOMPARE(got, remaining);
    QCOMPARE(side.link.announced.size(), announced ? 1 : 0);
    if (announced)
        QCOMPARE(recordsOf(side.lastU()), side.model().records());
}

// Builds the host row and bot Dog, then clears the setup announcements so the list below holds
// only the edits.
void TstRoster::classEditsAnnounced() {
    Side host(kHost);
    host.roster.resetWithHostRow("Able");
    host.addBot("Dog");
    host.link.clear();

    // Anything but a class code of the palette is no drop.
    host.roster.dropClass(1, "XYZ");
    // Row 5 does not exist with two rows, so this drop is refused too.
    host.roster.dropClass(5, "MG");
    QVERIFY(host.link.announced.isEmpty());

    // A valid drop also makes its row the current one, which GetClassCode then reports.
    host.roster.dropClass(1, "MG");
    QCOMPARE(host.roster.currentRow(), 1);
    QCOMPARE(host.roster.GetClassCode(), QString("MG"));
    // A right click on the class cell resets the class to "NA" and announces that as well.
    host.roster.cellMouseUp(1, RosterModel::kClassColumn, Qt::RightButton);
    QCOMPARE(host.roster.GetClassCode(), QString("NA"));
    // A cancelled colour dialog changes and sends nothing.
    host.roster.cellMouseUp(1, RosterModel::kNameColumn, Qt::RightButton);
    QCOMPARE(host.model().rows()[1].color, 0u);
    host.colorRow(0, 0x00FF0000);
    // 0x00FF0000 is sent as 16711680, and the host row is named in full with an empty slot.
    QCOMPARE(host.link.announced,
             QByteArrayList({"W:Dog::MG", "W:Dog::NA", "R:Able - Host::16711680"}));
    // Other buttons on the grid do nothing.
    host.roster.cellMouseUp(0, RosterModel::kClassColumn, Qt::LeftButton);
    host.roster.cellMouseUp(0, RosterModel::kNameColumn, Qt::MiddleButton);
    QCOMPARE(host.link.announced.size(), 3);
}

// A client may clear a class on its own grid, but it opens no colour dialog and announces nothing.
void TstRoster::clientEditsStayLocal() {
    Side client(kClient);
    client.receive("U:NA,Able - Host,,0:RFL,Baker,1,255");
    client.roster.cellMouseUp(1, RosterModel::kClassColumn, Qt::RightButton);
    QCOMPARE(client.model().classCode(1), QString("NA"));
    client.prompts.colors.push_back(65280);
    client.roster.cellMouseUp(1, RosterModel::kNameColumn, Qt::RightButton);
    // The scripted colour is still queued, which shows the dialog was never asked for.
    QCOMPARE(client.prompts.colors.size(), std::size_t(1)); // no colour dialog at a client
    QCOMPARE(client.model().rows()[1].color, 255u);
    QVERIFY(client.link.announced.isEmpty() && client.link.announced.isEmpty());
    // The host's next W brings the class back.
    client.receive("W:Baker:1:RFL");
    QCOMPARE(client.model().classCode(1), QString("RFL"));
}

// applyCurrentCellColor emits toolColorChosen with the colour of the current row's name cell; the
// class cell gives 0.
void TstRoster::doubleClickColorGoesToTool() {
    Side side{QString()};
    QSignalSpy spy(&side.roster, &Roster::toolColorChosen);
    side.roster.applyCurrentCellColor(); // no rows: nothing
    QCOMPARE(spy.size(), 0);

    // Fields in the order code, name, slot, colour; Dog has class SNP and colour 0x0000FF00, Cat
    // has no colour.
    side.model().replaceRows(
        {RosterRow{"SNP", "Dog", "", 0x0000FF00, 0}, RosterRow{"", "Cat", "", 0, 0}});
    const struct {
        int row;
        int column;
        quint32 color;
    } cases[] = {
        {0, RosterModel::kNameColumn, 0x0000FF00},
        {0, RosterModel::kClassColumn, 0}, // the class cell has no colour of its own
        {1, RosterModel::kNameColumn, 0},  // never chosen: the pen turns black
    };
    for (const auto& c : cases) {
        side.roster.setCurrentCell(c.row, c.column);
        side.roster.applyCurrentCellColor();
        // takeFirst() fails the test if no signal came, so each case also proves exactly one
        // emission.
        QCOMPARE(spy.takeFirst().at(0).value<quint32>(), c.color);
    }
}

// The grid colour starts at 0x000080FF and steps 0x00000001, 0x00FFFFFF, 0x000080FF and round
// again. A cell's own colour starts at 0 and steps along the same cycle, so two steps give
// 0x00FFFFFF, shown as white.
void TstRoster::textColorClicks() {
    Side side{QString()};
    side.roster.stepGridTextColor(); // no rows: nothing
    QCOMPARE(side.model().gridTextColor(), 0x000080FFu);

    side.addBot("Dog");
    side.addBot("Cat");
    constexpr int kName = RosterModel::kNameColumn;
    constexpr int kSlot = RosterModel::kSlotColumn;
    side.roster.setCurrentCell(1, kName);
    side.roster.stepTextColor();
    side.roster.stepTextColor();
    QCOMPARE(side.model().rows()[1].textColors[kName], 0x00FFFFFFu);
    QCOMPARE(side.model().rows()[0].textColors[kName], 0u);
    QCOMPARE(side.model().data(side.model().index(1, kName), Qt::ForegroundRole).value<QColor>(),
             QColor(Qt::white));
    // The current cell is the one that changes, whichever column it is in.
    side.roster.setCurrentCell(0, kSlot);
    side.roster.stepTextColor();
    QCOMPARE(side.model().rows()[0].textColors[kSlot], 0x00000001u);
    QCOMPARE(side.model().rows()[0].textColors[kName], 0u);
    QCOMPARE(side.model().rows()[1].textColors[kSlot], 0u);

    const QList<uint> expected = {0x00000001, 0x00FFFFFF, 0x000080FF, 0x00000001};
    // Each grid step resets every cell's own colour to 0, so Dog's white name cell is back to 0
    // after the first one.
    for (uint grid : expected) {
        side.roster.stepGridTextColor();
        QCOMPARE(side.model().gridTextColor(), grid);
        QCOMPARE(side.model().rows()[1].textColors[kName], 0u);
    }
    // Text colours never travel, and a new U rebuilds rows in the grid's colour.
    QVERIFY(side.link.announced.isEmpty() && side.link.announced.isEmpty());
}

// Moves the host row down with moveCurrentRow(1) and back up with -1. The current cell follows the
// moved row and keeps its column, and a move past the last row changes nothing.
void TstRoster::reorderKeepsCurrentRow() {
    Side host(kHost);
    host.roster.resetWithHostRow("Able");
    host.addBot("Dog");
    host.addBot("Cat");
    host.roster.setCurrentCell(0, RosterModel::kNameColumn);
    host.link.clear();

    const QList<QStringList> steps = {
        {"Dog", "Able - Host", "Cat"},
        {"Dog", "Cat", "Able - Host"},
        {"Dog", "Cat", "Able - Host"}, // already last
    };
    for (const QStringList& expected : steps) {
        host.roster.moveCurrentRow(1);
        QCOMPARE(host.names(), expected);
        QCOMPARE(host.model().rows()[host.roster.currentRow()].name, QString("Able - Host"));
        QCOMPARE(host.roster.currentColumn(), int(RosterModel::kNameColumn));
    }
    host.roster.moveCurrentRow(-1);
    QCOMPARE(host.names(), QStringList({"Dog", "Able - Host", "Cat"}));
    // A new order is not announced by itself; it travels with the next U.
    QVERIFY(host.link.announced.isEmpty());
    // The order is announced only when the list is sent, here by hand.
    host.roster.SendUserList();
    QCOMPARE(host.lastU(), QByteArray("U:NA,Dog,,0:NA,Able - Host,,0:NA,Cat,,0"));
}

// Empty text is acceptable while a name with ':' or ',' is not, and fixup must always leave a name
// isWireSafeName accepts.
void TstRoster::nameValidator_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("acceptable");
    QTest::newRow("plain") << "Able" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("colon") << "Ab:le" << false;
    QTest::newRow("comma") << "Baker,Jr" << false;
}

void TstRoster::nameValidator() {
    QFETCH(QString, text);
    QFETCH(bool, acceptable);
    RosterNameValidator v;
    int pos = 0;
    QCOMPARE(v.validate(text, pos) == QValidator::Acceptable, acceptable);
    QString fixed = text;
    v.fixup(fixed);
    QVERIFY(isWireSafeName(fixed));
}

void TstRoster::longRosterInTwoPiecesArrivesWhole() {
    Side host(kHost);
    host.roster.resetWithHostRow("Able");
    // Odd i joins peer "Player i" in slot i and even i adds bot "Bot i", so row i holds the i-th
    // name and there are 60 rows with the host.
    for (int i = 1; i < 60; ++i) {
        if (i % 2)
            host.receive("N:Player " + QByteArray::number(i), i);
        else
            host.addBot(QStringLiteral("Bot %1").arg(i));
    }
    host.roster.dropClass(30, "TC");
    host.roster.SendUserList();
    const QByteArray u = host.lastU();
    QCOMPARE(host.model().rowCount(), 60);

    // Cut where the network might: in the middle of a record, so the second
    // piece does not look like a packet of its own.
    const qsizetype cut = u.indexOf("Player 31") + 3;
    // If "Player 31" were missing, indexOf gives -1 and cut would be 2, so this check catches a
    // roster built differently.
    QVERIFY(cut > 3);
    const QByteArray next = "R:Bot 2::255";

    wire::Framer framer;
    QVERIFY(framer.feed(u.left(cut)).empty());
    // A "U:" list has no end mark, so both pieces stay buffered until another packet starts.
    QVERIFY(framer.feed(u.mid(cut)).empty());
    // The "R:" packet ends the list, so this call returns the whole "U:" while "R:" itself waits
    // for the idle flush.
    const std::vector<QByteArray> whole = framer.feed(next);
    QCOMPARE(whole.size(), std::size_t(1));
    QCOMPARE(whole[0], u);

    Side client(kClient);
    client.receive(whole[0]);
    QCOMPARE(client.model().records(), host.model().records());
    // The packet after it stays a packet of its own.
    const std::optional<QByteArray> rest = framer.flush();
    QVERIFY(rest.has_value());
    client.receive(*rest);
    // Row 2 is bot "Bot 2", which the empty slot in the "R:" packet matches; its colour becomes
    // 255.
    QCOMPARE(client.model().rows()[2].color, 255u);
}

QTEST_MAIN(TstRoster)
#include "tst_roster.moc"
