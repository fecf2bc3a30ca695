#pragma once

#include <QWidget>

namespace kelvarn {

class Platform;

// The about box: emblem, credits and two links. Independent of the main
// window: it outlives it and is destroyed by its own close box.
class frmInfo : public QWidget {
    Q_OBJECT
  public:
    // A window of its own that belongs to `owner` (the main window), if any:
    // the desktop keeps it with its owner and above it.
    explicit frmInfo(Platform& platform, QWidget* owner = nullptr);

    // The product's home page: the folder "/Kelvarn/" on the update server.
    static QString homePage();
    // The players' group page, "group.html" in the home folder.
    static QString groupPage();
    // The group link's caption; the address itself is its tooltip, since it
    // is longer than the link's place.
    static constexpr char kGroupCaption[] = "Kelvarn Players' Group";

  signals:
    void linkOpened(const QString& target);

  private:
    Platform& m_platform;
};

} // namespace kelvarn
