#pragma once
// Writes the visits into the record on a thread of its own. The window's thread only
// appends to a queue: a slow or full disk costs a report, never a frozen window. Keeps the
// record to its retention, pruned as it opens and once a day after. Visits that could not
// be written stay queued and are tried again after a pause; only what the bounded queue
// cannot hold is dropped, and counted.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "AlarmCycle.h"
#include "VisitStore.h"

namespace qelvane {

// The pause after a failed write before the queue is tried again: First, doubled after each
// further failure up to Longest. Longest is also the least time between two reports of
// dropped visits.
struct TWriteRetry {
  std::chrono::milliseconds First = std::chrono::seconds(1);
  std::chrono::milliseconds Longest = std::chrono::minutes(1);
};

class TVisitWriter : public IAlarmCycleListener {
 public:
  // Told on the writer's thread, once per run of failures (the first failure after a
  // success, or the file that cannot be opened), with what went wrong.
  using TErrorHandler = std::function<void(const std::string& Error)>;
  // Told how many visits were dropped since the last time: the first drop at once, on the
  // thread that appended it; later ones at most once per TWriteRetry::Longest, and the rest
  // when the record can be written again or the writer ends. Any thread.
  using TDropHandler = std::function<void(size_t Dropped)>;
  // Told on the writer's thread after visits went into the file (committed, so a reader
  // sees them now), with how many.
  using TWrittenHandler = std::function<void(size_t Written)>;
  // Told once, on the writer's thread, after its first run: the record opened, brought to
  // the current schema and pruned, or found unwritable (the error handler has said why).
  // What a reader then finds in the file is the record as the writer sees it.
  using TReadyHandler = std::function<void()>;

  // RetentionDays 0 keeps every visit.
  TVisitWriter(std::string Path, int RetentionDays, TErrorHandler OnError, TDropHandler OnDropped = nullptr,
               TWriteRetry Retry = {}, TWrittenHandler OnWritten = nullptr, TReadyHandler OnReady = nullptr);
  // Writes what is queued (one more try after a failure), then ends the thread.
  ~TVisitWriter() override;
  TVisitWriter(const TVisitWriter&) = delete;
  TVisitWriter& operator=(const TVisitWriter&) = delete;

  // Only a cycle that reached the alarm is queued.
  void CycleEnded(const TAlarmCycle& Cycle) override;
  void Append(TVisit Visit);
  // Takes effect with the next prune, which it brings forward.
  void SetRetentionDays(int Days);
  // Blocks until everything queued so far is written, or is held for a retry after a
  // failure (tests, shutdown).
  void Flush();
  // Visits waiting to be written, the batch being written included.
  size_t Queued();

  // Visits held while the record cannot be written; past this, new ones are dropped.
  static constexpr size_t kMaxQueued = 10000;

 private:
  using TClock = std::chrono::steady_clock;
  void Run();
  void Report(const std::string& Error);
  // Under FLock: the drops not yet reported, when a report is due (or Now forced), else 0.
  size_t TakeDrops(TClock::time_point Now, bool Force);

  const std::string FPath;
  const TErrorHandler FOnError;
  const TDropHandler FOnDropped;
  const TWrittenHandler FOnWritten;
  TReadyHandler FOnReady;  // the writer's thread's alone; emptied once told
  const TWriteRetry FRetry;
  std::mutex FLock;
  std::condition_variable FWake, FIdle;
  std::deque<TVisit> FQueue;
  size_t FWriting = 0;  // the batch out of the queue, being written
  int FRetentionDays;
  bool FPruneDue = true;
  bool FStop = false;
  bool FBusy = false;
  bool FFailing = false;
  std::optional<TClock::time_point> FRetryAt;  // set after a failure: the queue waits till then
  size_t FDropped = 0;                          // since the last report
  std::optional<TClock::time_point> FDropsReported;
  std::thread FThread;
};

}  // namespace qelvane
