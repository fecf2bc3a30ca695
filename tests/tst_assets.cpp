// The compiled-in pictures and sound, and the catalogue of board pictures.

#include "common/assets.h"
#include "common/classes.h"
#include "maps/catalogue.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <array>
#include <cmath>

using namespace kelvarn;

namespace {

// The marker shapes as the stamping code expects them (X = shape), rows 0-17.
const char* const kAttackShape[18] = {
    "..................", "..................", "..................", "...XX........XX...",
    "...XXX.XXXX.XXX...", "....XXXX..XXXX....", ".....XXX..XXX.....", "....XXXXXXXXXX....",
    "....X..XXXX..X....", ".......XXXX.......", "......XXXXXX......", ".....XXX..XXX.....",
    "....XXX....XXX....", "...XXX......XXX...", "...XX........XX...", "..................",
    "..................", "..................",
};
const char* const kDefendShape[18] = {
    "..................", "..................", "..................", "...XX...XX...XX...",
    "...XXXXXXXXXXXX...", "...XXXXXXXXXXXX...", "...XXXXXXXXXXXX...", "....XXXXXXXXXX....",
    "....XXXXXXXXXX....", "....XXXXXXXXXX....", ".....XXXXXXXX.....", ".....XXXXXXXX.....",
    "......XXXXXX......", ".......XXXX.......", "........XX........", "..................",
    "..................", "..................",
};

QImage load(const QString& path) {
    assets::ensureLoaded();
    return QImage(path);
}

// make-assets is judged by the pictures it draws, not by their bytes: the
// same drawing comes out a level or so apart at anti-aliased edges on another
// processor (the raster engine picks its blending code by the processor's
// features), and a lossy board picture spreads such a change over the block
// of pixels around it. Neither moves a shape nor changes a colour, and both
// pass the tolerances below; either of those real changes does not.
struct PixelTolerance {
    // No channel of any pixel may differ by more than this many levels of 255:
    // a moved edge or a wrong colour differs by far more.
    int maxChannelDelta;
    // Over every tile of kTileSide x kTileSide pixels the mean of each channel
    // may shift by at most this many levels: a colour a few levels off over
    // more than a handful of pixels shifts it by that much.
    double maxTileMeanShift;
};
constexpr int kTileSide = 8;
// PNG: exact but for anti-aliasing, which moves edge pixels by a level or two.
constexpr PixelTolerance kLosslessTolerance{8, 1.0};
// JPEG boards: a source change of one level can tip the quantisation of its
// 8 x 8 block. With such a change on one in twenty edge pixels of every board
// (far more than any processor makes), the boards moved by at most 15 levels
// on a pixel and 1.2 on a tile's mean.
constexpr PixelTolerance kLossyTolerance{24, 2.0};
// The quality make-assets writes the boards with.
constexpr int kBoardJpegQuality = 88;

// Why `made` is not `committed` within the tolerance; empty when it is.
// Premultiplied, so that a nearly transparent pixel counts for what it shows.
QString pictureDifference(const QImage& made, const QImage& committed, const PixelTolerance& t) {
    if (made.size() != committed.size())
        return QStringLiteral("%1 x %2 pixels instead of %3 x %4")
            .arg(made.width())
            .arg(made.height())
            .arg(committed.width())
            .arg(committed.height());
    const QImage a = made.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = committed.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const auto channels = [](QRgb c) {
        return std::array<int, 4>{qRed(c), qGreen(c), qBlue(c), qAlpha(c)};
    };

    int differing = 0, worst = 0;
    QPoint worstAt;
    double worstTile = 0;
    QPoint worstTileAt;
    for (int ty = 0; ty < a.height(); ty += kTileSide)
        for (int tx = 0; tx < a.width(); tx += kTileSide) {
            std::array<long, 4> sum{};
            int n = 0;
            for (int y = ty; y < std::min(ty + kTileSide, a.height()); ++y)
                for (int x = tx; x < std::min(tx + kTileSide, a.width()); ++x, ++n) {
                    const auto p = channels(a.pixel(x, y)), q = channels(b.pixel(x, y));
                    int delta = 0;
                    for (int c = 0; c < 4; ++c) {
                        sum[c] += p[c] - q[c];
                        delta = std::max(delta, std::abs(p[c] - q[c]));
                    }
                    differing += delta > 0;
                    if (delta > worst) {
                        worst = delta;
                        worstAt = QPoint(x, y);
                    }
                }
            for (long s : sum)
                if (std::abs(double(s) / n) > worstTile) {
                    worstTile = std::abs(double(s) / n);
                    worstTileAt = QPoint(tx, ty);
                }
        }
    if (worst <= t.maxChannelDelta && worstTile <= t.maxTileMeanShift)
        return {};
    return QStringLiteral("%1 of %2 pixels differ, by up to %3 levels (at %4, %5; at most %6 "
                          "allowed), and a tile's mean by up to %7 levels (at %8, %9; at most "
                          "%10 allowed)")
        .arg(differing)
        .arg(a.width() * a.height())
        .arg(worst)
        .arg(worstAt.x())
        .arg(worstAt.y())
        .arg(t.maxChannelDelta)
        .arg(worstTile, 0, 'f', 2)
        .arg(worstTileAt.x())
        .arg(worstTileAt.y())
        .arg(t.maxTileMeanShift, 0, 'f', 2);
}

// How each kind of file make-assets writes is held against the committed one.
struct Comparison {
    QLatin1String suffix;
    // Null: the bytes must be the same.
    const PixelTolerance* tolerance;
};
const Comparison kComparisons[] = {
    {QLatin1String(".png"), &kLosslessTolerance},
    {QLatin1String(".jpg"), &kLossyTolerance},
    // The click sound: its samples are written as computed, rounded to 8 bits;
    // nothing is drawn or compressed on the way.
    {QLatin1String(".wav"), nullptr},
    // The resource list, as text.
    {QLatin1String(".qrc"), nullptr},
    // The scalable desktop icon: text with numbers fixed to two decimals,
    // the same on every machine.
    {QLatin1String(".svg"), nullptr},
};

QImage encodedAsBoard(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(kBoardJpegQuality);
    if (!writer.write(picture.convertToFormat(QImage::Format_RGB32)))
        return {};
    return QImage::fromData(bytes, "jpg");
}

// What the tolerance is checked against: the drawing noise of another
// processor, and real changes.
enum class Change {
    EdgeNoise,
    MovedRight,
    MovedDown,
    Recoloured,
    SlightlyLighter,
    PatchMoved,
    AreaRedder
};

// Every pixel of colour `from` takes colour `to`.
void recolour(QImage& image, QRgb from, QRgb to) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & RGB_MASK) == (from & RGB_MASK))
                image.setPixel(x, y, to);
}

