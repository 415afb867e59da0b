// The command run on each alarm: the event in its environment (split like a shell's words,
// run without one), its output in the log, one at a time, ended with what it started after
// its time limit and at closing, a missing or failing program reported once, and a command
// cleared while it runs or waits for its picture.
#include <gtest/gtest.h>
#include <signal.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "AlarmCommand.h"

using namespace qelvane;
using namespace std::chrono_literals;

namespace {

const TWallTime kStart = TWallTime(std::chrono::milliseconds(1765600000250));

struct TProblem {
  TCommandProblem Kind;
  QString Detail;
};

class AlarmCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FTracker.AddListener(&FCommand);
    FTracker.SetCamera("Front door");
    FCommand.OnProblem = [this](TCommandProblem kind, const QString& detail) { FProblems.push_back({kind, detail}); };
    FCommand.OnFinished = [this] { ++FFinished; };
  }
  QString Script(const QString& name, const QString& body) {
    const QString path = FDir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("#!/bin/sh\n" + body + "\n").toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
  }
  void Alarm(int second = 0) {
    const TWallTime t = kStart + std::chrono::seconds(second);
    FTracker.AlterChanged(asBegin, 10.0, t);
    FTracker.AlterChanged(asAlter, 31.44, t + 1500ms);
  }
  bool WaitFinished(int count = 1) { return QTest::qWaitFor([&] { return FFinished >= count; }, 10000); }

  QTemporaryDir FDir;
  TAlarmCycleTracker FTracker;
  TAlarmCommand FCommand;
  std::vector<TProblem> FProblems;
  int FFinished = 0;
};

// A process that has not ended (a zombie nobody reaps has).
bool Alive(pid_t pid) {
  QFile stat(QString("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray line = stat.readAll();
  return !line.mid(line.lastIndexOf(')') + 2).startsWith('Z');
}

// The pid a script wrote into the file, once it is there; 0 when it is not.
pid_t WrittenPid(const QString& file) {
  pid_t pid = 0;
  const bool written = QTest::qWaitFor(
      [&] {
        QFile f(file);
        pid = f.open(QIODevice::ReadOnly) ? static_cast<pid_t>(f.readAll().trimmed().toLong()) : 0;
        return pid > 0;
      },
      5000);
  return written ? pid : 0;
}

std::vector<std::string> g_log;
void Capture(QtMsgType, const QMessageLogContext& context, const QString& text) {
  if (QByteArray(context.category) == "qelvane.hook") g_log.push_back(text.toStdString());
}

// With snapshots off the program starts at the alarm, with them on at the alarm's first
// picture; each time the event is in its environment.
TEST_F(AlarmCommandTest, EnvironmentCarriesTheEvent) {
  struct TCase {
    bool Snapshots;
    std::string Snapshot;
  };
  for (const TCase& c : {TCase{false, ""}, TCase{true, "/pictures/visit 1.jpg"}}) {
    SCOPED_TRACE(c.Snapshots);
    FFinished = 0;
    const QString out = FDir.filePath("the environment.txt");
    QFile::remove(out);
    FCommand.SetCommand("\"" + Script("hook.sh", "env | grep ^QELVANE_ | sort > \"$1\"; echo said \"$2\"") + "\" \"" +
                        out + "\" \"hello there\"");
    FCommand.SetSnapshots(c.Snapshots);
    g_log.clear();
    const QtMessageHandler before = qInstallMessageHandler(Capture);
    Alarm();
    if (c.Snapshots) {
      EXPECT_FALSE(FCommand.Running()) << "it waits for the picture";
      FTracker.SnapshotWritten(c.Snapshot);
    }
    ASSERT_TRUE(WaitFinished());
    qInstallMessageHandler(before);
    FTracker.Stopped();
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0], "QELVANE_ALARM_RATE=31.4");
    EXPECT_TRUE(lines[1].startsWith("QELVANE_CAMERA=Front door"));
    EXPECT_TRUE(lines[2].startsWith("QELVANE_EVENT=") && lines[2].size() > 14);
    EXPECT_EQ(lines[3], "QELVANE_RATE=31.4");
    EXPECT_EQ(lines[4].toStdString(), "QELVANE_SNAPSHOT=" + c.Snapshot);
    EXPECT_EQ(lines[5], "QELVANE_TIME=1765600001.750");
    EXPECT_TRUE(FProblems.empty());
    EXPECT_NE(std::find_if(g_log.begin(), g_log.end(),
                           [](const std::string& l) { return l.find("said hello there") != std::string::npos; }),
              g_log.end());
  }
}

