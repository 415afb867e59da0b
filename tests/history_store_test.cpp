// The visit record: rows written through the writer thread and read back, retention,
// schema versions and who brings them up to date, the counts on the local calendar, the
// CSV files, and a writer killed at any moment.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "Sqlite.h"
#include "VisitExport.h"
#include "VisitStatistics.h"
#include "VisitStore.h"
#include "VisitWriter.h"
#include "comma_locale.h"

namespace qelvane {
namespace {

using namespace std::chrono;

// Counts on the local calendar: every test runs in a zone with a clock change.
class History : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    ASSERT_TRUE(FDir.isValid());
  }
  std::string File() const { return FDir.filePath("history.sqlite").toStdString(); }
  QTemporaryDir FDir;
};

double LocalSeconds(QDate Day, int Hour, int Minute, int Ms = 0) {
  return static_cast<double>(QDateTime(Day, QTime(Hour, Minute, 0, Ms)).toMSecsSinceEpoch()) / 1000.0;
}

TVisit VisitAt(double Found) {
  TVisit v;
  v.Cycle = "c" + std::to_string(Found);
  v.Camera = "cam";
  v.Found = Found;
  v.Alarm = Found + 1.5;
  v.End = Found + 6;
  v.AlarmRate = 8.2;
  v.PeakRate = 12.5;
  v.Greeting = "played";
  return v;
}

TWallTime WallTime(double Seconds) { return TWallTime(duration_cast<system_clock::duration>(duration<double>(Seconds))); }

// A record of the first schema, as builds before the rate at the alarm made it, with one
// visit ("old", at 1000).
void WriteVersionOneFile(const std::string& path) {
  TSqlite db(path, TSqliteOpen::Create);
  db.Exec("PRAGMA journal_mode=WAL;"
          "CREATE TABLE visits (id INTEGER PRIMARY KEY, cycle TEXT NOT NULL, camera TEXT NOT NULL,"
          " found REAL NOT NULL, alarm REAL NOT NULL, ended REAL, peak_rate REAL NOT NULL, zone INTEGER NOT NULL,"
          " greeting TEXT NOT NULL, snapshots TEXT NOT NULL);"
          "CREATE INDEX visits_found ON visits(found);"
          "INSERT INTO visits (cycle, camera, found, alarm, ended, peak_rate, zone, greeting, snapshots)"
          " VALUES ('old', '门口', 1000, 1001.5, NULL, 9.5, 1, 'played', '/s/a.jpg');"
          "PRAGMA user_version=1");
}

TEST_F(History, TheWriterStoresEachVisitWithItsTimesAndRateAndSkipsCyclesWithoutAlarm) {
  const double found = LocalSeconds(QDate(2026, 12, 12), 10, 15, 250);
  TAlarmCycle visit;
  visit.Id = "7";
  visit.Camera = "门口摄像头, 左";
  visit.Found = WallTime(found);
  visit.Alarm = WallTime(found + 1.5);
  visit.End = WallTime(found + 9.125);
  visit.AlarmRate = 14.8;
  visit.PeakRate = 23.8;
  visit.Zone = true;
  visit.Greeting = TGreetingOutcome::OutsideOpeningHours;
  visit.Snapshots = {"/snap/20261212-101516-000.jpg", "/snap/20261212-101517-000.jpg"};
  TAlarmCycle passing = visit;
  passing.Id = "8";
  passing.Alarm.reset();
  {
    TVisitWriter writer(File(), 365, [](const std::string& e) { ADD_FAILURE() << e; });
    writer.CycleEnded(visit);
    writer.CycleEnded(passing);
    writer.Flush();
  }
  TVisitStore store(File());
  ASSERT_EQ(store.Count(), 1);
  store.ForEach(0, 1e12, [&](const TVisit& v) {
    EXPECT_EQ(v.Cycle, "7");
    EXPECT_EQ(v.Camera, "门口摄像头, 左");
    EXPECT_NEAR(v.Found, found, 1e-3);
    EXPECT_NEAR(v.Alarm, found + 1.5, 1e-3);
    ASSERT_TRUE(v.End);
    EXPECT_NEAR(*v.End, found + 9.125, 1e-3);
    EXPECT_EQ(v.AlarmRate, 14.8);
    EXPECT_DOUBLE_EQ(v.PeakRate, 23.8);
    EXPECT_TRUE(v.Zone);
    EXPECT_EQ(v.Greeting, "closed");
    EXPECT_EQ(v.Snapshots, visit.Snapshots);
  });
}

