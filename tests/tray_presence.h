#pragma once
// Whether the desktop has a notification area, as a test needs it: offscreen and a bare X
// server have none. The real answer comes back when the test ends.
#include <functional>

#include "TrayIcon.h"

namespace qelvane::testing {

class TrayPresence {
 public:
  explicit TrayPresence(bool Present) : FSaved(toolkit::TTrayIcon::SystemTrayAvailable) { Set(Present); }
  ~TrayPresence() { toolkit::TTrayIcon::SystemTrayAvailable = FSaved; }
  TrayPresence(const TrayPresence&) = delete;
  TrayPresence& operator=(const TrayPresence&) = delete;
  // A tray that appears or goes while the program runs.
  void Set(bool Present) {
    toolkit::TTrayIcon::SystemTrayAvailable = [Present] { return Present; };
  }

 private:
  std::function<bool()> FSaved;
};

}  // namespace qelvane::testing
