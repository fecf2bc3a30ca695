#pragma once

#include "common/program.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

namespace kelvarn {

// Every dialog the user must answer goes through here, so the texts live in
// one place and tests can script the answers instead of waiting on a modal box.
class Prompts {
  public:
    enum class Icon { None, Information, Warning, Critical, Question };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~Prompts() = default;

    // A message box with one OK button.
    virtual void message(const QString& title, const QString& text, Icon icon = Icon::None) = 0;
    // A question with the given buttons (Ok/Cancel or Yes/No); returns the button pressed.
    virtual Answer ask(const QString& title, const QString& text, Answer first, Answer second,
                       Icon icon = Icon::Question) = 0;
    // An input box; nullopt when cancelled.
    virtual std::optional<QString> input(const QString& title, const QString& prompt,
                                         const QString& initial = {}) = 0;
    // The program's one colour dialog: it opens on the colour last chosen in
    // it, whoever asked then (a tool or the roster), black at first. Colours
    // are 0x00BBGGRR; nullopt when cancelled.
    std::optional<std::uint32_t> chooseColor() {
        const auto chosen = color(m_lastColor);
        if (chosen)
            m_lastColor = *chosen;
        return chosen;
    }
    // The colour dialog itself, opening on `initial`.
    virtual std::optional<std::uint32_t> color(std::uint32_t initial) = 0;
    // The open-file dialog; nullopt when cancelled.
    virtual std::optional<QString> openFile(const QString& title, const QString& directory,
                                            const QString& filter) = 0;

  private:
    std::uint32_t m_lastColor = 0;
};

// The production prompts: Qt dialogs, parented to the given window.
class QtPrompts final : public Prompts {
  public:
    explicit QtPrompts(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }

    void message(const QString& title, const QString& text, Icon icon) override;
    Answer ask(const QString& title, const QString& text, Answer first, Answer second,
               Icon icon) override;
    std::optional<QString> input(const QString& title, const QString& prompt,
                                 const QString& initial) override;
    std::optional<std::uint32_t> color(std::uint32_t initial) override;
    std::optional<QString> openFile(const QString& title, const QString& directory,
                                    const QString& filter) override;
    // The dialog that openFile shows, not yet shown.
    std::unique_ptr<QFileDialog> openFileDialog(const QString& title, const QString& directory,
                                                const QString& filter) const;

  private:
    QWidget* m_parent;
};

} // namespace kelvarn
