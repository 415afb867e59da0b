#include "MqttMessages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "MqttOptions.h"

namespace qelvane {

namespace {

QJsonValue TimeValue(const std::optional<TWallTime>& t) { return t ? QJsonValue(UnixSeconds(*t)) : QJsonValue(); }

QString Text(const std::string& s) { return QString::fromStdString(s); }

std::string Compact(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace

const char* EventTypeName(TEventType type) {
  switch (type) {
    case TEventType::New: return "new";
    case TEventType::Update: return "update";
    case TEventType::End: return "end";
  }
  return "update";
}

std::string EventJson(TEventType type, const TAlarmCycle& cycle) {
  QJsonObject event{
      {"type", EventTypeName(type)},
      {"id", Text(cycle.Id)},
      {"camera", Text(cycle.Camera)},
      {"start_time", UnixSeconds(cycle.Found)},
      {"alarm_time", TimeValue(cycle.Alarm)},
      {"end_time", TimeValue(cycle.End)},
      {"alarm_rate", cycle.AlarmRate ? QJsonValue(*cycle.AlarmRate) : QJsonValue()},
      {"peak_rate", cycle.PeakRate},
      {"zone", cycle.Zone},
      {"greeted", GreetingName(cycle.Greeting)},
      {"greeting_error", cycle.GreetingError.empty() ? QJsonValue() : QJsonValue(Text(cycle.GreetingError))},
      {"snapshot", cycle.Snapshots.empty() ? QJsonValue() : QJsonValue(Text(cycle.Snapshots.front()))},
      {"direction", DoorPassageName(cycle.Passage.value_or(TDoorPassage::Unknown))},
  };
  return Compact(event);
}

std::string AvailabilityTopic(const std::string& prefix) { return prefix + "/available"; }
std::string CompanionAvailabilityTopic(const std::string& prefix) { return prefix + "/qelvane-watch/available"; }
std::string EventsTopic(const std::string& prefix) { return prefix + "/events"; }

std::string CameraTopic(const std::string& prefix, const std::string& camera, const std::string& leaf) {
  return prefix + "/" + TopicSafe(camera) + "/" + leaf;
}

std::vector<TMqttMessage> DoorCountMessages(const std::string& prefix, const std::string& camera, const TDoorCount& count) {
  return {{CameraTopic(prefix, camera, "entries_today"), std::to_string(count.Entries), true, 1},
          {CameraTopic(prefix, camera, "occupancy"), std::to_string(count.Inside), true, 1}};
}

std::vector<TMqttMessage> DiscoveryMessages(const std::string& prefix, const std::string& camera) {
  const std::string node = TopicSafe(prefix) + "_" + TopicSafe(camera);
  const QJsonObject device{
      {"identifiers", QJsonArray{Text(node)}},
      {"name", Text(std::string(kProgramName) + " " + camera)},
      {"manufacturer", "Qelvane"},
      {"model", kProgramName},
  };
  const auto config = [&](const char* component, const char* object, const char* name, QJsonObject fields) {
    fields["name"] = name;
    fields["unique_id"] = Text(node + "_" + object);
    fields["availability_topic"] = Text(AvailabilityTopic(prefix));
    fields["payload_available"] = "online";
    fields["payload_not_available"] = "offline";
    fields["device"] = device;
    return TMqttMessage{std::string(kDiscoveryPrefix) + "/" + component + "/" + node + "/" + object + "/config",
                        Compact(fields), true, 1};
  };
  const auto topic = [&](const char* leaf) { return Text(CameraTopic(prefix, camera, leaf)); };
  const auto onOff = [&](const char* leaf) {
    return QJsonObject{{"command_topic", topic((std::string(leaf) + "/set").c_str())},
                       {"state_topic", topic((std::string(leaf) + "/state").c_str())},
                       {"payload_on", "ON"}, {"payload_off", "OFF"}};
  };
  return {
      config("binary_sensor", "motion", "Motion",
             {{"state_topic", topic("motion")}, {"payload_on", "ON"}, {"payload_off", "OFF"}, {"device_class", "motion"}}),
      config("sensor", "rate", "Change rate",
             {{"state_topic", topic("rate")}, {"unit_of_measurement", "%"}, {"state_class", "measurement"},
              {"icon", "mdi:motion-sensor"}}),
      config("camera", "snapshot", "Snapshot", {{"topic", topic("snapshot")}}),
      config("switch", "watch", "Watching", onOff("watch")),
      config("switch", "greet", "Greeting", onOff("greet")),
      // Set back to 0 at midnight: Home Assistant takes the fall for a new day's count.
      config("sensor", "entries_today", "Entries today",
             {{"state_topic", topic("entries_today")}, {"state_class", "total_increasing"}, {"icon", "mdi:door-open"}}),
      config("sensor", "occupancy", "Occupancy",
             {{"state_topic", topic("occupancy")}, {"state_class", "measurement"}, {"icon", "mdi:account-group"}}),
  };
}

std::vector<TMqttMessage> DiscoveryRemovals(const std::string& prefix, const std::string& camera) {
  std::vector<TMqttMessage> removals = DiscoveryMessages(prefix, camera);
  for (TMqttMessage& m : removals) m.Payload.clear();
  return removals;
}

}  // namespace qelvane
