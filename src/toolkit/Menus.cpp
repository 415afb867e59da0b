/*
 * Builds menus from toolkit menu items, each backed by its own QAction that raises OnClick when
 * triggered. Sub-items and pop-up menus hold only the items' actions. Each submenu is created the
 * first time a sub-item is added and is owned by its item.
 */
#include "Menus.h"

namespace qelvane::toolkit {

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), FAction(new QAction(this)) {
  DefineEvent(QStringLiteral("OnClick"), &OnClick);
  connect(FAction, &QAction::triggered, this, [this] { Notify(OnClick); });
}

// A separator keeps its "-" as its caption only: a menu would draw the text beside the line.
void TMenuItem::SetCaption(const QString& Value) {
  FCaption = Value;
  // Caption still reads back "-" because FCaption keeps the value as given.
  const bool separator = Value == QLatin1String("-");
  FAction->setSeparator(separator);
  FAction->setText(separator ? QString() : Value);
}

void TMenuItem::SetChecked(bool Value) {
  // Checking an item makes it checkable. Unchecking it keeps it checkable.
  FAction->setCheckable(FAction->isCheckable() || Value);
  FAction->setChecked(Value);
}

void TMenuItem::Add(TMenuItem* Item) {
  if (!FSubMenu) {
    // The submenu has no Qt parent; the unique_ptr owns it.
    FSubMenu = std::make_unique<QMenu>();
    FAction->setMenu(FSubMenu.get());
  }
  FSubMenu->addAction(Item->Action());
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner), FMenu(std::make_unique<QMenu>()) {}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Add(TMenuItem* Item) { FMenu->addAction(Item->Action()); }

}  // namespace qelvane::toolkit
