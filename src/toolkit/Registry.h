#pragma once
// Class names, as layouts carry them, mapped to the toolkit classes that build them.
#include <QString>
#include <QStringList>

class QWidget;

namespace qelvane::toolkit {

class TComponent;

using TComponentFactory = TComponent* (*)(TComponent* Owner, QWidget* Parent);

// nullptr for a class name the toolkit does not know.
TComponentFactory FindClass(const QString& ClassName);
// A new component of the class, owned by Owner and placed in Parent; nullptr if unknown.
TComponent* CreateComponent(const QString& ClassName, TComponent* Owner, QWidget* Parent);
QStringList RegisteredClasses();

}  // namespace qelvane::toolkit
