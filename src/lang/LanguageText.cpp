// How a language file's bytes become text, and its text lines.
#include <QStringDecoder>

#include <memory>

#include <uchardet/uchardet.h>

#include "Language.h"

namespace qelvane::lang {

namespace {

// What uchardet takes the bytes for ("BIG5", "GB18030", ...); empty when it cannot tell.
QByteArray GuessedCharset(const QByteArray& Bytes) {
  const std::unique_ptr<uchardet, decltype(&uchardet_delete)> detector(uchardet_new(), &uchardet_delete);
  if (!detector || uchardet_handle_data(detector.get(), Bytes.constData(), static_cast<size_t>(Bytes.size())) != 0)
    return {};
  uchardet_data_end(detector.get());
  return QByteArray(uchardet_get_charset(detector.get())).toUpper();
}

// Bytes of a Chinese Windows code page: Big5 when uchardet says so and the bytes are
// Big5 throughout, otherwise GB18030 (the superset of the Simplified Chinese code page),
// which is also what is left when the detection is unsure.
QString DecodeChineseCodePage(const QByteArray& Bytes) {
  if (GuessedCharset(Bytes) == "BIG5") {
    QStringDecoder big5("Big5", QStringConverter::Flag::Stateless);
    if (big5.isValid()) {
      const QString text = big5(Bytes);
      if (!big5.hasError()) return text;
    }
  }
  QStringDecoder gb18030("GB18030", QStringConverter::Flag::Stateless);
  return gb18030.isValid() ? gb18030(Bytes) : QString::fromUtf8(Bytes);
}

}  // namespace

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
  return DecodeChineseCodePage(Bytes);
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
