#pragma once
// Prunes the snapshot folder off the user-interface thread: at start, every hour, when a
// rule changes, and when a change is found on a nearly full disk, before the alarm's
// pictures are taken. One run at a time; the result comes back on the window's thread.
#include <QObject>
#include <QTimer>

#include <functional>
#include <future>
#include <string>
#include <utility>

#include "AlarmCycle.h"
#include "SnapshotPruning.h"

namespace qelvane {

class TSnapshotJanitor : public QObject, public IAlarmCycleListener {
 public:
  // RecordFile gives the watch control's record file as it is at the moment of a run.
  TSnapshotJanitor(std::function<std::string()> RecordFile, std::function<void(const TPruneResult&)> Done,
                   QObject* Parent = nullptr);
  // Waits for a run under way.
  ~TSnapshotJanitor() override;

  void SetRules(const TPruneRules& Rules) { FRules = Rules; }
  const TPruneRules& Rules() const { return FRules; }
  // Starts a run unless nothing is to be kept from filling; asked during a run, another
  // follows it (the rules may have changed).
  void Prune();
  bool Running() const { return FRunning; }
  // What a run under Rules would remove now, on this thread, nothing removed: the count a
  // question gives before a new rule.
  TPruneResult Plan(const TPruneRules& Rules) const;

  void CycleFound(const TAlarmCycle&) override;

 private:
  // The folder and the stem of the record file as it is now.
  std::pair<std::filesystem::path, std::string> Folder() const;
  const std::function<std::string()> FRecordFile;
  const std::function<void(const TPruneResult&)> FDone;
  TPruneRules FRules;
  QTimer FHourly;
  bool FRunning = false;
  bool FAgain = false;
  std::future<void> FRun;
};

}  // namespace qelvane
