#pragma once
// One sound on its way out: source ! decodebin ! audioconvert ! audioresample ! sink, where
// the source reads a file or bytes in memory and the sink is a GStreamer bin description
// ("autoaudiosink", or "wavenc ! filesink location=out.wav" in tests). Made, driven and freed
// on one sound thread (SoundThread.h), whose main context receives its bus messages: the
// handlers run there, one at a time. Qt-free.
#include <functional>
#include <memory>
#include <string>

#include "GstPtr.h"
#include "SoundBytes.h"

namespace qelvane {

class TAudioPipeline {
 public:
  struct THandlers {
    std::function<void()> Prerolled;    // paused with the first data at the sink: ready to play
    std::function<void()> Playing;      // the whole pipeline is playing: the sound goes out
    std::function<void()> SegmentDone;  // the end of the range of a segment seek
    std::function<void()> Ended;        // the end of the stream
    std::function<void(const std::string& Text)> Failed;  // an error, with the media system's text
  };

  // Nullptr and ErrorText when the pipeline cannot be made (a missing element, a bad sink).
  static std::unique_ptr<TAudioPipeline> Create(const TSoundSource& Source, const std::string& SinkDescription,
                                                GMainContext* Context, THandlers Handlers, std::string& ErrorText);
  // Stops the pipeline; no handler runs afterwards.
  ~TAudioPipeline();
  TAudioPipeline(const TAudioPipeline&) = delete;
  TAudioPipeline& operator=(const TAudioPipeline&) = delete;

  // False, with the media system's text in ErrorText, when the change fails at once.
  bool SetState(GstState State, std::string& ErrorText);
  // Seeks to the start. Flush drops what is on its way; Segment makes the end of the stream
  // raise SegmentDone instead of Ended, so that the next seek continues without a gap.
  bool SeekToStart(bool Flush, bool Segment);
  // Where the sound is, in the stream's time, as the sink answers it: an audio sink counts
  // what it has rendered, so this lags the data sent by the output's latency. False when
  // not known (yet).
  bool Position(gint64& Ns) const;
  // The length of one run of the sound; false when not known.
  bool Duration(gint64& Ns) const;
  // How much sound the output may still hold unplayed when the stream has ended: an audio
  // sink's buffer (its buffer-time, 200 ms for a sound server's sink by default); 0 for a
  // sink without one (a file, a fake sink).
  gint64 OutputBufferNs() const;
  // True when the sink is the automatic one that found no sound device and fell back to a
  // fake sink (it plays in silence); Text then says why. Valid from the ready state on.
  bool NoOutputDevice(std::string& Text) const;

 private:
  TAudioPipeline(GMainContext* Context, THandlers Handlers);
  bool Build(const TSoundSource& Source, const std::string& SinkDescription, std::string& ErrorText);
  static int OnBusMessage(GstBus* Bus, GstMessage* Message, void* Data);
  static void OnPadAdded(GstElement* Decoder, GstPad* Pad, void* Data);
  static void OnNoMorePads(GstElement* Decoder, void* Data);

  GMainContext* FContext;
  THandlers FHandlers;
  GstPtr<GstElement> FPipeline;
  GstElement* FConvert = nullptr;  // owned by the pipeline
  GstElement* FSink = nullptr;     // owned by the pipeline
  SourcePtr FBusWatch;
};

// The sound output held open between sounds. A sound server's sink (pulsesink, also under
// autoaudiosink) connects to the server when it opens, which takes a round trip or, for the
// first one of the process, much longer; while one sink stays open, the sinks of later
// pipelines share its connection and start at once. Other outputs (a file, a sound card that
// one sink at a time may own) are not held. Made and freed on the sound thread.
class TOpenOutput {
 public:
  // Opens the output of SinkDescription; nullptr when there is nothing to hold.
  static std::unique_ptr<TOpenOutput> Open(const std::string& SinkDescription);
  ~TOpenOutput();
  TOpenOutput(const TOpenOutput&) = delete;
  TOpenOutput& operator=(const TOpenOutput&) = delete;

 private:
  explicit TOpenOutput(GstPtr<GstElement> Sink) : FSink(std::move(Sink)) {}
  GstPtr<GstElement> FSink;
};

}  // namespace qelvane
