#include "SoundResources.h"

#include <QDir>
#include <QFile>

#include <map>
#include <mutex>

namespace qelvane {

namespace {

const QString kWaveFolder = QStringLiteral(":/WAVE");

bool IsWaveFile(const QByteArray& bytes) {
  return bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WAVE";
}

// The resource's own spelling of a name given in any case; empty if there is none.
QString ResourceName(const QString& name) {
  for (const QString& entry : QDir(kWaveFolder).entryList(QDir::Files))
    if (entry.compare(name, Qt::CaseInsensitive) == 0) return entry;
  return {};
}

}  // namespace

TSoundBytes FindWaveResource(const QString& Name) {
  static std::mutex mutex;
  static std::map<QString, TSoundBytes> read;  // by the resource's spelling
  const QString name = ResourceName(Name);
  if (name.isEmpty()) return nullptr;
  std::lock_guard lock(mutex);
  auto found = read.find(name);
  if (found == read.end()) {
    QFile file(kWaveFolder + QLatin1Char('/') + name);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    TSoundBytes sound;
    if (IsWaveFile(bytes)) sound = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
    found = read.emplace(name, std::move(sound)).first;
  }
  return found->second;
}

QStringList WaveResourceNames() {
  QStringList names;
  for (const QString& entry : QDir(kWaveFolder).entryList(QDir::Files))
    if (FindWaveResource(entry)) names << entry;
  return names;
}

}  // namespace qelvane
