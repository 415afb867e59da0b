#pragma once
// The media player's backend on GStreamer: TMediaPlayer (CustomSoundPlayer of the main window)
// plays the user's sound file, WAV, MP3, Ogg or whatever else GStreamer decodes, through it.
#include <QObject>

#include <memory>
#include <string>

#include "ExtCtrls.h"
#include "MediaFilePlayer.h"

namespace qelvane {

class TGstMediaBackend final : public toolkit::TMediaBackend {
 public:
  // The sink as for TWavePlayer: "autoaudiosink" in the program, a file in tests.
  explicit TGstMediaBackend(std::string SinkDescription = "autoaudiosink");
  // Waits until the file is ready to play, at most five seconds.
  QString Open(const QString& FileName) override;
  void Play() override;
  void Stop() override;
  void Close() override;

 private:
  QObject FReceiver;  // the end of a play is queued to it, on the UI thread
  unsigned FPlay = 0;  // the play in progress, 0 for none; UI thread
  TMediaFilePlayer FPlayer;  // declared last: its sound thread ends first
};

// Gives Player the GStreamer backend; call it once the player exists (after the layout
// has loaded).
void UseGstMediaBackend(toolkit::TMediaPlayer& Player, std::string SinkDescription = "autoaudiosink");

}  // namespace qelvane