QImage changed(const QImage& picture, Change change) {
    QImage out = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    switch (change) {
    case Change::EdgeNoise: {
        // One level up or down on every fifth pixel that differs from its
        // right-hand neighbour, as anti-aliasing on another processor does.
        const QImage before = out;
        int edge = 0;
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x + 1 < out.width(); ++x) {
                const QRgb c = before.pixel(x, y);
                if (c == before.pixel(x + 1, y) || edge++ % 5 != 0)
                    continue;
                const int d = (x + y) % 2 ? 1 : -1;
                const int a = qBound(0, qAlpha(c) + (qAlpha(c) == 255 ? 0 : d), 255);
                const auto level = [&](int v) { return qBound(0, v + d, a); };
                out.setPixel(x, y, qRgba(level(qRed(c)), level(qGreen(c)), level(qBlue(c)), a));
            }
        break;
    }
    case Change::MovedRight:
    case Change::MovedDown: {
        out.fill(Qt::transparent);
        QPainter p(&out);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(change == Change::MovedRight ? QPoint(1, 0) : QPoint(0, 1), picture);
        break;
    }
    case Change::Recoloured:
        // The marker's shape in orange instead of its yellow.
        recolour(out, qRgb(255, 255, 0), qRgb(255, 165, 0));
        break;
    case Change::SlightlyLighter:
        // The side edge's dark band, four levels lighter.
        recolour(out, qRgb(105, 102, 99), qRgb(109, 106, 103));
        break;
    case Change::PatchMoved: {
        // The board's name lettering, three pixels to the right.
        const QRect patch(150, 40, 60, 40);
        QPainter p(&out);
        p.drawImage(patch.topLeft() + QPoint(3, 0), picture.copy(patch));
        break;
    }
    case Change::AreaRedder:
        for (int y = 300; y < 364; ++y)
            for (int x = 300; x < 364; ++x) {
                const QRgb c = out.pixel(x, y);
                out.setPixel(x, y, qRgb(std::min(qRed(c) + 6, 255), qGreen(c), qBlue(c)));
            }
        break;
    }
    return out;
}

