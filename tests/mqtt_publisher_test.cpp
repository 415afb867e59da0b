// The MQTT publisher against a real Mosquitto broker of the test's own: a cycle's messages
// in order with their payloads, the retained state a newcomer sees, Home Assistant
// discovery and a camera changed, the controls, a broker that goes away, forgets or is not
// there at start, a refused log-in, a host that never answers, the log's reasons, the last
// will of a killed program and TLS with a certificate authority made here.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "MqttPublisher.h"
#include "mqtt_broker_fixture.h"

using namespace qelvane;
using namespace mqtt_test;
using namespace std::chrono_literals;

namespace {

TMqttOptions Options(int port, const std::string& prefix) {
  TMqttOptions o;
  o.Enabled = true;
  o.Host = "127.0.0.1";
  o.Port = port;
  o.Prefix = prefix;
  o.ClientId = prefix + "-publisher";
  return o;
}

QJsonObject Json(const std::string& payload) { return QJsonDocument::fromJson(QByteArray::fromStdString(payload)).object(); }

// The events in the order received, from `from` on.
std::vector<QJsonObject> Events(TSubscriber& s, const std::string& prefix, size_t from = 0) {
  std::vector<QJsonObject> events;
  const auto all = s.Messages();
  for (size_t i = from; i < all.size(); ++i)
    if (all[i].Topic == prefix + "/events") events.push_back(Json(all[i].Payload));
  return events;
}

const TWallTime kStart = TWallTime(std::chrono::milliseconds(1765600000250));

// One visit: found, alarm, greeting, picture, end; a second cycle that never reaches the alarm.
void Visit(TAlarmCycleTracker& tracker, const std::string& snapshot, int seconds = 0) {
  const TWallTime t = kStart + std::chrono::seconds(seconds);
  tracker.AlterChanged(asBegin, 9.5, t);
  tracker.AlterChanged(asAlter, 23.4, t + 1500ms);
  tracker.Greeted(TGreetingOutcome::Played);
  if (!snapshot.empty()) tracker.SnapshotWritten(snapshot);
  tracker.RateSeen(31.43);  // the visitor comes closer after the alarm
  tracker.AlterChanged(asEnd, 4.0, t + 6s);
}

// Names as topic levels and object ids, and the --mqtt argument.
TEST(MqttNamesTest, TopicSafeNamesAndHostPort) {
  EXPECT_EQ(TopicSafe("Front door/1"), "Front_door_1");
  EXPECT_EQ(TopicSafe("  +#usb-cam_2  "), "usb-cam_2");
  EXPECT_EQ(TopicSafe("/+#"), "camera");
  const std::string front = TopicSafe("前门"), back = TopicSafe("后门"), mixed = TopicSafe("Qelvane虚拟摄像头");
  EXPECT_EQ(front.substr(0, 7), "camera_");
  EXPECT_EQ(front.size(), 13u);
  EXPECT_NE(front, back);
  EXPECT_EQ(mixed.substr(0, 8), "Qelvane_");
  EXPECT_EQ(mixed.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-"), std::string::npos);
  EXPECT_EQ(TopicSafe("Qelvane虚拟摄像头"), mixed) << "the same name, the same id";

  struct TCase {
    const char* Text;
    bool Ok;
    std::string Host;
    int Port;
  };
  for (const TCase& c : {TCase{"broker.lan", true, "broker.lan", 1883}, TCase{"10.0.0.2:8883", true, "10.0.0.2", 8883},
                         TCase{"h:0", false, "", 1883}, TCase{"h:65536", false, "", 1883}, TCase{"h:12x", false, "", 1883},
                         TCase{":1883", false, "", 1883}, TCase{"", false, "", 1883}}) {
    TMqttOptions o;
    EXPECT_EQ(ParseHostPort(c.Text, o), c.Ok) << c.Text;
    EXPECT_EQ(o.Host, c.Host) << c.Text;
    EXPECT_EQ(o.Port, c.Port) << c.Text;
  }
}

// Prefixes that cannot begin a published topic, refused where they are entered.
TEST(MqttNamesTest, TopicPrefixesWithWildcardsOrEmptyLevelsAreRefused) {
  for (const char* good : {"qelvane", "shop/front", "商店/门", "a-b_c.d e"}) EXPECT_EQ(TopicPrefixProblem(good), "") << good;
  for (const char* bad : {"", "shop/+", "#", "shop/#/x", "sh+op", "/shop", "shop/", "shop//front", "/", "$SYS/x", "\xff\xfe"})
    EXPECT_NE(TopicPrefixProblem(bad), "") << bad;
}

class MqttPublisherTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(FBroker.Start()); }
  TBroker FBroker;
};

