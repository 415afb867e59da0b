#include "SecretPassword.h"

#include <libsecret/secret.h>

#include <cstdlib>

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

bool SessionBus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return address && *address;
}

// A missing service is the usual case on a machine without a desktop: said once, at info.
void Report(GError* error, const char* what) {
  if (!error) return;
  qCInfo(lcMqtt).noquote() << "the secret service cannot" << what << "the MQTT password:" << error->message;
  g_error_free(error);
}

}  // namespace

bool StoreSecretPassword(const std::string& host, const std::string& user, const std::string& password) {
  if (!SessionBus()) return false;
  GError* error = nullptr;
  if (password.empty()) {
    secret_password_clear_sync(Schema(), nullptr, &error, "host", host.c_str(), "user", user.c_str(), nullptr);
    const bool ok = !error;
    Report(error, "clear");
    return ok;
  }
  const std::string label = "Qelvane MQTT " + user + "@" + host;
  const gboolean ok = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(),
                                                 nullptr, &error, "host", host.c_str(), "user", user.c_str(), nullptr);
  Report(error, "keep");
  return ok;
}

std::optional<std::string> LookupSecretPassword(const std::string& host, const std::string& user) {
  if (!SessionBus()) return std::nullopt;
  GError* error = nullptr;
  gchar* password =
      secret_password_lookup_sync(Schema(), nullptr, &error, "host", host.c_str(), "user", user.c_str(), nullptr);
  Report(error, "give");
  if (!password) return std::nullopt;
  std::string result = password;
  secret_password_free(password);
  return result;
}

}  // namespace qelvane