// A program that hangs is ended at the limit; an alarm meanwhile starts no second one.
TEST_F(AlarmCommandTest, HangingProgramIsEndedAndAlarmsMeanwhileAreCounted) {
  FCommand.SetCommand(Script("hang.sh", "exec sleep 60"));
  FCommand.SetTimeLimit(300ms);
  Alarm(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return FCommand.Running(); }, 5000));
  FTracker.Stopped();
  Alarm(10);
  EXPECT_EQ(FCommand.Skipped(), 1);
  ASSERT_TRUE(WaitFinished());
  EXPECT_FALSE(FCommand.Running());
  ASSERT_EQ(FProblems.size(), 1u);
  EXPECT_EQ(FProblems[0].Kind, TCommandProblem::TimedOut);
  EXPECT_EQ(FProblems[0].Detail, "0.3 s");
}

// A program that is not there or fails is one report per alarm.
TEST_F(AlarmCommandTest, MissingOrFailingProgramIsReported) {
  struct TCase {
    QString Command;
    TCommandProblem Kind;
    QString Detail;
  };
  const TCase cases[] = {
      {FDir.filePath("no-such-program") + " --flag", TCommandProblem::Missing, FDir.filePath("no-such-program")},
      {Script("fail.sh", "exit 3"), TCommandProblem::Failed, "3"},
      {Script("crash.sh", "kill -SEGV $$"), TCommandProblem::Failed, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Command.toStdString());
    FProblems.clear();
    FFinished = 0;
    FCommand.SetCommand(c.Command);
    Alarm();
    ASSERT_TRUE(WaitFinished());
    FTracker.Stopped();
    ASSERT_EQ(FProblems.size(), 1u);
    EXPECT_EQ(FProblems[0].Kind, c.Kind);
    if (!c.Detail.isEmpty()) {
      EXPECT_EQ(FProblems[0].Detail, c.Detail);
    }
    QTest::qWait(50);
    EXPECT_EQ(FProblems.size(), 1u) << "one line per failure";
  }
}

// What the program starts runs in its group and goes with it: at the time limit and when
// the runner goes, whether it heeds SIGTERM or only SIGKILL ends it.
TEST_F(AlarmCommandTest, ProgramsChildrenEndWithIt) {
  struct TCase {
    const char* Name;
    bool IgnoresTerm;
    bool AtLimit;  // else the runner is destroyed while it runs
  };
  for (const TCase& c : {TCase{"limit", false, true}, TCase{"limit, SIGTERM ignored", true, true},
                         TCase{"runner destroyed", false, false}, TCase{"runner destroyed, SIGTERM ignored", true, false}}) {
    SCOPED_TRACE(c.Name);
    const QString pidFile = FDir.filePath(QString("grandchild %1.pid").arg(c.Name));
    // Like a script waiting for its curl: the shell waits for a child of its own.
    const QString script = Script("door-light.sh", QString(c.IgnoresTerm ? "trap '' TERM\n" : "") +
                                                       "sleep 60 &\necho $! > \"$1\"\nwait");
    auto runner = std::make_unique<TAlarmCommand>();
    int finished = 0;
    runner->OnFinished = [&] { ++finished; };
    runner->SetCommand("\"" + script + "\" \"" + pidFile + "\"");
    runner->SetTimeLimit(c.AtLimit ? 300ms : 60s);
    runner->SetGrace(300ms);
    FTracker.AddListener(runner.get());
    Alarm();
    const pid_t grandchild = WrittenPid(pidFile);
    ASSERT_GT(grandchild, 0);
    ASSERT_TRUE(Alive(grandchild));
    if (c.AtLimit) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return finished == 1; }, 5000));
    } else {
      FTracker.RemoveListener(runner.get());
      runner.reset();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Alive(grandchild); }, 5000)) << "the script's child lives on";
    ::kill(grandchild, SIGKILL);
    if (runner) FTracker.RemoveListener(runner.get());
    FTracker.Stopped();
  }
}

