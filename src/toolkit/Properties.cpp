/*
 * Resolves dotted paths such as "Font.Name" or "Columns[1].Caption" against an object tree, reads
 * or writes the property they end in, and binds components' named events to handler methods found
 * by name. Walk passes every element but the last through Step, which follows object-valued
 * properties and indexes collections. The last element is looked up first among the properties the
 * toolkit's own classes declare, then among the common properties kept on a control's widget.
 * Writes are checked against the kind of value the property takes and report Ok, InvalidValue or
 * NoProperty. Bound handlers keep a guarded pointer to their target and run through Invoke.
 */
#include "Properties.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QStringList>
#include <QWidget>

#include <exception>
#include <optional>

#include "Application.h"
#include "Persistent.h"

namespace qelvane::toolkit {

namespace {

// Published properties are those our own classes declare, not Qt's.
std::optional<QMetaProperty> FindMetaProperty(const QObject* Object, const QString& Name) {
  for (const QMetaObject* m = Object->metaObject(); m; m = m->superClass()) {
    // Walks up from the most-derived class and stops at the first class outside the toolkit's
    // namespace, so inherited Qt properties such as "width" never match. Names match regardless of
    // case.
    if (!QByteArray(m->className()).startsWith("qelvane::")) break;
    for (int i = m->propertyOffset(); i < m->propertyCount(); ++i)
      if (Name.compare(QLatin1String(m->property(i).name()), Qt::CaseInsensitive) == 0) return m->property(i);
  }
  return std::nullopt;
}

// Properties a control keeps without acting on them (stored sizes, flags of no effect here).
const char* const kStoredOnly[] = {"TabOrder", "ShowHint", "ParentShowHint", "ParentFont", "ParentColor",
                                   "Cursor", "ExplicitLeft", "ExplicitTop", "ExplicitWidth", "ExplicitHeight",
                                   "DoubleBuffered", "ParentDoubleBuffered", "AutoSize", "WordWrap",
                                   "Transparent", "Alignment", "ImageIndex", "Layout"};

bool Is(const QString& A, const char* B) { return A.compare(QLatin1String(B), Qt::CaseInsensitive) == 0; }

// What a property takes: a stored text is no number, a number no text.
enum class TKind { Any, Number, Flag, Text };

TKind KindOf(QMetaType Type) {
  switch (Type.id()) {
    // Every numeric type is one kind, so a double value fits an int property.
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::Double: return TKind::Number;
    case QMetaType::Bool: return TKind::Flag;
    case QMetaType::QString: return TKind::Text;
    default: return TKind::Any;
  }
}

TKind KindOfCommon(const QString& Name) {
  for (const char* n : {"Left", "Top", "Width", "Height", "Tag"})
    if (Is(Name, n)) return TKind::Number;
  for (const char* n : {"Visible", "Enabled", "TabStop"})
    if (Is(Name, n)) return TKind::Flag;
  for (const char* n : {"Hint", "Name"})
    if (Is(Name, n)) return TKind::Text;
  return TKind::Any;
}

bool Fits(TKind Kind, const QVariant& Value) {
  const TKind given = KindOf(Value.metaType());
  // Any accepts every value. Otherwise the value's own type decides: the text "5" for Width is
  // rejected, and so is a QColor for a Number property, since a colour's kind is Any.
  return Kind == TKind::Any || given == Kind;
}

// Properties every control has, kept on the widget itself.
std::optional<QVariant> GetCommon(QObject* Object, const QString& Name) {
  // Name and Tag work on any component, widget or not.
  if (TComponent* c = AsComponent(Object)) {
    if (Is(Name, "Name")) return c->Name();
    if (Is(Name, "Tag")) return c->Tag();
  }
  auto* w = qobject_cast<QWidget*>(Object);
  // The remaining common properties exist only on widgets that are also components.
  if (!w || !AsComponent(Object)) return std::nullopt;
  if (Is(Name, "Left")) return w->x();
  if (Is(Name, "Top")) return w->y();
  if (Is(Name, "Width")) return w->width();
  if (Is(Name, "Height")) return w->height();
  // Reports the widget's own flag, so a widget hidden only through its parent still reads true.
  if (Is(Name, "Visible")) return !w->isHidden();
  if (Is(Name, "Enabled")) return w->isEnabled();
  if (Is(Name, "Hint")) return w->toolTip();
  if (Is(Name, "Font")) {
    auto* font = w->findChild<TFont*>(QString(), Qt::FindDirectChildrenOnly);
    // The first read creates the TFont as a direct child of the widget, and later reads find and
    // reuse that one.
    return QVariant::fromValue<QObject*>(font ? font : new TFont(w));
  }
  if (Is(Name, "Color")) return ColorToValue(w->palette().color(w->backgroundRole()));
  if (Is(Name, "TabStop")) return w->focusPolicy() != Qt::NoFocus;
  for (const char* stored : kStoredOnly)
    if (Is(Name, stored)) return w->property(QByteArray("stored") + stored);
  return std::nullopt;
}

std::optional<TPropStatus> SetCommon(QObject* Object, const QString& Name, const QVariant& Value) {
  // The kind check comes first and applies only to components and widgets. Names outside the
  // common lists are of kind Any and always pass.
  if (!Fits(KindOfCommon(Name), Value) && (AsComponent(Object) || qobject_cast<QWidget*>(Object)))
    return TPropStatus::InvalidValue;
  if (TComponent* c = AsComponent(Object)) {
    if (Is(Name, "Name")) return c->SetName(Value.toString()), TPropStatus::Ok;
    if (Is(Name, "Tag")) return c->SetTag(Value.toInt()), TPropStatus::Ok;
  }
  auto* w = qobject_cast<QWidget*>(Object);
  if (!w || !AsComponent(Object)) return std::nullopt;
  const int n = Value.toInt();
  if (Is(Name, "Left")) return w->move(n, w->y()), TPropStatus::Ok;
  if (Is(Name, "Top")) return w->move(w->x(), n), TPropStatus::Ok;
  if (Is(Name, "Width")) return w->resize(n, w->height()), TPropStatus::Ok;
  if (Is(Name, "Height")) return w->resize(w->width(), n), TPropStatus::Ok;
  if (Is(Name, "Visible")) return w->setVisible(Value.toBool()), TPropStatus::Ok;
  if (Is(Name, "Enabled")) return w->setEnabled(Value.toBool()), TPropStatus::Ok;
  if (Is(Name, "Hint")) return w->setToolTip(Value.toString()), TPropStatus::Ok;
  if (Is(Name, "TabStop")) return w->setFocusPolicy(Value.toBool() ? Qt::StrongFocus : Qt::NoFocus), TPropStatus::Ok;
  if (Is(Name, "Color")) {
    const QColor color = ColorFromValue(Value);
    if (!color.isValid()) return TPropStatus::InvalidValue;
    QPalette p = w->palette();
    p.setColor(w->backgroundRole(), color);
    w->setPalette(p);
    // Without auto-fill the widget does not paint the background the palette now holds.
    w->setAutoFillBackground(true);
    return TPropStatus::Ok;
  }
  // True resets the widget to the default font. The value then falls through and is stored as
  // well, since ParentFont is in the stored-only list.
  if (Is(Name, "ParentFont") && Value.toBool()) w->setFont(QFont());
  if (Is(Name, "Cursor")) {
    const QString id = Value.toString();
    // Recognised cursors are applied and then also stored below. Any other identifier returns
    // InvalidValue and is not stored.
    if (id == QLatin1String("crHandPoint")) w->setCursor(Qt::PointingHandCursor);
    else if (id == QLatin1String("crArrow") || id == QLatin1String("crDefault")) w->unsetCursor();
    else return TPropStatus::InvalidValue;
  }
  for (const char* stored : kStoredOnly)
    if (Is(Name, stored)) return w->setProperty(QByteArray("stored") + stored, Value), TPropStatus::Ok;
  // No common property by that name, which SetProperty reports as NoProperty.
  return std::nullopt;
}

std::optional<QVariant> GetOne(QObject* Object, const QString& Name) {
  // A declared property hides a common one of the same name.
  if (auto p = FindMetaProperty(Object, Name)) return p->read(Object);
  return GetCommon(Object, Name);
}

// One step of a path: "Font" or "Columns[2]".
QObject* Step(QObject* Object, const QString& Element) {
  const int open = static_cast<int>(Element.indexOf(QLatin1Char('[')));
  const QString name = open < 0 ? Element : Element.left(open);
  const auto value = GetOne(Object, name);
  if (!value) return nullptr;
  QObject* child = value->value<QObject*>();
  if (open < 0 || !child) return child;
  auto* collection = qobject_cast<TCollection*>(child);
  bool ok = false;
  // Trace: "Columns[2]" reads Columns, which must be a TCollection, then takes item 2.
  // QList::value returns null for an index out of range, and a value that is not an object also
  // yields null.
  const int index = Element.mid(open + 1, Element.indexOf(QLatin1Char(']')) - open - 1).toInt(&ok);
  return collection && ok ? collection->Items(index) : nullptr;
}

// The object that holds the path's last element, and that element.
std::pair<QObject*, QString> Walk(QObject* Root, const QString& Path) {
  // Trace: "Font.Name" steps through "Font" and returns the TFont with "Name". A path without a
  // dot returns the root with the whole path.
  QStringList elements = Path.split(QLatin1Char('.'));
  const QString last = elements.takeLast();
  QObject* object = Root;
  for (const QString& e : elements)
    if (!object || !(object = Step(object, e))) return {nullptr, last};
  return {object, last};
}

}  // namespace

TPropStatus SetProperty(QObject* Root, const QString& Path, const QVariant& Value) {
  auto [object, name] = Walk(Root, Path);
  if (!object) return TPropStatus::NoProperty;
  if (auto p = FindMetaProperty(object, name)) {
    // A string list takes lines directly ("Items" = a list of strings).
    if (p->metaType().flags() & QMetaType::PointerToQObject) {
      auto* strings = qobject_cast<TStrings*>(p->read(object).value<QObject*>());
      if (strings && Value.canConvert<QStringList>()) return strings->Assign(Value.toStringList()), TPropStatus::Ok;
      // A read-only object property that cannot take the value is reported as InvalidValue, while
      // a read-only plain property is reported as NoProperty below.
      if (!p->isWritable()) return TPropStatus::InvalidValue;
    }
    if (!p->isWritable()) return TPropStatus::NoProperty;
    if (!Fits(KindOf(p->metaType()), Value)) return TPropStatus::InvalidValue;
    // A write that Qt refuses also counts as an invalid value.
    return p->write(object, Value) ? TPropStatus::Ok : TPropStatus::InvalidValue;
  }
  if (auto status = SetCommon(object, name, Value)) return *status;
  return TPropStatus::NoProperty;
}

QVariant GetProperty(QObject* Root, const QString& Path) {
  auto [object, name] = Walk(Root, Path);
  if (!object) return {};
  // An unreachable or unknown property reads as an invalid QVariant.
  return GetOne(object, name).value_or(QVariant());
}

bool HasProperty(QObject* Root, const QString& Path) {
  auto [object, name] = Walk(Root, Path);
  // True even when the value read back is invalid, as with a stored-only property that was never
  // set.
  return object && GetOne(object, name).has_value();
}

QObject* PropertyObject(QObject* Root, const QString& Path) {
  QObject* object = Root;
  // Unlike Walk, this steps through every element, the last one included, so "Font" returns the
  // TFont itself. Any failed step gives null.
  for (const QString& e : Path.split(QLatin1Char('.')))
    if (!object || !(object = Step(object, e))) return nullptr;
  return object;
}

bool IsTextProperty(QObject* Root, const QString& Path) {
  auto [object, name] = Walk(Root, Path);
  if (!object) return false;
  if (auto p = FindMetaProperty(object, name)) return KindOf(p->metaType()) == TKind::Text;
  // Among common properties only Hint and Name are text, and only where GetCommon finds them on
  // this object.
  return KindOfCommon(name) == TKind::Text && GetCommon(object, name).has_value();
}

namespace {

// Runs the handler through the target's own meta-call, so an exception it throws unwinds
// through our frames only (Qt's libraries have no unwind tables for it) and reaches the
// application's one error handler, as the queued events' exceptions do.
void Invoke(QObject* Target, const QMetaMethod& M, void** Args) {
  Guarded([&] { Target->qt_metacall(QMetaObject::InvokeMetaMethod, M.methodIndex(), Args); });
}

bool TakesArgs(const QMetaMethod& M, std::initializer_list<QMetaType> Types) {
  // Both the count and each parameter's exact meta type must match.
  if (M.parameterCount() != static_cast<int>(Types.size())) return false;
  int i = 0;
  for (const QMetaType& t : Types)
    if (M.parameterMetaType(i++) != t) return false;
  return true;
}

}  // namespace

TBindStatus BindEvent(TComponent* C, const QString& EventName, QObject* Target, const QString& HandlerName) {
  TEventSlot* slot = C->Event(EventName);
  // The component has no event by this name.
  if (!slot) return TBindStatus::NoEvent;
  const QMetaObject* meta = Target->metaObject();
  const QMetaType sender = QMetaType::fromType<QObject*>();
  for (int i = 0; i < meta->methodCount(); ++i) {
    const QMetaMethod m = meta->method(i);
    // Names compare case-sensitively. Overloads are tried in turn until one fits the event's
    // signature.
    if (QLatin1String(m.name()) != HandlerName) continue;
    // If the target is destroyed, the bound handler does nothing when the event fires.
    QPointer<QObject> target(Target);
    if (auto* s = std::get_if<TNotifyEvent*>(slot); s && TakesArgs(m, {sender})) {
      **s = [m, target](QObject* Sender) {
        // The first entry is the return-value slot, left null because no result is used.
        void* args[] = {nullptr, &Sender};
        if (target) Invoke(target, m, args);
      };
      return TBindStatus::Ok;
    }
    if (auto* s = std::get_if<TChangingEvent*>(slot)) {
      // A handler that takes only the sender leaves AllowChange as the caller set it.
      if (TakesArgs(m, {sender})) {
        **s = [m, target](QObject* Sender, bool&) {
          void* args[] = {nullptr, &Sender};
          if (target) Invoke(target, m, args);
        };
        return TBindStatus::Ok;
      }
      // Matched by type names, so this handler receives a reference to AllowChange and can write a
      // refusal back to the caller.
      if (m.parameterTypes() == QList<QByteArray>{"QObject*", "bool&"}) {
        **s = [m, target](QObject* Sender, bool& AllowChange) {
          void* args[] = {nullptr, &Sender, &AllowChange};
          if (target) Invoke(target, m, args);
        };
        return TBindStatus::Ok;
      }
    }
    if (auto* s = std::get_if<TMouseEvent*>(slot);
        s && TakesArgs(m, {sender, QMetaType::fromType<Qt::MouseButton>(),
                           QMetaType::fromType<Qt::KeyboardModifiers>(), QMetaType::fromType<int>(),
                           QMetaType::fromType<int>()})) {
      **s = [m, target](QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
        void* args[] = {nullptr, &Sender, &Button, &Shift, &X, &Y};
        if (target) Invoke(target, m, args);
      };
      return TBindStatus::Ok;
    }
    if (auto* s = std::get_if<TStateEvent*>(slot); s && TakesArgs(m, {QMetaType::fromType<int>()})) {
      **s = [m, target](int State) {
        void* args[] = {nullptr, &State};
        if (target) Invoke(target, m, args);
      };
      return TBindStatus::Ok;
    }
  }
  // No method fits, and the event keeps whatever handler it had before.
  return TBindStatus::NoHandler;
}

}  // namespace qelvane::toolkit
