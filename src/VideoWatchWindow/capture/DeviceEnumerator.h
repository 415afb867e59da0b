#pragma once
// Device and compressor lists of the four categories, enumerated afresh at each use:
// video and audio sources come from GStreamer's device monitor, video and audio
// compressors from the encoder element factories.
#include <memory>
#include <string>
#include <vector>

typedef struct _GstDevice GstDevice;
typedef struct _GstElement GstElement;
typedef struct _GstElementFactory GstElementFactory;

namespace qelvane {

enum class TDeviceCategory { VideoInput, AudioInput, VideoCompressor, AudioCompressor };

// One media type a device offers: its description text and the caps that select it.
struct TMediaType {
  std::string Description;
  std::string Caps;
};

// What a device or compressor list entry names: enough to build its element later.
class TMoniker {
 public:
  TMoniker() = default;
  static TMoniker FromDevice(GstDevice* device);             // takes a new reference
  static TMoniker FromFactory(GstElementFactory* factory);   // takes a new reference

  bool Valid() const { return FDevice || FFactory; }
  std::string FriendlyName() const;
  // The device node for V4L2 cameras ("/dev/video0"); empty for anything else.
  std::string DevicePath() const;
  // A new element, floating; throws TPlatformError when it cannot be made.
  GstElement* CreateElement(const char* name) const;
  // The device's capture formats, one per format and size, in the device's order.
  std::vector<TMediaType> MediaTypes() const;

 private:
  std::shared_ptr<GstDevice> FDevice;
  std::shared_ptr<GstElementFactory> FFactory;
};

class TSysDevEnum {
 public:
  explicit TSysDevEnum(TDeviceCategory category);
  int Count() const { return static_cast<int>(FEntries.size()); }
  std::string FriendlyName(int index) const;
  // An invalid moniker outside 0 … Count() − 1.
  TMoniker Moniker(int index) const;

 private:
  std::vector<TMoniker> FEntries;
};

// Description text of a media type, e.g. "Major Type: Video - Sub Type: YUY2 Format:
// VideoInfo YUY2 640X480, 16 bits"; `caps` is one fixed caps structure as a string.
std::string DescribeMediaType(const std::string& caps);
// The part of a video description that is handed out: what follows "VideoInfo ",
// trimmed; any other text whole.
std::string CutVideoDescription(const std::string& description);
// The same for audio, after "WaveFormatEx:".
std::string CutAudioDescription(const std::string& description);

}  // namespace qelvane
