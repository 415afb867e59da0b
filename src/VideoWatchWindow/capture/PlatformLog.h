#pragma once
// The capture platform's log, free of any toolkit: the platform hands each line to one
// handler, which the program points at its own log (the watch control routes it into the
// Qt category "qelvane.platform"). Until then warnings and errors go to stderr.
// Any thread may log; the handler is called on the logging thread.
#include <functional>
#include <string>

namespace qelvane {

enum class TLogLevel { Debug, Info, Warning, Error };
using TLogHandler = std::function<void(TLogLevel level, const std::string& text)>;

// Replaces the handler; an empty one restores the default (stderr, warnings and errors).
void SetPlatformLogHandler(TLogHandler handler);
void PlatformLog(TLogLevel level, const std::string& text);

}  // namespace qelvane
