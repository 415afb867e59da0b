// The main window's visit record: a watch on the virtual camera leaves its visits with
// their times and rates; the window "访客统计" and its export; the options that keep the
// record and the snapshot folder; a record that cannot be written.
#include <QDateTime>
#include <QDateEdit>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "Language.h"
#include "Sqlite.h"
#include "VisitStatistics.h"
#include "watch_form_fixture.h"

using namespace qelvane;
using namespace qelvane::toolkit;
using namespace qelvane::testing;

namespace {

// Every cycle the window's tracker ends, as the tracker gave it.
struct TEndedCycles : IAlarmCycleListener {
  std::vector<TAlarmCycle> Cycles;
  void CycleEnded(const TAlarmCycle& Cycle) override { Cycles.push_back(Cycle); }
  size_t Visits() const {
    return static_cast<size_t>(std::count_if(Cycles.begin(), Cycles.end(), [](const TAlarmCycle& c) { return c.IsVisit(); }));
  }
};

class HistoryFormTest : public WatchFormFixture {
 protected:
  void SetUp() override {
    WatchFormFixture::SetUp();
    FSaved = TWatchForm::HistoryFile;
    TWatchForm::HistoryFile = [this] { return HistoryPath(); };
  }
  void TearDown() override {
    WatchFormFixture::TearDown();
    TWatchForm::HistoryFile = FSaved;
    TStatisticsWindow::AskExportFile = FSavedAsk;
  }
  QString HistoryPath() const { return FHistory.value_or(folder.filePath("history.sqlite")); }
  QString Snapshots() const { return folder.filePath("snaps/"); }
  static double At(QDate Day, int Hour, int Minute) {
    return static_cast<double>(QDateTime(Day, QTime(Hour, Minute)).toSecsSinceEpoch());
  }
  static TVisit VisitAt(double Found) {
    TVisit v;
    v.Cycle = std::to_string(Found);
    v.Camera = "门口";
    v.Found = Found;
    v.Alarm = Found + 1;
    v.End = Found + 5;
    v.PeakRate = 20;
    v.Greeting = "played";
    return v;
  }
  // A file of the snapshot folder, last written DaysAgo days ago.
  void PutPicture(const QString& Name, int DaysAgo) {
    namespace fs = std::filesystem;
    const fs::path path = (Snapshots() + Name).toStdString();
    std::ofstream(path) << "jpeg";
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::days(DaysAgo));
  }

  std::optional<QString> FHistory;
  std::function<QString()> FSaved;
  decltype(TStatisticsWindow::AskExportFile) FSavedAsk = TStatisticsWindow::AskExportFile;
};

// The scripted visitor walks in about 5 s into the stream and out some 7 s later; the watch
// runs until the window has seen a visit end, then the window closes.
TEST_F(HistoryFormTest, AWatchOnTheVirtualCameraLeavesItsVisitsWithTheirTimesAndRates) {
  ASSERT_TRUE(QDir().mkpath(Snapshots()));
  WriteIni(("[设置]\n允许拍照=1\n拍照路径=" + Snapshots() + "\n").toUtf8());
  Start();
  TEndedCycles ended;
  form->AlarmCycles().AddListener(&ended);
  const auto begun = std::chrono::system_clock::now();
  PickCamera(kVirtualCameraName);
  ASSERT_EQ(form->VW->WatchState(), wsWatch);
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended.Visits() > 0; }, 45000)) << "no visit in 45 s";
  dialogs->Answers = {TModalResult::No};  // the camera picked: not saved
  form->Button4Click(nullptr);
  form->AlarmCycles().RemoveListener(&ended);
  form.reset();

  std::vector<TAlarmCycle> visits;
  for (const TAlarmCycle& c : ended.Cycles)
    if (c.IsVisit()) visits.push_back(c);
  TVisitStore store(HistoryPath().toStdString());
  std::vector<TVisit> stored;
  store.ForEach(0, 1e12, [&](const TVisit& v) { stored.push_back(v); });
  ASSERT_EQ(stored.size(), visits.size());
  for (size_t i = 0; i < visits.size(); ++i) {
    SCOPED_TRACE(i);
    const TAlarmCycle& c = visits[i];
    const TVisit& v = stored[i];
    EXPECT_EQ(v.Camera, kVirtualCameraName);
    EXPECT_NEAR(v.Found, UnixSeconds(c.Found), 1e-3);
    EXPECT_NEAR(v.Alarm, UnixSeconds(*c.Alarm), 1e-3);
    ASSERT_TRUE(v.End && c.End);
    EXPECT_NEAR(*v.End, UnixSeconds(*c.End), 1e-3);
    EXPECT_LT(v.Found, v.Alarm);
    EXPECT_LT(v.Alarm, *v.End);
    EXPECT_GE(v.Found, UnixSeconds(begun));
    EXPECT_DOUBLE_EQ(v.PeakRate, c.PeakRate);
    EXPECT_GE(v.PeakRate, 8.0);  // the designed alarm threshold was crossed
    EXPECT_EQ(v.Greeting, GreetingName(c.Greeting));
    EXPECT_EQ(v.Snapshots, c.Snapshots);
  }
  EXPECT_FALSE(stored.front().Snapshots.empty());
  for (const std::string& file : stored.front().Snapshots) EXPECT_TRUE(QFile::exists(QString::fromStdString(file))) << file;
}

