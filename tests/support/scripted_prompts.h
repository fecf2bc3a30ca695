#pragma once

#include "common/prompts.h"

#include <QList>
#include <deque>
#include <functional>

namespace kelvarn::test {

// A Prompts double: records every message and returns queued answers, so no
// test ever waits on a modal dialog. Unscripted questions are cancelled.
class ScriptedPrompts final : public Prompts {
  public:
    struct Message {
        QString title;
        QString text;
        Icon icon;
    };

    QList<Message> messages;
    QStringList inputPrompts;
    std::deque<std::optional<QString>> inputs;
    std::deque<std::optional<std::uint32_t>> colors;
    QList<std::uint32_t> colorInitials; // the colour each colour dialog opened on
    std::deque<std::optional<QString>> files;
    std::deque<Answer> answers;
    // Runs while an input box is open, before it is answered: what the
    // program meets while the user types.
    std::function<void()> whileInputOpen;

    void message(const QString& title, const QString& text, Icon icon) override {
        messages.push_back({title, text, icon});
    }
    Answer ask(const QString& title, const QString& text, Answer, Answer second,
               Icon icon) override {
        messages.push_back({title, text, icon});
        if (answers.empty())
            return second;
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<QString> input(const QString&, const QString& prompt, const QString&) override {
        inputPrompts.push_back(prompt);
        if (whileInputOpen)
            whileInputOpen();
        return take(inputs);
    }
    std::optional<std::uint32_t> color(std::uint32_t initial) override {
        colorInitials.push_back(initial);
        return take(colors);
    }
    std::optional<QString> openFile(const QString&, const QString&, const QString&) override {
        return take(files);
    }

    QString lastText() const { return messages.isEmpty() ? QString() : messages.last().text; }
    QString lastTitle() const { return messages.isEmpty() ? QString() : messages.last().title; }

  private:
    template <typename T> static std::optional<T> take(std::deque<std::optional<T>>& q) {
        if (q.empty())
            return std::nullopt;
        std::optional<T> v;
        v.swap(q.front());
        q.pop_front();
        return v;
    }
};

} // namespace kelvarn::test
