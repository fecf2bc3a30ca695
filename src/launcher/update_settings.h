#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace kelvarn::launcher {

// How long and how much the launcher takes from the update server. Not
// settings: fixed for players, shortened by the tests.
struct UpdateLimits {
    // The version check as a whole, however slowly the bytes come: the player
    // waits for it with no window, so the program starts after this at the
    // latest. An answer takes well under a second.
    int checkMs = 10'000;
    // The release statement, fetched once the player said yes, likewise.
    int statementMs = 10'000;
    // The download as a whole: 256 MiB at 300 KiB/s, and the player sees the
    // bar and may close the window any time.
    int downloadMs = 15 * 60'000;
    // A download on which nothing arrives for this long has died.
    int stallMs = 60'000;
    // The largest replies taken; a bigger one is refused when it reaches the
    // limit. A version is a line, a statement a few lines, and the program
    // far smaller than this.
    qint64 versionBytes = 1024;
    qint64 statementBytes = 4096;
    qint64 programBytes = qint64(256) << 20;
};

// Where updates come from and who must have signed them. Both are settings
// with working defaults, read from the environment at start.
struct UpdateSettings {
    // The update server: scheme, host and port only; the paths below are
    // fixed. Invalid when the setting names no http or https server, which
    // the check treats like a server that does not answer.
    QUrl server;
    // The Ed25519 public key that signs released programs; empty when the
    // setting is malformed, which makes every download fail its check.
    QByteArray publicKey;
    UpdateLimits limits;

    static constexpr char kDefaultServer[] = "https://update.kelvarn.net";
    // The project's release key (public half).
    static constexpr char kDefaultPublicKey[] =
        "3324a29fac68251e29524738b463c4e50946c9c20c15e4887954aad63ee21623";

    // KELVARN_UPDATE_URL and KELVARN_UPDATE_PUBKEY; unset or empty means the
    // default.
    static UpdateSettings fromEnvironment();
    static UpdateSettings from(const QString& serverText, const QString& publicKeyHex);

    // The address of a fixed path on the server; invalid when the server is.
    QUrl url(const QString& path) const;
};

// The fixed paths on the update server.
inline constexpr char kRemoteVersionPath[] = "/Kelvarn/Update/v.txt";
inline constexpr char kRemoteProgramPath[] = "/Kelvarn/Update/Kelvarn.exe";
// The signed release statement (see release_statement.h). "Kelvarn.exe.sig",
// the bare signature of the program that older launchers read, is published
// beside it and not read here.
inline constexpr char kRemoteReleasePath[] = "/Kelvarn/Update/Kelvarn.exe.release";
inline constexpr char kRemoteLogPath[] = "/Kelvarn/Update/UpdateLog.txt";

// Local names in the program folder, after the platform's habits.
inline constexpr char kVersionFileName[] = "v.txt";
#ifdef Q_OS_WIN
inline constexpr char kProgramFileName[] = "Kelvarn.exe";
inline constexpr char kDownloadFileName[] = "Kelvarn(1).exe";
#else
inline constexpr char kProgramFileName[] = "Kelvarn";
inline constexpr char kDownloadFileName[] = "Kelvarn(1)";
#endif

} // namespace kelvarn::launcher
