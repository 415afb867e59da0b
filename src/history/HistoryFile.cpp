#include "HistoryFile.h"

#include <QDir>
#include <QStandardPaths>

namespace qelvane {

QString HistoryFileName() {
  const QString folder =
      QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Qelvane迎客器");
  if (!QDir().mkpath(folder)) return {};
  return folder + QStringLiteral("/history.sqlite");
}

}  // namespace qelvane
