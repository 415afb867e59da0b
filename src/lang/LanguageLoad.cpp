// Load: each "Path=Value" line walks from a window through the components it owns, then
// through properties, and sets the text it reaches.
#include <QFile>
#include <QFileInfo>

#include <exception>

#include "Controls.h"
#include "Language.h"
#include "Logging.h"
#include "Persistent.h"
#include "Properties.h"
#include "StrToInt.h"

namespace qelvane::lang {

using namespace toolkit;

namespace {

// The failure of one line; where it happened is added by the caller.
[[noreturn]] void Fail(const QString& Text) { throw LanguageError(Text); }

// The text between Open and a later Close, if the element has both.
bool Bracketed(const QString& Element, QChar Open, QChar Close, QString& Inside) {
  const auto open = Element.indexOf(Open);
  if (open < 0) return false;
  const auto close = Element.indexOf(Close, open + 1);
  if (close < 0) return false;
  Inside = Element.mid(open + 1, close - open - 1);
  return true;
}

int Index(const QString& Text, int Count) {
  const int index = StrToInt(Text);
  if (index < 0 || index >= Count) Fail(QStringLiteral("List index out of bounds (%1)").arg(index));
  return index;
}

QObject* ObjectProperty(QObject* Object, const QString& Name) {
  if (!HasProperty(Object, Name)) Fail(QStringLiteral("Property %1 does not exist").arg(Name));
  QObject* held = GetProperty(Object, Name).value<QObject*>();
  if (!held) Fail(QStringLiteral("Property %1 holds no object").arg(Name));
  return held;
}

// One inner element of the property walk: "Font" or "Items[2]".
QObject* Step(QObject* Object, const QString& Element) {
  QString inside;
  if (!Bracketed(Element, QLatin1Char('['), QLatin1Char(']'), inside)) return ObjectProperty(Object, Element);
  const QString name = Element.left(Element.indexOf(QLatin1Char('[')));
  auto* collection = qobject_cast<TCollection*>(ObjectProperty(Object, name));
  if (!collection) Fail(QStringLiteral("Property %1 holds no collection").arg(name));
  return collection->Items(Index(inside, collection->Count()));
}

void SetText(QObject* Object, const QString& Name, const QString& Value) {
  // A list takes one line per part; the part after the last \n is not a line.
  if (auto* list = qobject_cast<TStrings*>(Object)) {
    const QStringList parts = Value.split(QLatin1String("\\n"));
    for (int i = 0; i + 1 < parts.size(); ++i) list->Put(i, parts[i]);
    return;
  }
  if (!HasProperty(Object, Name)) Fail(QStringLiteral("Property %1 does not exist").arg(Name));
  // Numbers, flags, colours and objects keep their values.
  if (IsTextProperty(Object, Name)) SetProperty(Object, Name, Value);
}

// The words of a component that holds the user's values; the rest of it is not language.
bool IsWordsProperty(const QString& Name) {
  return Name.compare(QLatin1String("Caption"), Qt::CaseInsensitive) == 0 ||
         Name.compare(QLatin1String("Hint"), Qt::CaseInsensitive) == 0;
}

enum class TLineOutcome { Applied, UserValueSkipped };

TLineOutcome ApplyLine(const QString& Line) {
  const auto equals = Line.indexOf(QLatin1Char('='));
  if (equals < 0) return TLineOutcome::Applied;
  const QString value = Line.mid(equals + 1);
  if (value.trimmed().isEmpty()) return TLineOutcome::Applied;
  const QStringList elements = Line.left(equals).split(QLatin1Char('.'));
  if (elements.size() < 2) return TLineOutcome::Applied;

  TComponent* component = FindForm(elements[0]);
  if (!component) Fail(QStringLiteral("Form %1 does not exist").arg(elements[0]));
  qsizetype next = 1;
  for (; next < elements.size(); ++next) {
    QString inside;
    if (Bracketed(elements[next], QLatin1Char('('), QLatin1Char(')'), inside)) {
      component = component->Components(Index(inside, component->ComponentCount()));
    } else if (TComponent* owned = component->FindComponent(elements[next])) {
      component = owned;
    } else {
      break;
    }
  }
  if (next == elements.size()) return TLineOutcome::Applied;
  if (component->HoldsUserValues() && !(next + 1 == elements.size() && IsWordsProperty(elements[next])))
    return TLineOutcome::UserValueSkipped;

  QObject* object = component->Object();
  for (; next + 1 < elements.size(); ++next) object = Step(object, elements[next]);
  SetText(object, elements.last(), value);
  return TLineOutcome::Applied;
}

}  // namespace

void ApplyLanguageLines(const QStringList& Lines, const QString& Source) {
  for (qsizetype i = 0; i < Lines.size(); ++i) {
    QString error;
    try {
      if (ApplyLine(Lines[i]) == TLineOutcome::UserValueSkipped)
        qCWarning(lcSettings).noquote() << (Source.isEmpty() ? QStringLiteral("language lines") : Source) << "line"
                                        << i + 1 << "ignored:" << Lines[i].left(Lines[i].indexOf(QLatin1Char('=')))
                                        << "is a value the user sets, not a text of the language";
      continue;
    } catch (const LanguageError& e) {
      error = e.Text();
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    }
    const QString where = Source.isEmpty() ? QStringLiteral("Line %1").arg(i + 1)
                                           : QStringLiteral("%1, line %2").arg(Source).arg(i + 1);
    const QString path = Lines[i].left(Lines[i].indexOf(QLatin1Char('=')));
    throw LanguageError(QStringLiteral("%1 (%2): %3").arg(where, path, error));
  }
}

void LoadLanguageFile(const QString& FileName) {
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly))
    throw LanguageError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorString()));
  ApplyLanguageLines(SplitLines(DecodeLanguageText(file.readAll())), QFileInfo(FileName).fileName());
}

}  // namespace qelvane::lang