// Mean absolute difference of two pictures reduced to 32 x 32.
double difference(const QImage& a, const QImage& b) {
    const QImage sa = a.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage sb = b.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double sum = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb p = sa.pixel(x, y), q = sb.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (32 * 32 * 3);
}

} // namespace

class TstAssets : public QObject {
    Q_OBJECT
  private slots:
    void toolReproducesCommittedAssets();
    void toleranceCatchesRealChanges_data();
    void toleranceCatchesRealChanges();
    void everyResourceIsCompiledIn();
    void pictureSizes_data();
    void pictureSizes();
    void markerPixels_data();
    void markerPixels();
    void skinBevel();
    void chatAlertIsOrange();
    void classIconsAreOpaqueTiles();
    void clickSoundHeader();
    void catalogueResolvesEveryName();
    void catalogueRefusesOtherNames_data();
    void catalogueRefusesOtherNames();
    void mapListOrder();
    void boardPictures();
};

void TstAssets::toolReproducesCommittedAssets() {
    QTemporaryDir out;
    QVERIFY(out.isValid());
    QProcess tool;
    tool.start(QStringLiteral(KELVARN_MAKE_ASSETS), {out.path()});
    QVERIFY2(tool.waitForFinished(300000), "make-assets did not finish");
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());

    const QDir committed(QStringLiteral(KELVARN_RESOURCES_DIR));
    auto listFiles = [](const QDir& dir) {
        QStringList files;
        QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << dir.relativeFilePath(it.next());
        files.sort();
        return files;
    };
    const QStringList made = listFiles(QDir(out.path()));
    QCOMPARE(made, listFiles(committed));
    QVERIFY(made.contains(QStringLiteral("kelvarn.qrc")));
    QStringList failures;
    for (const QString& file : made) {
        const Comparison* rule = nullptr;
        for (const Comparison& c : kComparisons)
            if (file.endsWith(c.suffix))
                rule = &c;
        QVERIFY2(rule, qPrintable(file + QStringLiteral(": no rule for comparing this kind")));
        const QString madePath = QDir(out.path()).filePath(file);
        const QString committedPath = committed.filePath(file);
        if (rule->tolerance) {
            const QImage a(madePath), b(committedPath);
            QVERIFY2(!a.isNull() && !b.isNull(), qPrintable(file + QStringLiteral(" unreadable")));
            const QString why = pictureDifference(a, b, *rule->tolerance);
            if (!why.isEmpty())
                failures << file + QStringLiteral(": ") + why;
        } else {
            QFile a(madePath), b(committedPath);
            QVERIFY(a.open(QIODevice::ReadOnly));
            QVERIFY(b.open(QIODevice::ReadOnly));
            if (a.readAll() != b.readAll())
                failures << file + QStringLiteral(": the bytes differ");
        }
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

void TstAssets::toleranceCatchesRealChanges_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("accepted");
    using namespace assets;
    const QString sniper = classIconPath(*findClass(QStringLiteral("SNP")));
    QTest::newRow("emblem, a level off at edges") << kEmblem << Change::EdgeNoise << true;
    QTest::newRow("emblem, one pixel to the right") << kEmblem << Change::MovedRight << false;
    QTest::newRow("sniper icon, one pixel down") << sniper << Change::MovedDown << false;
    QTest::newRow("attack marker, orange") << kMarkerAttack << Change::Recoloured << false;
    QTest::newRow("skin edge, four levels lighter")
        << kSkinSide << Change::SlightlyLighter << false;
    QTest::newRow("board, a level off at edges") << kMapOdessa << Change::EdgeNoise << true;
    QTest::newRow("board, lettering moved") << kMapOdessa << Change::PatchMoved << false;
    QTest::newRow("board, an area six levels redder") << kMapOdessa << Change::AreaRedder << false;
}

