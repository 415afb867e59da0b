#include "VisitWriter.h"

#include <memory>

#include "Sqlite.h"

namespace qelvane {

namespace {
constexpr auto kPruneEvery = std::chrono::hours(24);
constexpr double kSecondsPerDay = 86400.0;
}  // namespace

TVisitWriter::TVisitWriter(std::string Path, int RetentionDays, TErrorHandler OnError)
    : FPath(std::move(Path)), FOnError(std::move(OnError)), FRetentionDays(RetentionDays), FThread([this] { Run(); }) {}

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
  {
    std::lock_guard lock(FLock);
    if (FQueue.size() >= kMaxQueued) return;  // the first failure has been reported already
    FQueue.push_back(std::move(Visit));
  }
  FWake.notify_all();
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
  FIdle.wait(lock, [this] { return FQueue.empty() && !FBusy && !FPruneDue; });
}

void TVisitWriter::Report(const std::string& Error) {
  if (FFailing) return;
  FFailing = true;
  if (FOnError) FOnError(Error);
}

void TVisitWriter::Run() {
  std::unique_ptr<TVisitStore> store;
  auto lastPrune = std::chrono::steady_clock::now();
  std::unique_lock lock(FLock);
  for (;;) {
    FWake.wait_until(lock, lastPrune + kPruneEvery, [this] { return FStop || !FQueue.empty() || FPruneDue; });
    if (std::chrono::steady_clock::now() >= lastPrune + kPruneEvery) FPruneDue = true;
    if (FQueue.empty() && !FPruneDue) {
      if (FStop) break;
      continue;
    }
    std::deque<TVisit> batch;
    batch.swap(FQueue);
    const bool prune = FPruneDue;
    const int days = FRetentionDays;
    FPruneDue = false;
    if (prune) lastPrune = std::chrono::steady_clock::now();  // a failed prune waits its day too
    FBusy = true;
    lock.unlock();
    try {
      // Opened at the first need and again after a failure: the disk may be back.
      if (!store) store = std::make_unique<TVisitStore>(FPath);
      if (!batch.empty()) {
        TSqlite& db = store->Database();
        TTransaction transaction(db);
        for (const TVisit& visit : batch) store->Add(visit);
        transaction.Commit();
      }
      if (prune && days > 0) store->PruneBefore(UnixSeconds(std::chrono::system_clock::now()) - days * kSecondsPerDay);
      FFailing = false;
    } catch (const std::exception& e) {
      store.reset();
      Report(e.what());
    }
    lock.lock();
    FBusy = false;
    FIdle.notify_all();
  }
}

}  // namespace qelvane