TEST_F(HistoryFormTest, TheStatisticsWindowShowsTheRecordInTheLanguageOfTheMomentAndExportsIt) {
  const QDate day(2026, 12, 1);
  {
    TVisitStore store(HistoryPath().toStdString());
    for (int minute : {0, 10, 20}) store.Add(VisitAt(At(day, 15, minute)));
    store.Add(VisitAt(At(day, 9, 0)));
    store.Add(VisitAt(At(day.addDays(-1), 9, 0)));  // Monday: the same week
  }
  Start(lang::FindLanguageFile("English"));
  form->MainPageControl->SetActivePage(form->ReportTabSheet);
  form->StatisticsButton->Click();
  TStatisticsWindow* window = form->StatisticsWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "Visitors");
  window->ShowDay(day);
  EXPECT_EQ(window->DayEdit()->date(), day);
  EXPECT_EQ(window->Shown().DayTotal, 4);
  EXPECT_EQ(window->Shown().WeekTotal, 5);
  EXPECT_EQ(window->SummaryText(), "Busiest hour: 15:00–16:00 Day total: 4 Week total: 5");

  window->ExportFromEdit()->setDate(day.addDays(-1));
  window->ExportToEdit()->setDate(day);
  const QString file = folder.filePath("out");
  TStatisticsWindow::AskExportFile = [&](QWidget*, const QString&, const QString& Filter) {
    EXPECT_EQ(Filter, "CSV files (*.csv)");
    return file;
  };
  QPushButton* exportButton = window->findChild<QPushButton*>("ExportButton");
  exportButton->click();
  EXPECT_TRUE(window->Exporting()) << "the files are written beside the window";
  EXPECT_FALSE(exportButton->isEnabled());
  window->ShowDay(day.addDays(-1));  // the window goes on meanwhile
  EXPECT_EQ(window->Shown().DayTotal, 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Exporting(); }, 10000));
  EXPECT_TRUE(exportButton->isEnabled());
  EXPECT_EQ(window->StatusText(), "Exported: out.csv, out-per-day.csv");
  QFile visits(file + ".csv"), days(folder.filePath("out-per-day.csv"));
  ASSERT_TRUE(visits.open(QIODevice::ReadOnly));
  ASSERT_TRUE(days.open(QIODevice::ReadOnly));
  EXPECT_EQ(visits.readAll().count('\n'), 1 + 5);
  EXPECT_EQ(days.readAll(), QByteArray("\xEF\xBB\xBF" "date,visits,exits\r\n2026-11-30,1,0\r\n2026-12-01,4,0\r\n"));
  EXPECT_TRUE(window->DoorText().isEmpty()) << "no way was told on these days";

  // Opened again, the window is a new one (in the texts of the moment).
  form->StatisticsButton->Click();
  QCoreApplication::processEvents();
  EXPECT_NE(form->StatisticsWindow(), nullptr);
  EXPECT_EQ(form->findChildren<TStatisticsWindow*>().size(), 1);
}

