/*
 * Converts colours between identifiers, numbers in 0x00BBGGRR form and QColor, and implements the
 * objects that published properties hold: string lists with line and comma text forms, a font view
 * over a widget, brushes, pens, pictures decoded from their stored bytes, and factory-built
 * collections. The string list, the brush and pen, the picture and the collection each raise
 * Changed after every change so their owner can repaint or react. TFont has no signal: it writes
 * straight to the widget's font and palette, and its font setters do nothing once that widget is
 * gone.
 */
#include "Persistent.h"

#include <algorithm>

#include <QApplication>
#include <QPalette>
#include <QtEndian>

#include <array>
#include <stdexcept>
#include <utility>

namespace qelvane::toolkit {

namespace {

struct TNamedColor {
  const char* Name;
  QColor Color;
};

const std::array<TNamedColor, 15>& NamedColors() {
  // Built on the first call. The three system colours are read from the application palette at
  // that moment and kept from then on.
  static const std::array<TNamedColor, 15> colors{{
      {"clBlack", QColor(0, 0, 0)},
      {"clMaroon", QColor(128, 0, 0)},
      {"clGreen", QColor(0, 128, 0)},
      {"clNavy", QColor(0, 0, 128)},
      {"clGray", QColor(128, 128, 128)},
      {"clSilver", QColor(192, 192, 192)},
      {"clRed", QColor(255, 0, 0)},
      {"clFuchsia", QColor(255, 0, 255)},
      {"clLime", QColor(0, 255, 0)},
      {"clYellow", QColor(255, 255, 0)},
      {"clBlue", QColor(0, 0, 255)},
      {"clWhite", QColor(255, 255, 255)},
      {"clBtnFace", QApplication::palette().color(QPalette::Button)},
      {"clWindow", QApplication::palette().color(QPalette::Base)},
      {"clWindowText", QApplication::palette().color(QPalette::WindowText)},
  }};
  return colors;
}

}  // namespace

QColor ColorFromValue(const QVariant& Value) {
  if (Value.typeId() == QMetaType::QColor) return Value.value<QColor>();
  if (Value.typeId() == QMetaType::QString) {
    for (const auto& c : NamedColors())
      if (Value.toString().compare(QLatin1String(c.Name), Qt::CaseInsensitive) == 0) return c.Color;
    // A string is only looked up by name, so "255" given as text yields an invalid colour.
    return {};
  }
  bool ok = false;
  const uint bgr = Value.toUInt(&ok);
  if (!ok || bgr > 0xFFFFFF) return {};
  // Trace: 255 gives red (255, 0, 0) and 0x00FF00 gives green. A value above 0xFFFFFF, or one that
  // is not a number, yields an invalid colour.
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

QVariant ColorToValue(const QColor& Color) {
  // The table is searched in order, so a fixed colour such as clSilver wins over a system colour
  // equal to it.
  for (const auto& c : NamedColors())
    if (c.Color == Color) return QString::fromLatin1(c.Name);
  // QColor(1, 2, 3) becomes 1 | 2<<8 | 3<<16 = 197121, that is 0x030201.
  return static_cast<int>(Color.red() | (Color.green() << 8) | (Color.blue() << 16));
}

// ---- TStrings ----

void TStrings::Put(int Index, const QString& S) {
  if (Index < 0 || Index >= Count())
    throw std::out_of_range(QStringLiteral("List index out of bounds (%1)").arg(Index).toStdString());
  FList[Index] = S;
  emit Changed();
}

int TStrings::Add(const QString& S) {
  FList << S;
  emit Changed();
  return Count() - 1;
}

// Goes through Assign, so Changed is raised exactly once.
void TStrings::Clear() { Assign({}); }

void TStrings::Assign(const QStringList& Lines) {
  FList = Lines;
  emit Changed();
}

QString TStrings::Text() const {
  QString text;
  // Trace: ["a", "b"] gives "a\nb\n", and an empty list gives "".
  for (const QString& s : FList) text += s + QLatin1Char('\n');
  return text;
}

void TStrings::SetText(const QString& Value) {
  QString text = Value;
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  QStringList lines = text.split(QLatin1Char('\n'));
  // Trace: "a\r\nb\n" becomes "a\nb\n", which splits into ["a", "b", ""]. The trailing empty piece
  // is dropped, giving ["a", "b"]. An empty text gives an empty list, which makes SetText the
  // inverse of Text.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  Assign(lines);
}

QString TStrings::CommaText() const {
  // A lone empty item is written as "" because empty text would read back as no items at all.
  if (FList.size() == 1 && FList.first().isEmpty()) return QStringLiteral("\"\"");
  QStringList items;
  for (const QString& item : FList) {
    const bool plain = std::none_of(item.begin(), item.end(), [](QChar c) {
      // Any control character counts as a blank here. Trace: say "hi" becomes "say ""hi""".
      return c <= QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('"');
    });
    items << (plain ? item : QLatin1Char('"') + QString(item).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"'));
  }
  return items.join(QLatin1Char(','));
}

// Items end at a comma or a blank; double quotes keep commas and blanks inside an item,
// and a doubled quote inside them stands for one.
void TStrings::SetCommaText(const QString& Value) {
  QStringList items;
  const qsizetype n = Value.size();
  auto isBlank = [&](qsizetype i) { return i < n && Value[i] <= QLatin1Char(' ') && Value[i] != QChar(0); };
  qsizetype i = 0;
  while (isBlank(i)) ++i;
  while (i < n) {
    QString item;
    // Inside quotes, a doubled quote adds one quote and a single quote closes the item. An
    // unclosed quote takes the rest of the text.
    if (Value[i] == QLatin1Char('"')) {
      for (++i; i < n; ++i) {
        if (Value[i] != QLatin1Char('"')) {
          item += Value[i];
        } else if (i + 1 < n && Value[i + 1] == QLatin1Char('"')) {
          item += Value[++i];
        } else {
          ++i;
          break;
        }
      }
    } else {
      const qsizetype start = i;
      while (i < n && Value[i] > QLatin1Char(' ') && Value[i] != QLatin1Char(',')) ++i;
      item = Value.mid(start, i - start);
    }
    items << item;
    while (isBlank(i)) ++i;
    if (i < n && Value[i] == QLatin1Char(',')) {
      // Trace: a comma at the very end adds a final empty item, so "a," gives ["a", ""]. Blanks
      // alone also separate items, so "a b" gives ["a", "b"].
      if (i + 1 == n) items << QString();
      do ++i;
      while (isBlank(i));
    }
  }
  Assign(items);
}

// ---- TFont ----

TFont::TFont(QWidget* Control) : QObject(Control), FControl(Control) {}

void TFont::Apply(const std::function<void(QFont&)>& Change) {
  if (!FControl) return;
  QFont font = FControl->font();
  Change(font);
  FControl->setFont(font);
}

void TFont::SetName(const QString& Value) {
  Apply([&](QFont& f) { f.setFamilies({Value}); });
}

int TFont::Size() const {
  const QFont f = Font();
  if (f.pointSize() > 0) return f.pointSize();
  // Trace: a font set as 16 px reports a point size of -1, which converts to 16 × 72 / 96 = 12
  // points at 96 dpi. Without a control the size is 0.
  return FControl ? qRound(f.pixelSize() * 72.0 / FControl->logicalDpiY()) : 0;
}

void TFont::SetSize(int Value) {
  if (Value > 0) Apply([&](QFont& f) { f.setPointSize(Value); });
}

int TFont::Height() const {
  const QFont f = Font();
  if (f.pixelSize() > 0) return -f.pixelSize();
  // Trace: 12 points at 96 dpi gives -16.
  return FControl ? -qRound(f.pointSizeF() * FControl->logicalDpiY() / 72.0) : 0;
}

void TFont::SetHeight(int Value) {
  // Only the magnitude counts, so 16 and -16 both set 16 px. A height of 0 changes nothing.
  if (Value != 0) Apply([&](QFont& f) { f.setPixelSize(qAbs(Value)); });
}

void TFont::SetCharset(const QVariant& Value) {
  if (Value.typeId() == QMetaType::QString) {
    static const std::pair<const char*, int> names[] = {
        {"ANSI_CHARSET", 0}, {"DEFAULT_CHARSET", 1}, {"SYMBOL_CHARSET", 2}, {"GB2312_CHARSET", 134},
        {"CHINESEBIG5_CHARSET", 136}};
    // An unknown name falls through to toInt, which fails and leaves the charset unchanged. A
    // numeric string such as "134" is accepted by that same toInt.
    for (const auto& [name, number] : names)
      if (Value.toString() == QLatin1String(name)) {
        FCharset = number;
        return;
      }
  }
  bool ok = false;
  const int number = Value.toInt(&ok);
  if (ok) FCharset = number;
}

QVariant TFont::Color() const {
  return ColorToValue(FControl ? FControl->palette().color(QPalette::WindowText) : QColor(Qt::black));
}

void TFont::SetColor(const QVariant& Value) {
  const QColor c = ColorFromValue(Value);
  if (!FControl || !c.isValid()) return;
  QPalette p = FControl->palette();
  // Writes three roles so labels, buttons and text fields all take the colour.
  for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) p.setColor(role, c);
  FControl->setPalette(p);
}

QStringList TFont::Style() const {
  const QFont f = Font();
  QStringList s;
  if (f.bold()) s << QStringLiteral("fsBold");
  if (f.italic()) s << QStringLiteral("fsItalic");
  if (f.underline()) s << QStringLiteral("fsUnderline");
  if (f.strikeOut()) s << QStringLiteral("fsStrikeOut");
  return s;
}

void TFont::SetStyle(const QStringList& Value) {
  Apply([&](QFont& f) {
    // Every flag is rewritten, so an empty list clears bold, italic, underline and strike-out.
    f.setBold(Value.contains(QStringLiteral("fsBold")));
    f.setItalic(Value.contains(QStringLiteral("fsItalic")));
    f.setUnderline(Value.contains(QStringLiteral("fsUnderline")));
    f.setStrikeOut(Value.contains(QStringLiteral("fsStrikeOut")));
  });
}

// ---- TBrush, TPen ----

void TGraphicsTool::SetColor(const QVariant& Value) {
  const QColor c = ColorFromValue(Value);
  // An unknown colour neither changes the tool nor raises Changed.
  if (!c.isValid()) return;
  FColor = c;
  emit Changed();
}

void TGraphicsTool::SetStyle(const QString& Value) {
  FStyle = Value;
  emit Changed();
}

void TPen::SetWidth(int Value) {
  FWidth = Value;
  emit Changed();
}

// ---- TPicture ----

void TPicture::SetData(const QByteArray& Value) {
  FData = Value;
  qsizetype pos = 0;
  // With a kind name, the first byte is that name's length: "TBitmap" has 7 characters, so the
  // length field starts at offset 8.
  if (FWithKind && !Value.isEmpty()) pos = 1 + static_cast<uchar>(Value.at(0));
  QImage image;
  // Too-short data yields an empty image, yet Data is kept and Changed is still raised. mid clips
  // a stored length that goes past the end.
  if (pos + 4 <= Value.size()) {
    const quint32 length = qFromLittleEndian<quint32>(Value.constData() + pos);
    image.loadFromData(Value.mid(pos + 4, length));
  }
  FImage = image;
  emit Changed();
}

void TPicture::SetImage(const QImage& Value) {
  FImage = Value;
  // Data is cleared because it no longer describes the image.
  FData.clear();
  emit Changed();
}

// ---- TCollection ----

QObject* TCollection::Add() {
  QObject* item = FFactory(this);
  FItems << item;
  emit Changed();
  return item;
}

void TCollection::Clear() {
  // The collection deletes the items it created, so any pointer taken from Items is invalid after
  // Clear.
  qDeleteAll(FItems);
  FItems.clear();
  emit Changed();
}

}  // namespace qelvane::toolkit