TEST_F(MqttPublisherTest, CycleGivesAvailableMotionEventsAndSnapshotInOrder) {
  TSubscriber live(FBroker.Port(), {"shop/#"});
  ASSERT_TRUE(live.WaitSubscribed());
  QTemporaryDir dir;
  const std::string jpeg = dir.filePath("visit.jpg").toStdString();
  const std::string bytes("\xFF\xD8\xFF\xE0 picture \0 bytes \xFF\xD9", 22);
  QFile file(QString::fromStdString(jpeg));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  file.close();

  TMqttPublisher publisher(Options(FBroker.Port(), "shop"));
  publisher.SetCamera("Front door/1");
  publisher.Start();
  ASSERT_GE(live.WaitFor(Is("shop/available", "online")), 0);
  TAlarmCycleTracker tracker;
  tracker.AddListener(&publisher);
  tracker.SetCamera("Front door/1");
  Visit(tracker, jpeg);
  ASSERT_TRUE(publisher.WaitSent(10s));
  ASSERT_GE(live.WaitFor(Is("shop/events"), 0), 0);
  ASSERT_TRUE(WaitUntil([&] { return Events(live, "shop").size() == 5; }));

  // The order of the cycle's messages on their topics.
  std::vector<std::string> order;
  for (const TReceived& m : live.Messages()) {
    if (m.Topic == "shop/events") order.push_back("event " + Json(m.Payload)["type"].toString().toStdString());
    else if (m.Topic == "shop/Front_door_1/motion") order.push_back("motion " + m.Payload);
    else if (m.Topic == "shop/Front_door_1/snapshot") order.push_back(m.Payload == bytes ? "snapshot" : "other picture");
    else if (m.Topic == "shop/available") order.push_back(m.Payload);
  }
  // The motion as it is at the connection (none yet), then the cycle's.
  EXPECT_EQ(order, (std::vector<std::string>{"online", "motion OFF", "motion ON", "event new", "event update", "event update",
                                             "snapshot", "event update", "motion OFF", "event end"}));

  const auto events = Events(live, "shop");
  const QJsonObject& found = events[0];
  EXPECT_EQ(found["camera"].toString(), "Front door/1");
  EXPECT_DOUBLE_EQ(found["start_time"].toDouble(), 1765600000.25);
  EXPECT_TRUE(found["alarm_time"].isNull());
  EXPECT_TRUE(found["end_time"].isNull());
  EXPECT_TRUE(found["snapshot"].isNull());
  EXPECT_EQ(found["greeted"].toString(), "pending");
  EXPECT_EQ(found["zone"], QJsonValue(false));
  EXPECT_TRUE(found["alarm_rate"].isNull());
  EXPECT_DOUBLE_EQ(found["peak_rate"].toDouble(), 9.5);
  EXPECT_DOUBLE_EQ(events[1]["alarm_time"].toDouble(), 1765600001.75);
  EXPECT_DOUBLE_EQ(events[1]["alarm_rate"].toDouble(), 23.4);
  EXPECT_DOUBLE_EQ(events[1]["peak_rate"].toDouble(), 23.4);
  EXPECT_EQ(events[2]["greeted"].toString(), "played");
  EXPECT_EQ(events[3]["snapshot"].toString().toStdString(), jpeg);
  const QJsonObject& end = events[4];
  EXPECT_EQ(end["id"], found["id"]);
  EXPECT_FALSE(end["id"].toString().isEmpty());
  EXPECT_DOUBLE_EQ(end["end_time"].toDouble(), 1765600006.25);
  // The rate at the alarm stays as the event list showed it; the peak is the visit's, as
  // the visit record keeps it.
  EXPECT_DOUBLE_EQ(end["alarm_rate"].toDouble(), 23.4);
  EXPECT_DOUBLE_EQ(end["peak_rate"].toDouble(), 31.4);
  EXPECT_EQ(end["snapshot"].toString().toStdString(), jpeg);
  EXPECT_TRUE(end["greeting_error"].isNull());
  EXPECT_EQ(end.keys(), (QStringList{"alarm_rate", "alarm_time", "camera", "direction", "end_time", "greeted",
                                     "greeting_error", "id", "peak_rate", "snapshot", "start_time", "type", "zone"}));
  for (const QJsonObject& e : events) EXPECT_EQ(e["direction"].toString(), "unknown") << "no door direction set";

  // A newcomer finds the state kept on the broker: online, no motion, the picture.
  TSubscriber late(FBroker.Port(), {"shop/#"});
  EXPECT_GE(late.WaitFor(Is("shop/available", "online", false)), 0);
  EXPECT_GE(late.WaitFor(Is("shop/Front_door_1/motion", "OFF", false)), 0);
  EXPECT_GE(late.WaitFor(Is("shop/Front_door_1/snapshot", bytes, false)), 0);
  for (const TReceived& m : late.Messages()) {
    EXPECT_TRUE(m.Retained) << m.Topic;
    EXPECT_NE(m.Topic, "shop/events") << "events are not retained";
  }

  // A clean exit says "offline".
  const size_t before = live.Messages().size();
  publisher.Stop();
  EXPECT_GE(live.WaitFor(Is("shop/available", "offline"), before), 0);
}