// HOME and the XDG folders of a folder of the test's own, for a look at the user's folders.
class THomeIn {
 public:
  explicit THomeIn(const QString& Home) {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) FSaved.emplace_back(name, qgetenv(name));
    qputenv("HOME", Home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (Home + "/.config").toUtf8());  // no user-dirs.dirs: ~/Documents
  }
  ~THomeIn() {
    for (const auto& [name, value] : FSaved) qputenv(name, value);
  }

 private:
  std::vector<std::pair<const char*, QByteArray>> FSaved;
};

// The export proposes "<word>-<from>-<to>.csv", the word in the language of the moment and
// the dates as the period's edits show them (in order, also when typed the other way
// round), in the documents folder, or the home folder when there is none.
TEST_F(HistoryFormTest, TheExportProposesAFileOfTheWordAndThePeriodInTheDocumentsFolder) {
  struct TCase {
    const char* Name;
    QString Language;  // the option, as on the command line; empty: the layout's Chinese
    const char* Word;
    bool Documents;
    bool Reversed;
  };
  const TCase cases[] = {
      {"English, documents folder", lang::FindLanguageFile("English"), "Visits", true, false},
      {"Simplified Chinese, no documents folder", QString(), "访客", false, true},
      {"Traditional Chinese", lang::FindLanguageFile("ChineseBig5"), "訪客", true, false},
  };
  const QDate from(2026, 11, 30), to(2026, 12, 1);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const THomeIn in(home.path());
    if (c.Documents) {
      ASSERT_TRUE(QDir(home.path()).mkpath("Documents"));
    }
    const QString expected = QDir(home.path()).filePath(QString(c.Documents ? "Documents/" : "") + c.Word +
                                                        "-2026-11-30-2026-12-01.csv");
    SetVirtualCameraPresent(false);
    Start(c.Language);
    SetVirtualCameraPresent(true);
    {
      TVisitStore store(HistoryPath().toStdString());  // the export button waits for a record
    }
    form->StatisticsButton->Click();
    TStatisticsWindow* window = form->StatisticsWindow();
    ASSERT_NE(window, nullptr);
    window->ShowDay(to);
    window->ExportFromEdit()->setDate(c.Reversed ? to : from);
    window->ExportToEdit()->setDate(c.Reversed ? from : to);
    EXPECT_EQ(window->ProposedExportFile(), expected);
    std::optional<QString> proposed;
    TStatisticsWindow::AskExportFile = [&](QWidget*, const QString& Proposed, const QString&) {
      proposed = Proposed;
      return QString();  // cancelled: nothing is written
    };
    window->findChild<QPushButton*>("ExportButton")->click();
    EXPECT_EQ(proposed, expected);
    EXPECT_FALSE(window->Exporting());
    form.reset();
  }
}

// An open statistics window counts a visit once it is written, without being opened again.
TEST_F(HistoryFormTest, TheOpenStatisticsWindowCountsAVisitOnceItIsWritten) {
  const QDate today = QDate::currentDate();
  {
    TVisitStore store(HistoryPath().toStdString());
    for (int i = 0; i < 14; ++i) store.Add(VisitAt(At(today, 0, i)));
  }
  StartWithoutCamera();
  form->StatisticsButton->Click();
  TStatisticsWindow* window = form->StatisticsWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->Shown().DayTotal, 14);
  const auto now = std::chrono::system_clock::now();
  TAlarmCycleTracker& cycles = form->AlarmCycles();
  cycles.AlterChanged(asBegin, 9.0, now);
  cycles.AlterChanged(asAlter, 12.0, now + std::chrono::seconds(1));
  cycles.AlterChanged(asEnd, 1.0, now + std::chrono::seconds(5));
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->Shown().DayTotal == 15; }, 10000))
      << "still " << window->Shown().DayTotal;
  EXPECT_EQ(form->StatisticsWindow(), window);
  EXPECT_TRUE(window->isVisible());
}

