// qalvex64_host: stands in for the audio host. Streams an audio file through the library in
// host-sized calls, through the object interface (or the flat interface), and writes the
// result in the format the output name's extension names. With --report it prints the meter
// block and the processing load.
#include <getopt.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/clock.h"
#include "qalvex64.h"
#include "tools/audio_stream.h"
#include "tools/channel_layout.h"
#include "tools/param_block_file.h"

#ifndef QX_VERSION
#define QX_VERSION "unknown"
#endif

namespace {

using namespace qx::tools;
using Clock = std::chrono::steady_clock;

// Thrown to end the program with one line on standard error; unwinding removes a partial
// output and releases the library's objects.
struct Failure {
  std::string message;
};

[[noreturn]] void Die(const std::string& message) { throw Failure{message}; }

// Ctrl-C, a hang-up or a kill ends the run as an error would: the processing loop sees the
// signal and unwinds. The partial output is removed at once too, so that a second signal (the
// default action again) or a read that blocks leaves nothing half written.
volatile std::sig_atomic_t g_signal = 0;
char g_partial[PATH_MAX + 32];
volatile std::sig_atomic_t g_havePartial = 0;
volatile std::sig_atomic_t g_waitingForInput = 0;  // in a read of a pipe that may stall

extern "C" void OnSignal(int signal) {
  g_signal = signal;
  if (g_havePartial != 0) ::unlink(g_partial);
  // A stalled pipe would hold the run: the partial file is gone, so end now.
  if (g_waitingForInput != 0) ::raise(signal);  // the action is the default again
}

// Marks a read of standard input, which the signal handler may end at once.
class InputWait {
 public:
  explicit InputWait(bool pipe) { g_waitingForInput = pipe ? 1 : 0; }
  ~InputWait() { g_waitingForInput = 0; }
  InputWait(const InputWait&) = delete;
  InputWait& operator=(const InputWait&) = delete;
};

void CatchSignals() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;  // no SA_RESTART: a waiting read or sleep returns
  for (int s : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    // A signal the caller ignores (nohup, a background job) stays ignored.
    if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &action, nullptr);
  }
}

std::string Interrupted() { return std::string("interrupted (") + ::strsignal(g_signal) + ")"; }

void CheckSignal() {
  if (g_signal != 0) Die(Interrupted());
}

void TrackPartial(const std::string& path) {
  g_havePartial = 0;
  if (path.empty() || path.size() >= sizeof g_partial) return;
  std::memcpy(g_partial, path.c_str(), path.size() + 1);
  g_havePartial = 1;
}

struct Options {
  std::string input;
  std::string output;
  std::string params;
  BlockFileForm form = BlockFileForm::kDetect;
  bool flat = false;
  bool bypass = false;
  bool realtime = false;
  bool force = false;
  bool quiet = false;
  bool report = false;
  int frames = 480;
  int outChannels = 0;  // 0: as the input
};

void Usage(FILE* to) {
  std::fprintf(to,
               "usage: qalvex64_host [options] INPUT OUTPUT   (- for standard input or output)\n"
               "  -p, --params FILE      parameter block file (binary words, or text)\n"
               "      --text, --binary   read the block file in that form (default: detect)\n"
               "      --flat             use the flat interface (in place, same channel count)\n"
               "      --frames N         frames per host call (default 480)\n"
               "      --out-channels N   output channels (default: as the input; fewer fold "
               "down)\n"
               "      --bypass           object interface with its main engine bypassed\n"
               "      --realtime         pace the calls at the audio's own speed\n"
               "      --force            process an input that ends before its header says\n"
               "  -q, --quiet            print nothing but errors\n"
               "      --report           print the meter block and the processing load\n"
               "  -h, --help             this text\n"
               "      --version          the program's version\n"
               "The output format follows the output name's extension (32-bit float WAV for\n"
               ".wav, - and names without one).\n");
}

