#pragma once
// TVideoWatchWindow, the watch control: a live preview whose frames feed the motion
// detection, alarm cycles timed by a 100 ms tick, device and format choice, recording.
// Everything here runs on the user-interface thread except the frame handler and the
// state machine step, which run on the graph's streaming thread.
#include <QEvent>
#include <QImage>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "CameraControls.h"
#include "CaptureGraph.h"
#include "DetectionCore.h"
#include "WatchCore.h"
#include "WatchSession.h"
#include "VideoWindow.h"
#include "WavePlayer.h"

namespace qelvane {

using TNotifyEvent = std::function<void(QObject* Sender)>;
using TMouseEvent =
    std::function<void(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y)>;

// Window message 5441, which the control posts to itself to play its alter sound on the
// user-interface thread, as the Qt event type of the same number. The number is registered
// with Qt once, as the program starts, so that no event type registered elsewhere can take it.
extern const QEvent::Type kPlayAlterSoundEvent;

// A view over one watch session: the live picture, its overlay, the control's properties
// and events as the main window uses them. The session drives capture, analysis, bursts and
// cameras that come and go; what the control shows and plays hears from it as a listener.
class TVideoWatchWindow : public QWidget, private IWatchSessionEvents {
  // First, so the event references below can be bound to its core; the destructor ends
  // its graph before any other member goes.
  TWatchSession FSession;

 public:
  explicit TVideoWatchWindow(QWidget* Sender = nullptr);
  ~TVideoWatchWindow() override;

  // ---- Operations ----
  void Play(bool IsRecord);
  void PlayFile(const QString& FileName, bool doRepaint);
  bool Stop();
  bool Pause();
  bool PlayNext();
  void Back();
  void Next();
  void First();
  void Last();
  void SetPosition(int64_t Pos);
  void SetSpeed(double Speed);
  QString AlterRecordFile() const { return FAlterRecordFile; }
  QString PlayFilename() const { return FPlayFilename; }
  QSize GetSize();
  int GetVideoInputDeviceList(QStringList* List);
  int GetAudioInputDeviceList(QStringList* List);
  int GetVideoCompressorList(QStringList* List);
  int GetAudioCompressorList(QStringList* List);
  int GetVideoDescription(QStringList* List);
  int GetAudioDescription(QStringList* List);
  int GetAudioInputLineList(QStringList* List);
  void SetAudioInputLine();
  // A copy of frame buffer A (the newest analysed frame, or the back picture while stopped).
  QImage GetVideoBitmap() const;
  void TimerTick();

  // ---- Camera image controls, on the watched (else the chosen) camera's device node ----
  void SetVideoProcAmpProperty(tagVideoProcAmpProperty prop, tagVideoProcAmpFlags flags, int32_t val);
  void GetVideoProcAmpProperty(tagVideoProcAmpProperty prop, tagVideoProcAmpFlags& flags, int32_t& val);
  void GetVideoProcAmpPropertyRange(tagVideoProcAmpProperty prop, int32_t& pMin, int32_t& pMax,
                                    int32_t& pSteppingDelta, int32_t& pDefault, tagVideoProcAmpFlags& pCapsFlags);
  void SetVideoCameraControlProperty(tagCameraControlProperty CameraControlProperty, tagCameraControlFlags flags,
                                     int32_t val);
  void GetVideoCameraControlProperty(tagCameraControlProperty prop, tagCameraControlFlags& flags, int32_t& val);
  void GetVideoCameraControlPropertyRange(tagCameraControlProperty prop, int32_t& pMin, int32_t& pMax,
                                          int32_t& pSteppingDelta, int32_t& pDefault, int32_t& pCapsFlags);
  // Runs `Call` with the image controls of the watched (else the chosen) camera; not at
  // all when that camera offers none. The six calls above are this in the control's forms.
  void UseCameraControls(const std::function<void(TCameraControls& Controls)>& Call);
  // Opens a camera's device node for the image controls; tests put a fake device here.
  TV4l2DeviceOpener OpenCameraDevice = OpenV4l2Device;
  // How often a watched camera's device node has been opened for the image controls: a
  // value set before the latest opening may not be on the device now open (another
  // camera, or the same one plugged in again).
  uint64_t CameraDeviceOpenings() const { return FCameraDeviceOpenings; }

