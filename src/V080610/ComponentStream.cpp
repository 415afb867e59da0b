/*
 * Turns a sequence of component objects into a little-endian tagged byte stream and reads it back.
 * Writer appends each top-level object behind a four-byte signature: an optional flag byte, the
 * class name, the object name, name/value property pairs, then child objects, each list ended by a
 * zero byte, with one more zero ending the sequence. Reader walks the same grammar over a borrowed
 * view with one position, checks every length against the bytes left before using it, and caps
 * recursion with kMaxStreamNesting. Damaged input ends in LayoutError; values the format cannot
 * hold make the writer throw std::invalid_argument.
 */
#include "ComponentStream.h"

#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "LayoutError.h"

namespace qelvane {
namespace {

// The tag written before each value; vaNull also ends lists, property lists, children and
// sequences.
enum ValueType : quint8 {
  vaNull = 0,
  vaList = 1,
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaExtended = 5,
  vaString = 6,
  vaIdent = 7,
  vaFalse = 8,
  vaTrue = 9,
  vaBinary = 10,
  vaSet = 11,
  vaLString = 12,
  vaNil = 13,
  vaCollection = 14,
  vaSingle = 15,
  vaCurrency = 16,
  vaDate = 17,
  vaWString = 18,
  vaInt64 = 19,
  vaUTF8String = 20,
  vaDouble = 21,
};

// Reader rejects a top-level object that does not start with these four bytes.
constexpr char kSignature[] = {'T', 'P', 'F', '0'};
// A first byte with all four top bits set is a flag byte, and its low bits carry the three flags
// below.
constexpr quint8 kPrefixMask = 0xF0;
constexpr quint8 kFlagInherited = 1;
constexpr quint8 kFlagChildPosition = 2;
constexpr quint8 kFlagInline = 4;
constexpr int kExtendedBias = 16383;
constexpr int kExtendedMantissaBits = 64;

// The 80-bit extended format: 64-bit mantissa with an explicit integer bit, 15-bit
// exponent biased by 16383, sign in the top bit.
long double DecodeExtended(const uchar* bytes) {
  // Bytes 0 to 7 hold the mantissa and bytes 8 to 9 the sign and exponent.
  const quint64 mantissa = qFromLittleEndian<quint64>(bytes);
  const quint16 signExponent = qFromLittleEndian<quint16>(bytes + 8);
  const bool negative = signExponent & 0x8000;
  const int exponent = signExponent & 0x7FFF;
  // Finite values are mantissa × 2^(exponent − 16383 − 63), with exponent 0 read as 1 for
  // denormals; for example, mantissa 2^63 with exponent 16383 gives 1.0.
  long double value;
  // An all-ones exponent is infinity when the mantissa below its integer bit is zero, and NaN
  // otherwise.
  if (exponent == 0x7FFF)
    value = (mantissa << 1) == 0 ? std::numeric_limits<long double>::infinity()
                                 : std::numeric_limits<long double>::quiet_NaN();
  else
    value = std::ldexp(static_cast<long double>(mantissa),
                       (exponent == 0 ? 1 : exponent) - kExtendedBias - (kExtendedMantissaBits - 1));
  return negative ? -value : value;
}

void EncodeExtended(long double value, uchar* bytes) {
  quint64 mantissa = 0;
  int exponent = 0;
  // signbit keeps the sign of −0, infinities and NaN, so the sign survives the write.
  const bool negative = std::signbit(value);
  const long double magnitude = std::fabs(value);
  if (std::isnan(value)) {
    exponent = 0x7FFF;
    mantissa = 0xC000000000000000ull;
  } else if (std::isinf(value)) {
    exponent = 0x7FFF;
    mantissa = 0x8000000000000000ull;
  } else if (magnitude != 0) {
    int binaryExponent = 0;
    // Example: 1.0 is 0.5·2^1, which gives exponent 1 − 1 + 16383 = 16383 and mantissa 0.5·2^64 =
    // 2^63, with the integer bit set.
    const long double fraction = std::frexp(magnitude, &binaryExponent);  // [0.5, 1)
    exponent = binaryExponent - 1 + kExtendedBias;
    // Magnitudes beyond the exponent range are written as infinity.
    if (exponent >= 0x7FFF) {
      exponent = 0x7FFF;
      mantissa = 0x8000000000000000ull;
    } else if (exponent <= 0) {
      // Below the normal range the value is stored as a denormal with mantissa =
      // magnitude·2^16445, the inverse of the decoder reading exponent 0 as 1.
      exponent = 0;
      mantissa = quint64(std::ldexp(magnitude, kExtendedBias - 1 + kExtendedMantissaBits - 1));
    } else {
      mantissa = quint64(std::ldexp(fraction, kExtendedMantissaBits));
    }
  }
  qToLittleEndian<quint64>(mantissa, bytes);
  qToLittleEndian<quint16>(quint16((negative ? 0x8000 : 0) | exponent), bytes + 8);
}

// ---- Writing ----

class Writer {
public:
  // Moves the buffer out, which leaves the writer empty.
  QByteArray take() { return std::move(out_); }