// A cycle still open when watching stops is ended by the tracker, and so stored.
TEST_F(History, ACycleOpenAtTheStopIsStored) {
  TAlarmCycleTracker tracker;
  {
    TVisitWriter writer(File(), 365, nullptr);
    tracker.AddListener(&writer);
    const auto t0 = system_clock::now();
    tracker.AlterChanged(asBegin, 10, t0);
    tracker.AlterChanged(asAlter, 30, t0 + seconds(2));
    tracker.Stopped(t0 + seconds(3));
    tracker.RemoveListener(&writer);
  }  // the destructor writes what is queued
  TVisitStore store(File());
  EXPECT_EQ(store.Count(), 1);
}

TEST_F(History, OldVisitsArePrunedToTheRetentionAsTheWriterOpens) {
  const double now = UnixSeconds(system_clock::now());
  {
    TVisitStore store(File());
    for (double daysAgo : {400.0, 366.0, 364.0, 10.0}) store.Add(VisitAt(now - daysAgo * 86400));
  }
  {
    TVisitWriter writer(File(), 365, nullptr);
    writer.Flush();
  }
  TVisitStore store(File());
  EXPECT_EQ(store.FoundTimes(0, 1e12).size(), 2u);
  EXPECT_EQ(store.FoundTimes(0, now - 365 * 86400.0).size(), 0u);
}

TEST_F(History, ADiskThatFailsIsReportedOnceAndTheQueueTakesVisitsWithoutWaiting) {
  const std::string file = FDir.filePath("missing/folder/history.sqlite").toStdString();
  std::atomic<int> reports = 0;
  TVisitWriter writer(file, 365, [&](const std::string&) { ++reports; });
  for (int i = 0; i < 5; ++i) {
    writer.Append(VisitAt(1000 + i));
    writer.Flush();
  }
  EXPECT_EQ(reports, 1);
}

// Polls until Done holds or ten seconds have gone.
bool Eventually(const std::function<bool()>& Done) {
  const auto end = steady_clock::now() + seconds(10);
  while (!Done()) {
    if (steady_clock::now() > end) return false;
    std::this_thread::sleep_for(milliseconds(5));
  }
  return true;
}

constexpr TWriteRetry kQuickRetry{milliseconds(10), milliseconds(40)};

