#pragma once
// TWatchControl: the watch control as a toolkit component, the class that layouts name
// "TVideoWatchWindow". Its stored properties by name, and its two alarm events handed to
// the user-interface thread in the order they were raised. The program registers it with
// the toolkit's class table at start-up (RegisterWatchControl), so the toolkit itself
// knows nothing of the watch control.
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

 public:
  TWatchControl(toolkit::TComponent* AOwner, QWidget* Parent);
  // wsStop, wsPause, wsWatch, wsRecord, wsPlayFile, wsTake.
  QString WatchStateText() const;
  void SetWatchStateText(const QString& Value);
  toolkit::TPicture* BackPictureObject() const { return FBackPicture; }

  // The alarm events, run on the user-interface thread in the order raised.
  toolkit::TNotifyEvent OnVideoAlter;
  toolkit::TStateEvent OnAlterChange;

 private:
  toolkit::TPicture* FBackPicture;
};

// Enters "TVideoWatchWindow" into the toolkit's class table. Idempotent.
void RegisterWatchControl();

}  // namespace qelvane
