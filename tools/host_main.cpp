// qalvex64_host: stands in for the audio host. Reads a WAV file, hands the library a parameter
// block, processes the audio in host-sized calls through the object interface (or the flat
// interface), writes the result and prints the meter block and the processing load.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "qalvex64.h"
#include "tools/param_block_file.h"
#include "tools/wav_file.h"

namespace {

using qx::tools::Audio;

struct Options {
  std::string input;
  std::string output;
  std::string params;
  qx::tools::BlockFileForm form = qx::tools::BlockFileForm::kDetect;
  bool flat = false;
  bool bypass = false;
  bool realtime = false;
  int frames = 480;
  int outChannels = 0;  // 0: as the input
};

[[noreturn]] void Die(const std::string& message) {
  std::fprintf(stderr, "qalvex64_host: %s\n", message.c_str());
  std::exit(1);
}

void Usage(FILE* to) {
  std::fprintf(to,
               "usage: qalvex64_host [options] INPUT.wav OUTPUT.wav\n"
               "  -p, --params FILE    parameter block file (binary words, or text)\n"
               "      --text, --binary read the block file in that form (default: detect)\n"
               "      --flat           use the flat interface (in place, same channel count)\n"
               "      --frames N       frames per host call (default 480)\n"
               "      --out-channels N output channels of the object interface (default: input)\n"
               "      --bypass         object interface with its engine bypassed\n"
               "      --realtime       pace the calls at the audio's own speed\n");
}

int ParseInt(const char* text, const char* what, int low, int high) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < low || v > high) {
    Die(std::string("bad ") + what + " '" + text + "' (" + std::to_string(low) + " to " +
        std::to_string(high) + ")");
  }
  return static_cast<int>(v);
}

Options ParseArgs(int argc, char** argv) {
  Options o;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&](const char* what) -> const char* {
      if (i + 1 >= argc) Die(std::string("missing value after ") + what);
      return argv[++i];
    };
    if (a == "-h" || a == "--help") {
      Usage(stdout);
      std::exit(0);
    } else if (a == "-p" || a == "--params") {
      o.params = next("--params");
    } else if (a == "--text") {
      o.form = qx::tools::BlockFileForm::kText;
    } else if (a == "--binary") {
      o.form = qx::tools::BlockFileForm::kBinary;
    } else if (a == "--flat") {
      o.flat = true;
    } else if (a == "--bypass") {
      o.bypass = true;
    } else if (a == "--realtime") {
      o.realtime = true;
    } else if (a == "--frames") {
      o.frames = ParseInt(next("--frames"), "frame count", 1, 1 << 20);
    } else if (a == "--out-channels") {
      o.outChannels = ParseInt(next("--out-channels"), "output channel count", 1, 8);
    } else if (!a.empty() && a[0] == '-') {
      Die("unknown option " + a + " (see --help)");
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) {
    Usage(stderr);
    std::exit(1);
  }
  o.input = positional[0];
  o.output = positional[1];
  return o;
}

// The usual speaker mask of a channel count.
std::int32_t DefaultMask(int channels) {
  static constexpr std::int32_t kMasks[] = {0, 0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0x13F, 0x63F};
  return kMasks[channels];
}

// Words 12 to 19 of the meter block are unused.
const char* const kMeterWordNames[12] = {
    "boost AGC gain",        "cut AGC gain",          "four-band wide gain",
    "four-band high gain",   "four-band mid gain",    "four-band low gain",
    "bass limiter gain",     "L output limiter gain", "pseudo-stereo state",
    "LFE bass limiter gain", "mid limiter gain",      "L widening limiter gain"};

struct Timing {
  std::chrono::steady_clock::duration busy{};
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::int64_t calls = 0;
  std::int64_t framesDone = 0;

