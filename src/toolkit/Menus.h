#pragma once
// A pop-up menu and its items. Items are owned by the window like any component, so they
// are found by name; the menu only shows them.
#include <QAction>
#include <QMenu>
#include <QObject>

#include <memory>

#include "Component.h"

namespace qelvane::toolkit {

class TMenuItem : public QObject, public TComponent {
  Q_OBJECT
  // "-" makes the item a separator line.
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)

 public:
  explicit TMenuItem(TComponent* AOwner);
  QObject* Object() override { return this; }
  QAction* Action() const { return FAction; }
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& Value);
  QString Hint() const { return FAction->statusTip(); }
  void SetHint(const QString& Value) { FAction->setStatusTip(Value); }
  bool Enabled() const { return FAction->isEnabled(); }
  void SetEnabled(bool Value) { FAction->setEnabled(Value); }
  bool Checked() const { return FAction->isChecked(); }
  void SetChecked(bool Value);
  // Appends a sub-item: this item then opens a menu of its sub-items. Each stays owned by
  // its own owner.
  void Add(TMenuItem* Item);
  // The menu of the sub-items; null before the first is added.
  QMenu* SubMenu() const { return FSubMenu.get(); }

  TNotifyEvent OnClick;

 private:
  QAction* FAction;
  QString FCaption;
  std::unique_ptr<QMenu> FSubMenu;
};

class TPopupMenu : public QObject, public TComponent {
  Q_OBJECT

 public:
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;
  QObject* Object() override { return this; }
  // Appends an item to the menu; the item stays owned by its own owner.
  void Add(TMenuItem* Item);
  QMenu* Menu() const { return FMenu.get(); }

 private:
  std::unique_ptr<QMenu> FMenu;
};

}  // namespace qelvane::toolkit
