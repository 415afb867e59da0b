#pragma once
// Motion detection of the watch control: frame analysis on a sparse sampling grid with a
// learned noise level per sample point, and the alter (alarm) state machine with its
// trigger, hold and lock times. Plain C++: no toolkit, no media framework, so tests,
// benchmarks and the command-line companion drive it with frames and ticks directly.
//
// Threads: AnalyseFrame and UpdateAlterState run on the thread that delivers frames, one
// frame at a time; TickAlterCounts and the setters run on the user-interface thread.
// Every field shared by both is an atomic, read and written whole. A change that spans
// several fields (a snapshot burst's state and its request) is made under one lock by
// whoever owns those fields (TWatchCore). The door zone is handed over under a small lock
// of its own and taken up by the frame thread at the next analysed frame.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "Bitmap.h"
#include "ChangeHeat.h"
#include "DetectionZone.h"
#include "DoorPassage.h"
#include "FrameFormat.h"

namespace qelvane {

enum TWatchState : uint8_t { wsStop, wsPause, wsWatch, wsRecord, wsPlayFile, wsTake };
enum TAlterState : uint8_t { asIdie, asBegin, asAlter, asEnd, asCancel, asLocked };

const char* WatchStateName(TWatchState s);
const char* AlterStateName(TAlterState s);

class TDetectionCore;
using TAlterChangeEvent = std::function<void(TAlterState AlterState)>;
using TVideoAlterEvent = std::function<void(TDetectionCore& Sender)>;

class TDetectionCore {
 public:
  TDetectionCore() = default;
  virtual ~TDetectionCore() = default;
  TDetectionCore(const TDetectionCore&) = delete;
  TDetectionCore& operator=(const TDetectionCore&) = delete;

  // The frame handler: once per delivered frame, on the delivering thread.
  void AnalyseFrame(double SampleTime, const uint8_t* Buffer, size_t BufferLen, const TFrameFormat& Format);
  // One step of the alter state machine; AnalyseFrame calls it after each analysed frame.
  void UpdateAlterState();
  // The alter counts' share of the 100 ms tick: each count at 0 or above goes up by 1, and
  // so does the time since the last frame the light-switch guard took. A compare-and-swap,
  // so a reset made meanwhile by the step is never undone.
  void TickAlterCounts();

  // Property setters with their rules.
  void SetSamplingFrameDistance(int v) { FSamplingFrameDistance = v <= 0 ? 1 : v; }
  void SetSamplingDistanceX(int v) { FSamplingDistanceX = v <= 0 ? 1 : v; }
  void SetSamplingDistanceY(int v) { FSamplingDistanceY = v <= 0 ? 1 : v; }
  void SetSamplingColorFluctuate(int v) { FSamplingColorFluctuate = v < 0 ? 0 : v; }
  void SetVideoAlterLimen(int v) { FVideoAlterLimen = v < 0 ? 0 : v; }
  void SetAlterTriggerTime(int v) { FAlterTriggerTime = v < 0 ? 0 : v; }
  void SetAlterDistanceTime(int v) { FAlterDistanceTime = v < 0 ? 0 : v; }
  void SetAlterLockedTime(int v) { FAlterLockedTime = v < 0 ? 0 : v; }
  void SetEnabledWatch(bool v) { FEnabledWatch = v; }
  bool EnabledWatch() const { return FEnabledWatch; }
  int SamplingFrameDistance() const { return FSamplingFrameDistance; }
  int SamplingDistanceX() const { return FSamplingDistanceX; }
  int SamplingDistanceY() const { return FSamplingDistanceY; }
  int SamplingColorFluctuate() const { return FSamplingColorFluctuate; }
  int VideoAlterLimen() const { return FVideoAlterLimen; }
  int AlterTriggerTime() const { return FAlterTriggerTime; }
  int AlterDistanceTime() const { return FAlterDistanceTime; }
  int AlterLockedTime() const { return FAlterLockedTime; }
  bool EnabledLearn() const { return LearnEnabled; }
  void SetEnabledLearn(bool v) { LearnEnabled = v; }
  double FrameDifference() const { return FFrameDifference; }
  TWatchState WatchState() const { return FWatchState; }
  void SetWatchState(TWatchState v) { FWatchState = v; }
  // Whether a snapshot is requested from the next analysed frame.
  bool TakeRequested() const { return FDoTake; }
  // Requests a snapshot from the next analysed frame (the burst pacing does, and tests).
  void RequestTake() { FDoTake = true; }
  // The learning map: the analysis keeps the levels at the sample points in a compact
  // array of its own and brings the map up to date when it is read. Read it between
  // frames (on the frame thread, or with no frames coming).
  const TBitmap& LearnMap() const;
  // The map to write levels into (tools and tests); they count from the next analysed frame.
  TBitmap& EditLearnMap();
  // Requests a rebuild of the reference and a cleared learning map at the next analysed frame.
  void RequestReset() { FFrameDifference = -1.0; }

