#pragma once

#include <QtGlobal>

namespace kelvarn::launcher {

// The progress bar of the download: a fractional width in pixels that grows
// by one step per chunk of 1024 bytes written and never passes the full width
// of the trough.
class DownloadProgress {
  public:
    static constexpr int kFullWidth = 249;
    static constexpr int kChunkBytes = 1024;

    // The growth per chunk for a body of the given size, rounded to four
    // decimals. A size of zero or less gives no growth rather than a division
    // by zero.
    static double stepFor(qint64 totalBytes);

    explicit DownloadProgress(double step) : m_step(step) {}

    // One chunk was written.
    void advance();
    // The download has `bytes` on the disk, however they arrived: one step
    // for each chunk begun since the last call, the last part-chunk included.
    void advanceTo(qint64 bytes);

    double progress() const { return m_progress; }
    // The bar's width in whole pixels.
    int barWidth() const { return m_barWidth; }

  private:
    double m_step;
    double m_progress = 0.0;
    int m_barWidth = 0;
    qint64 m_chunks = 0;
};

} // namespace kelvarn::launcher
