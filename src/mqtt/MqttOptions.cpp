#include "MqttOptions.h"

#include <mosquitto.h>
#include <unistd.h>

#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>

namespace qelvane {

std::string DefaultClientId() {
  char host[HOST_NAME_MAX + 1] = {};
  if (gethostname(host, sizeof host - 1) != 0 || !host[0]) return "qelvane";
  return "qelvane-" + TopicSafe(host);
}

std::string TopicSafe(const std::string& name) {
  std::string safe;
  bool wide = false;  // letters beyond ASCII were dropped
  for (const char c : name) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    wide |= static_cast<unsigned char>(c) >= 0x80;
    if (keep) safe += c;
    else if (safe.empty() || safe.back() != '_') safe += '_';
  }
  while (!safe.empty() && safe.back() == '_') safe.pop_back();
  while (!safe.empty() && safe.front() == '_') safe.erase(safe.begin());
  if (!wide) return safe.empty() ? "camera" : safe;
  // Two cameras named in Chinese alone must not share an id: the name's hash (FNV-1a)
  // tells them apart.
  uint32_t hash = 2166136261u;
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", hash);
  return (safe.empty() ? "camera" : safe) + "_" + std::string(hex, 6);
}

std::string TopicPrefixProblem(const std::string& prefix) {
  if (prefix.empty()) return "it is empty";
  if (prefix.find_first_of("+#") != std::string::npos) return "\"+\" and \"#\" are wildcards, not part of a topic";
  if (prefix.front() == '/' || prefix.back() == '/' || prefix.find("//") != std::string::npos)
    return "a level between two \"/\" is empty";
  if (prefix.front() == '$') return "topics beginning with \"$\" are the broker's own";
  if (prefix.find('\0') != std::string::npos || mosquitto_validate_utf8(prefix.data(), static_cast<int>(prefix.size())) != MOSQ_ERR_SUCCESS)
    return "it is not UTF-8 text";
  return {};
}

bool ParseHostPort(const std::string& text, TMqttOptions& options) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) {
    if (text.empty()) return false;
    options.Host = text;
    return true;
  }
  int port = 0;
  const char* first = text.data() + colon + 1;
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(first, last, port);
  if (colon == 0 || error != std::errc() || end != last || port < 1 || port > 65535) return false;
  options.Host = text.substr(0, colon);
  options.Port = port;
  return true;
}

}  // namespace qelvane
