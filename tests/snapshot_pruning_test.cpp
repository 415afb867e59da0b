// The snapshot folder's pruning: only the program's own pictures and recordings, directly
// in the folder, oldest first, by age and for free space.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>

#include "SnapshotPruning.h"

namespace qelvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

constexpr uintmax_t kGB = 1024ull * 1024 * 1024;

class SnapshotPruning : public ::testing::Test {
 protected:
  void SetUp() override {
    FFolder = fs::temp_directory_path() / ("qelvane-prune-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(FFolder);
    fs::create_directories(FFolder / "sub");
  }
  void TearDown() override { fs::remove_all(FFolder); }

  // A file of Size bytes, last written DaysAgo days ago.
  void Put(const fs::path& Relative, double DaysAgo, size_t Size = 10) {
    std::ofstream(FFolder / Relative) << std::string(Size, 'x');
    fs::last_write_time(FFolder / Relative,
                        fs::file_time_type::clock::now() - duration_cast<fs::file_time_type::duration>(
                                                               duration<double, std::ratio<86400>>(DaysAgo)));
  }
  std::set<std::string> Left() const {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(FFolder))
      if (e.is_regular_file()) names.insert(fs::relative(e.path(), FFolder).string());
    return names;
  }
  // The folder's usual mix: the program's pictures and a recording of various ages, and
  // files it never wrote, every one of them old.
  void PutMix() {
    Put("20261101-090000-000.jpg", 40);
    Put("20261120-090000-000.avi", 20);
    Put("20261125-090000-500.jpg", 15);
    Put("20261210-090000-000.jpg", 1);  // too new to go by age
    Put("holiday.jpg", 60);
    Put("20261101-090000-000.jpeg", 60);
    Put("x20261101-090000-000.jpg", 60);
    Put("sub/20261101-090000-000.jpg", 60);
  }
  fs::path FFolder;
};