  // A trailing zero byte ends the sequence, and that is where Reader::sequence stops.
  void sequence(const ComponentSequence& sequence) {
    for (const Object& object : sequence) {
      out_.append(kSignature, sizeof kSignature);
      this->object(object);
    }
    byte(vaNull);
  }

private:
  void byte(quint8 b) { out_.append(char(b)); }

  template <typename T>
  void number(T value) {
    char bytes[sizeof(T)];
    qToLittleEndian<T>(value, bytes);
    out_.append(bytes, sizeof bytes);
  }

  // A length byte followed by UTF-8. An empty string writes only a zero byte, which a reader takes
  // as the end of a list; that is why name() refuses empty text.
  void shortString(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() > 255) throw std::invalid_argument("name longer than 255 bytes: " + text.left(40).toStdString());
    byte(quint8(utf8.size()));
    out_.append(utf8);
  }

  void name(const QString& text, const char* what) {
    if (text.isEmpty()) throw std::invalid_argument(std::string("empty ") + what);
    shortString(text);
  }

  // The length field is 32 bits wide; anything larger throws.
  void length(qsizetype size) {
    if (quint64(size) > std::numeric_limits<quint32>::max()) throw std::invalid_argument("value too long");
    number<quint32>(quint32(size));
  }

  // The flag byte is written only when some flag is set, and the child position follows it as a
  // tagged integer.
  void object(const Object& object) {
    if (object.inherited || object.isInline || object.childPosition) {
      byte(kPrefixMask | (object.inherited ? kFlagInherited : 0) | (object.childPosition ? kFlagChildPosition : 0) |
           (object.isInline ? kFlagInline : 0));
      if (object.childPosition) integer(*object.childPosition);
    }
    shortString(object.className);
    shortString(object.name);
    properties(object.properties);
    for (const Object& child : object.children) this->object(child);
    byte(vaNull);
  }

  void properties(const std::vector<Property>& properties) {
    for (const Property& property : properties) {
      name(property.name, "property name");
      value(property.value);
    }
    byte(vaNull);
  }

  // Picks the smallest tag that holds the value; for example, 200 exceeds 127, so it goes out as
  // vaInt16 plus two bytes.
  void integer(qint64 value) {
    if (value >= std::numeric_limits<qint8>::min() && value <= std::numeric_limits<qint8>::max()) {
      byte(vaInt8);
      number<qint8>(qint8(value));
    } else if (value >= std::numeric_limits<qint16>::min() && value <= std::numeric_limits<qint16>::max()) {
      byte(vaInt16);
      number<qint16>(qint16(value));
    } else if (value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max()) {
      byte(vaInt32);
      number<qint32>(qint32(value));
    } else {
      byte(vaInt64);
      number<qint64>(value);
    }
  }

  // Pure ASCII goes out as single-byte text (a one-byte length up to 255, else a 32-bit length).
  // Other text is written as UTF-8 when utf8 is set, else as UTF-16 units, so ASCII text with utf8
  // set reads back with the flag clear.
  void text(const Text& text) {
    bool ascii = true;
    for (QChar c : text.text) ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
      const QByteArray bytes = text.text.toLatin1();
      if (bytes.size() <= 255) {
        byte(vaString);
        byte(quint8(bytes.size()));
      } else {
        byte(vaLString);
        length(bytes.size());
      }
      out_.append(bytes);
    } else if (text.utf8) {
      const QByteArray bytes = text.text.toUtf8();
      byte(vaUTF8String);
      length(bytes.size());
      out_.append(bytes);
    } else {
      byte(vaWString);
      // The count is in UTF-16 units; the reader multiplies it by two to get bytes.
      length(text.text.size());
      for (QChar c : text.text) number<quint16>(c.unicode());
    }
  }

  void value(const Value& value) {
    std::visit([this](const auto& v) { one(v); }, value.data);
  }

