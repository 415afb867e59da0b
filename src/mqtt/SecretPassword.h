#pragma once
// The MQTT password in the desktop's secret service (libsecret), keyed by broker and user.
// Every call returns at once: its answer comes later, from GLib's main context, which Qt
// runs on the user-interface thread, so a locked keyring's prompt never holds up the
// window. Without a session bus the service is not asked at all and the answer comes
// before the call returns.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace qelvane {

// There is a session bus to ask (not whether a service answers on it).
bool SecretServiceReachable();

// Kept false when no service took it (the caller keeps the password elsewhere). An empty
// password clears the stored one; Kept then tells whether the clearing went through.
void StoreSecretPassword(const std::string& host, const std::string& user, const std::string& password,
                         std::function<void(bool Kept)> done);
// The stored password; nothing when there is none or no service answers.
void LookupSecretPassword(const std::string& host, const std::string& user,
                          std::function<void(std::optional<std::string> Password)> done);

// Stores and clears still unanswered.
int PendingSecretStores();
// Runs GLib's main context until every store and clear is answered or the time is up;
// false when some are still open. For the program's closing, which would lose them.
bool AwaitSecretStores(std::chrono::milliseconds limit);

}  // namespace qelvane
