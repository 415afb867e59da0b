#pragma once
// qelvane-watch --mqtt: the run's alarm cycles published as the window publishes them, so
// an automation can be tried on recorded footage. Its "online" and "offline" go to a topic
// of its own (the options say which): the window's entities stay available when it ends.
#include <mutex>
#include <string>

#include "AlarmCycle.h"
#include "DoorCount.h"
#include "MqttPublisher.h"
#include "WatchRun.h"

namespace qelvane {

class TWatchMqtt {
 public:
  // Directed: a door direction is set, so the door's counts are published, from 0 at the
  // start (the run has no record of the day).
  TWatchMqtt(const TMqttOptions& options, const std::string& camera, bool directed);
  // Hooks the run's alter events, snapshots and end to the cycles, at the run's times.
  void Attach(TRunOptions& run);
  // The run is over: a cycle still open ends, and what is queued is sent (at most `wait`).
  void Finish(std::chrono::milliseconds wait = std::chrono::seconds(5));

 private:
  // The frames' thread and the ticks' thread both raise alter events: the tracker is fed
  // under this lock.
  std::mutex FMutex;
  TMqttPublisher FPublisher;
  TAlarmCycleTracker FTracker;
  TDoorTally FDoorTally;
};

}  // namespace qelvane
