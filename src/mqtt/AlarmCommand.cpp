#include "AlarmCommand.h"

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

#include <algorithm>

#include "MqttLog.h"

namespace qelvane {

namespace {

// A process of the group that has not ended. A zombie has: where nobody reaps orphans,
// kill(-group, 0) would still find it.
bool GroupLives(pid_t group) {
  const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& pid : pids) {
    if (!pid.front().isDigit()) continue;
    QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    // "pid (name) state ppid pgrp ...": the name may hold spaces and parentheses.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 2 && fields[0] != "Z" && fields[2].toLong() == group) return true;
  }
  return false;
}

void SignalGroup(pid_t group, int signal) {
  if (group > 0) ::kill(-group, signal);
}

}  // namespace

TAlarmCommand::TAlarmCommand(QObject* parent) : QObject(parent) {
  FProcess.setProcessChannelMode(QProcess::MergedChannels);
  // A group of its own: the limit and the closing reach what the program starts.
  FProcess.setChildProcessModifier([] { ::setpgid(0, 0); });
  FLimitTimer.setSingleShot(true);
  connect(&FProcess, &QProcess::readyReadStandardOutput, this, [this] { LogOutput(); });
  connect(&FProcess, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) { Ended(code, status); });
  connect(&FProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) Problem(TCommandProblem::Missing, FRunProgram);
  });
  connect(&FLimitTimer, &QTimer::timeout, this, [this] { LimitReached(); });
}

TAlarmCommand::~TAlarmCommand() { Close(); }

void TAlarmCommand::Close() {
  FClosed = true;
  FPending.clear();
  FLimitTimer.stop();
  if (Running()) {
    FProcess.disconnect(this);
    SignalGroup(FRunGroup, SIGTERM);
    FEnding.push_back(FRunGroup);
  }
  if (FEnding.empty()) return;
  QElapsedTimer waited;
  waited.start();
  auto anyLives = [this] { return std::any_of(FEnding.begin(), FEnding.end(), GroupLives); };
  while (waited.elapsed() < FGrace.count() && anyLives()) QThread::msleep(20);
  for (pid_t group : FEnding) SignalGroup(group, SIGKILL);
  FEnding.clear();
  if (Running()) FProcess.waitForFinished(1000);
}

void TAlarmCommand::SetCommand(const QString& commandLine) {
  FCommandLine = commandLine.trimmed();
  FArguments = QProcess::splitCommand(FCommandLine);
  if (FArguments.isEmpty()) FPending.clear();
}

void TAlarmCommand::CycleAlarmed(const TAlarmCycle& cycle) {
  if (FArguments.isEmpty() || FClosed) return;
  if (FSnapshots) FPending = cycle.Id;
  else Launch(cycle);
}

void TAlarmCommand::SnapshotWritten(const TAlarmCycle& cycle, const std::string&) {
  if (!FPending.empty() && FPending == cycle.Id) Launch(cycle);
}

void TAlarmCommand::CycleEnded(const TAlarmCycle& cycle) {
  if (!FPending.empty() && FPending == cycle.Id) Launch(cycle);
}

void TAlarmCommand::Launch(const TAlarmCycle& cycle) {
  FPending.clear();
  if (FArguments.isEmpty() || FClosed) return;
  if (Running()) {
    ++FSkipped;
    qCInfo(lcHook).noquote() << FRunProgram << "still runs; the alarm" << QString::fromStdString(cycle.Id)
                             << QString("starts no second one (%1 skipped so far)").arg(FSkipped);
    return;
  }
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QELVANE_EVENT", QString::fromStdString(cycle.Id));
  environment.insert("QELVANE_CAMERA", QString::fromStdString(cycle.Camera));
  environment.insert("QELVANE_TIME", QString::number(UnixSeconds(cycle.Alarm.value_or(cycle.Found)), 'f', 3));
  environment.insert("QELVANE_RATE", QString::number(cycle.PeakRate, 'f', 1));
  environment.insert("QELVANE_ALARM_RATE", cycle.AlarmRate ? QString::number(*cycle.AlarmRate, 'f', 1) : QString());
  environment.insert("QELVANE_SNAPSHOT",
                     cycle.Snapshots.empty() ? QString() : QString::fromStdString(cycle.Snapshots.front()));
  FRunLine = FCommandLine;
  FRunProgram = FArguments.first();
  FProcess.setProcessEnvironment(environment);
  FProcess.setProgram(FRunProgram);
  FProcess.setArguments(FArguments.mid(1));
  FTimedOut = false;
  FPartialLine.clear();
  FLoggedLines = 0;
  FUnloggedBytes = 0;
  qCInfo(lcHook).noquote() << "alarm" << QString::fromStdString(cycle.Id) << "runs" << FRunLine;
  FProcess.start();
  FRunGroup = static_cast<pid_t>(FProcess.processId());
  FLimitTimer.start(FLimit);
}

