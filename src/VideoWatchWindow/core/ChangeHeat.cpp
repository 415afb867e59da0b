/*
 * Keeps per-point change frequencies for change frames and quiet frames, each weighted by an
 * exponential of stream time so that frames an hour older weigh 1/e as much. Add sums each changed
 * point's weight and the kind's total weight, and pushes the frame's bits into a fixed ring of
 * recent frames. Picture divides the two sums. SteadyChanged filters the changed points against
 * the busy share. QuietRates and RunLevels read the rings back for any grid rectangle. Reset must
 * come first: it sizes the sums and rings for the grid.
 */
#include "ChangeHeat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace qelvane {

namespace {

// Past this weight the sums are scaled down: a day and more of frames stays far from the
// range of a double.
constexpr double kRescaleAbove = 1e9;

// Takes its own copy, since nth_element reorders it; for an even count it returns the upper of the
// two middle values (4 values: index 2).
double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  const size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
  return values[middle];
}

// Calls `f(i)` for each non-zero byte of `changed`; most are zero, and are skipped eight at
// a time.
template <typename F>
void ForEachChanged(const uint8_t* changed, int points, F f) {
  int i = 0;
  for (; i + 8 <= points; i += 8) {
    uint64_t word;
    std::memcpy(&word, changed + i, 8);
    // Eight zero bytes read as one word are zero together, so the whole group is skipped.
    if (word == 0) continue;
    for (int j = i; j < i + 8; ++j)
      if (changed[j]) f(j);
  }
  for (; i < points; ++i)
    if (changed[i]) f(i);
}

}  // namespace

void TChangeHeat::TKept::Reset(size_t capacity, size_t words) {
  // A grid with no points gives zero words and keeps no frames.
  Capacity = words > 0 ? capacity : 0;
  Next = Size = 0;
  // All at once: the frame thread allocates nothing while frames come.
  Bits.assign(Capacity * words, 0);
  // assign keeps the capacity of a larger earlier grid; shrinking releases it, and KeptBytes
  // reports capacity.
  Bits.shrink_to_fit();
  Any.assign(Capacity, 0);
  Run.assign(Capacity, 0);
}

void TChangeHeat::TKept::Push(const uint8_t* changed, int points, bool any, uint32_t run, size_t words) {
  if (Capacity == 0) return;
  Any[Next] = any;
  Run[Next] = run;
  // A frame without changes leaves its old bits in the slot; Any = 0 stops CountIn from reading
  // them.
  if (any) {
    uint64_t* out = Bits.data() + Next * words;
    std::memset(out, 0, words * sizeof(uint64_t));
    ForEachChanged(changed, points, [out](int i) { out[i >> 6] |= uint64_t{1} << (i & 63); });
  }
  Next = (Next + 1) % Capacity;
  // A ring: Next wraps at Capacity, and Size stops growing there, so the oldest frame is
  // overwritten.
  Size = std::min(Size + 1, Capacity);
}

void TChangeHeat::Reset(const THeatGrid& grid) {
  FGrid = grid;
  const size_t points = static_cast<size_t>(std::max(grid.Points(), 0));
  // One bit a point, rounded up to whole words: 100 points take 2 words.
  FWords = (points + 63) / 64;
  for (std::vector<double>& sums : FSums) sums.assign(points, 0.0);
  FFrames[0] = FFrames[1] = 0;
  FSeconds[0] = FSeconds[1] = 0;
  FBase = 0;
  FLastTime = -1;
  // Far in the past, so the first quiet frame is always kept.
  FLastQuietKept = -1e300;
  FStarted = false;
  FRuns = 0;
  FKept[0].Reset(KeptFrames(grid, kKeptChangeFrames), FWords);
  FKept[1].Reset(KeptFrames(grid, kKeptQuietFrames), FWords);
}

size_t TChangeHeat::KeptFrames(const THeatGrid& grid, size_t wanted) {
  const size_t points = static_cast<size_t>(std::max(grid.Points(), 0));
  const size_t frameBytes = (points + 63) / 64 * sizeof(uint64_t);
  // Example: a 1920 × 1080 grid has 2,073,600 points, which is 32,400 words or 259,200 bytes a
  // frame; 32 MiB holds 129 of them.
  return frameBytes > 0 ? std::min(wanted, kKeptBytes / frameBytes) : wanted;
}