// A program that prints without end costs the log a bounded number of lines, each cut to a
// bounded length; the rest is read (the program is not held up by a full pipe) and counted.
TEST_F(AlarmCommandTest, ProgramThatPrintsALotIsLoggedInPart) {
  constexpr int kLines = TAlarmCommand::kMaxLoggedLines;
  constexpr qsizetype kWidth = TAlarmCommand::kMaxLineBytes;
  struct TCase {
    const char* Name;
    QString Body;
    int Logged;             // lines of output logged
    qint64 Unlogged;        // bytes counted, not logged
  };
  const TCase cases[] = {
      {"a few lines, the last without its end", "printf 'one\\ntwo\\nthree'", 3, 0},
      {"a line longer than a log line", "head -c 2500 /dev/zero | tr '\\0' x; echo", 3, 0},
      {"many short lines", "yes | head -n 100000", kLines, 200000 - 2 * kLines},
      {"5 MB without a line's end", "head -c 5000000 /dev/zero", kLines, 5000000 - kLines * kWidth},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FFinished = 0;
    const QString script = Script("print.sh", c.Body);
    FCommand.SetCommand(script);
    g_log.clear();
    const QtMessageHandler before = qInstallMessageHandler(Capture);
    Alarm();
    const bool finished = WaitFinished();
    qInstallMessageHandler(before);
    FTracker.Stopped();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(FProblems.empty());
    const std::string prefix = script.toStdString() + ": ";
    int logged = 0;
    for (const std::string& line : g_log) {
      if (line.rfind(prefix, 0) != 0) continue;
      ++logged;
      EXPECT_LE(line.size() - prefix.size(), static_cast<size_t>(kWidth));
    }
    EXPECT_EQ(logged, c.Logged);
    const std::string counted = script.toStdString() + " printed " + std::to_string(c.Unlogged) + " bytes more that are not logged";
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), counted), c.Unlogged > 0 ? 1 : 0) << counted;
    EXPECT_LE(g_log.size(), static_cast<size_t>(kLines + 4));
  }
}

// A command cleared while its program runs lets it finish, reported under its own name; an
// alarm waiting for its picture starts nothing once the command is gone.
TEST_F(AlarmCommandTest, ClearedCommand) {
  FCommand.SetCommand(Script("slow.sh", "sleep 0.3\necho done"));
  g_log.clear();
  const QtMessageHandler before = qInstallMessageHandler(Capture);
  Alarm();
  ASSERT_TRUE(FCommand.Running());
  FCommand.SetCommand("");
  ASSERT_TRUE(WaitFinished());
  qInstallMessageHandler(before);
  FTracker.Stopped();
  EXPECT_TRUE(FProblems.empty());
  const std::string said = FDir.filePath("slow.sh").toStdString() + ": done";
  EXPECT_NE(std::find(g_log.begin(), g_log.end(), said), g_log.end()) << said;

  FFinished = 0;
  FCommand.SetSnapshots(true);
  FCommand.SetCommand(Script("hook.sh", "exit 0"));
  Alarm(10);
  FCommand.SetCommand(" ");
  FTracker.SnapshotWritten("/pictures/visit.jpg");
  EXPECT_FALSE(FCommand.Running());
  FCommand.SetCommand(FDir.filePath("hook.sh"));
  FTracker.Stopped();
  EXPECT_FALSE(FCommand.Running()) << "the cleared command dropped the alarm waiting for its picture";
  QTest::qWait(50);
  EXPECT_EQ(FFinished, 0);
}

// Closing starts nothing more: not the alarm waiting for its picture, whose cycle the
// closing ends, nor a later one.
TEST_F(AlarmCommandTest, ClosedRunnerStartsNothing) {
  FCommand.SetCommand(Script("hook.sh", "touch \"$0.ran\""));
  FCommand.SetSnapshots(true);
  Alarm();
  FCommand.Close();
  FTracker.Stopped();
  EXPECT_FALSE(FCommand.Running());
  FCommand.SetSnapshots(false);
  Alarm(10);
  EXPECT_FALSE(FCommand.Running());
  FTracker.Stopped();
  QTest::qWait(100);
  EXPECT_EQ(FFinished, 0);
  EXPECT_FALSE(QFile::exists(FDir.filePath("hook.sh.ran")));
}

TEST_F(AlarmCommandTest, NoCommandRunsNothing) {
  FCommand.SetCommand("   ");
  Alarm();
  EXPECT_FALSE(FCommand.Running());
  QTest::qWait(50);
  EXPECT_EQ(FFinished, 0);
}

}  // namespace
