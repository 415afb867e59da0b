#pragma once
// A Mosquitto broker of the test's own on a free loopback port, a subscriber on
// libmosquitto that records what it receives, a host that swallows connections and the
// log of the MQTT connection as the tests read it.
#include <mosquitto.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace mqtt_test {

inline int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  close(s);
  return ntohs(a.sin_port);
}

inline bool PortAnswers(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

// Runs the event loop of the test's thread until `done` or the time is up.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds wait = std::chrono::seconds(10)) {
  const auto until = std::chrono::steady_clock::now() + wait;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// mosquitto -c FILE; its persistence file in the folder, so a restart keeps the sessions
// and their queued messages. `extra` holds more lines for the listener (TLS, a password
// file with "allow_anonymous false"); anonymous clients are allowed unless it says otherwise.
class TBroker {
 public:
  explicit TBroker(std::string extra = "") : FPort(FreePort()), FExtra(std::move(extra)) {}
  ~TBroker() { Stop(); }
  int Port() const { return FPort; }
  QString Folder() const { return FDir.path(); }

  bool Start() {
    const QString conf = FDir.filePath("mosquitto.conf");
    QFile file(conf);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const passwd* me = getpwuid(getuid());
    const std::string anonymous = FExtra.find("allow_anonymous") == std::string::npos ? "allow_anonymous true\n" : "";
    file.write(("listener " + std::to_string(FPort) + " 127.0.0.1\n" + FExtra + anonymous +
                "persistence true\npersistence_location " + FDir.path().toStdString() +
                "/\nlog_dest file " + FDir.path().toStdString() + "/mosquitto.log\nuser " +
                (me ? me->pw_name : "root") + "\n")
                   .c_str());
    file.close();
    FPid = fork();
    if (FPid == 0) {
      // What it says before reading its configuration (a word about running as root).
      freopen((FDir.path() + "/mosquitto.out").toLocal8Bit().constData(), "w", stderr);
      execlp("mosquitto", "mosquitto", "-c", conf.toLocal8Bit().constData(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return WaitUntil([this] { return PortAnswers(FPort); }, std::chrono::seconds(10));
  }

  // While stopped: the broker starts again with nothing kept, as after a crash of its own.
  void ForgetStore() { QFile::remove(FDir.filePath("mosquitto.db")); }

  // SIGTERM: the broker writes its persistence file and ends.
  void Stop() {
    if (FPid <= 0) return;
    kill(FPid, SIGTERM);
    waitpid(FPid, nullptr, 0);
    FPid = -1;
  }

 private:
  QTemporaryDir FDir;
  const int FPort;
  const std::string FExtra;
  pid_t FPid = -1;
};

struct TReceived {
  std::string Topic;
  std::string Payload;
  bool Retained;  // delivered from the broker's store when subscribing, not live
};

// Subscribes (QoS 1) on every connection; `persistent` keeps its session on the broker, so
// messages published while it is away are kept for it.
class TSubscriber {
 public:
  TSubscriber(int port, std::vector<std::string> topics, const std::string& id = "", bool persistent = false,
              const std::string& caFile = "")
      : FTopics(std::move(topics)) {
    mosquitto_lib_init();
    FMosq = mosquitto_new(id.empty() ? nullptr : id.c_str(), !persistent, this);
    if (!caFile.empty()) mosquitto_tls_set(FMosq, caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
    // A session the broker kept still holds its subscriptions: subscribing again would
    // bring the retained messages once more.
    mosquitto_connect_with_flags_callback_set(FMosq, [](mosquitto* m, void* self, int rc, int flags) {
      if (rc != 0 || (flags & 1)) return;
      auto* s = static_cast<TSubscriber*>(self);
      for (const std::string& t : s->FTopics) mosquitto_subscribe(m, nullptr, t.c_str(), 1);
    });
    mosquitto_subscribe_callback_set(FMosq, [](mosquitto*, void* self, int, int, const int*) {
      auto* s = static_cast<TSubscriber*>(self);
      std::lock_guard lock(s->FMutex);
      ++s->FSubscribed;
    });
    mosquitto_message_callback_set(FMosq, [](mosquitto*, void* self, const mosquitto_message* m) {
      auto* s = static_cast<TSubscriber*>(self);
      std::lock_guard lock(s->FMutex);
      s->FMessages.push_back({m->topic, std::string(static_cast<const char*>(m->payload), m->payloadlen), m->retain});
    });
    mosquitto_reconnect_delay_set(FMosq, 1, 1, false);
    mosquitto_connect(FMosq, "127.0.0.1", port, 30);
    mosquitto_loop_start(FMosq);
  }
  ~TSubscriber() {
    mosquitto_disconnect(FMosq);
    mosquitto_loop_stop(FMosq, true);
    mosquitto_destroy(FMosq);
  }
  mosquitto* Client() { return FMosq; }

  // Subscribed to every topic on the current connection.
  bool WaitSubscribed(int connections = 1) {
    return WaitUntil([&] {
      std::lock_guard lock(FMutex);
      return FSubscribed >= connections * static_cast<int>(FTopics.size());
    });
  }
  std::vector<TReceived> Messages() {
    std::lock_guard lock(FMutex);
    return FMessages;
  }
  // Index of the first message from `from` on for which `match` holds, or -1.
  int Find(const std::function<bool(const TReceived&)>& match, size_t from = 0) {
    const auto all = Messages();
    for (size_t i = from; i < all.size(); ++i)
      if (match(all[i])) return static_cast<int>(i);
    return -1;
  }
  int WaitFor(const std::function<bool(const TReceived&)>& match, size_t from = 0,
              std::chrono::milliseconds wait = std::chrono::seconds(10)) {
    int index = -1;
    WaitUntil([&] { return (index = Find(match, from)) >= 0; }, wait);
    return index;
  }
  void Publish(const std::string& topic, const std::string& payload, bool retain = false) {
    mosquitto_publish(FMosq, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1, retain);
  }

 private:
  const std::vector<std::string> FTopics;
  mosquitto* FMosq = nullptr;
  std::mutex FMutex;
  int FSubscribed = 0;
  std::vector<TReceived> FMessages;
};

// A host that takes no connection and never answers: a listening socket whose one place
// in the backlog is taken, so the kernel drops every further SYN and a connect waits until
// it gives up (about two minutes), as towards a host that is switched off.
class TSwallowingHost {
 public:
  TSwallowingHost() {
    FListener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(FListener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(FListener, 0);
    socklen_t n = sizeof a;
    getsockname(FListener, reinterpret_cast<sockaddr*>(&a), &n);
    FPort = ntohs(a.sin_port);
    FFiller = socket(AF_INET, SOCK_STREAM, 0);
    connect(FFiller, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  ~TSwallowingHost() {
    {
      std::lock_guard lock(FMutex);
      FEnding = true;
    }
    FEnd.notify_all();
    if (FWatchdog.joinable()) FWatchdog.join();
    Release();
  }
  int Port() const { return FPort; }

  // Lets go: a connect still waiting is refused at its next try.
  void Release() {
    std::lock_guard lock(FMutex);
    for (int* fd : {&FFiller, &FListener})
      if (*fd >= 0) close(std::exchange(*fd, -1));
  }
  bool Released() {
    std::lock_guard lock(FMutex);
    return FListener < 0;
  }
  // A watchdog for code that would wait for the host for ever: it lets go after `wait`.
  void ReleaseAfter(std::chrono::seconds wait) {
    FWatchdog = std::thread([this, wait] {
      {
        std::unique_lock lock(FMutex);
        if (FEnd.wait_for(lock, wait, [this] { return FEnding; })) return;
      }
      Release();
    });
  }
  // Someone's connect to the host waits for an answer (a socket in SYN-SENT towards it).
  bool ConnectWaiting() const {
    QFile table("/proc/net/tcp");
    if (!table.open(QIODevice::ReadOnly)) return false;
    char port[8];
    std::snprintf(port, sizeof port, ":%04X", FPort);
    for (const QByteArray& line : table.readAll().split('\n')) {
      const QList<QByteArray> f = line.simplified().split(' ');
      if (f.size() > 3 && f[2].endsWith(port) && f[3] == "02") return true;
    }
    return false;
  }

 private:
  std::mutex FMutex;
  std::condition_variable FEnd;
  bool FEnding = false;
  std::thread FWatchdog;
  int FListener = -1, FFiller = -1;
  int FPort = 0;
};

// The lines of "qelvane.mqtt", debug included, while it lives; other messages go on as before.
class TMqttLog {
 public:
  TMqttLog() {
    QLoggingCategory::setFilterRules("qelvane.mqtt.debug=true");
    Instance() = this;
    FPrevious = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
      TMqttLog* log = Instance();
      if (log && context.category && std::string(context.category) == "qelvane.mqtt") {
        std::lock_guard lock(log->FMutex);
        log->FLines.push_back(text.toStdString());
      } else if (log && log->FPrevious) {
        log->FPrevious(type, context, text);
      }
    });
  }
  ~TMqttLog() {
    qInstallMessageHandler(FPrevious);
    Instance() = nullptr;
    QLoggingCategory::setFilterRules("");
  }
  std::vector<std::string> Lines() {
    std::lock_guard lock(FMutex);
    return FLines;
  }
  // The lines holding `text`.
  std::vector<std::string> With(const std::string& text) {
    std::vector<std::string> found;
    for (const std::string& line : Lines())
      if (line.find(text) != std::string::npos) found.push_back(line);
    return found;
  }

 private:
  static TMqttLog*& Instance() {
    static TMqttLog* instance = nullptr;
    return instance;
  }
  std::mutex FMutex;
  std::vector<std::string> FLines;
  QtMessageHandler FPrevious = nullptr;
};

inline std::function<bool(const TReceived&)> Is(const std::string& topic, const std::string& payload = "",
                                                bool live = true) {
  return [=](const TReceived& m) {
    return m.Topic == topic && (payload.empty() || m.Payload == payload) && (!live || !m.Retained);
  };
}

}  // namespace mqtt_test
