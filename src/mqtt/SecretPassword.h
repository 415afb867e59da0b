#pragma once
// The MQTT password in the desktop's secret service (libsecret), keyed by broker and user.
// Without a session bus the service is not asked at all: nothing is started for it.
#include <optional>
#include <string>

namespace qelvane {

// False when no secret service answers (the caller keeps the password elsewhere). An empty
// password clears the stored one.
bool StoreSecretPassword(const std::string& host, const std::string& user, const std::string& password);
// The stored password; nothing when there is none or no service answers.
std::optional<std::string> LookupSecretPassword(const std::string& host, const std::string& user);

}  // namespace qelvane
