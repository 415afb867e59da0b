#pragma once
// The main window's alert sounds: one wave sound at a time, a built-in sound or the
// desktop's default sound, started and stopped without waiting. The window's SoundTimer decides
// how long a sound lasts, by what the output has played (PlayedMs); this only plays, stops
// and says when a sound really starts and when it has ended by itself.
#include <QObject>
#include <QString>

#include <functional>

#include <string>

#include "WavePlayer.h"

namespace qelvane {

class TAlertSounds {
 public:
  // The sink as for TWavePlayer: "autoaudiosink" in the program, a file in tests. The sound
  // output is opened at once and held open (TWavePlayer::OpenOutput).
  explicit TAlertSounds(std::string SinkDescription = TWavePlayer::kDefaultSink);

  // Starts the built-in sound of that name (WELCOME, DINGDANG, …, in any case), once or in
  // a loop until stopped, and returns at once; the sound playing so far stops. False when
  // there is no such sound: nothing plays then.
  bool PlayResource(const QString& Name, bool Loop = false);
  // Stops the wave sound, if any.
  void Stop();
  bool Playing() const;
  // How much of the latest sound the output has played, in ms; -1 before its first sample.
  int PlayedMs() const { return FPlayer.PlayedMs(); }
  // The desktop's default sound through the same player (the sound playing so far stops);
  // a beep of the window system when the sound theme has none.
  void PlaySystemSound();

  TWavePlayer& Player() { return FPlayer; }

  // Runs on the thread that made this (the UI thread) when the latest sound started by
  // PlayResource begins to play, or fails before it could (then nothing plays, and what
  // waits for the start need not wait longer); AgoMs tells how long ago, for the hand-over
  // to this thread takes a moment. Not for a sound replaced or stopped before.
  std::function<void(int AgoMs)> OnStarted;
  // Runs on the thread that made this when the latest sound, once started, has ended by
  // itself: played to its end (Failed false), or broken off by the output (true, with the
  // media system's text).
  std::function<void(bool Failed, const QString& Why)> OnEnded;

 private:
  QObject FReceiver;  // the start is queued to it, on the thread that made this
  TWavePlayer FPlayer;  // declared last: its sound thread ends first
};

// Whether the user's sound file can be offered and played: a regular file that can be read
// (a folder, a missing file or one without read permission is none). Relative to the
// current folder.
bool IsReadableSoundFile(const QString& FileName);

// The desktop's default sound: "bell" (else "message") of the freedesktop sound theme in
// the system's data folders; empty when the theme is not installed.
QString SystemSoundFile();

}  // namespace qelvane
