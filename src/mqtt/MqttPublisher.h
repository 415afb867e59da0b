#pragma once
// The alarm cycles, the change rate and the two switches on an MQTT broker (MqttMessages.h
// lists the topics). libmosquitto runs on a thread of this publisher's own, which connects,
// reconnects with pauses growing to a minute and receives the controls: the owner's calls
// only hand messages over and never wait for the network. The connection is made without
// waiting for the broker's host, so a host that never answers holds up no stop.
//
// While the broker is away, events are queued (at most the queue limit; the oldest go
// first and are counted) and sent in order when it is back. The change rate is not queued:
// a late rate says nothing. Every connection sends the state as it is now: "online", the
// motion of each camera, and for the window's camera its discovery configurations and its
// switches, so a state left on the broker by a program that died is put right.
//
// Threads: construct, call and destroy on one thread with a Qt event loop (the window's
// user-interface thread), or hand it to Retire there; OnWatchSet and OnGreetSet are called
// on that thread.
#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "AlarmCycle.h"
#include "MqttMessages.h"
#include "MqttOptions.h"

struct mosquitto;
struct mosquitto_message;

namespace qelvane {

class TMqttPublisher : public IAlarmCycleListener {
 public:
  static constexpr size_t kDefaultQueueLimit = 1000;

  explicit TMqttPublisher(TMqttOptions options, size_t queueLimit = kDefaultQueueLimit);
  ~TMqttPublisher() override;  // Stop()
  TMqttPublisher(const TMqttPublisher&) = delete;
  TMqttPublisher& operator=(const TMqttPublisher&) = delete;

  // Starts the network thread; the first connection is made there, once the publishers
  // retired before have said "offline" (3 s at most).
  void Start();
  // A clean exit: "offline" and what is still queued are sent (waiting at most `wait` for
  // the broker), then the connection is closed and the thread ends. Not connected, it
  // waits only for the network thread to leave its loop (a fifth of a second), or a name
  // lookup in progress.
  void Stop(std::chrono::milliseconds wait = std::chrono::seconds(2));
  // Stops and destroys the publisher on a thread of its own, so that the caller (the
  // owner's thread, which no longer hears the controls) never waits for the network.
  static void Retire(std::unique_ptr<TMqttPublisher> publisher);
  // At the program's end: waits until every retired publisher is gone, at most `wait`;
  // false when some are still stopping.
  static bool WaitRetired(std::chrono::milliseconds wait);
  // Waits until every queued message has reached the broker, at most `wait`; false when
  // some have not.
  bool WaitSent(std::chrono::milliseconds wait);
  bool Connected() const;

  // The watched camera: its motion state, the topics of the rate and the controls, and the
  // discovery configurations (sent again on every connection). A camera of another id takes
  // the last one's configurations off the broker, so Home Assistant keeps no ghost device.
  void SetCamera(const std::string& name);
  // What the switches show; each change is answered on its …/state topic.
  void SetWatching(bool on);
  void SetGreeting(bool on);
  // The change rate now (call once a second while watching).
  void PublishRate(double rate);
  // The door's counts of the day (none while no door direction is set: nothing is sent);
  // sent when they change and on every connection.
  void SetDoorCount(const std::optional<TDoorCount>& count);

  // "ON"/"OFF" received on P/C/watch/set and P/C/greet/set.
  std::function<void(bool)> OnWatchSet;
  std::function<void(bool)> OnGreetSet;

  void CycleFound(const TAlarmCycle& cycle) override;
  void CycleAlarmed(const TAlarmCycle& cycle) override;
  void CycleGreeted(const TAlarmCycle& cycle) override;
  void SnapshotWritten(const TAlarmCycle& cycle, const std::string& file) override;
  void CycleEnded(const TAlarmCycle& cycle) override;

 private:
  static void ConnectCallback(mosquitto*, void* self, int rc);
  static void PublishCallback(mosquitto*, void* self, int mid);
  static void MessageCallback(mosquitto*, void* self, const mosquitto_message* message);

  void Run();
  void OnConnect(int rc);
  void OnMessage(const std::string& topic, const std::string& payload);
  // Sends now when connected and nothing waits before it, otherwise queues (if `queued`).
  void Post(TMqttMessage message, bool queued = true);
  // Under FMutex: hands one message to libmosquitto; false when there is no connection to
  // take it. A message the library refuses (a topic it cannot carry) is logged and dropped.
  bool Send(const TMqttMessage& message);
  void SendCameraState();  // under FMutex, connected
  void PostEvent(TEventType type, const TAlarmCycle& cycle);
  void PostMotion(const std::string& camera, bool on);
  // The network thread's pause after a failed or refused connection, which then doubles.
  void WaitBeforeRetry();
  // On the owner's thread: no control reaches the owner any more.
  void LeaveOwner();

  const TMqttOptions FOptions;
  const std::string FAvailability;  // the topic of "online" and "offline"
  const size_t FQueueLimit;
  mosquitto* FMosq = nullptr;
  std::unique_ptr<QObject> FOwnerThread;  // receives the controls' calls; null once retired
  std::thread FThread;
  std::chrono::seconds FPause{1};  // network thread: before the next try; reset by an accepted connection

  mutable std::mutex FMutex;
  std::condition_variable FChanged;
  bool FStopping = false;
  bool FConnected = false;
  std::deque<TMqttMessage> FQueue;
  uint64_t FDropped = 0;
  std::atomic<int> FInFlight{0};  // handed to the library, not yet acknowledged
  bool FLossTold = false;         // network thread: the loss is in the log
  std::string FCamera;
  std::optional<bool> FWatching, FGreeting;
  std::optional<TDoorCount> FDoorCount;
  std::map<std::string, bool> FMotion;   // by camera id: a cycle is open
  std::set<std::string> FStaleCameras;   // earlier cameras whose discovery is still to be removed
  std::string FRefusedTopic;             // the last topic the library refused, logged once
};

}  // namespace qelvane