// Two ways for a write to fail, each mended while the writer waits to try again: the
// record's folder that is not there (nothing opens), and a record that refuses the rows
// (the batch fails as a full disk fails it).
TEST_F(History, VisitsThatCouldNotBeWrittenStayQueuedAndAreWrittenInOrderWhenTheDiskIsBack) {
  struct TCase {
    const char* Name;
    std::function<void(const QString& Folder)> Break, Mend;
  };
  const TCase cases[] = {
      {"missing folder", [](const QString&) {}, [](const QString& Folder) { QDir().mkpath(Folder); }},
      {"rows refused",
       [](const QString& Folder) {
         QDir().mkpath(Folder);
         TVisitStore store((Folder + "/history.sqlite").toStdString());
         store.Database().Exec(
             "CREATE TRIGGER full BEFORE INSERT ON visits BEGIN SELECT RAISE(FAIL, 'disk full'); END");
       },
       [](const QString& Folder) {
         TSqlite((Folder + "/history.sqlite").toStdString(), TSqliteOpen::Existing).Exec("DROP TRIGGER full");
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString folder = FDir.filePath(c.Name);
    const std::string file = (folder + "/history.sqlite").toStdString();
    c.Break(folder);
    std::atomic<int> reports = 0;
    std::atomic<size_t> dropped = 0;
    {
      TVisitWriter writer(
          file, 0, [&](const std::string&) { ++reports; }, [&](size_t n) { dropped += n; }, kQuickRetry);
      for (int i = 0; i < 3; ++i) writer.Append(VisitAt(1000 + i));
      ASSERT_TRUE(Eventually([&] { return reports > 0; }));
      writer.Append(VisitAt(1003));  // while failing
      writer.Flush();
      EXPECT_EQ(writer.Queued(), 4u);
      c.Mend(folder);
      ASSERT_TRUE(Eventually([&] { return writer.Queued() == 0; }));
    }
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(dropped, 0u);
    TVisitStore store(file);
    EXPECT_EQ(store.FoundTimes(0, 1e12), (std::vector<double>{1000, 1001, 1002, 1003}));
  }
}

// Visits written before the prune of the same round fails are in the file: not queued and
// written again.
TEST_F(History, AVisitWrittenIsNotWrittenAgainWhenThePruneAfterItFails) {
  const double now = UnixSeconds(system_clock::now());
  {
    TVisitStore store(File());
    store.Add(VisitAt(now - 10 * 86400.0));
    store.Database().Exec("CREATE TRIGGER kept BEFORE DELETE ON visits BEGIN SELECT RAISE(FAIL, 'read-only'); END");
  }
  {
    std::atomic<int> reports = 0;
    TVisitWriter writer(File(), 1, [&](const std::string&) { ++reports; }, nullptr, {seconds(30), seconds(30)});
    writer.Flush();  // the first prune failed; the next try waits half a minute
    ASSERT_EQ(reports, 1);
    writer.Append(VisitAt(now));
    writer.SetRetentionDays(1);  // a prune due at once: the visit and the prune in one round
    writer.Flush();
    EXPECT_EQ(writer.Queued(), 0u);
    TSqlite(File(), TSqliteOpen::Existing).Exec("DROP TRIGGER kept");
  }  // anything still queued would be written now
  TVisitStore store(File());
  EXPECT_EQ(store.FoundTimes(0, 1e12), (std::vector<double>{now - 10 * 86400.0, now}));
}

// The disk never comes back: what the queue cannot hold is dropped and told, the first at
// once; what it held is told as the writer ends.
TEST_F(History, VisitsPastTheBoundOfTheQueueAreDroppedAndCounted) {
  const std::string file = FDir.filePath("missing/history.sqlite").toStdString();
  std::mutex lock;
  std::vector<size_t> drops;
  {
    TVisitWriter writer(
        file, 0, nullptr,
        [&](size_t n) {
          std::lock_guard guard(lock);
          drops.push_back(n);
        },
        {milliseconds(10), seconds(30)});
    for (size_t i = 0; i < TVisitWriter::kMaxQueued + 3; ++i) writer.Append(VisitAt(static_cast<double>(i)));
    EXPECT_EQ(writer.Queued(), TVisitWriter::kMaxQueued);
    std::lock_guard guard(lock);
    EXPECT_EQ(drops, std::vector<size_t>{1});  // the rest within the report pause
  }
  size_t total = 0;
  for (size_t n : drops) total += n;
  EXPECT_EQ(total, TVisitWriter::kMaxQueued + 3);
}

TEST_F(History, ANewFileHasTheSchemaVersionAndWal) {
  TVisitStore store(File());
  EXPECT_EQ(store.SchemaVersion(), TVisitStore::kSchemaVersion);
  TSqlite db(File(), TSqliteOpen::Existing);
  EXPECT_EQ(db.Text("PRAGMA journal_mode"), "wal");
}

TEST_F(History, AFileOfANewerSchemaIsRefusedAndLeftAsItWas) {
  {
    TSqlite db(File(), TSqliteOpen::Create);
    db.Exec("CREATE TABLE visits (x); PRAGMA user_version=99");
  }
  EXPECT_THROW(TVisitStore store(File()), TSqliteError);
  EXPECT_THROW(TVisitStore store(File(), TVisitStore::TAccess::Read), TSqliteError);
  TSqlite db(File(), TSqliteOpen::Existing);
  EXPECT_EQ(db.Integer("PRAGMA user_version"), 99);
}

// A reader takes the file as it is: a missing file stays missing, one of an older schema
// keeps it until the writer's thread brings it up to date, and then it reads.
TEST_F(History, AReaderLeavesTheFileAndItsSchemaToTheWriter) {
  EXPECT_THROW(TVisitStore(File(), TVisitStore::TAccess::Read), TSqliteError);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(File())));
  {
    TSqlite db(File(), TSqliteOpen::Create);
    db.Exec("PRAGMA journal_mode=WAL");  // a file made, its schema step not yet done
  }
  EXPECT_THROW(TVisitStore(File(), TVisitStore::TAccess::Read), TSqliteError);
  {
    TSqlite db(File(), TSqliteOpen::Existing);
    EXPECT_EQ(db.Integer("PRAGMA user_version"), 0);
    EXPECT_EQ(db.Integer("SELECT count(*) FROM sqlite_master"), 0);
  }
  {
    TVisitWriter writer(File(), 0, [](const std::string& e) { ADD_FAILURE() << e; });
    writer.Append(VisitAt(1000));
    writer.Flush();
  }
  const TVisitStore reader(File(), TVisitStore::TAccess::Read);
  EXPECT_EQ(reader.SchemaVersion(), TVisitStore::kSchemaVersion);
  EXPECT_EQ(reader.Count(), 1);
}

