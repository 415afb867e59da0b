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
constexpr auto kFirstPause = std::chrono::seconds(1);
constexpr auto kLongestPause = std::chrono::seconds(60);

void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { mosquitto_lib_init(); });
}

QString Where(const TMqttOptions& o) { return QString::fromStdString(o.Host) + ":" + QString::number(o.Port); }

// The library's text, or the system's for MOSQ_ERR_ERRNO with the errno read right where
// the call failed: anything in between (the log itself) may change errno.
QString ErrorText(int rc, int error) {
  return QString::fromLocal8Bit(rc == MOSQ_ERR_ERRNO ? std::strerror(error) : mosquitto_strerror(rc));
}

// The publishers still stopping on threads of their own. Never destroyed: a stop that
// outlives the program's wait must still find it.
struct TRetired {
  std::mutex Mutex;
  std::condition_variable Gone;
  int Count = 0;
};
TRetired& Retired() {
  static auto* retired = new TRetired;
  return *retired;
}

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
    : FOptions(std::move(options)),
      FAvailability(FOptions.Availability.empty() ? AvailabilityTopic(FOptions.Prefix) : FOptions.Availability),
      FQueueLimit(std::max<size_t>(queueLimit, 1)),
      FOwnerThread(new QObject) {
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
  const int will = mosquitto_will_set(FMosq, FAvailability.c_str(), 7, "offline", 1, true);
  if (will != MOSQ_ERR_SUCCESS)
    qCWarning(lcMqtt).noquote() << "no last will on" << QString::fromStdString(FAvailability) << ":"
                                << mosquitto_strerror(will);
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
    connected = Send({FAvailability, "offline", true, 1});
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

void TMqttPublisher::LeaveOwner() {
  OnWatchSet = nullptr;
  OnGreetSet = nullptr;
  std::unique_ptr<QObject> owner;
  {
    std::lock_guard lock(FMutex);
    owner = std::move(FOwnerThread);
  }
  // Deleted on its own thread, with the controls still queued to it.
  owner.reset();
}

void TMqttPublisher::Retire(std::unique_ptr<TMqttPublisher> publisher) {
  if (!publisher) return;
  publisher->LeaveOwner();
  TRetired& retired = Retired();
  {
    std::lock_guard lock(retired.Mutex);
    ++retired.Count;
  }
  std::thread([publisher = std::move(publisher)]() mutable {
    publisher->Stop();
    publisher.reset();
    TRetired& retired = Retired();
    {
      std::lock_guard lock(retired.Mutex);
      --retired.Count;
    }
    retired.Gone.notify_all();
  }).detach();
}

bool TMqttPublisher::WaitRetired(std::chrono::milliseconds wait) {
  TRetired& retired = Retired();
  std::unique_lock lock(retired.Mutex);
  return retired.Gone.wait_for(lock, wait, [&] { return retired.Count == 0; });
}

bool TMqttPublisher::Connected() const {
  std::lock_guard lock(FMutex);
  return FConnected;
}

// ---- The network thread ----

void TMqttPublisher::Run() {
  // A publisher this one replaces may still be saying "offline" on the same topic (under
  // another client id the broker keeps both): it goes first, so that "online" is the last
  // word. It takes a fifth of a second unless its broker is slow; this waits 3 s at most.
  for (int i = 0; i < 30 && !WaitRetired(std::chrono::milliseconds(100)); ++i) {
    std::lock_guard lock(FMutex);
    if (FStopping) return;
  }
  for (;;) {
    {
      std::lock_guard lock(FMutex);
      if (FStopping) break;
    }
    if (mosquitto_socket(FMosq) < 0) {
      // Only the name lookup waits here: the socket connects, and the broker answers
      // (OnConnect), in the loop below, which hears a stop within its timeout.
      const int rc = mosquitto_connect_async(FMosq, FOptions.Host.c_str(), FOptions.Port, kKeepAliveSeconds);
      const int error = errno;
      if (rc == MOSQ_ERR_SUCCESS) continue;
      if (!FLossTold)
        qCWarning(lcMqtt).noquote() << "the MQTT broker" << Where(FOptions) << "cannot be reached:" << ErrorText(rc, error)
                                    << "- trying again, events are kept until it answers";
      FLossTold = true;
      WaitBeforeRetry();
      continue;
    }
    const int rc = mosquitto_loop(FMosq, 200, 1);
    const int error = errno;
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
                                  << (wasConnected ? "was lost:" : "failed:") << ErrorText(rc, error)
                                  << "- trying again, events are kept until it is back";
    FLossTold = true;
    WaitBeforeRetry();
  }
  // A clean exit: let the library write the DISCONNECT before the socket goes. A connection
  // the broker never took has nothing to say.
  if (!Connected()) return;
  for (int i = 0; i < 10 && mosquitto_socket(FMosq) >= 0; ++i)
    if (mosquitto_loop(FMosq, 100, 1) != MOSQ_ERR_SUCCESS) break;
}

void TMqttPublisher::WaitBeforeRetry() {
  qCDebug(lcMqtt) << "trying the MQTT broker again in" << FPause.count() << "s";
  {
    std::unique_lock lock(FMutex);
    FChanged.wait_for(lock, FPause, [this] { return FStopping; });
  }
  FPause = std::min(FPause * 2, kLongestPause);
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
  // Only a connection the broker took: a refused log-in keeps its pause growing.
  FPause = kFirstPause;
  size_t sent = 0;
  uint64_t dropped = 0;
  {
    std::lock_guard lock(FMutex);
    FConnected = true;
    Send({FAvailability, "online", true, 1});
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
  if (camera.empty() || !FOptions.Device) return;
  const bool watch = topic == CameraTopic(FOptions.Prefix, camera, "watch/set");
  const bool greet = topic == CameraTopic(FOptions.Prefix, camera, "greet/set");
  if (!watch && !greet) return;
  const std::optional<bool> on = OnOff(payload);
  if (!on) {
    qCWarning(lcMqtt).noquote() << QString::fromStdString(topic) << "takes ON or OFF, not"
                                << QString::fromStdString(payload).left(40);
    return;
  }
  std::lock_guard lock(FMutex);
  if (!FOwnerThread) return;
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
  if (rc == MOSQ_ERR_SUCCESS) {
    ++FInFlight;
    return true;
  }
  if (rc == MOSQ_ERR_NO_CONN || rc == MOSQ_ERR_NOMEM) return false;
  if (m.Topic != FRefusedTopic)
    qCWarning(lcMqtt).noquote() << "cannot publish to" << QString::fromStdString(m.Topic) << ":" << mosquitto_strerror(rc)
                                << "- the message is dropped";
  FRefusedTopic = m.Topic;
  return true;
}

void TMqttPublisher::SendCameraState() {
  for (const std::string& stale : FStaleCameras)
    for (const TMqttMessage& m : DiscoveryRemovals(FOptions.Prefix, stale)) Send(m);
  FStaleCameras.clear();
  for (const auto& [camera, on] : FMotion) Send({CameraTopic(FOptions.Prefix, camera, "motion"), on ? "ON" : "OFF", true, 1});
  if (!FCamera.empty() && FDoorCount)
    for (const TMqttMessage& m : DoorCountMessages(FOptions.Prefix, FCamera, *FDoorCount)) Send(m);
  if (FCamera.empty() || !FOptions.Device) return;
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
  const std::string id = TopicSafe(name);
  const std::string old = std::exchange(FCamera, name);
  FMotion.try_emplace(id, false);
  if (FOptions.Device && !old.empty() && TopicSafe(old) != id) {
    if (FConnected)
      for (const char* leaf : {"watch/set", "greet/set"})
        mosquitto_unsubscribe(FMosq, nullptr, CameraTopic(FOptions.Prefix, old, leaf).c_str());
    FStaleCameras.insert(TopicSafe(old));
  }
  FStaleCameras.erase(id);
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

void TMqttPublisher::SetDoorCount(const std::optional<TDoorCount>& count) {
  std::string camera;
  {
    std::lock_guard lock(FMutex);
    if (count == FDoorCount) return;
    FDoorCount = count;
    camera = FCamera;
  }
  // Not queued: the next connection sends the counts as they are then.
  if (!camera.empty() && count)
    for (TMqttMessage& m : DoorCountMessages(FOptions.Prefix, camera, *count)) Post(std::move(m), false);
}

// ---- The alarm cycles ----

void TMqttPublisher::PostEvent(TEventType type, const TAlarmCycle& cycle) {
  Post({EventsTopic(FOptions.Prefix), EventJson(type, cycle), false, 1});
}

void TMqttPublisher::PostMotion(const std::string& camera, bool on) {
  {
    std::lock_guard lock(FMutex);
    FMotion[TopicSafe(camera)] = on;
  }
  Post({CameraTopic(FOptions.Prefix, camera, "motion"), on ? "ON" : "OFF", true, 1});
}

void TMqttPublisher::CycleFound(const TAlarmCycle& cycle) {
  PostMotion(cycle.Camera, true);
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
  PostMotion(cycle.Camera, false);
  PostEvent(TEventType::End, cycle);
}

}  // namespace qelvane
