/*
 * Maps the eighteen board names to compiled-in picture paths and decodes pictures on demand. The
 * name list, membership test, path lookup and picture lookup all search one table by exact,
 * case-sensitive name, while mapListNames is a separate fixed list of the same names in the map
 * list's order. Decoded pictures are cached for the process, keyed by path.
 */
#include "maps/catalogue.h"

#include "common/assets.h"

#include <QHash>
#include <QImageReader>
#include <array>
#include <utility>

namespace kelvarn {

namespace {

// The path points into assets, so the table holds no copy of it.
struct Entry {
    const char* name;
    const QString* path;
};

// Catalogue order.
const std::array<Entry, 18> kEntries = {{
    {"Arad", &assets::kMapArad},
    {"Baksan Valley", &assets::kMapBaksanValley},
    {"Barashka", &assets::kMapBarashka},
    {"Basovka", &assets::kMapBasovka},
    {"Bondarevo", &assets::kMapBondarevo},
    {"Hedgehog", &assets::kMapHedgehog},
    {"KonigsPlatz", &assets::kMapKonigsPlatz},
    {"Krasnyi Oktyabr", &assets::kMapKrasnyiOktyabr},
    {"Kaukasus", &assets::kMapKaukasus},
    {"LyesKrovy", &assets::kMapLyesKrovy},
    {"Odessa", &assets::kMapOdessa},
    {"Ogledow", &assets::kMapOgledow},
    {"Rakowice", &assets::kMapRakowice},
    {"StalingradKessel", &assets::kMapStalingradKessel},
    {"Black Day July_B1", &assets::kMapBlackDayJuly},
    {"Orel", &assets::kMapOrel},
    {kBlankMapName, &assets::kMapBlank},
    {kNoLevelMapName, &assets::kMapNoLevel},
}};

// A linear scan of eighteen entries; "odessa" finds nothing, only "Odessa" does.
const Entry* find(const QString& name) {
    for (const Entry& e : kEntries)
        if (name == QLatin1String(e.name))
            return &e;
    return nullptr;
}

} // namespace

const QStringList& catalogueMapNames() {
    static const QStringList names = [] {
        QStringList list;
        for (const Entry& e : kEntries)
            list << QString::fromLatin1(e.name);
        return list;
    }();
    return names;
}

const QStringList& mapListNames() {
    // The same eighteen names as the table, in another order; Kaukasus, for one, comes before
    // KonigsPlatz here but after Krasnyi Oktyabr there.
    static const QStringList names = {
        QString::fromLatin1(kBlankMapName),  QStringLiteral("Arad"),
        QStringLiteral("Baksan Valley"),     QStringLiteral("Barashka"),
        QStringLiteral("Basovka"),           QStringLiteral("Bondarevo"),
        QStringLiteral("Hedgehog"),          QStringLiteral("Kaukasus"),
        QStringLiteral("KonigsPlatz"),       QStringLiteral("Krasnyi Oktyabr"),
        QStringLiteral("LyesKrovy"),         QStringLiteral("Odessa"),
        QStringLiteral("Ogledow"),           QStringLiteral("Rakowice"),
        QStringLiteral("StalingradKessel"),  QString::fromLatin1(kNoLevelMapName),
        QStringLiteral("Black Day July_B1"), QStringLiteral("Orel"),
    };
    return names;
}

bool isCatalogueMap(const QString& name) {
    return find(name) != nullptr;
}

QString catalogueMapPath(const QString& name) {
    const Entry* e = find(name);
    return e ? *e->path : QString();
}

std::optional<QImage> catalogueMap(const QString& name) {
    const Entry* e = find(name);
    if (!e)
        return std::nullopt;
    // Everything runs on the GUI thread, so a plain cache will do.
    static QHash<QString, QImage> cache;
    auto it = cache.constFind(*e->path);
    if (it != cache.constEnd())
        return it.value();
    // Runs only on a cache miss, before the reader opens the path.
    assets::ensureLoaded();
    QImageReader reader(*e->path);
    QImage picture = reader.read();
    // A failed decode is not cached, so each later call reads again and warns again.
    if (picture.isNull()) {
        qWarning("board picture %s cannot be read: %s", qPrintable(*e->path),
                 qPrintable(reader.errorString()));
        return std::nullopt;
    }
    // Converted once before caching, so every caller gets RGB32 whatever format the resource
    // holds.
    picture = picture.convertToFormat(QImage::Format_RGB32);
    cache.insert(*e->path, picture);
    return picture;
}

} // namespace kelvarn
