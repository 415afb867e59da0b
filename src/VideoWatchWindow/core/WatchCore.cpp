// Snapshot bursts: started on an alarm, paced by the tick, served by analysed frames.
#include "WatchCore.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "JpegFile.h"

namespace qelvane {

void TWatchCore::StartTake() {
  std::lock_guard<std::mutex> burst(FBurstLock);
  // A burst starts only from plain watching; a second StartTake during a burst is ignored and
  // keeps its position.
  if (FWatchState != wsWatch) return;
  SetCaption(Text() + " 连拍 张数:" + std::to_string(FTakeCount) + " 时间间隔:" + std::to_string(FTakeTime));
  FWatchState = wsTake;
  FTakePos = 0;
  // Tick count preset to the interval in hundreds of ms, so the first TickBurst already passes the
  // interval: FTakeTime 2000 gives 20, the tick makes it 21, and 2100 ≥ 2000 raises the first
  // request at once.
  FTimeTick = FTakeTime / 100;
}

void TWatchCore::StopTake() {
  std::lock_guard<std::mutex> burst(FBurstLock);
  // Sets wsWatch whatever the state was and leaves FDoTake alone, so a request already raised is
  // still served by TakeSnapshot.
  FWatchState = wsWatch;
  SetCaption(Text());
}

void TWatchCore::SetTakePos(int value) {
  std::lock_guard<std::mutex> burst(FBurstLock);
  FTakePos = value;
}

void TWatchCore::SetTimeTick(int value) {
  std::lock_guard<std::mutex> burst(FBurstLock);
  FTimeTick = value;
}

void TWatchCore::TickBurst() {
  std::lock_guard<std::mutex> burst(FBurstLock);
  // While a request waits for a frame, ticks are not counted, so the next interval begins only
  // after the request is raised again from zero.
  if (FWatchState != wsTake || FDoTake) return;
  ++FTimeTick;
  // FTakeTime 1500 raises a request every 15 ticks; a time of 0 or less raises one on every tick
  // that finds no request pending.
  if (FTimeTick * 100 < FTakeTime) return;
  FDoTake = true;
  FTimeTick = 0;
  const int count = FTakeCount, time = FTakeTime;
  std::string caption = Text();
  // Pictures left after the one now requested: count 5 with FTakePos 1 shows 3.
  caption += count <= 0 ? std::string(" 连拍 张数:不限 ") : " 连拍 张数:" + std::to_string(count - FTakePos - 1);
  caption += time <= 0 ? std::string(" 时间间隔:连续") : " 时间间隔:" + std::to_string(time / 1000) + "秒";
  SetCaption(caption);
}

void TWatchCore::TakeSnapshot(TBitmap& newest) {
  {
    std::lock_guard<std::mutex> burst(FBurstLock);
    // The request is cleared first so the tick can start counting the next interval while this
    // picture is written.
    FDoTake = false;
    ++FTakePos;
    TWatchState taking = wsTake;
    // The last picture of a counted burst returns to watching, but only if the state is still
    // wsTake; a count of 0 or less runs until StopTake.
    if (FTakeCount > 0 && FTakePos >= FTakeCount && FWatchState.compare_exchange_strong(taking, wsWatch))
      SetCaption(Text());
  }
  // The file is written outside the lock: the tick never waits for a disk.
  std::string error;
  // The name carries the moment of writing, not the moment of the request.
  const std::string file = SnapshotFileName(TimeStamp());
  if (WriteJpegFile(file, newest, FCompressionQuality, error)) {
    ++FSnapshotsWritten;
    if (FSnapshotWrittenEvent) FSnapshotWrittenEvent(file);
    return;
  }
  // FLastSnapshotError is read by the other thread, so it changes under FTextLock.
  std::lock_guard<std::mutex> lock(FTextLock);
  FLastSnapshotError = error;
  ++FSnapshotFailures;
}

std::string TWatchCore::FileBaseName(const std::string& name) {
  // The last dot or slash decides: "clip.avi" gives "clip", while "a.b/c" finds the slash and
  // gives an empty name.
  const size_t at = name.find_last_of("./");
  if (at == std::string::npos || name[at] != '.') return {};
  return name.substr(0, at);
}

std::string TWatchCore::SnapshotFileName(const std::string& stamp) const {
  const std::string file = RecordFile();
  const size_t slash = file.find_last_of('/');
  // The folder keeps its slash: "/rec/day.avi" gives "/rec/" + "day" + stamp + ".jpg"; a record
  // file without an extension yields just the folder and the stamp.
  const std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  return folder + FileBaseName(name) + stamp + ".jpg";
}

std::string TWatchCore::TimeStamp() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  // Milliseconds come from the same now as the seconds, so the two parts of the stamp agree.
  const int millis = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[96];  // room for any int the fields could hold
  std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d-%03d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis);
  return text;
}

std::string TWatchCore::Text() const {
  std::lock_guard<std::mutex> lock(FTextLock);
  return FText;
}
void TWatchCore::SetText(const std::string& value) {
  std::lock_guard<std::mutex> lock(FTextLock);
  FText = value;
}
std::string TWatchCore::Caption() const {
  std::lock_guard<std::mutex> lock(FTextLock);
  return FCaption;
}
void TWatchCore::SetCaption(const std::string& value) {
  std::lock_guard<std::mutex> lock(FTextLock);
  FCaption = value;
}
std::string TWatchCore::RecordFile() const {
  std::lock_guard<std::mutex> lock(FTextLock);
  return FRecordFile;
}
void TWatchCore::SetRecordFile(const std::string& value) {
  std::lock_guard<std::mutex> lock(FTextLock);
  FRecordFile = value;
}
std::string TWatchCore::LastSnapshotError() const {
  std::lock_guard<std::mutex> lock(FTextLock);
  return FLastSnapshotError;
}

}  // namespace qelvane