  // ---- Properties ----
  int VideoInputDeviceIndex() const { return FVideoInputDeviceIndex; }
  void SetVideoInputDeviceIndex(int Value);
  int AudioInputDeviceIndex() const { return FAudioInputDeviceIndex; }
  void SetAudioInputDeviceIndex(int Value);
  int VideoDescriptionIndex() const { return FVideoDescriptionIndex; }
  void SetVideoDescriptionIndex(int Value);
  int AudioDescriptionIndex() const { return FAudioDescriptionIndex; }
  void SetAudioDescriptionIndex(int Value);
  int VideoRecDescriptionIndex() const { return FVideoRecDescriptionIndex; }
  void SetVideoRecDescriptionIndex(int Value);
  int VideoCompressorIndex() const { return FVideoCompressorIndex; }
  void SetVideoCompressorIndex(int Value);
  int AudioCompressorIndex() const { return FAudioCompressorIndex; }
  void SetAudioCompressorIndex(int Value);
  int AudioInputLineIndex() const { return FAudioInputLineIndex; }
  void SetAudioInputLineIndex(int Value);
  int AudioVolume() const { return FAudioVolume; }
  void SetAudioVolume(int Value);
  QString RecordFile() const { return QString::fromStdString(Core().RecordFile()); }
  void SetRecordFile(const QString& Value) { Core().SetRecordFile(Value.toStdString()); }
  QImage BackPicture() const { return FPicture; }
  void SetBackPicture(const QImage& Value);
  bool KeepAspectRatio() const { return FKeepAspectRatio; }
  void SetKeepAspectRatio(bool Value);
  QString Text() const { return QString::fromStdString(Core().Text()); }
  void SetText(const QString& Value) { Core().SetText(Value.toStdString()); }
  QString Caption() const { return QString::fromStdString(Core().Caption()); }
  void SetCaption(const QString& Value) { Core().SetCaption(Value.toStdString()); }
  bool DisplayText() const { return FDisplayText; }
  void SetDisplayText(bool Value) { FDisplayText = Value; }
  // The detection core's properties, as the control has them.
  int SamplingFrameDistance() const { return Core().SamplingFrameDistance(); }
  void SetSamplingFrameDistance(int Value) { Core().SetSamplingFrameDistance(Value); }
  int SamplingDistanceX() const { return Core().SamplingDistanceX(); }
  void SetSamplingDistanceX(int Value) { Core().SetSamplingDistanceX(Value); }
  int SamplingDistanceY() const { return Core().SamplingDistanceY(); }
  void SetSamplingDistanceY(int Value) { Core().SetSamplingDistanceY(Value); }
  int SamplingColorFluctuate() const { return Core().SamplingColorFluctuate(); }
  void SetSamplingColorFluctuate(int Value) { Core().SetSamplingColorFluctuate(Value); }
  int VideoAlterLimen() const { return Core().VideoAlterLimen(); }
  void SetVideoAlterLimen(int Value) { Core().SetVideoAlterLimen(Value); }
  int AlterTriggerTime() const { return Core().AlterTriggerTime(); }
  void SetAlterTriggerTime(int Value) { Core().SetAlterTriggerTime(Value); }
  int AlterDistanceTime() const { return Core().AlterDistanceTime(); }
  void SetAlterDistanceTime(int Value) { Core().SetAlterDistanceTime(Value); }
  int AlterLockedTime() const { return Core().AlterLockedTime(); }
  void SetAlterLockedTime(int Value) { Core().SetAlterLockedTime(Value); }
  bool EnabledWatch() const { return Core().EnabledWatch(); }
  void SetEnabledWatch(bool Value) { Core().SetEnabledWatch(Value); }
  bool EnabledLearn() const { return Core().EnabledLearn(); }
  void SetEnabledLearn(bool Value) { Core().SetEnabledLearn(Value); }
  const TBitmap& LearnMap() const { return Core().LearnMap(); }
  double FrameDifference() const { return Core().FrameDifference(); }
  TWatchState WatchState() const { return Core().WatchState(); }
  // Writing it changes no graph.
  void SetWatchState(TWatchState Value) { Core().SetWatchState(Value); }
  bool AlterTake() const { return Core().AlterTake(); }
  void SetAlterTake(bool Value) { Core().SetAlterTake(Value); }
  bool AlterRecord() const { return Core().AlterRecord(); }
  void SetAlterRecord(bool Value) { Core().SetAlterRecord(Value); }
  int TakeCount() const { return Core().TakeCount(); }
  void SetTakeCount(int Value) { Core().SetTakeCount(Value); }
  int TakeTime() const { return Core().TakeTime(); }
  void SetTakeTime(int Value) { Core().SetTakeTime(Value); }
  int CompressionQuality() const { return Core().CompressionQuality(); }
  void SetCompressionQuality(int Value) { Core().SetCompressionQuality(Value); }
  void StartTake() { Core().StartTake(); }
  void StopTake() { Core().StopTake(); }
  QString AlterSoundFileName() const { return FAlterSoundFileName; }
  void SetAlterSoundFileName(const QString& Value) { FAlterSoundFileName = Value; }
  int RecordTime() const { return FRecordTime; }
  void SetRecordTime(int Value) { FRecordTime = Value; }
  bool RecordTimeEnabled() const { return FRecordTimeEnabled; }
  void SetRecordTimeEnabled(bool Value) { FRecordTimeEnabled = Value; }
  bool TimerEnabled() const { return FTimer.isActive(); }
  // How the latest alter sound went (for hosts and tests).
  TWaveOutcome AlterSoundOutcome() const { return FSoundPlayer.Outcome(); }
  // The text of the latest error the running graph reported (a camera that vanished).
  QString LastGraphError() const { return FLastGraphError; }

