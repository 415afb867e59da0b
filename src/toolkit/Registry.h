#pragma once
// Class names, as layouts carry them, mapped to the classes that build them: the toolkit's
// own controls from the start, and whatever the program registers at start-up (the watch
// control) through RegisterClass.
#include <QString>
#include <QStringList>

class QWidget;

namespace qelvane::toolkit {

class TComponent;

using TComponentFactory = TComponent* (*)(TComponent* Owner, QWidget* Parent);

// Enters a class into the table, or replaces the factory of a name already there.
// User-interface thread, before layouts that name the class are read.
void RegisterClass(const QString& ClassName, TComponentFactory Factory);
// nullptr for a class name nobody registered.
TComponentFactory FindClass(const QString& ClassName);
// A new component of the class, owned by Owner and placed in Parent; nullptr if unknown.
TComponent* CreateComponent(const QString& ClassName, TComponent* Owner, QWidget* Parent);
// The names in the table: the toolkit's own in their fixed order, then those registered.
QStringList RegisteredClasses();

}  // namespace qelvane::toolkit
