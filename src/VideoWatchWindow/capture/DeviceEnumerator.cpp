/*
 * Builds the device and compressor lists and the monikers that name their entries. Each moniker
 * holds its own reference to either a GstDevice or an element factory, shared among its copies,
 * and answers its display name, V4L2 node, capture formats and a fresh element from whichever it
 * holds. TSysDevEnum fills its list once, at construction. Sources are read from each device
 * provider directly, and encoders come from the element factories, sorted by rank. Index lookups
 * outside the list return an empty name or an invalid moniker instead of failing.
 */
#include "DeviceEnumerator.h"

#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <tuple>

#include "GstPtr.h"
#include "PlatformError.h"

namespace qelvane {

// ---- Monikers ----

TMoniker TMoniker::FromDevice(GstDevice* device) {
  TMoniker m;
  // The extra reference is dropped by GstObjectUnref when the last copy of the moniker goes away,
  // so the caller keeps its own reference.
  if (device) m.FDevice.reset(static_cast<GstDevice*>(gst_object_ref(device)), GstObjectUnref());
  return m;
}

TMoniker TMoniker::FromFactory(GstElementFactory* factory) {
  TMoniker m;
  if (factory) m.FFactory.reset(static_cast<GstElementFactory*>(gst_object_ref(factory)), GstObjectUnref());
  return m;
}

std::string TMoniker::FriendlyName() const {
  if (FDevice) {
    GCharPtr name(gst_device_get_display_name(FDevice.get()));
    return name ? name.get() : "";
  }
  if (FFactory) {
    // Factories without a long name in their metadata fall back to the factory's object name.
    const gchar* longName = gst_element_factory_get_metadata(FFactory.get(), GST_ELEMENT_METADATA_LONGNAME);
    return longName ? longName : GST_OBJECT_NAME(FFactory.get());
  }
  return {};
}

std::string TMoniker::DevicePath() const {
  if (!FDevice) return {};
  GstStructure* props = gst_device_get_properties(FDevice.get());
  if (!props) return {};
  std::string path;
  const gchar* api = gst_structure_get_string(props, "device.api");
  const gchar* node = gst_structure_get_string(props, "device.path");
  // PipeWire lists V4L2 cameras too, naming their node in its own key.
  const gchar* pipewireNode = gst_structure_get_string(props, "api.v4l2.path");
  // A device whose API is "v4l2" gives its "device.path", otherwise the PipeWire key is tried, and
  // any other device gives an empty path. Both strings point into props, so the path is copied
  // before props is freed.
  if (api && node && std::strcmp(api, "v4l2") == 0) path = node;
  else if (pipewireNode) path = pipewireNode;
  gst_structure_free(props);
  return path;
}

GstElement* TMoniker::CreateElement(const char* name) const {
  GstElement* element = nullptr;
  if (FDevice) element = gst_device_create_element(FDevice.get(), name);
  if (FFactory) element = gst_element_factory_create(FFactory.get(), name);
  // An invalid moniker creates nothing, so it always ends in this throw.
  if (!element) throw TPlatformError(PlatformErrorText("Could not create the element of " + FriendlyName(), 0x80004005u));
  return element;
}

namespace {

// One capture format: media name, format and size.
using FormatKey = std::tuple<std::string, std::string, int, int>;

// The largest value of an int field that may be a plain int, a range or a list.
int LargestInt(const GstStructure* s, const char* field) {
  // A missing field, or a type other than int, range or list, counts as 0.
  const GValue* v = gst_structure_get_value(s, field);
  if (!v) return 0;
  if (G_VALUE_HOLDS_INT(v)) return g_value_get_int(v);
  if (GST_VALUE_HOLDS_INT_RANGE(v)) return gst_value_get_int_range_max(v);
  // Non-int list items are skipped and the maximum starts at 0, e.g. {320, 640, 1280} gives 1280
  // and an empty list gives 0; a range such as [1, 4096] gives 4096.
  if (GST_VALUE_HOLDS_LIST(v)) {
    int best = 0;
    for (guint i = 0; i < gst_value_list_get_size(v); ++i) {
      const GValue* item = gst_value_list_get_value(v, i);
      if (G_VALUE_HOLDS_INT(item)) best = std::max(best, g_value_get_int(item));
    }
    return best;
  }
  return 0;
}

// The formats of a structure: a format list gives one entry per format.
std::vector<std::string> Formats(const GstStructure* s) {
  const GValue* v = gst_structure_get_value(s, "format");
  // Without a format field the structure still yields one entry with an empty format. A list
  // holding no strings, or a value of another type, yields none, so MediaTypes skips that
  // structure.
  if (!v) return {""};
  if (G_VALUE_HOLDS_STRING(v)) return {g_value_get_string(v)};
  std::vector<std::string> out;
  if (GST_VALUE_HOLDS_LIST(v))
    for (guint i = 0; i < gst_value_list_get_size(v); ++i) {
      const GValue* item = gst_value_list_get_value(v, i);
      if (G_VALUE_HOLDS_STRING(item)) out.emplace_back(g_value_get_string(item));
    }
  return out;
}

std::string CapsText(const std::string& media, const std::string& format, int width, int height) {
  GstStructure* s = gst_structure_new_empty(media.c_str());
  if (!format.empty()) gst_structure_set(s, "format", G_TYPE_STRING, format.c_str(), nullptr);
  // Width and height are set together, gated on the width alone. For example, ("video/x-raw",
  // "YUY2", 640, 480) gives "video/x-raw, format=(string)YUY2, width=(int)640, height=(int)480".
  if (width > 0) gst_structure_set(s, "width", G_TYPE_INT, width, "height", G_TYPE_INT, height, nullptr);
  GCharPtr text(gst_structure_to_string(s));
  gst_structure_free(s);
  return text.get();
}

}  // namespace

std::vector<TMediaType> TMoniker::MediaTypes() const {
  std::vector<TMediaType> types;
  if (!FDevice) return types;
  CapsPtr caps(gst_device_get_caps(FDevice.get()));
  if (!caps) return types;
  std::set<FormatKey> seen;
  for (guint i = 0; i < gst_caps_get_size(caps.get()); ++i) {
    const GstStructure* s = gst_caps_get_structure(caps.get(), i);
    const std::string media = gst_structure_get_name(s);
    // image/ types such as JPEG count as video. A size given as a range collapses to its largest
    // value, so each format is offered once at its biggest size.
    const bool video = media.rfind("video/", 0) == 0 || media.rfind("image/", 0) == 0;
    const int width = video ? LargestInt(s, "width") : 0;
    const int height = video ? LargestInt(s, "height") : 0;
    for (const std::string& format : Formats(s)) {
      std::string caps = CapsText(media, format, width, height);
      if (!video) {
        // Audio: keep the rate and channels so the description can name them.
        int rate = LargestInt(s, "rate"), channels = LargestInt(s, "channels");
        GstStructure* a = gst_structure_new(media.c_str(), "rate", G_TYPE_INT, rate, "channels", G_TYPE_INT,
                                            channels, nullptr);
        if (!format.empty()) gst_structure_set(a, "format", G_TYPE_STRING, format.c_str(), nullptr);
        GCharPtr text(gst_structure_to_string(a));
        gst_structure_free(a);
        caps = text.get();
      }
      // The key ignores rate and channels, and audio's width and height are 0. Audio structures
      // that differ only in rate or channels therefore keep just the first one seen.
      if (!seen.insert({media, format, width, height}).second) continue;
      types.push_back({DescribeMediaType(caps), caps});
    }
  }
  return types;
}

// ---- Enumeration ----

namespace {

// The devices of every provider of the class, as a device monitor lists them (providers
// by rank, those that another one hides left out), but without a monitor of its own: a
// monitor that goes away switches its providers' change messages off for every other
// monitor, the device watch's too.
std::vector<TMoniker> ListDevices(const char* deviceClass) {
  std::vector<TMoniker> out;
  // GST_RANK_NONE as the minimum rank lists every provider factory, whatever its rank.
  GList* factories = gst_device_provider_factory_list_get_device_providers(GST_RANK_NONE);
  std::vector<GstPtr<GstDeviceProvider>> providers;
  std::set<std::string> hidden;
  for (GList* f = factories; f; f = f->next) {
    auto* factory = GST_DEVICE_PROVIDER_FACTORY(f->data);
    if (!gst_device_provider_factory_has_classes(factory, deviceClass)) continue;
    GstPtr<GstDeviceProvider> provider(gst_device_provider_factory_get(factory));
    if (!provider) continue;
    gchar** hides = gst_device_provider_get_hidden_providers(provider.get());
    // Hidden names are gathered from all providers before any devices are read, so a provider
    // hidden by one listed after it is still skipped.
    for (gchar** h = hides; h && *h; ++h) hidden.insert(*h);
    g_strfreev(hides);
    providers.push_back(std::move(provider));
  }
  gst_plugin_feature_list_free(factories);
  for (const auto& provider : providers) {
    if (hidden.count(GST_OBJECT_NAME(gst_device_provider_get_factory(provider.get())))) continue;
    GList* devices = gst_device_provider_get_devices(provider.get());
    // A provider may offer devices of several classes, so each device is checked again. FromDevice
    // takes its own reference before the list and its references are freed.
    for (GList* l = devices; l; l = l->next)
      if (gst_device_has_classes(GST_DEVICE(l->data), deviceClass)) out.push_back(TMoniker::FromDevice(GST_DEVICE(l->data)));
    g_list_free_full(devices, gst_object_unref);
  }
  return out;
}

std::vector<TMoniker> ListEncoders(GstElementFactoryListType type) {
  std::vector<TMoniker> out;
  GList* factories = gst_element_factory_list_get_elements(type, GST_RANK_NONE);
  // The rank comparator puts higher ranks first, so preferred encoders lead the list.
  factories = g_list_sort(factories, gst_plugin_feature_rank_compare_func);
  for (GList* l = factories; l; l = l->next) out.push_back(TMoniker::FromFactory(GST_ELEMENT_FACTORY(l->data)));
  gst_plugin_feature_list_free(factories);
  return out;
}

}  // namespace

TSysDevEnum::TSysDevEnum(TDeviceCategory category) {
  // GStreamer is initialised before any registry or provider call.
  EnsureGstInit();
  switch (category) {
    case TDeviceCategory::VideoInput: FEntries = ListDevices("Video/Source"); break;
    case TDeviceCategory::AudioInput: FEntries = ListDevices("Audio/Source"); break;
    case TDeviceCategory::VideoCompressor: FEntries = ListEncoders(GST_ELEMENT_FACTORY_TYPE_VIDEO_ENCODER); break;
    case TDeviceCategory::AudioCompressor: FEntries = ListEncoders(GST_ELEMENT_FACTORY_TYPE_AUDIO_ENCODER); break;
  }
}

std::string TSysDevEnum::FriendlyName(int index) const {
  // Out-of-range indexes, negative ones included, give an empty name.
  return index >= 0 && index < Count() ? FEntries[index].FriendlyName() : std::string();
}

TMoniker TSysDevEnum::Moniker(int index) const {
  return index >= 0 && index < Count() ? FEntries[index] : TMoniker();
}

}  // namespace qelvane
