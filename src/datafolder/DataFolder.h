#pragma once
// Where the programs find the data they ship (the demo clip, the language files): in
// share/qelvane beside the folder of the running executable. The build tree (build/bin,
// build/share/qelvane) and an installed prefix (PREFIX/bin, PREFIX/share/qelvane) have the
// same shape, so one lookup serves both, wherever the prefix is.
#include <string>

namespace qelvane {

// The data folder of the running executable (symbolic links resolved); empty when the
// executable's own path cannot be read.
std::string DataFolder();
// The path of a shipped data file or folder, e.g. DataPath("lang").
std::string DataPath(const std::string& name);

}  // namespace qelvane
