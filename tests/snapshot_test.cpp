// Snapshot bursts of the watch core: file names, pacing, the JPEG files, write failures.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "JpegEncoder.h"
#include "WatchCore.h"

using namespace qelvane;
namespace fs = std::filesystem;

namespace {

// "yyyymmdd-hhmmss-zzz", digits and two hyphens.
bool IsStamp(const std::string& s) {
  if (s.size() != 19) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if ((i == 8 || i == 15) ? s[i] != '-' : !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

struct JpegInfo {
  bool valid = false;
  bool baseline = false;
  int width = 0, height = 0, components = 0;
};

// Reads a JPEG file's header with libjpeg (it fails on anything that is not one).
JpegInfo ReadJpeg(const fs::path& path) {
  JpegInfo info;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return info;
  std::vector<unsigned char> bytes(fs::file_size(path));
  const size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  if (n < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return info;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
  if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK) {
    info.valid = true;
    info.baseline = !cinfo.progressive_mode && cinfo.data_precision == 8 && !cinfo.arith_code;
    info.width = static_cast<int>(cinfo.image_width);
    info.height = static_cast<int>(cinfo.image_height);
    info.components = cinfo.num_components;
  }
  jpeg_destroy_decompress(&cinfo);
  return info;
}

std::vector<fs::path> Files(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

class SnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("qelvane-snap-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    frame.assign(static_cast<size_t>(kW) * kH * 3, 90);
    core.SetWatchState(wsWatch);
    core.SetEnabledWatch(true);
    core.SetSamplingFrameDistance(1);
    core.SetText("店");
    Frame();  // the frame counter starts at 0: the first frame is only counted
  }
  void TearDown() override { fs::remove_all(dir); }

  // Pictures are named by the millisecond: frames come at least that far apart.
  void Frame(uint8_t value = 90) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::fill(frame.begin(), frame.end(), value);
    core.AnalyseFrame(0, frame.data(), frame.size(), {kW, kH, kW * 3});
  }

  static constexpr int kW = 64, kH = 48;
  fs::path dir;
  std::vector<uint8_t> frame;
  TWatchCore core;
};

TEST(FileBaseNameTest, CutsTheLastExtensionOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"a.b.c", "a.b"}, {"readme", ""}, {".avi", ""}, {"shop.avi", "shop"},
      {"/cap/shop.avi", "/cap/shop"}, {"/cap.d/shop", ""}, {"", ""}};
  for (const auto& [name, base] : cases) EXPECT_EQ(TWatchCore::FileBaseName(name), base) << name;
}

TEST(SnapshotNameTest, FolderAndStemOfTheRecordFile) {
  const std::pair<const char*, const char*> cases[] = {
      {"/cap/", "/cap/STAMP.jpg"}, {"/cap/shop", "/cap/STAMP.jpg"}, {"/cap/shop.avi", "/cap/shopSTAMP.jpg"},
      {"shop.avi", "shopSTAMP.jpg"}, {"", "STAMP.jpg"}};
  TWatchCore core;
  for (const auto& [record, name] : cases) {
    core.SetRecordFile(record);
    EXPECT_EQ(core.SnapshotFileName("STAMP"), name) << record;
  }
}

TEST(SnapshotNameTest, TimeStampIsLocalTimeToTheMillisecond) {
  EXPECT_TRUE(IsStamp(TWatchCore::TimeStamp())) << TWatchCore::TimeStamp();
  EXPECT_FALSE(IsStamp("20261212-221803-07"));
}

TEST(SnapshotQualityTest, ClampedIntoOneToHundred) {
  TWatchCore core;
  const std::pair<int, int> cases[] = {{0, 1}, {-5, 1}, {1, 1}, {75, 75}, {100, 100}, {150, 100}};
  for (const auto& [given, stored] : cases) {
    core.SetCompressionQuality(given);
    EXPECT_EQ(core.CompressionQuality(), stored) << given;
  }
}

TEST_F(SnapshotTest, StartTakeActsOnlyWhileWatching) {
  core.SetTakeCount(3);
  core.SetTakeTime(1000);
  for (TWatchState s : {wsTake, wsStop, wsRecord}) {
    core.SetWatchState(s);
    core.SetCaption("before");
    core.SetTakePos(7);
    core.StartTake();
    EXPECT_EQ(core.WatchState(), s);
    EXPECT_EQ(core.Caption(), "before");
    EXPECT_EQ(core.TakePos(), 7);
  }
  core.SetWatchState(wsWatch);
  core.StartTake();
  EXPECT_EQ(core.WatchState(), wsTake);
  EXPECT_EQ(core.Caption(), "店 连拍 张数:3 时间间隔:1000");
  EXPECT_EQ(core.TakePos(), 0);
  EXPECT_EQ(core.TimeTick(), 10);
}