int ParseInt(const char* text, const char* what, int low, int high) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || v < low || v > high) {
    Die(std::string("bad ") + what + " '" + text + "' (" + std::to_string(low) + " to " +
        std::to_string(high) + ")");
  }
  return static_cast<int>(v);
}

Options ParseArgs(int argc, char** argv) {
  enum : int {
    kText = 256,
    kBinary,
    kFlat,
    kBypass,
    kRealtime,
    kFrames,
    kOut,
    kForce,
    kReport,
    kVersion
  };
  static const option kLong[] = {{"params", required_argument, nullptr, 'p'},
                                 {"text", no_argument, nullptr, kText},
                                 {"binary", no_argument, nullptr, kBinary},
                                 {"flat", no_argument, nullptr, kFlat},
                                 {"bypass", no_argument, nullptr, kBypass},
                                 {"realtime", no_argument, nullptr, kRealtime},
                                 {"frames", required_argument, nullptr, kFrames},
                                 {"out-channels", required_argument, nullptr, kOut},
                                 {"force", no_argument, nullptr, kForce},
                                 {"quiet", no_argument, nullptr, 'q'},
                                 {"report", no_argument, nullptr, kReport},
                                 {"help", no_argument, nullptr, 'h'},
                                 {"version", no_argument, nullptr, kVersion},
                                 {nullptr, 0, nullptr, 0}};
  Options o;
  bool paramsGiven = false;
  opterr = 0;
  for (;;) {
    const int c = getopt_long(argc, argv, ":p:qh", kLong, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'p':
        o.params = optarg;
        paramsGiven = true;
        break;
      case kText:
        o.form = BlockFileForm::kText;
        break;
      case kBinary:
        o.form = BlockFileForm::kBinary;
        break;
      case kFlat:
        o.flat = true;
        break;
      case kBypass:
        o.bypass = true;
        break;
      case kRealtime:
        o.realtime = true;
        break;
      case kFrames:
        o.frames = ParseInt(optarg, "frame count", 1, 1 << 20);
        break;
      case kOut:
        o.outChannels = ParseInt(optarg, "output channel count", 1, 8);
        break;
      case kForce:
        o.force = true;
        break;
      case 'q':
        o.quiet = true;
        break;
      case kReport:
        o.report = true;
        break;
      case 'h':
        Usage(stdout);
        std::exit(0);
      case kVersion:
        std::printf("qalvex64_host %s\n", QX_VERSION);
        std::exit(0);
      case ':':
        Die(std::string("option ") + argv[optind - 1] + " needs a value (see --help)");
      default:
        Die(std::string("unknown option ") + argv[optind - 1] + " (see --help)");
    }
  }
  if (argc - optind != 2) {
    Die(argc - optind < 2 ? "an input and an output are needed (see --help)"
                          : "more than an input and an output given (see --help)");
  }
  o.input = argv[optind];
  o.output = argv[optind + 1];
  // An empty name is most often an unset shell variable: never read as "no block".
  if (paramsGiven && o.params.empty()) Die("an empty name given for the parameter block");
  if (o.input.empty()) Die("an empty name given for the input");
  if (o.output.empty()) Die("an empty name given for the output");
  return o;
}

// Words 12 to 19 of the meter block are unused.
const char* const kMeterWordNames[12] = {
    "boost AGC gain",        "cut AGC gain",          "four-band wide gain",
    "four-band high gain",   "four-band mid gain",    "four-band low gain",
    "bass limiter gain",     "L output limiter gain", "pseudo-stereo state",
    "LFE bass limiter gain", "mid limiter gain",      "L widening limiter gain"};

// How the file's channels reach the library and come back.
struct Plan {
  bool fold = false;       // the downmix processor folds the input down first
  int streamChannels = 0;  // channels of the main engine's stream
  std::int32_t speakerConfig = 2;
  std::uint32_t streamMask = 0;
  std::uint32_t foldInMask = 0;
  std::uint32_t outMask = 0;  // recorded in the output file
  std::vector<int> fromFile;  // per stream position: the file channel it carries, or -1
  std::vector<int> toFile;    // per output channel: the stream position it comes from, or -1
};