void TstAssets::toleranceCatchesRealChanges() {
    QFETCH(QString, path);
    QFETCH(Change, change);
    QFETCH(bool, accepted);
    const QImage committed = load(path);
    QVERIFY(!committed.isNull());
    QImage made = changed(committed, change), reference = committed;
    const bool lossy = path.endsWith(QLatin1String(".jpg"));
    if (lossy) {
        // Both through the encoder, as make-assets writes a board.
        made = encodedAsBoard(made);
        reference = encodedAsBoard(committed);
        QVERIFY(!made.isNull() && !reference.isNull());
    }
    QVERIFY2(made != reference, "the change changed nothing");
    const QString why =
        pictureDifference(made, reference, lossy ? kLossyTolerance : kLosslessTolerance);
    if (accepted)
        QVERIFY2(why.isEmpty(), qPrintable(why));
    else
        QVERIFY2(!why.isEmpty(), "the tolerance let a real change through");
    qInfo("%s", why.isEmpty() ? "within the tolerance" : qPrintable(why));
}

void TstAssets::everyResourceIsCompiledIn() {
    assets::ensureLoaded();
    const QStringList all = assets::allResources();
    QCOMPARE(all.size(), 65);
    for (const QString& path : all) {
        QVERIFY2(QFile::exists(path), qPrintable(path));
        if (!path.endsWith(QLatin1String(".wav")))
            QVERIFY2(!load(path).isNull(), qPrintable(path));
    }
}

void TstAssets::pictureSizes_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    using namespace assets;
    const QSize corner(13, 13), caption54(54, 20), icon20(20, 20);
    const QList<std::pair<QString, QSize>> rows = {
        {kSkinTopLeft, corner},        {kSkinTopRight, corner},    {kSkinBottomLeft, corner},
        {kSkinBottomRight, corner},    {kSkinSide, {13, 54}},      {kSkinTopBottom, {54, 13}},
        {kTrayLeft, {147, 34}},        {kTrayMiddle, {71, 34}},    {kTrayRight, {92, 34}},
        {kSlideBar, {127, 8}},         {kSlider, {13, 16}},        {kEraser, {18, 18}},
        {kButtonSave, caption54},      {kButtonLoad, caption54},   {kButtonClear, caption54},
        {kButtonJoin, caption54},      {kButtonHost, caption54},   {kButtonSend, caption54},
        {kButtonStart, {62, 20}},      {kButtonConnect, {62, 20}}, {kButtonDisconnect, {78, 20}},
        {kButtonBack, icon20},         {kButtonAdd, {11, 11}},     {kButtonRemove, {11, 11}},
        {kButtonTextColor, {13, 14}},  {kButtonInfo, {16, 15}},    {kChat, icon20},
        {kChatAlert, icon20},          {kAppIcon, {32, 32}},       {kChatWindowIcon, {16, 16}},
        {kInfoWindowIcon, {16, 16}},   {kEmblem, {174, 159}},      {kMarkerAttack, {18, 18}},
        {kMarkerAttackMask, {18, 18}}, {kMarkerDefend, {18, 18}},  {kMarkerDefendMask, {18, 18}},
    };
    for (const auto& [path, size] : rows)
        QTest::newRow(qPrintable(path)) << path << size;
}

void TstAssets::pictureSizes() {
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QCOMPARE(load(path).size(), size);
}

void TstAssets::markerPixels_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("attack");
    QTest::addColumn<QRgb>("shapeColour");
    QTest::addColumn<QRgb>("background");
    QTest::newRow("attack, yellow on black")
        << assets::kMarkerAttack << true << qRgb(255, 255, 0) << qRgb(0, 0, 0);
    QTest::newRow("attack mask, black on white")
        << assets::kMarkerAttackMask << true << qRgb(0, 0, 0) << qRgb(255, 255, 255);
    QTest::newRow("defend, violet on black")
        << assets::kMarkerDefend << false << qRgb(128, 0, 255) << qRgb(0, 0, 0);
    QTest::newRow("defend mask, black on white")
        << assets::kMarkerDefendMask << false << qRgb(0, 0, 0) << qRgb(255, 255, 255);
}

