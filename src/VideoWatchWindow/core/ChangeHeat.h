#pragma once
// Where the picture changes: for every sample point, how often it changed beyond its
// learned noise (the test the rate uses), with a memory of about an hour, kept apart for
// the frames of a change (a run timed by the alarm machine, or large enough that it could
// have been) and those of the quiet scene. The recent frames of both kinds are kept too,
// point by point, so that the rates of any rectangle of the grid can be read back: what a
// zone drawn there would have seen. Plain C++, like the rest of the core.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace qelvane {

// The sample points the heat is kept on: those the analysis samples (the whole picture, or
// the door zone), Columns across and Rows down from (X0, Y0), X and Y pixels apart, on
// frames of W x H.
struct THeatGrid {
  int W = 0, H = 0, X = 1, Y = 1;
  int X0 = 0, Y0 = 0, Columns = 0, Rows = 0;
  int Points() const { return Columns * Rows; }
  bool operator==(const THeatGrid&) const = default;
};

// A rectangle of grid points: columns [C0, C1) and rows [R0, R1).
struct TGridRect {
  int C0 = 0, R0 = 0, C1 = 0, R1 = 0;
  int Points() const { return C1 > C0 && R1 > R0 ? (C1 - C0) * (R1 - R0) : 0; }
  bool operator==(const TGridRect&) const = default;
};

enum class THeatKind : uint8_t { Change, Quiet };

// The heat as the preview paints it: per point, row after row, the share of each kind's
// frames (weighed by their age) in which it changed, 0 to 1.
struct THeatPicture {
  THeatGrid Grid;
  std::vector<float> Change, Quiet;
  bool Empty() const { return Change.empty(); }
};

class TChangeHeat {
 public:
  // The time in which a frame's weight falls to 1/e.
  static constexpr double kMemorySeconds = 3600.0;
  // The frames kept point by point: the last change frames, and quiet frames at most five a
  // second (so the quiet scene of the last 5 minutes or more).
  static constexpr size_t kKeptChangeFrames = 1500;
  static constexpr size_t kKeptQuietFrames = 1500;
  static constexpr double kQuietKeptEvery = 0.2;
  // Memory for the kept frames of each kind at most: a fine grid over a large picture
  // (1 px apart on 1920 x 1080, 260 KB a frame) keeps fewer of them, not 780 MB; still
  // 25 s of quiet at five a second and the last few changes.
  static constexpr size_t kKeptBytes = size_t{32} << 20;
  // The memory the kept frames take, both kinds.
  size_t KeptBytes() const { return (FKept[0].Bits.capacity() + FKept[1].Bits.capacity()) * sizeof(uint64_t); }
  // Stream time counted for one frame at most, so that a pause in the frames is no quiet.
  static constexpr double kLongestFrameGap = 1.0;

  // Starts afresh on a grid (a new zone, frame size or spacing); an empty one keeps nothing.
  void Reset(const THeatGrid& grid);
  const THeatGrid& Grid() const { return FGrid; }

  // One analysed frame at stream time `time` (seconds). `changed` holds Grid().Points()
  // bytes, row after row, non-zero where the point changed; `any`: whether one did (a frame
  // with none is not read). A change frame with `newRun` begins another change run.
  void Add(THeatKind kind, double time, const uint8_t* changed, bool any, bool newRun);

  // A point that changed in more than this share of all frames changes all the time (a
  // screen, a plant in a draught): it tells nothing of whether people came.
  static constexpr double kBusyShare = 0.25;
  // How many of the frame's changed points change only now and then (not all the time):
  // what a person moving brings, whatever the threshold. `changed` as in Add.
  int SteadyChanged(const uint8_t* changed, bool any) const;
  // The steady changed points from which a frame is one of a change: a person moving, even
  // where the threshold is set too high for them, not the sensor's noise.
  int LeastSteadyChange() const { return std::max(6, FGrid.Points() / 150); }

  THeatPicture Picture() const;
  // Stream seconds of each kind's frames seen since the reset (not aged), and the change
  // runs begun since.
  double Seconds(THeatKind kind) const { return FSeconds[Index(kind)]; }
  int Runs() const { return FRuns; }

  // The rates (percent of the rectangle's points) of the kept quiet frames, in `rect`.
  std::vector<double> QuietRates(const TGridRect& rect) const;
  // For each change run kept (the oldest may have lost its first frames), the rate it held
  // in `rect`: the median of its frames'.
  std::vector<double> RunLevels(const TGridRect& rect) const;

 private:
  static size_t Index(THeatKind kind) { return kind == THeatKind::Change ? 0 : 1; }
  // Of the `wanted` frames, those kept on `grid` within kKeptBytes.
  static size_t KeptFrames(const THeatGrid& grid, size_t wanted);
  // The weight of a frame at `time`, growing with it, so that older frames weigh less in
  // the sums; the sums are scaled down now and then to keep the numbers small.
  double Weight(double time);

  // Frames kept point by point, one bit a point; a frame with no change keeps no bits.
  struct TKept {
    size_t Capacity = 0;
    size_t Next = 0, Size = 0;
    std::vector<uint64_t> Bits;      // Capacity frames of Words each
    std::vector<uint8_t> Any;        // whether the frame has bits
    std::vector<uint32_t> Run;       // the change run of each frame
    void Reset(size_t capacity, size_t words);
    void Push(const uint8_t* changed, int points, bool any, uint32_t run, size_t words);
  };
  // How many of the frame's changed points lie in the rect.
  int CountIn(const TKept& kept, size_t frame, const TGridRect& rect) const;

  THeatGrid FGrid;
  size_t FWords = 0;  // 64-bit words a kept frame takes
  std::vector<double> FSums[2];  // per point, the weights of the frames it changed in
  double FFrames[2] = {0, 0};    // the weights of all frames of the kind
  double FSeconds[2] = {0, 0};
  double FBase = 0;              // the stream time of weight 1
  double FLastTime = -1;
  double FLastQuietKept = -1e300;
  bool FStarted = false;
  int FRuns = 0;
  TKept FKept[2];
};

}  // namespace qelvane