// A file of the first schema, as the builds before the door's direction made it, with a
// visit: the writer adds the column, the old visit's way is unknown, new ones keep theirs.
TEST_F(History, AFileOfVersionOneGetsTheDirectionColumnAndKeepsItsVisits) {
  WriteVersionOneFile(File());
  EXPECT_THROW(TVisitStore(File(), TVisitStore::TAccess::Read), TSqliteError);
  {
    TVisitWriter writer(File(), 0, [](const std::string& e) { ADD_FAILURE() << e; });
    for (TDoorPassage p : {TDoorPassage::In, TDoorPassage::Out}) {
      TVisit v = VisitAt(2000 + static_cast<int>(p));
      v.Passage = p;
      writer.Append(v);
    }
    writer.Flush();
  }
  const TVisitStore store(File(), TVisitStore::TAccess::Read);
  EXPECT_EQ(store.SchemaVersion(), 3);  // through the rate at the alarm and the direction
  EXPECT_EQ(store.IntegrityCheck(), "ok");
  std::vector<std::pair<std::string, TDoorPassage>> read;
  store.ForEach(0, 1e12, [&](const TVisit& v) { read.emplace_back(v.Cycle, v.Passage); });
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0], std::pair(std::string("old"), TDoorPassage::Unknown));
  EXPECT_EQ(read[1].second, TDoorPassage::In);
  EXPECT_EQ(read[2].second, TDoorPassage::Out);
  store.ForEach(0, 1500, [&](const TVisit& v) {
    EXPECT_EQ(v.Camera, "门口");
    EXPECT_EQ(v.Snapshots, std::vector<std::string>{"/s/a.jpg"});
    EXPECT_FALSE(v.End);
  });
}

// The window reads the day's counts when the writer says the record is ready, not by
// waiting for it: by then an old file has its current schema, and a reader finds it whole.
// A record that cannot be opened is ready too (there is nothing to wait for), once.
TEST_F(History, TheWriterSaysOnceThatTheRecordIsReadyAtItsSchema) {
  WriteVersionOneFile(File());
  std::atomic<int> told{0};
  std::atomic<int> schema{0};
  {
    TVisitWriter writer(
        File(), 0, [](const std::string& e) { ADD_FAILURE() << e; }, nullptr, {}, nullptr,
        [&] {
          schema = TVisitStore(File(), TVisitStore::TAccess::Read).SchemaVersion();
          ++told;
        });
    writer.Flush();
    writer.Append(VisitAt(2000));
    writer.Flush();
  }
  EXPECT_EQ(told, 1);
  EXPECT_EQ(schema, TVisitStore::kSchemaVersion);

  told = 0;
  std::atomic<int> errors{0};
  {
    TVisitWriter writer("/nonexistent-folder/history.sqlite", 0, [&](const std::string&) { ++errors; }, nullptr, {},
                        nullptr, [&] { ++told; });
    writer.Flush();
  }
  EXPECT_EQ(told, 1);
  EXPECT_EQ(errors, 1);
}

// The window's cycle goes into the record with the passage its alarm carried.
TEST_F(History, TheWriterStoresTheAlarmsPassage) {
  const std::optional<TDoorPassage> passages[] = {TDoorPassage::In, TDoorPassage::Out, TDoorPassage::Unknown,
                                                  std::nullopt};
  {
    TVisitWriter writer(File(), 0, [](const std::string& e) { ADD_FAILURE() << e; });
    int i = 0;
    for (const auto& passage : passages) {
      TAlarmCycle cycle;
      cycle.Id = std::to_string(i);
      cycle.Found = WallTime(1000 + 10 * i++);
      cycle.Alarm = cycle.Found + 1s;
      cycle.Passage = passage;
      writer.CycleEnded(cycle);
    }
    writer.Flush();
  }
  std::vector<TDoorPassage> read;
  TVisitStore(File()).ForEach(0, 1e12, [&](const TVisit& v) { read.push_back(v.Passage); });
  EXPECT_EQ(read, (std::vector<TDoorPassage>{TDoorPassage::In, TDoorPassage::Out, TDoorPassage::Unknown,
                                             TDoorPassage::Unknown}));
}

