#include "SecretPassword.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <exception>

#include "MqttLog.h"

namespace qelvane {

namespace {

const SecretSchema* Schema() {
  static const SecretSchema schema = {"org.qelvane.Mqtt",
                                      SECRET_SCHEMA_NONE,
                                      {{"host", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

// Stores and clears on their way; the user-interface thread alone counts them.
int g_pending = 0;

// A missing service is the usual case on a machine without a desktop: said once, at info.
void Report(GError* error, const char* what) {
  if (!error) return;
  qCInfo(lcMqtt).noquote() << "the secret service cannot" << what << "the MQTT password:" << error->message;
  g_error_free(error);
}

// One ask on its way: what to call with the answer. No exception may leave it into GLib.
template <typename T>
struct TAsk {
  std::function<void(T)> Done;
  bool Counted;
  static gpointer Start(std::function<void(T)> done, bool counted) {
    if (counted) ++g_pending;
    return new TAsk{std::move(done), counted};
  }
  static void Answer(gpointer data, T value) {
    TAsk* ask = static_cast<TAsk*>(data);
    if (ask->Counted) --g_pending;
    try {
      if (ask->Done) ask->Done(std::move(value));
    } catch (const std::exception& e) {
      qCWarning(lcMqtt).noquote() << "the secret service's answer was not taken:" << e.what();
    }
    delete ask;
  }
};

void Stored(GObject*, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  const bool kept = secret_password_store_finish(result, &error);
  Report(error, "keep");
  TAsk<bool>::Answer(data, kept);
}

void Cleared(GObject*, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  // Its result is false also when there was nothing to clear: only an error fails.
  secret_password_clear_finish(result, &error);
  const bool ok = !error;
  Report(error, "clear");
  TAsk<bool>::Answer(data, ok);
}

void Found(GObject*, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  gchar* password = secret_password_lookup_finish(result, &error);
  Report(error, "give");
  std::optional<std::string> found;
  if (password) found = password;
  secret_password_free(password);
  TAsk<std::optional<std::string>>::Answer(data, std::move(found));
}

}  // namespace

bool SecretServiceReachable() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return address && *address;
}

void StoreSecretPassword(const std::string& host, const std::string& user, const std::string& password,
                         std::function<void(bool)> done) {
  if (!SecretServiceReachable()) {
    if (done) done(false);
    return;
  }
  gpointer ask = TAsk<bool>::Start(std::move(done), true);
  if (password.empty()) {
    secret_password_clear(Schema(), nullptr, Cleared, ask, "host", host.c_str(), "user", user.c_str(), nullptr);
    return;
  }
  const std::string label = "Qelvane MQTT " + user + "@" + host;
  secret_password_store(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(), nullptr, Stored, ask,
                        "host", host.c_str(), "user", user.c_str(), nullptr);
}

void LookupSecretPassword(const std::string& host, const std::string& user,
                          std::function<void(std::optional<std::string>)> done) {
  if (!SecretServiceReachable()) {
    if (done) done(std::nullopt);
    return;
  }
  secret_password_lookup(Schema(), nullptr, Found, TAsk<std::optional<std::string>>::Start(std::move(done), false), "host",
                         host.c_str(), "user", user.c_str(), nullptr);
}

int PendingSecretStores() { return g_pending; }

bool AwaitSecretStores(std::chrono::milliseconds limit) {
  if (g_pending == 0) return true;
  // A timeout source wakes the blocking iteration when nothing else comes.
  bool over = false;
  const guint timeout = g_timeout_add(static_cast<guint>(limit.count()), [](gpointer flag) -> gboolean {
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
  }, &over);
  while (g_pending > 0 && !over) g_main_context_iteration(nullptr, TRUE);
  if (!over) g_source_remove(timeout);
  return g_pending == 0;
}

}  // namespace qelvane