TEST_F(MqttPublisherTest, HomeAssistantFindsTheGreeterThroughDiscovery) {
  TMqttPublisher publisher(Options(FBroker.Port(), "qelvane"));
  publisher.SetCamera("Entrance");
  publisher.Start();
  ASSERT_TRUE(publisher.WaitSent(10s));
  TSubscriber ha(FBroker.Port(), {"homeassistant/#"});
  ASSERT_TRUE(WaitUntil([&] { return ha.Messages().size() == 7; }));
  struct TCase {
    std::string Topic, StateKey, State;
  };
  const TCase cases[] = {
      {"homeassistant/binary_sensor/qelvane_Entrance/motion/config", "state_topic", "qelvane/Entrance/motion"},
      {"homeassistant/sensor/qelvane_Entrance/rate/config", "state_topic", "qelvane/Entrance/rate"},
      {"homeassistant/camera/qelvane_Entrance/snapshot/config", "topic", "qelvane/Entrance/snapshot"},
      {"homeassistant/switch/qelvane_Entrance/watch/config", "command_topic", "qelvane/Entrance/watch/set"},
      {"homeassistant/switch/qelvane_Entrance/greet/config", "command_topic", "qelvane/Entrance/greet/set"},
      {"homeassistant/sensor/qelvane_Entrance/entries_today/config", "state_topic", "qelvane/Entrance/entries_today"},
      {"homeassistant/sensor/qelvane_Entrance/occupancy/config", "state_topic", "qelvane/Entrance/occupancy"},
  };
  QStringList ids;
  for (const TCase& c : cases) {
    const int i = ha.Find(Is(c.Topic, "", false));
    ASSERT_GE(i, 0) << c.Topic;
    const QJsonObject config = Json(ha.Messages()[i].Payload);
    EXPECT_EQ(config[QString::fromStdString(c.StateKey)].toString().toStdString(), c.State) << c.Topic;
    EXPECT_EQ(config["availability_topic"].toString(), "qelvane/available");
    EXPECT_EQ(config["device"]["name"].toString(), "Qelvane迎客器 Entrance");
    EXPECT_EQ(config["device"]["identifiers"].toArray(), QJsonArray{"qelvane_Entrance"});
    ids << config["unique_id"].toString();
  }
  ids.removeDuplicates();
  EXPECT_EQ(ids.size(), 7);
  // The day's entries fall to 0 at midnight: a total that Home Assistant reads as a new day.
  const auto config = [&](const std::string& topic) { return Json(ha.Messages()[ha.Find(Is(topic, "", false))].Payload); };
  EXPECT_EQ(config("homeassistant/sensor/qelvane_Entrance/entries_today/config")["state_class"].toString(),
            "total_increasing");
  EXPECT_EQ(config("homeassistant/sensor/qelvane_Entrance/occupancy/config")["state_class"].toString(), "measurement");
}

