// Description texts of capture formats and the cut texts the watch control hands out.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "DeviceEnumerator.h"
#include "GstPtr.h"

using namespace qelvane;

struct DescriptionCase {
  const char* caps;
  const char* description;
  const char* cut;
};

class MediaTypeTextTest : public ::testing::TestWithParam<DescriptionCase> {
 protected:
  static void SetUpTestSuite() { EnsureGstInit(); }
};

TEST_P(MediaTypeTextTest, DescribesAndCuts) {
  const DescriptionCase& c = GetParam();
  const std::string description = DescribeMediaType(c.caps);
  EXPECT_EQ(description, c.description);
  const bool audio = std::string(c.caps).rfind("audio/", 0) == 0;
  EXPECT_EQ(audio ? CutAudioDescription(description) : CutVideoDescription(description), c.cut);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, MediaTypeTextTest,
    ::testing::Values(
        DescriptionCase{"video/x-raw,format=YUY2,width=640,height=480",
                        "Major Type: Video - Sub Type: YUY2 Format: VideoInfo YUY2 640X480, 16 bits",
                        "YUY2 640X480, 16 bits"},
        DescriptionCase{"image/jpeg,width=1280,height=720",
                        "Major Type: Video - Sub Type: MJPG Format: VideoInfo MJPG 1280X720, 24 bits",
                        "MJPG 1280X720, 24 bits"},
        DescriptionCase{"video/x-raw,format=BGR,width=320,height=240",
                        "Major Type: Video - Sub Type: RGB24 Format: VideoInfo RGB 320X240, 24 bits",
                        "RGB 320X240, 24 bits"},
        DescriptionCase{"video/x-raw,format=RGB16,width=160,height=120",
                        "Major Type: Video - Sub Type: RGB565 Format: VideoInfo BITFIELDS 160X120, 16 bits",
                        "BITFIELDS 160X120, 16 bits"},
        DescriptionCase{"video/x-raw,format=NV21,width=64,height=48",
                        "Major Type: Video - Sub Type: UnKnown  Format: VideoInfo NV21 64X48, 12 bits",
                        "NV21 64X48, 12 bits"},
        DescriptionCase{"audio/x-raw,format=S16LE,rate=44100,channels=2",
                        "Major Type: Audio - Sub Type: PCM Format: WaveFormatEx: PCM, 44100 Hertz, 16 Bits, 2 Channels",
                        "PCM, 44100 Hertz, 16 Bits, 2 Channels"},
        DescriptionCase{"audio/x-alaw,rate=8000,channels=1",
                        "Major Type: Audio - Sub Type: UnKnown  Format: WaveFormatEx: Unknown, 8000 Hertz, 0 Bits, 1 Channels",
                        "Unknown, 8000 Hertz, 0 Bits, 1 Channels"}),
    // "video/x-raw,format=YUY2,width=640,height=480" is named video_x_raw_format_YUY2_width_640_height_480.
    [](const auto& info) {
      std::string name = info.param.caps;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST(MediaTypeCutTest, TextsWithoutTheirLabelAreHandedOutWhole) {
  const std::string other = "Major Type: Video - Sub Type: YUY2 Format: VideoInfo2 YUY2 640X480, 16 bits";
  EXPECT_EQ(CutVideoDescription(other), other);
  EXPECT_EQ(CutAudioDescription("DvInfo"), "DvInfo");
}

TEST(MediaTypeCutTest, CutTextIsTrimmed) {
  EXPECT_EQ(CutVideoDescription("x VideoInfo   YUY2 8X8, 16 bits  "), "YUY2 8X8, 16 bits");
}
