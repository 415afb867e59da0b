#pragma once
// The watch control as a toolkit component: its stored properties by name, and its alarm
// events handed to the user-interface thread in the order they were raised.
#include "Controls.h"
#include "Persistent.h"
#include "VideoWatchWindow.h"

namespace qelvane::toolkit {

class TVideoWatchWindow : public ::qelvane::TVideoWatchWindow, public TControl {
  Q_OBJECT
  Q_PROPERTY(int VideoRecDescriptionIndex READ VideoRecDescriptionIndex WRITE SetVideoRecDescriptionIndex)
  Q_PROPERTY(int AudioInputLineIndex READ AudioInputLineIndex WRITE SetAudioInputLineIndex)
  Q_PROPERTY(bool DisplayText READ DisplayText WRITE SetDisplayText)
  Q_PROPERTY(QString WatchState READ WatchStateName WRITE SetWatchStateName)
  Q_PROPERTY(int TakeCount READ TakeCount WRITE SetTakeCount)
  Q_PROPERTY(int CompressionQuality READ CompressionQuality WRITE SetCompressionQuality)
  Q_PROPERTY(QObject* BackPicture READ BackPictureObject)
  Q_PROPERTY(QString Text READ Text WRITE SetText)
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

 public:
  TVideoWatchWindow(TComponent* AOwner, QWidget* Parent);
  // wsStop, wsPause, wsWatch, wsRecord, wsPlayFile, wsTake.
  QString WatchStateName() const;
  void SetWatchStateName(const QString& Value);
  TPicture* BackPictureObject() const { return FBackPicture; }

  // The alarm events, run on the user-interface thread.
  TNotifyEvent OnVideoAlter;
  TStateEvent OnAlterChange;

 private:
  TPicture* FBackPicture;
};

}  // namespace qelvane::toolkit
