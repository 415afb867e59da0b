/*
 * Wraps the core watch window as a toolkit control. It registers its events by name, routes the
 * control's questions through the toolkit's dialogs, and copies the back picture into the window
 * on each change. It also maps the watch state to and from names, and forwards the core's alarm
 * callbacks to the user-interface thread as queued calls.
 */
#include "WatchControl.h"

#include <array>

#include "Dialogs.h"

namespace qelvane::toolkit {

namespace {
// Indexed by the numeric value of TWatchState, so the names must follow the enum's values 0 to 5
// in order.
const std::array<const char*, 6> kWatchStates{"wsStop", "wsPause", "wsWatch", "wsRecord", "wsPlayFile", "wsTake"};
}

TVideoWatchWindow::TVideoWatchWindow(TComponent* AOwner, QWidget* Parent)
    : ::qelvane::TVideoWatchWindow(Parent), TControl(AOwner), FBackPicture(new TPicture(true, this)) {
  InitControl(this, ieNone);
  DefineEvent(QStringLiteral("OnClick"), &(this->::qelvane::TVideoWatchWindow::OnClick));
  DefineEvent(QStringLiteral("OnDblClick"), &(this->::qelvane::TVideoWatchWindow::OnDblClick));
  DefineEvent(QStringLiteral("OnMouseDown"), &(this->::qelvane::TVideoWatchWindow::OnMouseDown));
  DefineEvent(QStringLiteral("OnVideoAlter"), &OnVideoAlter);
  DefineEvent(QStringLiteral("OnAlterChange"), &OnAlterChange);
  // The control's own questions go through the toolkit's dialogs, so tests can answer them.
  Confirm = [this](const QString& Caption, const QString& Text) {
    return Dialogs().MessageBox(this, Text, Caption, TMsgButtons::OkCancel, TMsgIcon::Question) == TModalResult::Ok;
  };
  Notice = [this](const QString& Caption, const QString& Text) {
    Dialogs().MessageBox(this, Text, Caption, TMsgButtons::OkCancel, TMsgIcon::Question);
  };
  connect(FBackPicture, &TPicture::Changed, this, [this] { SetBackPicture(FBackPicture->Image()); });
  // Raised on the streaming thread; queued calls keep their order.
  FAlterChangeEvent = [this](TAlterState State) {
    // Queued onto the control's own thread; State is captured by value because the call runs
    // later, and OnAlterChange is tested when the call runs, not when the core raised it.
    QMetaObject::invokeMethod(
        this,
        [this, State] {
          if (OnAlterChange) OnAlterChange(State);
        },
        Qt::QueuedConnection);
  };
  FVideoAlterEvent = [this](TDetectionCore&) {
    // The core passed by reference is not captured, so nothing of it is touched after the
    // streaming thread moves on.
    QMetaObject::invokeMethod(this, [this] { Notify(OnVideoAlter); }, Qt::QueuedConnection);
  };
}

QString TVideoWatchWindow::WatchStateName() const {
  // at() throws std::out_of_range for a state beyond the table's six names instead of reading past
  // it.
  return QString::fromLatin1(kWatchStates.at(static_cast<size_t>(WatchState())));
}

void TVideoWatchWindow::SetWatchStateName(const QString& Value) {
  // Exact, case-sensitive match; a name not in the table leaves the watch state as it was.
  for (size_t i = 0; i < kWatchStates.size(); ++i)
    if (Value == QLatin1String(kWatchStates[i])) SetWatchState(static_cast<TWatchState>(i));
}

}  // namespace qelvane::toolkit
