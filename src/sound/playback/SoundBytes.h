#pragma once
// What the sound players read a sound from. No GStreamer here: the players' users (the
// watch control, the main window) include this through WavePlayer.h.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qelvane {

// The bytes of a whole sound file held in memory, such as a WAV resource of the program;
// shared, so that a sound keeps its bytes while it plays.
using TSoundBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// A file, or else bytes in memory.
struct TSoundSource {
  std::string FileName;
  TSoundBytes Bytes;
};

}  // namespace qelvane
