// Time of TDetectionCore::AnalyseFrame per analysed frame, next to the one thing the
// analysis cannot avoid: copying the frame into a preallocated bitmap. Also counts heap
// allocations made while frames are analysed, which must be none. Then what following a
// change's centre for the door's direction adds to a watch with a door zone.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <vector>

#include "DetectionCore.h"

namespace {

std::atomic<uint64_t> gAllocations{0};

void* CountedAlloc(std::size_t n, std::size_t align = 0) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (n == 0) n = 1;
  void* p = align ? std::aligned_alloc(align, (n + align - 1) / align * align) : std::malloc(n);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

// Every form of operator new ends up here (the array forms call these by default).
void* operator new(std::size_t n) { return CountedAlloc(n); }
void* operator new(std::size_t n, std::align_val_t a) { return CountedAlloc(n, static_cast<std::size_t>(a)); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using Clock = std::chrono::steady_clock;
using qelvane::TDetectionCore;
using qelvane::TFrameFormat;

constexpr int kFrames = 4;        // frames cycled through, so the comparison has work to do
// Short repetitions, each timing the analysis and right after it the copy, so that both see
// the same machine; the medians are reported, the ratio as the median of the pairs' ratios.
constexpr int kRepetitions = 31;
constexpr double kBytesPerRep = 100e6;  // bytes copied per repetition and per method

// Keeps the compiler from dropping a copy whose result nobody reads.
inline void Touch(void* p) { asm volatile("" : : "r"(p) : "memory"); }

// A scene of gradients and texture; each frame adds sensor noise and moves an object.
std::vector<std::vector<uint8_t>> MakeFrames(int w, int h) {
  std::mt19937 rng(w * 7919 + h);
  std::uniform_int_distribution<int> noise(-6, 6);
  std::vector<std::vector<uint8_t>> frames(kFrames, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3));
  for (int f = 0; f < kFrames; ++f) {
    const int objX = w / 4 + f * w / 16, objY = h / 3, objW = w / 6, objH = h / 4;
    uint8_t* p = frames[f].data();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool object = x >= objX && x < objX + objW && y >= objY && y < objY + objH;
        const int texture = ((x / 5 + y / 3) % 7) * 6;
        const int base[3] = {40 + 120 * y / h + texture, 60 + 100 * x / w, 90 + 60 * (x + y) / (w + h) + texture / 2};
        for (int c = 0; c < 3; ++c) {
          const int v = object ? 220 - 30 * c : base[c] + noise(rng);
          *p++ = static_cast<uint8_t>(std::clamp(v, 0, 255));
        }
      }
  }
  return frames;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Result {
  double analyseNs, copyNs, ratio;
  // The analysis writes frames into two bitmaps by turns: the same copy into two buffers
  // by turns, whose working set is twice as large (it no longer fits a small cache).
  double pairCopyNs, pairRatio;
  uint64_t allocations;
  bool allAnalysed;
};

Result Measure(int w, int h) {
  const auto frames = MakeFrames(w, h);
  const size_t bytes = frames[0].size();
  const TFrameFormat format{w, h, w * 3};
  const int iterations = std::max(20, static_cast<int>(kBytesPerRep / static_cast<double>(bytes)));

  TDetectionCore core;
  core.SetWatchState(qelvane::wsWatch);
  core.SetEnabledWatch(true);
  core.SetEnabledLearn(true);
  core.SetSamplingFrameDistance(1);
  core.SetSamplingDistanceX(8);
  core.SetSamplingDistanceY(8);
  core.RequestReset();
  std::vector<uint8_t> copy(bytes), second(bytes);

  // Warm up: the first frames size the bitmaps and rebuild the reference.
  for (int i = 0; i < 2 * kFrames; ++i) core.AnalyseFrame(0.0, frames[i % kFrames].data(), bytes, format);

  std::vector<double> analyseNs, copyNs, ratios, pairCopyNs, pairRatios;
  uint64_t allocations = 0;
  bool allAnalysed = true;
  for (int rep = 0; rep < kRepetitions; ++rep) {
    const uint64_t analysedBefore = core.AnalysedFrames();
    const uint64_t allocBefore = gAllocations.load();
    auto start = Clock::now();
    for (int i = 0; i < iterations; ++i) core.AnalyseFrame(0.0, frames[i % kFrames].data(), bytes, format);
    auto stop = Clock::now();
    allocations += gAllocations.load() - allocBefore;
    allAnalysed &= core.AnalysedFrames() - analysedBefore == static_cast<uint64_t>(iterations);
    analyseNs.push_back(std::chrono::duration<double, std::nano>(stop - start).count() / iterations);

    start = Clock::now();
    for (int i = 0; i < iterations; ++i) {
      std::memcpy(copy.data(), frames[i % kFrames].data(), bytes);
      Touch(copy.data());
    }
    stop = Clock::now();
    copyNs.push_back(std::chrono::duration<double, std::nano>(stop - start).count() / iterations);
    ratios.push_back(analyseNs.back() / copyNs.back());

    start = Clock::now();
    for (int i = 0; i < iterations; ++i) {
      std::vector<uint8_t>& into = i & 1 ? second : copy;
      std::memcpy(into.data(), frames[i % kFrames].data(), bytes);
      Touch(into.data());
    }
    stop = Clock::now();
    pairCopyNs.push_back(std::chrono::duration<double, std::nano>(stop - start).count() / iterations);
    pairRatios.push_back(analyseNs.back() / pairCopyNs.back());
  }
  return {Median(analyseNs), Median(copyNs), Median(ratios), Median(pairCopyNs), Median(pairRatios), allocations,
          allAnalysed};
}

// With a door zone over the middle of the picture, a core without a door direction and one
// with it, timed by turns in each repetition; the ratio is the median of the pairs' ratios.
struct DirectionCost {
  double plainNs, directionNs, ratio;
};

DirectionCost MeasureDirectionCost(int w, int h) {
  const auto frames = MakeFrames(w, h);
  const size_t bytes = frames[0].size();
  const TFrameFormat format{w, h, w * 3};
  const int iterations = std::max(20, static_cast<int>(kBytesPerRep / static_cast<double>(bytes)));
  TDetectionCore plain, direction;
  for (TDetectionCore* core : {&plain, &direction}) {
    core->SetWatchState(qelvane::wsWatch);
    core->SetEnabledWatch(true);
    core->SetSamplingFrameDistance(1);
    core->SetSamplingDistanceX(8);
    core->SetSamplingDistanceY(8);
    core->SetDetectionZone({0.2, 0.1, 0.6, 0.8});
    for (int i = 0; i < 2 * kFrames; ++i) core->AnalyseFrame(0.0, frames[i % kFrames].data(), bytes, format);
  }
  direction.SetEntryDirection(qelvane::TEntryDirection::Down);
  std::vector<double> plainNs, directionNs, ratios;
  const auto time = [&](TDetectionCore& core) {
    const auto start = Clock::now();
    for (int i = 0; i < iterations; ++i) core.AnalyseFrame(0.0, frames[i % kFrames].data(), bytes, format);
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / iterations;
  };
  for (int rep = 0; rep < kRepetitions; ++rep) {
    plainNs.push_back(time(plain));
    directionNs.push_back(time(direction));
    ratios.push_back(directionNs.back() / plainNs.back());
  }
  return {Median(plainNs), Median(directionNs), Median(ratios)};
}

}  // namespace