// At a door with a direction: each alarm's event tells its way, the day's counts are kept
// on the broker as they change, and a broker that lost its store gets them again.
TEST_F(MqttPublisherTest, TheDoorsWayAndCountsReachTheBroker) {
  TSubscriber live(FBroker.Port(), {"d/#"});
  ASSERT_TRUE(live.WaitSubscribed());
  TMqttPublisher publisher(Options(FBroker.Port(), "d"));
  publisher.SetCamera("door");
  publisher.SetDoorCount(TDoorCount{4, 1, 3});  // the day so far, before the connection
  publisher.Start();
  ASSERT_GE(live.WaitFor(Is("d/door/entries_today", "4")), 0);
  ASSERT_GE(live.WaitFor(Is("d/door/occupancy", "3")), 0);

  TAlarmCycleTracker tracker;
  tracker.AddListener(&publisher);
  tracker.SetCamera("door");
  TDoorTally tally;
  tally.Start(std::chrono::system_clock::to_time_t(kStart), {4, 1, 3});
  int at = 0;
  for (TDoorPassage passage : {TDoorPassage::Out, TDoorPassage::In, TDoorPassage::Unknown}) {
    tracker.AlterChanged(asBegin, 9.5, kStart + std::chrono::seconds(at));
    tracker.SetPassage(passage);
    tracker.AlterChanged(asAlter, 20.0, kStart + std::chrono::seconds(at + 1));
    tally.Add(passage, std::chrono::system_clock::to_time_t(kStart) + at + 1);
    publisher.SetDoorCount(tally.Count());
    tracker.AlterChanged(asEnd, 1.0, kStart + std::chrono::seconds(at + 5));
    at += 10;
  }
  ASSERT_TRUE(publisher.WaitSent(10s));
  ASSERT_TRUE(WaitUntil([&] { return Events(live, "d").size() == 9; }));
  std::vector<std::string> ways;
  for (const QJsonObject& e : Events(live, "d"))
    if (e["type"] == "update") ways.push_back(e["direction"].toString().toStdString());
  EXPECT_EQ(ways, (std::vector<std::string>{"out", "in", "unknown"}));
  std::vector<std::string> counts;
  for (const TReceived& m : live.Messages())
    if (m.Topic == "d/door/entries_today" || m.Topic == "d/door/occupancy") counts.push_back(m.Topic.substr(7) + " " + m.Payload);
  EXPECT_EQ(counts, (std::vector<std::string>{"entries_today 4", "occupancy 3", "entries_today 4", "occupancy 2",
                                              "entries_today 5", "occupancy 3", "entries_today 6", "occupancy 4"}));

  // Kept on the broker for a newcomer, and told again to a broker that forgot them.
  {
    TSubscriber late(FBroker.Port(), {"d/door/+"});
    EXPECT_GE(late.WaitFor(Is("d/door/entries_today", "6", false)), 0);
    EXPECT_GE(late.WaitFor(Is("d/door/occupancy", "4", false)), 0);
  }
  FBroker.Stop();
  FBroker.ForgetStore();
  ASSERT_TRUE(FBroker.Start());
  ASSERT_TRUE(WaitUntil([&] { return publisher.Connected(); }, 20s));
  ASSERT_TRUE(publisher.WaitSent(10s));
  TSubscriber after(FBroker.Port(), {"d/door/+"});
  EXPECT_GE(after.WaitFor(Is("d/door/entries_today", "6", false)), 0);
  EXPECT_GE(after.WaitFor(Is("d/door/occupancy", "4", false)), 0);
}

