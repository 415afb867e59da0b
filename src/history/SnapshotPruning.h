#pragma once
// Keeps the snapshot folder from filling the disk: pictures (and alarm recordings) older
// than a number of days go, and the oldest go while the disk has less free space than asked
// for. Only the program's own files are touched: directly in the folder (never below it),
// named as the watch control names them, the stem of its record file followed by
// "yyyymmdd-hhmmss-zzz" and ".jpg" or ".avi". Plain C++.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace qelvane {

struct TPruneRules {
  int KeepDays = 0;       // 0: kept for ever
  double KeepFreeGB = 0;  // 0: free space not watched
  bool Active() const { return KeepDays > 0 || KeepFreeGB > 0; }
};

struct TPruneResult {
  int ByAge = 0;         // older than KeepDays
  int ForSpace = 0;      // the oldest, to keep KeepFreeGB free
  int Failed = 0;        // could not be removed
  bool StillShort = false;  // no file of ours is left to free more
  int Removed() const { return ByAge + ForSpace; }
};

// Whether Name is one the watch control writes for the record file's stem.
bool IsOwnSnapshotName(const std::string& Name, const std::string& Stem);

// The space the disk of Folder has for us, in bytes; tests give their own.
using TFreeSpace = std::function<uintmax_t(const std::filesystem::path& Folder)>;
uintmax_t DiskFreeSpace(const std::filesystem::path& Folder);

// Oldest first by the time each file was last written.
TPruneResult PruneSnapshots(const std::filesystem::path& Folder, const std::string& Stem, const TPruneRules& Rules,
                            const TFreeSpace& FreeSpace = DiskFreeSpace);

// What PruneSnapshots would remove now, nothing removed: the free space grows by the size
// of each file counted.
TPruneResult PlanPrune(const std::filesystem::path& Folder, const std::string& Stem, const TPruneRules& Rules,
                       const TFreeSpace& FreeSpace = DiskFreeSpace);

// True when free space is watched and less than the minimum and a burst's margin is left:
// time to prune before the pictures of an alarm are taken.
bool NearlyFull(const std::filesystem::path& Folder, const TPruneRules& Rules,
                const TFreeSpace& FreeSpace = DiskFreeSpace);

// The record file "folder/stem.ext" as the watch control keeps it: its folder and stem.
void SplitRecordFile(const std::string& RecordFile, std::filesystem::path& Folder, std::string& Stem);

}  // namespace qelvane
