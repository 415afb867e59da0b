#pragma once
// TControl: the component part of a widget, with the mouse and focus events that many
// control kinds share; TForm: a window that owns its controls.
#include <QWidget>

#include <vector>

#include "Component.h"

namespace qelvane::toolkit {

// Whether a focus lost for Reason leaves the control for another of its window: not a
// switch to another window or application, nor a menu opening over it.
bool LeavesWithinWindow(Qt::FocusReason Reason);

class TControl : public TComponent {
 public:
  QObject* Object() override { return FWidget; }
  QWidget* Widget() const { return FWidget; }

  TNotifyEvent OnClick, OnDblClick, OnExit;
  TMouseEvent OnMouseDown;

 protected:
  // Which of the shared events a control kind raises from mouse and focus input.
  enum TInputEvents { ieNone = 0, ieClick = 1, ieDblClick = 2, ieMouseDown = 4, ieExit = 8 };
  explicit TControl(TComponent* AOwner) : TComponent(AOwner) {}
  // Called by each control's constructor once the widget exists: defines the shared
  // events it raises, stacks painted controls beneath windowed siblings, and shows it
  // when its parent already shows.
  void InitControl(QWidget* Self, int InputEvents);
  // Defines OnClick without raising it from mouse input (buttons raise it themselves).
  void DefineClick() { DefineEvent(QStringLiteral("OnClick"), &OnClick); }

 private:
  friend class TControlFilter;
  QWidget* FWidget = nullptr;
  int FInputEvents = ieNone;
};

class TForm : public QWidget, public TControl {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

 public:
  explicit TForm(QWidget* Parent = nullptr);
  ~TForm() override;
  QString Caption() const { return windowTitle(); }
  void SetCaption(const QString& Value) { setWindowTitle(Value); }
  // The focused control of this window (see ActiveControl()).
  QWidget* ActiveControl() { return toolkit::ActiveControl(this); }
};

// The application's windows, in the order they were created; each joins at creation and
// leaves when it is freed.
const std::vector<TForm*>& Forms();
// A window of the application by name, compared without regard to case; nullptr if none.
TForm* FindForm(const QString& Name);

}  // namespace qelvane::toolkit
