#include "AlarmCommand.h"

#include <QProcessEnvironment>

#include "MqttLog.h"

namespace qelvane {

TAlarmCommand::TAlarmCommand(QObject* parent) : QObject(parent) {
  FProcess.setProcessChannelMode(QProcess::MergedChannels);
  FLimitTimer.setSingleShot(true);
  connect(&FProcess, &QProcess::readyReadStandardOutput, this, [this] { LogOutput(); });
  connect(&FProcess, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) { Ended(code, status); });
  connect(&FProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) Problem(TCommandProblem::Missing, FArguments.value(0));
  });
  connect(&FLimitTimer, &QTimer::timeout, this, [this] {
    if (!Running()) return;
    FTimedOut = true;
    FProcess.kill();
  });
}

// A program still running goes with the window.
TAlarmCommand::~TAlarmCommand() {
  FLimitTimer.stop();
  if (!Running()) return;
  FProcess.disconnect(this);
  FProcess.kill();
  FProcess.waitForFinished(1000);
}

void TAlarmCommand::SetCommand(const QString& commandLine) {
  FCommandLine = commandLine.trimmed();
  FArguments = QProcess::splitCommand(FCommandLine);
}

void TAlarmCommand::CycleAlarmed(const TAlarmCycle& cycle) {
  if (FArguments.isEmpty()) return;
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
  if (Running()) {
    ++FSkipped;
    qCInfo(lcHook).noquote() << FArguments.first() << "still runs; the alarm" << QString::fromStdString(cycle.Id)
                             << QString("starts no second one (%1 skipped so far)").arg(FSkipped);
    return;
  }
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QELVANE_EVENT", QString::fromStdString(cycle.Id));
  environment.insert("QELVANE_CAMERA", QString::fromStdString(cycle.Camera));
  environment.insert("QELVANE_TIME", QString::number(UnixSeconds(cycle.Alarm.value_or(cycle.Found)), 'f', 3));
  environment.insert("QELVANE_RATE", QString::number(cycle.PeakRate, 'f', 1));
  environment.insert("QELVANE_SNAPSHOT",
                     cycle.Snapshots.empty() ? QString() : QString::fromStdString(cycle.Snapshots.front()));
  FProcess.setProcessEnvironment(environment);
  FProcess.setProgram(FArguments.first());
  FProcess.setArguments(FArguments.mid(1));
  FTimedOut = false;
  FPartialLine.clear();
  qCInfo(lcHook).noquote() << "alarm" << QString::fromStdString(cycle.Id) << "runs" << FCommandLine;
  FProcess.start();
  FLimitTimer.start(FLimit);
}

void TAlarmCommand::LogOutput() {
  FPartialLine += FProcess.readAllStandardOutput();
  qsizetype end;
  while ((end = FPartialLine.indexOf('\n')) >= 0) {
    qCInfo(lcHook).noquote() << FArguments.first() + ":" << QString::fromUtf8(FPartialLine.left(end));
    FPartialLine.remove(0, end + 1);
  }
}

void TAlarmCommand::Ended(int exitCode, QProcess::ExitStatus status) {
  FLimitTimer.stop();
  LogOutput();
  if (!FPartialLine.isEmpty()) qCInfo(lcHook).noquote() << FArguments.first() + ":" << QString::fromUtf8(FPartialLine);
  FPartialLine.clear();
  if (FTimedOut)
    Problem(TCommandProblem::TimedOut, QString::number(FLimit.count() / 1000.0, 'g', 3) + " s");
  else if (status == QProcess::CrashExit)
    Problem(TCommandProblem::Failed, FProcess.errorString());
  else if (exitCode != 0)
    Problem(TCommandProblem::Failed, QString::number(exitCode));
  else
    qCInfo(lcHook).noquote() << FArguments.first() << "ended";
  if (OnFinished) OnFinished();
}

void TAlarmCommand::Problem(TCommandProblem problem, const QString& detail) {
  qCWarning(lcHook).noquote() << FCommandLine << (problem == TCommandProblem::Missing ? "cannot be started:"
                                                  : problem == TCommandProblem::TimedOut ? "was ended after"
                                                                                         : "failed:")
                              << detail;
  if (OnProblem) OnProblem(problem, detail);
  if (problem == TCommandProblem::Missing && OnFinished) OnFinished();
}

}  // namespace qelvane
