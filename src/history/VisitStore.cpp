/*
 * Keeps the visits in one SQLite table and reads them back by found time. The constructor opens
 * the file. A writer switches it to WAL and runs Migrate, which applies the kMigrations steps from
 * the file's user_version inside one transaction. A reader only checks that the version is the
 * current one. Add writes one row per visit, with the snapshots joined by line breaks and the door
 * passage kept as its name. FoundTimes and ForEach select the rows found in [From, To) ordered by
 * found, and ForEach rebuilds a TVisit from each row.
 */
#include "VisitStore.h"

#include "Sqlite.h"

namespace qelvane {

namespace {

// Step N brings a file of version N to version N + 1. Steps are only ever appended: a
// file made by any earlier build walks the rest of the list.
const char* const kMigrations[] = {
    // 0 → 1: the visits and the index every count reads them by.
    "CREATE TABLE visits ("
    "  id INTEGER PRIMARY KEY,"
    "  cycle TEXT NOT NULL,"
    "  camera TEXT NOT NULL,"
    "  found REAL NOT NULL,"
    "  alarm REAL NOT NULL,"
    "  ended REAL,"
    "  peak_rate REAL NOT NULL,"
    "  zone INTEGER NOT NULL,"
    "  greeting TEXT NOT NULL,"
    "  snapshots TEXT NOT NULL);"  // the files, one a line
    "CREATE INDEX visits_found ON visits(found);",
    // 1 → 2: the rate at the alarm beside the peak; unknown for the visits kept before.
    "ALTER TABLE visits ADD COLUMN alarm_rate REAL;",
    // 2 → 3: the way through the door (DoorPassageName); the visits before it are unknown.
    "ALTER TABLE visits ADD COLUMN direction TEXT NOT NULL DEFAULT 'unknown';",
};
// Each version has exactly one step, so adding a migration without raising kSchemaVersion, or the
// reverse, does not compile.
static_assert(std::size(kMigrations) == TVisitStore::kSchemaVersion);

// This is the inverse of SplitLines: {a, b} becomes "a\nb", and an empty list becomes an empty
// text.
std::string JoinLines(const std::vector<std::string>& Lines) {
  std::string text;
  for (const std::string& line : Lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

// "a\nb" gives {a, b} and an empty text gives an empty list; a trailing line break adds no entry,
// but an empty line in the middle adds an empty one.
std::vector<std::string> SplitLines(const std::string& Text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < Text.size()) {
    // find gives npos past the last line break; min clamps it to the end of the text.
    const size_t end = std::min(Text.find('\n', at), Text.size());
    lines.push_back(Text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

}  // namespace

TVisit VisitOf(const TAlarmCycle& Cycle) {
  TVisit visit;
  visit.Cycle = Cycle.Id;
  visit.Camera = Cycle.Camera;
  visit.Found = UnixSeconds(Cycle.Found);
  // A cycle without an alarm time takes its found time, since the alarm column does not allow
  // NULL.
  visit.Alarm = Cycle.Alarm ? UnixSeconds(*Cycle.Alarm) : visit.Found;
  if (Cycle.End) visit.End = UnixSeconds(*Cycle.End);
  visit.AlarmRate = Cycle.AlarmRate;
  visit.PeakRate = Cycle.PeakRate;
  visit.Zone = Cycle.Zone;
  visit.Greeting = GreetingName(Cycle.Greeting);
  visit.Snapshots = Cycle.Snapshots;
  // A cycle without a passage is stored as Unknown, the same as the column default gives the rows
  // kept before step 2 → 3.
  visit.Passage = Cycle.Passage.value_or(TDoorPassage::Unknown);
  return visit;
}

double RetentionCutoff(int Days) {
  constexpr double kSecondsPerDay = 86400.0;
  // This subtracts whole spans of 86400 s, not calendar days. For example, 30 days lies 2,592,000
  // s before now, whatever clock changes fall between.
  return UnixSeconds(std::chrono::system_clock::now()) - Days * kSecondsPerDay;
}

TVisitStore::TVisitStore(const std::string& Path, TAccess Access)
    : FDb(std::make_unique<TSqlite>(Path, Access == TAccess::Read ? TSqliteOpen::ReadOnly : TSqliteOpen::Create)) {
  if (Access == TAccess::Read) {
    // A reader cannot migrate, so any version other than the current one throws here.
    CheckVersion(SchemaVersion());
    return;
  }
  // WAL: readers do not block the writer, and a commit is one append to the log. NORMAL
  // syncs at checkpoints only, which a killed process cannot tear (only a power cut can
  // cost the last commits).
  if (FDb->Text("PRAGMA journal_mode=WAL") != "wal") FDb->Fail("WAL mode refused");
  FDb->Exec("PRAGMA synchronous=NORMAL");
  Migrate();
}

TVisitStore::~TVisitStore() = default;

void TVisitStore::Migrate() {
  // user_version changes in the same transaction as the steps, so it never claims a step that was
  // not committed with it.
  TTransaction transaction(*FDb);
  const int version = SchemaVersion();
  // A newer file throws here before any step runs.
  if (version > kSchemaVersion) CheckVersion(version);  // throws
  // For example, a version-1 file runs step 1 (alarm_rate) and step 2 (direction), then ends at 3.
  for (int step = version; step < kSchemaVersion; ++step) FDb->Exec(kMigrations[step]);
  // A file that is already current gets no version write.
  if (version != kSchemaVersion) FDb->Exec("PRAGMA user_version=" + std::to_string(kSchemaVersion));
  transaction.Commit();
}

void TVisitStore::CheckVersion(int Version) {
  if (Version > kSchemaVersion)
    throw TSqliteError("the visit history was written by a newer version (schema " + std::to_string(Version) + ")");
  if (Version < kSchemaVersion)
    throw TSqliteError("the visit history is not yet brought up to date (schema " + std::to_string(Version) +
                       "); the program does it as it writes");
}

int TVisitStore::SchemaVersion() const { return static_cast<int>(FDb->Integer("PRAGMA user_version")); }

void TVisitStore::Add(const TVisit& Visit) {
  TStatement insert(*FDb,
                    "INSERT INTO visits (cycle, camera, found, alarm, ended, peak_rate, zone, greeting, snapshots, "
                    "alarm_rate, direction) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  insert.Bind(1, Visit.Cycle).Bind(2, Visit.Camera).Bind(3, Visit.Found).Bind(4, Visit.Alarm);
  if (Visit.End) insert.Bind(5, *Visit.End);
  else insert.BindNull(5);
  // Zone is stored as the integer 0 or 1.
  insert.Bind(6, Visit.PeakRate).Bind(7, int64_t{Visit.Zone}).Bind(8, Visit.Greeting).Bind(9, JoinLines(Visit.Snapshots));
  if (Visit.AlarmRate) insert.Bind(10, *Visit.AlarmRate);
  else insert.BindNull(10);
  // The passage is stored as its name; ForEach parses it back.
  insert.Bind(11, std::string(DoorPassageName(Visit.Passage)));
  insert.Step();
}

int TVisitStore::PruneBefore(double Time) {
  TStatement erase(*FDb, "DELETE FROM visits WHERE found < ?");
  erase.Bind(1, Time).Step();
  // sqlite3_changes gives the rows changed by the connection's most recent statement, which is
  // this DELETE.
  return sqlite3_changes(FDb->Handle());
}

int64_t TVisitStore::CountBefore(double Time) const {
  TStatement count(*FDb, "SELECT COUNT(*) FROM visits WHERE found < ?");
  count.Bind(1, Time).Step();
  return count.Integer(0);
}

std::vector<double> TVisitStore::FoundTimes(double From, double To, TWho Who) const {
  TStatement select(*FDb,
                    "SELECT found FROM visits WHERE found >= ? AND found < ? AND (direction = 'out') = ? ORDER BY found");
  // The comparison `direction = 'out'` yields 0 or 1. Entries therefore match every row that is
  // not 'out', including 'unknown'.
  select.Bind(1, From).Bind(2, To).Bind(3, int64_t{Who == TWho::Exits});
  std::vector<double> times;
  while (select.Step()) times.push_back(select.Real(0));
  return times;
}

void TVisitStore::ForEach(double From, double To, const std::function<void(const TVisit&)>& Visit) const {
  TStatement select(*FDb,
                    "SELECT cycle, camera, found, alarm, ended, peak_rate, zone, greeting, snapshots, alarm_rate, "
                    "direction FROM visits WHERE found >= ? AND found < ? ORDER BY found");
  select.Bind(1, From).Bind(2, To);
  // One TVisit is reused for every row, so the callback must copy whatever it keeps. Every field
  // is assigned on each row, so nothing carries over from the row before.
  TVisit visit;
  while (select.Step()) {
    visit.Cycle = select.Text(0);
    visit.Camera = select.Text(1);
    visit.Found = select.Real(2);
    visit.Alarm = select.Real(3);
    visit.End = select.IsNull(4) ? std::nullopt : std::optional<double>(select.Real(4));
    visit.PeakRate = select.Real(5);
    visit.Zone = select.Integer(6) != 0;
    visit.Greeting = select.Text(7);
    visit.Snapshots = SplitLines(select.Text(8));
    visit.AlarmRate = select.IsNull(9) ? std::nullopt : std::optional<double>(select.Real(9));
    // The passage is set before parsing so that it stays Unknown wherever ParseDoorPassage leaves
    // it untouched.
    visit.Passage = TDoorPassage::Unknown;
    ParseDoorPassage(select.Text(10), visit.Passage);
    Visit(visit);
  }
}

int64_t TVisitStore::Count() const { return FDb->Integer("SELECT count(*) FROM visits"); }

std::string TVisitStore::IntegrityCheck() const { return FDb->Text("PRAGMA integrity_check"); }

}  // namespace qelvane
