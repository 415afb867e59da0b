// The language files installed with the program, found by name.
#include <QDir>
#include <QFileInfo>

#include "DataFolder.h"
#include "Language.h"

namespace qelvane::lang {

namespace {
const QString kExtension = QStringLiteral(".lag");
}

QString LanguageFolder() {
  return QString::fromStdString(DataPath("lang"));
}

QStringList ShippedLanguages(const QString& Folder) {
  QStringList names;
  for (const QFileInfo& file : QDir(Folder).entryInfoList({QStringLiteral("*") + kExtension}, QDir::Files, QDir::Name))
    names << file.completeBaseName();
  return names;
}

QString FindLanguageFile(const QString& NameOrPath, const QString& Folder) {
  if (NameOrPath.isEmpty()) return {};
  if (QFileInfo(NameOrPath).isFile()) return QFileInfo(NameOrPath).absoluteFilePath();
  for (const QString& name : ShippedLanguages(Folder))
    if (name.compare(NameOrPath, Qt::CaseInsensitive) == 0) return QDir(Folder).filePath(name + kExtension);
  return {};
}

}  // namespace qelvane::lang