// A day at a door with a direction: the hours count entries and exits apart, the day's
// entries and exits are whole, and the people inside count from the opening at 9:00 and
// never fall below 0.
TEST_F(History, TheDayCountsEntriesAndExitsAndThePeopleInsideSinceTheOpening) {
  const QDate day(2026, 12, 12);
  TVisitStore store(File());
  const struct {
    int Hour, Minute;
    TDoorPassage Passage;
  } visits[] = {
      {8, 0, TDoorPassage::In},        // the staff, before the opening
      {9, 0, TDoorPassage::Out},       // leaves at the opening: nobody is counted inside yet
      {9, 10, TDoorPassage::In},       {9, 20, TDoorPassage::In}, {9, 30, TDoorPassage::Unknown},
      {10, 0, TDoorPassage::Out},      {10, 5, TDoorPassage::Out},
      {11, 0, TDoorPassage::In},
  };
  for (const auto& v : visits) {
    TVisit visit = VisitAt(LocalSeconds(day, v.Hour, v.Minute));
    visit.Passage = v.Passage;
    store.Add(visit);
  }
  TVisit yesterday = VisitAt(LocalSeconds(day.addDays(-1), 20, 0));
  yesterday.Passage = TDoorPassage::In;
  store.Add(yesterday);

  const TDayStatistics s = DayStatistics(store, day, {true, 9 * 60, 21 * 60});
  EXPECT_TRUE(s.Directed);
  THourCounts entries{}, exits{};
  entries[8] = 1, entries[9] = 3, entries[11] = 1;
  exits[9] = 1, exits[10] = 2;
  EXPECT_EQ(s.Hours, entries);
  EXPECT_EQ(s.Exits, exits);
  EXPECT_EQ(s.Door, (TDoorCount{5, 3, 2}));  // 9:10 9:20 9:30 in, two out, 11:00 in
  EXPECT_EQ(s.DayTotal, 5);
  EXPECT_EQ(s.LastDays.back(), 5);
  EXPECT_EQ(s.LastDays[kChartDays - 2], 1);
  // Opened at 10:01, the exit at 10:05 finds nobody inside: it takes nothing off the one
  // who comes at 11:00.
  EXPECT_EQ(DayStatistics(store, day, {true, 10 * 60 + 1, 21 * 60}).Door, (TDoorCount{5, 3, 1}));

  // Without a door direction every visit is unknown: all are entries, as before.
  bool directed = true;
  EXPECT_EQ(DoorCountOfDay(store, day.addDays(-2), DayStart(day.addDays(-2)), directed), TDoorCount{});
  EXPECT_FALSE(directed);
  TVisitStore plain(FDir.filePath("plain.sqlite").toStdString());
  for (int i = 0; i < 3; ++i) plain.Add(VisitAt(LocalSeconds(day, 12, i)));
  const TDayStatistics p = DayStatistics(plain, day, {true, 9 * 60, 21 * 60});
  EXPECT_FALSE(p.Directed);
  EXPECT_EQ(p.Door, (TDoorCount{3, 0, 3}));
  EXPECT_EQ(p.DayTotal, 3);
}

// Opening hours past midnight: in the small hours the people inside count from the evening's
// opening the day before, the day's entries and exits from midnight; once closed, nobody is
// inside until the next opening.
TEST_F(History, InTheSmallHoursThePeopleInsideCountFromTheEveningsOpening) {
  const QDate evening(2026, 12, 12), day = evening.addDays(1);
  TVisitStore store(File());
  const struct {
    QDate Day;
    int Hour, Minute;
    TDoorPassage Passage;
  } visits[] = {{evening, 21, 50, TDoorPassage::In},  // before the opening
                {evening, 22, 10, TDoorPassage::In},
                {evening, 23, 0, TDoorPassage::In},
                {day, 0, 30, TDoorPassage::Out},
                {day, 1, 0, TDoorPassage::In}};
  for (const auto& v : visits) {
    TVisit visit = VisitAt(LocalSeconds(v.Day, v.Hour, v.Minute));
    visit.Passage = v.Passage;
    store.Add(visit);
  }
  const TOpeningHours night{true, 22 * 60, 6 * 60};
  const auto now = [&](int Hour) { return static_cast<std::time_t>(LocalSeconds(day, Hour, 0)); };
  EXPECT_EQ(DayStatistics(store, day, night, now(2)).Door, (TDoorCount{1, 1, 2}));
  EXPECT_EQ(DayStatistics(store, day, night, now(12)).Door, (TDoorCount{1, 1, 0}));
  EXPECT_EQ(DayStatistics(store, evening, night, now(2)).Door, (TDoorCount{3, 0, 2}));  // the evening's own
}