// Each control reaches the owner on its own thread and is answered on its state topic;
// anything but ON and OFF is refused.
TEST_F(MqttPublisherTest, ControlsReachTheOwnerAndAreAnswered) {
  TMqttPublisher publisher(Options(FBroker.Port(), "p"));
  publisher.SetCamera("cam");
  std::vector<std::string> calls;
  publisher.OnWatchSet = [&](bool on) {
    EXPECT_EQ(QThread::currentThread(), qApp->thread());
    calls.push_back(std::string("watch ") + (on ? "ON" : "OFF"));
    publisher.SetWatching(on);
  };
  publisher.OnGreetSet = [&](bool on) {
    calls.push_back(std::string("greet ") + (on ? "ON" : "OFF"));
    publisher.SetGreeting(on);
  };
  publisher.Start();
  ASSERT_TRUE(publisher.WaitSent(10s));
  TSubscriber remote(FBroker.Port(), {"p/cam/+/state"});
  ASSERT_TRUE(remote.WaitSubscribed());
  struct TCase {
    std::string Topic, Payload, Call, State;
  };
  const TCase cases[] = {
      {"p/cam/watch/set", "OFF", "watch OFF", "p/cam/watch/state"},
      {"p/cam/watch/set", "on", "watch ON", "p/cam/watch/state"},
      {"p/cam/greet/set", "OFF", "greet OFF", "p/cam/greet/state"},
      {"p/cam/greet/set", "ON", "greet ON", "p/cam/greet/state"},
  };
  for (const TCase& c : cases) {
    const size_t before = remote.Messages().size();
    calls.clear();
    remote.Publish(c.Topic, c.Payload);
    const std::string answer = c.Call.substr(c.Call.find(' ') + 1);
    EXPECT_GE(remote.WaitFor(Is(c.State, answer), before), 0) << c.Topic << " " << c.Payload;
    EXPECT_EQ(calls, std::vector<std::string>{c.Call});
  }
  calls.clear();
  remote.Publish("p/cam/watch/set", "MAYBE");
  remote.Publish("p/other/watch/set", "OFF");
  remote.Publish("p/cam/greet/set", "OFF");  // a marker: the two before it are done
  ASSERT_TRUE(WaitUntil([&] { return !calls.empty(); }));
  EXPECT_EQ(calls, std::vector<std::string>{"greet OFF"});
  // The last answer is kept for whoever asks later.
  TSubscriber late(FBroker.Port(), {"p/cam/+/state"});
  EXPECT_GE(late.WaitFor(Is("p/cam/watch/state", "ON", false)), 0);
  EXPECT_GE(late.WaitFor(Is("p/cam/greet/state", "OFF", false)), 0);
}

// The broker goes away and comes back: "online" again, then what was raised meanwhile, in order.
TEST_F(MqttPublisherTest, BrokerBackBringsOnlineAndQueuedEventsInOrder) {
  TSubscriber live(FBroker.Port(), {"back/#"}, "back-listener", true);
  ASSERT_TRUE(live.WaitSubscribed());
  TMqttPublisher publisher(Options(FBroker.Port(), "back"));
  publisher.Start();
  ASSERT_GE(live.WaitFor(Is("back/available", "online")), 0);
  FBroker.Stop();
  ASSERT_TRUE(WaitUntil([&] { return !publisher.Connected(); }));

  TAlarmCycleTracker tracker;
  tracker.AddListener(&publisher);
  tracker.SetCamera("door");
  Visit(tracker, "", 0);
  Visit(tracker, "", 60);
  const size_t before = live.Messages().size();
  ASSERT_TRUE(FBroker.Start());
  ASSERT_TRUE(publisher.WaitSent(30s));
  const int online = live.WaitFor(Is("back/available", "online"), before, 20s);
  ASSERT_GE(online, 0);
  ASSERT_TRUE(WaitUntil([&] { return Events(live, "back", before).size() == 8; }, 20s));
  std::vector<std::string> seen;
  for (const QJsonObject& e : Events(live, "back", before))
    seen.push_back(e["type"].toString().toStdString() + " " + std::to_string(e["start_time"].toDouble() - 1765600000));
  EXPECT_EQ(seen, (std::vector<std::string>{"new 0.250000", "update 0.250000", "update 0.250000", "end 0.250000",
                                            "new 60.250000", "update 60.250000", "update 60.250000", "end 60.250000"}));
  EXPECT_LT(online, live.Find(Is("back/events"), before)) << "online comes before the queued events";
}