int IndexOf(const std::vector<int>& v, int x) {
  const auto it = std::find(v.begin(), v.end(), x);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

std::string CountList(const std::vector<int>& counts) {
  std::string text;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    if (i > 0) text += i + 1 == counts.size() ? " or " : ", ";
    text += std::to_string(counts[i]);
  }
  return text;
}

Plan MakePlan(const Options& o, const std::vector<int>& roles, std::uint32_t fileMask,
              std::int32_t blockConfig) {
  const int in = static_cast<int>(roles.size());
  const int out = o.outChannels != 0 ? o.outChannels : in;
  Plan plan;
  if (out < in) {
    const std::vector<int> targets = FoldTargets(roles);
    if (std::find(targets.begin(), targets.end(), out) == targets.end()) {
      Die("cannot fold " + std::to_string(in) + " channels down to " + std::to_string(out) +
          (targets.empty() ? ": the downmix does not fold this layout"
                           : ": the downmix folds this layout to " + CountList(targets)));
    }
    plan.fold = true;
    plan.streamChannels = out;
    plan.speakerConfig = blockConfig >= 0 ? blockConfig : FoldSpeakerConfig(out);
    plan.streamMask = ProcessorChannelMask(plan.speakerConfig, out);
    plan.foldInMask = CanonicalMask(roles);
    for (int c = 0; c < out; ++c) plan.toFile.push_back(c);
    // The lowest set bits of the processor's mask name the output channels.
    std::uint32_t mask = plan.streamMask;
    for (int c = 0; c < out; ++c) {
      const std::uint32_t low = mask & (~mask + 1);
      plan.outMask |= low;
      mask &= ~low;
    }
    return plan;
  }
  std::vector<int> outRoles = roles;
  plan.outMask = fileMask;
  if (out > in) {
    plan.outMask = DefaultChannelMask(out);
    std::string error;
    if (!RolesOfMask(plan.outMask, out, &outRoles, &error)) {
      Die("no usual " + std::to_string(out) + "-channel layout that the engine carries: " + error);
    }
    for (int r : roles) {
      if (IndexOf(outRoles, r) < 0) {
        Die("cannot place the input's " + std::to_string(in) + " channels in the usual " +
            std::to_string(out) + "-channel layout");
      }
    }
  }
  plan.streamChannels = StreamChannelsFor(outRoles);
  plan.speakerConfig = blockConfig >= 0 ? blockConfig : SpeakerConfigFor(outRoles);
  plan.streamMask = ProcessorChannelMask(plan.speakerConfig, plan.streamChannels);
  const std::vector<int> positions = o.flat ? FlatPositions(plan.streamChannels)
                                            : MaskPositions(plan.streamMask, plan.streamChannels);
  for (int role : positions) plan.fromFile.push_back(role == kNoRole ? -1 : IndexOf(roles, role));
  for (int role : outRoles) plan.toFile.push_back(IndexOf(positions, role));
  return plan;
}

// The input channels that come out silent: those the stream has no place for, and those whose
// audio lands only in slots that the main engine clears for the stream's speaker configuration
// and the block's processing mode (unless bypassed).
std::vector<int> SilencedChannels(const Options& o, const Plan& plan, const std::vector<int>& roles,
                                  int mode) {
  const int k = plan.streamChannels;
  auto kept = [&](int role) {
    return o.bypass || StreamKeepsRole(plan.speakerConfig, k, mode, role);
  };
  std::vector<int> silent;
  for (int c = 0; c < static_cast<int>(roles.size()); ++c) {
    bool heard = false;
    if (plan.fold) {
      // The downmix writes, and the main stream reads, by the mask of the configuration.
      const std::vector<int> positions = MaskPositions(plan.streamMask, k);
      const int in = static_cast<int>(roles.size());
      for (int role : FoldedRoles(roles[static_cast<std::size_t>(c)], in, k, plan.speakerConfig)) {
        heard = heard || (IndexOf(positions, role) >= 0 && kept(role));
      }
    } else {
      const int p = IndexOf(plan.fromFile, c);
      heard = p >= 0 && IndexOf(plan.toFile, p) >= 0 && kept(roles[static_cast<std::size_t>(c)]);
    }
    if (!heard) silent.push_back(c);
  }
  return silent;
}

