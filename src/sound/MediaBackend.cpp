#include "MediaBackend.h"

#include <QFile>

namespace qelvane {

TGstMediaBackend::TGstMediaBackend(std::string SinkDescription) : FPlayer(std::move(SinkDescription)) {
  // On the sound thread: hand the end over to the UI thread, where it counts only for the
  // play still in progress (not one stopped or closed meanwhile).
  FPlayer.OnEnded = [this](unsigned play) {
    QMetaObject::invokeMethod(
        &FReceiver,
        [this, play] {
          if (play != FPlay) return;
          FPlay = 0;
          if (Finished) Finished();
        },
        Qt::QueuedConnection);
  };
}

QString TGstMediaBackend::Open(const QString& FileName) {
  FPlay = 0;
  return QString::fromStdString(FPlayer.Open(QFile::encodeName(FileName).toStdString()));
}

void TGstMediaBackend::Play() { FPlay = FPlayer.Play(); }

void TGstMediaBackend::Stop() {
  FPlay = 0;
  FPlayer.Stop();
}

void TGstMediaBackend::Close() {
  FPlay = 0;
  FPlayer.Close();
}

void UseGstMediaBackend(toolkit::TMediaPlayer& Player, std::string SinkDescription) {
  Player.SetBackend(std::make_unique<TGstMediaBackend>(std::move(SinkDescription)));
}

}  // namespace qelvane