// No broker at start, a queue of four: the oldest messages are dropped, the newest four
// arrive in order once the broker is there.
TEST_F(MqttPublisherTest, BrokerDownAtStartKeepsTheNewestOfAFullQueue) {
  {
    // A session on the broker keeps what is published before the listener is back.
    TSubscriber first(FBroker.Port(), {"late/#"}, "late-listener", true);
    ASSERT_TRUE(first.WaitSubscribed());
  }
  FBroker.Stop();
  TMqttPublisher publisher(Options(FBroker.Port(), "late"), 4);
  publisher.Start();
  TAlarmCycleTracker tracker;
  tracker.AddListener(&publisher);
  tracker.SetCamera("door");
  Visit(tracker, "", 0);   // motion ON, new, update, update, motion OFF, end
  Visit(tracker, "", 60);  // the same again: only its last four are kept
  ASSERT_TRUE(FBroker.Start());
  ASSERT_TRUE(publisher.WaitSent(30s));
  TSubscriber live(FBroker.Port(), {"late/#"}, "late-listener", true);
  ASSERT_TRUE(WaitUntil([&] { return Events(live, "late").size() == 3; }, 20s));
  std::vector<std::string> seen;
  for (const TReceived& m : live.Messages())
    if (m.Topic != "late/available")
      seen.push_back(m.Topic == "late/events" ? Json(m.Payload)["type"].toString().toStdString() + " " +
                                                    std::to_string(int(Json(m.Payload)["start_time"].toDouble() - 1765600000))
                                              : m.Topic + " " + m.Payload);
  // The motion as it is now comes with the connection, before the queue.
  EXPECT_EQ(seen, (std::vector<std::string>{"late/door/motion OFF", "update 60", "update 60", "late/door/motion OFF",
                                            "end 60"}));
}

// A program that died during a visit left "ON" on the broker, and a broker that lost its
// store forgot an open visit: each connection sends the motion as it is now, retained.
TEST_F(MqttPublisherTest, EveryConnectionSendsTheMotionAsItIsNow) {
  {
    TMqttPublisher died(Options(FBroker.Port(), "m"));
    died.SetCamera("door");
    died.Start();
    TAlarmCycleTracker tracker;
    tracker.AddListener(&died);
    tracker.SetCamera("door");
    tracker.AlterChanged(asBegin, 9.5, kStart);
    ASSERT_TRUE(died.WaitSent(10s));
  }  // gone with its cycle open
  {
    TSubscriber look(FBroker.Port(), {"m/door/motion"});
    ASSERT_GE(look.WaitFor(Is("m/door/motion", "ON", false)), 0);
  }
  TMqttPublisher publisher(Options(FBroker.Port(), "m"));
  publisher.SetCamera("door");
  publisher.Start();
  ASSERT_TRUE(publisher.WaitSent(10s));
  {
    TSubscriber look(FBroker.Port(), {"m/door/motion"});
    EXPECT_GE(look.WaitFor(Is("m/door/motion", "OFF", false)), 0) << "the ghost visit is over";
  }

  TAlarmCycleTracker tracker;
  tracker.AddListener(&publisher);
  tracker.SetCamera("door");
  tracker.AlterChanged(asBegin, 9.5, kStart);
  ASSERT_TRUE(publisher.WaitSent(10s));
  FBroker.Stop();
  FBroker.ForgetStore();
  ASSERT_TRUE(FBroker.Start());
  ASSERT_TRUE(WaitUntil([&] { return publisher.Connected(); }, 20s));
  ASSERT_TRUE(publisher.WaitSent(10s));
  TSubscriber look(FBroker.Port(), {"m/door/motion"});
  EXPECT_GE(look.WaitFor(Is("m/door/motion", "ON", false)), 0) << "the open visit told again";
}