// Moves frames between layouts: to[f][p] := from[f][map[p]], 0 where map[p] is -1.
void Remap(const float* from, int fromChannels, float* to, const std::vector<int>& map,
           std::int64_t frames) {
  const auto toChannels = static_cast<std::int64_t>(map.size());
  for (std::int64_t f = 0; f < frames; ++f) {
    for (std::int64_t p = 0; p < toChannels; ++p) {
      const int src = map[static_cast<std::size_t>(p)];
      to[f * toChannels + p] = src < 0 ? 0.0f : from[f * fromChannels + src];
    }
  }
}

// The library's objects, released on every way out.
struct Library {
  ITZProc* proc = nullptr;
  ITZLFXProc* lfx = nullptr;
  ITZGFXProc* gfx = nullptr;
  ~Library() {
    if (proc == nullptr) return;
    if (lfx != nullptr) proc->DestroyLFXProc(lfx);
    proc->Destroy();
  }
};

// Starts the flat interface's stream; false when the library refuses it (a library that takes
// every stream declares tziInitStream without a result).
template <typename Result = decltype(tziInitStream(0, 0, 0))>
bool StartFlatStream(std::int32_t rate, std::int32_t channels) {
  if constexpr (std::is_void_v<Result>) {
    tziInitStream(rate, channels, channels);
    return true;
  } else {
    return static_cast<Result>(tziInitStream(rate, channels, channels)) != 0;
  }
}

std::vector<std::uint32_t> ConfigBlock(std::int32_t speakerConfig) {
  // Header (mode 0), then a configuration record that carries only the speaker configuration.
  return {0x0000000A, 0x00000000, 0x1, 0x0, static_cast<std::uint32_t>(speakerConfig)};
}

// A whole block is taken when the parser ends after its last word.
void CheckTaken(std::int32_t result, const std::vector<std::uint32_t>& words,
                const std::string& name) {
  const auto expected = static_cast<std::int64_t>(words.size()) + 3;
  if (words.size() >= 4 && result != expected) {
    Die("the library did not take the parameter block " + name + " (parser result " +
        std::to_string(result) + ", " + std::to_string(expected) + " for the whole block)");
  }
}

class Progress {
 public:
  Progress(bool show, std::int64_t totalFrames, int sampleRate)
      : show_(show), total_(totalFrames), rate_(sampleRate) {}
  ~Progress() { Clear(); }

  void Update(std::int64_t done) {
    if (!show_) return;
    const auto now = Clock::now();
    if (now < next_) return;
    next_ = now + std::chrono::milliseconds(200);
    const double wall = std::chrono::duration<double>(now - start_).count();
    const double seconds = static_cast<double>(done) / rate_;
    const double speed = wall > 0 ? seconds / wall : 0.0;
    if (total_ > 0) {
      std::fprintf(stderr, "\r%3d%%  %.1f s of %.1f s  %.1fx real time\033[K",
                   static_cast<int>(100 * done / total_), seconds,
                   static_cast<double>(total_) / rate_, speed);
    } else {
      std::fprintf(stderr, "\r%.1f s  %.1fx real time\033[K", seconds, speed);
    }
    std::fflush(stderr);
    shown_ = true;
  }
  void Clear() {
    if (!shown_) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    shown_ = false;
  }

 private:
  bool show_;
  bool shown_ = false;
  std::int64_t total_;
  int rate_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point next_ = start_;
};

