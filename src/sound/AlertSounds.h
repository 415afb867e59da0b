#pragma once
// The main window's alert sounds: one wave sound at a time, a built-in sound or the
// desktop's default sound, started and stopped without waiting. The window's Timer2 decides
// how long a sound lasts; this only plays and stops.
#include <QString>

#include <string>

#include "WavePlayer.h"

namespace qelvane {

class TAlertSounds {
 public:
  // The sink as for TWavePlayer: "autoaudiosink" in the program, a file in tests.
  explicit TAlertSounds(std::string SinkDescription = TWavePlayer::kDefaultSink);

  // Starts the built-in sound of that name (WELCOME, DINGDANG, …, in any case), once or in
  // a loop until stopped, and returns at once; the sound playing so far stops. False when
  // there is no such sound: nothing plays then.
  bool PlayResource(const QString& Name, bool Loop = false);
  // Stops the wave sound, if any.
  void Stop();
  bool Playing() const;
  // The desktop's default sound through the same player (the sound playing so far stops);
  // a beep of the window system when the sound theme has none.
  void PlaySystemSound();

  TWavePlayer& Player() { return FPlayer; }

 private:
  TWavePlayer FPlayer;
};

// The desktop's default sound: "bell" (else "message") of the freedesktop sound theme in
// the system's data folders; empty when the theme is not installed.
QString SystemSoundFile();

}  // namespace qelvane
