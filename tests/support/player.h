#pragma once

#include "fake_platform.h"
#include "scripted_prompts.h"

#include "board/board.h"
#include "board/board_view.h"
#include "roster/roster.h"
#include "roster/roster_model.h"
#include "session/session.h"
#include "shell/frmKelvarn.h"
#include "widgets/widgets.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

namespace kelvarn::test {

// One participant as the user meets it: a whole main window with scripted
// prompts and a fake platform, shown offscreen, driven through its controls.
// Built like SessionUnderTest, on ports of the test's own: it hosts on
// `controlPort` and joins there, and draws on `drawPort` either way.
struct Player {
    ScriptedPrompts prompts;
    FakePlatform platform;
    frmKelvarn form{prompts, platform};
    MainControls& c = form.controls();
    quint16 controlPort;

    Player(quint16 controlPort, quint16 drawPort, const QString& user) : controlPort(controlPort) {
        form.session().setDrawPort(drawPort);
        form.Form_Load();
        form.show();
        c.txtUser->setText(user);
    }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    Session& session() { return form.session(); }
    Board& board() { return form.board(); }
    QImage picture() { return board().picMap().image(); }
    QString status() const { return c.lblStatus->text(); }
    QStringList roster() {
        QStringList rows;
        for (const RosterRow& r : form.roster().model()->rows())
            rows << QStringLiteral("%1|%2|%3|%4").arg(r.classCode, r.name, r.slot).arg(r.color);
        return rows;
    }
    void click(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton); }
    // Host, then Start with `port` in the port box.
    void host() { host(controlPort); }
    void host(quint16 port) {
        click(c.imgHost);
        c.txtHostPort->setText(QString::number(port));
        click(c.imgHostStart);
    }
    // Join, then Connect to `port` on loopback; the caller waits for the
    // state it expects.
    void join() { join(controlPort); }
    void join(quint16 port) {
        click(c.imgJoin);
        c.txtJoinIP->setText(QStringLiteral("127.0.0.1"));
        c.txtPort->setText(QString::number(port));
        click(c.imgConnect);
    }
    // Real pointer input on the board: a press, moves with the button held, a release.
    void stroke(const QList<QPoint>& points) {
        QWidget* view = &form.boardView();
        QTest::mousePress(view, Qt::LeftButton, {}, points.first());
        for (const QPoint& p : points.mid(1)) {
            QMouseEvent move(QEvent::MouseMove, p, view->mapToGlobal(p), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view, &move);
        }
        QTest::mouseRelease(view, Qt::LeftButton, {}, points.last());
    }
};

// How many pixels of two boards differ at all; a board of another size
// differs everywhere.
inline qsizetype differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return qsizetype(std::max(a.width(), b.width())) * std::max(a.height(), b.height());
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qsizetype n = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            n += (p[col] & 0xFFFFFF) != (q[col] & 0xFFFFFF);
    }
    return n;
}

} // namespace kelvarn::test