// A day at a door with a direction: entries and exits per hour side by side, the day's
// counts, and the people inside since the opening at 9:00 (the window's opening hours),
// shown for today only.
TEST_F(HistoryFormTest, TheStatisticsWindowShowsEntriesExitsAndThePeopleInsideToday) {
  const QDate today = QDate::currentDate();
  {
    TVisitStore store(HistoryPath().toStdString());
    const struct {
      int Hour, Minute;
      TDoorPassage Passage;
    } visits[] = {{8, 30, TDoorPassage::In},  {9, 0, TDoorPassage::Out}, {9, 5, TDoorPassage::In},
                  {9, 6, TDoorPassage::In},   {9, 40, TDoorPassage::Unknown}, {10, 15, TDoorPassage::Out},
                  {0, 10, TDoorPassage::Out}};
    for (const auto& v : visits) {
      TVisit visit = VisitAt(At(today, v.Hour, v.Minute));
      visit.Passage = v.Passage;
      store.Add(visit);
    }
  }
  WriteIni("[扩展]\n营业时间=1\n营业开始=09:00\n营业结束=21:00\n");
  Start(lang::FindLanguageFile("English"));
  form->StatisticsButton->Click();
  TStatisticsWindow* window = form->StatisticsWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->Shown().Day, today);
  EXPECT_TRUE(window->Shown().Directed);
  EXPECT_EQ(window->Shown().Hours[9], 3);
  EXPECT_EQ(window->Shown().Exits[9], 1);
  EXPECT_EQ(window->Shown().Exits[10], 1);
  // From 9:00: the exit at 9:00 finds nobody, three come, one goes.
  EXPECT_EQ(window->DoorText(), "In: 4    Out: 3    In the shop: 2");
  window->ShowDay(today.addDays(-1));
  EXPECT_TRUE(window->DoorText().isEmpty());
}

// The window only reads: a writer in the middle of its transaction holds it up in nothing,
// and the file is not changed by looking at it.
TEST_F(HistoryFormTest, TheStatisticsWindowReadsWhileTheWriterHoldsTheFile) {
  const QDate day(2026, 12, 1);
  {
    TVisitStore store(HistoryPath().toStdString());
    for (int hour : {9, 10, 11}) store.Add(VisitAt(At(day, hour, 0)));
  }
  TSqlite writer(HistoryPath().toStdString(), TSqliteOpen::Existing);
  TTransaction busy(writer);
  writer.Exec("INSERT INTO visits (cycle, camera, found, alarm, peak_rate, zone, greeting, snapshots) "
              "VALUES ('x', 'c', " + std::to_string(At(day, 12, 0)) + ", 0, 0, 0, '', '')");
  TStatisticsWindow window(HistoryPath(), TStatisticsTexts());
  window.ShowDay(day);
  EXPECT_EQ(window.Shown().DayTotal, 3) << window.StatusText().toStdString();
  EXPECT_TRUE(window.StatusText().isEmpty());
  const QString file = folder.filePath("held.csv");
  window.ExportTo(file);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Exporting(); }, 10000));
  QFile visits(file);
  ASSERT_TRUE(visits.open(QIODevice::ReadOnly)) << window.StatusText().toStdString();
  EXPECT_EQ(visits.readAll().count('\n'), 1 + 3);
  busy.Commit();
  window.ShowDay(day.addDays(1));
  window.ShowDay(day);
  EXPECT_EQ(window.Shown().DayTotal, 4) << "the committed visit is read";
}

// Before the writer's thread has made the record the window shows none and says nothing;
// once made, it is read; a file it cannot write to is said in its status line.
TEST_F(HistoryFormTest, TheStatisticsWindowWaitsForTheRecordAndSaysWhyAnExportFailed) {
  const QDate day(2026, 12, 1);
  TStatisticsWindow window(HistoryPath(), TStatisticsTexts());
  window.ShowDay(day);
  EXPECT_EQ(window.Shown().DayTotal, 0);
  EXPECT_TRUE(window.StatusText().isEmpty());
  EXPECT_FALSE(window.findChild<QPushButton*>("ExportButton")->isEnabled());
  EXPECT_FALSE(QFile::exists(HistoryPath())) << "looking made the file";
  {
    TVisitStore store(HistoryPath().toStdString());
    store.Add(VisitAt(At(day, 9, 0)));
  }
  window.ShowDay(day.addDays(1));
  window.ShowDay(day);
  EXPECT_EQ(window.Shown().DayTotal, 1);
  window.ExportTo(folder.filePath("no/such/folder/out.csv"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Exporting(); }, 10000));
  EXPECT_FALSE(window.StatusText().isEmpty());
  EXPECT_FALSE(window.StatusText().startsWith(TStatisticsTexts().Exported));
}

