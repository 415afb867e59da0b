// One running instance per user; a lock left by a crashed instance does not block.
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "SingleInstance.h"

using namespace qelvane;

TEST(SingleInstanceTest, SecondInstanceIsRefusedUntilTheFirstEnds) {
  QTemporaryDir dir;
  auto first = std::make_unique<TSingleInstance>("Qelvane迎客器", dir.path());
  ASSERT_TRUE(first->Acquire());
  EXPECT_TRUE(first->LockFilePath().endsWith("/Qelvane迎客器.lock"));

  TSingleInstance second("Qelvane迎客器", dir.path());
  EXPECT_FALSE(second.Acquire());
  first.reset();
  EXPECT_TRUE(second.Acquire());
}

TEST(SingleInstanceTest, LockOfACrashedInstanceIsStale) {
  QTemporaryDir dir;
  // A lock file whose process no longer exists, as a crash leaves it.
  QProcess gone;
  gone.start("true", {});
  ASSERT_TRUE(gone.waitForFinished());
  QFile lock(dir.filePath("Qelvane迎客器.lock"));
  ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
  lock.write(QByteArray::number(gone.processId() ? gone.processId() : 999999) + "\nqelvane\n" +
             QSysInfo::machineHostName().toUtf8() + "\n");
  lock.close();
  TSingleInstance next("Qelvane迎客器", dir.path());
  EXPECT_TRUE(next.Acquire());
}
