/*
 * Keeps one process-wide table that pairs class names with factory functions, seeded with the
 * toolkit's own controls. Lookups walk it in order and compare names exactly, with case mattering.
 * RegisterClass replaces a factory or appends a new entry, FindClass and CreateComponent read the
 * table, and RegisteredClasses lists it in table order.
 */
#include "Registry.h"

#include <utility>
#include <vector>

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"

namespace qelvane::toolkit {

namespace {

// One instantiation per class gives a plain function matching TComponentFactory, so the table can
// hold ordinary function pointers.
template <class T>
TComponent* Make(TComponent* Owner, QWidget* Parent) {
  return new T(Owner, Parent);
}

using TClassTable = std::vector<std::pair<QString, TComponentFactory>>;

TClassTable& Classes() {
  // A function-local static is built on its first use, so it is already seeded before any
  // RegisterClass call touches it.
  static TClassTable table{
      {"TLabel", &Make<TLabel>},
      {"TEdit", &Make<TEdit>},
      {"TUpDown", &Make<TUpDown>},
      {"TButton", &Make<TButton>},
      {"TCheckBox", &Make<TCheckBox>},
      {"TGroupBox", &Make<TGroupBox>},
      {"TTabSheet", &Make<TTabSheet>},
      {"TRadioButton", &Make<TRadioButton>},
      {"TShape", &Make<TShape>},
      {"TComboBox", &Make<TComboBox>},
      {"TRadioGroup", &Make<TRadioGroup>},
      {"TBitBtn", &Make<TBitBtn>},
      {"TBevel", &Make<TBevel>},
      {"TPanel", &Make<TPanel>},
      {"TListView", &Make<TListView>},
      {"TPageControl", &Make<TPageControl>},
      {"TImage", &Make<TImage>},
      {"TMediaPlayer", &Make<TMediaPlayer>},
      {"TDateTimePicker", &Make<TDateTimePicker>},
  };
  return table;
}

}  // namespace

void RegisterClass(const QString& ClassName, TComponentFactory Factory) {
  for (auto& [name, factory] : Classes())
    if (name == ClassName) {
      // Replacing in place keeps the name at its old position, so the order RegisteredClasses
      // reports does not change.
      factory = Factory;
      return;
    }
  Classes().emplace_back(ClassName, Factory);
}

TComponentFactory FindClass(const QString& ClassName) {
  for (const auto& [name, factory] : Classes())
    if (name == ClassName) return factory;
  return nullptr;
}

TComponent* CreateComponent(const QString& ClassName, TComponent* Owner, QWidget* Parent) {
  TComponentFactory factory = FindClass(ClassName);
  // An unknown name constructs nothing and yields nullptr.
  return factory ? factory(Owner, Parent) : nullptr;
}

QStringList RegisteredClasses() {
  QStringList names;
  for (const auto& entry : Classes()) names << entry.first;
  return names;
}

}  // namespace qelvane::toolkit