  // ---- The door zone and the light-switch guard (none and 0: as designed) ----
  // Sets the zone when it passes CheckZone on the size of the frames coming now (while
  // nothing runs, only its own values are checked) and the sampling distances; returns the
  // check. Setting and clearing restart learning. The zone shows as an outline on the live
  // picture.
  TZoneCheck SetDetectionZone(const TDetectionZone& zone);
  // The sample points the zone holds on the frames coming now with the sampling distances
  // in use; −1 while no frames come or when the zone is malformed.
  long long ZoneSamplePoints(const TDetectionZone& zone) const;
  // The size of the frames coming now; empty while none come.
  QSize FrameSize() const;
  void ClearDetectionZone();
  std::optional<TDetectionZone> DetectionZone() const { return Core().DetectionZone(); }
  int LightGuard() const { return Core().LightGuard(); }
  void SetLightGuard(int percent) { Core().SetLightGuard(percent); }
  // The way a person coming in moves in the picture: each alarm's passage is decided by it
  // (TDetectionCore::Passage) and it shows as an arrow inside the zone's outline, while
  // there is a zone.
  void SetEntryDirection(TEntryDirection direction);
  TEntryDirection EntryDirection() const { return Core().EntryDirection(); }

  // ---- The change heat and a zone proposed from it, on the preview only ----
  // Paints the detection core's change heat over the live picture, taken again every
  // kHeatRefreshMs rather than with every frame: it changes slowly.
  static constexpr int kHeatRefreshMs = 1000;
  void SetShowChangeHeat(bool Value);
  bool ShowChangeHeat() const { return FHeatTimer.isActive(); }
  // A zone proposed to the user: a dashed outline with a caption, until cleared. Taking it
  // is the host's, with SetDetectionZone.
  void ShowProposedZone(const TDetectionZone& zone, const QString& caption);
  void ClearProposedZone();
  std::optional<TDetectionZone> ProposedZone() const;

  // ---- Events ----
  TNotifyEvent OnClick, OnDblClick, OnResize;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  // The user dragged a rectangle on the live picture: as fractions of the picture (the
  // bars beside it left out). The control does not take it up itself: the host checks it,
  // sets it with SetDetectionZone, keeps it and says why when it is refused.
  std::function<void(const TDetectionZone& zone)> OnDetectionZoneDrawn;
  // On the user-interface thread, once for each light switched on or off (the frames the
  // guard took less than half a second apart), with the raw rate of the first of them.
  std::function<void(double RawRate)> OnLightChange;
  // On the user-interface thread: the zone holds no sample point on the frames and the
  // sampling distances of this run, told at its first frame and at each change of them
  // that leaves it none. Nothing in the zone is seen until it is drawn again.
  std::function<void()> OnZoneWithoutPoint;
  // The context menu was asked for on the picture, at this position on the screen.
  std::function<void(const QPoint& GlobalPos)> OnContextMenu;
  // OnAlterChange and OnVideoAlter: the detection core's two alarm events, assigned before
  // frames flow; they are called on the streaming thread.
  TAlterChangeEvent& FAlterChangeEvent;
  TVideoAlterEvent& FVideoAlterEvent;

  // The camera of a watch run went away (an error of its graph, or the device monitor
  // reporting it removed): the control has stopped; the text is the platform's error or
  // the camera's name. The control waits for the camera to return.
  std::function<void(const QString& Text)> OnCameraLost;
  // The lost camera came back and watching runs again in the format it had.
  std::function<void(const QString& Name)> OnCameraBack;
  // A video source was plugged in (after the control's own handling of it).
  std::function<void(const QString& Name)> OnCameraAdded;
  // A recording could not be written: it has ended and watching goes on without it.
  std::function<void(const QString& Text)> OnRecordFailed;
  // Snapshots began to fail: raised once at the first failure after one was written.
  std::function<void(const QString& Text)> OnSnapshotsFailing;

  // Starts noticing cameras that are plugged in and out (started by Play as well).
  void WatchDevices();
  // Whether a camera lost while watching is awaited.
  bool AwaitingCamera() const { return FSession.AwaitingCamera(); }

