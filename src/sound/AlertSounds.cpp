#include "AlertSounds.h"

#include <QApplication>
#include <QFile>
#include <QStandardPaths>

#include "SoundResources.h"

namespace qelvane {

TAlertSounds::TAlertSounds(std::string SinkDescription) : FPlayer(std::move(SinkDescription)) {}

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
