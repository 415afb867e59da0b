// Description texts of capture formats, in the words capture tools have long used:
// "Major Type: Video - Sub Type: YUY2 Format: VideoInfo YUY2 640X480, 16 bits".
#include <gst/gst.h>
#include <gst/video/video.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DeviceEnumerator.h"
#include "GstPtr.h"

namespace qelvane {

namespace {

struct VideoFormatName {
  const char* gstFormat;  // GStreamer's raw format, or the media name for coded video
  const char* subType;
  const char* compression;  // "RGB", "BITFIELDS" or a four-character code
  int bits;
};

const VideoFormatName kVideoFormats[] = {
    {"YUY2", "YUY2", "YUY2", 16},   {"UYVY", "UYVY", "UYVY", 16},   {"YVYU", "YVYU", "YVYU", 16},
    {"I420", "I420", "I420", 12},   {"YV12", "YV12", "YV12", 12},   {"NV12", "NV12", "NV12", 12},
    {"GRAY8", "Y800", "Y800", 8},   {"BGR", "RGB24", "RGB", 24},    {"BGRx", "RGB32", "RGB", 32},
    {"BGRA", "ARGB32", "RGB", 32},  {"RGB16", "RGB565", "BITFIELDS", 16}, {"RGB15", "RGB555", "RGB", 16},
    {"image/jpeg", "MJPG", "MJPG", 24}, {"video/x-h264", "H264", "H264", 24},
};

const VideoFormatName* FindVideoFormat(const std::string& key) {
  for (const auto& f : kVideoFormats)
    if (key == f.gstFormat) return &f;
  return nullptr;
}

std::string Printf(const char* format, auto... args) {
  char text[256];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

std::string Trim(const std::string& s) {
  const size_t begin = s.find_first_not_of(' ');
  if (begin == std::string::npos) return {};
  return s.substr(begin, s.find_last_not_of(' ') - begin + 1);
}

// Bits per pixel of a raw format from its size at 16 × 16; 0 when it is not raw video.
int RawBitsPerPixel(const std::string& format) {
  const GstVideoFormat f = gst_video_format_from_string(format.c_str());
  GstVideoInfo info;
  if (f == GST_VIDEO_FORMAT_UNKNOWN || !gst_video_info_set_format(&info, f, 16, 16)) return 0;
  return static_cast<int>(GST_VIDEO_INFO_SIZE(&info) * 8 / 256);
}

std::string DescribeVideo(const GstStructure* s, const std::string& media) {
  const gchar* format = gst_structure_get_string(s, "format");
  const std::string key = media == "video/x-raw" && format ? format : media;
  const VideoFormatName* known = FindVideoFormat(key);
  int width = 0, height = 0;
  gst_structure_get_int(s, "width", &width);
  gst_structure_get_int(s, "height", &height);
  const std::string subType = known ? known->subType : "UnKnown ";
  // An unknown format still names itself by its own four characters, cut to four.
  const std::string compression = known ? known->compression : key.substr(0, 4);
  const int bits = known ? known->bits : RawBitsPerPixel(key);
  return "Major Type: Video - Sub Type: " + subType + " Format: " +
         Printf("VideoInfo %s %dX%d, %d bits", compression.c_str(), width, height, bits);
}

std::string DescribeAudio(const GstStructure* s, const std::string& media) {
  const gchar* format = gst_structure_get_string(s, "format");
  int rate = 0, channels = 0;
  gst_structure_get_int(s, "rate", &rate);
  gst_structure_get_int(s, "channels", &channels);
  // Raw audio formats read like "S16LE", "U8" or "F32LE": the letter gives the tag,
  // the digits the bits per sample.
  std::string tag = "Unknown";
  int bits = 0;
  if (media == "audio/x-raw" && format && *format) {
    if (format[0] == 'S' || format[0] == 'U') tag = "PCM";
    if (format[0] == 'F') tag = "IEEE_FLOAT";
    bits = std::atoi(format + 1);
  }
  return "Major Type: Audio - Sub Type: " + std::string(tag == "Unknown" ? "UnKnown " : tag) +
         " Format: WaveFormatEx: " + tag + Printf(", %d Hertz, %d Bits, %d Channels", rate, bits, channels);
}

}  // namespace

std::string DescribeMediaType(const std::string& caps) {
  CapsPtr parsed(gst_caps_from_string(caps.c_str()));
  if (!parsed || gst_caps_get_size(parsed.get()) == 0) return "Major Type: UnKnown  - Sub Type: UnKnown  Format: Unknown";
  const GstStructure* s = gst_caps_get_structure(parsed.get(), 0);
  const std::string media = gst_structure_get_name(s);
  if (media.rfind("video/", 0) == 0 || media.rfind("image/", 0) == 0) return DescribeVideo(s, media);
  if (media.rfind("audio/", 0) == 0) return DescribeAudio(s, media);
  return "Major Type: UnKnown  - Sub Type: UnKnown  Format: Unknown";
}

std::string CutVideoDescription(const std::string& description) {
  const size_t at = description.find("VideoInfo ");
  return at == std::string::npos ? description : Trim(description.substr(at + std::strlen("VideoInfo ")));
}

std::string CutAudioDescription(const std::string& description) {
  const size_t at = description.find("WaveFormatEx:");
  return at == std::string::npos ? description : Trim(description.substr(at + std::strlen("WaveFormatEx:")));
}

}  // namespace qelvane
