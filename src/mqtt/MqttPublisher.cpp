#include "MqttPublisher.h"

#include <mosquitto.h>

#include <QFile>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

#include "MqttLog.h"

namespace qelvane {

namespace {

constexpr int kKeepAliveSeconds = 30;
constexpr auto kLongestPause = std::chrono::seconds(60);

void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { mosquitto_lib_init(); });
}

QString Where(const TMqttOptions& o) { return QString::fromStdString(o.Host) + ":" + QString::number(o.Port); }

std::optional<bool> OnOff(std::string payload) {
  std::transform(payload.begin(), payload.end(), payload.begin(), [](unsigned char c) { return std::toupper(c); });
  payload.erase(std::remove_if(payload.begin(), payload.end(), [](unsigned char c) { return std::isspace(c); }),
                payload.end());
  if (payload == "ON") return true;
  if (payload == "OFF") return false;
  return std::nullopt;
}

}  // namespace

TMqttPublisher::TMqttPublisher(TMqttOptions options, size_t queueLimit)
    : FOptions(std::move(options)), FQueueLimit(std::max<size_t>(queueLimit, 1)), FOwnerThread(new QObject) {
  InitLibrary();
  const std::string id = FOptions.ClientId.empty() ? DefaultClientId() : FOptions.ClientId;
  FMosq = mosquitto_new(id.c_str(), true, this);
  if (!FMosq) {
    qCWarning(lcMqtt) << "cannot make an MQTT client";
    return;
  }
  // Our own thread runs the loop, the owner's thread publishes: the library must lock.
  mosquitto_threaded_set(FMosq, true);
  mosquitto_int_option(FMosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  const std::string available = AvailabilityTopic(FOptions.Prefix);
  mosquitto_will_set(FMosq, available.c_str(), 7, "offline", 1, true);
  if (!FOptions.User.empty())
    mosquitto_username_pw_set(FMosq, FOptions.User.c_str(), FOptions.Password.empty() ? nullptr : FOptions.Password.c_str());
  if (FOptions.Tls) {
    int rc = MOSQ_ERR_SUCCESS;
    if (FOptions.CaFile.empty()) {
      rc = mosquitto_int_option(FMosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
    } else {
      rc = mosquitto_tls_set(FMosq, FOptions.CaFile.c_str(), nullptr, nullptr, nullptr, nullptr);
    }
    if (rc != MOSQ_ERR_SUCCESS)
      qCWarning(lcMqtt).noquote() << "TLS cannot be used with" << QString::fromStdString(FOptions.CaFile) << ":"
                                  << mosquitto_strerror(rc);
  }
  mosquitto_connect_callback_set(FMosq, &TMqttPublisher::ConnectCallback);
  mosquitto_publish_callback_set(FMosq, &TMqttPublisher::PublishCallback);
  mosquitto_message_callback_set(FMosq, &TMqttPublisher::MessageCallback);
}

TMqttPublisher::~TMqttPublisher() {
  Stop();
  if (FMosq) mosquitto_destroy(FMosq);
}

void TMqttPublisher::Start() {
  if (!FMosq || FThread.joinable()) return;
  FStopping = false;
  FThread = std::thread([this] { Run(); });
}

void TMqttPublisher::Stop(std::chrono::milliseconds wait) {
  if (!FThread.joinable()) return;
  bool connected = false;
  {
    std::lock_guard lock(FMutex);
    connected = Send({AvailabilityTopic(FOptions.Prefix), "offline", true, 1});
  }
  if (connected) WaitSent(wait);
  {
    std::lock_guard lock(FMutex);
    FStopping = true;
  }
  FChanged.notify_all();
  mosquitto_disconnect(FMosq);
  FThread.join();
  std::lock_guard lock(FMutex);
  FConnected = false;
}

// The library's acknowledgements come without our lock (it calls back holding its own), so
// they may pass unnoticed by the condition: it is looked at again every 50 ms.
bool TMqttPublisher::WaitSent(std::chrono::milliseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  std::unique_lock lock(FMutex);
  const auto sent = [this] { return FConnected && FQueue.empty() && FInFlight.load() <= 0; };
  while (!sent()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return false;
    FChanged.wait_for(lock, std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(50)));
  }
  return true;
}

bool TMqttPublisher::Connected() const {
  std::lock_guard lock(FMutex);
  return FConnected;
}

// ---- The network thread ----

void TMqttPublisher::Run() {
  auto pause = std::chrono::seconds(1);
  for (;;) {
    {
      std::lock_guard lock(FMutex);
      if (FStopping) break;
    }
    if (mosquitto_socket(FMosq) < 0) {
      const int rc = mosquitto_connect(FMosq, FOptions.Host.c_str(), FOptions.Port, kKeepAliveSeconds);
      if (rc == MOSQ_ERR_SUCCESS) {
        pause = std::chrono::seconds(1);
        continue;
      }
      if (!FLossTold)
        qCWarning(lcMqtt).noquote() << "the MQTT broker" << Where(FOptions) << "cannot be reached:"
                                    << (rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc))
                                    << "- trying again, events are kept until it answers";
      FLossTold = true;
      WaitBeforeRetry(pause);
      pause = std::min(pause * 2, kLongestPause);
      continue;
    }
    const int rc = mosquitto_loop(FMosq, 200, 1);
    if (rc == MOSQ_ERR_SUCCESS) continue;
    bool wasConnected = false;
    {
      std::lock_guard lock(FMutex);
      wasConnected = std::exchange(FConnected, false);
      FInFlight = 0;
      if (FStopping) break;
    }
    if (!FLossTold)
      qCWarning(lcMqtt).noquote() << "the connection to the MQTT broker" << Where(FOptions)
                                  << (wasConnected ? "was lost:" : "failed:")
                                  << (rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc))
                                  << "- trying again, events are kept until it is back";
    FLossTold = true;
    WaitBeforeRetry(pause);
    pause = std::min(pause * 2, kLongestPause);
  }
  // A clean exit: let the library write the DISCONNECT before the socket goes.
  for (int i = 0; i < 10 && mosquitto_socket(FMosq) >= 0; ++i)
    if (mosquitto_loop(FMosq, 100, 1) != MOSQ_ERR_SUCCESS) break;
}

