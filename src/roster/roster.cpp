#include "roster/roster.h"

#include "common/classes.h"
#include "common/prompts.h"
#include "roster/names.h"
#include "session/link.h"
#include "wire/messages.h"

#include <QPersistentModelIndex>

namespace kelvarn {

Roster::Roster(SessionLink& link, Prompts& prompts, QObject* parent)
    : QObject(parent), m_link(link), m_prompts(prompts), m_model(new RosterModel(this)),
      m_selection(new QItemSelectionModel(m_model, this)) {
    // The grid always has a current cell while it has rows, as the actions
    // on "the current row" expect; the selection model forgets it on a reset.
    // After an insertion or removal it is set once the views have taken the
    // change in: setting it earlier makes a view lay itself out against the
    // new row count and then count the change a second time (a blank row).
    // Until then currentRow() and currentColumn() already answer the first cell.
    connect(m_model, &QAbstractItemModel::modelReset, this, &Roster::ensureCurrentCell);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &Roster::ensureCurrentCell,
            Qt::QueuedConnection);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &Roster::ensureCurrentCell,
            Qt::QueuedConnection);
}

void Roster::setUserNameSource(std::function<QString()> source) {
    m_userName = std::move(source);
}

bool Roster::isHost() const {
    return m_link.role() == Role::Host;
}
bool Roster::isClient() const {
    return m_link.role() == Role::Client;
}

QString Roster::hostRowName(const QString& userName) const {
    return sanitizePeerName(userName) + kHostSuffix;
}

// ---------------------------------------------------------------- current cell

int Roster::currentRow() const {
    const QModelIndex i = m_selection->currentIndex();
    if (i.isValid())
        return i.row();
    return m_model->rowCount() > 0 ? 0 : -1;
}

int Roster::currentColumn() const {
    const QModelIndex i = m_selection->currentIndex();
    return i.isValid() ? i.column() : RosterModel::kClassColumn;
}

void Roster::setCurrentCell(int row, int column) {
    const QModelIndex i = m_model->index(row, column);
    if (i.isValid())
        m_selection->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
}

void Roster::ensureCurrentCell() {
    if (!m_selection->currentIndex().isValid() && m_model->rowCount() > 0)
        setCurrentCell(0, RosterModel::kClassColumn);
}

QString Roster::GetClassCode() const {
    return m_model->classCode(currentRow());
}

// ---------------------------------------------------------------- session

void Roster::resetWithHostRow(const QString& userName) {
    m_model->clearRows();
    RosterRow host;
    host.name = hostRowName(userName);
    m_model->appendRow(host);
}

void Roster::clearRows() {
    m_model->clearRows();
}

void Roster::SendUserList() {
    // Built before the loop: a handler that runs between two sends may change
    // the grid, but every peer gets the same roster.
    m_link.announceToPeers(wire::UserList{m_model->records()});
}

void Roster::AddPeerUser(const QString& name, int slot) {
    if (!isHost() || slot <= 0)
        return;
    // An empty name names nobody.
    if (name.isEmpty())
        return;
    // A peer names itself once, right after its welcome. Taking every repeat
    // would let one connection grow the roster, and each announcement of it,
    // without end.
    const QString key = QString::number(slot);
    for (const RosterRow& r : m_model->rows())
        if (r.slot == key)
            return;
    RosterRow peer;
    // Names travel unescaped; a separator inside one would shift the fields of
    // every row after it at every client. A very long one is cut short, so
    // that the roster announcement stays well within what a client's framing
    // takes as one packet.
    peer.name = sanitizePeerName(name.left(kMaxPeerNameLength));
    peer.slot = key;
    m_model->appendRow(peer);
    SendUserList();
}

void Roster::CompletePeerName(const QString& name, int slot) {
    if (!isHost() || slot <= 0 || name.isEmpty())
        return;
    const QString key = QString::number(slot);
    QList<RosterRow> rows = m_model->rows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i].slot != key)
            continue;
        const QString whole = sanitizePeerName(name.left(kMaxPeerNameLength));
        if (rows[i].name == whole)
            return;
        m_model->setName(int(i), whole);
        SendUserList();
        return;
    }
    AddPeerUser(name, slot);
}

void Roster::ApplyUserList(const std::vector<wire::RosterRecord>& records) {
    // The roster is the host's own; a peer cannot overwrite it.
    if (isHost())
        return;
    QList<RosterRow> rows;
    for (const wire::RosterRecord& rec : records) {
        RosterRow r;
        if (findClass(rec.code) != nullptr)
            r.classCode = rec.code;
        r.name = rec.name;
        r.slot = rec.slot;
        r.color = rec.color;
        rows.append(r);
    }
    m_model->replaceRows(rows);
}

void Roster::RemovePeerUser(int slot) {
    if (!isHost())
        return;
    const QString key = QString::number(slot);
    for (int i = 0; i < m_model->rowCount();) {
        if (m_model->rows()[i].slot == key)
            m_model->removeRowAt(i);
        else
            ++i;
    }
    SendUserList();
}