// A window closed while its export runs: the export ends by itself, its files whole.
TEST_F(HistoryFormTest, AnExportOutlivesItsWindow) {
  const QDate day = QDate::currentDate();
  {
    TVisitStore store(HistoryPath().toStdString());
    for (int minute = 0; minute < 50; ++minute) store.Add(VisitAt(At(day, 0, minute)));
  }
  const QString file = folder.filePath("late.csv");
  auto window = std::make_unique<TStatisticsWindow>(HistoryPath(), TStatisticsTexts());
  window->ExportTo(file);
  window.reset();
  QThreadPool::globalInstance()->waitForDone();
  QFile visits(file);
  ASSERT_TRUE(visits.open(QIODevice::ReadOnly));
  EXPECT_EQ(visits.readAll().count('\n'), 1 + 50);
  EXPECT_TRUE(QFile::exists(folder.filePath("late-每日.csv")));
}

TEST_F(HistoryFormTest, OldPicturesOfTheProgramGoAtStartAndTheEventListSaysSo) {
  ASSERT_TRUE(QDir().mkpath(Snapshots()));
  PutPicture("20261101-090000-000.jpg", 40);
  PutPicture("20261102-090000-000.avi", 30);
  PutPicture("20261212-090000-000.jpg", 1);
  PutPicture("holiday.jpg", 60);
  WriteIni(("[设置]\n只显示警报信息=1\n拍照路径=" + Snapshots() + "\n[扩展]\n照片保留天数=10\n").toUtf8());
  Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form->SnapshotJanitor()->Running(); }, 5000));
  EXPECT_EQ(QDir(Snapshots()).entryList(QDir::Files, QDir::Name), (QStringList{"20261212-090000-000.jpg", "holiday.jpg"}));
  EXPECT_EQ(LogTexts().filter(form->Message(TMessageText::SnapshotsPruned)),
            QStringList{form->Message(TMessageText::SnapshotsPruned) + "2" + form->Message(TMessageText::SnapshotsPrunedByAge)});
  EXPECT_FALSE(form->IniChange);
}

// Days are typed a digit at a time (0 → 30 passes 3, 365 → 730 passes 7): nothing takes
// effect while typed; leaving the field applies it, and a value that removes anything asks
// first, with how much would go.
TEST_F(HistoryFormTest, AKeepOptionTakesEffectWhenItsFieldIsLeftAndAsksBeforeItRemoves) {
  ASSERT_TRUE(QDir().mkpath(Snapshots()));
  for (auto [name, daysAgo] : {std::pair{"20261101-090000-000.jpg", 40}, {"20261120-090000-000.jpg", 20},
                               {"20261210-090000-000.jpg", 5}})
    PutPicture(name, daysAgo);
  const double now = UnixSeconds(std::chrono::system_clock::now());
  {
    TVisitStore store(HistoryPath().toStdString());
    for (int daysAgo : {300, 20, 5}) store.Add(VisitAt(now - daysAgo * 86400.0));
  }
  WriteIni(("[设置]\n拍照路径=" + Snapshots() + "\n").toUtf8());
  Start();
  dialogs->Asked.clear();
  const auto pictures = [&] {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->SnapshotJanitor()->Running(); }, 5000));
    return QDir(Snapshots()).entryList(QDir::Files).size();
  };
  const auto visits = [&] {
    form->VisitWriter()->Flush();
    return TVisitStore(HistoryPath().toStdString()).Count();
  };
  const QString removes = form->Message(TMessageText::KeepDeletesPrefix);

  // Pictures kept 30 days instead of for ever: typing "3" removes nothing.
  Type(form->SnapshotDaysEdit, "30");
  EXPECT_TRUE(form->IniChange);
  EXPECT_EQ(form->SnapshotJanitor()->Rules().KeepDays, 0);
  EXPECT_EQ(pictures(), 3);
  dialogs->Answers = {TModalResult::Yes};
  Leave(form->SnapshotDaysEdit);
  ASSERT_EQ(dialogs->Asked.size(), 1u);
  EXPECT_EQ(dialogs->Asked[0].Text, removes + "1" + form->Message(TMessageText::KeepDeletesPictures));
  EXPECT_EQ(dialogs->Asked[0].Caption, form->Message(TMessageText::QuestionTitle));
  EXPECT_EQ(dialogs->Asked[0].Buttons, TMsgButtons::YesNo);
  EXPECT_EQ(form->SnapshotJanitor()->Rules().KeepDays, 30);
  EXPECT_EQ(pictures(), 2);

  // Visits kept 730 days instead of 365: typing "7" removes nothing, and a longer keep asks nothing.
  Type(form->HistoryDaysEdit, "730");
  EXPECT_EQ(visits(), 3);
  Leave(form->HistoryDaysEdit);
  EXPECT_EQ(dialogs->Asked.size(), 1u);
  EXPECT_EQ(visits(), 3);

  // Ten days would remove two visits: declined, the field shows the days in effect.
  Type(form->HistoryDaysEdit, "10");
  dialogs->Answers = {TModalResult::No};
  Leave(form->HistoryDaysEdit);
  ASSERT_EQ(dialogs->Asked.size(), 2u);
  EXPECT_EQ(dialogs->Asked[1].Text, removes + "2" + form->Message(TMessageText::KeepDeletesVisits));
  EXPECT_EQ(form->HistoryDaysEdit->text(), "730");
  EXPECT_EQ(visits(), 3);
  Leave(form->HistoryDaysEdit);  // left again unchanged: nothing to ask
  EXPECT_EQ(dialogs->Asked.size(), 2u);
}

