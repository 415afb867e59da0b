#pragma once
// Writes the visits into the record on a thread of its own. The window's thread only
// appends to a queue: a slow or full disk costs a report, never a frozen window. Keeps the
// record to its retention, pruned as it opens and once a day after.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "AlarmCycle.h"
#include "VisitStore.h"

namespace qelvane {

class TVisitWriter : public IAlarmCycleListener {
 public:
  // Told on the writer's thread, once per run of failures (the first failure after a
  // success, or the file that cannot be opened), with what went wrong.
  using TErrorHandler = std::function<void(const std::string& Error)>;

  // RetentionDays 0 keeps every visit.
  TVisitWriter(std::string Path, int RetentionDays, TErrorHandler OnError);
  // Writes what is queued, then ends the thread.
  ~TVisitWriter() override;
  TVisitWriter(const TVisitWriter&) = delete;
  TVisitWriter& operator=(const TVisitWriter&) = delete;

  // Only a cycle that reached the alarm is queued.
  void CycleEnded(const TAlarmCycle& Cycle) override;
  void Append(TVisit Visit);
  // Takes effect with the next prune, which it brings forward.
  void SetRetentionDays(int Days);
  // Blocks until everything queued so far is written or has failed (tests, shutdown).
  void Flush();

  // More than this waiting for a disk that does not answer, and the newest are dropped.
  static constexpr size_t kMaxQueued = 10000;

 private:
  void Run();
  void Report(const std::string& Error);

  const std::string FPath;
  const TErrorHandler FOnError;
  std::mutex FLock;
  std::condition_variable FWake, FIdle;
  std::deque<TVisit> FQueue;
  int FRetentionDays;
  bool FPruneDue = true;
  bool FStop = false;
  bool FBusy = false;
  bool FFailing = false;
  std::thread FThread;
};

}  // namespace qelvane
