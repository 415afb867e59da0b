#include "VisitWriter.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

#include "Sqlite.h"

namespace qelvane {

namespace {
constexpr auto kPruneEvery = std::chrono::hours(24);
}  // namespace

TVisitWriter::TVisitWriter(std::string Path, int RetentionDays, TErrorHandler OnError, TDropHandler OnDropped,
                           TWriteRetry Retry, TWrittenHandler OnWritten, TReadyHandler OnReady)
    : FPath(std::move(Path)),
      FOnError(std::move(OnError)),
      FOnDropped(std::move(OnDropped)),
      FOnWritten(std::move(OnWritten)),
      FOnReady(std::move(OnReady)),
      FRetry(Retry),
      FRetentionDays(RetentionDays),
      FThread([this] { Run(); }) {}

TVisitWriter::~TVisitWriter() {
  {
    std::lock_guard lock(FLock);
    FStop = true;
  }
  FWake.notify_all();
  FThread.join();
}

void TVisitWriter::CycleEnded(const TAlarmCycle& Cycle) {
  if (Cycle.IsVisit()) Append(VisitOf(Cycle));
}

void TVisitWriter::Append(TVisit Visit) {
  size_t dropped = 0;
  {
    std::lock_guard lock(FLock);
    if (FQueue.size() + FWriting < kMaxQueued) {
      FQueue.push_back(std::move(Visit));
    } else {
      // The writer may be stuck in a write that does not return: the first drop is told here.
      ++FDropped;
      dropped = TakeDrops(TClock::now(), false);
    }
  }
  if (dropped > 0 && FOnDropped) FOnDropped(dropped);
  FWake.notify_all();
}

size_t TVisitWriter::TakeDrops(TClock::time_point Now, bool Force) {
  if (FDropped == 0) return 0;
  if (!Force && FDropsReported && Now < *FDropsReported + FRetry.Longest) return 0;
  FDropsReported = Now;
  return std::exchange(FDropped, 0);
}

void TVisitWriter::SetRetentionDays(int Days) {
  {
    std::lock_guard lock(FLock);
    FRetentionDays = Days;
    FPruneDue = true;
  }
  FWake.notify_all();
}

void TVisitWriter::Flush() {
  std::unique_lock lock(FLock);
  FIdle.wait(lock, [this] { return !FBusy && !FPruneDue && (FQueue.empty() || FRetryAt); });
}

size_t TVisitWriter::Queued() {
  std::lock_guard lock(FLock);
  return FQueue.size() + FWriting;
}

void TVisitWriter::Report(const std::string& Error) {
  if (FFailing) return;
  FFailing = true;
  if (FOnError) FOnError(Error);
}

void TVisitWriter::Run() {
  std::unique_ptr<TVisitStore> store;
  auto lastPrune = TClock::now();
  auto pause = FRetry.First;
  std::unique_lock lock(FLock);
  for (;;) {
    const auto wake = FRetryAt ? std::min(*FRetryAt, lastPrune + kPruneEvery) : lastPrune + kPruneEvery;
    FWake.wait_until(lock, wake, [this] { return FStop || FPruneDue || (!FQueue.empty() && !FRetryAt); });
    const auto now = TClock::now();
    if (now >= lastPrune + kPruneEvery) FPruneDue = true;
    // After a failure the queue waits out its pause, except for the last try at the end.
    const bool queueDue = !FQueue.empty() && (!FRetryAt || now >= *FRetryAt || FStop);
    if (!queueDue && !FPruneDue) {
      if (FStop) break;
      continue;
    }
    std::deque<TVisit> batch;
    batch.swap(FQueue);
    FWriting = batch.size();
    const bool prune = FPruneDue;
    const int days = FRetentionDays;
    FPruneDue = false;
    if (prune) lastPrune = now;  // a failed prune waits its day too
    const bool stopping = FStop;
    FBusy = true;
    lock.unlock();
    std::string error;
    size_t written = 0;
    try {
      // Opened at the first need and again after a failure: the disk may be back.
      if (!store) store = std::make_unique<TVisitStore>(FPath);
      if (!batch.empty()) {
        TSqlite& db = store->Database();
        TTransaction transaction(db);
        for (const TVisit& visit : batch) store->Add(visit);
        transaction.Commit();
        written = batch.size();
        batch.clear();  // in the file: a prune that fails now must not queue them again
      }
      if (prune && days > 0) store->PruneBefore(RetentionCutoff(days));
      FFailing = false;
    } catch (const std::exception& e) {
      store.reset();
      error = e.what();
    }
    lock.lock();
    FBusy = false;
    FWriting = 0;
    if (error.empty()) {
      FRetryAt.reset();
      pause = FRetry.First;
    } else {
      // Back at the head of the queue, before what came meanwhile: the order stays, and
      // the bound already counted them.
      FQueue.insert(FQueue.begin(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
      FRetryAt = TClock::now() + pause;
      pause = std::min(pause * 2, FRetry.Longest);
    }
    const bool last = stopping && !error.empty();  // the try at the end failed: what is left goes
    if (last) FDropped += std::exchange(FQueue, {}).size();
    const size_t dropped = TakeDrops(TClock::now(), error.empty() || last);
    lock.unlock();
    if (!error.empty()) Report(error);
    if (written > 0 && FOnWritten) FOnWritten(written);
    if (dropped > 0 && FOnDropped) FOnDropped(dropped);
    if (FOnReady) std::exchange(FOnReady, nullptr)();
    lock.lock();
    FIdle.notify_all();
    if (last) break;
  }
}

}  // namespace qelvane
