#include "AudioPipeline.h"

#include <gio/gio.h>
#include <gst/gst.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace qelvane {

namespace {

std::string ErrorTextOf(GstMessage* message) {
  GError* error = nullptr;
  gst_message_parse_error(message, &error, nullptr);
  ErrorPtr owned(error);
  return error && error->message ? error->message : "Unknown error";
}

std::string FactoryName(GstElement* element) {
  GstElementFactory* factory = gst_element_get_factory(element);
  return factory ? GST_OBJECT_NAME(factory) : "";
}

// Whether Bin holds an element made by one of Factories, at any depth.
bool HoldsElementOf(GstElement* Bin, std::initializer_list<const char*> Factories) {
  bool found = false;
  GstIterator* it = gst_bin_iterate_recurse(GST_BIN(Bin));
  GValue item = G_VALUE_INIT;
  while (!found && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
    const std::string name = FactoryName(GST_ELEMENT(g_value_get_object(&item)));
    for (const char* factory : Factories) found = found || name == factory;
    g_value_reset(&item);
  }
  g_value_unset(&item);
  gst_iterator_free(it);
  return found;
}

// Bytes in memory as a seekable GIO stream: giostreamsrc then serves them in pull mode, as a
// file source would, so wavparse can seek in them (looping). The stream keeps the bytes.
GObjectPtr<GInputStream> MemoryStream(const TSoundBytes& bytes) {
  auto* keeper = new TSoundBytes(bytes);
  GBytes* wrapped = g_bytes_new_with_free_func(bytes->data(), bytes->size(),
                                               [](gpointer k) { delete static_cast<TSoundBytes*>(k); }, keeper);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(wrapped));
  g_bytes_unref(wrapped);
  return stream;
}

}  // namespace

TAudioPipeline::TAudioPipeline(GMainContext* Context, THandlers Handlers)
    : FContext(Context), FHandlers(std::move(Handlers)) {}

std::unique_ptr<TAudioPipeline> TAudioPipeline::Create(const TSoundSource& Source, const std::string& SinkDescription,
                                                       GMainContext* Context, THandlers Handlers,
                                                       std::string& ErrorText) {
  EnsureGstInit();
  std::unique_ptr<TAudioPipeline> pipeline(new TAudioPipeline(Context, std::move(Handlers)));
  if (!pipeline->Build(Source, SinkDescription, ErrorText)) return nullptr;
  return pipeline;
}

bool TAudioPipeline::Build(const TSoundSource& Source, const std::string& SinkDescription, std::string& ErrorText) {
  FPipeline.reset(static_cast<GstElement*>(gst_object_ref_sink(gst_pipeline_new("sound"))));
  GstElement* source = nullptr;
  if (Source.Bytes) {
    source = gst_element_factory_make("giostreamsrc", nullptr);
    if (source) g_object_set(source, "stream", MemoryStream(Source.Bytes).get(), nullptr);
  } else {
    source = gst_element_factory_make("filesrc", nullptr);
    if (source) g_object_set(source, "location", Source.FileName.c_str(), nullptr);
  }
  GstElement* decoder = gst_element_factory_make("decodebin", nullptr);
  FConvert = gst_element_factory_make("audioconvert", nullptr);
  GstElement* resample = gst_element_factory_make("audioresample", nullptr);
  GError* error = nullptr;
  FSink = gst_parse_bin_from_description(SinkDescription.c_str(), TRUE, &error);
  ErrorPtr sinkError(error);
  for (GstElement* e : {source, decoder, FConvert, resample, FSink})
    if (e) gst_bin_add(GST_BIN(FPipeline.get()), e);
  if (!source || !decoder || !FConvert || !resample || !FSink) {
    ErrorText = sinkError ? "Bad sound output \"" + SinkDescription + "\": " + sinkError->message
                          : "A GStreamer element for sound is missing";
    return false;
  }
  if (!gst_element_link(source, decoder) || !gst_element_link_many(FConvert, resample, FSink, nullptr)) {
    ErrorText = "The sound output \"" + SinkDescription + "\" takes no audio";
    return false;
  }
  g_signal_connect(decoder, "pad-added", G_CALLBACK(&TAudioPipeline::OnPadAdded), this);
  g_signal_connect(decoder, "no-more-pads", G_CALLBACK(&TAudioPipeline::OnNoMorePads), this);

  GstPtr<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(FPipeline.get())));
  FBusWatch.reset(gst_bus_create_watch(bus.get()));
  g_source_set_callback(FBusWatch.get(), G_SOURCE_FUNC(&TAudioPipeline::OnBusMessage), this, nullptr);
  g_source_attach(FBusWatch.get(), FContext);
  return true;
}

