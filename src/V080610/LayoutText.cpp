/*
 * Converts a component sequence to and from a readable text form. Parser is a recursive descent
 * over a QString, keeping a position and a line count, and builds the same tree the stream reader
 * gives; errors are LayoutTextError carrying the line. Printer walks a tree and writes text that
 * Parser reads back to an equal tree: names that are not bare or are keywords are quoted,
 * identifiers that would read as a keyword, bool or nil are wrapped in ident(…), floating values
 * are written as kind(number), and currency as an exact decimal. Both sides limit nesting with
 * kMaxStreamNesting.
 */
#include "LayoutText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "ComponentStream.h"

namespace qelvane {
namespace {

// Printed quoted when used as a name, and rejected by the parser as a bare value, so an object or
// property named "end" cannot end a block.
const QStringList kKeywords = {"object", "inherited", "inline", "end", "item"};
// Identifiers spelled like these are printed as ident(…) so they do not read back as a bool or
// nil.
const QStringList kReservedValues = {"True", "False", "nil"};
constexpr int kCurrencyScale = 10000;
// Binary values longer than this go one line per 32 bytes, that is 64 hex digits.
constexpr int kBinaryBytesPerLine = 32;

// ASCII letters only, so a name with "é" is printed quoted.
bool IsNameStart(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; }
// The dot lets dotted property names such as "Font.Height" stay bare; digits may follow but not
// start a name.
bool IsNameChar(QChar c) { return IsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'.'; }
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// "Font.Height" is bare, while "1st", "My Form" and the empty name are not.
bool IsBareName(const QString& name) {
  if (name.isEmpty() || !IsNameStart(name[0])) return false;
  for (QChar c : name)
    if (!IsNameChar(c)) return false;
  return true;
}

// ---- Parsing ----

class Parser {
public:
  // Keeps a reference to the text, which must outlive the parser.
  explicit Parser(const QString& text) : text_(text) {}

  ComponentSequence sequence() {
    ComponentSequence sequence;
    // Text that is empty or holds only spaces and comments gives an empty sequence.
    for (skipSpace(); !atEnd(); skipSpace()) sequence.push_back(object(0));
    return sequence;
  }

private:
  // Reports line_, which counts the newlines consumed so far.
  [[noreturn]] void fail(const QString& message) const { throw LayoutTextError(line_, message); }

  bool atEnd() const { return pos_ >= text_.size(); }
  QChar peek() const { return atEnd() ? QChar() : text_[pos_]; }

  // The only place line_ advances. A "//" comment runs up to the newline, which the next turn of
  // the loop then counts; a lone "/" stops the skip.
  void skipSpace() {
    while (!atEnd()) {
      const QChar c = text_[pos_];
      if (c == u'\n') {
        ++line_;
        ++pos_;
      } else if (c.isSpace()) {
        ++pos_;
      } else if (c == u'/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == u'/') {
        while (!atEnd() && text_[pos_] != u'\n') ++pos_;
      } else {
        return;
      }
    }
  }

  void expect(QChar c) {
    skipSpace();
    if (peek() != c) fail(QStringLiteral("expected '%1'").arg(c));
    ++pos_;
  }

  // Does not test the first character; callers check IsNameStart, and the result may be empty.
  QString bareWord() {
    const qsizetype start = pos_;
    while (!atEnd() && IsNameChar(text_[pos_])) ++pos_;
    return text_.mid(start, pos_ - start);
  }

  // The next bare word, without consuming it.
  QString peekWord() {
    skipSpace();
    // Leading space stays consumed even though the word itself is restored.
    if (!IsNameStart(peek())) return {};
    const qsizetype start = pos_;
    QString word = bareWord();
    pos_ = start;
    return word;
  }

  QString name(const char* what) {
    skipSpace();
    // A quoted name may be empty; property names and set members are checked for that by their
    // callers, object and class names are not.
    if (peek() == u'\'' || peek() == u'#') return textLiteral();
    if (!IsNameStart(peek())) fail(QStringLiteral("expected %1").arg(QLatin1StringView(what)));
    return bareWord();
  }

