// The command run on each alarm: the event in its environment (split like a shell's words,
// run without one), its output in the log, one at a time, ended after its time limit, and a
// missing or failing program reported once.
#include <gtest/gtest.h>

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
    FTracker.AlterChanged(asAlter, 31.4, t + 1500ms);
  }
  bool WaitFinished(int count = 1) { return QTest::qWaitFor([&] { return FFinished >= count; }, 10000); }

  QTemporaryDir FDir;
  TAlarmCycleTracker FTracker;
  TAlarmCommand FCommand;
  std::vector<TProblem> FProblems;
  int FFinished = 0;
};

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
    ASSERT_EQ(lines.size(), 5) << lines.join('|').toStdString();
    EXPECT_TRUE(lines[0].startsWith("QELVANE_CAMERA=Front door"));
    EXPECT_TRUE(lines[1].startsWith("QELVANE_EVENT=") && lines[1].size() > 14);
    EXPECT_EQ(lines[2], "QELVANE_RATE=31.4");
    EXPECT_EQ(lines[3].toStdString(), "QELVANE_SNAPSHOT=" + c.Snapshot);
    EXPECT_EQ(lines[4], "QELVANE_TIME=1765600001.750");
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

TEST_F(AlarmCommandTest, NoCommandRunsNothing) {
  FCommand.SetCommand("   ");
  Alarm();
  EXPECT_FALSE(FCommand.Running());
  QTest::qWait(50);
  EXPECT_EQ(FFinished, 0);
}

}  // namespace
