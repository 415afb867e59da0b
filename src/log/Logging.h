#pragma once
// The program's log: one Qt logging category per area. Warnings and errors go to stderr by
// default (the desktop's journal keeps them); the rest is switched on with QT_LOGGING_RULES:
//   QT_LOGGING_RULES="qelvane.*=true"             everything
//   QT_LOGGING_RULES="qelvane.watch.debug=true"   one area in full
// Write with qCDebug / qCInfo / qCWarning / qCCritical(lcWatch) << ...
#include <QLoggingCategory>

namespace qelvane {

Q_DECLARE_LOGGING_CATEGORY(lcWatch)     // the watch control: graph start and stop, snapshots, recordings
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)  // the capture platform (GStreamer, V4L2), through its log callback
Q_DECLARE_LOGGING_CATEGORY(lcToolkit)   // the component layer: class table, layout-bound events
Q_DECLARE_LOGGING_CATEGORY(lcSound)     // alert sounds and their players
Q_DECLARE_LOGGING_CATEGORY(lcSettings)  // the settings file and the language files, read and written

}  // namespace qelvane
