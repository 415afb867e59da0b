#pragma once
// A PulseAudio sound server of the test's own, and what it plays heard from its monitor.
//
// TPulseServer starts `pulseaudio` with a configuration of its own in a folder of its own (one
// null sink, a socket in that folder, no default script, no session bus), which also runs as
// root; the test process reaches it through PULSE_SERVER. TMonitorRecorder records the null
// sink's monitor with `parec` and stamps the samples with the test's clock, so that a sound's
// start can be set against the moment it was asked for.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace qelvane::test {

class TPulseServer {
 public:
  static constexpr const char* kSink = "qelvane_test";

  // Empty when the server runs, otherwise why it does not.
  QString Start() {
    const QString program = QStandardPaths::findExecutable("pulseaudio");
    if (program.isEmpty()) return "pulseaudio is not installed";
    if (!FDir.isValid()) return "no temporary folder";
    const QString config = FDir.filePath("default.pa");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return "cannot write " + config;
    file.write(QStringLiteral("load-module module-null-sink sink_name=%1 rate=44100 channels=2\n"
                              "set-default-sink %1\n"
                              "load-module module-native-protocol-unix auth-anonymous=1 socket=%2\n")
                   .arg(kSink, Socket())
                   .toUtf8());
    file.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME"}) env.insert(name, FDir.path());
    env.insert("PULSE_RUNTIME_PATH", FDir.filePath("run"));
    env.insert("PULSE_STATE_PATH", FDir.filePath("state"));
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    FDaemon.setProcessEnvironment(env);
    FDaemon.setProcessChannelMode(QProcess::MergedChannels);
    // -n: no default script; the server must not end when idle nor by a client's request.
    FDaemon.start(program, {"-n", "--daemonize=no", "--system=no", "--use-pid-file=no", "--exit-idle-time=-1",
                            "--disallow-exit", "--log-target=stderr", "-F", config});
    if (!FDaemon.waitForStarted(5000)) return "pulseaudio did not start";
    for (int i = 0; i < 100; ++i) {
      if (Answers()) return {};
      if (FDaemon.state() == QProcess::NotRunning) return "pulseaudio ended: " + QString::fromLocal8Bit(FDaemon.readAll());
      QTest::qWait(100);
    }
    return "pulseaudio does not answer: " + QString::fromLocal8Bit(FDaemon.readAll());
  }
  ~TPulseServer() {
    if (FDaemon.state() == QProcess::NotRunning) return;
    FDaemon.terminate();
    if (!FDaemon.waitForFinished(5000)) FDaemon.kill();
    FDaemon.waitForFinished(2000);
  }
  // For PULSE_SERVER and `parec -s`.
  QString Address() const { return "unix:" + Socket(); }

 private:
  QString Socket() const { return FDir.filePath("native"); }
  bool Answers() const {
    QProcess pactl;
    pactl.start("pactl", {"-s", Address(), "info"});
    return pactl.waitForFinished(3000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
  }
  QTemporaryDir FDir;
  QProcess FDaemon;
};

// The monitor of the server's null sink, mono 16-bit at 44100 Hz, as it comes out.
class TMonitorRecorder {
 public:
  static constexpr int kRate = 44100;
  // A recorder that asks for no latency of its own, as a desktop's recorder does, lets the
  // null sink mix in blocks of up to two seconds, as a sound card's large buffer does when no
  // client needs a short one: a new stream then waits for the next block, up to two seconds
  // after it runs. Its samples come in such blocks too, so their times on the clock are
  // only as good as that.
  static constexpr int kServersLatency = 0;

  bool Start(const QString& Server, QElapsedTimer& Clock, int LatencyMs = 10) {
    FClock = &Clock;
    QObject::connect(&FParec, &QProcess::readyReadStandardOutput, [this] { Read(); });
    QStringList arguments{"-s", Server, "-d", QString(TPulseServer::kSink) + ".monitor", "--raw", "--format=s16le",
                          "--rate=44100", "--channels=1"};
    if (LatencyMs != kServersLatency) arguments << QStringLiteral("--latency-msec=%1").arg(LatencyMs);
    FParec.start("parec", arguments);
    return FParec.waitForStarted(5000) && QTest::qWaitFor([this] { return !FSamples.empty(); }, 5000);
  }
  ~TMonitorRecorder() {
    FParec.kill();
    FParec.waitForFinished(2000);
  }

  // The time on the clock of sample I, in ms. The earliest bound that a read gives: its
  // samples were all there when it arrived.
  double TimeOfMs(std::size_t I) const { return FFirstSampleMs + 1000.0 * double(I) / kRate; }
  // The first and the last sample louder than Level between two times on the clock, in ms
  // on the clock; -1 if there is none.
  std::pair<double, double> SoundBetween(double FromMs, double ToMs, double Level) const {
    double first = -1, last = -1;
    for (std::size_t i = 0; i < FSamples.size(); ++i) {
      const double t = TimeOfMs(i);
      if (t < FromMs || t >= ToMs || std::abs(FSamples[i] / 32768.0) <= Level) continue;
      if (first < 0) first = t;
      last = t;
    }
    return {first, last};
  }
  // The sounds heard, one after the other: stretches louder than Level, no quieter gap in
  // them longer than GapMs. From and to in ms on the clock.
  std::vector<std::pair<double, double>> Sounds(double Level, double GapMs) const {
    std::vector<std::pair<double, double>> sounds;
    for (std::size_t i = 0; i < FSamples.size(); ++i) {
      if (std::abs(FSamples[i] / 32768.0) <= Level) continue;
      const double t = TimeOfMs(i);
      if (sounds.empty() || t - sounds.back().second > GapMs)
        sounds.push_back({t, t});
      else
        sounds.back().second = t;
    }
    return sounds;
  }

 private:
  void Read() {
    const QByteArray bytes = FPending + FParec.readAllStandardOutput();
    const qsizetype whole = bytes.size() / 2 * 2;
    const std::size_t before = FSamples.size();
    FSamples.resize(before + std::size_t(whole / 2));
    std::memcpy(FSamples.data() + before, bytes.constData(), std::size_t(whole));
    FPending = bytes.mid(whole);
    const double start = double(FClock->nsecsElapsed()) / 1e6 - 1000.0 * double(FSamples.size()) / kRate;
    FFirstSampleMs = std::min(FFirstSampleMs, start);
  }

  QProcess FParec;
  QElapsedTimer* FClock = nullptr;
  QByteArray FPending;
  std::vector<std::int16_t> FSamples;
  double FFirstSampleMs = std::numeric_limits<double>::max();
};

}  // namespace qelvane::test