// A step of the arrows is set like a typed value; saving applies what is not yet in effect,
// asking as leaving the field does, and saves what is in effect.
TEST_F(HistoryFormTest, TheArrowsWaitForTheFieldToBeLeftAndSavingAppliesWhatWaits) {
  const double now = UnixSeconds(std::chrono::system_clock::now());
  {
    TVisitStore store(HistoryPath().toStdString());
    for (int daysAgo : {300, 20, 5}) store.Add(VisitAt(now - daysAgo * 86400.0));
  }
  Start();
  form->MainPageControl->SetActivePage(form->ReportTabSheet);
  form->activateWindow();
  QTest::mouseClick(form->FreeSpaceUpDown->UpButton(), Qt::LeftButton);
  EXPECT_TRUE(form->IniChange);
  EXPECT_EQ(form->SnapshotJanitor()->Rules().KeepFreeGB, 0);
  EXPECT_TRUE(form->FreeSpaceEdit->hasFocus());
  Leave(form->FreeSpaceEdit);
  EXPECT_EQ(form->SnapshotJanitor()->Rules().KeepFreeGB, 1);

  Type(form->HistoryDaysEdit, "10");
  dialogs->Asked.clear();
  dialogs->Answers = {TModalResult::Yes};
  form->SaveButton->Click();
  ASSERT_FALSE(dialogs->Asked.empty());
  EXPECT_EQ(dialogs->Asked[0].Text, form->Message(TMessageText::KeepDeletesPrefix) + "2" +
                                        form->Message(TMessageText::KeepDeletesVisits));
  form->VisitWriter()->Flush();
  EXPECT_EQ(TVisitStore(HistoryPath().toStdString()).Count(), 1);
  EXPECT_TRUE(QString::fromUtf8(ReadIni()).contains("访客记录保留天数=10\n照片保留天数=0\n最少空闲空间=1\n"))
      << ReadIni().toStdString();
}

// Text that is no number of days (letters, an emptied field, more than the range) is no
// value: left, the field shows the days in effect, and a save writes what it shows.
TEST_F(HistoryFormTest, AKeepFieldLeftShowsTheValueInEffectAndTheFileKeepsIt) {
  Start();
  Type(form->SnapshotDaysEdit, "30");
  Leave(form->SnapshotDaysEdit);
  for (const char* typed : {"abc", "", "-7", "123456"}) {
    SCOPED_TRACE(typed);
    Type(form->SnapshotDaysEdit, typed);
    Leave(form->SnapshotDaysEdit);
    EXPECT_EQ(form->SnapshotDaysEdit->text(), typed == std::string("123456") ? "1234" : "30");
  }
  dialogs->Answers = {TModalResult::Yes};
  form->SaveButton->Click();
  const QString shown = form->SnapshotDaysEdit->text();
  EXPECT_TRUE(QString::fromUtf8(ReadIni()).contains("照片保留天数=" + shown + "\n")) << ReadIni().toStdString();
}

