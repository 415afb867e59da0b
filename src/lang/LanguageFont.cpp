// The font a language needs, from three hidden labels of the window.
#include "Controls.h"
#include "Language.h"
#include "Properties.h"
#include "StrToInt.h"

namespace qelvane::lang {

using namespace toolkit;

namespace {

QString LabelCaption(TComponent& Form, const char* Name) {
  TComponent* label = Form.FindComponent(QLatin1String(Name));
  return label ? GetProperty(label, QStringLiteral("Caption")).toString() : QString();
}

}  // namespace

void ApplyLanguageFont(TComponent& Form) {
  for (int i = 0; i < Form.ComponentCount(); ++i) {
    QObject* object = Form.Components(i)->Object();
    if (!HasProperty(object, QStringLiteral("Font"))) continue;
    QObject* font = GetProperty(object, QStringLiteral("Font")).value<QObject*>();
    if (!font) continue;
    SetProperty(font, QStringLiteral("Size"), StrToInt(LabelCaption(Form, "FontSize")));
    SetProperty(font, QStringLiteral("Name"), LabelCaption(Form, "FontName"));
    SetProperty(font, QStringLiteral("Charset"), StrToInt(LabelCaption(Form, "FontCharset")));
  }
}

}  // namespace qelvane::lang
