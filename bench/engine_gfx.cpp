// The whole main engine with every stage on (the FIR stage with 2048 taps), at 48000 Hz, stereo
// and 5.1, for calls of 64, 480 and 2048 frames: time per frame, share of one core (the counter
// core_pct_at_48k reads in percent, shown with a seconds suffix) and heap allocations inside
// Process; and the time of a stream start at rates up to the highest the library accepts.
#include <benchmark/benchmark.h>

#include <atomic>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "engine/gfx_engine/gfx_engine.h"
#include "engine/parameters/module_id.h"

namespace {

// Every replaced operator new call adds one, from whichever thread; frees and sizes are not
// tracked. Relaxed order is enough because only the total is read, as a difference between two
// loads.
std::atomic<long> gAllocations{0};

}  // namespace

// Counting replacements of the global allocation functions (malloc and free underneath).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like exhausted memory here, while operator new has
  // to return a distinct pointer for a zero size. Asking for one byte avoids that.
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
// All the delete forms end in free because all the memory comes from malloc; the sized forms
// ignore the size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// Forwards to the scalar form, so an array allocation is counted once and fails with the same
// exception.
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace qx {
namespace {

// One field of a record: its position among 64 flag bits, and its raw 32-bit value.
struct Item {
  int bit;
  std::uint32_t word;
};
// Keeps the float's bit pattern instead of converting its value, since the block is a plain array
// of words.
Item F(int bit, float v) { return {bit, std::bit_cast<std::uint32_t>(v)}; }
Item I(int bit, std::uint32_t v) { return {bit, v}; }

// Builds the parameter block as one growing word array: a leading 0x0A, then records back to back,
// each with an id word, two flag words and its payload.
class Block {
 public:
  Block() { w_.push_back(0x0A); }
  // Sets a flag bit per item, then appends the values in list order without sorting them by bit.
  // Bits must be distinct: a repeated one would set a single flag but still add two words. An
  // empty list gives a bare three-word header.
  void Add(std::uint32_t id, std::vector<Item> items) {
    std::uint32_t flags = 0, flags2 = 0;
    // Bits 0 to 31 go to the first flag word, 32 to 63 to the second: bit 35 sets 1 << 3 in
    // flags2.
    for (const Item& it : items) (it.bit < 32 ? flags : flags2) |= 1u << (it.bit % 32);
    w_.insert(w_.end(), {id | (1u << 16), flags, flags2});
    for (const Item& it : items) w_.push_back(it.word);
  }
  // An equaliser record: bank gain, on word and every band's gain.
  void Eq(std::uint32_t id, int bands) {
    std::vector<Item> items = {F(0, 0.0f), I(1, 0x7FF)};
    // Band b's gain sits at bit 4 + 3b, so ten bands end at bit 31, the last of the first flag
    // word. Gains alternate between 2 and -2.
    for (int b = 0; b < bands; ++b) items.push_back(F(4 + 3 * b, b % 2 == 0 ? 2.0f : -2.0f));
    Add(id, items);
  }
  // Appends the path as UTF-16 with a terminator, padded to an even number of units so that it
  // fills whole words. Four characters become five units with the terminator, then six: 12 bytes,
  // three words. The stored byte count includes terminator and padding.
  void Path(const std::u16string& path) {
    std::u16string u = path;
    u.push_back(0);
    while (u.size() % 2 != 0) u.push_back(0);
    w_.insert(w_.end(), {20u | (1u << 16), 0, 0x80000000u,
                         static_cast<std::uint32_t>(u.size() * 2)});
    // An index, not a pointer, because the resize may move the storage.
    const std::size_t at = w_.size();
    w_.resize(at + u.size() / 2);
    std::memcpy(w_.data() + at, u.data(), u.size() * 2);
  }
  const std::vector<std::uint32_t>& words() const { return w_; }

 private:
  std::vector<std::uint32_t> w_;
};

// Writes a response file with two 2048-tap responses and two one-tap ones, and returns its path.
// The seed and name are fixed, so each call overwrites the file with the same bytes.
std::filesystem::path WriteResponseFile() {
  const auto path = std::filesystem::temp_directory_path() / "qx_bench_2048.ir";
  std::vector<unsigned char> out;
  auto word = [&](std::uint32_t w) {
    // Lowest byte first, whatever the host's order; the taps below are copied in the host's own
    // layout.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(w >> (8 * i)));
  };
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> d(-0.01, 0.01);
  auto taps = [&](int n) {
    for (int i = 0; i < n; ++i) {
      // A dominant first tap followed by faint noise. The generator runs on between calls, so the
      // two long responses differ after their first tap.
      const double x = i == 0 ? 0.8 : d(gen);
      const auto* p = reinterpret_cast<const unsigned char*>(&x);
      out.insert(out.end(), p, p + 8);
    }
  };
  word(0);
  word(1);
  word(2);
  out.insert(out.end(), 12, 0);
  word(2048);
  taps(2048);
  out.insert(out.end(), 12, 0);
  taps(2048);
  out.insert(out.end(), 12, 0);
  word(1);
  taps(1);
  out.insert(out.end(), 12, 0);
  taps(1);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(out.data(), 1, out.size(), f);
  std::fclose(f);
  return path;
}

// Sets up the stream, resets, then loads all the modules in a single block. Without fir the path
// record is left out and no file is written.
std::unique_ptr<GfxEngine> MakeEngine(int channels, bool fir, int rate = 48000) {
  auto e = std::make_unique<GfxEngine>();
  e->InitStream(channels, channels, 0, 0, rate);
  e->Reset(1);
  Block b;
  b.Add(ModuleConfig, {I(0, channels == 2 ? 2u : 6u), I(1, 1)});
  b.Add(ModuleFourBandDynamics, {I(32 + 3, 15)});
  b.Add(ModuleMidChain, {F(0, -12.0f), I(1, 1), I(4, 1)});
  b.Add(ModuleMidPeaking, {F(2, 3.0f)});
  b.Eq(ModuleMidEq, 3);
  b.Add(ModuleMidShelf, {F(0, 4000.0f), F(1, 2.0f)});
  b.Add(ModuleMidLimiter, {F(4, 85.0f)});
  b.Add(ModuleEcho, {F(1, 0.2f)});
  b.Eq(ModuleMainEq, 10);
  b.Add(ModuleExciter, {});
  b.Add(ModuleTrebleShelf, {F(1, 3.0f)});
  b.Add(ModuleWidening, {F(3, -6.0f), I(4, 1), F(5, 0.1f)});
  b.Add(ModuleWideningPeaking, {});
  b.Eq(ModuleWideningEq, 3);
  b.Add(ModuleWideningShelf, {});
  b.Add(ModuleWideningSpectral, {I(3, 1)});
  b.Add(ModuleWideningLimiter, {F(4, 85.0f)});
  b.Add(ModuleWideningHighPass, {F(0, 300.0f)});
  // These bits are not in ascending order, which leaves the payload unchanged only because every
  // value is 1. Differing values would make the list order matter.
  b.Add(ModuleBass, {I(19, 1), I(20, 1), I(23, 1), I(10, 1), I(7, 1)});
  b.Add(ModuleCrossover, {F(0, 40.0f)});
  b.Add(ModuleLowPass, {F(0, 16000.0f)});
  b.Eq(ModulePostEq, 7);
  b.Add(ModuleAgcCut, {});
  b.Add(ModuleAgcBoost, {I(9, 1)});
  b.Add(ModuleOutputLimiter, {});
  b.Eq(ModulePseudoStereoEqA, 4);
  b.Eq(ModulePseudoStereoEqB, 4);
  b.Add(ModuleDelays, {F(0, 2.0f), F(1, 1.0f), F(2, 10.0f)});
  b.Add(ModuleBalance, {F(0, 10.0f)});
  if (channels > 2) {
    b.Add(ModuleLfeDerivation, {I(1, 1), I(2, 1)});
    b.Add(ModuleLfeBass, {I(19, 1), I(20, 1), I(23, 1)});
    b.Add(ModuleCentreSpread, {I(0, 1), F(3, -6.0f), F(4, -6.0f)});
    b.Add(ModuleCentreHighPass, {});
    b.Eq(ModuleCentreEq, 7);
    b.Add(ModuleCentreLowPass, {});
    b.Add(ModuleSurroundSynthesis, {I(4, 1), I(7, 1)});
    b.Add(ModuleSurroundSpectral, {I(3, 1)});
    b.Add(ModuleSurroundPeaking, {});
    b.Add(ModuleSurroundHighPass, {});
    b.Eq(ModuleSurroundEq, 7);
    b.Add(ModuleSurroundLowPass, {});
    b.Add(ModuleSurroundInjection, {F(3, -6.0f)});
  }
  if (fir) b.Path(std::u16string(WriteResponseFile().u16string()));
  e->LoadDSPParams(static_cast<std::uint32_t>(b.words().size()), b.words().data());
  // Only reported: the benchmark still runs, so check stderr before relying on figures with fir
  // set.
  if (fir && e->fileLoaded() == 0) std::fprintf(stderr, "impulse response not loaded\n");
  return e;
}

void BM_GfxEngine(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  const int frames = static_cast<int>(state.range(1));
  auto e = MakeEngine(channels, state.range(2) != 0);
  // Process takes eight channel pointers whatever the layout, so all eight buffers exist; those
  // past the channel count hold silence.
  std::vector<std::vector<float>> buf(8, std::vector<float>(static_cast<std::size_t>(frames)));
  std::mt19937 gen(1);
  std::uniform_real_distribution<float> d(-0.3f, 0.3f);
  std::vector<std::vector<float>> src = buf;
  for (int ch = 0; ch < channels; ++ch) {
    for (float& x : src[static_cast<std::size_t>(ch)]) x = d(gen);
  }
  // Settle the stages, then count what the measured calls allocate.
  for (int i = 0; i < 20; ++i) {
    buf = src;
    e->Process(buf[0].data(), buf[1].data(), buf[2].data(), buf[3].data(), buf[4].data(),
               buf[5].data(), buf[6].data(), buf[7].data(), frames);
  }
  const long before = gAllocations.load();
  for (auto _ : state) {
    state.PauseTiming();
    // Process overwrites its buffers, so each call gets fresh input, outside the timed span.
    // Copying into existing storage allocates nothing and keeps the count clean.
    for (int ch = 0; ch < 8; ++ch) std::copy(src[ch].begin(), src[ch].end(), buf[ch].begin());
    state.ResumeTiming();
    e->Process(buf[0].data(), buf[1].data(), buf[2].data(), buf[3].data(), buf[4].data(),
               buf[5].data(), buf[6].data(), buf[7].data(), frames);
    benchmark::DoNotOptimize(buf[0].data());
  }
  // Read before the counters are filled in, because inserting them into their map allocates too.
  const long allocations = gAllocations.load() - before;
  state.SetItemsProcessed(state.iterations() * frames);
  // Frames per second, inverted to seconds per frame; the console adds the SI prefix.
  state.counters["ns_per_frame"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * frames,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Share of one core at 48000 frames per second, in percent: seconds per frame x 4.8e6.
  state.counters["core_pct_at_48k"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * frames / 4.8e6,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // The total over all measured iterations, not a figure per call.
  state.counters["allocs_in_process"] = static_cast<double>(allocations);
}

BENCHMARK(BM_GfxEngine)
    ->ArgNames({"channels", "frames", "fir"})
    ->Args({2, 64, 1})
    ->Args({2, 480, 1})
    ->Args({2, 2048, 1})
    ->Args({6, 64, 1})
    ->Args({6, 480, 1})
    ->Args({6, 2048, 1})
    // The same chains without the FIR stage, for its share.
    ->Args({2, 480, 0})
    ->Args({6, 480, 0})
    ->Unit(benchmark::kMicrosecond);

// A stream start: a fresh engine set up at a rate and given the whole chain's block, the FIR
// stage's two 2048-tap responses resampled from 44100 Hz to the rate included.
void BM_GfxStreamStart(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // The engine dies at the end of each pass, so the timed span also covers its destruction, as
    // well as writing the response file and building the block.
    auto e = MakeEngine(6, true, rate);
    benchmark::DoNotOptimize(e.get());
  }
}

BENCHMARK(BM_GfxStreamStart)
    ->ArgNames({"rate"})
    ->Arg(8000)
    ->Arg(48000)
    ->Arg(192000)
    ->Arg(384000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qx

BENCHMARK_MAIN();
