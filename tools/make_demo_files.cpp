// Writes the demo's shipped inputs: a short stereo test signal and an impulse-response file
// (44100 Hz responses, little-endian header words and doubles).
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Synthesizes both demo inputs from fixed formulas and seeds, with no input but the target
// directory. The signal is built in memory as interleaved stereo and handed to libsndfile, while
// the responses go out word by word through the little-endian helpers. Both draw noise from their
// own generator instance, so neither output depends on the other. Success is reported as a bool
// that decides the exit code.
constexpr double kPi = 3.14159265358979323846;

// A fixed-seed generator, so that the files come out the same on every machine.
struct Lcg {
  std::uint32_t state = 12345;
  double Next() {  // in [-1, 1)
    // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on.
    state = state * 1664525u + 1013904223u;
    // The top 24 bits give 0 to 16777215; dividing by 2^23 and subtracting 1 maps 8388608 to 0.0.
    return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
  }
};

bool WriteSignal(const std::string& path) {
  constexpr int kRate = 48000;
  constexpr int kFrames = kRate * 3 / 2;
  std::vector<float> samples(2 * kFrames);
  Lcg noise;
  for (int f = 0; f < kFrames; ++f) {
    const double t = static_cast<double>(f) / kRate;
    // Fades in over the first 0.05 s and out from 1.45 s, so the signal has no click at either
    // end.
    const double envelope = std::min(1.0, t * 20.0) * std::min(1.0, (1.5 - t) * 20.0);
    // A low note for the bass stage, a chord, and a little noise for the treble.
    const double bass = 0.25 * std::sin(2 * kPi * 55.0 * t);
    const double chordL = 0.12 * (std::sin(2 * kPi * 220.0 * t) + std::sin(2 * kPi * 277.18 * t));
    const double chordR = 0.12 * (std::sin(2 * kPi * 329.63 * t) + std::sin(2 * kPi * 440.0 * t));
    const double hiss = 0.02 * noise.Next();
    samples[2 * f] = static_cast<float>(envelope * (bass + chordL + hiss));
    // The noise has the opposite sign on this side, so it cancels in a mono sum.
    samples[2 * f + 1] = static_cast<float>(envelope * (bass + chordR - hiss));
  }
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  const bool ok = sf_writef_float(file, samples.data(), kFrames) == kFrames;
  // Closing comes first in the condition, so the handle is released even after a short write.
  return sf_close(file) == 0 && ok;
}

void PutWord(std::ofstream& out, std::uint32_t w) {
  // Shifts fix the byte order whatever the host's: 2 becomes 02 00 00 00.
  const char b[4] = {static_cast<char>(w), static_cast<char>(w >> 8), static_cast<char>(w >> 16),
                     static_cast<char>(w >> 24)};
  out.write(b, 4);
}

void PutDoubles(std::ofstream& out, const std::vector<double>& v) {
  for (double d : v) {
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof d);
    std::memcpy(&bits, &d, sizeof d);
    // Low half first: 1.0 is written as the words 0 and 0x3FF00000.
    PutWord(out, static_cast<std::uint32_t>(bits));
    PutWord(out, static_cast<std::uint32_t>(bits >> 32));
  }
}

void PutGap(std::ofstream& out) {
  for (int i = 0; i < 3; ++i) PutWord(out, 0);
}

// A small room: the direct sound and a decaying, slightly different tail per side.
std::vector<double> Room(std::uint32_t seed) {
  constexpr int kTaps = 1024;
  std::vector<double> h(kTaps, 0.0);
  Lcg lcg;
  lcg.state = seed;
  h[0] = 0.8;
  for (int i = 220; i < kTaps; ++i) {
    h[i] = 0.12 * std::exp(-static_cast<double>(i - 220) / 180.0) * lcg.Next();
  }
  // Added after the loop, which assigns each tap and would overwrite these reflections.
  h[331] += 0.18;
  h[487] -= 0.12;
  return h;
}

bool WriteImpulseResponses(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  const std::vector<double> left = Room(7);
  const std::vector<double> right = Room(11);
  const std::vector<double> unused = {1.0};
  PutWord(out, 0x52495851);  // not interpreted
  PutWord(out, 2);           // version 2, no extra header
  PutWord(out, 2);           // count word
  PutGap(out);
  // One count serves both sides, so left and right must have equal length.
  PutWord(out, static_cast<std::uint32_t>(left.size()));
  PutDoubles(out, left);
  PutGap(out);
  PutDoubles(out, right);
  PutGap(out);
  PutWord(out, static_cast<std::uint32_t>(unused.size()));
  PutDoubles(out, unused);
  PutGap(out);
  PutDoubles(out, unused);
  // A failed open or write leaves the stream in a failed state, so this one check covers them all.
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  if (first == "-h" || first == "--help") {
    std::printf("usage: qalvex64_make_demo_files DIR   (writes DIR/signal.wav and DIR/room.qxir)\n");
    return 0;
  }
  if (argc != 2 || first.empty() || first[0] == '-') {
    std::fprintf(stderr, "usage: qalvex64_make_demo_files DIR\n");
    return 1;
  }
  const std::string dir = argv[1];
  // The directory must already exist; if the signal fails, the responses are not attempted.
  if (!WriteSignal(dir + "/signal.wav") || !WriteImpulseResponses(dir + "/room.qxir")) {
    std::fprintf(stderr, "qalvex64_make_demo_files: cannot write into %s\n", dir.c_str());
    return 1;
  }
  std::printf("wrote %s/signal.wav and %s/room.qxir\n", dir.c_str(), dir.c_str());
  return 0;
}
