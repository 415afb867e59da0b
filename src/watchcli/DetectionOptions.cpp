#include "DetectionOptions.h"

#include <cstdlib>
#include <fstream>
#include <map>

namespace qelvane {

namespace {

std::string Trim(const std::string& s) {
  const size_t begin = s.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return {};
  return s.substr(begin, s.find_last_not_of(" \t\r\n") - begin + 1);
}

// Integers as the settings file writes them: decimal, or hexadecimal after "0x".
bool ParseInt(const std::string& text, int& value) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  const bool hex = t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
  char* end = nullptr;
  const long v = std::strtol(t.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
  if (end == t.c_str() + (hex ? 2 : 0)) return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace

bool TDetectionOptions::LoadIni(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read settings file " + path;
    return false;
  }
  std::map<std::string, std::string> keys;
  std::string line, section;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.rfind("\xEF\xBB\xBF", 0) == 0) line = line.substr(3);  // a byte-order mark
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = Trim(line.substr(1, line.size() - 2));
      continue;
    }
    const size_t eq = line.find('=');
    if (section == "设置" && eq != std::string::npos) keys[Trim(line.substr(0, eq))] = line.substr(eq + 1);
  }
  const std::pair<const char*, int*> ints[] = {
      {"确认时间", &TriggerMs}, {"保持时间", &HoldMs}, {"锁定时间", &LockMs}, {"X采样", &SampleX},
      {"Y采样", &SampleY},      {"帧间隔", &FrameDistance}, {"底噪", &Noise}, {"阈值", &ThresholdPercent}};
  for (const auto& [key, field] : ints)
    if (auto it = keys.find(key); it != keys.end()) ParseInt(it->second, *field);
  int learn = Learn;
  if (auto it = keys.find("图像学习"); it != keys.end() && ParseInt(it->second, learn)) Learn = learn != 0;
  return true;
}

void TDetectionOptions::ApplyTo(TDetectionCore& core) const {
  core.SetAlterTriggerTime(TriggerMs / 100);
  core.SetAlterDistanceTime(HoldMs / 100);
  core.SetAlterLockedTime(LockMs / 100);
  core.SetSamplingDistanceX(SampleX);
  core.SetSamplingDistanceY(SampleY);
  core.SetSamplingFrameDistance(FrameDistance);
  core.SetSamplingColorFluctuate(Noise);
  core.SetVideoAlterLimen(ThresholdPercent);
  core.SetEnabledLearn(Learn);
}

}  // namespace qelvane
