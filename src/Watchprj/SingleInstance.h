#pragma once
// Keeps the program to one running instance per user: a lock file named after the
// product in the user's runtime folder. A lock left by a crashed instance is stale (its
// process is gone) and does not block the next start.
#include <QLockFile>
#include <QString>

#include <memory>

namespace qelvane {

class TSingleInstance {
 public:
  // `folder` empty: the user's runtime folder (or the temporary folder).
  explicit TSingleInstance(const QString& name, const QString& folder = {});
  // True when this process is the one instance; the lock is held until destruction.
  bool Acquire();
  QString LockFilePath() const { return FPath; }

 private:
  QString FPath;
  std::unique_ptr<QLockFile> FLock;
};

}  // namespace qelvane