  // Concatenates quoted runs and #codes, so 'It''s'#10'ok' gives "It's", a newline, then "ok". A
  // "#" with no digits, or a code above 0x10FFFF, fails; codes above 0xFFFF become a surrogate
  // pair.
  QString textLiteral() {
    QString text;
    while (peek() == u'\'' || peek() == u'#') {
      if (text_[pos_] == u'#') {
        ++pos_;
        const qsizetype start = pos_;
        while (IsDigit(peek())) ++pos_;
        bool ok = false;
        const uint code = text_.mid(start, pos_ - start).toUInt(&ok);
        if (!ok || code > 0x10FFFF) fail(QStringLiteral("expected a character code after '#'"));
        if (code > 0xFFFF) {
          const char32_t codePoint = code;
          text += QString::fromUcs4(&codePoint, 1);
        } else {
          text += QChar(char16_t(code));
        }
        continue;
      }
      ++pos_;
      for (;;) {
        // A quoted run cannot span lines.
        if (atEnd() || text_[pos_] == u'\n') fail(QStringLiteral("unterminated text"));
        const QChar c = text_[pos_++];
        if (c != u'\'') {
          text += c;
        } else if (peek() == u'\'') {
          text += c;
          ++pos_;
        } else {
          break;
        }
      }
    }
    return text;
  }

  // Only an optional minus and digits; a bare "-" or a value beyond 64 bits fails in toLongLong.
  qint64 integer() {
    skipSpace();
    const qsizetype start = pos_;
    if (peek() == u'-') ++pos_;
    while (IsDigit(peek())) ++pos_;
    bool ok = false;
    const qint64 value = text_.mid(start, pos_ - start).toLongLong(&ok);
    if (!ok) fail(QStringLiteral("expected an integer in the range of 64 bits"));
    return value;
  }

  void checkNesting(int depth) const {
    // The top-level object is depth 0, so depth 65 is the first one rejected.
    if (depth > kMaxStreamNesting) fail(QStringLiteral("nested too deeply"));
  }

  Object object(int depth) {
    checkNesting(depth);
    Object object;
    const QString keyword = peekWord();
    if (keyword == u"object") {
      bareWord();
    } else if (keyword == u"inherited" || keyword == u"inline") {
      // Any run of "inherited" and "inline" sets both flags as met, e.g. "inherited inline Frame1:
      // TFrame".
      for (QString word = peekWord(); word == u"inherited" || word == u"inline"; word = peekWord()) {
        (word == u"inherited" ? object.inherited : object.isInline) = true;
        bareWord();
      }
    } else {
      fail(QStringLiteral("expected 'object'"));
    }
    object.name = name("an object name");
    expect(u':');
    object.className = name("a class name");
    skipSpace();
    if (peek() == u'[') {
      ++pos_;
      object.childPosition = integer();
      expect(u']');
    }
    for (;;) {
      skipSpace();
      if (atEnd()) fail(QStringLiteral("missing 'end' of object %1").arg(object.name));
      const QString word = peekWord();
      if (word == u"end") {
        bareWord();
        return object;
      }
      if (word == u"object" || word == u"inherited" || word == u"inline") {
        // this-> is needed because the local variable object hides the method.
        object.children.push_back(this->object(depth + 1));
        continue;
      }
      // Properties must all precede children, the same order Printer writes.
      if (!object.children.empty()) fail(QStringLiteral("property after a child object"));
      object.properties.push_back(property(depth + 1));
    }
  }

  Property property(int depth) {
    Property property;
    property.name = name("a property name");
    if (property.name.isEmpty()) fail(QStringLiteral("empty property name"));
    expect(u'=');
    property.value = value(depth);
    return property;
  }

  Value value(int depth) {
    checkNesting(depth);
    skipSpace();
    const QChar c = peek();
    // The first character picks the kind of value; a word followed directly by "(" with no space
    // is a typed value.
    if (c == u'-' || IsDigit(c)) return {integer()};
    if (c == u'\'' || c == u'#') return {Text{textLiteral()}};
    if (c == u'[') return {set()};
    if (c == u'(') return {list(depth)};
    if (c == u'<') return {collection(depth)};
    if (c == u'{') return {binary()};
    if (!IsNameStart(c)) fail(QStringLiteral("expected a value"));
    const QString word = bareWord();
    // "utf8" counts as a prefix only when a quote or "#" follows with no space; otherwise it is an
    // ordinary identifier.
    if (word == u"utf8" && (peek() == u'\'' || peek() == u'#')) return {Text{textLiteral(), true}};
    if (peek() == u'(') return typed(word);
    if (word == u"True") return {true};
    if (word == u"False") return {false};
    if (word == u"nil") return {Nil{}};
    // Rejecting keywords means a missing value before "end" is reported here instead of producing
    // an identifier "end".
    if (kKeywords.contains(word)) fail(QStringLiteral("expected a value"));
    return {Identifier{word}};
  }

