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
  const QFileInfo file(NameOrPath);
  if (file.isFile()) return file.absoluteFilePath();
  const QString wanted = file.fileName().endsWith(kExtension, Qt::CaseInsensitive) ? file.completeBaseName()
                                                                                   : NameOrPath;
  for (const QString& name : ShippedLanguages(Folder))
    if (name.compare(wanted, Qt::CaseInsensitive) == 0) return QDir(Folder).filePath(name + kExtension);
  return {};
}

QString StoredLanguage(const QString& File, const QString& Folder) {
  const QString path = QFileInfo(File).canonicalFilePath();
  if (path.isEmpty()) return File;
  for (const QString& name : ShippedLanguages(Folder))
    if (QFileInfo(QDir(Folder).filePath(name + kExtension)).canonicalFilePath() == path) return name;
  return File;
}

}  // namespace qelvane::lang