void TMqttPublisher::WaitBeforeRetry(std::chrono::seconds pause) {
  std::unique_lock lock(FMutex);
  FChanged.wait_for(lock, pause, [this] { return FStopping; });
}

void TMqttPublisher::ConnectCallback(mosquitto*, void* self, int rc) { static_cast<TMqttPublisher*>(self)->OnConnect(rc); }

void TMqttPublisher::PublishCallback(mosquitto*, void* self, int) {
  auto* publisher = static_cast<TMqttPublisher*>(self);
  --publisher->FInFlight;
  publisher->FChanged.notify_all();
}

void TMqttPublisher::MessageCallback(mosquitto*, void* self, const mosquitto_message* message) {
  const std::string payload(static_cast<const char*>(message->payload), static_cast<size_t>(message->payloadlen));
  static_cast<TMqttPublisher*>(self)->OnMessage(message->topic, payload);
}

void TMqttPublisher::OnConnect(int rc) {
  if (rc != 0) {
    if (!FLossTold)
      qCWarning(lcMqtt).noquote() << "the MQTT broker" << Where(FOptions) << "refused the connection:"
                                  << mosquitto_connack_string(rc) << "- trying again";
    FLossTold = true;
    return;
  }
  FLossTold = false;
  size_t sent = 0;
  uint64_t dropped = 0;
  {
    std::lock_guard lock(FMutex);
    FConnected = true;
    Send({AvailabilityTopic(FOptions.Prefix), "online", true, 1});
    SendCameraState();
    while (!FQueue.empty() && Send(FQueue.front())) {
      FQueue.pop_front();
      ++sent;
    }
    dropped = std::exchange(FDropped, 0);
  }
  FChanged.notify_all();
  QString line = "connected to the MQTT broker " + Where(FOptions);
  if (sent) line += QString("; %1 queued messages sent").arg(sent);
  if (dropped) line += QString("; %1 older ones were dropped from the full queue").arg(dropped);
  qCInfo(lcMqtt).noquote() << line;
}

void TMqttPublisher::OnMessage(const std::string& topic, const std::string& payload) {
  std::string camera;
  {
    std::lock_guard lock(FMutex);
    camera = FCamera;
  }
  const bool watch = topic == CameraTopic(FOptions.Prefix, camera, "watch/set");
  const bool greet = topic == CameraTopic(FOptions.Prefix, camera, "greet/set");
  if (!watch && !greet) return;
  const std::optional<bool> on = OnOff(payload);
  if (!on) {
    qCWarning(lcMqtt).noquote() << QString::fromStdString(topic) << "takes ON or OFF, not"
                                << QString::fromStdString(payload).left(40);
    return;
  }
  QMetaObject::invokeMethod(FOwnerThread.get(), [this, watch, value = *on] {
    const auto& handler = watch ? OnWatchSet : OnGreetSet;
    if (handler) handler(value);
  }, Qt::QueuedConnection);
}

// ---- Sending ----

