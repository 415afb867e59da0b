#include "DataFolder.h"

#include <filesystem>

namespace qelvane {

std::string DataFolder() {
  std::error_code error;
  // The kernel's link names the executable itself, whatever argv[0] or the working folder.
  const std::filesystem::path executable = std::filesystem::canonical("/proc/self/exe", error);
  if (error) return {};
  return (executable.parent_path().parent_path() / "share" / "qelvane").string();
}

std::string DataPath(const std::string& name) {
  const std::string folder = DataFolder();
  return folder.empty() ? std::string() : (std::filesystem::path(folder) / name).string();
}

}  // namespace qelvane
