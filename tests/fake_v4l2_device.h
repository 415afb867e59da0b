#pragma once
// A V4L2 device in memory: the controls its driver has, a log of every request, and the
// handles open on it.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CameraControls.h"

namespace qelvane {

struct TFakeControl {
  TV4l2ControlRange Range;
  int32_t Value = 0;
  std::set<int32_t> MenuItems;  // the items a menu control offers
};

class TFakeV4l2Device : public IV4l2Device {
 public:
  enum TOp { Query, QueryMenu, Get, Set };
  struct TRequest {
    TOp Op;
    uint32_t Id;
    int32_t Value;  // the value set, or the menu item asked for
    bool operator==(const TRequest&) const = default;
  };

  std::map<uint32_t, TFakeControl> Controls;
  std::vector<TRequest> Requests;
  // The paths the device was opened at through Opener, in order, and the handles still open.
  std::vector<std::string> Opened;
  int OpenHandles = 0;

  // A device opener for the watch control that hands out this device at any path.
  TV4l2DeviceOpener Opener();

  void Add(uint32_t id, TV4l2ControlRange range, int32_t value, std::set<int32_t> menu = {}) {
    Controls[id] = {range, value, std::move(menu)};
  }
  int32_t ValueOf(uint32_t id) const { return Controls.at(id).Value; }
  // The values written, in order.
  std::vector<TRequest> Writes() const {
    std::vector<TRequest> writes;
    for (const TRequest& r : Requests)
      if (r.Op == Set) writes.push_back(r);
    return writes;
  }

  bool QueryControl(uint32_t id, TV4l2ControlRange& range) override {
    Requests.push_back({Query, id, 0});
    const auto it = Controls.find(id);
    if (it == Controls.end()) return false;
    range = it->second.Range;
    return true;
  }
  bool QueryMenuItem(uint32_t id, int32_t index) override {
    Requests.push_back({QueryMenu, id, index});
    const auto it = Controls.find(id);
    return it != Controls.end() && it->second.MenuItems.count(index) > 0;
  }
  bool GetControl(uint32_t id, int32_t& value) override {
    Requests.push_back({Get, id, 0});
    const auto it = Controls.find(id);
    if (it == Controls.end()) return false;
    value = it->second.Value;
    return true;
  }
  // Like a driver: a value outside the range, or a menu item not offered, is refused.
  bool SetControl(uint32_t id, int32_t value) override {
    Requests.push_back({Set, id, value});
    const auto it = Controls.find(id);
    if (it == Controls.end()) return false;
    TFakeControl& c = it->second;
    if (value < c.Range.Minimum || value > c.Range.Maximum) return false;
    if (!c.MenuItems.empty() && c.MenuItems.count(value) == 0) return false;
    c.Value = value;
    return true;
  }
};

// A handle on a fake device that the test keeps, as the watch control's device opener
// hands one out for each opening.
struct TFakeV4l2Handle : IV4l2Device {
  explicit TFakeV4l2Handle(TFakeV4l2Device& d) : D(d) { ++D.OpenHandles; }
  ~TFakeV4l2Handle() override { --D.OpenHandles; }
  TFakeV4l2Handle(const TFakeV4l2Handle&) = delete;
  TFakeV4l2Handle& operator=(const TFakeV4l2Handle&) = delete;
  bool QueryControl(uint32_t id, TV4l2ControlRange& r) override { return D.QueryControl(id, r); }
  bool QueryMenuItem(uint32_t id, int32_t index) override { return D.QueryMenuItem(id, index); }
  bool GetControl(uint32_t id, int32_t& value) override { return D.GetControl(id, value); }
  bool SetControl(uint32_t id, int32_t value) override { return D.SetControl(id, value); }
  TFakeV4l2Device& D;
};

inline TV4l2DeviceOpener TFakeV4l2Device::Opener() {
  return [this](const std::string& path) -> std::unique_ptr<IV4l2Device> {
    Opened.push_back(path);
    return std::make_unique<TFakeV4l2Handle>(*this);
  };
}

}  // namespace qelvane
