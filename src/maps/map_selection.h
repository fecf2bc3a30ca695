#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <functional>

namespace kelvarn {

class Board;
class Prompts;
class SessionLink;

// Picking the map and following the host's pick. The map list's text is the
// current map name; the window keeps the list and this class in step through
// mapTextChanged().
class MapSelection : public QObject {
    Q_OBJECT
  public:
    // Finds a built-in board picture by its exact name (null when unknown).
    using Lookup = std::function<QImage(const QString& name)>;

    MapSelection(Board& board, SessionLink& link, Prompts& prompts, Lookup lookup,
                 QObject* parent = nullptr);

    QString mapText() const { return m_mapText; }
    // Sets the list's text without selecting anything (a loaded board's name).
    void setMapText(const QString& name);

    // The user picks a map: the board shows it, every peer is told, the zoom
    // is "1x". Returns false for a name outside the catalogue, with "Map not
    // found." and nothing changed.
    bool pickMap(const QString& name);
    // A map name from the host (an "M:" packet or the welcome).
    bool ApplyMap(const QString& name);

  signals:
    void mapTextChanged(const QString& name);

  private:
    void notFound();

    Board& m_board;
    SessionLink& m_link;
    Prompts& m_prompts;
    Lookup m_lookup;
    QString m_mapText;
};

} // namespace kelvarn