// Another camera: Home Assistant is told to forget the last one's device (empty retained
// configurations), at once when connected, on the next connection when not.
TEST_F(MqttPublisherTest, AnotherCameraTakesTheLastOnesDeviceOff) {
  const auto configs = [&] {
    TSubscriber ha(FBroker.Port(), {"homeassistant/#"});
    EXPECT_TRUE(ha.WaitSubscribed());
    // The retained ones come before anything published after the subscription.
    ha.Publish("homeassistant/marker", "");
    EXPECT_GE(ha.WaitFor(Is("homeassistant/marker")), 0);
    std::vector<std::string> devices;
    for (const TReceived& m : ha.Messages())
      if (m.Retained) devices.push_back(m.Topic.substr(0, m.Topic.find('/', m.Topic.find('/', 14) + 1)));
    std::sort(devices.begin(), devices.end());
    devices.erase(std::unique(devices.begin(), devices.end()), devices.end());
    return devices;
  };
  TMqttPublisher publisher(Options(FBroker.Port(), "qelvane"));
  publisher.SetCamera("Front");
  publisher.Start();
  ASSERT_TRUE(publisher.WaitSent(10s));
  publisher.SetCamera("Back");
  ASSERT_TRUE(publisher.WaitSent(10s));
  const std::vector<std::string> back{"homeassistant/binary_sensor/qelvane_Back", "homeassistant/camera/qelvane_Back",
                                      "homeassistant/sensor/qelvane_Back", "homeassistant/switch/qelvane_Back"};
  EXPECT_EQ(configs(), back);

  FBroker.Stop();
  ASSERT_TRUE(WaitUntil([&] { return !publisher.Connected(); }));
  publisher.SetCamera("Side");
  ASSERT_TRUE(FBroker.Start());
  ASSERT_TRUE(WaitUntil([&] { return publisher.Connected(); }, 20s));
  ASSERT_TRUE(publisher.WaitSent(10s));
  const std::vector<std::string> side{"homeassistant/binary_sensor/qelvane_Side", "homeassistant/camera/qelvane_Side",
                                      "homeassistant/sensor/qelvane_Side", "homeassistant/switch/qelvane_Side"};
  EXPECT_EQ(configs(), side);
}

// A refused log-in is tried again after pauses that grow as for a broker that is away: the
// pause starts afresh only when the broker takes the connection, not when the socket does.
TEST(MqttLoginTest, RefusedLogInWaitsLongerEachTime) {
  QTemporaryDir dir;
  const std::string passwords = dir.filePath("passwords").toStdString();
  QProcess make;
  make.start("mosquitto_passwd", {"-b", "-c", QString::fromStdString(passwords), "greeter", "right"});
  ASSERT_TRUE(make.waitForFinished(10000));
  ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
  TBroker broker("password_file " + passwords + "\nallow_anonymous false\n");
  ASSERT_TRUE(broker.Start());
  TMqttLog log;
  TMqttOptions options = Options(broker.Port(), "login");
  options.User = "greeter";
  options.Password = "wrong";
  TMqttPublisher publisher(options);
  publisher.Start();
  ASSERT_TRUE(WaitUntil([&] { return log.With("trying the MQTT broker again").size() >= 3; }, 20s));
  const auto pauses = log.With("trying the MQTT broker again");
  EXPECT_EQ(std::vector<std::string>(pauses.begin(), pauses.begin() + 3),
            (std::vector<std::string>{"trying the MQTT broker again in 1 s", "trying the MQTT broker again in 2 s",
                                      "trying the MQTT broker again in 4 s"}));
  EXPECT_EQ(log.With("refused the connection").size(), 1u) << "said once, not at every try";
  EXPECT_FALSE(publisher.Connected());
}

// The log says why in the system's words for the failure itself, and a topic the library
// cannot carry is logged rather than passed over.
TEST(MqttLogTest, LogGivesTheReasonOfEachFailure) {
  {
    TMqttLog log;
    TMqttPublisher publisher(Options(FreePort(), "gone"));  // nobody listens there
    publisher.Start();
    ASSERT_TRUE(WaitUntil([&] { return !log.With("MQTT broker 127.0.0.1").empty(); }));
    const std::string line = log.With("MQTT broker 127.0.0.1").front();
    EXPECT_NE(line.find(std::strerror(ECONNREFUSED)), std::string::npos) << line;
  }
  TBroker broker;
  ASSERT_TRUE(broker.Start());
  TMqttLog log;
  TMqttPublisher publisher(Options(broker.Port(), "shop/+"));
  publisher.Start();
  ASSERT_TRUE(WaitUntil([&] { return !log.With("cannot publish to shop/+/available").empty(); }));
  EXPECT_FALSE(log.With("no last will on shop/+/available").empty());
}

