#include "MqttLog.h"

namespace qelvane {

Q_LOGGING_CATEGORY(lcMqtt, "qelvane.mqtt", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHook, "qelvane.hook", QtInfoMsg)

}  // namespace qelvane
