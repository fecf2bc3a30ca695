#pragma once

#include <QString>
#include <cmath>
#include <cstdint>

// Deterministic randomness: every map is seeded from its name, so the same
// name always grows the same terrain, on every machine and every run.
namespace assetgen {

// splitmix64: small, fast, and identical everywhere.
class Rng {
  public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    double range(double lo, double hi) { return lo + (hi - lo) * unit(); }
    int below(int n) { return n <= 0 ? 0 : int(next() % std::uint64_t(n)); }
    bool chance(double p) { return unit() < p; }

  private:
    std::uint64_t m_state;
};

inline std::uint64_t seedFrom(const QString& text) {
    std::uint64_t h = 1469598103934665603ull; // FNV-1a
    for (QChar c : text) {
        h ^= c.unicode();
        h *= 1099511628211ull;
    }
    return h;
}

// Value noise on an integer lattice, smoothly interpolated; fbm sums octaves.
class Noise {
  public:
    explicit Noise(std::uint64_t seed) : m_seed(seed) {}

    double value(double x, double y) const {
        const double fx = std::floor(x), fy = std::floor(y);
        const int ix = int(fx), iy = int(fy);
        const double tx = smooth(x - fx), ty = smooth(y - fy);
        const double a = lattice(ix, iy), b = lattice(ix + 1, iy);
        const double c = lattice(ix, iy + 1), d = lattice(ix + 1, iy + 1);
        return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
    }
    // Sum of octaves in [0, 1].
    double fbm(double x, double y, int octaves, double gain = 0.5) const {
        double sum = 0, amp = 1, norm = 0, f = 1;
        for (int i = 0; i < octaves; ++i) {
            sum += amp * value(x * f + i * 17.31, y * f - i * 9.73);
            norm += amp;
            amp *= gain;
            f *= 2.03;
        }
        return sum / norm;
    }

  private:
    static double smooth(double t) { return t * t * (3 - 2 * t); }
    double lattice(int x, int y) const {
        std::uint64_t h = m_seed ^ (std::uint64_t(std::uint32_t(x)) * 0x9E3779B97F4A7C15ull) ^
                          (std::uint64_t(std::uint32_t(y)) * 0xC2B2AE3D27D4EB4Full);
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 33;
        return double(h >> 11) * (1.0 / 9007199254740992.0);
    }
    std::uint64_t m_seed;
};

} // namespace assetgen
