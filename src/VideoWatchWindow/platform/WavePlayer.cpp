/*
 * Plays a sound through one lazily made playbin that every Play reuses. The first call builds it
 * with a fakesink for video, an optional audio sink parsed from the description, and a bus watch.
 * Each Play then resets it to NULL, sets the new URI and starts it. The bus callback runs on the
 * main context: at end of stream it seeks back to zero when looping, and otherwise it stops the
 * playbin on an end or an error. Playing reads the state without waiting.
 */
#include "WavePlayer.h"

#include <gst/gst.h>

#include <filesystem>

#include "GstPtr.h"

namespace qelvane {

struct TWavePlayerCallbacks {
  static gboolean OnBusMessage(GstBus*, GstMessage* message, gpointer data) {
    auto* self = static_cast<TWavePlayer*>(data);
    switch (GST_MESSAGE_TYPE(message)) {
      case GST_MESSAGE_EOS:
        if (self->FLoop) {
          // A flushing seek to zero restarts the same file without leaving PLAYING.
          gst_element_seek_simple(self->FPlaybin, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, 0);
          break;
        }
        [[fallthrough]];
      case GST_MESSAGE_ERROR:
        gst_element_set_state(self->FPlaybin, GST_STATE_NULL);
        break;
      default:
        break;
    }
    return G_SOURCE_CONTINUE;
  }
};

TWavePlayer::TWavePlayer(std::string sinkDescription) : FSinkDescription(std::move(sinkDescription)) {
  EnsureGstInit();
}

TWavePlayer::~TWavePlayer() {
  Stop();
  // The watch is removed before the playbin goes, so the callback never sees a destroyed player.
  if (FBusWatch) g_source_remove(FBusWatch);
  if (FPlaybin) gst_object_unref(FPlaybin);
}

bool TWavePlayer::Play(const std::string& fileName, bool loop) {
  std::error_code ec;
  const auto path = std::filesystem::absolute(fileName, ec);
  if (ec || !std::filesystem::is_regular_file(path, ec)) return false;
  if (!FPlaybin) {
    GstElement* playbin = gst_element_factory_make("playbin", "sound");
    if (!playbin) return false;
    FPlaybin = static_cast<GstElement*>(gst_object_ref_sink(playbin));
    g_object_set(FPlaybin, "video-sink", gst_element_factory_make("fakesink", nullptr), nullptr);
    if (!FSinkDescription.empty()) {
      GError* error = nullptr;
      GstElement* sink = gst_parse_bin_from_description(FSinkDescription.c_str(), TRUE, &error);
      ErrorPtr owned(error);
      // A description that fails to parse leaves playbin's own audio sink in place.
      if (sink) g_object_set(FPlaybin, "audio-sink", sink, nullptr);
    }
    GstPtr<GstBus> bus(gst_element_get_bus(FPlaybin));
    FBusWatch = gst_bus_add_watch(bus.get(), TWavePlayerCallbacks::OnBusMessage, this);
  }
  // Replacing: the sound playing now ends before the new one starts.
  gst_element_set_state(FPlaybin, GST_STATE_NULL);
  GCharPtr uri(gst_filename_to_uri(path.c_str(), nullptr));
  if (!uri) return false;
  g_object_set(FPlaybin, "uri", uri.get(), nullptr);
  FLoop = loop;
  // An asynchronous start also counts as success, so a file that fails to decode later is stopped
  // only by the bus callback.
  return gst_element_set_state(FPlaybin, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

void TWavePlayer::Stop() {
  if (FPlaybin) gst_element_set_state(FPlaybin, GST_STATE_NULL);
}

bool TWavePlayer::Playing() const {
  if (!FPlaybin) return false;
  GstState state = GST_STATE_NULL, pending = GST_STATE_VOID_PENDING;
  gst_element_get_state(FPlaybin, &state, &pending, 0);
  // A pending PLAYING counts as well, so a sound that was just started reads as playing.
  return state == GST_STATE_PLAYING || pending == GST_STATE_PLAYING;
}

}  // namespace qelvane
