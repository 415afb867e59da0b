// The font a language needs, from three hidden labels of the window.
#include <QFontInfo>

#include "Controls.h"
#include "Language.h"
#include "Properties.h"
#include "StrToInt.h"

namespace qelvane::lang {

using namespace toolkit;

namespace {

const QString kFontName = QStringLiteral("FontName");
const QString kFontSize = QStringLiteral("FontSize");
const QString kFontCharset = QStringLiteral("FontCharset");

QString LabelCaption(TComponent& Form, const QString& Name) {
  TComponent* label = Form.FindComponent(Name);
  return label ? GetProperty(label, QStringLiteral("Caption")).toString() : QString();
}

bool IsInteger(const QString& Text) {
  bool ok = false;
  Text.trimmed().toInt(&ok);
  return ok;
}

}  // namespace

void ApplyLanguageFont(TComponent& Form) {
  for (int i = 0; i < Form.ComponentCount(); ++i) {
    QObject* object = Form.Components(i)->Object();
    if (!HasProperty(object, QStringLiteral("Font"))) continue;
    QObject* font = GetProperty(object, QStringLiteral("Font")).value<QObject*>();
    if (!font) continue;
    SetProperty(font, QStringLiteral("Size"), StrToInt(LabelCaption(Form, kFontSize)));
    SetProperty(font, QStringLiteral("Name"), LabelCaption(Form, kFontName));
    SetProperty(font, QStringLiteral("Charset"), StrToInt(LabelCaption(Form, kFontCharset)));
  }
}

QString ExportedFontLabel(TComponent& Label) {
  auto* form = dynamic_cast<TForm*>(Label.Owner());
  const QString name = Label.Name();
  if (!form || (name != kFontName && name != kFontSize && name != kFontCharset)) return {};
  const QString caption = GetProperty(&Label, QStringLiteral("Caption")).toString();
  if (name == kFontName)
    return caption.trimmed().isEmpty() || caption == kFontName ? QFontInfo(form->font()).family() : caption;
  if (IsInteger(caption)) return caption;
  const QString property = name == kFontSize ? QStringLiteral("Font.Size") : QStringLiteral("Font.Charset");
  return QString::number(GetProperty(form, property).toInt());
}

}  // namespace qelvane::lang
