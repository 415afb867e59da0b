#include "SnapshotPruning.h"

#include <algorithm>
#include <chrono>
#include <functional>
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

namespace {

// The rules applied to the files, oldest first: Remove takes a file away (false when it
// stays), Free says how much space the disk has now.
TPruneResult ApplyRules(const std::vector<TOwnFile>& Files, const TPruneRules& Rules,
                        const std::function<bool(const TOwnFile&)>& Remove, const std::function<uintmax_t()>& Free) {
  TPruneResult result;
  size_t next = 0;
  if (Rules.KeepDays > 0) {
    const fs::file_time_type cutoff = fs::file_time_type::clock::now() - std::chrono::days(Rules.KeepDays);
    for (; next < Files.size() && Files[next].Written < cutoff; ++next)
      if (Remove(Files[next])) ++result.ByAge;
      else ++result.Failed;
  }
  if (Rules.KeepFreeGB > 0) {
    const uintmax_t minimum = MinimumFree(Rules);
    uintmax_t free = Free();
    for (; free < minimum && next < Files.size(); ++next)
      if (Remove(Files[next])) {
        ++result.ForSpace;
        free = Free();
      } else {
        ++result.Failed;
      }
    result.StillShort = free < minimum;
  }
  return result;
}

}  // namespace

TPruneResult PruneSnapshots(const fs::path& Folder, const std::string& Stem, const TPruneRules& Rules,
                            const TFreeSpace& FreeSpace) {
  if (!Rules.Active()) return {};
  const auto remove = [](const TOwnFile& file) {
    std::error_code ec;
    return fs::remove(file.Path, ec);
  };
  return ApplyRules(OwnFiles(Folder, Stem), Rules, remove, [&] { return FreeSpace(Folder); });
}

TPruneResult PlanPrune(const fs::path& Folder, const std::string& Stem, const TPruneRules& Rules,
                       const TFreeSpace& FreeSpace) {
  if (!Rules.Active()) return {};
  const uintmax_t free = Rules.KeepFreeGB > 0 ? FreeSpace(Folder) : 0;
  uintmax_t freed = 0;
  const auto remove = [&](const TOwnFile& file) {
    freed += file.Size;
    return true;
  };
  // An unknown free space (the maximum) stays unknown, never wraps round.
  return ApplyRules(OwnFiles(Folder, Stem), Rules, remove,
                    [&] { return free > UINTMAX_MAX - freed ? UINTMAX_MAX : free + freed; });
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