// A host that never answers holds up no stop: a publisher whose connect waits for it stops
// while the host still swallows the connection (it is let go after a minute at most).
TEST(MqttSwallowTest, StopDoesNotWaitForAHostThatNeverAnswers) {
  TSwallowingHost host;
  host.ReleaseAfter(60s);
  {
    TMqttPublisher publisher(Options(host.Port(), "swallow"));
    publisher.Start();
    ASSERT_TRUE(WaitUntil([&] { return host.ConnectWaiting(); })) << "the connect is under way";
    publisher.Stop();
    EXPECT_FALSE(host.Released()) << "the stop waited until the host let go";
  }  // its socket goes with it
  ASSERT_TRUE(WaitUntil([&] { return !host.ConnectWaiting(); }));

  // Retired, it is gone while the host still swallows.
  auto retired = std::make_unique<TMqttPublisher>(Options(host.Port(), "retired"));
  retired->Start();
  ASSERT_TRUE(WaitUntil([&] { return host.ConnectWaiting(); }));
  TMqttPublisher::Retire(std::move(retired));
  EXPECT_TRUE(TMqttPublisher::WaitRetired(50s));
  EXPECT_FALSE(host.Released());
}

// A program killed without a word leaves "offline" through its last will.
TEST_F(MqttPublisherTest, KilledProgramLeavesOfflineThroughTheLastWill) {
  TSubscriber live(FBroker.Port(), {"will/available"});
  ASSERT_TRUE(live.WaitSubscribed());
  QProcess child;
  child.start(QELVANE_MQTT_CHILD, {"127.0.0.1", QString::number(FBroker.Port()), "will"});
  ASSERT_TRUE(child.waitForStarted());
  ASSERT_GE(live.WaitFor(Is("will/available", "online")), 0);
  const size_t before = live.Messages().size();
  child.kill();
  child.waitForFinished();
  EXPECT_GE(live.WaitFor(Is("will/available", "offline"), before), 0);
}

// TLS: a broker certificate signed by a CA made here is trusted with that CA, and a
// publisher holding another CA never connects.
TEST(MqttTlsTest, PublisherTrustsOnlyTheGivenAuthority) {
  QTemporaryDir keys;
  const auto run = [&](const QString& command) {
    QProcess p;
    p.setWorkingDirectory(keys.path());
    p.start("sh", {"-c", command});
    p.waitForFinished(60000);
    return p.exitCode() == 0 ? std::string() : p.readAllStandardError().toStdString();
  };
  const char* make =
      "set -e; for ca in ca other; do openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=$ca -keyout $ca.key "
      "-out $ca.pem 2>/dev/null; done; openssl req -newkey rsa:2048 -nodes -subj /CN=localhost -keyout server.key "
      "-out server.csr 2>/dev/null; printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\n' > san.ext; "
      "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile san.ext "
      "-out server.pem 2>/dev/null";
  ASSERT_EQ(run(make), "");
  const std::string dir = keys.path().toStdString() + "/";
  TBroker broker("cafile " + dir + "ca.pem\ncertfile " + dir + "server.pem\nkeyfile " + dir + "server.key\n");
  ASSERT_TRUE(broker.Start());
  TSubscriber live(broker.Port(), {"tls/available", "wrong/available"}, "", false, dir + "ca.pem");
  ASSERT_TRUE(live.WaitSubscribed());

  TMqttOptions wrong = Options(broker.Port(), "wrong");
  wrong.Tls = true;
  wrong.CaFile = dir + "other.pem";
  TMqttPublisher untrusting(wrong);
  untrusting.Start();
  TMqttOptions right = Options(broker.Port(), "tls");
  right.Tls = true;
  right.CaFile = dir + "ca.pem";
  TMqttPublisher trusting(right);
  trusting.Start();
  EXPECT_GE(live.WaitFor(Is("tls/available", "online")), 0);
  EXPECT_TRUE(trusting.Connected());
  EXPECT_FALSE(untrusting.Connected());
  EXPECT_LT(live.Find(Is("wrong/available", "online")), 0);
}

}  // namespace
