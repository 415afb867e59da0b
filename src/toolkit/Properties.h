#pragma once
// Published properties and events by their names. A path walks sub-objects by name
// ("Font.Height", "Brush.Color", "Items.Strings") and collection items by index
// ("Columns[2].Width"); names match without regard to case.
#include <QObject>
#include <QString>
#include <QVariant>

#include <concepts>

#include "Component.h"

namespace qelvane::toolkit {

enum class TPropStatus { Ok, NoProperty, InvalidValue };

TPropStatus SetProperty(QObject* Root, const QString& Path, const QVariant& Value);
// Invalid QVariant when the path names no property.
QVariant GetProperty(QObject* Root, const QString& Path);
// Whether the path names a published property.
bool HasProperty(QObject* Root, const QString& Path);
// The object a path reaches (a font, a string list, a collection item), or nullptr.
QObject* PropertyObject(QObject* Root, const QString& Path);
// Whether the path names a published property that holds text ("Caption", "Hint"), as
// opposed to a number, a flag, a colour or an object.
bool IsTextProperty(QObject* Root, const QString& Path);

// The same on a component (any class of the toolkit).
template <std::derived_from<TComponent> T>
TPropStatus SetProperty(T* C, const QString& Path, const QVariant& Value) {
  return SetProperty(static_cast<TComponent*>(C)->Object(), Path, Value);
}
template <std::derived_from<TComponent> T>
QVariant GetProperty(T* C, const QString& Path) {
  return GetProperty(static_cast<TComponent*>(C)->Object(), Path);
}

enum class TBindStatus { Ok, NoEvent, NoHandler };

// Attaches Target's method HandlerName (a slot or Q_INVOKABLE) to the event: notify
// events take (QObject* Sender); OnChanging takes (QObject* Sender) or
// (QObject* Sender, bool& AllowChange); mouse events take (QObject* Sender,
// Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y); state events take (int).
TBindStatus BindEvent(TComponent* C, const QString& EventName, QObject* Target, const QString& HandlerName);

}  // namespace qelvane::toolkit
