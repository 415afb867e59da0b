/*
 * Holds the one log handler behind a mutex and routes each line to it, or to stderr while none is
 * set.
 */
#include "PlatformLog.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace qelvane {

namespace {

std::mutex gLock;
std::shared_ptr<const TLogHandler> gHandler;

void ToStderr(TLogLevel level, const std::string& text) {
  if (level < TLogLevel::Warning) return;
  std::fprintf(stderr, "qelvane.platform: %s: %s\n", level == TLogLevel::Error ? "error" : "warning", text.c_str());
}

}  // namespace

void SetPlatformLogHandler(TLogHandler handler) {
  auto shared = handler ? std::make_shared<const TLogHandler>(std::move(handler)) : nullptr;
  std::lock_guard<std::mutex> lock(gLock);
  gHandler = std::move(shared);
}

void PlatformLog(TLogLevel level, const std::string& text) {
  std::shared_ptr<const TLogHandler> handler;
  {
    std::lock_guard<std::mutex> lock(gLock);
    // Only the copy is taken under the lock, and the handler runs outside it, so the handler may
    // log or replace itself without deadlock while the copy keeps it alive.
    handler = gHandler;
  }
  if (handler)
    (*handler)(level, text);
  else
    ToStderr(level, text);
}

}  // namespace qelvane