TEST_F(SnapshotTest, BurstOfThreeAtOneSecond) {
  core.SetRecordFile(dir.string() + "/");
  core.SetTakeCount(3);
  core.SetTakeTime(1000);
  core.StartTake();
  std::vector<int> requestTicks;
  for (int tick = 1; tick <= 40 && core.WatchState() == wsTake; ++tick) {
    core.TickBurst();
    if (core.TakeRequested()) requestTicks.push_back(tick);
    Frame();  // one analysed frame between ticks serves the request
  }
  // The first at the first tick, then ten ticks after each served request.
  EXPECT_EQ(requestTicks, (std::vector<int>{1, 11, 21}));
  EXPECT_EQ(core.WatchState(), wsWatch);
  EXPECT_EQ(core.Caption(), "店");
  const auto files = Files(dir);
  ASSERT_EQ(files.size(), 3u);
  for (const auto& f : files) {
    const std::string name = f.filename().string();
    EXPECT_TRUE(name.size() == 23 && IsStamp(name.substr(0, 19)) && name.substr(19) == ".jpg") << f;
    const JpegInfo info = ReadJpeg(f);
    EXPECT_TRUE(info.valid && info.baseline) << f;
    EXPECT_EQ(info.width, kW);
    EXPECT_EQ(info.height, kH);
    EXPECT_EQ(info.components, 3);
  }
}

TEST_F(SnapshotTest, UnlimitedBurstRunsUntilStopTakeAndServesAPendingRequest) {
  core.SetRecordFile(dir.string() + "/shop.avi");
  core.SetTakeCount(0);
  core.SetTakeTime(0);
  core.StartTake();
  for (int i = 0; i < 5; ++i) {
    core.TickBurst();
    Frame();
  }
  EXPECT_EQ(core.WatchState(), wsTake);
  core.TickBurst();
  core.StopTake();
  EXPECT_EQ(core.WatchState(), wsWatch);
  EXPECT_EQ(core.Caption(), "店");
  Frame();  // the request raised before StopTake is still served
  EXPECT_EQ(core.SnapshotsWritten(), 6);
  for (const auto& f : Files(dir)) EXPECT_EQ(f.filename().string().rfind("shop", 0), 0u) << f;
}

TEST_F(SnapshotTest, OnePicturePerAlarmWithTheMainWindowSettings) {
  core.SetRecordFile(dir.string() + "/");
  core.SetTakeCount(1);
  core.SetTakeTime(1);
  core.SetAlterTake(true);
  core.SetAlterTriggerTime(0);
  core.SetVideoAlterLimen(10);
  core.SetSamplingColorFluctuate(0);
  Frame(10);
  Frame(200);  // everything changed: the alarm starts the burst
  ASSERT_EQ(core.WatchState(), wsTake);
  core.TickBurst();
  Frame(200);
  EXPECT_EQ(core.WatchState(), wsWatch);
  EXPECT_EQ(Files(dir).size(), 1u);
  for (int i = 0; i < 3; ++i) {
    core.TickBurst();
    Frame(200);
  }
  EXPECT_EQ(Files(dir).size(), 1u);
}

TEST_F(SnapshotTest, WriteFailureIsCountedAndAnalysisGoesOn) {
  core.SetRecordFile((dir / "missing" / "").string());
  core.SetTakeCount(2);
  core.SetTakeTime(0);
  core.StartTake();
  core.TickBurst();
  Frame(50);
  EXPECT_EQ(core.SnapshotFailures(), 1);
  EXPECT_NE(core.LastSnapshotError().find("missing"), std::string::npos) << core.LastSnapshotError();
  EXPECT_EQ(core.TakePos(), 1);  // a picture that failed still counts
  const uint64_t analysed = core.AnalysedFrames();
  Frame(250);
  Frame(0);
  EXPECT_EQ(core.AnalysedFrames(), analysed + 2);
  EXPECT_GT(core.FrameDifference(), 0.0);
  fs::create_directories(dir / "missing");
  core.TickBurst();
  Frame(100);
  EXPECT_EQ(core.SnapshotsWritten(), 1);
  EXPECT_EQ(core.WatchState(), wsWatch);
}

}  // namespace

// Noise at the highest quality compresses worse than the encoder's first guess of room:
// the destination grows, and the picture decodes whole.
TEST(JpegEncoderTest, TheDestinationGrowsAsThePictureNeeds) {
  constexpr int W = 96, H = 64;
  std::vector<uint8_t> noise(W * H * 3);
  uint32_t state = 1;
  for (uint8_t& b : noise) b = static_cast<uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
  TJpegEncoder encoder(100);
  std::vector<uint8_t> out;
  std::string error;
  ASSERT_TRUE(encoder.Encode(noise.data(), W, H, W * 3, out, error)) << error;
  EXPECT_GT(out.size(), static_cast<size_t>(W * H / 2 + 4096)) << "more than the first guess";
  const fs::path file = fs::temp_directory_path() / ("qelvane-noise-" + std::to_string(::getpid()) + ".jpg");
  std::FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(out.data(), 1, out.size(), f);
  std::fclose(f);
  const JpegInfo info = ReadJpeg(file);
  fs::remove(file);
  EXPECT_TRUE(info.valid && info.baseline);
  EXPECT_EQ(info.width, W);
  EXPECT_EQ(info.height, H);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[out.size() - 2], 0xFF) << "ends with the end-of-image marker";
  EXPECT_EQ(out[out.size() - 1], 0xD9);
  EXPECT_FALSE(encoder.Encode(nullptr, W, H, W * 3, out, error));
}