// The count behind the question is read beside the writer, never waiting for its lock: a
// write the record's thread holds (a long prune, a slow disk) neither holds up the window
// nor turns the count into "?".
TEST_F(HistoryFormTest, TheQuestionCountsTheVisitsWhileTheRecordIsBeingWritten) {
  const double now = UnixSeconds(std::chrono::system_clock::now());
  {
    TVisitStore store(HistoryPath().toStdString());
    for (int daysAgo : {300, 20, 5}) store.Add(VisitAt(now - daysAgo * 86400.0));
  }
  Start();
  form->VisitWriter()->Flush();
  TSqlite writing(HistoryPath().toStdString(), TSqliteOpen::Create);
  writing.Exec("BEGIN IMMEDIATE");
  Type(form->HistoryDaysEdit, "10");
  dialogs->Asked.clear();
  dialogs->Answers = {TModalResult::No};
  Leave(form->HistoryDaysEdit);
  ASSERT_EQ(dialogs->Asked.size(), 1u);
  EXPECT_EQ(dialogs->Asked[0].Text, form->Message(TMessageText::KeepDeletesPrefix) + "2" +
                                        form->Message(TMessageText::KeepDeletesVisits));
  writing.Exec("ROLLBACK");
}

// A window closed while a keep option is still being typed (the close box, the tray's
// "退出": the focus never leaves the field) asks about it as a save does, before the value
// reaches the file, which the next start applies without a question.
TEST_F(HistoryFormTest, ClosingWhileAKeepOptionIsTypedAsksBeforeTheFileKeepsIt) {
  const double now = UnixSeconds(std::chrono::system_clock::now());
  {
    TVisitStore store(HistoryPath().toStdString());
    for (int daysAgo : {300, 20, 5}) store.Add(VisitAt(now - daysAgo * 86400.0));
  }
  Start();
  Type(form->HistoryDaysEdit, "10");
  dialogs->Asked.clear();
  dialogs->Answers = {TModalResult::Yes, TModalResult::No};  // save the changes; but remove no visits
  form->Button4Click(nullptr);
  ASSERT_EQ(dialogs->Asked.size(), 2u);
  EXPECT_EQ(dialogs->Asked[1].Text, form->Message(TMessageText::KeepDeletesPrefix) + "2" +
                                        form->Message(TMessageText::KeepDeletesVisits));
  EXPECT_FALSE(QString::fromUtf8(ReadIni()).contains("访客记录保留天数=10")) << ReadIni().toStdString();
  Restart();
  form->VisitWriter()->Flush();
  EXPECT_EQ(TVisitStore(HistoryPath().toStdString()).Count(), 3);
}

TEST_F(HistoryFormTest, ARecordThatCannotBeWrittenCostsOneLineOfTheEventList) {
  FHistory = folder.filePath("no/such/folder/history.sqlite");
  Start();
  form->VisitWriter()->Append(VisitAt(1000));
  form->VisitWriter()->Flush();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !LogTexts().filter(form->Message(TMessageText::HistoryFailing)).isEmpty(); }, 5000));
  form->VisitWriter()->Append(VisitAt(2000));
  form->VisitWriter()->Flush();
  QTest::qWait(50);
  EXPECT_EQ(LogTexts().filter(form->Message(TMessageText::HistoryFailing)).size(), 1);

  // Held for the disk to come back, up to the queue's bound; past it the first visit
  // dropped is told at once.
  for (size_t i = form->VisitWriter()->Queued(); i <= TVisitWriter::kMaxQueued; ++i)
    form->VisitWriter()->Append(VisitAt(3000.0 + static_cast<double>(i)));
  EXPECT_EQ(form->VisitWriter()->Queued(), TVisitWriter::kMaxQueued);
  const QString dropped = form->Message(TMessageText::HistoryDropped);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !LogTexts().filter(dropped).isEmpty(); }, 5000));
  EXPECT_EQ(LogTexts().filter(dropped), QStringList{dropped + "1"});
}

}  // namespace
