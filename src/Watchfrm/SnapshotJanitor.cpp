#include "SnapshotJanitor.h"

#include <utility>

namespace qelvane {

TSnapshotJanitor::TSnapshotJanitor(std::function<std::string()> RecordFile,
                                   std::function<void(const TPruneResult&)> Done, QObject* Parent)
    : QObject(Parent), FRecordFile(std::move(RecordFile)), FDone(std::move(Done)) {
  FHourly.setInterval(std::chrono::hours(1));
  connect(&FHourly, &QTimer::timeout, this, [this] { Prune(); });
  FHourly.start();
}

TSnapshotJanitor::~TSnapshotJanitor() {
  if (FRun.valid()) FRun.wait();
}

void TSnapshotJanitor::Prune() {
  if (FRunning) {
    FAgain = true;
    return;
  }
  if (!FRules.Active()) return;
  FRunning = true;
  // The result is posted to this object, which waits for the run before it goes.
  FRun = std::async(std::launch::async, [this, where = Folder(), rules = FRules] {
    const TPruneResult result = PruneSnapshots(where.first, where.second, rules);
    QMetaObject::invokeMethod(
        this,
        [this, result] {
          FRunning = false;
          if (FDone) FDone(result);
          if (std::exchange(FAgain, false)) Prune();
        },
        Qt::QueuedConnection);
  });
}

std::pair<std::filesystem::path, std::string> TSnapshotJanitor::Folder() const {
  std::filesystem::path folder;
  std::string stem;
  SplitRecordFile(FRecordFile(), folder, stem);
  return {folder, stem};
}

TPruneResult TSnapshotJanitor::Plan(const TPruneRules& Rules) const {
  const auto [folder, stem] = Folder();
  return PlanPrune(folder, stem, Rules);
}

// A change found: the alarm's pictures may follow within seconds.
void TSnapshotJanitor::CycleFound(const TAlarmCycle&) {
  if (FRunning || FRules.KeepFreeGB <= 0) return;
  const auto [folder, stem] = Folder();
  if (NearlyFull(folder, FRules)) Prune();
}

}  // namespace qelvane
