#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

namespace kelvarn {

class PictureButton;

// Where the three controls of the chat window go for a given client size.
struct ChatLayout {
    QRect log;   // txtChatLog
    QRect input; // txtSendChat
    QRect send;  // imgSend
};
ChatLayout chatLayout(QSize clientPx);

// The chat window: the running log, the one-line input box and the "Send"
// button. It shows lines and hands typed text on; who sends and logs what is
// the business of Chat. Closing it only hides it, so the log survives, until
// the main window allows the close on its own way out.
class frmChat final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kClientWidthTwips = 6840;
    static constexpr int kClientHeightTwips = 2040;
    // The smallest outer size the window keeps, frame included.
    static constexpr int kMinOuterWidthTwips = 3500;
    static constexpr int kMinOuterHeightTwips = 1400;

    static constexpr char kCaption[] = "Kelvarn Chat";
    static constexpr char kSendPicture[] = ":/buttons/send.png";
    static constexpr char kWindowIcon[] = ":/icons/chat_window.png";

    // A window of its own that belongs to `owner` (the main window), if any:
    // the desktop keeps it with its owner and above it.
    explicit frmChat(QWidget* owner = nullptr);

    // Appends one line to the log (the line break is added here) and scrolls
    // the newest line into view.
    void appendLogLine(const QString& line);
    // Shows exactly these lines, as after a line of the log went on.
    void showLog(const QStringList& lines);
    // Lets the next close request through even while the window is shown.
    void allowClose() { m_closeAllowed = true; }

    QPlainTextEdit* txtChatLog() const { return m_log; }
    QLineEdit* txtSendChat() const { return m_input; }
    PictureButton* imgSend() const { return m_send; }

  signals:
    // Enter in the input box or a click on "Send", with the typed text; the
    // box has already been emptied.
    void sendRequested(const QString& typedText);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void submit();
    void keepMinimumSize();
    void layoutControls();

    QPlainTextEdit* m_log = nullptr;
    QLineEdit* m_input = nullptr;
    PictureButton* m_send = nullptr;
    bool m_closeAllowed = false;
};

} // namespace kelvarn
