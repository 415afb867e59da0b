#include "WavePlayer.h"

#include <algorithm>
#include <filesystem>

#include "AudioPipeline.h"
#include "SoundThread.h"

namespace qelvane {

// The sound that plays, on the sound thread.
struct TWavePlayer::TSound {
  unsigned Id = 0;
  std::unique_ptr<TAudioPipeline> Pipeline;
  int RunsLeft = 0;          // runs still to come after this one; -1 until stopped
  bool FirstSeek = false;    // repeating: the first segment seek waits for the preroll
  bool Started = false;      // OnStarted has run for it
  SourcePtr PositionTimer;   // reads the sink's position while it plays
  SourcePtr DrainTimer;      // after the end of the stream, until the output has played it
  gint64 RunNs = 0;          // the length of one run, once known
  gint64 LastPositionNs = 0;
  int RunsPlayed = 0;        // runs the position has come back from the end of
};

namespace {
// Often enough for a stop within a few ms of its time; a query costs microseconds.
constexpr guint kPositionPollMs = 5;
}  // namespace

TWavePlayer::TWavePlayer(std::string SinkDescription) : FSinkDescription(std::move(SinkDescription)) {}

TWavePlayer::~TWavePlayer() {
  Stop();
  if (!FThread) return;
  FThread->Post([this] { FOutput.reset(); });
  FThread->Join();  // runs the teardown posted before; the pointer stays valid meanwhile
}

bool TWavePlayer::Play(const std::string& FileName, bool Loop) {
  return Play(FileName, Loop ? TRepeat::Forever() : TRepeat::Once());
}

bool TWavePlayer::Play(const std::string& FileName, TRepeat Repeat) {
  std::error_code ec;
  if (FileName.empty() || !std::filesystem::is_regular_file(FileName, ec)) {
    Begin(TWaveOutcome::Failed, "No such sound file: " + FileName);
    Stop();
    return false;
  }
  return Start({std::filesystem::absolute(FileName, ec).string(), nullptr}, Repeat);
}

bool TWavePlayer::PlayBytes(TSoundBytes Bytes, bool Loop) {
  return PlayBytes(std::move(Bytes), Loop ? TRepeat::Forever() : TRepeat::Once());
}

bool TWavePlayer::PlayBytes(TSoundBytes Bytes, TRepeat Repeat) {
  if (!Bytes || Bytes->empty()) {
    Begin(TWaveOutcome::Failed, "No sound data");
    Stop();
    return false;
  }
  return Start({{}, std::move(Bytes)}, Repeat);
}

TSoundThread& TWavePlayer::Thread() {
  std::lock_guard lock(FMutex);
  if (!FThread) FThread = std::make_unique<TSoundThread>();
  return *FThread;
}

bool TWavePlayer::Start(TSoundSource Source, TRepeat Repeat) {
  const unsigned id = Begin(TWaveOutcome::Playing);
  Thread().Post([this, id, Source = std::move(Source), Repeat] { StartOnThread(id, Source, Repeat); });
  return true;
}

void TWavePlayer::OpenOutput() {
  Thread().Post([this] {
    if (!FOutput) FOutput = TOpenOutput::Open(FSinkDescription);
  });
}

void TWavePlayer::Stop() {
  TSoundThread* thread;
  {
    std::lock_guard lock(FMutex);
    ++FGeneration;
    FPlayedMs = -1;
    FLengthMs = -1;
    if (FOutcome.State == TWaveOutcome::Playing) FOutcome = {TWaveOutcome::Stopped, {}};
    thread = FThread.get();
  }
  FChanged.notify_all();
  if (thread) thread->Post([this] { FSound.reset(); });
}

bool TWavePlayer::Playing() const {
  std::lock_guard lock(FMutex);
  return FOutcome.State == TWaveOutcome::Playing;
}

TWaveOutcome TWavePlayer::Outcome() const {
  std::lock_guard lock(FMutex);
  return FOutcome;
}

bool TWavePlayer::Wait(std::chrono::milliseconds Timeout) const {
  std::unique_lock lock(FMutex);
  return FChanged.wait_for(lock, Timeout, [this] { return FOutcome.State != TWaveOutcome::Playing; });
}

unsigned TWavePlayer::Begin(TWaveOutcome::TState State, const std::string& ErrorText) {
  unsigned id;
  {
    std::lock_guard lock(FMutex);
    id = ++FGeneration;
    FPlayedMs = -1;
    FLengthMs = -1;
    FOutcome = {State, ErrorText};
  }
  FChanged.notify_all();
  return id;
}

int TWavePlayer::PlayedMs() const {
  std::lock_guard lock(FMutex);
  return FPlayedMs;
}

int TWavePlayer::LengthMs() const {
  std::lock_guard lock(FMutex);
  return FLengthMs;
}

bool TWavePlayer::Latest(unsigned Id) const {
  std::lock_guard lock(FMutex);
  return FGeneration == Id;
}

void TWavePlayer::StartOnThread(unsigned Id, const TSoundSource& Source, TRepeat Repeat) {
  FSound.reset();           // the sound so far stops
  if (!Latest(Id)) return;  // a newer Play or a Stop came meanwhile
  auto sound = std::make_unique<TSound>();
  sound->Id = Id;
  sound->RunsLeft = Repeat.Times > 0 ? Repeat.Times - 1 : -1;
  sound->FirstSeek = sound->RunsLeft != 0;

  TAudioPipeline::THandlers handlers;
  handlers.Prerolled = [this, Id] {
    if (!FSound || FSound->Id != Id || !FSound->FirstSeek) return;
    FSound->FirstSeek = false;
    std::string error;
    if (!FSound->Pipeline->SeekToStart(true, true)) return EndOnThread(Id, TWaveOutcome::Failed, "The sound cannot be repeated");
    if (!FSound->Pipeline->SetState(GST_STATE_PLAYING, error)) EndOnThread(Id, TWaveOutcome::Failed, error);
  };
  handlers.Playing = [this, Id] {
    if (!FSound || FSound->Id != Id) return;
    if (!FSound->PositionTimer) FollowPosition();
    if (!FSound->Started) Started(Id, true);
  };
  handlers.SegmentDone = [this, Id] { NextRunOnThread(Id); };
  handlers.Ended = [this, Id] { DrainOnThread(Id); };
  handlers.Failed = [this, Id](const std::string& text) { EndOnThread(Id, TWaveOutcome::Failed, text); };

  std::string error;
  sound->Pipeline = TAudioPipeline::Create(Source, FSinkDescription, FThread->Context(), std::move(handlers), error);
  if (!sound->Pipeline) return EndOnThread(Id, TWaveOutcome::Failed, error);
  FSound = std::move(sound);
  // Repeating starts paused: the segment seek is made on the preroll, before any sound.
  const GstState target = FSound->FirstSeek ? GST_STATE_PAUSED : GST_STATE_PLAYING;
  if (!FSound->Pipeline->SetState(target, error) || FSound->Pipeline->NoOutputDevice(error))
    EndOnThread(Id, TWaveOutcome::Failed, error);
}

void TWavePlayer::NextRunOnThread(unsigned Id) {
  if (!FSound || FSound->Id != Id) return;
  // Until the last run, each run is a segment that ends in SEGMENT_DONE; the last one ends
  // the stream.
  if (FSound->RunsLeft > 0) --FSound->RunsLeft;
  const bool segment = FSound->RunsLeft != 0;
  if (!FSound->Pipeline->SeekToStart(false, segment)) EndOnThread(Id, TWaveOutcome::Failed, "The sound cannot be repeated");
}

void TWavePlayer::Started(unsigned Id, bool Playing) {
  if (FSound && FSound->Id == Id) FSound->Started = true;
  if (OnStarted) OnStarted(Id, Playing);
}

void TWavePlayer::FollowPosition() {
  FSound->PositionTimer.reset(g_timeout_source_new(kPositionPollMs));
  g_source_set_callback(FSound->PositionTimer.get(), G_SOURCE_FUNC(&TWavePlayer::OnPositionTimer), this, nullptr);
  g_source_attach(FSound->PositionTimer.get(), FThread->Context());
}

// On the sound thread, while a sound plays: what the sink has played, its runs added up. A
// run's end shows as the position coming back to the start.
int TWavePlayer::OnPositionTimer(void* Data) {
  auto* self = static_cast<TWavePlayer*>(Data);
  TSound& sound = *self->FSound;
  gint64 position = 0;
  if (!sound.Pipeline->Position(position)) return G_SOURCE_CONTINUE;
  if (sound.RunNs == 0) sound.Pipeline->Duration(sound.RunNs);
  if (position < sound.LastPositionNs && sound.RunNs > 0) ++sound.RunsPlayed;
  sound.LastPositionNs = position;
  const gint64 playedNs = sound.RunsPlayed * sound.RunNs + position;
  if (playedNs <= 0) return G_SOURCE_CONTINUE;
  std::lock_guard lock(self->FMutex);
  if (self->FGeneration != sound.Id) return G_SOURCE_CONTINUE;
  self->FPlayedMs = static_cast<int>(playedNs / GST_MSECOND);
  if (sound.RunNs > 0) self->FLengthMs = static_cast<int>(sound.RunNs / GST_MSECOND);
  return G_SOURCE_CONTINUE;
}

// The stream has ended: the sink has taken the last samples, and its position now answers the
// stream's end. A sound server still holds up to the sink's buffer of them, and after a
// start into an output that plays in large blocks the sink's clock runs ahead of what is
// heard; freeing the pipeline now would drop that tail. So the sound ends, and is freed, once
// the output has had the time to play it: what the position still lacked when last read,
// and the sink's buffer. Meanwhile PlayedMs keeps that last position.
void TWavePlayer::DrainOnThread(unsigned Id) {
  if (!FSound || FSound->Id != Id) return;
  FSound->PositionTimer.reset();
  const gint64 lagNs = FSound->RunNs > 0 ? std::max<gint64>(FSound->RunNs - FSound->LastPositionNs, 0) : 0;
  const gint64 drainMs = (lagNs + FSound->Pipeline->OutputBufferNs()) / GST_MSECOND;
  if (drainMs <= 0) return EndOnThread(Id, TWaveOutcome::Finished, {});
  FSound->DrainTimer.reset(g_timeout_source_new(static_cast<guint>(drainMs)));
  g_source_set_callback(FSound->DrainTimer.get(), G_SOURCE_FUNC(&TWavePlayer::OnDrained), this, nullptr);
  g_source_attach(FSound->DrainTimer.get(), FThread->Context());
}

int TWavePlayer::OnDrained(void* Data) {
  auto* self = static_cast<TWavePlayer*>(Data);
  if (self->FSound) self->EndOnThread(self->FSound->Id, TWaveOutcome::Finished, {});
  return G_SOURCE_REMOVE;
}

void TWavePlayer::EndOnThread(unsigned Id, TWaveOutcome::TState State, const std::string& ErrorText) {
  const bool mine = FSound && FSound->Id == Id;
  const bool started = mine && FSound->Started;
  if (State == TWaveOutcome::Failed && !started) Started(Id, false);
  if (started && OnEnded) OnEnded(Id, {State, ErrorText});
  if (mine) {
    FSound->PositionTimer.reset();
    FSound->DrainTimer.reset();
    // This may run inside the pipeline's own bus callback: free it after that returns.
    std::shared_ptr<TSound> ended(std::move(FSound));
    FThread->Post([ended]() mutable { ended.reset(); });
  }
  {
    std::lock_guard lock(FMutex);
    if (FGeneration != Id) return;
    FOutcome = {State, ErrorText};
  }
  FChanged.notify_all();
}

}  // namespace qelvane
