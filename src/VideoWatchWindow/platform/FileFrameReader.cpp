/*
 * Decodes a video file into BGR frames that are pulled one at a time. Open builds a uridecodebin,
 * videoconvert and appsink pipeline, points the source at the file's URI, waits up to 30 seconds
 * for preroll and then sets it playing. Next blocks on the appsink for each sample and wraps it as
 * a frame. Failures are read back through PendingError, which takes the bus's error message.
 */
#include "FileFrameReader.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <filesystem>

#include "GstPtr.h"

namespace qelvane {

TFileFrameReader::~TFileFrameReader() {
  // An Open that failed before a pipeline was made leaves nothing to release.
  if (!FPipeline) return;
  gst_element_set_state(FPipeline, GST_STATE_NULL);
  gst_object_unref(FSink);
  gst_object_unref(FPipeline);
}

std::string TFileFrameReader::PendingError() {
  GstPtr<GstBus> bus(gst_element_get_bus(FPipeline));
  MessagePtr message(gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR));
  // Empty when no error is waiting, so each caller supplies its own fallback text.
  if (!message) return {};
  GError* error = nullptr;
  gst_message_parse_error(message.get(), &error, nullptr);
  ErrorPtr owned(error);
  return error ? error->message : "decoding failed";
}

bool TFileFrameReader::Open(const std::string& path, std::string& error) {
  EnsureGstInit();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = "no such file: " + path;
    return false;
  }
  const auto absolute = std::filesystem::absolute(path, ec);
  GCharPtr uri(gst_filename_to_uri(absolute.c_str(), nullptr));
  GError* parseError = nullptr;
  FPipeline = gst_parse_launch(
      "uridecodebin name=source ! videoconvert ! video/x-raw,format=BGR ! appsink name=frames sync=false", &parseError);
  ErrorPtr ownedParse(parseError);
  if (!FPipeline) {
    error = parseError ? parseError->message : "cannot build the decoder";
    return false;
  }
  // Takes ownership of the pipeline, so the destructor's unref releases it.
  gst_object_ref_sink(FPipeline);
  {
    GstPtr<GstElement> source(gst_bin_get_by_name(GST_BIN(FPipeline), "source"));
    g_object_set(source.get(), "uri", uri.get(), nullptr);
  }
  FSink = gst_bin_get_by_name(GST_BIN(FPipeline), "frames");
  // Paused, the pipeline prerolls: the file is opened and its first frame decoded.
  const GstStateChangeReturn r = gst_element_set_state(FPipeline, GST_STATE_PAUSED);
  // Catches a failure reported at once as well as one reported while prerolling.
  if (r == GST_STATE_CHANGE_FAILURE ||
      gst_element_get_state(FPipeline, nullptr, nullptr, 30 * GST_SECOND) == GST_STATE_CHANGE_FAILURE) {
    error = PendingError();
    if (error.empty()) error = "cannot open " + path;
    return false;
  }
  gst_element_set_state(FPipeline, GST_STATE_PLAYING);
  return true;
}

TFramePtr TFileFrameReader::Next() {
  if (!FSink) return nullptr;
  GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(FSink));
  // A null sample comes at end of stream or on an error; FError stays empty at a plain end.
  if (!sample) {
    FError = PendingError();
    return nullptr;
  }
  return FrameFromSample(sample);
}

}  // namespace qelvane
