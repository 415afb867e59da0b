#pragma once
// Owning handles for GStreamer and GLib objects: each releases its reference once.
#include <gst/gst.h>

#include <memory>

namespace qelvane {

struct GstObjectUnref {
  void operator()(gpointer p) const { if (p) gst_object_unref(p); }
};
struct GstCapsUnref {
  void operator()(GstCaps* p) const { if (p) gst_caps_unref(p); }
};
struct GstSampleUnref {
  void operator()(GstSample* p) const { if (p) gst_sample_unref(p); }
};
struct GstMessageUnref {
  void operator()(GstMessage* p) const { if (p) gst_message_unref(p); }
};
struct GErrorFree {
  void operator()(GError* p) const { if (p) g_error_free(p); }
};
struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};

struct GObjectUnref {
  void operator()(gpointer p) const { if (p) g_object_unref(p); }
};
// A source attached to a main context, such as a bus watch: destroyed first, so that its
// callback never runs again, then released.
struct GSourceDestroy {
  void operator()(GSource* p) const {
    if (!p) return;
    g_source_destroy(p);
    g_source_unref(p);
  }
};

template <typename T>
using GstPtr = std::unique_ptr<T, GstObjectUnref>;
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
using SourcePtr = std::unique_ptr<GSource, GSourceDestroy>;
using CapsPtr = std::unique_ptr<GstCaps, GstCapsUnref>;
using SamplePtr = std::unique_ptr<GstSample, GstSampleUnref>;
using MessagePtr = std::unique_ptr<GstMessage, GstMessageUnref>;
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
using GCharPtr = std::unique_ptr<gchar, GFree>;

// Takes a new reference to an object that is only borrowed.
template <typename T>
GstPtr<T> RefObject(T* object) {
  return GstPtr<T>(object ? static_cast<T*>(gst_object_ref(object)) : nullptr);
}

// A bus watch on GLib's default main context: removed when its owner goes.
class TBusWatch {
 public:
  TBusWatch() = default;
  // Watches the bus of `pipeline`; `func` gets `data` with every message.
  TBusWatch(GstElement* pipeline, GstBusFunc func, gpointer data);
  ~TBusWatch() { Reset(); }
  TBusWatch(TBusWatch&& other) noexcept : FId(other.FId) { other.FId = 0; }
  TBusWatch& operator=(TBusWatch&& other) noexcept {
    if (this != &other) {
      Reset();
      FId = other.FId;
      other.FId = 0;
    }
    return *this;
  }
  TBusWatch(const TBusWatch&) = delete;
  TBusWatch& operator=(const TBusWatch&) = delete;
  void Reset();
  explicit operator bool() const { return FId != 0; }

 private:
  guint FId = 0;
};

// Initialises GStreamer once for the process (and the virtual camera when it is wanted).
void EnsureGstInit();

}  // namespace qelvane