  // Frames analysed since creation (for tools and tests; not part of the control's model).
  uint64_t AnalysedFrames() const { return FAnalysedFrames; }

  // --- The door zone (none: the whole picture, as designed) ---
  // Set on any thread; takes effect at the next analysed frame, which rebuilds the reference
  // and clears the learning map (as RequestReset does). The caller checks the zone with
  // CheckZone first; a zone holding no sample point on the frames that actually come is
  // analysed as rate 0 (see ZoneWithoutPoint). With a zone only the grid points inside it
  // are sampled and learn, and the raw rate is the share of those points that changed
  // (at most 100 %).
  void SetDetectionZone(const TDetectionZone& zone);
  void ClearDetectionZone();
  std::optional<TDetectionZone> DetectionZone() const;  // empty: the whole picture

  // --- The light-switch guard (0: off, as designed) ---
  // In percent of the (zone's) raw rate. A frame whose own change reaches it is taken for a
  // light switched on or off: its raw rate, or while a change is being timed (the reference
  // held since before it) the raw rate's rise since the frame before, so that a visitor
  // filling the zone bit by bit is no light. The reference is rebuilt from that frame, the
  // learned levels stay, the smoothed rate keeps its value and the alter state machine does
  // not step. Guarded frames at most kLightSettleTicks (half a second) apart are one light
  // change (the camera settling to the new light, a lamp flickering as it warms up, a
  // visitor crossing a zone drawn tight); its first frame raises FLightChangeEvent with its
  // raw rate. Any thread.
  static constexpr int kLightSettleTicks = 5;
  void SetLightGuard(int percent) { FLightGuard = percent < 0 ? 0 : percent; }
  int LightGuard() const { return FLightGuard; }
  uint64_t LightChanges() const { return FLightChanges; }  // light changes since creation
  bool LastFrameWasLightChange() const { return FLastFrameWasLightChange; }
  double LastRawRate() const { return FLastRawRate; }  // of the last analysed frame, before smoothing
  // Called on the frame thread at the first guarded frame of a light change, with that
  // frame's raw rate. Assign before frames flow.
  std::function<void(double RawRate)> FLightChangeEvent;

  // --- The door's direction (None: every alarm is a visitor, as designed) ---
  // With a zone and a direction the centre of the zone's changed points is followed from
  // the frame a change is found on to the alarm, and the alarm's passage decided from its
  // move (TPassageTracker). Any thread; taken up at the next analysed frame.
  void SetEntryDirection(TEntryDirection d) { FEntryDirection = d; }
  TEntryDirection EntryDirection() const { return FEntryDirection; }
  // The passage of the last alarm, decided before its asAlter event is raised: read it in
  // the alarm's handlers on the frame thread. Unknown without a zone or a direction.
  TDoorPassage Passage() const { return FPassage; }
  // The centre's moves behind the last decision (frame thread, or with no frames coming).
  const TPassageTracker& PassageTracker() const { return FPassageTracker; }

  // --- Where the picture changes ---
  // Every analysed frame that is neither a light change nor a rebuilt reference adds to the
  // change heat of the sampled points: as a change when the alarm machine times it (or it
  // raised the alarm), when its raw rate reached half the threshold, or when enough points
  // that do not change all the time changed (a person the threshold is set too high for);
  // as quiet when the machine is armed and idle otherwise; not at all while it holds or is
  // locked after an alarm. A new zone, frame size or spacing starts
  // it afresh. Any thread: these copy under a lock the frame thread takes once a frame.
  THeatPicture ChangeHeatPicture() const;
  TChangeHeat ChangeHeat() const;
  // Forgets the heat (another camera: what was seen of the last says nothing of it); the
  // next analysed frame starts it afresh on its grid.
  void ClearChangeHeat();