double TChangeHeat::Weight(double time) {
  if (!FStarted) {
    FStarted = true;
    FBase = time;
    FLastTime = time;
  }
  // A stream that starts again (another camera run, a clip played again) goes on from here.
  if (time < FLastTime) FBase -= FLastTime - time;
  double weight = std::exp((time - FBase) / kMemorySeconds);
  // Dividing sums and frame weights by the same factor leaves every share unchanged. This happens
  // after about 3600 × ln 1e9 ≈ 74,600 s of stream time.
  if (weight > kRescaleAbove) {
    for (size_t k = 0; k < 2; ++k) {
      for (double& sum : FSums[k]) sum /= weight;
      FFrames[k] /= weight;
    }
    FBase = time;
    weight = 1.0;
  }
  return weight;
}

void TChangeHeat::Add(THeatKind kind, double time, const uint8_t* changed, bool any, bool newRun) {
  const int points = FGrid.Points();
  if (points <= 0) return;
  const size_t k = Index(kind);
  // The first frame counts no time; later gaps are capped at kLongestFrameGap. FLastTime is set
  // only after Weight, which needs the old value to spot a backward jump.
  const double gap = FStarted ? std::clamp(time - FLastTime, 0.0, kLongestFrameGap) : 0.0;
  const double weight = Weight(time);
  FLastTime = time;
  FSeconds[k] += gap;
  FFrames[k] += weight;
  // The very first change frame opens run 1 even without newRun.
  if (kind == THeatKind::Change && (newRun || FRuns == 0)) ++FRuns;
  if (any) {
    double* sums = FSums[k].data();
    ForEachChanged(changed, points, [sums, weight](int i) { sums[i] += weight; });
  }
  if (kind == THeatKind::Change) {
    FKept[k].Push(changed, points, any, static_cast<uint32_t>(FRuns), FWords);
  } else if (time - FLastQuietKept >= kQuietKeptEvery || time < FLastQuietKept) {
    FLastQuietKept = time;
    FKept[k].Push(changed, points, any, 0, FWords);
  }
}

int TChangeHeat::SteadyChanged(const uint8_t* changed, bool any) const {
  const int points = FGrid.Points();
  if (!any || points <= 0) return 0;
  // A changed point counts as steady when its weighted changes of both kinds are at most 25 % of
  // all frame weight: with a total of 100, a point summing 20 counts and one summing 30 does not.
  const double busy = kBusyShare * (FFrames[0] + FFrames[1]);
  const double* change = FSums[0].data();
  const double* quiet = FSums[1].data();
  int count = 0;
  ForEachChanged(changed, points, [&](int i) { count += change[i] + quiet[i] <= busy; });
  return count;
}

THeatPicture TChangeHeat::Picture() const {
  THeatPicture picture;
  picture.Grid = FGrid;
  std::vector<float>* shares[2] = {&picture.Change, &picture.Quiet};
  for (size_t k = 0; k < 2; ++k) {
    shares[k]->resize(FSums[k].size());
    for (size_t i = 0; i < FSums[k].size(); ++i)
      (*shares[k])[i] = FFrames[k] > 0 ? static_cast<float>(FSums[k][i] / FFrames[k]) : 0.0f;
  }
  return picture;
}

int TChangeHeat::CountIn(const TKept& kept, size_t frame, const TGridRect& rect) const {
  if (!kept.Any[frame]) return 0;
  const uint64_t* bits = kept.Bits.data() + frame * FWords;
  int count = 0;
  for (int r = rect.R0; r < rect.R1; ++r)
    for (int c = rect.C0; c < rect.C1; ++c) {
      const int i = r * FGrid.Columns + c;
      // Point i sits in word i >> 6 at bit i & 63: point 130 is bit 2 of word 2.
      count += static_cast<int>((bits[i >> 6] >> (i & 63)) & 1u);
    }
  return count;
}

std::vector<double> TChangeHeat::QuietRates(const TGridRect& rect) const {
  std::vector<double> rates;
  const TKept& kept = FKept[Index(THeatKind::Quiet)];
  const int points = rect.Points();
  if (points == 0) return rates;
  rates.reserve(kept.Size);
  // Rates come in ring slot order, which is not time order once the ring has wrapped.
  for (size_t f = 0; f < kept.Size; ++f) rates.push_back(100.0 * CountIn(kept, f, rect) / points);
  return rates;
}

std::vector<double> TChangeHeat::RunLevels(const TGridRect& rect) const {
  std::vector<double> levels;
  const TKept& kept = FKept[Index(THeatKind::Change)];
  const int points = rect.Points();
  if (points == 0) return levels;
  std::map<uint32_t, std::vector<double>> runs;
  // The map groups frames by run number, so the levels come out in ascending run order. A run
  // whose frames held 10, 30 and 20 % gives 20.
  for (size_t f = 0; f < kept.Size; ++f) runs[kept.Run[f]].push_back(100.0 * CountIn(kept, f, rect) / points);
  for (auto& [run, rates] : runs) levels.push_back(Median(std::move(rates)));
  return levels;
}

}  // namespace qelvane