TAudioPipeline::~TAudioPipeline() {
  // First the streaming threads end (no pad-added any more), then the bus watch goes.
  if (FPipeline) gst_element_set_state(FPipeline.get(), GST_STATE_NULL);
  FBusWatch.reset();
}

bool TAudioPipeline::SetState(GstState State, std::string& ErrorText) {
  if (gst_element_set_state(FPipeline.get(), State) != GST_STATE_CHANGE_FAILURE) return true;
  // The error is on the bus: take it, so that it is reported here and not again by the watch.
  GstPtr<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(FPipeline.get())));
  MessagePtr message(gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR));
  ErrorText = message ? ErrorTextOf(message.get()) : "The sound could not be started";
  return false;
}

bool TAudioPipeline::SeekToStart(bool Flush, bool Segment) {
  const int flags = (Flush ? GST_SEEK_FLAG_FLUSH : 0) | (Segment ? GST_SEEK_FLAG_SEGMENT : 0);
  return gst_element_seek(FPipeline.get(), 1.0, GST_FORMAT_TIME, static_cast<GstSeekFlags>(flags), GST_SEEK_TYPE_SET,
                          0, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
}

bool TAudioPipeline::Position(gint64& Ns) const {
  return gst_element_query_position(FPipeline.get(), GST_FORMAT_TIME, &Ns) && Ns >= 0;
}

bool TAudioPipeline::Duration(gint64& Ns) const {
  return gst_element_query_duration(FPipeline.get(), GST_FORMAT_TIME, &Ns) && Ns > 0;
}

gint64 TAudioPipeline::OutputBufferNs() const {
  gint64 bufferNs = 0;
  GstIterator* it = gst_bin_iterate_recurse(GST_BIN(FSink));
  GValue item = G_VALUE_INIT;
  while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
    auto* element = GST_ELEMENT(g_value_get_object(&item));
    GParamSpec* bufferTime = g_object_class_find_property(G_OBJECT_GET_CLASS(element), "buffer-time");
    if (bufferTime && bufferTime->value_type == G_TYPE_INT64 && GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SINK)) {
      gint64 us = 0;
      g_object_get(element, "buffer-time", &us, nullptr);
      bufferNs = std::max(bufferNs, us * static_cast<gint64>(GST_USECOND));
    }
    g_value_reset(&item);
  }
  g_value_unset(&item);
  gst_iterator_free(it);
  return bufferNs;
}

bool TAudioPipeline::NoOutputDevice(std::string& Text) const {
  // autoaudiosink tries the sound servers and devices it knows and, when none opens, plays
  // into a fake sink after posting the last failure as a warning.
  bool fake = false;
  GstIterator* it = gst_bin_iterate_recurse(GST_BIN(FSink));
  GValue item = G_VALUE_INIT;
  while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
    auto* element = GST_ELEMENT(g_value_get_object(&item));
    const std::string name = FactoryName(element);
    GstObject* parent = gst_object_get_parent(GST_OBJECT(element));
    if ((name == "fakesink" || name == "fakeaudiosink") && parent && GST_IS_ELEMENT(parent) &&
        FactoryName(GST_ELEMENT(parent)) == "autoaudiosink")
      fake = true;
    if (parent) gst_object_unref(parent);
    g_value_reset(&item);
  }
  g_value_unset(&item);
  gst_iterator_free(it);
  if (!fake) return false;
  Text = "No sound output device";
  GstPtr<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(FPipeline.get())));
  if (MessagePtr warning{gst_bus_pop_filtered(bus.get(), GST_MESSAGE_WARNING)}) {
    GError* error = nullptr;
    gst_message_parse_warning(warning.get(), &error, nullptr);
    ErrorPtr owned(error);
    if (error && error->message) Text += std::string(": ") + error->message;
  }
  return true;
}

