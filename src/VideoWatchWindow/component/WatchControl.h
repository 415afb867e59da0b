#pragma once
// TWatchControl: the watch control as a toolkit component, the class that layouts name
// "TVideoWatchWindow". Its stored properties by name, and its two alarm events handed to
// the user-interface thread in the order they were raised. The program registers it with
// the toolkit's class table at start-up (RegisterWatchControl), so the toolkit itself
// knows nothing of the watch control.
#include <atomic>
#include <cstdint>

#include "Controls.h"
#include "Persistent.h"
#include "VideoWatchWindow.h"

namespace qelvane {

class TWatchControl : public TVideoWatchWindow, public toolkit::TControl {
  Q_OBJECT
  Q_CLASSINFO("ClassName", "TVideoWatchWindow")
  Q_PROPERTY(int VideoRecDescriptionIndex READ VideoRecDescriptionIndex WRITE SetVideoRecDescriptionIndex)
  Q_PROPERTY(int AudioInputLineIndex READ AudioInputLineIndex WRITE SetAudioInputLineIndex)
  Q_PROPERTY(bool DisplayText READ DisplayText WRITE SetDisplayText)
  Q_PROPERTY(QString WatchState READ WatchStateText WRITE SetWatchStateText)
  Q_PROPERTY(int TakeCount READ TakeCount WRITE SetTakeCount)
  Q_PROPERTY(int CompressionQuality READ CompressionQuality WRITE SetCompressionQuality)
  Q_PROPERTY(QObject* BackPicture READ BackPictureObject)
  Q_PROPERTY(QString Text READ Text WRITE SetText)
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

 public:
  TWatchControl(toolkit::TComponent* AOwner, QWidget* Parent);
  // wsStop, wsPause, wsWatch, wsRecord, wsPlayFile, wsTake.
  QString WatchStateText() const;
  void SetWatchStateText(const QString& Value);
  toolkit::TPicture* BackPictureObject() const { return FBackPicture; }

  // The change rate at the moment the event now being delivered was raised: read it in
  // the OnVideoAlter and OnAlterChange handlers (FrameDifference has moved on by then).
  // Afterwards it keeps the rate of the last event delivered.
  double AlterRate() const { return FAlterRate; }
  // The way the visitor of the alarm now being delivered crossed the door zone, taken with
  // the rate; Unknown without a door direction.
  TDoorPassage AlterPassage() const { return FAlterPassage; }

  // The alarm events, run on the user-interface thread in the order raised. Events of a
  // watch run that has ended since (Stop, Pause, a new Play) are dropped.
  toolkit::TNotifyEvent OnVideoAlter;
  toolkit::TStateEvent OnAlterChange;
  // A snapshot was written, on the user-interface thread; dropped like the alarm events.
  std::function<void(const QString& File)> OnSnapshotWritten;

 private:
  void DeliverAlterChange(TAlterState State, double Rate, TDoorPassage Passage, uint64_t Run);
  void DeliverVideoAlter(double Rate, TDoorPassage Passage, uint64_t Run);

  toolkit::TPicture* FBackPicture;
  double FAlterRate = 0.0;  // user-interface thread
  TDoorPassage FAlterPassage = TDoorPassage::Unknown;  // user-interface thread
};

// Enters "TVideoWatchWindow" into the toolkit's class table. Idempotent.
void RegisterWatchControl();

}  // namespace qelvane