int main() {
  struct Size {
    int w, h;
  };
  const Size sizes[] = {{640, 480}, {1280, 720}, {1920, 1080}};
  std::printf("AnalyseFrame vs. one frame copy (sampling 8x8, learning on, every frame analysed;\n"
              "median of %d repetitions)\n\n", kRepetitions);
  std::printf("%-11s %12s %10s %7s %15s %7s %12s\n", "resolution", "analyse ns", "copy ns", "ratio", "copy by turns",
              "ratio", "allocations");
  double ratio720 = 0;
  uint64_t allocations = 0;
  bool allAnalysed = true;
  for (const Size& s : sizes) {
    const Result r = Measure(s.w, s.h);
    const double ratio = r.ratio;
    if (s.w == 1280) ratio720 = ratio;
    allocations += r.allocations;
    allAnalysed &= r.allAnalysed;
    char name[16];
    std::snprintf(name, sizeof name, "%dx%d", s.w, s.h);
    std::printf("%-11s %12.0f %10.0f %7.2f %15.0f %7.2f %12llu\n", name, r.analyseNs, r.copyNs, ratio, r.pairCopyNs,
                r.pairRatio,
                static_cast<unsigned long long>(r.allocations));
  }
  std::printf("\nheap allocations while analysing: %llu\n", static_cast<unsigned long long>(allocations));
  if (!allAnalysed) std::printf("warning: not every timed frame was analysed\n");
  std::printf("ratio 1280x720 analyse/copy: %.2f\n", ratio720);

  std::printf("\nWith a door zone (0.2,0.1,0.6,0.8): no door direction against one (median of %d\n"
              "repetitions, timed by turns)\n\n", kRepetitions);
  std::printf("%-11s %14s %16s %7s\n", "resolution", "no direction ns", "direction ns", "ratio");
  for (const Size& s : sizes) {
    const DirectionCost c = MeasureDirectionCost(s.w, s.h);
    char name[16];
    std::snprintf(name, sizeof name, "%dx%d", s.w, s.h);
    std::printf("%-11s %14.0f %16.0f %7.3f\n", name, c.plainNs, c.directionNs, c.ratio);
  }
  return allocations == 0 && allAnalysed ? 0 : 1;
}
