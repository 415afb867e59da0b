#pragma once
// Where and how the publisher reaches its broker, and the names its topics are built from.
#include <string>

namespace qelvane {

inline constexpr int kMqttDefaultPort = 1883;
inline constexpr const char* kMqttDefaultPrefix = "qelvane";

struct TMqttOptions {
  bool Enabled = false;
  std::string Host;
  int Port = kMqttDefaultPort;
  bool Tls = false;
  std::string CaFile;  // the broker's certificate authority (PEM); empty: the system's
  std::string User;    // empty: no log-in
  std::string Password;
  std::string Prefix = kMqttDefaultPrefix;
  std::string ClientId;  // empty: DefaultClientId()
  // Not kept in the settings. Where "online" and "offline" go (empty: P/available, which
  // the Home Assistant entities follow), and whether the camera is a Home Assistant device
  // with its rate and switches (the window) or has its motion and events only (qelvane-watch).
  std::string Availability;
  bool Device = true;
  bool operator==(const TMqttOptions&) const = default;
};

// "qelvane-" and this machine's host name, made topic-safe: one id per machine.
std::string DefaultClientId();

// A name as one level of a topic and as a Home Assistant object id: ASCII letters, digits,
// "_" and "-" kept, every run of anything else one "_", none at either end; an empty
// result is "camera". A name with letters beyond ASCII gets "_" and six hex digits of its
// hash, so "前门" and "后门" stay apart.
std::string TopicSafe(const std::string& name);

// Why the prefix cannot begin the topics, or empty when it can: it must not be empty, hold
// a wildcard ("+", "#", which no published topic may hold), an empty level ("a//b", or a "/"
// at either end), or begin with "$" (the broker's own topics), and must be UTF-8.
std::string TopicPrefixProblem(const std::string& prefix);

// "HOST" or "HOST:PORT" into the options; false when the port is no number from 1 to 65535.
bool ParseHostPort(const std::string& text, TMqttOptions& options);

}  // namespace qelvane