TEST_F(History, VisitsCountInTheLocalHourAndDayTheyWereFound) {
  // 29 March 2026: the clocks go from 2:00 to 3:00, a day of 23 hours.
  const QDate day(2026, 3, 29);
  TVisitStore store(File());
  for (auto [hour, minute] : {std::pair{0, 0}, {1, 59}, {3, 0}, {9, 30}, {9, 45}, {23, 59}}) store.Add(VisitAt(LocalSeconds(day, hour, minute)));
  store.Add(VisitAt(LocalSeconds(day.addDays(-1), 23, 59)));
  store.Add(VisitAt(LocalSeconds(day.addDays(1), 0, 0)));
  const THourCounts hours = VisitsPerHour(store, day);
  const THourCounts expected = {1, 1, 0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(hours, expected);
  EXPECT_EQ(BusiestHour(hours), 9);
  EXPECT_EQ(VisitsPerDay(store, day.addDays(1), 3), (std::vector<int>{1, 6, 1}));
}

TEST_F(History, TheSameWeekdayAverageTakesTheFourWeeksBefore) {
  const QDate day(2026, 12, 12);  // a Saturday
  TVisitStore store(File());
  // 8, 4, 0 and 4 visits at 10 o'clock on the four Saturdays before; the day itself and a
  // fifth Saturday back do not count.
  const int perWeek[] = {8, 4, 0, 4};
  for (int week = 1; week <= 4; ++week)
    for (int i = 0; i < perWeek[week - 1]; ++i) store.Add(VisitAt(LocalSeconds(day.addDays(-7 * week), 10, i)));
  store.Add(VisitAt(LocalSeconds(day, 10, 0)));
  store.Add(VisitAt(LocalSeconds(day.addDays(-35), 10, 0)));
  const auto average = SameWeekdayAverage(store, day);
  EXPECT_DOUBLE_EQ(average[10], 4.0);
  EXPECT_DOUBLE_EQ(average[11], 0.0);
}

TEST_F(History, DayStatisticsGiveTheTotalsOfTheDayAndOfItsWeek) {
  const QDate day(2026, 12, 10);  // Thursday; the week runs from Monday the 7th to Sunday the 13th
  TVisitStore store(File());
  for (QDate d : {QDate(2026, 12, 6), QDate(2026, 12, 7), QDate(2026, 12, 10), QDate(2026, 12, 10), QDate(2026, 12, 13),
                  QDate(2026, 12, 14)})
    store.Add(VisitAt(LocalSeconds(d, 12, 0)));
  const TDayStatistics s = DayStatistics(store, day);
  EXPECT_EQ(s.DayTotal, 2);
  EXPECT_EQ(s.WeekTotal, 4);
  EXPECT_EQ(s.BusiestHour, 12);
  ASSERT_EQ(s.LastDays.size(), static_cast<size_t>(kChartDays));
  EXPECT_EQ(s.LastDays.back(), 2);
  EXPECT_EQ(s.LastDays[kChartDays - 5], 1);  // the 6th
  EXPECT_EQ(BusiestHour(THourCounts{}), -1);
}

QByteArray ReadAll(const QString& Path) {
  QFile file(Path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

// A record of the first schema, kept before the rate at the alarm was: the writer adds the
// column, its visits read and export with that rate unknown (an empty cell), and their peak
// as every other place shows it.
TEST_F(History, AFileOfTheFirstSchemaGainsTheAlarmRateAndItsVisitsStay) {
  const double found = LocalSeconds(QDate(2026, 12, 12), 9, 5);
  {
    TSqlite db(File(), TSqliteOpen::Create);
    db.Exec("PRAGMA journal_mode=WAL");
    db.Exec("CREATE TABLE visits (id INTEGER PRIMARY KEY, cycle TEXT NOT NULL, camera TEXT NOT NULL, found REAL NOT NULL,"
            " alarm REAL NOT NULL, ended REAL, peak_rate REAL NOT NULL, zone INTEGER NOT NULL, greeting TEXT NOT NULL,"
            " snapshots TEXT NOT NULL); CREATE INDEX visits_found ON visits(found); PRAGMA user_version=1");
    TStatement old(db, "INSERT INTO visits (cycle, camera, found, alarm, ended, peak_rate, zone, greeting, snapshots) "
                       "VALUES ('old', 'cam', ?, ?, NULL, 31.43, 1, 'played', '')");
    old.Bind(1, found).Bind(2, found + 1).Step();
  }
  {
    TVisitWriter writer(File(), 0, [](const std::string& e) { ADD_FAILURE() << e; });
    writer.Append(VisitAt(found + 60));
    writer.Flush();
  }
  const TVisitStore store(File(), TVisitStore::TAccess::Read);
  EXPECT_EQ(store.SchemaVersion(), 3);
  std::vector<TVisit> visits;
  store.ForEach(0, 1e12, [&](const TVisit& v) { visits.push_back(v); });
  ASSERT_EQ(visits.size(), 2u);
  EXPECT_EQ(visits[0].Cycle, "old");
  EXPECT_FALSE(visits[0].AlarmRate);
  EXPECT_EQ(visits[1].AlarmRate, 8.2);
  const QString path = FDir.filePath("visits.csv");
  QString error;
  ASSERT_TRUE(ExportVisitsCsv(store, QDate(2026, 12, 12), QDate(2026, 12, 12), path, error)) << error.toStdString();
  const QList<QByteArray> rows = ReadAll(path).split('\n');
  ASSERT_EQ(rows.size(), 4);
  EXPECT_TRUE(rows[1].endsWith(",,31.4,1,played,,,unknown\r")) << rows[1].toStdString();
  EXPECT_TRUE(rows[2].endsWith(",12.5,0,played,,8.2,unknown\r")) << rows[2].toStdString();
}

TEST_F(History, TheVisitsCsvHasABomIsoTimesAndOneQuotedRowPerVisit) {
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  TVisitStore store(File());
  TVisit v = VisitAt(LocalSeconds(QDate(2026, 12, 12), 9, 5, 123));
  v.Camera = "门口 \"A\", 左";
  v.Snapshots = {"/s/a.jpg", "/s/b.jpg"};
  store.Add(v);
  v.End.reset();
  v.Found = LocalSeconds(QDate(2026, 12, 13), 0, 0);  // outside the period
  store.Add(v);
  const QString path = FDir.filePath("visits.csv");
  QString error;
  ASSERT_TRUE(ExportVisitsCsv(store, QDate(2026, 12, 1), QDate(2026, 12, 12), path, error)) << error.toStdString();
  EXPECT_EQ(ReadAll(path).toStdString(),
            "\xEF\xBB\xBF"
            "camera,found,alarm,end,peak_rate_percent,zone,greeting,snapshots,alarm_rate_percent,direction\r\n"
            "\"门口 \"\"A\"\", 左\",2026-12-12T09:05:00.123+08:00,2026-12-12T09:05:01.623+08:00,"
            "2026-12-12T09:05:06.123+08:00,12.5,0,played,/s/a.jpg;/s/b.jpg,8.2,unknown\r\n");
}

// Under a locale that writes decimals with a comma the rate keeps its point, so every row
// keeps its nine fields; a camera or picture named like a formula stays text.
TEST_F(History, TheVisitsCsvKeepsItsPointsUnderACommaLocaleAndFormulasAreText) {
  const testing::TCommaLocale comma;
  if (!comma.Why().empty()) GTEST_SKIP() << comma.Why();
  TVisitStore store(File());
  TVisit v = VisitAt(LocalSeconds(QDate(2026, 12, 12), 9, 5));
  v.Camera = "=HYPERLINK(\"http://x\")";
  v.PeakRate = 23.4;
  v.Snapshots = {"@evil.jpg"};
  store.Add(v);
  const QString path = FDir.filePath("visits.csv");
  QString error;
  ASSERT_TRUE(ExportVisitsCsv(store, QDate(2026, 12, 12), QDate(2026, 12, 12), path, error)) << error.toStdString();
  const QList<QByteArray> rows = ReadAll(path).split('\n');
  ASSERT_EQ(rows.size(), 3);  // the head, the visit, the empty rest after the last line end
  EXPECT_EQ(rows[1].toStdString(),
            "\"'=HYPERLINK(\"\"http://x\"\")\",2026-12-12T09:05:00.000+01:00,2026-12-12T09:05:01.500+01:00,"
            "2026-12-12T09:05:06.000+01:00,23.4,0,played,'@evil.jpg,8.2,unknown\r");
}

TEST(HistoryCsv, CellsASpreadsheetWouldTakeForFormulasBeginWithAQuoteMark) {
  const std::pair<const char*, const char*> cases[] = {
      {"=1+2", "'=1+2"}, {"+49 30", "'+49 30"}, {"-Cam", "'-Cam"}, {"@SUM(A1)", "'@SUM(A1)"},
      {"\tcam", "'\tcam"}, {"=a,b", "\"'=a,b\""},  // quoted for its comma, after the mark
      {"a=b-c", "a=b-c"}, {"门口", "门口"}, {"", ""},
  };
  for (const auto& [text, cell] : cases) EXPECT_EQ(CsvField(text), cell) << text;
}

TEST_F(History, TheDailyCsvHasEveryDayOfThePeriodAndFailsOnAFolderItCannotWrite) {
  TVisitStore store(File());
  for (int i = 0; i < 3; ++i) store.Add(VisitAt(LocalSeconds(QDate(2026, 12, 2), 8 + i, 0)));
  store.Add(VisitAt(LocalSeconds(QDate(2026, 12, 3), 23, 59)));
  const QString path = FDir.filePath("days.csv");
  QString error;
  ASSERT_TRUE(ExportDailyCsv(store, QDate(2026, 12, 1), QDate(2026, 12, 3), path, error));
  EXPECT_EQ(ReadAll(path).toStdString(),
            "\xEF\xBB\xBF"
            "date,visits,exits\r\n2026-12-01,0,0\r\n2026-12-02,3,0\r\n2026-12-03,1,0\r\n");
  EXPECT_FALSE(ExportDailyCsv(store, QDate(2026, 12, 1), QDate(2026, 12, 3), FDir.filePath("no/such/days.csv"), error));
  EXPECT_FALSE(error.isEmpty());
}

// The way through the door is the last column of each visit; the days count the exits
// beside the visits of those who came in.
TEST_F(History, TheCsvFilesTellEachVisitsDirectionAndTheDaysExits) {
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  TVisitStore store(File());
  int minute = 0;
  for (TDoorPassage p : {TDoorPassage::In, TDoorPassage::Out, TDoorPassage::Unknown}) {
    TVisit v = VisitAt(LocalSeconds(QDate(2026, 12, 12), 9, minute++));
    v.Passage = p;
    store.Add(v);
  }
  const QString path = FDir.filePath("visits.csv");
  QString error;
  ASSERT_TRUE(ExportVisitsCsv(store, QDate(2026, 12, 12), QDate(2026, 12, 12), path, error)) << error.toStdString();
  const QList<QByteArray> rows = ReadAll(path).split('\n');
  ASSERT_EQ(rows.size(), 5);
  EXPECT_TRUE(rows[0].endsWith(",snapshots,alarm_rate_percent,direction\r")) << rows[0].toStdString();
  int row = 1;
  for (const char* direction : {"in", "out", "unknown"}) {
    const QList<QByteArray> fields = rows[row++].chopped(1).split(',');
    ASSERT_EQ(fields.size(), 10);
    EXPECT_EQ(fields[1], "2026-12-12T09:0" + QByteArray::number(row - 2) + ":00.000+08:00");
    EXPECT_EQ(fields[9].toStdString(), direction);
  }
  const QString days = FDir.filePath("days.csv");
  ASSERT_TRUE(ExportDailyCsv(store, QDate(2026, 12, 11), QDate(2026, 12, 12), days, error));
  EXPECT_EQ(ReadAll(days).toStdString(),
            "\xEF\xBB\xBF"
            "date,visits,exits\r\n2026-12-11,0,0\r\n2026-12-12,2,1\r\n");
}

TEST(HistoryCsv, IsoTimesCarryTheLocalOffset) {
  const struct {
    const char* Zone;
    double Seconds;
    const char* Text;
  } cases[] = {
      {"UTC", 0.0, "1970-01-01T00:00:00.000+00:00"},
      {"Asia/Shanghai", 1.9995, "1970-01-01T08:00:01.999+08:00"},  // never rounded into the next second
      {"America/St_Johns", 1781000000.5, "2026-06-09T07:43:20.500-02:30"},
  };
  for (const auto& c : cases) {
    setenv("TZ", c.Zone, 1);
    tzset();
    EXPECT_EQ(IsoLocalTime(c.Seconds), c.Text) << c.Zone;
  }
}

// A writer killed at any moment: the file opens, passes the integrity check, and keeps
// every row committed before the kill.
TEST_F(History, AWriterKilledAgainAndAgainLeavesASoundFile) {
  std::mt19937 random(42);
  int64_t rows = 0;
  for (int kill = 0; kill < 40; ++kill) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      try {
        TVisitStore store(File());
        TVisit v = VisitAt(1e9);
        v.Snapshots.assign(20, std::string(200, 'x'));  // large rows: the log checkpoints often
        for (;;) store.Add(v);
      } catch (...) {
      }
      _exit(3);
    }
    usleep(std::uniform_int_distribution<useconds_t>(2000, 60000)(random));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself, status " << status;
    TVisitStore store(File());
    ASSERT_EQ(store.IntegrityCheck(), "ok") << "after kill " << kill;
    EXPECT_GE(store.Count(), rows);
    rows = store.Count();
  }
  EXPECT_GT(rows, 0);
}

}  // namespace
}  // namespace qelvane
