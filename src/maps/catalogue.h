#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

// The built-in board pictures: eighteen pictures, each found by its exact
// name. Pictures are decoded the first time they are asked for and kept, so
// start-up pays only for the one it shows.
namespace kelvarn {

// The two entries that are not levels: a blank board and a picture that
// shows no level.
inline constexpr const char* kBlankMapName = "_________";
inline constexpr const char* kNoLevelMapName = "----------------";
// The map every start shows.
inline constexpr const char* kStartMapName = "Odessa";

// Every board picture has this size.
inline constexpr QSize kMapPictureSize(664, 633);

// The eighteen names in the catalogue's own order.
const QStringList& catalogueMapNames();

// The names in the order of the map list: the blank board first, the
// no-level entry between the first fourteen levels and the last two. All of
// them are ordinary, selectable entries.
const QStringList& mapListNames();

// True when name is exactly one of the eighteen names.
bool isCatalogueMap(const QString& name);

// The compiled-in resource path of name's picture; empty outside the
// catalogue.
QString catalogueMapPath(const QString& name);

// The picture for name, decoded on first use and cached; nullopt when name
// is not in the catalogue (or, which should never happen, its picture cannot
// be decoded).
std::optional<QImage> catalogueMap(const QString& name);

} // namespace kelvarn
