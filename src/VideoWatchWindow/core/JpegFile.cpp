#include "JpegFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "JpegEncoder.h"

namespace qelvane {

bool WriteJpegFile(const std::string& path, const TBitmap& bitmap, int quality, std::string& error) {
  if (bitmap.Empty()) {
    error = "no picture to write";
    return false;
  }
  // One encoder and buffer per thread (the frame thread, for snapshots), kept between pictures.
  thread_local TJpegEncoder encoder;
  thread_local std::vector<uint8_t> bytes;
  encoder.SetQuality(quality);
  if (!encoder.Encode(bitmap.Row(0), bitmap.Width(), bitmap.Height(), bitmap.Stride(), bytes, error)) {
    error = path + ": " + error;
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  // A full disk shows when the data is written or flushed.
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
  const int writeError = written ? 0 : (errno ? errno : EIO);
  const int closeError = std::fclose(file) == 0 ? 0 : errno;
  if (!written || closeError) {
    error = path + ": " + std::strerror(writeError ? writeError : closeError);
    return false;
  }
  return true;
}

}  // namespace qelvane