  // Runs call(pos, n) over totalFrames frames in host calls of at most frames frames, timing
  // each; in real time, each call waits until the audio before it has played.
  template <typename Call>
  void RunCalls(std::int64_t totalFrames, int frames, int sampleRate, bool realtime, Call call) {
    for (std::int64_t pos = 0; pos < totalFrames; pos += frames) {
      const std::int64_t n = std::min<std::int64_t>(frames, totalFrames - pos);
      const auto t0 = std::chrono::steady_clock::now();
      call(pos, n);
      busy += std::chrono::steady_clock::now() - t0;
      ++calls;
      framesDone += n;
      if (realtime) {
        std::this_thread::sleep_until(
            start +
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(static_cast<double>(framesDone) / sampleRate)));
      }
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  const Options o = ParseArgs(argc, argv);

  std::vector<std::uint32_t> words;
  std::string error;
  if (!o.params.empty() && !qx::tools::ReadParameterBlockFile(o.params, o.form, &words, &error)) {
    Die(error);
  }
  Audio in;
  if (!qx::tools::ReadWav(o.input, &in, &error)) Die(error);
  if (in.channels < 1 || in.channels > 8) {
    Die(o.input + " has " + std::to_string(in.channels) + " channels; 1 to 8 are supported");
  }
  if (in.sampleRate <= 0) Die(o.input + " has no sample rate");
  if (o.flat && o.outChannels != 0 && o.outChannels != in.channels) {
    Die("the flat interface processes in place: --out-channels must match the input");
  }

  Audio out;
  out.sampleRate = in.sampleRate;
  out.channels = o.flat || o.outChannels == 0 ? in.channels : o.outChannels;
  out.frames = in.frames;
  out.samples.assign(static_cast<std::size_t>(out.frames) * static_cast<std::size_t>(out.channels),
                     0.0f);

  MeterBlock meter{};
  Timing timing;
  std::int32_t parseResult = 0;
  if (o.flat) {
    out.samples = in.samples;
    tziInitStream(in.sampleRate, in.channels, in.channels);
    if (!words.empty()) {
      parseResult = tziLoadDSPParams(static_cast<std::uint32_t>(words.size()), words.data());
    }
    tziEnableDSPEngine(1);
    timing.RunCalls(in.frames, o.frames, in.sampleRate, o.realtime,
                    [&](std::int64_t pos, std::int64_t n) {
                      tziProcess(out.samples.data() + pos * in.channels,
                                 static_cast<std::int32_t>(n * in.channels));
                    });
    tziGetMeterData(&meter);
  } else {
    ITZProc* proc = CreateTZProc();
    if (proc == nullptr) Die("the library could not create its processor");
    ITZGFXProc* gfx = proc->InitGFXStream(in.channels, out.channels, DefaultMask(in.channels),
                                          DefaultMask(out.channels), in.sampleRate);
    if (!words.empty()) {
      parseResult = gfx->SetDSPParams(static_cast<std::uint32_t>(words.size() * 4), words.data());
    }
    proc->MarkStreamStart();
    timing.RunCalls(in.frames, o.frames, in.sampleRate, o.realtime,
                    [&](std::int64_t pos, std::int64_t n) {
                      gfx->Process(in.samples.data() + pos * in.channels,
                                   out.samples.data() + pos * out.channels,
                                   static_cast<std::uint32_t>(n), o.bypass);
                    });
    proc->GetMeterData(&meter);
    proc->Destroy();
  }

  if (!qx::tools::WriteWav(o.output, out, &error)) Die(error);

  const double seconds = static_cast<double>(in.frames) / in.sampleRate;
  const double busy = std::chrono::duration<double>(timing.busy).count();
  std::printf("input      %s: %lld frames, %d channels, %d Hz (%.2f s)\n", o.input.c_str(),
              static_cast<long long>(in.frames), in.channels, in.sampleRate, seconds);
  std::printf(
      "road       %s, %lld calls of up to %d frames%s\n",
      o.flat ? "flat interface (tziProcess, in place)" : "object interface (ITZGFXProc::Process)",
      static_cast<long long>(timing.calls), o.frames, o.bypass ? ", bypassed" : "");
  if (!words.empty()) {
    std::printf("parameters %s: %zu words, parser result %d\n", o.params.c_str(), words.size(),
                parseResult);
  }
  std::printf("output     %s: %d channels\n", o.output.c_str(), out.channels);
  std::printf("meter block:\n");
  for (int i = 0; i < 12; ++i) {
    std::printf("  %2d  %-24s %.6f\n", i, kMeterWordNames[i], static_cast<double>(meter.words[i]));
  }
  bool restZero = true;
  for (int i = 12; i < 20; ++i) restZero = restZero && meter.words[i] == 0.0f;
  std::printf("  12-19 %s\n", restZero ? "0" : "(non-zero)");
  std::printf("load       %.4f of real time (%.3f ms processing for %.2f s of audio)\n",
              seconds > 0 ? busy / seconds : 0.0, busy * 1000.0, seconds);
  return 0;
}
