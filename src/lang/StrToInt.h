#pragma once
// A decimal integer from a language file or a font label, or the error a user can read.
#include <QString>

#include "Language.h"

namespace qelvane::lang {

inline int StrToInt(const QString& Text) {
  bool ok = false;
  const int value = Text.trimmed().toInt(&ok);
  if (!ok) throw LanguageError(QStringLiteral("'%1' is not a valid integer value").arg(Text));
  return value;
}

}  // namespace qelvane::lang
