// Eight planar channel buffers (L, R, C, LFE, SL, SR, BL, BR) for the engine tests.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace qx::test {

enum Ch { kL, kR, kC, kLfe, kSl, kSr, kBl, kBr };

struct Channels {
  explicit Channels(int frames) : n(frames) {
    for (auto& c : ch) c.assign(static_cast<std::size_t>(frames), 0.0f);
  }
  // Each channel a constant.
  static Channels Constant(int frames, std::array<float, 8> values) {
    Channels c(frames);
    for (int i = 0; i < 8; ++i) c.ch[i].assign(static_cast<std::size_t>(frames), values[i]);
    return c;
  }
  // Independent uniform noise in every channel, fixed seed.
  static Channels Noise(int frames, std::uint32_t seed, float amplitude = 0.5f) {
    Channels c(frames);
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    for (auto& v : c.ch) {
      for (float& x : v) x = d(gen);
    }
    return c;
  }
  float* p(int i) { return ch[i].data(); }
  std::array<std::vector<float>, 8> ch;
  int n;
};

// Calls engine.Process with the eight buffers.
template <class Engine, class... Extra>
void ProcessBlock(Engine& e, Channels& c, Extra... extra) {
  e.Process(c.p(0), c.p(1), c.p(2), c.p(3), c.p(4), c.p(5), c.p(6), c.p(7), c.n, extra...);
}

inline std::vector<float> Sine(int frames, double freq, double rate, double amp = 0.5) {
  std::vector<float> v(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    v[static_cast<std::size_t>(i)] =
        static_cast<float>(amp * std::sin(2.0 * 3.14159265358979323846 * freq * i / rate));
  }
  return v;
}

// RMS of v[from ...].
inline double Rms(const std::vector<float>& v, std::size_t from = 0) {
  double s = 0.0;
  for (std::size_t i = from; i < v.size(); ++i) s += static_cast<double>(v[i]) * v[i];
  return std::sqrt(s / static_cast<double>(v.size() - from));
}

}  // namespace qx::test
