#pragma once
// What the publisher sends, as plain data: topics, the event JSON of an alarm cycle and the
// Home Assistant discovery configurations. Prefix P, camera id C (TopicSafe of its name):
//   P/available            "online" / "offline" (retained; "offline" is the last will)
//   P/qelvane-watch/available  the same for qelvane-watch, which has no device of its own
//   P/C/motion             "ON" / "OFF" (retained)
//   P/events               EventJson of each step of a cycle
//   P/C/snapshot           the alarm's first picture, JPEG (retained)
//   P/C/rate               the change rate in percent, once a second while watching
//   P/C/watch/set, …/state "ON" / "OFF": watching (state retained)
//   P/C/greet/set, …/state "ON" / "OFF": the greeting (state retained)
//   P/C/entries_today      the day's entries through the door (retained; while a door
//   P/C/occupancy          direction is set), and the people inside since the opening
#include <string>
#include <vector>

#include "AlarmCycle.h"
#include "DoorCount.h"

namespace qelvane {

inline constexpr const char* kProgramName = "Qelvane迎客器";
inline constexpr const char* kDiscoveryPrefix = "homeassistant";

struct TMqttMessage {
  std::string Topic;
  std::string Payload;
  bool Retain = false;
  int Qos = 1;
};

enum class TEventType { New, Update, End };
const char* EventTypeName(TEventType type);  // "new", "update", "end"

// {"type", "id", "camera", "start_time", "alarm_time", "end_time", "alarm_rate", "peak_rate",
// "zone", "greeted", "greeting_error", "snapshot", "direction"}: times in Unix seconds with
// fractions, null while not reached; the rates in percent as the cycle holds them: at the
// alarm (null before it) and the highest so far; the greeting's error is why it failed,
// else null; the snapshot is the cycle's first picture file or null; the direction "in",
// "out" or "unknown" (also before the alarm and without a door direction).
std::string EventJson(TEventType type, const TAlarmCycle& cycle);

std::string AvailabilityTopic(const std::string& prefix);
std::string CompanionAvailabilityTopic(const std::string& prefix);
std::string EventsTopic(const std::string& prefix);
// P/C/leaf for the camera of that name.
std::string CameraTopic(const std::string& prefix, const std::string& camera, const std::string& leaf);

// The retained counts of the door on P/C/entries_today and P/C/occupancy.
std::vector<TMqttMessage> DoorCountMessages(const std::string& prefix, const std::string& camera, const TDoorCount& count);

// The retained configurations of the motion binary sensor, the rate sensor, the snapshot
// camera, the watch and greeting switches and the sensors of the door's entries and people
// inside, one device named after the program and camera.
std::vector<TMqttMessage> DiscoveryMessages(const std::string& prefix, const std::string& camera);
// The same topics with empty retained payloads: Home Assistant removes the device.
std::vector<TMqttMessage> DiscoveryRemovals(const std::string& prefix, const std::string& camera);

}  // namespace qelvane
