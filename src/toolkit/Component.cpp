#include "Component.h"

#include <QMetaClassInfo>

#include <QApplication>
#include <QWidget>

#include <algorithm>

namespace qelvane::toolkit {

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner) {
  if (FOwner) FOwner->FComponents.push_back(this);
}

TComponent::~TComponent() {
  // While a window goes, its controls raise no events: a handler would meet controls
  // already freed.
  FDestroying = true;
  for (TComponent* c : FComponents) c->FDestroying = true;
  // An owner frees what it owns, last first; each removes itself from this list.
  while (!FComponents.empty()) delete FComponents.back();
  if (FOwner) {
    auto& list = FOwner->FComponents;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

QString TComponent::ClassName() {
  // A class may carry the name that layouts give it (the watch control's adapter does).
  const QMetaObject* meta = Object()->metaObject();
  const int info = meta->indexOfClassInfo("ClassName");
  if (info >= 0) return QString::fromLatin1(meta->classInfo(info).value());
  QString name = QString::fromLatin1(meta->className());
  return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

void TComponent::SetName(const QString& Value) {
  FName = Value;
  Object()->setObjectName(Value);
}

int TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  const auto& list = FOwner->FComponents;
  return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

TComponent* TComponent::FindComponent(const QString& AName) const {
  if (AName.isEmpty()) return nullptr;
  for (TComponent* c : FComponents)
    if (c->FName.compare(AName, Qt::CaseInsensitive) == 0) return c;
  return nullptr;
}

QStringList TComponent::EventNames() const {
  QStringList names;
  for (const auto& e : FEvents) names << e.first;
  return names;
}

TEventSlot* TComponent::Event(const QString& EventName) {
  for (auto& e : FEvents)
    if (e.first.compare(EventName, Qt::CaseInsensitive) == 0) return &e.second;
  return nullptr;
}

void TComponent::DefineEvent(const QString& EventName, TEventSlot Slot) { FEvents.emplace_back(EventName, Slot); }

void TComponent::Notify(const TNotifyEvent& Handler) {
  if (Handler && !FLoading && !FDestroying) Handler(Object());
}

TComponent* AsComponent(QObject* Object) { return dynamic_cast<TComponent*>(Object); }

QWidget* ActiveControl(QWidget* Form) {
  if (!Form) return nullptr;
  QWidget* focus = QApplication::focusWidget();
  if (!focus || focus->window() != Form->window()) focus = Form->window()->focusWidget();
  for (QWidget* w = focus; w; w = w->parentWidget())
    if (AsComponent(w)) return w == Form->window() ? nullptr : w;
  return nullptr;
}

}  // namespace qelvane::toolkit
