#pragma once
// A dbus-daemon for the test's session, listening in a folder of its own. Its configuration
// names no service folders: nothing is started on it by activation, only what the test runs.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace qelvane::test {

class TSessionBus {
 public:
  // The bus's address, or empty when it could not be started.
  QString Start() {
    QFile config(FFolder.filePath("session.conf"));
    if (!config.open(QIODevice::WriteOnly)) return {};
    config.write(QStringLiteral("<busconfig>\n"
                                "  <type>session</type>\n"
                                "  <listen>unix:dir=%1</listen>\n"
                                "  <auth>EXTERNAL</auth>\n"
                                "  <policy context='default'>\n"
                                "    <allow send_destination='*' eavesdrop='true'/>\n"
                                "    <allow eavesdrop='true'/>\n"
                                "    <allow own='*'/>\n"
                                "  </policy>\n"
                                "</busconfig>\n")
                     .arg(FFolder.path())
                     .toUtf8());
    config.close();
    FDaemon.start("dbus-daemon", {"--config-file=" + config.fileName(), "--nofork", "--print-address"});
    if (!FDaemon.waitForStarted(10000)) return {};
    while (!FDaemon.canReadLine())
      if (!FDaemon.waitForReadyRead(10000)) return {};
    return QString::fromUtf8(FDaemon.readLine()).trimmed();
  }
  ~TSessionBus() {
    FDaemon.terminate();
    FDaemon.waitForFinished(5000);
  }

 private:
  // Named in ASCII: the daemon refuses a listening address with other letters, and the
  // application's name (the default stem) may have them.
  QTemporaryDir FFolder{QDir::tempPath() + "/qelvane-bus-XXXXXX"};
  QProcess FDaemon;
};

}  // namespace qelvane::test
