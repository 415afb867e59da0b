/*
 * Wraps the watch window as a toolkit control: the constructor binds the event names, routes the
 * control's questions through the toolkit dialogs, and sets the core's callbacks. Callbacks raised
 * on the streaming thread capture the rate, passage and watch run there and queue a call to this
 * object. The Deliver methods then drop any call whose run no longer matches WatchRun(), so alarms
 * of an ended run never reach the handlers.
 */
#include "WatchControl.h"

#include "Dialogs.h"
#include "Registry.h"

namespace qelvane {

using namespace toolkit;

TWatchControl::TWatchControl(TComponent* AOwner, QWidget* Parent)
    : TVideoWatchWindow(Parent), TControl(AOwner), FBackPicture(new TPicture(true, this)) {
  InitControl(this, ieNone);
  DefineEvent(QStringLiteral("OnClick"), &(this->TVideoWatchWindow::OnClick));
  DefineEvent(QStringLiteral("OnDblClick"), &(this->TVideoWatchWindow::OnDblClick));
  DefineEvent(QStringLiteral("OnMouseDown"), &(this->TVideoWatchWindow::OnMouseDown));
  DefineEvent(QStringLiteral("OnVideoAlter"), &OnVideoAlter);
  DefineEvent(QStringLiteral("OnAlterChange"), &OnAlterChange);
  // The control's own questions go through the toolkit's dialogs, so tests can answer them.
  Confirm = [this](const QString& Caption, const QString& Text) {
    return Dialogs().MessageBox(this, Text, Caption, TMsgButtons::OkCancel, TMsgIcon::Question) == TModalResult::Ok;
  };
  Notice = [this](const QString& Caption, const QString& Text) {
    Dialogs().MessageBox(this, Text, Caption, TMsgButtons::OkCancel, TMsgIcon::Question);
  };
  // The window shows the picture anew each time its Changed signal fires.
  connect(FBackPicture, &TPicture::Changed, this, [this] { SetBackPicture(FBackPicture->Image()); });
  // Raised on the streaming thread: the rate, the passage and the run are taken there, with
  // the event; queued calls to one object keep their order.
  FAlterChangeEvent = [this](TAlterState State) {
    const double rate = FrameDifference();
    const TDoorPassage passage = Core().Passage();
    const uint64_t run = WatchRun();
    QMetaObject::invokeMethod(
        this, [this, State, rate, passage, run] { DeliverAlterChange(State, rate, passage, run); },
        Qt::QueuedConnection);
  };
  FVideoAlterEvent = [this](TDetectionCore& Core) {
    const double rate = FrameDifference();
    const TDoorPassage passage = Core.Passage();
    const uint64_t run = WatchRun();
    QMetaObject::invokeMethod(
        this, [this, rate, passage, run] { DeliverVideoAlter(rate, passage, run); }, Qt::QueuedConnection);
  };
  Core().FSnapshotWrittenEvent = [this](const std::string& File) {
    const uint64_t run = WatchRun();
    QMetaObject::invokeMethod(
        this,
        [this, file = QString::fromStdString(File), run] {
          // The run is compared on the user-interface thread, when the queued call runs, not when
          // the snapshot was written.
          if (run == WatchRun() && OnSnapshotWritten) OnSnapshotWritten(file);
        },
        Qt::QueuedConnection);
  };
}

void TWatchControl::DeliverAlterChange(TAlterState State, double Rate, TDoorPassage Passage, uint64_t Run) {
  if (Run != WatchRun()) return;
  FAlterRate = Rate;
  FAlterPassage = Passage;
  // The rate and passage are stored even while loading or destroying; only the handler call is
  // held back.
  if (OnAlterChange && !Loading() && !Destroying()) OnAlterChange(State);
}

// With no handler bound, the alarm plays the control's own sound file, as the control
// alone does (message 5441).
void TWatchControl::DeliverVideoAlter(double Rate, TDoorPassage Passage, uint64_t Run) {
  if (Run != WatchRun()) return;
  FAlterRate = Rate;
  FAlterPassage = Passage;
  if (OnVideoAlter) Notify(OnVideoAlter);
  else PlayAlterSound();
}

QString TWatchControl::WatchStateText() const { return QString::fromLatin1(WatchStateName(WatchState())); }

void TWatchControl::SetWatchStateText(const QString& Value) {
  // Each of the six names is compared; text that matches none leaves the state unchanged.
  for (TWatchState s : {wsStop, wsPause, wsWatch, wsRecord, wsPlayFile, wsTake})
    if (Value == QLatin1String(WatchStateName(s))) SetWatchState(s);
}

void RegisterWatchControl() {
  // The factory makes a TWatchControl whenever the toolkit creates the class named
  // "TVideoWatchWindow".
  RegisterClass(QStringLiteral("TVideoWatchWindow"),
                [](TComponent* Owner, QWidget* Parent) -> TComponent* { return new TWatchControl(Owner, Parent); });
}

}  // namespace qelvane