  void one(const Nil&) { byte(vaNil); }
  void one(qint64 v) { integer(v); }
  void one(bool v) { byte(v ? vaTrue : vaFalse); }
  void one(const Text& v) { text(v); }
  void one(const Identifier& v) {
    byte(vaIdent);
    shortString(v.name);
  }
  void one(const QByteArray& v) {
    byte(vaBinary);
    length(v.size());
    out_.append(v);
  }
  // A zero byte ends the members, so every member must be non-empty.
  void one(const Set& v) {
    byte(vaSet);
    for (const QString& member : v.members) name(member, "set member");
    byte(0);
  }
  void one(const List& v) {
    byte(vaList);
    for (const Value& item : v.items) value(item);
    byte(vaNull);
  }
  // Each item is an optional order integer, then vaList and its properties; the reader tells the
  // order apart by its integer tag.
  void one(const Collection& v) {
    byte(vaCollection);
    for (const CollectionItem& item : v.items) {
      if (item.order) integer(*item.order);
      byte(vaList);
      properties(item.properties);
    }
    byte(vaNull);
  }
  void one(const Single& v) {
    byte(vaSingle);
    // The float's bits are copied as they are, not converted.
    quint32 bits;
    std::memcpy(&bits, &v.value, sizeof bits);
    number<quint32>(bits);
  }
  void one(const Double& v) {
    byte(vaDouble);
    real(v.value);
  }
  void one(const Extended& v) {
    byte(vaExtended);
    uchar bytes[10];
    EncodeExtended(v.value, bytes);
    out_.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
  void one(const Currency& v) {
    byte(vaCurrency);
    number<qint64>(v.tenThousandths);
  }
  void one(const Date& v) {
    byte(vaDate);
    real(v.days);
  }

  void real(double value) {
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    number<quint64>(bits);
  }

  QByteArray out_;
};

// ---- Reading ----

class Reader {
public:
  // The view is not owned, so the data must outlive the reader.
  explicit Reader(QByteArrayView data) : data_(data) {}

  ComponentSequence sequence() {
    ComponentSequence sequence;
    // Bytes after the terminating zero are ignored; a missing terminator ends in StreamReadError
    // from peek().
    while (peek() != 0) {
      if (std::memcmp(bytes(sizeof kSignature), kSignature, sizeof kSignature) != 0)
        throw LayoutError::InvalidStreamFormat();
      sequence.push_back(object(0));
    }
    ++pos_;
    return sequence;
  }

private:
  quint8 peek() const {
    if (pos_ >= data_.size()) throw LayoutError::StreamReadError();
    return quint8(data_[pos_]);
  }

  quint8 byte() {
    const quint8 b = peek();
    ++pos_;
    return b;
  }

  // Checks the length against what is left before anything is allocated for it.
  const char* bytes(quint64 count) {
    // The comparison is made in 64 bits, and pos_ never passes the size, so a huge count fails
    // here instead of wrapping.
    if (count > quint64(data_.size() - pos_)) throw LayoutError::StreamReadError();
    const char* start = data_.data() + pos_;
    pos_ += qsizetype(count);
    return start;
  }

  template <typename T>
  T number() {
    return qFromLittleEndian<T>(bytes(sizeof(T)));
  }

  // A zero length gives an empty string, which callers treat as the end of a list.
  QString shortString() {
    const quint8 length = byte();
    return QString::fromUtf8(bytes(length), length);
  }

  // Depth grows with each nested object and value, so deep input fails before the recursion can
  // exhaust the stack.
  static void checkNesting(int depth) {
    if (depth > kMaxStreamNesting) throw LayoutError::InvalidStreamFormat();
  }

  Object object(int depth) {
    checkNesting(depth);
    Object object;
    if ((peek() & kPrefixMask) == kPrefixMask) {
      const quint8 flags = byte();
      object.inherited = flags & kFlagInherited;
      object.isInline = flags & kFlagInline;
      // Reads the tag byte, then the integer; any non-integer tag throws InvalidPropertyValue.
      if (flags & kFlagChildPosition) object.childPosition = integer(byte());
    }
    object.className = shortString();
    object.name = shortString();
    // Names the object in error messages, falling back to the class name when it has no name.
    const QString& shownName = object.name.isEmpty() ? object.className : object.name;
    for (QString name = shortString(); !name.isEmpty(); name = shortString()) {
      try {
        object.properties.push_back({name, value(depth + 1)});
      } catch (const LayoutError& error) {
        // Only errors in property values get the object and property names added; errors in names
        // and children pass through unchanged.
        throw LayoutError::ErrorReading(shownName, name, error.text());
      }
    }
    while (peek() != 0) object.children.push_back(this->object(depth + 1));
    // Skips the zero that ends the children.
    ++pos_;
    return object;
  }

