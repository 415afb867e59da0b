#pragma once
// Plays one sound at a time, from a file or from bytes in memory (a WAV resource of the
// program), once, a number of times or until stopped. A new sound replaces the one playing.
//
// Play and Stop return at once and never wait: the pipeline is built, started and freed on
// a sound thread of the player's own (SoundThread.h), which also receives its bus messages.
// Repeats follow each other without a gap: the sound is played with segment seeks, and the
// next run is queued when the previous one reaches its end (SEGMENT_DONE), while its last
// samples are still on their way to the speakers.
//
// The sink is a GStreamer bin description: "autoaudiosink" (PipeWire or PulseAudio, else
// ALSA) in the program, "wavenc ! filesink location=out.wav" in tests. With no sound device
// the sound fails in silence: Playing turns false and Outcome tells why.
//
// Play, Stop, OpenOutput, Playing, Outcome and Wait may be called from any thread, but not
// from a callback of GStreamer.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "SoundBytes.h"

namespace qelvane {

class TSoundThread;

// How often a sound plays back to back.
struct TRepeat {
  int Times = 1;  // 0: until stopped
  static TRepeat Once() { return {1}; }
  static TRepeat Forever() { return {0}; }
};

// How the latest sound went.
struct TWaveOutcome {
  enum TState { None, Playing, Finished, Stopped, Failed };
  TState State = None;
  std::string ErrorText;  // for Failed: the media system's text
};

class TWavePlayer {
 public:
  static constexpr const char* kDefaultSink = "autoaudiosink";

  explicit TWavePlayer(std::string SinkDescription = kDefaultSink);
  // Stops the sound and waits for the sound thread to end.
  ~TWavePlayer();
  TWavePlayer(const TWavePlayer&) = delete;
  TWavePlayer& operator=(const TWavePlayer&) = delete;

  // Starts the sound and returns at once; the sound playing so far stops. False when there
  // is nothing to play (no such file, no bytes); the sound playing so far stops then too.
  // Failures found while starting (bytes or a file no decoder takes, no sound device) end
  // the sound later: Playing turns false and Outcome says Failed with the text.
  bool Play(const std::string& FileName, bool Loop = false);
  bool Play(const std::string& FileName, TRepeat Repeat);
  bool PlayBytes(TSoundBytes Bytes, bool Loop = false);
  bool PlayBytes(TSoundBytes Bytes, TRepeat Repeat);
  // Ends the sound, if any; returns at once.
  void Stop();
  // Opens the sound output now rather than at the first sound, and holds it open while the
  // player lives (AudioPipeline.h, TOpenOutput), so that each sound starts at once. Returns
  // at once; the opening goes on on the sound thread.
  void OpenOutput();
  // Runs on the sound thread once for each sound that was started: when its pipeline
  // reaches PLAYING (Playing true), or when it failed before that (false). Sound counts the
  // calls of Play and Stop, as Latest takes it. Set it before the first sound; it must not
  // block.
  std::function<void(unsigned Sound, bool Playing)> OnStarted;
  // Runs on the sound thread when a sound that started ends by itself: Finished when the
  // output has played the end of its last run, or Failed with the text. Not for a sound
  // stopped or replaced. Set it before the first sound; it must not block.
  std::function<void(unsigned Sound, const TWaveOutcome& Outcome)> OnEnded;
  // Whether Sound is the latest Play, with no Play or Stop after it.
  bool Latest(unsigned Sound) const;
  // True from a successful Play until the sound has ended, failed or was stopped.
  bool Playing() const;
  TWaveOutcome Outcome() const;
  // How much of the latest sound the output has played so far, in ms, its runs added up:
  // the sink's own position, read every few milliseconds while it plays, so it counts what
  // was heard rather than what was sent; once the stream has ended, while the output plays
  // what it still holds, the last position read before. -1 when nothing of it has been
  // played yet, or a Stop came after it.
  int PlayedMs() const;
  // The length of one run of the latest sound, in ms, as its stream tells it once it plays;
  // -1 before that.
  int LengthMs() const;
  // Waits until no sound plays, at most Timeout; true if none plays. For tests and tools.
  bool Wait(std::chrono::milliseconds Timeout) const;

 private:
  struct TSound;
  bool Start(TSoundSource Source, TRepeat Repeat);
  unsigned Begin(TWaveOutcome::TState State, const std::string& ErrorText = {});
  void StartOnThread(unsigned Id, const TSoundSource& Source, TRepeat Repeat);
  void EndOnThread(unsigned Id, TWaveOutcome::TState State, const std::string& ErrorText);
  void DrainOnThread(unsigned Id);
  static int OnDrained(void* Data);
  void NextRunOnThread(unsigned Id);
  void Started(unsigned Id, bool Playing);
  void FollowPosition();
  static int OnPositionTimer(void* Data);
  TSoundThread& Thread();

  const std::string FSinkDescription;
  mutable std::mutex FMutex;
  mutable std::condition_variable FChanged;
  unsigned FGeneration = 0;  // of the latest Play or Stop; guarded by FMutex
  TWaveOutcome FOutcome;     // guarded by FMutex
  int FPlayedMs = -1;        // of the sound FGeneration names; guarded by FMutex
  int FLengthMs = -1;        // of the same; guarded by FMutex
  std::unique_ptr<TSound> FSound;  // the sound's pipeline: only on the sound thread
  std::unique_ptr<class TOpenOutput> FOutput;  // only on the sound thread
  std::unique_ptr<TSoundThread> FThread;  // started by the first sound; declared last, ends first
};

}  // namespace qelvane