void TstAssets::markerPixels() {
    QFETCH(QString, path);
    QFETCH(bool, attack);
    QFETCH(QRgb, shapeColour);
    QFETCH(QRgb, background);
    const QImage img = load(path);
    QVERIFY(!img.hasAlphaChannel());
    const char* const* shape = attack ? kAttackShape : kDefendShape;
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 18; ++x) {
            const QRgb want = shape[y][x] == 'X' ? shapeColour : background;
            if ((img.pixel(x, y) & 0xFFFFFF) != (want & 0xFFFFFF))
                QFAIL(qPrintable(QStringLiteral("%1: pixel %2,%3 is %4")
                                     .arg(path)
                                     .arg(x)
                                     .arg(y)
                                     .arg(img.pixel(x, y) & 0xFFFFFF, 6, 16)));
        }
}

void TstAssets::skinBevel() {
    // From the outer edge inwards: black, light, nine dark, darker, black.
    QList<QRgb> band = {qRgb(0, 0, 0), qRgb(165, 163, 160)};
    for (int i = 0; i < 9; ++i)
        band << qRgb(105, 102, 99);
    band << qRgb(81, 81, 81) << qRgb(0, 0, 0);
    const QImage top = load(assets::kSkinTopBottom), side = load(assets::kSkinSide);
    const QImage corner = load(assets::kSkinTopLeft);
    for (int i = 0; i < 13; ++i) {
        QCOMPARE(top.pixel(20, i), band[i]);
        QCOMPARE(side.pixel(i, 30), band[i]);
        // The corner joins both bands along its diagonal.
        QCOMPARE(corner.pixel(i, 12), band[i]);
        QCOMPARE(corner.pixel(12, i), band[i]);
    }
}

void TstAssets::chatAlertIsOrange() {
    auto orangePixels = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += (img.pixel(x, y) & 0xFFFFFF) == (qRgb(255, 128, 64) & 0xFFFFFF);
        return n;
    };
    QVERIFY(orangePixels(load(assets::kChatAlert)) > 40);
    QCOMPARE(orangePixels(load(assets::kChat)), 0);
}

void TstAssets::classIconsAreOpaqueTiles() {
    QStringList seen;
    for (const SoldierClass& c : kSoldierClasses) {
        const QImage icon = load(classIconPath(c));
        QVERIFY2(!icon.isNull(), c.code);
        QCOMPARE(icon.size(), QSize(20, 20));
        QVERIFY2(!icon.hasAlphaChannel(), c.code);
        // No two classes share a picture.
        const QString bytes = QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(icon.constBits()), int(icon.sizeInBytes()))
                .toBase64());
        QVERIFY2(!seen.contains(bytes), c.code);
        seen << bytes;
    }
}

void TstAssets::clickSoundHeader() {
    assets::ensureLoaded();
    QFile file(assets::kClickSound);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray wav = file.readAll();
    QCOMPARE(wav.size(), 3952);
    auto u32 = [&](int at) { return qFromLittleEndian<quint32>(wav.constData() + at); };
    auto u16 = [&](int at) { return qFromLittleEndian<quint16>(wav.constData() + at); };
    QCOMPARE(wav.left(4), QByteArray("RIFF"));
    QCOMPARE(u32(4), 3952u - 8);
    QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
    QCOMPARE(u32(16), 16u);
    QCOMPARE(u16(20), quint16(1)); // PCM
    QCOMPARE(u16(22), quint16(1)); // mono
    QCOMPARE(u32(24), 22050u);     // samples per second
    QCOMPARE(u32(28), 22050u);     // bytes per second
    QCOMPARE(u16(32), quint16(1)); // bytes per sample frame
    QCOMPARE(u16(34), quint16(8)); // bits
    QCOMPARE(wav.mid(36, 4), QByteArray("data"));
    QCOMPARE(u32(40), 3952u - 44);
    // A click: loud at the start, silent (8-bit silence is 128) at the end.
    int peak = 0;
    for (int i = 44; i < 44 + 400; ++i)
        peak = std::max(peak, std::abs(int(quint8(wav[i])) - 128));
    QVERIFY(peak > 40);
    for (int i = wav.size() - 200; i < wav.size(); ++i)
        QVERIFY(std::abs(int(quint8(wav[i])) - 128) <= 1);
}

