// Export: the texts of the live windows as "Path=Value" lines.
#include <QSaveFile>

#include "Controls.h"
#include "Language.h"
#include "Persistent.h"
#include "Properties.h"

namespace qelvane::lang {

using namespace toolkit;

namespace {

template <class T>
T* HeldObject(QObject* Object, const QString& Name) {
  return HasProperty(Object, Name) ? qobject_cast<T*>(GetProperty(Object, Name).value<QObject*>()) : nullptr;
}

// Caption, when not null, stands for the object's own caption. UserValues: the object's
// text is what the user set (TComponent::HoldsUserValues), never written out.
void ExportProperties(QObject* Object, const QString& Path, QStringList& Lines, const QString& Caption = QString(),
                      bool UserValues = false) {
  for (const QString& name : {QStringLiteral("Caption"), QStringLiteral("Text"), QStringLiteral("Hint")}) {
    if (!IsTextProperty(Object, name)) continue;
    // Nor is what a password field holds.
    if (name == QLatin1String("Text") &&
        (UserValues || (HasProperty(Object, QStringLiteral("PasswordChar")) &&
                        !GetProperty(Object, QStringLiteral("PasswordChar")).toString().isEmpty())))
      continue;
    const QString value =
        name == QLatin1String("Caption") && !Caption.isNull() ? Caption : GetProperty(Object, name).toString();
    if (!value.isEmpty()) Lines << Path + QLatin1Char('.') + name + QLatin1Char('=') + value;
  }
  for (const QString& name : {QStringLiteral("Lines"), QStringLiteral("Items"), QStringLiteral("Pages")}) {
    const TStrings* list = HeldObject<TStrings>(Object, name);
    if (!list) continue;
    QString text;
    for (const QString& line : list->List()) text += line + QLatin1String("\\n");
    if (!list->List().join(QString()).trimmed().isEmpty())
      Lines << Path + QLatin1Char('.') + name + QLatin1String(".Text=") + text;
  }
  for (const QString& name : {QStringLiteral("ActionBars"), QStringLiteral("Items")}) {
    const TCollection* collection = HeldObject<TCollection>(Object, name);
    if (!collection) continue;
    for (int i = 0; i < collection->Count(); ++i)
      ExportProperties(collection->Items(i), Path + QLatin1Char('.') + name + QStringLiteral("[%1]").arg(i), Lines);
  }
}

void ExportComponent(TComponent* Component, int Index, const QString& Prefix, QStringList& Lines) {
  const QString path =
      Prefix + (Component->Name().isEmpty() ? QStringLiteral("%1(%2)").arg(Component->ClassName()).arg(Index)
                                            : Component->Name());
  // The font labels are written with the font itself, which is what a load reads from them.
  ExportProperties(Component->Object(), path, Lines, ExportedFontLabel(*Component), Component->HoldsUserValues());
  for (int i = 0; i < Component->ComponentCount(); ++i)
    if (TComponent* owned = Component->Components(i)) ExportComponent(owned, i, path + QLatin1Char('.'), Lines);
}

}  // namespace

QStringList ExportLines(const std::vector<TForm*>& Forms) {
  QStringList lines;
  for (size_t i = 0; i < Forms.size(); ++i) ExportComponent(Forms[i], static_cast<int>(i), QString(), lines);
  return lines;
}

void ExportLanguageFile(const QString& FileName) {
  const QStringList lines = ExportLines(Forms());
  if (lines.isEmpty()) return;
  QSaveFile file(FileName);
  QByteArray bytes;
  for (const QString& line : lines) bytes += line.toUtf8() + "\r\n";
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw LanguageError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, file.errorString()));
}

}  // namespace qelvane::lang
