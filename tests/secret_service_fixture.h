#pragma once
// The desktop's secret service of the test's own: gnome-keyring's daemon, its secrets part
// alone, on the test's session bus, with a login keyring in a folder of its own that it
// makes and unlocks with a password given on its standard input.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace qelvane::test {

class TKeyring {
 public:
  static constexpr const char* kService = "org.freedesktop.secrets";

  // Empty when the service answers on the bus at BusAddress, otherwise why it does not.
  QString Start(const QString& BusAddress) {
    const QString program = QStandardPaths::findExecutable("gnome-keyring-daemon");
    if (program.isEmpty()) return "gnome-keyring-daemon is not installed";
    if (!FHome.isValid()) return "no temporary folder";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", FHome.path());
    env.insert("XDG_DATA_HOME", FHome.filePath("data"));
    env.insert("XDG_CONFIG_HOME", FHome.filePath("config"));
    env.insert("XDG_RUNTIME_DIR", FHome.path());
    env.insert("DBUS_SESSION_BUS_ADDRESS", BusAddress);
    env.remove("DISPLAY");
    FDaemon.setProcessEnvironment(env);
    FDaemon.setProcessChannelMode(QProcess::MergedChannels);
    FDaemon.start(program, {"--foreground", "--components=secrets", "--unlock"});
    if (!FDaemon.waitForStarted(5000)) return "gnome-keyring-daemon did not start";
    FDaemon.write("test");
    FDaemon.closeWriteChannel();
    FBus = QDBusConnection::connectToBus(BusAddress, "keyring-fixture");
    for (int i = 0; i < 100; ++i) {
      if (FBus.interface()->isServiceRegistered(kService)) return {};
      if (FDaemon.state() == QProcess::NotRunning) return "gnome-keyring-daemon ended: " + QString::fromLocal8Bit(FDaemon.readAll());
      QTest::qWait(100);
    }
    return "gnome-keyring-daemon does not answer: " + QString::fromLocal8Bit(FDaemon.readAll());
  }
  ~TKeyring() {
    QDBusConnection::disconnectFromBus("keyring-fixture");
    if (FDaemon.state() == QProcess::NotRunning) return;
    FDaemon.terminate();
    if (!FDaemon.waitForFinished(5000)) FDaemon.kill();
    FDaemon.waitForFinished(2000);
  }
  // Locks the login keyring, as a screen lock or a fresh log-in leaves it: whatever is put
  // in it then needs a prompt for its password.
  bool Lock() {
    QDBusMessage lock =
        QDBusMessage::createMethodCall(kService, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "Lock");
    lock << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath("/org/freedesktop/secrets/collection/login")});
    return FBus.call(lock).type() == QDBusMessage::ReplyMessage;
  }

 private:
  QTemporaryDir FHome{QDir::tempPath() + "/qelvane-keyring-XXXXXX"};
  QProcess FDaemon;
  QDBusConnection FBus{QString()};
};

}  // namespace qelvane::test
