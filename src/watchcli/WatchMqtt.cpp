/*
 * Feeds a watch run's alter events, snapshots and end into the alarm-cycle tracker, whose listener
 * is the MQTT publisher. The constructor links tracker and publisher and starts the publisher.
 * Attach installs the run's hooks, each running under one mutex. Finish stops the tracker, waits
 * for queued messages and then stops the publisher.
 */
#include "WatchMqtt.h"

#include <cstdio>
#include <ctime>

namespace qelvane {

TWatchMqtt::TWatchMqtt(const TMqttOptions& options, const std::string& camera, bool directed) : FPublisher(options) {
  FPublisher.SetCamera(camera);
  FTracker.SetCamera(camera);
  FTracker.AddListener(&FPublisher);
  if (directed) {
    FDoorTally.Start(std::time(nullptr), {});
    FPublisher.SetDoorCount(FDoorTally.Count());
  }
  FPublisher.Start();
}

void TWatchMqtt::Attach(TRunOptions& run) {
  run.OnAlterChange = [this](TAlterState state, double rate, TWallTime at, std::optional<TDoorPassage> passage) {
    std::lock_guard lock(FMutex);
    // The passage is handed over before the state change it belongs to, and is cleared again when
    // none comes.
    FTracker.SetPassage(passage);
    FTracker.AlterChanged(state, rate, at);
    if (!passage) return;
    FDoorTally.Add(*passage, std::chrono::system_clock::to_time_t(at));
    FPublisher.SetDoorCount(FDoorTally.Count());
  };
  run.OnSnapshot = [this](const std::string& file) {
    std::lock_guard lock(FMutex);
    FTracker.SnapshotWritten(file);
  };
  run.OnEnd = [this](TWallTime at) {
    std::lock_guard lock(FMutex);
    FTracker.Stopped(at);
  };
}

void TWatchMqtt::Finish(std::chrono::milliseconds wait) {
  {
    std::lock_guard lock(FMutex);
    FTracker.Stopped();
  }
  if (!FPublisher.WaitSent(wait))
    std::fprintf(stderr, "qelvane-watch: not every event reached the MQTT broker before the end\n");
  FPublisher.Stop();
}

}  // namespace qelvane
