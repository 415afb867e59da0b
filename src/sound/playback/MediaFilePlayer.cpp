#include "MediaFilePlayer.h"

#include "AudioPipeline.h"
#include "SoundThread.h"

namespace qelvane {

TMediaFilePlayer::TMediaFilePlayer(std::string SinkDescription)
    : FSinkDescription(std::move(SinkDescription)), FThread(std::make_unique<TSoundThread>()) {}

TMediaFilePlayer::~TMediaFilePlayer() {
  Close();
  FThread->Join();  // runs the close; the pointer stays valid meanwhile
}

std::string TMediaFilePlayer::Open(const std::string& FileName, std::chrono::milliseconds Timeout) {
  Close();
  unsigned request;
  {
    std::lock_guard lock(FMutex);
    request = ++FOpenRequest;
    FOpenDone = false;
    FOpenError.clear();
  }
  FThread->Post([this, request, FileName] { OpenOnThread(request, FileName); });
  std::unique_lock lock(FMutex);
  if (!FOpened.wait_for(lock, Timeout, [this] { return FOpenDone; })) {
    ++FOpenRequest;  // a late answer is not taken
    lock.unlock();
    Close();
    return "The file could not be opened in time: " + FileName;
  }
  FOpen = FOpenError.empty();
  return FOpenError;
}

unsigned TMediaFilePlayer::Play() {
  if (!FOpen) return 0;
  const unsigned play = ++FPlays;
  FThread->Post([this, play] { PlayOnThread(play); });
  return play;
}

void TMediaFilePlayer::Stop() {
  if (!FOpen) return;
  FThread->Post([this] {
    FPlaying = 0;
    std::string error;
    if (FPipeline) FPipeline->SetState(GST_STATE_PAUSED, error);
  });
}

void TMediaFilePlayer::Close() {
  FOpen = false;
  FThread->Post([this] {
    FPlaying = 0;
    FPipeline.reset();
  });
}

void TMediaFilePlayer::OpenOnThread(unsigned Request, const std::string& FileName) {
  TAudioPipeline::THandlers handlers;
  handlers.Prerolled = [this, Request] { Opened(Request, {}); };
  handlers.Ended = [this] {
    FAtEnd = true;
    EndOnThread();
  };
  handlers.Failed = [this, Request](const std::string& text) {
    Opened(Request, text);
    EndOnThread();
  };
  std::string error;
  FAtEnd = false;
  FPipeline = TAudioPipeline::Create({FileName, nullptr}, FSinkDescription, FThread->Context(), std::move(handlers), error);
  // Ready to play means paused with the first sound at the sink. A missing sound device is
  // no error here: the sound then plays into a fake sink.
  if (!FPipeline || !FPipeline->SetState(GST_STATE_PAUSED, error)) {
    FPipeline.reset();
    Opened(Request, error);
  }
}

void TMediaFilePlayer::Opened(unsigned Request, const std::string& ErrorText) {
  {
    std::lock_guard lock(FMutex);
    if (Request != FOpenRequest || FOpenDone) return;
    FOpenDone = true;
    FOpenError = ErrorText;
  }
  FOpened.notify_all();
}

void TMediaFilePlayer::PlayOnThread(unsigned Play) {
  if (!FPipeline) return;
  FPlaying = Play;
  if (FAtEnd) {
    FAtEnd = false;
    FPipeline->SeekToStart(true, false);
  }
  std::string error;
  if (!FPipeline->SetState(GST_STATE_PLAYING, error)) EndOnThread();
}

void TMediaFilePlayer::EndOnThread() {
  const unsigned play = FPlaying;
  FPlaying = 0;
  if (play && OnEnded) OnEnded(play);
}

}  // namespace qelvane