bool TMqttPublisher::Send(const TMqttMessage& m) {
  if (!FConnected) return false;
  const int rc = mosquitto_publish(FMosq, nullptr, m.Topic.c_str(), static_cast<int>(m.Payload.size()),
                                   m.Payload.data(), m.Qos, m.Retain);
  if (rc != MOSQ_ERR_SUCCESS) return false;
  ++FInFlight;
  return true;
}

void TMqttPublisher::SendCameraState() {
  if (FCamera.empty()) return;
  for (const TMqttMessage& m : DiscoveryMessages(FOptions.Prefix, FCamera)) Send(m);
  for (const char* leaf : {"watch/set", "greet/set"})
    mosquitto_subscribe(FMosq, nullptr, CameraTopic(FOptions.Prefix, FCamera, leaf).c_str(), 1);
  if (FWatching) Send({CameraTopic(FOptions.Prefix, FCamera, "watch/state"), *FWatching ? "ON" : "OFF", true, 1});
  if (FGreeting) Send({CameraTopic(FOptions.Prefix, FCamera, "greet/state"), *FGreeting ? "ON" : "OFF", true, 1});
}

void TMqttPublisher::Post(TMqttMessage message, bool queued) {
  {
    std::lock_guard lock(FMutex);
    if (FQueue.empty() && Send(message)) return;
    if (!queued) return;
    FQueue.push_back(std::move(message));
    if (FQueue.size() > FQueueLimit) {
      FQueue.pop_front();
      if (FDropped++ == 0)
        qCWarning(lcMqtt) << "the queue of events for the MQTT broker is full; the oldest are dropped";
    }
  }
  FChanged.notify_all();
}

void TMqttPublisher::SetCamera(const std::string& name) {
  std::lock_guard lock(FMutex);
  if (name == FCamera) return;
  if (FConnected && !FCamera.empty())
    for (const char* leaf : {"watch/set", "greet/set"})
      mosquitto_unsubscribe(FMosq, nullptr, CameraTopic(FOptions.Prefix, FCamera, leaf).c_str());
  FCamera = name;
  if (FConnected) SendCameraState();
}

void TMqttPublisher::SetWatching(bool on) {
  std::string camera;
  {
    std::lock_guard lock(FMutex);
    FWatching = on;
    camera = FCamera;
  }
  if (!camera.empty()) Post({CameraTopic(FOptions.Prefix, camera, "watch/state"), on ? "ON" : "OFF", true, 1}, false);
}

void TMqttPublisher::SetGreeting(bool on) {
  std::string camera;
  {
    std::lock_guard lock(FMutex);
    FGreeting = on;
    camera = FCamera;
  }
  if (!camera.empty()) Post({CameraTopic(FOptions.Prefix, camera, "greet/state"), on ? "ON" : "OFF", true, 1}, false);
}

void TMqttPublisher::PublishRate(double rate) {
  std::string camera;
  {
    std::lock_guard lock(FMutex);
    camera = FCamera;
  }
  if (camera.empty()) return;
  Post({CameraTopic(FOptions.Prefix, camera, "rate"), QString::number(rate, 'f', 1).toStdString(), false, 0}, false);
}

// ---- The alarm cycles ----

void TMqttPublisher::PostEvent(TEventType type, const TAlarmCycle& cycle) {
  Post({EventsTopic(FOptions.Prefix), EventJson(type, cycle), false, 1});
}

void TMqttPublisher::CycleFound(const TAlarmCycle& cycle) {
  Post({CameraTopic(FOptions.Prefix, cycle.Camera, "motion"), "ON", true, 1});
  PostEvent(TEventType::New, cycle);
}

void TMqttPublisher::CycleAlarmed(const TAlarmCycle& cycle) { PostEvent(TEventType::Update, cycle); }

void TMqttPublisher::CycleGreeted(const TAlarmCycle& cycle) { PostEvent(TEventType::Update, cycle); }

// The alarm's first picture: its bytes, then the event that names its file.
void TMqttPublisher::SnapshotWritten(const TAlarmCycle& cycle, const std::string& file) {
  if (!cycle.IsVisit() || cycle.Snapshots.size() != 1) return;
  QFile picture(QString::fromStdString(file));
  if (picture.open(QIODevice::ReadOnly))
    Post({CameraTopic(FOptions.Prefix, cycle.Camera, "snapshot"), picture.readAll().toStdString(), true, 1});
  else
    qCWarning(lcMqtt).noquote() << "the snapshot" << picture.fileName() << "cannot be read:" << picture.errorString();
  PostEvent(TEventType::Update, cycle);
}

void TMqttPublisher::CycleEnded(const TAlarmCycle& cycle) {
  Post({CameraTopic(FOptions.Prefix, cycle.Camera, "motion"), "OFF", true, 1});
  PostEvent(TEventType::End, cycle);
}

}  // namespace qelvane
