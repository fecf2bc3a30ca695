#include "launcher/download_progress.h"

#include <QString>

namespace kelvarn::launcher {

double DownloadProgress::stepFor(qint64 totalBytes) {
    if (totalBytes <= 0)
        return 0.0;
    const double step = double(kChunkBytes) / double(totalBytes) * kFullWidth;
    // Rounded the way the step is shown: four decimals, read back.
    return QString::number(step, 'f', 4).toDouble();
}

void DownloadProgress::advance() {
    if (m_barWidth >= kFullWidth)
        return;
    if (m_progress + m_step > kFullWidth) {
        m_barWidth = kFullWidth;
        return;
    }
    m_progress += m_step;
    m_barWidth = qMin(qRound(m_progress), kFullWidth);
}

void DownloadProgress::advanceTo(qint64 bytes) {
    const qint64 chunks = (bytes + kChunkBytes - 1) / kChunkBytes;
    // Once full, further chunks change nothing.
    while (m_chunks < chunks && m_barWidth < kFullWidth) {
        advance();
        ++m_chunks;
    }
    m_chunks = qMax(m_chunks, chunks);
}

} // namespace kelvarn::launcher