  // "[]" is an empty set; a trailing comma fails because name() then meets "]". Members are names,
  // so nesting is not checked.
  Set set() {
    Set set;
    ++pos_;
    skipSpace();
    if (peek() == u']') {
      ++pos_;
      return set;
    }
    for (;;) {
      set.members.append(name("a set member"));
      if (set.members.last().isEmpty()) fail(QStringLiteral("empty set member"));
      skipSpace();
      if (peek() == u']') break;
      expect(u',');
    }
    ++pos_;
    return set;
  }

  List list(int depth) {
    List list;
    ++pos_;
    for (skipSpace(); peek() != u')'; skipSpace()) {
      // At the end peek() returns a null QChar, never ")", so the loop body is entered and this
      // check fails.
      if (atEnd()) fail(QStringLiteral("missing ')' of a list"));
      list.items.push_back(value(depth + 1));
    }
    ++pos_;
    return list;
  }

  Collection collection(int depth) {
    Collection collection;
    ++pos_;
    for (skipSpace(); peek() != u'>'; skipSpace()) {
      if (peekWord() != u"item") fail(QStringLiteral("expected 'item' or '>'"));
      bareWord();
      CollectionItem item;
      skipSpace();
      // An item may carry an integer order, as in "item 3".
      if (peek() == u'-' || IsDigit(peek())) item.order = integer();
      for (;;) {
        skipSpace();
        if (atEnd()) fail(QStringLiteral("missing 'end' of a collection item"));
        if (peekWord() == u"end") break;
        item.properties.push_back(property(depth + 1));
      }
      bareWord();
      collection.items.push_back(std::move(item));
    }
    ++pos_;
    return collection;
  }

  QByteArray binary() {
    QByteArray hex;
    ++pos_;
    for (skipSpace(); peek() != u'}'; skipSpace()) {
      const QChar c = peek();
      // Whitespace and newlines between digits are allowed and counted; "{0A FF}" gives the two
      // bytes 0x0A and 0xFF.
      if (c.unicode() > 0x7F || !isxdigit(c.unicode())) fail(QStringLiteral("expected hexadecimal digits or '}'"));
      hex.append(c.toLatin1());
      ++pos_;
    }
    ++pos_;
    if (hex.size() % 2 != 0) fail(QStringLiteral("odd number of hexadecimal digits"));
    return QByteArray::fromHex(hex);
  }

  Value typed(const QString& kind) {
    ++pos_;
    // ident(…) takes a text literal; every other kind takes the raw characters up to ")" or the
    // end of the line, trimmed.
    if (kind == u"ident") {
      skipSpace();
      if (peek() != u'\'' && peek() != u'#') fail(QStringLiteral("expected a text in ident(…)"));
      Identifier identifier{textLiteral()};
      expect(u')');
      return {identifier};
    }
    const qsizetype start = pos_;
    while (!atEnd() && text_[pos_] != u')' && text_[pos_] != u'\n') ++pos_;
    const std::string number = text_.mid(start, pos_ - start).trimmed().toStdString();
    expect(u')');
    if (kind == u"single") return {Single{real<float>(number)}};
    if (kind == u"double") return {Double{real<double>(number)}};
    if (kind == u"extended") return {Extended{real<long double>(number)}};
    if (kind == u"date") return {Date{real<double>(number)}};
    if (kind == u"currency") return {Currency{currency(number)}};
    // fail never returns, so no value is needed after it.
    fail(QStringLiteral("unknown value kind %1(…)").arg(kind));
  }

  template <typename T>
  T real(const std::string& number) {
    T value{};
    const char* end = number.data() + number.size();
    // from_chars must consume the whole string: "1.5x", an empty string, a leading "+" and an
    // out-of-range "1e400" for double all fail, while "inf" and "nan" are accepted as to_chars
    // writes them.
    const auto [ptr, error] = std::from_chars(number.data(), end, value);
    if (number.empty() || error != std::errc() || ptr != end) fail(QStringLiteral("expected a number"));
    return value;
  }