void TstAssets::catalogueResolvesEveryName() {
    QCOMPARE(catalogueMapNames().size(), 18);
    QCOMPARE(catalogueMapNames().first(), QStringLiteral("Arad"));
    QCOMPARE(catalogueMapNames().last(), QString::fromLatin1(kNoLevelMapName));
    QStringList paths;
    for (const QString& name : catalogueMapNames()) {
        QVERIFY2(isCatalogueMap(name), qPrintable(name));
        const std::optional<QImage> picture = catalogueMap(name);
        QVERIFY2(picture.has_value(), qPrintable(name));
        QCOMPARE(picture->size(), kMapPictureSize);
        paths << catalogueMapPath(name);
    }
    paths.removeDuplicates();
    QCOMPARE(paths.size(), 18);
    // A second request is served from the cache with the same pixels.
    QCOMPARE(catalogueMap(QStringLiteral("Odessa"))->cacheKey(),
             catalogueMap(QStringLiteral("Odessa"))->cacheKey());
}

void TstAssets::catalogueRefusesOtherNames_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("loaded board's name") << QStringLiteral("Custom");
    QTest::newRow("wrong case") << QStringLiteral("odessa");
    QTest::newRow("trailing space") << QStringLiteral("Odessa ");
    QTest::newRow("empty") << QString();
    QTest::newRow("eight underscores") << QStringLiteral("________");
    QTest::newRow("fifteen hyphens") << QStringLiteral("---------------");
}

void TstAssets::catalogueRefusesOtherNames() {
    QFETCH(QString, name);
    QVERIFY(!isCatalogueMap(name));
    QVERIFY(!catalogueMap(name).has_value());
    QVERIFY(catalogueMapPath(name).isEmpty());
}

void TstAssets::mapListOrder() {
    const QStringList expected = {
        QStringLiteral("_________"),         QStringLiteral("Arad"),
        QStringLiteral("Baksan Valley"),     QStringLiteral("Barashka"),
        QStringLiteral("Basovka"),           QStringLiteral("Bondarevo"),
        QStringLiteral("Hedgehog"),          QStringLiteral("Kaukasus"),
        QStringLiteral("KonigsPlatz"),       QStringLiteral("Krasnyi Oktyabr"),
        QStringLiteral("LyesKrovy"),         QStringLiteral("Odessa"),
        QStringLiteral("Ogledow"),           QStringLiteral("Rakowice"),
        QStringLiteral("StalingradKessel"),  QStringLiteral("----------------"),
        QStringLiteral("Black Day July_B1"), QStringLiteral("Orel"),
    };
    QCOMPARE(mapListNames(), expected);
    QStringList a = mapListNames(), b = catalogueMapNames();
    a.sort();
    b.sort();
    QCOMPARE(a, b);
    QVERIFY(isCatalogueMap(QString::fromLatin1(kStartMapName)));
}

void TstAssets::boardPictures() {
    // The blank board is plain and nearly white.
    const QImage blank = *catalogueMap(QString::fromLatin1(kBlankMapName));
    for (int y = 0; y < blank.height(); y += 7)
        for (int x = 0; x < blank.width(); x += 7)
            QVERIFY(qGray(blank.pixel(x, y)) >= 245);
    // Every other picture is clearly different from the blank board and from
    // every other one.
    QList<QImage> pictures;
    QStringList names;
    for (const QString& name : catalogueMapNames())
        if (name != QLatin1String(kBlankMapName)) {
            pictures << *catalogueMap(name);
            names << name;
        }
    for (int i = 0; i < pictures.size(); ++i) {
        QVERIFY(difference(pictures[i], blank) > 20);
        for (int j = i + 1; j < pictures.size(); ++j)
            QVERIFY2(difference(pictures[i], pictures[j]) > 8,
                     qPrintable(names[i] + QStringLiteral(" / ") + names[j]));
    }
}

QTEST_GUILESS_MAIN(TstAssets)
#include "tst_assets.moc"
