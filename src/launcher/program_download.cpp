#include "launcher/program_download.h"

#include "launcher/program_files.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace kelvarn::launcher {

namespace {
// What the transfer may hold in memory before it waits for the disk, and what
// one read takes.
constexpr qint64 kReadBufferBytes = 256 * 1024;
constexpr qint64 kPieceBytes = 64 * 1024;

bool isSuccessStatus(const QNetworkReply& reply) {
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status < 300;
}
} // namespace

ProgramDownload::ProgramDownload(const QString& path, qint64 expectedSize, QObject* parent)
    : QObject(parent), m_file(path), m_expected(expectedSize) {
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { end(DownloadOutcome::TooSlow); });
}

ProgramDownload::~ProgramDownload() {
    cancel();
}

bool ProgramDownload::open() {
    // Unbuffered: each piece goes to the system as it arrives.
    return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
}

void ProgramDownload::follow(QNetworkReply* reply, int deadlineMs) {
    m_reply = reply;
    if (!reply) {
        end(DownloadOutcome::ConnectionLost);
        return;
    }
    reply->setParent(this);
    reply->setReadBufferSize(kReadBufferBytes);
    connect(reply, &QNetworkReply::metaDataChanged, this, &ProgramDownload::checkAnnouncedLength);
    connect(reply, &QNetworkReply::readyRead, this, &ProgramDownload::readArrived);
    connect(reply, &QNetworkReply::finished, this, &ProgramDownload::replyFinished);
    m_deadline.start(deadlineMs);
}

void ProgramDownload::cancel() {
    if (m_done)
        return;
    m_done = true;
    stop();
    m_file.remove();
}

void ProgramDownload::checkAnnouncedLength() {
    if (m_done || !m_reply || !isSuccessStatus(*m_reply))
        return;
    bool known = false;
    const qint64 announced =
        m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    // Refused before the first byte: a length other than the program's is
    // not the program.
    if (known && announced > m_expected)
        end(DownloadOutcome::TooLong);
    else if (known && announced < m_expected)
        end(DownloadOutcome::Short);
}

void ProgramDownload::readArrived() {
    if (m_done || !m_reply || !isSuccessStatus(*m_reply))
        return;
    bool wrote = false;
    while (!m_done && m_reply->bytesAvailable() > 0) {
        const QByteArray piece = m_reply->read(kPieceBytes);
        if (piece.isEmpty())
            break;
        if (piece.size() > m_expected - m_received) {
            end(DownloadOutcome::TooLong);
            return;
        }
        if (m_file.write(piece) != piece.size()) {
            end(DownloadOutcome::NotWritten);
            return;
        }
        m_hash.add(piece);
        m_received += piece.size();
        wrote = true;
    }
    if (wrote)
        emit progressed(m_received);
}

void ProgramDownload::replyFinished() {
    if (m_done || !m_reply)
        return;
    // The last bytes may come with the end.
    readArrived();
    if (m_done)
        return;
    switch (m_reply->error()) {
    case QNetworkReply::NoError:
        break;
    case QNetworkReply::TimeoutError:
        end(DownloadOutcome::TooSlow);
        return;
    default:
        // An HTTP error status shows as an error with that status.
        end(m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() &&
                    !isSuccessStatus(*m_reply)
                ? DownloadOutcome::NotAvailable
                : DownloadOutcome::ConnectionLost);
        return;
    }
    if (!isSuccessStatus(*m_reply))
        end(DownloadOutcome::NotAvailable);
    else if (m_received < m_expected)
        end(DownloadOutcome::Short);
    else
        end(DownloadOutcome::Complete);
}

void ProgramDownload::stop() {
    m_deadline.stop();
    if (m_reply) {
        disconnect(m_reply, nullptr, this, nullptr);
        if (!m_reply->isFinished())
            m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
}

void ProgramDownload::end(DownloadOutcome outcome) {
    if (m_done)
        return;
    m_done = true;
    stop();
    if (outcome == DownloadOutcome::Complete) {
        // On the disk before anything renames it into the program's place.
        const bool kept = flushToDisk(m_file);
        m_file.close();
        if (kept && m_file.error() == QFileDevice::NoError)
            m_digest = m_hash.finish();
        else
            outcome = DownloadOutcome::NotWritten;
    }
    if (outcome != DownloadOutcome::Complete)
        m_file.remove();
    // Reported from the event loop: the receiver may show a box or delete
    // this object, neither of which can happen inside the reply's own signal.
    QMetaObject::invokeMethod(
        this, [this, outcome] { emit ended(outcome); }, Qt::QueuedConnection);
}

} // namespace kelvarn::launcher
