/*
 * Turns session state and failures into the words the user reads. statusText and statusColour map
 * each ConnectionState to a caption and a 0x00BBGGRR colour, and statusCaption adds the story-full
 * note on a second line, but only at a ready host. wordsFor builds one FailureWords per
 * SessionFailure kind: a title that defaults to the program name, the message text, and for some
 * kinds the form boxes to flag or focus and the flags for a critical unknown-packet box.
 */
#include "shell/session_words.h"

#include "common/program.h"
#include "wire/text.h"

namespace kelvarn {

namespace {
// Title shared by the failures that present themselves as errors rather than under the program's
// name.
const QString kError = QStringLiteral("Error");

// The failure's attached error text, or an empty string when none is attached, so kinds that show
// only this text then show a blank message.
QString errorText(const SessionFailure& f) {
    return f.error ? f.error->text() : QString();
}
} // namespace

QString statusText(ConnectionState state) {
    switch (state) {
    case ConnectionState::Idle:
        return QString();
    case ConnectionState::HostReady:
        return QStringLiteral("Host Ready");
    case ConnectionState::Waiting:
        return QStringLiteral("Please Wait...");
    case ConnectionState::Connected:
        return QStringLiteral("Connected");
    case ConnectionState::Disconnected:
        return QStringLiteral("Disconnected");
    case ConnectionState::Reconnecting:
        return QStringLiteral("Reconnecting...");
    }
    // Reached only for a value outside the listed enumerators, which then reads like Idle's empty
    // caption.
    return QString();
}

std::uint32_t statusColour(ConnectionState state) {
    switch (state) {
    case ConnectionState::HostReady:
    case ConnectionState::Connected:
        return 0x0051F04D; // green
    case ConnectionState::Waiting:
    case ConnectionState::Reconnecting:
        return 0x00C0C000; // teal
    case ConnectionState::Idle:
    case ConnectionState::Disconnected:
        return 0x003140F0; // red-orange
    }
    // The same fallback for a value outside the enumerators: the colour that Idle and Disconnected
    // use.
    return 0x003140F0;
}

QString storyFullNote() {
    return QStringLiteral("Late joiners see part only");
}

QString statusCaption(ConnectionState state, bool storyFull) {
    // Only HostReady gets the note. HostReady with storyFull gives "Host Ready", a newline, then
    // the note; Connected with storyFull gives just "Connected".
    if (state == ConnectionState::HostReady && storyFull)
        return statusText(state) + '\n' + storyFullNote();
    return statusText(state);
}

FailureWords wordsFor(const SessionFailure& f) {
    using Kind = SessionFailure::Kind;
    // The title starts as the program name and each case overrides it only where it differs; focus
    // and flagged stay empty unless a case sets them.
    FailureWords w;
    w.title = kProgramName;
    switch (f.kind) {
    case Kind::ReservedPort:
        // The \r\n breaks stay in the message text; %1 takes the refused port.
        w.text = QStringLiteral("Port %1 is reserved for this application.\r\n"
                                "Please select another port.")
                     .arg(f.port);
        break;
    case Kind::AlreadyHosting:
        w.title = kError;
        w.text = QStringLiteral("Already hosting session on specified port");
        break;
    case Kind::AlreadyConnected:
        w.title = kError;
        w.text = QStringLiteral("Already connected to a session on specified port");
        break;
    case Kind::NoUserName:
        w.text = QStringLiteral("You must enter a username.");
        w.focus = FormBox::UserName;
        break;
    case Kind::BadHostPort:
    case Kind::CannotListen:
    case Kind::BadJoinPort:
    case Kind::CannotConnectDrawing:
        // These kinds carry their wording in the attached error, shown as is under the program's
        // name.
        w.text = errorText(f);
        break;
    case Kind::PortInUse:
        w.title = kError;
        w.text = QStringLiteral("Error: Port already in use.\r\nPlease select another port");
        w.focus = FormBox::HostPort;
        break;
    case Kind::MissingFields:
        w.title = kError;
        w.text = QStringLiteral("Please provide required highlighted fields.");
        // Each missing field is flagged on its own, so one failure can highlight one, two or all
        // three boxes, in the order user name, address, port; none of them gets the focus.
        if (f.missing.userName)
            w.flagged << FormBox::UserName;
        if (f.missing.address)
            w.flagged << FormBox::JoinAddress;
        if (f.missing.port)
            w.flagged << FormBox::JoinPort;
        break;
    case Kind::NotANumber:
        w.title = kError;
        w.text = QStringLiteral("You must enter a valid IP address and port to connect.");
        break;
    case Kind::CannotConnect:
        // %1 is the target and %2 the error text, empty when none is attached.
        w.text = QStringLiteral("Could not connect to %1.\r\n%2").arg(f.target, errorText(f));
        break;
    case Kind::NoDrawingAddress:
        w.title = QStringLiteral("DrawConnect Error");
        w.text = QStringLiteral("Invalid IP/port");
        break;
    case Kind::UnknownPacket:
        w.title = QStringLiteral("Data Error");
        w.text = QStringLiteral("Packet prefix: \"%1\" not recognized\r\n"
                                "Please use same version as connected users.")
                     .arg(wire::decodeText(QByteArray(1, f.letter)));
        w.critical = true;
        w.unknownPacket = true;
        break;
    }
    return w;
}

} // namespace kelvarn