int TAudioPipeline::OnBusMessage(GstBus*, GstMessage* Message, void* Data) {
  auto* self = static_cast<TAudioPipeline*>(Data);
  // A handler may end this sound; nothing of self is touched after it.
  switch (GST_MESSAGE_TYPE(Message)) {
    case GST_MESSAGE_ERROR:
      if (self->FHandlers.Failed) self->FHandlers.Failed(ErrorTextOf(Message));
      break;
    case GST_MESSAGE_EOS:
      if (self->FHandlers.Ended) self->FHandlers.Ended();
      break;
    case GST_MESSAGE_SEGMENT_DONE:
      if (self->FHandlers.SegmentDone) self->FHandlers.SegmentDone();
      break;
    case GST_MESSAGE_STATE_CHANGED: {
      GstState now = GST_STATE_NULL;
      gst_message_parse_state_changed(Message, nullptr, &now, nullptr);
      if (GST_MESSAGE_SRC(Message) == GST_OBJECT(self->FPipeline.get()) && now == GST_STATE_PLAYING &&
          self->FHandlers.Playing)
        self->FHandlers.Playing();
      break;
    }
    case GST_MESSAGE_ASYNC_DONE:
      if (GST_MESSAGE_SRC(Message) == GST_OBJECT(self->FPipeline.get()) && self->FHandlers.Prerolled)
        self->FHandlers.Prerolled();
      break;
    default:
      break;
  }
  return G_SOURCE_CONTINUE;
}

void TAudioPipeline::OnPadAdded(GstElement*, GstPad* Pad, void* Data) {
  // On a streaming thread: link the first audio stream of the file, ignore the others.
  auto* self = static_cast<TAudioPipeline*>(Data);
  CapsPtr caps(gst_pad_get_current_caps(Pad));
  if (!caps) caps.reset(gst_pad_query_caps(Pad, nullptr));
  const GstStructure* s = caps && gst_caps_get_size(caps.get()) > 0 ? gst_caps_get_structure(caps.get(), 0) : nullptr;
  if (!s || std::strncmp(gst_structure_get_name(s), "audio/", 6) != 0) return;
  GstPtr<GstPad> sink(gst_element_get_static_pad(self->FConvert, "sink"));
  if (!gst_pad_is_linked(sink.get())) gst_pad_link(Pad, sink.get());
}

void TAudioPipeline::OnNoMorePads(GstElement* Decoder, void* Data) {
  auto* self = static_cast<TAudioPipeline*>(Data);
  GstPtr<GstPad> sink(gst_element_get_static_pad(self->FConvert, "sink"));
  if (gst_pad_is_linked(sink.get())) return;
  GError* error = g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_WRONG_TYPE, "The file holds no sound");
  gst_element_post_message(Decoder, gst_message_new_error(GST_OBJECT(Decoder), error, nullptr));
  g_error_free(error);
}

std::unique_ptr<TOpenOutput> TOpenOutput::Open(const std::string& SinkDescription) {
  EnsureGstInit();
  // The first sound would otherwise load the plugins of its pipeline, a good part of the
  // time from the alarm to the first sample; loaded now, they stay loaded.
  for (const char* factory : {"giostreamsrc", "filesrc", "decodebin", "wavparse", "audioconvert", "audioresample"})
    if (GstElementFactory* found = gst_element_factory_find(factory)) {
      if (GstPluginFeature* loaded = gst_plugin_feature_load(GST_PLUGIN_FEATURE(found))) gst_object_unref(loaded);
      gst_object_unref(found);
    }
  GError* error = nullptr;
  GstElement* made = gst_parse_bin_from_description(SinkDescription.c_str(), TRUE, &error);
  ErrorPtr owned(error);
  if (!made) return nullptr;
  GstPtr<GstElement> sink(static_cast<GstElement*>(gst_object_ref_sink(made)));
  // Ready is as far as a sink goes without data: autoaudiosink has chosen its sink then, and
  // a server's sink is connected; a file sink opens its file only later, when it starts.
  if (gst_element_set_state(sink.get(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE &&
      HoldsElementOf(sink.get(), {"pulsesink", "pipewiresink"}))
    return std::unique_ptr<TOpenOutput>(new TOpenOutput(std::move(sink)));
  gst_element_set_state(sink.get(), GST_STATE_NULL);
  return nullptr;
}

TOpenOutput::~TOpenOutput() { gst_element_set_state(FSink.get(), GST_STATE_NULL); }

}  // namespace qelvane