// The group is asked to end; whatever of it is left after the grace is killed.
void TAlarmCommand::LimitReached() {
  if (!Running()) return;
  FTimedOut = true;
  const pid_t group = FRunGroup;
  SignalGroup(group, SIGTERM);
  FEnding.push_back(group);
  QTimer::singleShot(FGrace, this, [this, group] {
    const auto at = std::find(FEnding.begin(), FEnding.end(), group);
    if (at == FEnding.end()) return;
    FEnding.erase(at);
    SignalGroup(group, SIGKILL);
  });
}

void TAlarmCommand::LogOutput() {
  const QByteArray output = FProcess.readAllStandardOutput();
  if (FLoggedLines >= kMaxLoggedLines) {
    FUnloggedBytes += output.size();
    return;
  }
  FPartialLine += output;
  qsizetype end;
  while (FLoggedLines < kMaxLoggedLines &&
         ((end = FPartialLine.indexOf('\n')) >= 0 || (end = FPartialLine.size()) >= kMaxLineBytes)) {
    const qsizetype piece = std::min(end, kMaxLineBytes);
    LogLine(FPartialLine.left(piece));
    FPartialLine.remove(0, piece == end && end < FPartialLine.size() ? piece + 1 : piece);
  }
  if (FLoggedLines < kMaxLoggedLines) return;
  FUnloggedBytes += FPartialLine.size();
  FPartialLine.clear();
}

void TAlarmCommand::LogLine(const QByteArray& line) {
  qCInfo(lcHook).noquote() << FRunProgram + ":" << QString::fromUtf8(line);
  if (++FLoggedLines == kMaxLoggedLines) qCInfo(lcHook).noquote() << FRunProgram << "prints more: the rest is not logged";
}

void TAlarmCommand::Ended(int exitCode, QProcess::ExitStatus status) {
  FLimitTimer.stop();
  LogOutput();
  if (!FPartialLine.isEmpty()) LogLine(FPartialLine);
  FPartialLine.clear();
  if (FUnloggedBytes > 0)
    qCInfo(lcHook).noquote() << FRunProgram << QString("printed %1 bytes more that are not logged").arg(FUnloggedBytes);
  if (FTimedOut)
    Problem(TCommandProblem::TimedOut, QString::number(FLimit.count() / 1000.0, 'g', 3) + " s");
  else if (status == QProcess::CrashExit)
    Problem(TCommandProblem::Failed, FProcess.errorString());
  else if (exitCode != 0)
    Problem(TCommandProblem::Failed, QString::number(exitCode));
  else
    qCInfo(lcHook).noquote() << FRunProgram << "ended";
  if (OnFinished) OnFinished();
}

void TAlarmCommand::Problem(TCommandProblem problem, const QString& detail) {
  qCWarning(lcHook).noquote() << FRunLine << (problem == TCommandProblem::Missing ? "cannot be started:"
                                              : problem == TCommandProblem::TimedOut ? "was ended after"
                                                                                     : "failed:")
                              << detail;
  if (OnProblem) OnProblem(problem, detail);
  if (problem == TCommandProblem::Missing && OnFinished) OnFinished();
}

}  // namespace qelvane