bool IsStandardOutput(const std::string& path) {
  struct stat named {};
  struct stat out {};
  return ::stat(path.c_str(), &named) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 &&
         named.st_dev == out.st_dev && named.st_ino == out.st_ino;
}

// Rendering a file, the program holds the millisecond timer that the library's watchdog reads:
// a pause of the program's own (a stalled pipe, a stopped process, a loaded machine) is no
// interrupted stream, and the output is the same whatever the timing. Real-time runs keep the
// running timer and so the watchdog.
class TimerHold {
 public:
  explicit TimerHold(bool hold) : held_(hold) {
    if (held_) qx::HoldSystemTimer();
  }
  ~TimerHold() {
    if (held_) qx::ReleaseSystemTimer();
  }
  TimerHold(const TimerHold&) = delete;
  TimerHold& operator=(const TimerHold&) = delete;

 private:
  bool held_;
};

void Warn(const Options& o, const std::string& message) {
  if (!o.quiet) std::fprintf(stderr, "qalvex64_host: warning: %s\n", message.c_str());
}

int Run(const Options& o) {
  std::vector<std::uint32_t> words;
  BlockSummary block;
  std::string error;
  if (!o.params.empty()) {
    if (!ReadParameterBlockFile(o.params, o.form, &words, &error)) Die(error);
    if (!CheckParameterBlock(words, &block, &error)) Die(o.params + ": " + error);
  }

  AudioReader reader;
  const bool fromPipe = o.input == "-";
  {
    const InputWait wait(fromPipe);
    if (!reader.Open(o.input, &error)) Die(error);
  }
  CheckSignal();
  const std::string inName = o.input == "-" ? "standard input" : o.input;
  const int in = reader.channels();
  const int rate = reader.sampleRate();
  if (in < 1 || in > 8) {
    Die(inName + " has " + std::to_string(in) + " channels; 1 to 8 are supported");
  }
  if (rate <= 0) Die(inName + " has no sample rate");
  if (!reader.layoutProblem().empty()) Die(inName + ": " + reader.layoutProblem());
  if (!reader.shortfall().empty()) {
    const std::string what = inName + ": premature end of file: " + reader.shortfall();
    if (!o.force) Die(what + " (--force processes what is there)");
    Warn(o, what);
  }
  const std::uint32_t fileMask =
      reader.channelMask() != 0 ? reader.channelMask() : DefaultChannelMask(in);
  std::vector<int> roles;
  if (!RolesOfMask(fileMask, in, &roles, &error)) Die(inName + ": " + error);
  if (o.flat && o.bypass) Die("--bypass works on the object interface only, not with --flat");
  if (o.flat && o.outChannels != 0 && o.outChannels != in) {
    Die("the flat interface processes in place: --out-channels must match the input");
  }
  const Plan plan = MakePlan(o, roles, fileMask, block.speakerConfig);
  const int out = static_cast<int>(plan.toFile.size());
  const int k = plan.streamChannels;
  const std::vector<std::uint32_t> config = ConfigBlock(plan.speakerConfig);
  const std::string refused = "the library refused a " + std::to_string(k) + "-channel stream at " +
                              std::to_string(rate) + " Hz";

  // The stream starts and takes its blocks before anything is written.
  const TimerHold timer(!o.realtime);
  Library lib;
  std::int32_t parseResult = 0;
  if (o.flat) {
    if (!StartFlatStream(rate, k)) Die(refused);
    tziLoadDSPParams(static_cast<std::uint32_t>(config.size()), config.data());
    if (!words.empty()) {
      parseResult = tziLoadDSPParams(static_cast<std::uint32_t>(words.size()), words.data());
      CheckTaken(parseResult, words, o.params);
    }
    tziEnableDSPEngine(1);
  } else {
    lib.proc = CreateTZProc();
    if (lib.proc == nullptr) Die("the library could not create its processor");
    if (plan.fold) {
      lib.lfx = lib.proc->CreateLFXProc(in, out, static_cast<std::int32_t>(plan.foldInMask),
                                        static_cast<std::int32_t>(plan.outMask), rate);
      if (lib.lfx == nullptr) {
        Die("the library refused a downmix stream of " + std::to_string(in) + " to " +
            std::to_string(out) + " channels at " + std::to_string(rate) + " Hz");
      }
      lib.lfx->SetDSPParams(static_cast<std::uint32_t>(config.size() * 4), config.data());
      lib.proc->SetLFXLevel(1.0f);  // unity output gain while the downmix engine is off
    }
    const auto mask = static_cast<std::int32_t>(plan.streamMask);
    lib.gfx = lib.proc->InitGFXStream(k, k, mask, mask, rate);
    if (lib.gfx == nullptr) Die(refused);
    lib.gfx->SetDSPParams(static_cast<std::uint32_t>(config.size() * 4), config.data());
    if (!words.empty()) {
      parseResult =
          lib.gfx->SetDSPParams(static_cast<std::uint32_t>(words.size() * 4), words.data());
      CheckTaken(parseResult, words, o.params);
    }
    lib.proc->MarkStreamStart();
  }

  AudioWriter writer;
  if (!writer.Open(o.output, rate, out, plan.outMask, reader.frames(), &error)) Die(error);
  TrackPartial(writer.partialPath());

  const int mode = words.empty() ? 0 : static_cast<int>((words[0] >> 8) & 0xFF);
  const std::vector<int> silent = SilencedChannels(o, plan, roles, mode);
  if (!silent.empty()) {
    std::string names;
    for (int c : silent) {
      std::uint32_t mask = fileMask;  // channel c is the mask's c-th speaker
      for (int i = 0; i < c; ++i) mask &= mask - 1;
      if (!names.empty()) names += ' ';
      names += SpeakerName(mask & (~mask + 1));
    }
    std::string cause = block.speakerConfig >= 0 || mode > 1 ? "the block's " : "the ";
    cause += mode > 1 && !o.bypass ? "processing mode " + std::to_string(mode)
                                   : SpeakerLayoutName(plan.speakerConfig) + " layout";
    Warn(o, cause + " leaves " + names + " of the input silent");
  }

  const int callFrames = o.frames;
  const std::int64_t chunk = static_cast<std::int64_t>(callFrames) * std::max(1, 8192 / callFrames);
  std::vector<float> fileIn(static_cast<std::size_t>(chunk * in));
  std::vector<float> stream(plan.fold ? 0 : static_cast<std::size_t>(chunk * k));
  std::vector<float> folded(plan.fold ? static_cast<std::size_t>(chunk * out) : 0);
  std::vector<float> processed(o.flat ? 0 : static_cast<std::size_t>(chunk * k));
  std::vector<float> fileOut(static_cast<std::size_t>(chunk * out));

  Progress progress(!o.quiet && ::isatty(STDERR_FILENO) != 0, reader.frames(), rate);
  Clock::duration busy{};
  const auto start = Clock::now();
  std::int64_t calls = 0;
  std::int64_t done = 0;
  for (;;) {
    std::int64_t got = 0;
    {
      const InputWait wait(fromPipe);
      got = reader.Read(fileIn.data(), chunk);
    }
    if (got <= 0) break;
    const float* source = fileIn.data();
    if (!plan.fold) {
      Remap(fileIn.data(), in, stream.data(), plan.fromFile, got);
      source = stream.data();
    }
    for (std::int64_t pos = 0; pos < got; pos += callFrames) {
      CheckSignal();
      const auto n = static_cast<std::uint32_t>(std::min<std::int64_t>(callFrames, got - pos));
      const auto t0 = Clock::now();
      if (o.flat) {
        tziProcess(stream.data() + pos * k, static_cast<std::int32_t>(n) * k);
      } else if (plan.fold) {
        lib.lfx->Process(source + pos * in, folded.data() + pos * out, n, false);
        lib.gfx->Process(folded.data() + pos * out, processed.data() + pos * k, n, o.bypass);
      } else {
        lib.gfx->Process(source + pos * k, processed.data() + pos * k, n, o.bypass);
      }
      busy += Clock::now() - t0;
      ++calls;
      if (o.realtime) {
        std::this_thread::sleep_until(
            start + std::chrono::duration_cast<Clock::duration>(
                        std::chrono::duration<double>(static_cast<double>(done + pos + n) / rate)));
      }
    }
    Remap(o.flat ? stream.data() : processed.data(), k, fileOut.data(), plan.toFile, got);
    if (!writer.Write(fileOut.data(), got, &error)) Die(error);
    done += got;
    progress.Update(done);
  }
  progress.Clear();
  CheckSignal();
  if (!reader.error().empty()) Die("cannot read " + inName + ": " + reader.error());
  if (reader.frames() >= 0 && done < reader.frames()) {
    const std::string what = inName + ": premature end of file: the header promises " +
                             std::to_string(reader.frames()) + " frames, " + std::to_string(done) +
                             " arrived";
    if (!o.force) Die(what + " (--force keeps what arrived)");
    Warn(o, what);
  }
  if (!writer.Commit(&error)) Die(error);
  g_havePartial = 0;

  if (o.report) {
    MeterBlock meter{};
    if (o.flat) {
      tziGetMeterData(&meter);
    } else {
      lib.proc->GetMeterData(&meter);
    }
    // The report goes with the audio's other messages when the audio takes standard output,
    // by "-" or by a name for it (/dev/stdout, the file standard output is redirected to).
    FILE* to = o.output == "-" || IsStandardOutput(o.output) ? stderr : stdout;
    const double seconds = static_cast<double>(done) / rate;
    const double load = std::chrono::duration<double>(busy).count();
    std::fprintf(to, "input      %s: %lld frames, %d channels, %d Hz (%.2f s)\n", inName.c_str(),
                 static_cast<long long>(done), in, rate, seconds);
    std::fprintf(
        to, "road       %s%s, %lld calls of up to %d frames%s\n",
        o.flat ? "flat interface (tziProcess, in place)" : "object interface (ITZGFXProc::Process)",
        plan.fold ? " after the downmix (ITZLFXProc::Process)" : "", static_cast<long long>(calls),
        callFrames, o.bypass ? ", bypassed" : "");
    if (!words.empty()) {
      std::fprintf(to, "parameters %s: %zu words, parser result %d\n", o.params.c_str(),
                   words.size(), parseResult);
    }
    std::fprintf(to, "output     %s: %d channels\n",
                 o.output == "-" ? "standard output" : o.output.c_str(), out);
    std::fprintf(to, "meter block:\n");
    for (int i = 0; i < 12; ++i) {
      std::fprintf(to, "  %2d  %-24s %.6f\n", i, kMeterWordNames[i],
                   static_cast<double>(meter.words[i]));
    }
    bool restZero = true;
    for (int i = 12; i < 20; ++i) restZero = restZero && meter.words[i] == 0.0f;
    std::fprintf(to, "  12-19 %s\n", restZero ? "0" : "(non-zero)");
    std::fprintf(to, "load       %.4f of real time (%.3f ms processing for %.2f s of audio)\n",
                 seconds > 0 ? load / seconds : 0.0, load * 1000.0, seconds);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CatchSignals();
  int status = 0;
  try {
    status = Run(ParseArgs(argc, argv));
  } catch (const Failure& failure) {
    // A failure that the signal caused (a cut read, a removed partial file) is told as such.
    const std::string message = g_signal != 0 ? Interrupted() : failure.message;
    std::fprintf(stderr, "qalvex64_host: %s\n", message.c_str());
    status = 1;
  }
  if (g_signal != 0) {
    // The caller learns of the signal as it would without the clean-up.
    ::signal(g_signal, SIG_DFL);
    ::raise(g_signal);
  }
  return status;
}