  // Exact decimal with at most four places, kept as ten-thousandths.
  qint64 currency(const std::string& number) {
    // "-12.5" accumulates as -1, -12, -125 with one place, then is scaled by 10 three times to
    // -125000 and returned as is; "12.5" returns 125000. "5." gives 50000; a fifth decimal place,
    // a second dot or no digits at all fail.
    const auto bad = [this] { fail(QStringLiteral("expected an amount with at most four decimal places")); };
    size_t i = 0;
    const bool negative = i < number.size() && number[i] == '-';
    if (negative) ++i;
    qint64 magnitude = 0;
    int places = -1;
    bool digits = false;
    for (; i < number.size(); ++i) {
      const char c = number[i];
      if (c == '.' && places < 0) {
        places = 0;
        continue;
      }
      if (c < '0' || c > '9' || places == 4) bad();
      if (places >= 0) ++places;
      digits = true;
      if (__builtin_mul_overflow(magnitude, 10, &magnitude) || __builtin_sub_overflow(magnitude, c - '0', &magnitude))
        bad();  // accumulated negative, so that the most negative amount fits
    }
    if (!digits) bad();
    for (int p = std::max(places, 0); p < 4; ++p)
      if (__builtin_mul_overflow(magnitude, 10, &magnitude)) bad();
    // Only a negative amount may reach the qint64 minimum, since its positive counterpart does not
    // fit.
    if (!negative && magnitude == std::numeric_limits<qint64>::min()) bad();
    return negative ? magnitude : -magnitude;
  }

  const QString& text_;
  qsizetype pos_ = 0;
  int line_ = 1;
};

// ---- Printing ----

class Printer {
public:
  // Moves the buffer out, leaving the printer empty.
  QString take() { return std::move(out_); }

  void object(const Object& object, int indent) {
    pad(indent);
    // "object" is written only when neither flag is set, matching the keywords the parser accepts
    // in any order.
    if (!object.inherited && !object.isInline) out_ += u"object ";
    if (object.inherited) out_ += u"inherited ";
    if (object.isInline) out_ += u"inline ";
    name(object.name);
    out_ += u": ";
    name(object.className);
    if (object.childPosition) out_ += QStringLiteral(" [%1]").arg(*object.childPosition);
    out_ += u'\n';
    for (const Property& property : object.properties) this->property(property, indent + 2);
    for (const Object& child : object.children) this->object(child, indent + 2);
    pad(indent);
    out_ += u"end\n";
  }

private:
  void pad(int indent) { out_ += QString(indent, u' '); }

  void name(const QString& name) {
    // "Form1" prints bare; "end" prints as 'end' and "My Form" as 'My Form'.
    if (IsBareName(name) && !kKeywords.contains(name))
      out_ += name;
    else
      text(name);
  }

  // Alternates quoted runs and #codes: "a\tb" becomes 'a'#9'b', a text of just a newline becomes
  // #10 with no quotes, and a quote is doubled. Surrogate pairs stay inside the quotes; control
  // characters, DEL and lone surrogates become codes.
  void text(const QString& text) {
    if (text.isEmpty()) {
      out_ += u"''";
      return;
    }
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
      const QChar c = text[i];
      const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
      const bool printable = pair || (c.unicode() >= 0x20 && c.unicode() != 0x7F && !c.isSurrogate());
      if (printable != quoted) {
        out_ += u'\'';
        quoted = printable;
      }
      if (!printable) {
        out_ += u'#' + QString::number(c.unicode());
      } else if (pair) {
        out_ += c;
        out_ += text[++i];
      } else {
        out_ += c;
        if (c == u'\'') out_ += c;
      }
    }
    if (quoted) out_ += u'\'';
  }

  void property(const Property& property, int indent) {
    pad(indent);
    name(property.name);
    out_ += u" = ";
    value(property.value, indent);
    out_ += u'\n';
  }

  void value(const Value& value, int indent) {
    std::visit([this, indent](const auto& v) { one(v, indent); }, value.data);
  }

