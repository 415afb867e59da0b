#include "SnapshotPruning.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <vector>

#include "WatchCore.h"

namespace qelvane {

namespace fs = std::filesystem;

namespace {

constexpr double kBytesPerGB = 1024.0 * 1024.0 * 1024.0;
// Room for the pictures of one alarm, beyond the minimum, before pruning starts early.
constexpr uintmax_t kBurstMargin = 256ull * 1024 * 1024;

bool Digits(const std::string& Text, size_t At, size_t Count) {
  if (At + Count > Text.size()) return false;
  return std::all_of(Text.begin() + static_cast<long>(At), Text.begin() + static_cast<long>(At + Count),
                     [](char c) { return c >= '0' && c <= '9'; });
}

struct TOwnFile {
  fs::path Path;
  fs::file_time_type Written;
  uintmax_t Size;
};

std::vector<TOwnFile> OwnFiles(const fs::path& Folder, const std::string& Stem) {
  std::vector<TOwnFile> files;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(Folder, ec)) {
    std::error_code fileError;
    // A link named like a picture is not one we wrote.
    if (!entry.is_regular_file(fileError) || entry.is_symlink(fileError)) continue;
    if (!IsOwnSnapshotName(entry.path().filename().string(), Stem)) continue;
    const fs::file_time_type written = entry.last_write_time(fileError);
    const uintmax_t size = entry.file_size(fileError);
    if (!fileError) files.push_back({entry.path(), written, size});
  }
  std::sort(files.begin(), files.end(), [](const TOwnFile& a, const TOwnFile& b) { return a.Written < b.Written; });
  return files;
}

uintmax_t MinimumFree(const TPruneRules& Rules) { return static_cast<uintmax_t>(Rules.KeepFreeGB * kBytesPerGB); }

}  // namespace

bool IsOwnSnapshotName(const std::string& Name, const std::string& Stem) {
  // stem + "yyyymmdd-hhmmss-zzz" + ".jpg" or ".avi"
  constexpr size_t kStamp = 19, kExtension = 4;
  if (Name.size() != Stem.size() + kStamp + kExtension || Name.compare(0, Stem.size(), Stem) != 0) return false;
  const size_t at = Stem.size();
  if (!Digits(Name, at, 8) || Name[at + 8] != '-' || !Digits(Name, at + 9, 6) || Name[at + 15] != '-' ||
      !Digits(Name, at + 16, 3))
    return false;
  const std::string extension = Name.substr(at + kStamp);
  return extension == ".jpg" || extension == ".avi";
}

uintmax_t DiskFreeSpace(const fs::path& Folder) {
  std::error_code ec;
  const fs::space_info space = fs::space(Folder, ec);
  return ec ? UINTMAX_MAX : space.available;  // unknown: nothing is removed for it
}

TPruneResult PruneSnapshots(const fs::path& Folder, const std::string& Stem, const TPruneRules& Rules,
                            const TFreeSpace& FreeSpace) {
  TPruneResult result;
  if (!Rules.Active()) return result;
  std::vector<TOwnFile> files = OwnFiles(Folder, Stem);
  size_t next = 0;
  const auto remove = [&](const TOwnFile& file) {
    std::error_code ec;
    const bool removed = fs::remove(file.Path, ec);
    if (!removed) ++result.Failed;
    return removed;
  };
  if (Rules.KeepDays > 0) {
    const fs::file_time_type cutoff = fs::file_time_type::clock::now() - std::chrono::days(Rules.KeepDays);
    for (; next < files.size() && files[next].Written < cutoff; ++next)
      if (remove(files[next])) ++result.ByAge;
  }
  if (Rules.KeepFreeGB > 0) {
    const uintmax_t minimum = MinimumFree(Rules);
    uintmax_t free = FreeSpace(Folder);
    for (; free < minimum && next < files.size(); ++next)
      if (remove(files[next])) {
        ++result.ForSpace;
        free = FreeSpace(Folder);
      }
    result.StillShort = free < minimum;
  }
  return result;
}

bool NearlyFull(const fs::path& Folder, const TPruneRules& Rules, const TFreeSpace& FreeSpace) {
  if (Rules.KeepFreeGB <= 0) return false;
  return FreeSpace(Folder) < MinimumFree(Rules) + kBurstMargin;
}

void SplitRecordFile(const std::string& RecordFile, fs::path& Folder, std::string& Stem) {
  const size_t slash = RecordFile.find_last_of('/');
  Folder = slash == std::string::npos ? fs::path(".") : fs::path(RecordFile.substr(0, slash + 1));
  const std::string name = slash == std::string::npos ? RecordFile : RecordFile.substr(slash + 1);
  Stem = TWatchCore::FileBaseName(name);
}

}  // namespace qelvane
