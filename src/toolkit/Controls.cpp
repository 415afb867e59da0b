#include "Controls.h"

#include <QEvent>
#include <QFocusEvent>
#include <QMouseEvent>

#include <algorithm>

namespace qelvane::toolkit {

bool LeavesWithinWindow(Qt::FocusReason Reason) {
  return Reason != Qt::ActiveWindowFocusReason && Reason != Qt::PopupFocusReason && Reason != Qt::MenuBarFocusReason;
}

// One filter for all controls: turns mouse and focus input into the shared events.
class TControlFilter : public QObject {
 public:
  static TControlFilter& Instance() {
    static TControlFilter filter;
    return filter;
  }

  bool eventFilter(QObject* Watched, QEvent* Event) override {
    auto* c = dynamic_cast<TControl*>(Watched);
    if (!c || c->Loading()) return false;
    const int on = c->FInputEvents;
    switch (Event->type()) {
      case QEvent::MouseButtonPress:
        if ((on & TControl::ieMouseDown) && c->OnMouseDown) {
          auto* m = static_cast<QMouseEvent*>(Event);
          const QPoint p = m->position().toPoint();
          c->OnMouseDown(Watched, m->button(), m->modifiers(), p.x(), p.y());
        }
        break;
      case QEvent::MouseButtonRelease:
        if ((on & TControl::ieClick) && c->OnClick &&
            c->FWidget->rect().contains(static_cast<QMouseEvent*>(Event)->position().toPoint()))
          c->OnClick(Watched);
        break;
      case QEvent::MouseButtonDblClick:
        if ((on & TControl::ieDblClick) && c->OnDblClick) c->OnDblClick(Watched);
        break;
      case QEvent::FocusOut:
        // Only a move of the focus inside the window leaves the control: not a switch to
        // another window or application, nor a menu opening over it.
        if ((on & TControl::ieExit) && c->OnExit && LeavesWithinWindow(static_cast<QFocusEvent*>(Event)->reason()))
          c->OnExit(Watched);
        break;
      default:
        break;
    }
    return false;
  }
};

void TControl::InitControl(QWidget* Self, int InputEvents) {
  FWidget = Self;
  FInputEvents = InputEvents;
  if (InputEvents & ieClick) DefineClick();
  if (InputEvents & ieDblClick) DefineEvent(QStringLiteral("OnDblClick"), &OnDblClick);
  if (InputEvents & ieMouseDown) DefineEvent(QStringLiteral("OnMouseDown"), &OnMouseDown);
  if (InputEvents & ieExit) DefineEvent(QStringLiteral("OnExit"), &OnExit);
  if (InputEvents != ieNone) Self->installEventFilter(&TControlFilter::Instance());
  QWidget* parent = Self->parentWidget();
  if (!parent) return;
  if (IsGraphicControl()) {
    // Later painted controls still lie above earlier ones, but beneath windowed ones.
    for (QObject* o : parent->children()) {
      auto* sibling = qobject_cast<QWidget*>(o);
      auto* c = dynamic_cast<TComponent*>(o);
      if (sibling && sibling != Self && !(c && c->IsGraphicControl())) {
        Self->stackUnder(sibling);
        break;
      }
    }
  }
  if (parent->isVisible()) Self->show();
}

namespace {
std::vector<TForm*>& FormList() {
  static std::vector<TForm*> forms;
  return forms;
}
}  // namespace

TForm::TForm(QWidget* Parent) : QWidget(Parent), TControl(nullptr) {
  InitControl(this, ieClick | ieDblClick | ieMouseDown);
  FormList().push_back(this);
}

TForm::~TForm() { std::erase(FormList(), this); }

const std::vector<TForm*>& Forms() { return FormList(); }

TForm* FindForm(const QString& Name) {
  if (Name.isEmpty()) return nullptr;
  for (TForm* f : FormList())
    if (f->Name().compare(Name, Qt::CaseInsensitive) == 0) return f;
  return nullptr;
}

}  // namespace qelvane::toolkit