  void one(const Nil&, int) { out_ += u"nil"; }
  void one(qint64 v, int) { out_ += QString::number(v); }
  void one(bool v, int) { out_ += v ? u"True" : u"False"; }
  void one(const Text& v, int) {
    bool ascii = true;
    for (QChar c : v.text) ascii = ascii && c.unicode() < 0x80;
    // The prefix is written only for non-ASCII text, so an all-ASCII text reads back with utf8
    // false.
    if (v.utf8 && !ascii) out_ += u"utf8";
    text(v.text);
  }
  void one(const Identifier& v, int) {
    // An identifier named "True" prints as ident('True'), so it does not read back as a bool.
    if (IsBareName(v.name) && !kReservedValues.contains(v.name) && !kKeywords.contains(v.name)) {
      out_ += v.name;
    } else {
      out_ += u"ident(";
      text(v.name);
      out_ += u')';
    }
  }
  void one(const QByteArray& v, int indent) {
    // Up to 32 bytes stay on one line; 40 bytes give one indented line of 64 hex digits and one of
    // 16.
    if (v.size() <= kBinaryBytesPerLine) {
      out_ += u'{' + QString::fromLatin1(v.toHex().toUpper()) + u'}';
      return;
    }
    out_ += u"{\n";
    for (qsizetype start = 0; start < v.size(); start += kBinaryBytesPerLine) {
      pad(indent + 2);
      out_ += QString::fromLatin1(v.mid(start, kBinaryBytesPerLine).toHex().toUpper()) + u'\n';
    }
    pad(indent);
    out_ += u'}';
  }
  void one(const Set& v, int) {
    out_ += u'[';
    for (qsizetype i = 0; i < v.members.size(); ++i) {
      if (i > 0) out_ += u", ";
      name(v.members[i]);
    }
    out_ += u']';
  }
  void one(const List& v, int indent) {
    if (v.items.empty()) {
      out_ += u"()";
      return;
    }
    out_ += u"(\n";
    // Each item goes on its own line, two spaces deeper than the property.
    for (const Value& item : v.items) {
      pad(indent + 2);
      value(item, indent + 2);
      out_ += u'\n';
    }
    pad(indent);
    out_ += u')';
  }
  void one(const Collection& v, int indent) {
    if (v.items.empty()) {
      out_ += u"<>";
      return;
    }
    out_ += u"<\n";
    for (const CollectionItem& item : v.items) {
      pad(indent + 2);
      out_ += u"item";
      if (item.order) out_ += u' ' + QString::number(*item.order);
      out_ += u'\n';
      for (const Property& property : item.properties) this->property(property, indent + 4);
      pad(indent + 2);
      out_ += u"end\n";
    }
    pad(indent);
    out_ += u'>';
  }
  void one(const Single& v, int) { typed("single", v.value); }
  void one(const Double& v, int) { typed("double", v.value); }
  void one(const Extended& v, int) { typed("extended", v.value); }
  void one(const Date& v, int) { typed("date", v.days); }
  void one(const Currency& v, int) {
    // The magnitude is taken in unsigned arithmetic so the qint64 minimum does not overflow when
    // negated; -125000 prints as "currency(-12.5000)".
    const quint64 magnitude = v.tenThousandths < 0 ? 0 - quint64(v.tenThousandths) : quint64(v.tenThousandths);
    out_ += QStringLiteral("currency(%1%2.%3)")
                .arg(v.tenThousandths < 0 ? QStringLiteral("-") : QString())
                .arg(magnitude / kCurrencyScale)
                .arg(magnitude % kCurrencyScale, 4, 10, QChar(u'0'));
  }

  // Shortest form that reads back as the same number.
  template <typename T>
  void typed(const char* kind, T number) {
    // to_chars, like from_chars in the parser, always uses "." as the decimal point, whatever the
    // system locale.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    out_ += QLatin1StringView(kind) + u'(' + QLatin1StringView(buffer, result.ptr - buffer) + u')';
  }

  QString out_;
};

}  // namespace

LayoutTextError::LayoutTextError(int line, const QString& message)
    : std::runtime_error(QStringLiteral("line %1: %2").arg(line).arg(message).toStdString()), line_(line) {}

// The text argument lives for the whole call, as the Parser's reference to it needs.
ComponentSequence ParseLayoutText(const QString& text) { return Parser(text).sequence(); }

QString PrintLayoutText(const ComponentSequence& sequence) {
  Printer printer;
  // Each top-level object starts at indent 0; an empty sequence gives an empty string, which
  // parses back to an empty sequence.
  for (const Object& object : sequence) printer.object(object, 0);
  return printer.take();
}

}  // namespace qelvane
