// The compiled-in pictures and sound, and the catalogue of board pictures.

#include "common/assets.h"
#include "common/classes.h"
#include "maps/catalogue.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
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
    void toolReproducesCommittedBytes();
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

void TstAssets::toolReproducesCommittedBytes() {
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
    for (const QString& file : made) {
        QFile a(QDir(out.path()).filePath(file)), b(committed.filePath(file));
        QVERIFY(a.open(QIODevice::ReadOnly));
        QVERIFY(b.open(QIODevice::ReadOnly));
        QVERIFY2(a.readAll() == b.readAll(), qPrintable(file + QStringLiteral(" differs")));
    }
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
