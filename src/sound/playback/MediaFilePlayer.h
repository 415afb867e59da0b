#pragma once
// Plays the user's sound file, WAV, MP3, Ogg or whatever else GStreamer decodes, the way a
// media player control does: open (and wait until the file is ready), play, stop where it
// is, close, and a report when a play reaches the end of the file.
//
// Only Open waits, at most its timeout; the rest returns at once. The pipeline lives on a
// sound thread of the player's own (SoundThread.h). The sink is a GStreamer bin description,
// as for TWavePlayer. Without a sound device the file plays in silence, taking its time, so
// that whoever waits for its end still gets it. Call it from one thread.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace qelvane {

class TAudioPipeline;
class TSoundThread;

class TMediaFilePlayer {
 public:
  explicit TMediaFilePlayer(std::string SinkDescription = "autoaudiosink");
  // Closes the file and waits for the sound thread to end: OnEnded does not run afterwards.
  ~TMediaFilePlayer();
  TMediaFilePlayer(const TMediaFilePlayer&) = delete;
  TMediaFilePlayer& operator=(const TMediaFilePlayer&) = delete;

  // Closes what was open, opens FileName and waits, at most Timeout, until it is ready to
  // play. Empty on success, otherwise the media system's error text.
  std::string Open(const std::string& FileName, std::chrono::milliseconds Timeout = std::chrono::seconds(5));
  // Plays from where it stands, from the start once the end was reached; returns at once.
  // The play's number (counting from 1), as OnEnded will report it; 0 when nothing is open.
  unsigned Play();
  // Stops where it stands; no OnEnded for the play it stops.
  void Stop();
  void Close();

  // Runs on the sound thread when a play ends by itself: at the end of the file, or by an
  // error while it played. Set it before the first Open; it must not block.
  std::function<void(unsigned Play)> OnEnded;

 private:
  void OpenOnThread(unsigned Request, const std::string& FileName);
  void Opened(unsigned Request, const std::string& ErrorText);
  void PlayOnThread(unsigned Play);
  void EndOnThread();

  const std::string FSinkDescription;
  std::unique_ptr<TSoundThread> FThread;
  // The caller's side.
  bool FOpen = false;
  unsigned FPlays = 0;
  // Open's wait for the sound thread.
  std::mutex FMutex;
  std::condition_variable FOpened;
  unsigned FOpenRequest = 0;   // guarded by FMutex
  bool FOpenDone = false;      // guarded by FMutex
  std::string FOpenError;      // guarded by FMutex
  // The sound thread's side.
  std::unique_ptr<TAudioPipeline> FPipeline;
  unsigned FPlaying = 0;  // the play in progress, 0 for none
  bool FAtEnd = false;
};

}  // namespace qelvane