void Roster::ApplyUserColor(const wire::UserColor& change) {
    if (isHost() || change.color > wire::kMaxRosterColor)
        return;
    for (int i = 0; i < m_model->rowCount(); ++i) {
        const RosterRow& r = m_model->rows()[i];
        if (r.slot == change.slot && r.name == change.name)
            m_model->setColor(i, change.color);
    }
}

void Roster::ApplyUserClass(const wire::UserClass& change) {
    if (isHost())
        return;
    for (int i = 0; i < m_model->rowCount(); ++i) {
        const RosterRow& r = m_model->rows()[i];
        if (r.slot == change.slot && r.name == change.name)
            m_model->setClassCode(i, change.code); // an unknown code leaves the cell as it was
    }
}

// ---------------------------------------------------------------- editing

void Roster::addBot() {
    const std::optional<QString> answer = m_prompts.input(kAddBotTitle, kAddBotPrompt, QString());
    if (!answer || answer->isEmpty() || *answer == kCancelAnswer)
        return;
    RosterRow bot;
    bot.name = stripNameSeparators(*answer);
    if (bot.name.isEmpty())
        return;
    m_model->appendRow(bot);
    if (isHost())
        SendUserList();
}

void Roster::removeCurrentRow() {
    const int rows = m_model->rowCount();
    if (rows == 1) {
        // At the host the single row is its own and stays; offline it is a bot.
        if (!isHost())
            m_model->clearRows();
    } else if (rows >= 2) {
        const int row = currentRow();
        const QString ownRow = hostRowName(m_userName ? m_userName() : QString());
        if (m_model->hasRow(row)) {
            const RosterRow& r = m_model->rows()[row];
            if (!r.slot.isEmpty()) {
                // A connected player: the host sends it away once it says so;
                // its row goes, and the roster is announced, as when it leaves.
                // The dialog lets events run: the row is read before it.
                if (isHost() && askToRemovePeer(r.name, r.slot.toInt()))
                    return;
            } else if (r.name != ownRow) {
                // The host's own row is never removed.
                m_model->removeRowAt(row);
            }
        }
    }
    if (isHost())
        SendUserList();
}

bool Roster::askToRemovePeer(QString name, int slot) {
    if (slot < 1)
        return false;
    const Prompts::Answer answer = m_prompts.ask(
        kProgramName,
        QStringLiteral("Remove %1 from the session?\r\n"
                       "Nobody can join from that address again until you stop hosting.")
            .arg(name),
        Prompts::Answer::Yes, Prompts::Answer::No);
    if (answer != Prompts::Answer::Yes)
        return false;
    emit peerRemovalRequested(slot);
    return true;
}

void Roster::announceClass(int row) {
    if (!isHost() || !m_model->hasRow(row))
        return;
    const RosterRow& r = m_model->rows()[row];
    m_link.announceToPeers(wire::UserClass{r.name, r.slot, m_model->classCode(row)});
}

void Roster::dropClass(int row, const QString& code) {
    if (!m_model->hasRow(row) || findClass(code) == nullptr)
        return;
    setCurrentCell(row, currentColumn());
    m_model->setClassCode(row, code);
    announceClass(row);
}

void Roster::cellMouseUp(int row, int column, Qt::MouseButton button) {
    if (button != Qt::RightButton || !m_model->hasRow(row))
        return;
    if (column == RosterModel::kClassColumn) {
        setCurrentCell(row, currentColumn());
        m_model->setClassCode(row, QString());
        announceClass(row);
    } else if (column == RosterModel::kNameColumn && !isClient()) {
        setCurrentCell(row, currentColumn());
        chooseRowColor(row);
    }
}

void Roster::chooseRowColor(int row) {
    // The colour dialog runs its own event loop: a peer may join or leave
    // meanwhile, so the row is followed rather than its index kept.
    const QPersistentModelIndex target(m_model->index(row, RosterModel::kNameColumn));
    const std::optional<std::uint32_t> chosen = m_prompts.chooseColor();
    if (!chosen)
        return;
    const std::uint32_t color = *chosen & wire::kMaxRosterColor;
    if (!target.isValid())
        return;
    m_model->setColor(target.row(), color);
    const RosterRow& r = m_model->rows()[target.row()];
    // Without a session no slot is connected and the change stays here.
    m_link.announceToPeers(wire::UserColor{r.name, r.slot, color});
}

void Roster::moveCurrentRow(int step) {
    const int row = currentRow();
    if (step == 0 || !m_model->hasRow(row))
        return;
    m_model->moveRowTo(row, row + (step < 0 ? -1 : 1));
}

void Roster::applyCurrentCellColor() {
    if (m_model->rowCount() == 0)
        return;
    const QModelIndex cell = m_model->index(currentRow(), currentColumn());
    emit toolColorChosen(m_model->data(cell, RosterModel::ColorRole).toUInt());
}

void Roster::stepTextColor() {
    const int row = currentRow();
    const int column = currentColumn();
    if (m_model->hasRow(row) && column >= 0 && column < RosterModel::kColumnCount)
        m_model->setTextColor(row, column, cycleTextColor(m_model->rows()[row].textColors[column]));
}

void Roster::stepGridTextColor() {
    if (m_model->rowCount() == 0)
        return;
    m_model->resetTextColors();
    m_model->setGridTextColor(cycleTextColor(m_model->gridTextColor()));
}

} // namespace kelvarn