  // Whether the door zone holds no sample point on the frames and the grid of the last
  // analysed frame: nothing in it can be seen. Checked at each run's first analysed frame
  // (after a reset) and whenever the grid changes (frame size, spacings); each check that
  // finds none calls FZoneWithoutPointEvent on the frame thread with the frame's size and
  // the spacings. Assign before frames flow.
  bool ZoneWithoutPoint() const { return FZoneWithoutPoint; }
  std::function<void(int W, int H, int X, int Y)> FZoneWithoutPointEvent;

  // Whether an alarm starts a snapshot burst, or else the alarm recording.
  bool AlterTake() const { return FAlterTake; }
  void SetAlterTake(bool v) { FAlterTake = v; }
  bool AlterRecord() const { return FAlterRecord; }
  void SetAlterRecord(bool v) { FAlterRecord = v; }

  // What the analysis and the alarm machine hold now, read at the call (tools and tests).
  // Read it between frames, on the frame thread or with no frames coming: the bitmaps and
  // the smoothed rate belong to the frame thread; the counts are atomics. The two frame buffers take the frames by turns; the next
  // frame is compared with the odd one when OddComp is set, else with the even one.
  struct TView {
    const TBitmap& OddBitmap;
    const TBitmap& EvenBitmap;
    bool OddComp;
    int Interval;  // frames since the last analysed one
    double OldFrameDifference;
    int AlterTriggerTimerCount, AlterDistanceTimeCount, AlterLockedTimeCount;  // −1: not counting
    bool AlterDistanceEnabledWatch;  // armed: a change may start a cycle
    // The buffer the next frame is compared with.
    const TBitmap& Compared() const { return OddComp ? OddBitmap : EvenBitmap; }
  };
  TView View() const;

  // Frame buffer A, under its canvas lock: the newest analysed frame, and the picture a
  // host shows while no frames come.
  TBitmap& FrameBufferA() { return ODDBitmaps; }
  const TBitmap& FrameBufferA() const { return ODDBitmaps; }

  // Assign before frames flow; they are called on the delivering thread.
  TAlterChangeEvent FAlterChangeEvent;
  TVideoAlterEvent FVideoAlterEvent;

 protected:
  // The take request and the watch state: TWatchCore changes them together, under its lock.
  std::atomic<bool> FDoTake{false};
  std::atomic<TWatchState> FWatchState{wsStop};

  // Hooks of the watch control. Defaults keep the core usable alone.
  // Serves a snapshot request from the bitmap the newest frame was just copied into.
  virtual void TakeSnapshot(TBitmap& newest);
  // Starts a burst of snapshots (acts only while watching).
  virtual void StartTake() {}
  // Starts the alarm recording (acts only while watching).
  virtual void StartAlterRecord() {}
  // Asks the user-interface thread to play the alter sound file (message 5441).
  virtual void PostAlterSound() {}

 private:
  // Tests set internal phases through this seam of theirs (tests/detection_core_probe.h).
  friend struct TDetectionCoreProbe;

  // --- Frame analysis ---
  // Frame buffers A and B; A doubles as the picture the window shows while stopped.
  TBitmap ODDBitmaps, EVEBitmaps;
  std::atomic<bool> ODDComp{false};
  std::atomic<int> Interval{0};
  std::atomic<double> FFrameDifference{0.0};
  double FOldFrameDifference = 0.0;  // streaming thread only
  std::atomic<int> FSamplingFrameDistance{4};
  std::atomic<int> FSamplingDistanceX{8};
  std::atomic<int> FSamplingDistanceY{8};
  std::atomic<int> FSamplingColorFluctuate{20};
  std::atomic<bool> LearnEnabled{true};
  std::atomic<bool> FEnabledWatch{false};

  // --- Alter state machine (times and counts in 100 ms ticks) ---
  std::atomic<int> FVideoAlterLimen{10};
  std::atomic<int> FAlterTriggerTime{10};
  std::atomic<int> FAlterTriggerTimerCount{-1};
  std::atomic<int> FAlterDistanceTime{10};
  std::atomic<int> FAlterDistanceTimeCount{-1};
  std::atomic<int> FAlterLockedTime{10};
  std::atomic<int> FAlterLockedTimeCount{-1};
  std::atomic<bool> FAlterDistanceEnabledWatch{true};
  std::atomic<bool> FAlterTake{false};
  std::atomic<bool> FAlterRecord{false};

