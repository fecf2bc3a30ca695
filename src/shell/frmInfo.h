#pragma once

#include <QWidget>

namespace kelvarn {

class Platform;

// The about box: emblem, credits and two links. Independent of the main
// window: it outlives it and is destroyed by its own close box.
class frmInfo : public QWidget {
    Q_OBJECT
  public:
    explicit frmInfo(Platform& platform);

    // The product's home page: the folder "/Kelvarn/" on the update server.
    static QString homePage();
    // The players' group page, "group.html" in the home folder.
    static QString groupPage();

  signals:
    void linkOpened(const QString& target);

  private:
    Platform& m_platform;
};

} // namespace kelvarn
