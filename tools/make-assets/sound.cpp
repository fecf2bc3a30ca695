// The click of the tool tray: a short, soft wooden "tock" in a WAV file of
// exactly 3952 bytes (PCM, mono, 22050 samples per second, 8 bits).

#include "common/assets.h"
#include "drawers.h"
#include "output.h"

#include <QByteArray>
#include <cmath>

namespace assetgen {

namespace {

constexpr int kRate = 22050;
constexpr int kFileSize = 3952;
constexpr int kHeaderSize = 44;
constexpr int kSamples = kFileSize - kHeaderSize;

void putU32(QByteArray& b, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}
void putU16(QByteArray& b, quint16 v) {
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}

} // namespace

void drawSound(Output& out) {
    QByteArray wav;
    wav.append("RIFF");
    putU32(wav, kFileSize - 8);
    wav.append("WAVE");
    wav.append("fmt ");
    putU32(wav, 16);
    putU16(wav, 1); // PCM
    putU16(wav, 1); // mono
    putU32(wav, kRate);
    putU32(wav, kRate); // bytes per second: one byte per sample
    putU16(wav, 1);     // block align
    putU16(wav, 8);     // bits per sample
    wav.append("data");
    putU32(wav, kSamples);

    constexpr double kPi = 3.14159265358979323846;
    for (int i = 0; i < kSamples; ++i) {
        const double t = double(i) / kRate;
        // A bright tick over a short body, both dying away within a few
        // hundredths of a second; a 1 ms ramp keeps the start from popping.
        const double attack = std::min(1.0, t / 0.001);
        const double tick = std::sin(2 * kPi * 2350 * t) * std::exp(-t / 0.0045);
        const double body = std::sin(2 * kPi * 880 * t) * std::exp(-t / 0.011);
        const double thump = std::sin(2 * kPi * 310 * t) * std::exp(-t / 0.018);
        const double v = attack * (0.42 * tick + 0.38 * body + 0.30 * thump);
        const long sample = std::lround(128 + 110 * v);
        wav.append(char(std::clamp(sample, 0L, 255L)));
    }
    out.raw(kelvarn::assets::kClickSound, wav);
}

} // namespace assetgen