  qint64 integer(quint8 type) {
    switch (type) {
      case vaInt8: return number<qint8>();
      case vaInt16: return number<qint16>();
      case vaInt32: return number<qint32>();
      case vaInt64: return number<qint64>();
      default: throw LayoutError::InvalidPropertyValue();
    }
  }

  // The layout keeps only ASCII in single-byte texts; any other byte is taken as Latin-1.
  QString singleByteText(quint64 length) {
    // Latin-1 maps every byte to a character, so no byte sequence fails here.
    return QString::fromLatin1(bytes(length), qsizetype(length));
  }

  // Reads collection items; unlike object(), it does not wrap errors with names.
  std::vector<Property> properties(int depth) {
    std::vector<Property> properties;
    for (QString name = shortString(); !name.isEmpty(); name = shortString())
      properties.push_back({name, value(depth + 1)});
    return properties;
  }

  Value value(int depth) {
    checkNesting(depth);
    const quint8 type = byte();
    switch (type) {
      case vaInt8:
      case vaInt16:
      case vaInt32:
      case vaInt64: return {integer(type)};
      case vaString: return {Text{singleByteText(byte())}};
      case vaLString: return {Text{singleByteText(number<quint32>())}};
      case vaWString: {
        const quint32 units = number<quint32>();
        // units·2 is computed in 64 bits and checked by bytes() before the QString is allocated.
        const char* utf16 = bytes(quint64(units) * 2);
        QString text(qsizetype(units), Qt::Uninitialized);
        for (quint32 i = 0; i < units; ++i) text[i] = QChar(qFromLittleEndian<quint16>(utf16 + 2 * i));
        return {Text{text}};
      }
      case vaUTF8String: {
        const quint32 length = number<quint32>();
        // Marks the text as UTF-8, so non-ASCII text is written back the same way.
        return {Text{QString::fromUtf8(bytes(length), qsizetype(length)), true}};
      }
      case vaIdent: return {Identifier{shortString()}};
      case vaFalse: return {false};
      case vaTrue: return {true};
      case vaNil: return {Nil{}};
      case vaBinary: {
        const quint32 length = number<quint32>();
        return {QByteArray(bytes(length), qsizetype(length))};
      }
      case vaSet: {
        Set set;
        for (QString member = shortString(); !member.isEmpty(); member = shortString()) set.members.append(member);
        return {set};
      }
      case vaList: {
        List list;
        while (peek() != vaNull) list.items.push_back(value(depth + 1));
        // Skips the vaNull that ends the list.
        ++pos_;
        return {list};
      }
      case vaCollection: {
        Collection collection;
        while (peek() != vaNull) {
          CollectionItem item;
          // An optional order integer may come first, but vaList must follow.
          quint8 marker = byte();
          if (marker == vaInt8 || marker == vaInt16 || marker == vaInt32 || marker == vaInt64) {
            item.order = integer(marker);
            marker = byte();
          }
          if (marker != vaList) throw LayoutError::InvalidPropertyValue();
          item.properties = properties(depth + 1);
          collection.items.push_back(std::move(item));
        }
        ++pos_;
        return {collection};
      }
      case vaSingle: {
        const quint32 bits = number<quint32>();
        Single single;
        std::memcpy(&single.value, &bits, sizeof bits);
        return {single};
      }
      case vaDouble: return {Double{real()}};
      case vaDate: return {Date{real()}};
      case vaCurrency: return {Currency{number<qint64>()}};
      case vaExtended: return {Extended{DecodeExtended(reinterpret_cast<const uchar*>(bytes(10)))}};
      // Unknown tags, and vaNull where a value is expected, throw InvalidPropertyValue.
      default: throw LayoutError::InvalidPropertyValue();
    }
  }

  double real() {
    const quint64 bits = number<quint64>();
    double value;
    std::memcpy(&value, &bits, sizeof bits);
    return value;
  }

  QByteArrayView data_;
  qsizetype pos_ = 0;
};

}  // namespace

// Writer's std::invalid_argument propagates, so no partial stream is returned.
QByteArray WriteComponentSequence(const ComponentSequence& sequence) {
  Writer writer;
  writer.sequence(sequence);
  return writer.take();
}

ComponentSequence ReadComponentSequence(QByteArrayView stream) { return Reader(stream).sequence(); }

}  // namespace qelvane
