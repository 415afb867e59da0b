// The alarm reaction and the live status indicator.
#include "VideoWatchWindow.h"
#include "WatchForm.h"

namespace qelvane {

// Half a second after a start or the end of an alarm cycle the indicator shows watching.
void TWatchForm::AlterStateTimerTimer(QObject*) {
  AlterStateTimer->SetEnabled(false);
  AlterStatePanel->Brush()->SetColor(QStringLiteral("clGreen"));
  AlterStateLabel->SetCaption(Message(18));
}

// The rest after a camera image adjustment is over: detection returns.
void TWatchForm::LockTimerTimer(QObject*) {
  LockTimer->SetEnabled(false);
  VW->SetEnabledWatch(true);
}

}  // namespace qelvane
