#pragma once
// The detection core with the watch control's snapshot bursts: the take request served
// by the next analysed frame, the burst's pacing on the tick, and the JPEG file of each
// picture. Still free of any toolkit, so the command-line companion takes pictures too.
// Texts are UTF-8.
//
// Threads: StartTake, StopTake and TickBurst run on the user-interface thread, TakeSnapshot
// on the frame thread. A burst's state, its take request, its picture count and its tick
// count change together under one lock, so neither thread sees a mix of old and new (a
// tick between "request served" and "burst ended" would ask for a picture too many).
#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "DetectionCore.h"

namespace qelvane {

class TWatchCore : public TDetectionCore {
 public:
  // Starts a burst; only while watching.
  void StartTake() override;
  // Ends a burst; a request already raised is still served.
  void StopTake();
  // The burst pacing of the tick: raises a request when the interval has passed.
  void TickBurst();

  // The name without its extension; empty when the name has none.
  static std::string FileBaseName(const std::string& name);
  // Folder and base name of `RecordFile`, then the stamp and ".jpg".
  std::string SnapshotFileName(const std::string& stamp) const;
  // The current local time as "yyyymmdd-hhmmss-zzz".
  static std::string TimeStamp();

  std::string Text() const;
  void SetText(const std::string& value);
  std::string Caption() const;
  void SetCaption(const std::string& value);
  std::string RecordFile() const;
  void SetRecordFile(const std::string& value);
  // Pictures in a burst (0 or less: until StopTake) and the time between them in ms.
  int TakeCount() const { return FTakeCount; }
  void SetTakeCount(int value) { FTakeCount = value; }
  int TakeTime() const { return FTakeTime; }
  void SetTakeTime(int value) { FTakeTime = value; }
  // Pictures taken in the current burst (the watch control's timed recording reuses it).
  int TakePos() const { return FTakePos; }
  void SetTakePos(int value);
  // Ticks since the last request of a burst, or since a timed recording started.
  int TimeTick() const { return FTimeTick; }
  void SetTimeTick(int value);
  int CompressionQuality() const { return FCompressionQuality; }
  // Quality outside 1 … 100 is clamped into it.
  void SetCompressionQuality(int value) { FCompressionQuality = value < 1 ? 1 : value > 100 ? 100 : value; }

  // Pictures that could not be written, and why the last one failed; the analysis goes
  // on regardless.
  int SnapshotFailures() const { return FSnapshotFailures; }
  std::string LastSnapshotError() const;
  int SnapshotsWritten() const { return FSnapshotsWritten; }
  // Called on the frame thread after each picture written, with its file. Assign before
  // frames flow.
  std::function<void(const std::string& File)> FSnapshotWrittenEvent;

 protected:
  void TakeSnapshot(TBitmap& newest) override;

 private:
  // The burst: FWatchState's wsTake, FDoTake, FTakePos and FTimeTick change under it.
  // Taken before FTextLock when both are needed.
  mutable std::mutex FBurstLock;
  std::atomic<int> FTakeCount{0};
  std::atomic<int> FTakePos{0};
  std::atomic<int> FTakeTime{0};
  std::atomic<int> FTimeTick{0};
  std::atomic<int> FCompressionQuality{100};
  mutable std::mutex FTextLock;  // text, caption, file name and error: both threads
  std::string FText, FCaption, FRecordFile, FLastSnapshotError;
  std::atomic<int> FSnapshotFailures{0};
  std::atomic<int> FSnapshotsWritten{0};
};

}  // namespace qelvane
