// Recording on alarm and the playback of media files with simple navigation.
#include <QApplication>
#include <QFileInfo>

#include "PlatformError.h"
#include "BusyCursor.h"
#include "Logging.h"
#include "VideoWatchWindow.h"

namespace qelvane {

void TVideoWatchWindow::SessionAlterRecord() { StartAlterRecord(); }

// Runs on the frame thread inside the alarm step: the rebuild of the graph would stop
// that very thread, so it is handed to the user-interface thread, after this frame, and
// only while watching then.
void TVideoWatchWindow::StartAlterRecord() {
  const QString file = QString::fromStdString(AlterRecordFileName(TWatchCore::TimeStamp()));
  QMetaObject::invokeMethod(this, [this, file] {
    if (WatchState() != wsWatch) return;
    qCInfo(lcWatch).noquote() << "alarm: recording into" << file;
    FAlterRecordFile = file;
    const QString recordFile = RecordFile();
    SetRecordFile(file);
    try {
      Play(true);
    } catch (const std::exception& e) {
      // A folder removed or not writable: watching goes on without the recording.
      SetRecordFile(recordFile);
      qCWarning(lcWatch).noquote() << "the alarm recording did not start:" << file << e.what();
      if (OnRecordFailed) OnRecordFailed(QString::fromUtf8(e.what()));
      Play(false);
      return;
    }
    SetRecordFile(recordFile);
    if (WatchState() != wsRecord) qCWarning(lcWatch).noquote() << "the alarm recording did not start:" << file;
  }, Qt::QueuedConnection);
}

std::string TVideoWatchWindow::AlterRecordFileName(const std::string& stamp) const {
  const std::string snapshot = Core().SnapshotFileName(stamp);
  return snapshot.substr(0, snapshot.size() - 4) + ".avi";
}

void TVideoWatchWindow::PlayFile(const QString& FileName, bool doRepaint) {
  TBusyCursor busy;
  FTimer.stop();
  FSession.End();
  FCameraDevice.reset();
  FVideoWindow->ClearFrame();
  SetWatchState(wsPlayFile);
  if (doRepaint) FVideoWindow->repaint();
  FSession.BuildFile(QFileInfo(FileName).absoluteFilePath().toStdString());
  FSession.Graph().SetVolume(FAudioVolume);
  FSession.Run();
  FTimer.start();
  SetCaption(Text() + "播放 " + QFileInfo(FileName).fileName());
  FPlayFilename = FileName;
}

bool TVideoWatchWindow::Pause() {
  const bool result = FSession.Pause();
  if (WatchState() == wsPlayFile) {
    SetWatchState(wsPause);
    SetCaption(Text() + " 暂停播放");
  }
  return result;
}

bool TVideoWatchWindow::PlayNext() {
  if (WatchState() == wsPause) SetWatchState(wsPlayFile);
  bool result = false;
  if (FSession.Graph().Built()) {
    FSession.Run();
    result = true;
  }
  SetCaption(Text() + "播放 " + QFileInfo(FPlayFilename).fileName());
  return result;
}

void TVideoWatchWindow::Seek(const std::function<int64_t(const TCaptureGraph::TPositions&)>& target) {
  TCaptureGraph::TPositions p;
  if (!FSession.Graph().Built() || !FSession.Graph().GetPositions(p)) return;
  FSession.Graph().SetPosition(target(p), p.Frames);
}

void TVideoWatchWindow::First() {
  Seek([](const auto&) { return int64_t{0}; });
}

void TVideoWatchWindow::Last() {
  Seek([](const auto& p) { return p.Duration; });
}

void TVideoWatchWindow::SetPosition(int64_t Pos) {
  Seek([Pos](const auto& p) { return std::min(Pos, p.Duration); });
}

void TVideoWatchWindow::Back() {
  Seek([](const auto& p) { return std::max<int64_t>(p.Current - p.Stop / 50, 0); });
}

void TVideoWatchWindow::Next() {
  Seek([](const auto& p) { return std::min(p.Current + p.Stop / 50, p.Stop); });
}

void TVideoWatchWindow::SetSpeed(double Speed) { FSession.Graph().SetRate(Speed); }

// The tick's check for the end of a played file.
void TVideoWatchWindow::CheckPlaybackEnd() {
  TCaptureGraph::TPositions p;
  if (FSession.Graph().GetPositions(p) && p.Current == p.Stop && p.Stop > 0) Stop();
}

}  // namespace qelvane
