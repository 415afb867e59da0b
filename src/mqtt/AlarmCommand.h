#pragma once
// A program run on each alarm, the way older watch programs run their event hooks: no
// shell, the event in its environment (QELVANE_EVENT: the cycle's id as the MQTT events
// carry it, QELVANE_CAMERA, QELVANE_TIME: the alarm in Unix seconds, QELVANE_ALARM_RATE: the
// change rate at the alarm, QELVANE_RATE: the highest change rate so far, QELVANE_SNAPSHOT:
// the alarm's first picture or empty).
//
// With snapshots on, the program waits for the alarm's first picture (or the cycle's end
// when none comes). One runs at a time: an alarm while it runs is counted and skipped. It
// runs in a process group of its own, so that what it starts (a script's curl) goes with
// it: after the time limit, and when the runner closes, the group gets SIGTERM and, after a
// short grace, SIGKILL. What it prints goes to the log ("qelvane.hook").
//
// Threads: the window's user-interface thread; nothing here waits for the program, except
// the grace at closing.
#include <sys/types.h>

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <vector>

#include "AlarmCycle.h"

namespace qelvane {

enum class TCommandProblem {
  Missing,   // the program cannot be started (not found, not executable)
  Failed,    // it ended with a status other than 0, or crashed
  TimedOut,  // it was ended after the time limit
};

class TAlarmCommand : public QObject, public IAlarmCycleListener {
 public:
  static constexpr std::chrono::milliseconds kDefaultLimit = std::chrono::seconds(30);
  // Between SIGTERM and SIGKILL: time for a script to tidy up, short enough for closing.
  static constexpr std::chrono::milliseconds kDefaultGrace = std::chrono::seconds(1);
  // What one run may put into the log: a program that prints without end (a loop, a stray
  // `cat` of a device) would otherwise fill the memory or the journal until its limit.
  // Longer lines are logged in pieces of kMaxLineBytes; output past kMaxLoggedLines is
  // read and counted, not kept.
  static constexpr int kMaxLoggedLines = 100;
  static constexpr qsizetype kMaxLineBytes = 1000;

  explicit TAlarmCommand(QObject* parent = nullptr);
  // Close().
  ~TAlarmCommand() override;

  // The program and its arguments as one line, split into words at spaces; double quotes
  // keep spaces in a word ("""" is a quote). No shell runs it. Empty: nothing runs, and an
  // alarm waiting for its picture starts nothing. A program already running goes on.
  void SetCommand(const QString& commandLine);
  QString Command() const { return FCommandLine; }
  void SetSnapshots(bool on) { FSnapshots = on; }
  void SetTimeLimit(std::chrono::milliseconds limit) { FLimit = limit; }
  void SetGrace(std::chrono::milliseconds grace) { FGrace = grace; }

  // Starts nothing from now on; the running program's group is ended (SIGTERM, the grace,
  // SIGKILL), waiting for it here. For the program's closing, before the last cycle ends.
  void Close();

  bool Running() const { return FProcess.state() != QProcess::NotRunning; }
  // Alarms that came while the program still ran.
  int Skipped() const { return FSkipped; }

  // One line for the event list: what went wrong and the program's name or status.
  std::function<void(TCommandProblem, const QString& detail)> OnProblem;
  // The program ended (whatever its status).
  std::function<void()> OnFinished;

  void CycleAlarmed(const TAlarmCycle& cycle) override;
  void SnapshotWritten(const TAlarmCycle& cycle, const std::string& file) override;
  void CycleEnded(const TAlarmCycle& cycle) override;

 private:
  void Launch(const TAlarmCycle& cycle);
  void LimitReached();
  void LogOutput();
  void LogLine(const QByteArray& line);
  void Ended(int exitCode, QProcess::ExitStatus status);
  void Problem(TCommandProblem problem, const QString& detail);

  QString FCommandLine;
  QStringList FArguments;  // the program first
  bool FSnapshots = false;
  bool FClosed = false;
  std::chrono::milliseconds FLimit = kDefaultLimit;
  std::chrono::milliseconds FGrace = kDefaultGrace;
  std::string FPending;  // the alarmed cycle waiting for its picture
  int FSkipped = 0;
  // What runs, as it was started: the command may change or be cleared meanwhile.
  QString FRunLine;
  QString FRunProgram;
  pid_t FRunGroup = 0;
  bool FTimedOut = false;
  // Groups sent SIGTERM and waiting for their SIGKILL.
  std::vector<pid_t> FEnding;
  QProcess FProcess;
  QTimer FLimitTimer;
  QByteArray FPartialLine;
  int FLoggedLines = 0;
  qint64 FUnloggedBytes = 0;
};

}  // namespace qelvane
