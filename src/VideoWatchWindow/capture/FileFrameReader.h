#pragma once
// Decodes a video file into raw frames (kFrameCaps) as fast as they decode, pulled one by
// one on the caller's thread (for tools that analyse recorded footage).
#include <string>

#include "CaptureGraph.h"
#include "GstPtr.h"

namespace qelvane {

class TFileFrameReader {
 public:
  TFileFrameReader() = default;
  ~TFileFrameReader();
  TFileFrameReader(const TFileFrameReader&) = delete;
  TFileFrameReader& operator=(const TFileFrameReader&) = delete;

  // False with `error` set when the file cannot be opened or holds no decodable video;
  // then nothing is kept open.
  bool Open(const std::string& path, std::string& error);
  // The next frame; null at the end of the stream or on an error (then Error() tells).
  TFramePtr Next();
  const std::string& Error() const { return FError; }

 private:
  GstPtr<GstElement> FPipeline;
  GstPtr<GstElement> FSink;
  std::string FError;
};

}  // namespace qelvane
