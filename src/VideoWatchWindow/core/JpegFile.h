#pragma once
#include <string>

#include "Bitmap.h"

namespace qelvane {

// Writes the bitmap as a baseline colour JPEG at quality 1 … 100, replacing a file of
// the same name. False with `error` set when the file cannot be written.
bool WriteJpegFile(const std::string& path, const TBitmap& bitmap, int quality, std::string& error);

}  // namespace qelvane
