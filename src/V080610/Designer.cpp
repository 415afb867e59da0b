/*
 * Turns a component stream into live components on a window. ReadLayout parses the whole stream,
 * deletes the window's placeholder controls, and then ReadObject creates each object by class
 * name, depth first, naming it uniquely and passing it to the field binder before its properties
 * are applied. ApplyProperty sends each property one of four ways: references are queued in
 * FReferences and resolved by name only after every object exists, events are bound to the
 * window's handlers, collections are rebuilt item by item, and the rest are set as variants.
 * FReadOrder collects components children before parents, and Loaded is called in that order at
 * the very end.
 */
#include "Designer.h"

#include <QFile>
#include <QRegularExpression>

#include "ComponentStream.h"
#include "Controls.h"
#include "LayoutError.h"
#include "PackedBlock.h"
#include "Persistent.h"
#include "Properties.h"
#include "Registry.h"

namespace qelvane {

using toolkit::TComponent;

namespace {

// Properties that name another component of the window; set once every object exists.
bool IsReference(const QString& name) {
  // Compared case-insensitively, so "images" or "FOCUSCONTROL" also count as references.
  static const QStringList names = {"ActivePage", "Images", "SmallImages", "LargeImages", "Associate",
                                     "FocusControl"};
  return names.contains(name, Qt::CaseInsensitive);
}

// "On" is matched case-sensitively, and only an identifier value makes an event; an "OnClick"
// holding a text falls through to ordinary property setting.
bool IsEvent(const Property& p) {
  return p.name.startsWith("On") && std::holds_alternative<Identifier>(p.value.data);
}

// Every item must be a text; a list holding an integer or a nested list makes the whole property
// invalid.
QStringList Texts(const List& list) {
  QStringList out;
  for (const Value& v : list.items) {
    if (const auto* t = std::get_if<Text>(&v.data)) out << t->text;
    else throw LayoutError::InvalidPropertyValue();
  }
  return out;
}

// Integers are narrowed to int and a date becomes its day count. Extended, Currency and Collection
// have no variant form and throw InvalidPropertyValue; a top-level collection is diverted by
// ApplyProperty before this, but one nested inside a collection item's properties arrives here and
// throws.
QVariant ToVariant(const Value& value) {
  return std::visit(
      [](const auto& v) -> QVariant {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, qint64>) return QVariant(static_cast<int>(v));
        else if constexpr (std::is_same_v<T, bool>) return QVariant(v);
        else if constexpr (std::is_same_v<T, Text>) return QVariant(v.text);
        else if constexpr (std::is_same_v<T, Identifier>) return QVariant(v.name);
        else if constexpr (std::is_same_v<T, QByteArray>) return QVariant(v);
        else if constexpr (std::is_same_v<T, Set>) return QVariant(v.members);
        else if constexpr (std::is_same_v<T, List>) return QVariant(Texts(v));
        else if constexpr (std::is_same_v<T, Single>) return QVariant(static_cast<double>(v.value));
        else if constexpr (std::is_same_v<T, Double>) return QVariant(v.value);
        else if constexpr (std::is_same_v<T, Date>) return QVariant(v.days);
        else if constexpr (std::is_same_v<T, Nil>) return QVariant();
        else throw LayoutError::InvalidPropertyValue();
      },
      value.data);
}

// Only the two failing statuses throw; every other status passes silently.
void Check(toolkit::TPropStatus status, const QString& name) {
  if (status == toolkit::TPropStatus::NoProperty) throw LayoutError::PropertyDoesNotExist(name);
  if (status == toolkit::TPropStatus::InvalidValue) throw LayoutError::InvalidPropertyValue();
}

}  // namespace

TDesigner::TDesigner(toolkit::TForm& Form, TFieldBinder FieldBinder)
    : QWidget(&Form), FForm(Form), FFieldBinder(std::move(FieldBinder)) {
  // The designer is a hidden child of the form and is never shown.
  hide();
}

void TDesigner::RemovePlaceholders() {
  // Walks from the last index down so that, should deleting a component remove it from the form's
  // list, the indices still to visit do not shift. Only controls whose widget lies directly on the
  // form are deleted; the designer's own widget and nested widgets stay.
  for (int i = FForm.ComponentCount() - 1; i >= 0; --i) {
    auto* control = dynamic_cast<toolkit::TControl*>(FForm.Components(i));
    if (control && control->Widget() != this && control->Widget()->parentWidget() == &FForm) delete control;
  }
}

bool TDesigner::NameInUse(const QString& Name) const {
  // Scans every descendant widget of the form on each call and compares names exactly, so case
  // matters.
  for (QWidget* w : FForm.findChildren<QWidget*>()) {
    TComponent* c = toolkit::AsComponent(w);
    if (c && c->Name() == Name) return true;
  }
  return false;
}

// Strips trailing digits and counts up from 1: if "Button1" is taken, the base is "Button",
// "Button1" is tried and skipped, and "Button2" is returned when free.
QString TDesigner::UniqueName(const QString& Name) const {
  if (!NameInUse(Name)) return Name;
  QString base = Name;
  base.remove(QRegularExpression("\\d+$"));
  base = base.trimmed();
  for (int n = 1;; ++n)
    if (!NameInUse(base + QString::number(n))) return base + QString::number(n);
}

