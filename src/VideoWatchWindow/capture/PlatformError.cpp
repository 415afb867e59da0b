/*
 * Formats platform errors for the user and reads GStreamer bus errors into TBusError.
 */
#include "PlatformError.h"

#include <gst/gst.h>

#include <cstdio>

#include "GstPtr.h"

namespace qelvane {

std::string PlatformErrorText(const std::string& text, unsigned code) {
  char tail[32];
  // For example, code 0x80004005 gives " ($80004005).", which fits the 32-byte buffer.
  std::snprintf(tail, sizeof tail, " ($%x).", code);
  return text + tail;
}

std::string TBusError::Detail() const {
  std::string text = Element.empty() ? Message : Element + ": " + Message;
  if (!Debug.empty()) text += " (" + Debug + ")";
  return text;
}

TBusError ReadBusError(GstMessage* message) {
  TBusError result;
  if (!message || GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR) return result;
  GError* error = nullptr;
  gchar* debug = nullptr;
  gst_message_parse_error(message, &error, &debug);
  ErrorPtr ownedError(error);
  GCharPtr ownedDebug(debug);
  // An error with no text still gets one, so Empty() is false for every error message read.
  result.Message = error && error->message && *error->message ? error->message : "Unknown error";
  if (debug) result.Debug = debug;
  if (GST_MESSAGE_SRC(message)) result.Element = GST_OBJECT_NAME(GST_MESSAGE_SRC(message));
  return result;
}

TBusError PopBusError(GstElement* pipeline) {
  if (!pipeline) return {};
  GstPtr<GstBus> bus(gst_element_get_bus(pipeline));
  // GStreamer discards the non-error messages queued ahead of the error it returns.
  MessagePtr message(bus ? gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR) : nullptr);
  return ReadBusError(message.get());
}

}  // namespace qelvane
