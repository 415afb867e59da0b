// How a language file's bytes become text, and its text lines.
#include <QStringDecoder>

#include "Language.h"

namespace qelvane::lang {

QString DecodeLanguageText(const QByteArray& Bytes) {
  struct TMark {
    QByteArray Bytes;
    QStringConverter::Encoding Encoding;
  };
  static const TMark marks[] = {{QByteArray("\xEF\xBB\xBF"), QStringConverter::Utf8},
                                {QByteArray("\xFF\xFE"), QStringConverter::Utf16LE},
                                {QByteArray("\xFE\xFF"), QStringConverter::Utf16BE}};
  for (const TMark& m : marks)
    if (Bytes.startsWith(m.Bytes)) {
      QStringDecoder decoder(m.Encoding, QStringConverter::Flag::Stateless);
      return decoder(Bytes.mid(m.Bytes.size()));
    }
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  const QString text = utf8(Bytes);
  if (!utf8.hasError()) return text;
  // Files saved by a Simplified Chinese Windows are in its code page, of which GB18030
  // is the superset.
  QStringDecoder gb18030("GB18030", QStringConverter::Flag::Stateless);
  return gb18030.isValid() ? gb18030(Bytes) : text;
}

QStringList SplitLines(const QString& Text) {
  QStringList lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < Text.size(); ++i) {
    if (Text[i] != QLatin1Char('\r') && Text[i] != QLatin1Char('\n')) continue;
    lines << Text.mid(start, i - start);
    if (Text[i] == QLatin1Char('\r') && i + 1 < Text.size() && Text[i + 1] == QLatin1Char('\n')) ++i;
    start = i + 1;
  }
  if (start < Text.size()) lines << Text.mid(start);
  return lines;
}

}  // namespace qelvane::lang