void TDesigner::ApplyCollection(TComponent* Component, const Property& P) {
  // Existing items are cleared first, so the stream's items replace rather than extend the
  // collection; an item's order value is not used.
  auto* collection = qobject_cast<toolkit::TCollection*>(toolkit::PropertyObject(Component->Object(), P.name));
  if (!collection) throw LayoutError::PropertyDoesNotExist(P.name);
  collection->Clear();
  // std::get cannot throw here because ApplyProperty calls this only for Collection values.
  for (const CollectionItem& item : std::get<Collection>(P.value.data).items) {
    QObject* target = collection->Add();
    for (const Property& ip : item.properties) Check(toolkit::SetProperty(target, ip.name, ToVariant(ip.value)), ip.name);
  }
}

void TDesigner::ApplyProperty(TComponent* Component, const Property& P) {
  // References are tested before events and collections, so a reference is never set during this
  // pass, only queued.
  if (IsReference(P.name)) {
    const auto* target = std::get_if<Identifier>(&P.value.data);
    if (!target) throw LayoutError::InvalidPropertyValue();
    FReferences.push_back({Component, P.name, target->name});
    return;
  }
  if (IsEvent(P)) {
    switch (toolkit::BindEvent(Component, P.name, &FForm, std::get<Identifier>(P.value.data).name)) {
      case toolkit::TBindStatus::Ok: return;
      case toolkit::TBindStatus::NoEvent: throw LayoutError::PropertyDoesNotExist(P.name);
      case toolkit::TBindStatus::NoHandler: throw LayoutError::InvalidPropertyValue();
    }
  }
  if (std::holds_alternative<Collection>(P.value.data)) return ApplyCollection(Component, P);
  Check(toolkit::SetProperty(Component, P.name, ToVariant(P.value)), P.name);
}

TComponent* TDesigner::ReadObject(const Object& Data, QWidget* Parent) {
  // The form owns the component, while Parent is the widget it sits in.
  TComponent* component = toolkit::CreateComponent(Data.className, &FForm, Parent);
  if (!component) throw LayoutError::ClassNotFound(Data.className);
  // Renamed before the field binder sees it, so the binder and the later FindComponent work with
  // the unique name, which may differ from the stream's.
  const QString name = UniqueName(Data.name);
  component->SetName(name);
  // BeginLoading precedes every property; the matching Loaded call comes only in ReadLayout, after
  // references are resolved.
  component->BeginLoading();
  if (FFieldBinder) FFieldBinder(name, component);
  for (const Property& p : Data.properties) {
    try {
      ApplyProperty(component, p);
    } catch (const LayoutError& e) {
      // An error that is already ErrorReading is rethrown unchanged, so a message is never wrapped
      // twice; any other becomes "Error reading Name.Property: text".
      if (e.kind() == LayoutError::Kind::ErrorReading) throw;
      throw LayoutError::ErrorReading(name, p.name, e.text());
    }
  }
  auto* control = dynamic_cast<toolkit::TControl*>(component);
  // A non-visual component has no widget, so its children go into the same parent widget it was
  // given.
  for (const Object& child : Data.children) ReadObject(child, control ? control->Widget() : Parent);
  // Pushed after the children, so FReadOrder lists children before their parent.
  FReadOrder.push_back(component);
  return component;
}

void TDesigner::ReadLayout(const QByteArray& Stream) {
  // Parsing the whole stream first means a malformed stream throws before any placeholder is
  // deleted.
  const ComponentSequence sequence = ReadComponentSequence(Stream);
  RemovePlaceholders();
  ReadFile = true;
  FReferences.clear();
  FReadOrder.clear();
  for (const Object& object : sequence) ReadObject(object, &FForm);
  // Targets are looked up only now, so a reference may name an object that appears later in the
  // stream.
  for (const TReference& r : FReferences) {
    TComponent* target = FForm.FindComponent(r.Target);
    if (!target) throw LayoutError::ErrorReading(r.Component->Name(), r.Property, LayoutError::InvalidPropertyValue().text());
    const auto status = toolkit::SetProperty(r.Component, r.Property, QVariant::fromValue<QObject*>(target->Object()));
    if (status != toolkit::TPropStatus::Ok)
      throw LayoutError::ErrorReading(r.Component->Name(), r.Property,
                                      status == toolkit::TPropStatus::NoProperty
                                          ? LayoutError::PropertyDoesNotExist(r.Property).text()
                                          : LayoutError::InvalidPropertyValue().text());
  }
  // Loaded runs only after every reference has been set.
  for (TComponent* c : FReadOrder) c->Loaded();
  ReadFile = false;
}

QByteArray LoadLayoutResource(const QString& Type, const QString& Name) {
  // Looks in Qt's resource system under ":/Type/Name"; the contents are packed twice, so
  // UnpackBlock runs again on its own output.
  QFile resource(QStringLiteral(":/%1/%2").arg(Type, Name));
  if (!resource.open(QIODevice::ReadOnly)) throw LayoutError::ResourceNotFound(Name);
  return UnpackBlock(UnpackBlock(resource.readAll()));
}

}  // namespace qelvane
