#pragma once
// The visit record: one SQLite file, one row per alarm cycle that reached the alarm. The
// file is in WAL mode, so a reader (the statistics window) never waits for the writer and a
// kill at any moment loses at most the row being written. The writer (its thread) makes the
// file and brings its schema up to date; readers only read. Plain C++; one connection per
// thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AlarmCycle.h"

namespace qelvane {

class TSqlite;

// A stored visit; times are seconds since 1970 (UnixSeconds).
struct TVisit {
  std::string Cycle;
  std::string Camera;
  double Found = 0;  // when the change was found: the visit's time in every count
  double Alarm = 0;
  std::optional<double> End;
  std::optional<double> AlarmRate;  // empty for visits kept before it was
  double PeakRate = 0;
  bool Zone = false;
  std::string Greeting;  // GreetingName
  std::vector<std::string> Snapshots;
  TDoorPassage Passage = TDoorPassage::Unknown;  // unknown also without a door direction
};

TVisit VisitOf(const TAlarmCycle& Cycle);

// The found time before which a record kept Days days (more than 0) removes its visits now.
double RetentionCutoff(int Days);

class TVisitStore {
 public:
  // The schema this build writes; older files are migrated step by step as they open.
  static constexpr int kSchemaVersion = 3;

  enum class TAccess {
    Write,  // opens or creates the file and brings its schema up to date
    Read,   // opens the file as it is, read-only
  };

  // Throws TSqliteError, also for a file of a newer schema (which is left untouched), and
  // for reading a file that is missing or not yet brought up to date.
  explicit TVisitStore(const std::string& Path, TAccess Access = TAccess::Write);
  ~TVisitStore();

  void Add(const TVisit& Visit);
  // Removes the visits found before the time; returns how many.
  int PruneBefore(double Time);
  // How many PruneBefore(Time) would remove.
  int64_t CountBefore(double Time) const;

  // The times of the visits found in [From, To), in order: those who came in (every visit
  // but an exit), or the exits.
  enum class TWho { Entries, Exits };
  std::vector<double> FoundTimes(double From, double To, TWho Who = TWho::Entries) const;
  // Every visit found in [From, To), in order.
  void ForEach(double From, double To, const std::function<void(const TVisit&)>& Visit) const;
  int64_t Count() const;

  // "ok" for a sound file, else what PRAGMA integrity_check found.
  std::string IntegrityCheck() const;
  int SchemaVersion() const;
  // For a transaction around several writes.
  TSqlite& Database() { return *FDb; }

 private:
  void Migrate();
  // Throws unless the file has the schema this build reads.
  static void CheckVersion(int Version);
  std::unique_ptr<TSqlite> FDb;
};

}  // namespace qelvane
