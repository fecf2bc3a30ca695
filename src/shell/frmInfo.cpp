#include "shell/frmInfo.h"

#include "common/assets.h"

#include "common/platform.h"
#include "common/units.h"
#include "shell/main_controls.h"
#include "widgets/widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace kelvarn {

namespace {

// Room between a text block's edge and its text, in pixels.
constexpr int kTextMargin = 2;
// Text is never made smaller than this to fit.
constexpr double kSmallestPoints = 6.0;

// A label that opens a web address when clicked.
class LinkLabel : public QLabel {
  public:
    LinkLabel(const QString& text, QWidget* parent, std::function<void()> open)
        : QLabel(text, parent), m_open(std::move(open)) {
        setCursor(Qt::PointingHandCursor);
        setAlignment(Qt::AlignCenter);
        setTextFormat(Qt::PlainText);
        QFont f;
        f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans")});
        f.setPointSizeF(9.75);
        f.setBold(true);
        f.setUnderline(true);
        m_font = f;
        setFont(f);
        QPalette p = palette();
        p.setColor(QPalette::WindowText, bgr(0x0002009F));
        setPalette(p);
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (rect().contains(e->position().toPoint()))
            m_open();
    }
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        // Smaller type, if it must, so that the whole caption shows on a
        // machine whose font runs wide.
        QFont f = m_font;
        while (f.pointSizeF() > kSmallestPoints &&
               QFontMetrics(f).horizontalAdvance(text()) > contentsRect().width())
            f.setPointSizeF(f.pointSizeF() - 0.25);
        setFont(f);
    }

  private:
    std::function<void()> m_open;
    QFont m_font; // the type it asks for
};

// A read-only block of lines, each on a line of its own: the type is made
// smaller, if it must, until every line fits the block's width and all of
// them its height, whatever font the machine has.
QPlainTextEdit* textBlock(QWidget* parent, const QString& text, QRect twipsGeometry,
                          std::uint32_t background, std::uint32_t colour) {
    auto* t = new QPlainTextEdit(text, parent);
    t->setReadOnly(true);
    t->setFrameShape(QFrame::NoFrame);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setLineWrapMode(QPlainTextEdit::NoWrap);
    t->document()->setDocumentMargin(kTextMargin);
    QPalette p = t->palette();
    p.setColor(QPalette::Base, bgr(background));
    p.setColor(QPalette::Text, bgr(colour));
    t->setPalette(p);
    t->setGeometry(twipsRect(twipsGeometry.x(), twipsGeometry.y(), twipsGeometry.width(),
                             twipsGeometry.height()));
    const QStringList lines = text.split(QLatin1Char('\n'));
    QFont font = t->font();
    for (;;) {
        const QFontMetricsF m(font);
        double widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, m.horizontalAdvance(line));
        // The plain text layout gives every line the font's full height.
        const double needed = lines.size() * std::ceil(m.height());
        const QSize room = t->size() - QSize(2 * kTextMargin + 2, 2 * kTextMargin);
        if ((widest <= room.width() && needed <= room.height()) ||
            font.pointSizeF() <= kSmallestPoints)
            break;
        font.setPointSizeF(font.pointSizeF() - 0.25);
    }
    t->setFont(font);
    return t;
}

} // namespace

QString frmInfo::homePage() {
    QString server = qEnvironmentVariable("KELVARN_UPDATE_URL");
    if (server.isEmpty())
        server = QStringLiteral("https://update.kelvarn.net");
    while (server.endsWith('/'))
        server.chop(1);
    return server + QStringLiteral("/Kelvarn/");
}

QString frmInfo::groupPage() {
    return homePage() + QStringLiteral("group.html");
}

frmInfo::frmInfo(Platform& platform, QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_platform(platform) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Info"));
    setWindowIcon(QIcon(loadPicture(assets::kInfoWindowIcon, QSize(16, 16), "i")));
    setFixedSize(twips(5490), twips(5595));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, bgr(0x00808080));
    setPalette(p);

    // Back to front: skin, emblem, links, text blocks, so the front ones cover.
    const auto skin = [this](const QString& res, int l, int t, int w, int h, bool mirrorH,
                             bool mirrorV) {
        QLabel* piece = skinPicture(this, res);
        if (mirrorH || mirrorV)
            piece->setPixmap(
                QPixmap::fromImage(piece->pixmap().toImage().mirrored(mirrorH, mirrorV)));
        piece->setGeometry(twipsRect(l, t, w, h));
    };
    // Edges first, so that the corners lie over their ends.
    skin(assets::kSkinTopBottom, 120, 0, 5235, 195, false, false);
    skin(assets::kSkinTopBottom, 120, 5400, 5250, 195, false, true);
    skin(assets::kSkinSide, 0, 195, 195, 5205, false, false);
    skin(assets::kSkinSide, 5280, 195, 195, 5205, true, false);
    skin(assets::kSkinTopLeft, 0, 0, 195, 195, false, false);
    skin(assets::kSkinTopRight, 5280, 0, 195, 195, false, false);
    skin(assets::kSkinBottomLeft, 0, 5400, 195, 195, false, false);
    skin(assets::kSkinBottomRight, 5280, 5400, 195, 195, false, false);

    auto* emblem = new QLabel(this);
    emblem->setPixmap(loadPicture(assets::kEmblem, QSize(174, 159)));
    emblem->setScaledContents(true);
    emblem->setGeometry(twipsRect(1440, 240, 2610, 2385));

    auto* group = new LinkLabel(QString::fromLatin1(kGroupCaption), this, [this] {
        m_platform.OpenAnyFile(groupPage());
        emit linkOpened(groupPage());
    });
    group->setToolTip(groupPage());
    group->setGeometry(twipsRect(1200, 5040, 3075, 255));
    auto* home = new LinkLabel(QStringLiteral("Kelvarn Home"), this, [this] {
        m_platform.OpenAnyFile(homePage());
        emit linkOpened(homePage());
    });
    home->setGeometry(twipsRect(1800, 4680, 1875, 255));

    // Holds the keyboard focus so that neither text block shows a caret.
    auto* focusHolder = new QLineEdit(QStringLiteral("Text3"), this);
    focusHolder->setReadOnly(true);
    focusHolder->setGeometry(twipsRect(2520, 2880, 615, 285));

    auto* title = textBlock(this,
                            QStringLiteral("Kelvarn %1 \u00a9 2026\nby the Kelvarn team\n"
                                           "Questions and ideas: see Kelvarn Home")
                                .arg(QStringLiteral(KELVARN_VERSION)),
                            QRect(360, 2640, 4755, 735), 0x00B4B9C0, 0x00515151);
    title->document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
    auto* thanks = textBlock(this,
                             QStringLiteral("Special Thanks:\n"
                                            "The game's makers, for years of matches\n"
                                            "Every squad that planned with us\n"
                                            "Our artist and tester, for the maps"),
                             QRect(360, 3480, 4755, 975), 0x00515151, 0x00B4B9C0);

    setTabOrder(focusHolder, title);
    setTabOrder(title, group);
    setTabOrder(group, thanks);
    setTabOrder(thanks, home);
    focusHolder->setFocus();
}

} // namespace kelvarn
