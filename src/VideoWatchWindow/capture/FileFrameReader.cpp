/*
 * Decodes a file through a uridecodebin, videoconvert and appsink pipeline built from a
 * description string. Open prerolls the pipeline in the paused state and keeps the pipeline and
 * sink only after that succeeds. Next then pulls samples from the sink on the caller's thread,
 * blocking until one arrives or the stream ends. The destructor drops the pipeline to the null
 * state before the handles release it.
 */
#include "FileFrameReader.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <filesystem>

#include "PlatformError.h"
#include "PlatformLog.h"

namespace qelvane {

TFileFrameReader::~TFileFrameReader() {
  if (FPipeline) gst_element_set_state(FPipeline.get(), GST_STATE_NULL);
}

// Built into locals and kept only once the file is open.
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
  const std::string description =
      std::string("uridecodebin name=source ! videoconvert ! ") + kFrameCaps + " ! appsink name=frames sync=false max-buffers=16";
  // The URI is set on the element afterwards rather than written into this text, so a path with
  // spaces or quotes never has to be escaped for the parser.
  GstElement* parsed = gst_parse_launch(description.c_str(), &parseError);
  ErrorPtr ownedParse(parseError);
  if (!parsed) {
    error = parseError ? parseError->message : "cannot build the decoder";
    return false;
  }
  // gst_parse_launch returns a floating reference; ref_sink turns it into the one reference this
  // handle owns.
  GstPtr<GstElement> pipeline(static_cast<GstElement*>(gst_object_ref_sink(parsed)));
  DecodeVideoOnOneThread(pipeline.get());
  {
    GstPtr<GstElement> source(gst_bin_get_by_name(GST_BIN(pipeline.get()), "source"));
    g_object_set(source.get(), "uri", uri.get(), nullptr);
  }
  GstPtr<GstElement> sink(gst_bin_get_by_name(GST_BIN(pipeline.get()), "frames"));
  AcceptVideoMeta(sink.get());
  // Paused, the pipeline prerolls: the file is opened and its first frame decoded.
  const GstStateChangeReturn r = gst_element_set_state(pipeline.get(), GST_STATE_PAUSED);
  // A failure may show only once the asynchronous preroll ends, so the state change is waited for
  // up to 30 seconds.
  if (r == GST_STATE_CHANGE_FAILURE ||
      gst_element_get_state(pipeline.get(), nullptr, nullptr, 30 * GST_SECOND) == GST_STATE_CHANGE_FAILURE) {
    const TBusError failure = PopBusError(pipeline.get());
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    error = failure.Empty() ? "cannot open " + path : failure.Message;
    PlatformLog(TLogLevel::Warning, "cannot open " + path + ": " + (failure.Empty() ? error : failure.Detail()));
    return false;
  }
  gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
  PlatformLog(TLogLevel::Info, "decoding " + path);
  FPipeline = std::move(pipeline);
  FSink = std::move(sink);
  return true;
}

TFramePtr TFileFrameReader::Next() {
  if (!FSink) return nullptr;
  GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(FSink.get()));
  if (!sample) {
    const TBusError failure = PopBusError(FPipeline.get());
    if (!failure.Empty()) PlatformLog(TLogLevel::Warning, "decoding failed: " + failure.Detail());
    // At the end of the stream no error is waiting, so FError becomes empty: an empty Error()
    // after a null frame means the file simply ended.
    FError = failure.Message;
    return nullptr;
  }
  return FrameFromSample(sample);
}

}  // namespace qelvane
