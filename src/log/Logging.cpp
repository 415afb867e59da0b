#include "Logging.h"

namespace qelvane {

// Warnings and above are on unless QT_LOGGING_RULES says otherwise.
Q_LOGGING_CATEGORY(lcWatch, "qelvane.watch", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPlatform, "qelvane.platform", QtWarningMsg)
Q_LOGGING_CATEGORY(lcToolkit, "qelvane.toolkit", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSound, "qelvane.sound", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSettings, "qelvane.settings", QtWarningMsg)

}  // namespace qelvane
