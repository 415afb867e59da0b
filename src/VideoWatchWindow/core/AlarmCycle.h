#pragma once
// One alarm cycle as the program's neighbours see it: the visit history keeps the cycles
// that reached the alarm, the message publisher reports each step of every cycle. Plain
// C++; times on the system clock.
//
// Threads: a tracker is fed on one thread (the user-interface thread of the window, the
// main thread of the command-line companion) and calls its listeners there.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DetectionCore.h"

namespace qelvane {

using TWallTime = std::chrono::system_clock::time_point;

// Seconds since 1970 with their fraction, as messages carry times.
double UnixSeconds(TWallTime t);

// Whether the alarm's greeting was played, and why not.
enum class TGreetingOutcome : uint8_t {
  Pending,              // no alarm yet
  Played,               // the greeting (or the chosen alert sound) started playing
  Silent,               // the sound choice is "none", or the greeting is muted
  OutsideOpeningHours,  // the alarm came while the shop was closed
  Failed,               // the sound could not be played
};
// "pending", "played", "silent", "closed", "failed": stable words for files and messages.
const char* GreetingName(TGreetingOutcome g);

struct TAlarmCycle {
  std::string Id;                  // unique among the cycles of one machine
  std::string Camera;              // the watched camera's name, or the played file's
  TWallTime Found;                 // the change was found: the cycle began
  std::optional<TWallTime> Alarm;  // the alarm was raised
  std::optional<TWallTime> End;    // the cycle ended (or was cut off by a stop)
  // Change rates in percent, each as shown (RoundedRate): the one at the alarm, which the
  // event list's alarm line shows, and the highest of the whole cycle.
  std::optional<double> AlarmRate;
  double PeakRate = 0.0;
  bool Zone = false;               // a door zone limited the detection
  TGreetingOutcome Greeting = TGreetingOutcome::Pending;
  std::string GreetingError;       // for Failed: why, in the sound system's words
  std::vector<std::string> Snapshots;  // files written during the cycle, oldest first
  // The way through the door, decided at the alarm; none while no door direction is set.
  std::optional<TDoorPassage> Passage;

  // Only a cycle that reached the alarm is a visit; a change that went away is not.
  bool IsVisit() const { return Alarm.has_value(); }
};

// What happens to a cycle, step by step. Every call gets the cycle as it stands then.
class IAlarmCycleListener {
 public:
  virtual ~IAlarmCycleListener() = default;
  virtual void CycleFound(const TAlarmCycle&) {}
  virtual void CycleAlarmed(const TAlarmCycle&) {}
  // After the alarm's greeting was decided (played, silent, closed or failed).
  virtual void CycleGreeted(const TAlarmCycle&) {}
  virtual void SnapshotWritten(const TAlarmCycle&, const std::string& /*file*/) {}
  virtual void CycleEnded(const TAlarmCycle&) {}
};

// Follows the alter states into cycles and tells its listeners.
class TAlarmCycleTracker {
 public:
  void AddListener(IAlarmCycleListener* listener);
  void RemoveListener(IAlarmCycleListener* listener);

  // Where the cycles are watched; taken up by the next cycle.
  void SetCamera(const std::string& name) { FCamera = name; }
  void SetZone(bool zone) { FZone = zone; }
  // The passage the next alarm carries (none: no door direction is set); give it before
  // the asAlter.
  void SetPassage(std::optional<TDoorPassage> passage) { FPassage = passage; }

  // asBegin opens a cycle, asAlter raises its alarm (rate: the rate at the alarm), asEnd
  // and asCancel end it; the others only count towards the peak rate.
  void AlterChanged(TAlterState state, double rate, TWallTime now = std::chrono::system_clock::now());
  // A rate seen while a cycle is open (the peak is kept).
  void RateSeen(double rate);
  // The outcome the sound player reported, or the reason none was played.
  void Greeted(TGreetingOutcome greeting, std::string error = {});
  // A snapshot outside a cycle belongs to none and is not reported.
  void SnapshotWritten(const std::string& file);
  // Watching stopped: an open cycle ends now.
  void Stopped(TWallTime now = std::chrono::system_clock::now());

  const std::optional<TAlarmCycle>& Current() const { return FCurrent; }

 private:
  template <typename Call>
  void Tell(Call call);
  void End(TWallTime now);

  std::vector<IAlarmCycleListener*> FListeners;
  std::optional<TAlarmCycle> FCurrent;
  std::string FCamera;
  bool FZone = false;
  std::optional<TDoorPassage> FPassage;
  uint64_t FCount = 0;
};

}  // namespace qelvane
