#include "Registry.h"

#include <array>
#include <utility>

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"
#include "WatchControl.h"

namespace qelvane::toolkit {

namespace {

template <class T>
TComponent* Make(TComponent* Owner, QWidget* Parent) {
  return new T(Owner, Parent);
}

const std::array<std::pair<const char*, TComponentFactory>, 19> kClasses{{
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
    {"TVideoWatchWindow", &Make<TVideoWatchWindow>},
}};

}  // namespace

TComponentFactory FindClass(const QString& ClassName) {
  for (const auto& [name, factory] : kClasses)
    if (ClassName == QLatin1String(name)) return factory;
  return nullptr;
}

TComponent* CreateComponent(const QString& ClassName, TComponent* Owner, QWidget* Parent) {
  TComponentFactory factory = FindClass(ClassName);
  return factory ? factory(Owner, Parent) : nullptr;
}

QStringList RegisteredClasses() {
  QStringList names;
  for (const auto& entry : kClasses) names << QString::fromLatin1(entry.first);
  return names;
}

}  // namespace qelvane::toolkit