  void RaiseAlterChange(TAlterState s);
  // Takes up a zone set since the last analysed frame; true when one was (a reset is due).
  bool TakePendingZone();
  // Makes `reference` a copy of `newest`, whose canvas lock the caller holds.
  void RebuildReference(TBitmap& reference, const TBitmap& newest);
  // Clears every learned level.
  void ClearLearnMap(const TBitmap& like);
  // With `frame` given, converts it into `newest` band by band as the comparison goes.
  // Returns the raw rate.
  double CompareWithReference(TBitmap& newest, const TBitmap& reference, const uint8_t* frame = nullptr,
                              const TFrameFormat* format = nullptr);
  // The guard's decision on one analysed frame, on the change the frame itself brought
  // (`ownRate`); true when it was taken for a light change.
  bool GuardLight(double ownRate, double raw, TBitmap& newest, TBitmap& reference);

  // The sample points of a W × H frame with spacings X and Y that lie in the sampled
  // window [X0, Right) × [Y0, Bottom): the whole frame, or the door zone, whose first grid
  // column and row are X0 and Y0.
  struct TGrid {
    int W = 0, H = 0, X = 1, Y = 1;
    int X0 = 0, Y0 = 0, Right = 0, Bottom = 0;
    int PerRow() const { return GridPointsBefore(X0, Right, X); }
    int Rows() const { return GridPointsBefore(Y0, Bottom, Y); }
    bool operator==(const TGrid&) const = default;
  };
  TGrid GridOf(int W, int H, int X, int Y) const;
  // Checks the zone against the grid of this frame when a check is due or the grid changed.
  void CheckZoneGrid(const TGrid& grid);
  // A bitmap's bytes at the sample points, 4 a sample (blue, green, red and a byte that is
  // not used), grid row after grid row. The comparison reads these rather than whole rows
  // of the reference and the map, of which it uses one byte in eight.
  struct TSamples {
    TGrid Grid;
    uint64_t Generation = 0;  // of the bitmap they were taken from
    bool Valid = false;
    std::vector<uint8_t> Bytes;
  };
  static void Gather(const TBitmap& from, const TGrid& grid, std::vector<uint8_t>& into);
  void SyncLearnMap() const;

  mutable TBitmap MRKBitmap;
  TSamples FOddSamples, FEveSamples;  // of ODDBitmaps and EVEBitmaps
  TSamples FMapSamples;               // the learned levels at the sample points
  mutable bool FMapAhead = false;     // FMapSamples holds levels MRKBitmap has not got yet
  std::atomic<uint64_t> FAnalysedFrames{0};

  // The zone as last set (any thread, under FZoneLock) and as analysed (frame thread only).
  mutable std::mutex FZoneLock;
  std::optional<TDetectionZone> FZoneRequested;
  std::atomic<bool> FZonePending{false};
  std::optional<TDetectionZone> FZone;

  // The zone's check: due at the next analysed frame, the grid last checked (frame thread).
  bool FZoneCheckDue = false;
  TGrid FCheckedGrid;
  std::atomic<bool> FZoneWithoutPoint{false};

  // The reference of the next frame is the one of the last (a change is being timed).
  bool FReferenceHeld = false;  // frame thread only
  std::atomic<int> FLightGuard{0};
  std::atomic<uint64_t> FLightChanges{0};
  std::atomic<int> FLightSettleCount{-1};  // ticks since the last guarded frame; −1: long ago
  std::atomic<bool> FLastFrameWasLightChange{false};
  std::atomic<double> FLastRawRate{0.0};

  // The door's direction, and the change followed through its trigger time (frame thread).
  std::atomic<TEntryDirection> FEntryDirection{TEntryDirection::None};
  std::atomic<TDoorPassage> FPassage{TDoorPassage::Unknown};
  struct TChangeCentre {
    double X = 0, Y = 0;  // in shares of the zone
    long long Points = 0;
  };
  TChangeCentre FChange;  // of the last analysed frame
  TPassageTracker FPassageTracker;

  // The change heat, and what the frame thread gives it: the last frame's changed points
  // (one byte a sample point, written by the comparison), whether the step timed it, and
  // the kind of the frame before (a change frame after another kind begins a new run).
  mutable std::mutex FHeatLock;
  TChangeHeat FHeat;
  std::vector<uint8_t> FChanged;
  long long FChangedCount = 0;
  bool FStepTimed = false;
  bool FLastHeatWasChange = false;
  void AddToHeat(double SampleTime, double raw);
};

}  // namespace qelvane
