#pragma once
// Sounds heard through a file: a fixture whose sink description writes what plays into a
// WAV file of a folder of the test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace qelvane::test {

class SoundFileSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("qelvane-sound-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    out = (dir / "out.wav").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Written as fast as the pipeline runs, or, with Sync, at the pace of a sound card: a
  // second branch plays to the clock and holds the file's branch back to 0.1 s ahead.
  std::string FileSink(bool sync = false) const {
    const std::string file = "wavenc ! filesink location=\"" + out + "\"";
    if (!sync) return file;
    return "tee name=t ! queue ! " + file + " t. ! queue max-size-time=100000000 ! fakesink sync=true";
  }

  std::filesystem::path dir;
  std::string out;
};

}  // namespace qelvane::test