  // Message boxes of the setters: a confirmation returns true for OK; a notice's answer
  // is ignored. Replaceable so that hosts and tests can answer them.
  std::function<bool(const QString& Caption, const QString& Text)> Confirm;
  std::function<void(const QString& Caption, const QString& Text)> Notice;

  // The session the control shows: its graph, detection core, device watch and run count.
  TWatchSession& Session() { return FSession; }
  const TWatchSession& Session() const { return FSession; }
  TWatchCore& Core() { return FSession.Core(); }
  const TWatchCore& Core() const { return FSession.Core(); }

  // Public fields.
  bool IsSelect = false;
  TVideoWindow* FVideoWindow = nullptr;
  TVMRBitmap FVMRBitmap;

  // Counts the starts and ends of watching and playing (Play, PlayFile, Pause, Stop): an
  // event raised by the graph of one run can be told from those of the next. Read on any
  // thread; it changes only once the graph's streaming thread has let go.
  uint64_t WatchRun() const { return FSession.WatchRun(); }

 protected:
  bool event(QEvent* e) override;
  // The alarm's recording, while watching.
  void StartAlterRecord();
  // Folder and stem of `RecordFile`, the stamp and ".avi".
  std::string AlterRecordFileName(const std::string& stamp) const;
  void CheckPlaybackEnd();
  void Seek(const std::function<int64_t(const TCaptureGraph::TPositions&)>& target);
  void PlayAlterSound();
  void VideoWindowPaint(QPainter& painter);
  void DrawOverlay();
  int FontSizeForWidth() const;

 private:
  // What the session tells: the preview's frames and the runs it ended or resumed.
  void SessionFrame(const TFramePtr& frame) override;
  void SessionGraphError(const std::string& text) override;
  void SessionEnded(const std::string& text) override;
  void SessionCameraLost(const std::string& text) override;
  void SessionCameraBack(const std::string& name, int deviceIndex) override;
  void SessionCameraAdded(const std::string& name) override;
  void SessionRecordFailed(const std::string& text) override;
  void SessionSnapshotsFailing(const std::string& text) override;
  void SessionAlterSound() override;
  void SessionAlterRecord() override;
  // The control's side of the end of a run: no picture, stopped, the plain caption.
  void EndRunView();
  // The watched camera's device node, held open for the image controls while it is
  // watched: the node `previous` when the camera's is the same (a restart in another
  // format), else a new opening.
  struct TCameraDevice {
    std::string Path;
    std::unique_ptr<IV4l2Device> Device;  // null: the camera has no node, or it cannot be opened
  };
  std::unique_ptr<TCameraDevice> HoldCameraDevice(std::unique_ptr<TCameraDevice> previous, const std::string& path);
  // Runs `call` on the image controls of the watched camera, or of the chosen one.
  template <typename Call>
  void WithCameraControls(Call call);
  int ListMediaTypes(TDeviceCategory category, int index, QStringList& List);
  int ListAudioInputLines(QStringList* List);
  void ForwardMouse(const TMouseEvent& handler, QMouseEvent* e);
  void HookZoneDrawing();
  // Whether a drag on the picture may draw a zone now: a live picture is shown.
  bool CanDrawZone() const;
  void ShowZoneOutline();
  void RefreshHeat();
  // Takes up the event when it carries a report of the detection core from the frame thread.
  bool HandleFrameReport(QEvent* e);
  static int Lowered(int value, int count) { return value >= count ? count - 1 : value; }

 protected:
  int FVideoInputDeviceIndex = -1;
  int FAudioInputDeviceIndex = -1;
  int FVideoDescriptionIndex = -1;
  int FAudioDescriptionIndex = -1;
  int FVideoRecDescriptionIndex = 0;
  int FVideoCompressorIndex = -1;
  int FAudioCompressorIndex = -1;
  int FAudioInputLineIndex = 0;
  QStringList FVideoDescriptionList, FAudioDescriptionList, FAudioInputLineList;
  std::vector<TMediaType> FVideoMediaTypes, FAudioMediaTypes;
  QString FAlterRecordFile, FPlayFilename;
  QTimer FTimer;
  QTimer FHeatTimer;
  QString OldDateTime;
  qint64 FOverlaySecond = -1;  // clock second of the last look at OldDateTime
  QImage FPicture;
  int FAudioVolume = 10000;
  bool FKeepAspectRatio = true;
  int FRecordTime = 0;
  bool FRecordTimeEnabled = false;
  TWatchState OldWatchState = wsStop;
  bool FDisplayText = false;
  QString FAlterSoundFileName;
  QString FLastGraphError;
  TWavePlayer FSoundPlayer;
  std::unique_ptr<TCameraDevice> FCameraDevice;  // null while no camera is watched
  uint64_t FCameraDeviceOpenings = 0;
};

}  // namespace qelvane
