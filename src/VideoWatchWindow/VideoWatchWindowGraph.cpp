// Devices, formats and the capture graph of the watch control: listing, the index
// setters with their confirmations and notices, Play, Stop and the audio input line.
#include <QApplication>
#include <QCursor>

#include "BusyCursor.h"
#include "VideoWatchWindow.h"

namespace qelvane {

namespace {

// The entry of a category at `index`; −1 enumerates nothing.
TMoniker MonikerAt(TDeviceCategory category, int index) {
  // Any negative index, not only −1, gives a default-constructed moniker. Play relies on this
  // through Valid() at its video check, while compressor and audio monikers go into the settings
  // as they are.
  return index < 0 ? TMoniker() : TSysDevEnum(category).Moniker(index);
}

// The count comes from the same enumeration as the names, so list and count agree. The setters
// pass a null List to get only the current device count.
int ListDevices(TDeviceCategory category, QStringList* List) {
  const TSysDevEnum devices(category);
  if (List) {
    List->clear();
    for (int i = 0; i < devices.Count(); ++i) List->append(QString::fromStdString(devices.FriendlyName(i)));
  }
  return devices.Count();
}

// Leading and trailing blanks: spaces and control characters.
bool IsBlank(const QString& text) {
  // Each character is compared with the space code point, and any character above it makes the
  // text non-blank. An empty string is blank, so "" or " \t" means no recording in Play, while "
  // a" allows one.
  for (QChar c : text)
    if (c > QChar(' ')) return false;
  return true;
}


}  // namespace

int TVideoWatchWindow::GetVideoInputDeviceList(QStringList* List) { return ListDevices(TDeviceCategory::VideoInput, List); }
int TVideoWatchWindow::GetAudioInputDeviceList(QStringList* List) { return ListDevices(TDeviceCategory::AudioInput, List); }
int TVideoWatchWindow::GetVideoCompressorList(QStringList* List) {
  return ListDevices(TDeviceCategory::VideoCompressor, List);
}
int TVideoWatchWindow::GetAudioCompressorList(QStringList* List) {
  return ListDevices(TDeviceCategory::AudioCompressor, List);
}

// The count is that of the stored descriptions and is returned even with a null List. Each copied
// entry is first shortened by CutVideoDescription.
int TVideoWatchWindow::GetVideoDescription(QStringList* List) {
  if (List) {
    List->clear();
    for (const QString& d : FVideoDescriptionList) List->append(QString::fromStdString(CutVideoDescription(d.toStdString())));
  }
  return static_cast<int>(FVideoDescriptionList.size());
}

// With a null List nothing is counted and 0 comes back. Otherwise the count is the number of
// entries appended.
int TVideoWatchWindow::GetAudioDescription(QStringList* List) {
  if (!List) return 0;
  List->clear();
  for (const QString& d : FAudioDescriptionList) List->append(QString::fromStdString(CutAudioDescription(d.toStdString())));
  return static_cast<int>(List->size());
}

int TVideoWatchWindow::GetAudioInputLineList(QStringList* List) {
  // The stored line list is copied whole, replacing what List held.
  if (List) *List = FAudioInputLineList;
  return static_cast<int>(FAudioInputLineList.size());
}

// The device's capture formats come from its own caps, so listing needs no running graph.
int TVideoWatchWindow::ListMediaTypes(TDeviceCategory category, int index, QStringList& List) {
  // List and the chosen vector are filled in the same order, so a description index is also an
  // index into FVideoMediaTypes or FAudioMediaTypes, as Play and SessionCameraBack use it. Any
  // category other than VideoInput fills the audio vector. Both are cleared first, so −1 leaves
  // them empty and returns 0.
  List.clear();
  std::vector<TMediaType>& types = category == TDeviceCategory::VideoInput ? FVideoMediaTypes : FAudioMediaTypes;
  types.clear();
  if (index == -1) return 0;
  types = TSysDevEnum(category).Moniker(index).MediaTypes();
  for (const TMediaType& t : types) List.append(QString::fromStdString(t.Description));
  return static_cast<int>(List.size());
}

// Audio sources here expose no separate input lines: a device is its one input.
int TVideoWatchWindow::ListAudioInputLines(QStringList* List) {
  // The result is 0 or 1: 0 when the friendly name is empty. For −1 it returns early without
  // touching List, so a caller must clear stale lines itself.
  if (FAudioInputDeviceIndex == -1) return 0;
  const std::string name = TSysDevEnum(TDeviceCategory::AudioInput).FriendlyName(FAudioInputDeviceIndex);
  const int count = name.empty() ? 0 : 1;
  if (List) {
    List->clear();
    if (count) List->append(QString::fromStdString(name).left(128));
  }
  return count;
}

void TVideoWatchWindow::SetAudioInputLine() {
  // Each source is one input line, always enabled: nothing to switch.
}

void TVideoWatchWindow::SetVideoInputDeviceIndex(int Value) {
  // The confirmations come before the equality check, so even choosing the current index asks
  // while recording or playing a file. Declining changes nothing.
  if (WatchState() == wsRecord && !Confirm("结束录制提示", "更换视频设备会结束录制过程，请决定是否继续？")) return;
  if (WatchState() == wsPlayFile && !Confirm("结束文件播放提示", "更换视频设备会结束文件播放，请决定是否继续？")) return;
  if (Value == FVideoInputDeviceIndex) return;
  // What was seen of one camera says nothing of where people pass in another's picture.
  Core().ClearChangeHeat();
  if (Value == -1) {
    FVideoInputDeviceIndex = -1;
    Stop();
    FVideoDescriptionList.clear();
    FVideoMediaTypes.clear();
    return;
  }
  // The current format index is fitted to the new camera's list, and any running state, file
  // playback included, restarts as plain watching through Play(false).
  FVideoInputDeviceIndex = Lowered(Value, GetVideoInputDeviceList(nullptr));
  ListMediaTypes(TDeviceCategory::VideoInput, FVideoInputDeviceIndex, FVideoDescriptionList);
  FVideoDescriptionIndex = Lowered(FVideoDescriptionIndex, static_cast<int>(FVideoDescriptionList.size()));
  if (WatchState() != wsStop) Play(false);
}

void TVideoWatchWindow::SetAudioInputDeviceIndex(int Value) {
  if (WatchState() == wsRecord && !Confirm("结束录制提示", "更换音频设备会结束录制过程，请决定是否继续？")) return;
  if (Value == FAudioInputDeviceIndex) return;
  // There is no −1 branch here: the format index falls back to 0, or to −1 when the list is empty.
  FAudioInputDeviceIndex = Lowered(Value, GetAudioInputDeviceList(nullptr));
  ListMediaTypes(TDeviceCategory::AudioInput, FAudioInputDeviceIndex, FAudioDescriptionList);
  FAudioDescriptionIndex = FAudioDescriptionList.isEmpty() ? -1 : 0;
  FAudioInputLineIndex = ListAudioInputLines(&FAudioInputLineList) > 0 ? 0 : -1;
  // ListAudioInputLines returns early for −1 without clearing, so the previous device's lines are
  // dropped here.
  if (FAudioInputDeviceIndex == -1) FAudioInputLineList.clear();
  if (WatchState() != wsStop) Play(false);
}

void TVideoWatchWindow::SetVideoDescriptionIndex(int Value) {
  // While recording a change is ignored outright, without a notice. The graph is rebuilt only
  // while watching.
  if (WatchState() == wsRecord || Value == FVideoDescriptionIndex) return;
  FVideoDescriptionIndex = Lowered(Value, static_cast<int>(FVideoDescriptionList.size()));
  if (WatchState() == wsWatch) Play(false);
}

void TVideoWatchWindow::SetVideoRecDescriptionIndex(int Value) {
  if (Value == FVideoRecDescriptionIndex) return;
  // Both format indices point into the same video list and FVideoMediaTypes, so the recording
  // format is fitted against it too.
  FVideoRecDescriptionIndex = Lowered(Value, static_cast<int>(FVideoDescriptionList.size()));
  if (WatchState() == wsWatch) Play(false);
  else if (WatchState() == wsRecord) Notice("提示", "新选择的视频格式在下一次录像才生效。");
}

void TVideoWatchWindow::SetAudioDescriptionIndex(int Value) {
  if (Value == FAudioDescriptionIndex) return;
  FAudioDescriptionIndex = Lowered(Value, static_cast<int>(FAudioDescriptionList.size()));
  if (WatchState() == wsRecord) Notice("提示", "新选择的音频内容在下一次录像才生效？");
}

void TVideoWatchWindow::SetAudioInputLineIndex(int Value) {
  if (WatchState() == wsRecord && !Confirm("结束录制提示", "更换音频输入会结束录制过程，请决定是否继续？")) return;
  if (Value == FAudioInputLineIndex) return;
  // Choosing no line stops the whole graph, video included, and empties the audio formats.
  if (Value == -1) {
    FAudioInputLineIndex = -1;
    Stop();
    FAudioDescriptionList.clear();
    FAudioMediaTypes.clear();
    return;
  }
  FAudioInputLineIndex = Lowered(Value, static_cast<int>(FAudioInputLineList.size()));
  if (WatchState() == wsWatch) Play(false);
}

void TVideoWatchWindow::SetVideoCompressorIndex(int Value) {
  // Compressors are read only when Play builds a recording, so a change waits for the next one.
  if (Value == FVideoCompressorIndex) return;
  FVideoCompressorIndex = Lowered(Value, GetVideoCompressorList(nullptr));
  if (WatchState() == wsRecord) Notice("提示", "新选择的视频压缩方式在下一次录像才生效。");
}

void TVideoWatchWindow::SetAudioCompressorIndex(int Value) {
  if (Value == FAudioCompressorIndex) return;
  FAudioCompressorIndex = Lowered(Value, GetAudioCompressorList(nullptr));
}

void TVideoWatchWindow::SetAudioVolume(int Value) {
  if (Value == FAudioVolume) return;
  FAudioVolume = Value;
  // The new volume is applied to the current graph at once; Play applies the stored value again
  // after each build.
  FSession.Graph().SetVolume(Value);
}

void TVideoWatchWindow::Play(bool IsRecord) {
  if (FVideoInputDeviceIndex == -1 && FAudioInputDeviceIndex == -1) return;
  const bool record = IsRecord && !IsBlank(RecordFile());
  TBusyCursor busy;

  // The previous graph ends first; a recording in it is finished, not cut off.
  FSession.End();
  // Closed unless the same camera runs again.
  std::unique_ptr<TCameraDevice> previousDevice = std::move(FCameraDevice);
  FVideoWindow->ClearFrame();
  Core().RequestReset();

  TGraphSettings settings;
  settings.Video = MonikerAt(TDeviceCategory::VideoInput, FVideoInputDeviceIndex);
  // A format index outside FVideoMediaTypes leaves VideoCaps at its default. Audio input is added
  // only when recording.
  const int format = record ? FVideoRecDescriptionIndex : FVideoDescriptionIndex;
  if (format >= 0 && format < static_cast<int>(FVideoMediaTypes.size())) settings.VideoCaps = FVideoMediaTypes[format].Caps;
  if (record) {
    settings.Record = true;
    settings.RecordFile = RecordFile().trimmed().toStdString();
    settings.VideoCompressor = MonikerAt(TDeviceCategory::VideoCompressor, FVideoCompressorIndex);
    settings.Audio = MonikerAt(TDeviceCategory::AudioInput, FAudioInputDeviceIndex);
    if (FAudioDescriptionIndex >= 0 && FAudioDescriptionIndex < static_cast<int>(FAudioMediaTypes.size()))
      settings.AudioCaps = FAudioMediaTypes[FAudioDescriptionIndex].Caps;
    settings.AudioCompressor = MonikerAt(TDeviceCategory::AudioCompressor, FAudioCompressorIndex);
  }
  SetAudioInputLine();

  OldWatchState = WatchState();
  SetWatchState(wsStop);
  SetCaption(Text());
  // With only an audio device chosen, the session has been ended and the state reads stop, but
  // nothing is built.
  if (FVideoInputDeviceIndex == -1 || !settings.Video.Valid()) return;

  FSession.Build(settings);
  if (record) {
    SetWatchState(wsRecord);
    if (FRecordTimeEnabled && FRecordTime > 0) {
      Core().SetTakePos(0);
      Core().SetTimeTick(0);
    }
    SetCaption(Text() + " 录制中");
  } else {
    SetWatchState(wsWatch);
    SetCaption(Text() + " 监控中");
  }
  FSession.Graph().SetVolume(FAudioVolume);
  // On failure FCameraDevice stays empty and the exception goes to the caller; the alarm recording
  // catches it and falls back to watching.
  try {
    FSession.Run();
  } catch (...) {
    // The device could not be opened: nothing runs, whatever the state reads.
    SetWatchState(wsStop);
    throw;
  }
  // If the path matches the node held before, that node is returned unchanged. For example, a
  // format change on the same camera keeps its node open and does not count another opening.
  FCameraDevice = HoldCameraDevice(std::move(previousDevice), settings.Video.DevicePath());
  FTimer.start();
}

bool TVideoWatchWindow::Stop() {
  // The caption is shown before End, which finishes a running recording and may take a while.
  // EndRunView runs whatever End returns.
  SetCaption(Text() + "停止录制中");
  const bool result = FSession.End();
  EndRunView();
  return result;
}

void TVideoWatchWindow::EndRunView() {
  // Closing the held node here also serves SessionCameraLost, which tears down the view without
  // ending the session.
  FCameraDevice.reset();
  FVideoWindow->ClearFrame();
  SetWatchState(wsStop);
  SetCaption(Text());
}

}  // namespace qelvane
