#pragma once

#include <QString>

class QWidget;

namespace kelvarn::launcher {

// Every box the launcher shows goes through here, so tests can answer
// without waiting on a modal dialog.
class LauncherPrompts {
  public:
    virtual ~LauncherPrompts() = default;

    // A message box with one OK button telling the user about a failure.
    virtual void message(const QString& title, const QString& text) = 0;
    // A question with OK and Cancel; true for OK, false for Cancel or closing the box.
    virtual bool askOkCancel(const QString& title, const QString& text) = 0;
};

// Qt message boxes, parented to the launcher window once it exists.
class QtLauncherPrompts final : public LauncherPrompts {
  public:
    void setParent(QWidget* parent) { m_parent = parent; }

    void message(const QString& title, const QString& text) override;
    bool askOkCancel(const QString& title, const QString& text) override;

  private:
    QWidget* m_parent = nullptr;
};

} // namespace kelvarn::launcher
