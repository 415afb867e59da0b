#include "AlertSounds.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <chrono>

#include "SoundResources.h"

namespace qelvane {

TAlertSounds::TAlertSounds(std::string SinkDescription) : FPlayer(std::move(SinkDescription)) {
  // On the sound thread: hand the start over; it counts only for the sound still latest.
  FPlayer.OnStarted = [this](unsigned sound, bool) {
    const auto at = std::chrono::steady_clock::now();
    QMetaObject::invokeMethod(
        &FReceiver,
        [this, sound, at] {
          const auto ago = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - at);
          if (FPlayer.Latest(sound) && OnStarted) OnStarted(static_cast<int>(ago.count()));
        },
        Qt::QueuedConnection);
  };
  FPlayer.OnEnded = [this](unsigned sound, const TWaveOutcome& outcome) {
    const bool failed = outcome.State == TWaveOutcome::Failed;
    const QString why = QString::fromStdString(outcome.ErrorText);
    QMetaObject::invokeMethod(
        &FReceiver,
        [this, sound, failed, why] {
          if (FPlayer.Latest(sound) && OnEnded) OnEnded(failed, why);
        },
        Qt::QueuedConnection);
  };
  FPlayer.OpenOutput();
}

bool TAlertSounds::PlayResource(const QString& Name, bool Loop) {
  TSoundBytes sound = FindWaveResource(Name);
  if (!sound) {
    FPlayer.Stop();
    return false;
  }
  return FPlayer.PlayBytes(std::move(sound), Loop);
}

void TAlertSounds::Stop() { FPlayer.Stop(); }

bool TAlertSounds::Playing() const { return FPlayer.Playing(); }

void TAlertSounds::PlaySystemSound() {
  const QString file = SystemSoundFile();
  if (file.isEmpty() || !FPlayer.Play(QFile::encodeName(file).toStdString())) QApplication::beep();
}

bool IsReadableSoundFile(const QString& FileName) {
  const QFileInfo file(FileName);
  return !FileName.isEmpty() && file.isFile() && file.isReadable();
}

QString SystemSoundFile() {
  for (const char* name : {"bell", "message"})
    for (const char* extension : {".oga", ".ogg", ".wav"}) {
      const QString found = QStandardPaths::locate(
          QStandardPaths::GenericDataLocation,
          QStringLiteral("sounds/freedesktop/stereo/") + QLatin1String(name) + QLatin1String(extension));
      if (!found.isEmpty()) return found;
    }
  return {};
}

}  // namespace qelvane
