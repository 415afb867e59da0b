#pragma once
// The log of the program's neighbours: the MQTT connection ("qelvane.mqtt") and the command
// run on each alarm ("qelvane.hook"). Both show their notices by default: a lost broker and
// a command's output are what a user reads the log for.
#include <QLoggingCategory>

namespace qelvane {

Q_DECLARE_LOGGING_CATEGORY(lcMqtt)
Q_DECLARE_LOGGING_CATEGORY(lcHook)

}  // namespace qelvane
