#include "SingleInstance.h"

#include <QDir>
#include <QStandardPaths>

#include <unistd.h>

namespace qelvane {

namespace {

QString UserFolder() {
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (!runtime.isEmpty()) return runtime;
  // Per user even without a runtime folder.
  return QDir::tempPath() + QString("/qelvane-%1").arg(::getuid());
}

}  // namespace

TSingleInstance::TSingleInstance(const QString& name, const QString& folder) {
  const QString dir = folder.isEmpty() ? UserFolder() : folder;
  QDir().mkpath(dir);
  FPath = dir + "/" + name + ".lock";
}

bool TSingleInstance::Acquire() {
  FLock = std::make_unique<QLockFile>(FPath);
  // Only a lock whose process is gone counts as stale, however old a live one is.
  FLock->setStaleLockTime(0);
  return FLock->tryLock(0);
}

}  // namespace qelvane
