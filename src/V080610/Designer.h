#pragma once
// TDesigner: the hidden loader control that replaces a window's placeholder controls by
// the objects of a component stream, binding them to the window's fields and handlers
// by name.
#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>

#include "ComponentTree.h"

namespace qelvane::toolkit {
class TComponent;
class TForm;
}  // namespace qelvane::toolkit

namespace qelvane {

class TDesigner : public QWidget {
 public:
  // `fieldBinder` learns each created control under its name; the window keeps the ones
  // it has fields for.
  using TFieldBinder = std::function<void(const QString& Name, toolkit::TComponent* Component)>;
  TDesigner(toolkit::TForm& Form, TFieldBinder FieldBinder);

  // Reads a component sequence: placeholders removed, objects created by class name,
  // properties applied in stream order, handlers attached by name, references resolved,
  // then every object told that loading has finished. Throws LayoutError.
  void ReadLayout(const QByteArray& Stream);
  bool ReadFile = false;

 private:
  struct TReference {
    toolkit::TComponent* Component;
    QString Property;
    QString Target;
  };
  void RemovePlaceholders();
  toolkit::TComponent* ReadObject(const Object& Data, QWidget* Parent);
  void ApplyProperty(toolkit::TComponent* Component, const Property& P);
  void ApplyCollection(toolkit::TComponent* Component, const Property& P);
  QString UniqueName(const QString& Name) const;
  bool NameInUse(const QString& Name) const;

  toolkit::TForm& FForm;
  TFieldBinder FFieldBinder;
  std::vector<TReference> FReferences;
  std::vector<toolkit::TComponent*> FReadOrder;
};

// The bytes of the packed layout resource "hMusic" of type "WAVE" unpacked twice.
// Throws LayoutError ("Resource %s not found", "Stream read error").
QByteArray LoadLayoutResource(const QString& Type = QStringLiteral("WAVE"), const QString& Name = QStringLiteral("hMusic"));

}  // namespace qelvane
