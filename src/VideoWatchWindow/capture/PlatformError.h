#pragma once
// Errors of the capture platform in two tiers: the user's text, which reads like
// "Could not open device. ($80004005).", and the detail for the log (which element, and
// GStreamer's debug text saying where and why).
#include <stdexcept>
#include <string>

typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;

namespace qelvane {

class TPlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "<text> ($<hex code>)."
std::string PlatformErrorText(const std::string& text, unsigned code);

// An error message of a pipeline's bus, read in one place.
struct TBusError {
  std::string Element;  // name of the element that posted it; empty when not an element
  std::string Message;  // the error's own message: the user's text
  std::string Debug;    // GStreamer's debug text, for the log
  bool Empty() const { return Message.empty(); }
  // "element: message (debug)", for the log.
  std::string Detail() const;
};

// Reads an error message (GST_MESSAGE_ERROR); an empty error for any other message.
TBusError ReadBusError(GstMessage* message);
// Takes the first error waiting on the pipeline's bus; an empty error when none waits.
TBusError PopBusError(GstElement* pipeline);

}  // namespace qelvane
