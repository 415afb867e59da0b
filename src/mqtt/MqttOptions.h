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
  bool operator==(const TMqttOptions&) const = default;
};

// "qelvane-" and this machine's host name, made topic-safe: one id per machine.
std::string DefaultClientId();

// A name as one level of a topic and as a Home Assistant object id: ASCII letters, digits,
// "_" and "-" kept, every run of anything else one "_", none at either end; an empty
// result is "camera". A name with letters beyond ASCII gets "_" and six hex digits of its
// hash, so "前门" and "后门" stay apart.
std::string TopicSafe(const std::string& name);

// "HOST" or "HOST:PORT" into the options; false when the port is no number from 1 to 65535.
bool ParseHostPort(const std::string& text, TMqttOptions& options);

}  // namespace qelvane
