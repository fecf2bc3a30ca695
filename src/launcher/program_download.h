#pragma once

#include "launcher/update_signature.h"

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QNetworkReply;

namespace kelvarn::launcher {

// How a download ended.
enum class DownloadOutcome {
    Complete,       // every byte announced, on the disk
    NotAvailable,   // the server answered with an error instead of the program
    ConnectionLost, // the connection failed or broke off before the end
    Short,          // the server ended the body early, or announced a shorter one
    TooLong,        // more bytes than the program has, announced or sent
    TooSlow,        // not done by the deadline, or silent for too long
    NotWritten,     // the file could not be written
};

// The new program on its way from the server into the download file: each
// piece goes to the disk and into the digest as it arrives, so memory stays
// small whatever the program's size. The size is known in advance (the
// signed release names it), which bounds the file and measures the progress.
// Whatever ends the download other than success removes the file.
class ProgramDownload final : public QObject {
    Q_OBJECT
  public:
    ProgramDownload(const QString& path, qint64 expectedSize, QObject* parent = nullptr);
    ~ProgramDownload() override;

    // Creates the download file, replacing one left from an earlier run;
    // false when it cannot be written.
    bool open();
    // Takes the reply over and follows it until it ends, for at most
    // `deadlineMs` in all; ended() then reports how, once, from the event loop.
    void follow(QNetworkReply* reply, int deadlineMs);
    // Stops at once: the transfer is dropped, the file removed, nothing reported.
    void cancel();

    qint64 received() const { return m_received; }
    // The digest of the whole file, once the download is Complete.
    QByteArray digest() const { return m_digest; }

  signals:
    // More of the program is on the disk: `received` bytes in all.
    void progressed(qint64 received);
    void ended(kelvarn::launcher::DownloadOutcome outcome);

  private:
    void readArrived();
    void checkAnnouncedLength();
    void replyFinished();
    // Ends the download once; success keeps the file, anything else removes it.
    void end(DownloadOutcome outcome);
    void stop();

    QFile m_file;
    const qint64 m_expected;
    qint64 m_received = 0;
    ProgramDigest m_hash;
    QByteArray m_digest;
    QPointer<QNetworkReply> m_reply;
    QTimer m_deadline;
    bool m_done = false;
};

} // namespace kelvarn::launcher
