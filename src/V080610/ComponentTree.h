#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

namespace qelvane {

// The component stream as an in-memory tree, independent of any widget: what the stream
// writer takes, what the stream reader and the text parser give.

struct Value;
struct Property;

struct Nil {
  bool operator==(const Nil&) const = default;
};

// A text. In the stream it is single-byte (type 6, or 12 when longer than 255) when all its
// characters are ASCII, otherwise UTF-16 (type 18) or, with `utf8`, UTF-8 (type 20).
struct Text {
  QString text;
  bool utf8 = false;
  bool operator==(const Text&) const = default;
};

// An enumeration value, a colour or cursor name, a component name or an event handler name.
struct Identifier {
  QString name;
  bool operator==(const Identifier&) const = default;
};

struct Set {
  QStringList members;
  bool operator==(const Set&) const = default;
};

struct List {
  std::vector<Value> items;
  bool operator==(const List&) const;
};

struct CollectionItem {
  std::optional<qint64> order;
  std::vector<Property> properties;
  bool operator==(const CollectionItem&) const;
};

struct Collection {
  std::vector<CollectionItem> items;
  bool operator==(const Collection&) const = default;
};

struct Single {
  float value = 0;
  bool operator==(const Single&) const = default;
};

struct Double {
  double value = 0;
  bool operator==(const Double&) const = default;
};

// The 10-byte extended float of the stream, held in the widest float of the machine.
struct Extended {
  long double value = 0;
  bool operator==(const Extended&) const = default;
};

// A fixed-point amount in ten-thousandths.
struct Currency {
  qint64 tenThousandths = 0;
  bool operator==(const Currency&) const = default;
};

// Days since 1899-12-30, the fraction being the time of day.
struct Date {
  double days = 0;
  bool operator==(const Date&) const = default;
};

// An integer is written in the smallest of the 1-, 2-, 4- and 8-byte types that holds it;
// a QByteArray is a binary value.
using ValueData = std::variant<Nil, qint64, bool, Text, Identifier, QByteArray, Set, List, Collection, Single, Double,
                               Extended, Currency, Date>;

struct Value {
  ValueData data;
  bool operator==(const Value&) const = default;
};

struct Property {
  QString name;  // never empty; dotted names address a sub-object ("Font.Height")
  Value value;
  bool operator==(const Property&) const = default;
};

struct Object {
  QString className;
  QString name;
  bool inherited = false;
  bool isInline = false;
  std::optional<qint64> childPosition;
  std::vector<Property> properties;  // in stream order
  std::vector<Object> children;      // in creation order
  bool operator==(const Object&) const = default;
};

// The top-level objects of a component sequence, one per "TPF0" entry.
using ComponentSequence = std::vector<Object>;

inline bool List::operator==(const List& other) const { return items == other.items; }
inline bool CollectionItem::operator==(const CollectionItem& other) const {
  return order == other.order && properties == other.properties;
}

}  // namespace qelvane
