#pragma once
// TComponent: the named, owned part of every toolkit object. The owner (who frees it and
// finds it by name) is distinct from the visual parent; owned components keep their order.
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <variant>
#include <vector>

class QWidget;

namespace qelvane::toolkit {

using TNotifyEvent = std::function<void(QObject* Sender)>;
using TChangingEvent = std::function<void(QObject* Sender, bool& AllowChange)>;
using TMouseEvent =
    std::function<void(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)>;
// The watch control's state event carries no sender; the state is passed as its number.
using TStateEvent = std::function<void(int State)>;

// Where a named event of a component stores its handler.
using TEventSlot = std::variant<TNotifyEvent*, TChangingEvent*, TMouseEvent*, TStateEvent*>;

class TComponent {
 public:
  explicit TComponent(TComponent* AOwner);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  // The QObject that carries this component's published properties.
  virtual QObject* Object() = 0;
  // The class name as layouts name it ("TLabel"): the class's own name without its
  // namespace, or the name its Q_CLASSINFO("ClassName", …) gives.
  QString ClassName();

  QString Name() const { return FName; }
  void SetName(const QString& Value);
  int Tag() const { return FTag; }
  void SetTag(int Value) { FTag = Value; }

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int Index) const { return FComponents.at(static_cast<size_t>(Index)); }
  // Position in the owner's list, -1 without owner.
  int ComponentIndex() const;
  // An owned component by name, compared without regard to case; nullptr if none.
  TComponent* FindComponent(const QString& AName) const;

  // While loading, property changes raise no events; Loaded ends it and lets the
  // component finish its own set-up.
  bool Loading() const { return FLoading; }
  void BeginLoading() { FLoading = true; }
  virtual void Loaded() { FLoading = false; }
  // True once this component, or its owner, is being freed: it raises no events then.
  bool Destroying() const { return FDestroying; }

  // What the user set (a host, a command, a number of days) rather than words: language
  // files neither write nor set such a component's values ("Text", "State"), only its
  // "Caption" and "Hint", so that no file can plant a command or a host.
  bool HoldsUserValues() const { return FHoldsUserValues; }
  void SetHoldsUserValues(bool Value) { FHoldsUserValues = Value; }

  // Controls painted on their parent (labels, shapes, bevels, images) lie beneath
  // controls with windows of their own.
  virtual bool IsGraphicControl() const { return false; }

  QStringList EventNames() const;
  // The handler slot of an event by its name (case-insensitive); nullptr if none.
  TEventSlot* Event(const QString& EventName);

 protected:
  void DefineEvent(const QString& EventName, TEventSlot Slot);
  // Runs a notify handler unless loading.
  void Notify(const TNotifyEvent& Handler);

 private:
  QString FName;
  int FTag = 0;
  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  std::vector<std::pair<QString, TEventSlot>> FEvents;
  bool FLoading = false;
  bool FDestroying = false;
  bool FHoldsUserValues = false;
};

// The component part of an object, or nullptr.
TComponent* AsComponent(QObject* Object);

// The focused control of the window that holds Form: the nearest component at or above
// the widget that has the focus, or nullptr.
QWidget* ActiveControl(QWidget* Form);

}  // namespace qelvane::toolkit