TEST(SnapshotNames, OnlyTheWatchControlsOwnNamesAreOurs) {
  const struct {
    const char* Name;
    const char* Stem;
    bool Own;
  } cases[] = {
      {"20261213-091502-123.jpg", "", true},
      {"20261213-091502-123.avi", "", true},
      {"Rec20261213-091502-123.jpg", "Rec", true},
      {"20261213-091502-123.jpg", "Rec", false},
      {"Rec20261213-091502-123.jpg", "", false},
      {"20261213-091502-12.jpg", "", false},
      {"20261213_091502-123.jpg", "", false},
      {"2026121a-091502-123.jpg", "", false},
      {"20261213-091502-123.JPG", "", false},
      {"20261213-091502-123.jpg.part", "", false},
      {"holiday.jpg", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsOwnSnapshotName(c.Name, c.Stem), c.Own) << c.Name << " stem " << c.Stem;
}

TEST_F(SnapshotPruning, ByAgeOnlyOurOwnOldFilesGo) {
  PutMix();
  const TPruneResult result = PruneSnapshots(FFolder, "", {.KeepDays = 10});
  EXPECT_EQ(result.ByAge, 3);
  EXPECT_EQ(result.ForSpace, 0);
  EXPECT_EQ(Left(), (std::set<std::string>{"20261210-090000-000.jpg", "holiday.jpg", "20261101-090000-000.jpeg",
                                           "x20261101-090000-000.jpg", "sub/20261101-090000-000.jpg"}));
}

TEST_F(SnapshotPruning, ForeverAndNoMinimumRemoveNothing) {
  PutMix();
  const size_t before = Left().size();
  EXPECT_EQ(PruneSnapshots(FFolder, "", {}).Removed(), 0);
  EXPECT_EQ(Left().size(), before);
}

// A disk whose free space grows by what is removed from the folder.
struct TFakeDisk {
  uintmax_t FreeWithoutFolder;
  uintmax_t operator()(const fs::path& Folder) const {
    uintmax_t used = 0;
    for (const auto& e : fs::recursive_directory_iterator(Folder))
      if (e.is_regular_file()) used += e.file_size();
    return FreeWithoutFolder - used;
  }
};

TEST_F(SnapshotPruning, ForSpaceTheOldestOfOurOwnGoUntilEnoughIsFree) {
  // 550 bytes short of 1 GB free; our files hold 100, 200, 300 and 400 bytes.
  Put("20261101-090000-000.jpg", 40, 100);
  Put("20261102-090000-000.avi", 30, 200);
  Put("20261103-090000-000.jpg", 20, 300);
  Put("20261104-090000-000.jpg", 1, 400);
  Put("holiday.jpg", 60, 50);
  Put("sub/20261101-090000-000.jpg", 60, 50);
  const TFakeDisk disk{kGB - 550 + 1100};
  const TPruneResult result = PruneSnapshots(FFolder, "", {.KeepFreeGB = 1}, disk);
  EXPECT_EQ(result.ForSpace, 3);
  EXPECT_FALSE(result.StillShort);
  EXPECT_EQ(Left(), (std::set<std::string>{"20261104-090000-000.jpg", "holiday.jpg", "sub/20261101-090000-000.jpg"}));
}

TEST_F(SnapshotPruning, ADiskTooFullForOurFilesAloneIsSaidSoAndTheOthersStay) {
  PutMix();
  const TFakeDisk disk{kGB / 2};
  const TPruneResult result = PruneSnapshots(FFolder, "", {.KeepDays = 10, .KeepFreeGB = 1}, disk);
  EXPECT_EQ(result.ByAge, 3);
  EXPECT_EQ(result.ForSpace, 1);  // the one too new for its age goes for space
  EXPECT_TRUE(result.StillShort);
  EXPECT_EQ(Left(), (std::set<std::string>{"holiday.jpg", "20261101-090000-000.jpeg", "x20261101-090000-000.jpg",
                                           "sub/20261101-090000-000.jpg"}));
}

// The count a question can give before a new rule is applied: what the prune then removes.
TEST_F(SnapshotPruning, APlanCountsWhatThePruneWillRemoveAndRemovesNothing) {
  const struct {
    const char* Name;
    TPruneRules Rules;
    uintmax_t FreeWithoutFolder;
    int ByAge, ForSpace;
  } cases[] = {
      {"by age", {.KeepDays = 10}, 100 * kGB, 3, 0},
      {"for space", {.KeepFreeGB = 1}, kGB - 150 + 390, 0, 2},  // 150 bytes short; the folder holds 390
      {"both, too full", {.KeepDays = 10, .KeepFreeGB = 1}, kGB / 2, 3, 1},
      {"kept for ever", {}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove_all(FFolder);
    fs::create_directories(FFolder / "sub");
    PutMix();
    // Our four files hold 100, 100, 100 and 50 bytes, the others 10 each.
    Put("20261101-090000-000.jpg", 40, 100);
    Put("20261120-090000-000.avi", 20, 100);
    Put("20261125-090000-500.jpg", 15, 100);
    Put("20261210-090000-000.jpg", 1, 50);
    const std::set<std::string> before = Left();
    const TFakeDisk disk{c.FreeWithoutFolder};
    const TPruneResult plan = PlanPrune(FFolder, "", c.Rules, disk);
    EXPECT_EQ(Left(), before);
    EXPECT_EQ(plan.ByAge, c.ByAge);
    EXPECT_EQ(plan.ForSpace, c.ForSpace);
    const TPruneResult done = PruneSnapshots(FFolder, "", c.Rules, disk);
    EXPECT_EQ(done.Removed(), plan.Removed());
    EXPECT_EQ(done.StillShort, plan.StillShort);
  }
}

TEST_F(SnapshotPruning, AStemFromTheRecordFileSelectsItsOwnNames) {
  Put("Cap20261101-090000-000.jpg", 40);
  Put("20261101-090000-000.jpg", 40);
  fs::path folder;
  std::string stem;
  SplitRecordFile((FFolder / "Cap.avi").string(), folder, stem);
  EXPECT_EQ(stem, "Cap");
  EXPECT_EQ(PruneSnapshots(folder, stem, {.KeepDays = 10}).ByAge, 1);
  EXPECT_EQ(Left(), std::set<std::string>{"20261101-090000-000.jpg"});
}

TEST(SnapshotDisk, NearlyFullLeavesRoomForABurstBeyondTheMinimum) {
  const struct {
    double KeepFreeGB;
    uintmax_t Free;
    bool Nearly;
  } cases[] = {
      {0, 0, false},               // not watched
      {1, 2 * kGB, false},
      {1, kGB + 300 * 1024 * 1024, false},
      {1, kGB + 100 * 1024 * 1024, true},  // within the burst margin
      {1, kGB / 2, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NearlyFull("/", {.KeepFreeGB = c.KeepFreeGB}, [&](const fs::path&) { return c.Free; }), c.Nearly)
        << c.KeepFreeGB << " GB, free " << c.Free;
}

}  // namespace
}  // namespace qelvane
