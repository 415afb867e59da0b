#pragma once
// Reading RIFF/WAVE files in tests: the format chunk, the data, and where the sound is.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qelvane::test {

struct TWavFile {
  bool Valid = false;
  std::uint16_t FormatTag = 0, Channels = 0, BlockAlign = 0, Bits = 0;
  std::uint32_t Rate = 0, ByteRate = 0;
  std::uint32_t DeclaredDataSize = 0;  // as the data chunk's header says
  std::vector<std::uint8_t> Data;      // what follows the data chunk's header, up to its size or the file's end

  std::size_t Frames() const { return BlockAlign ? Data.size() / BlockAlign : 0; }
  double DataMs() const { return ByteRate ? 1000.0 * double(DeclaredDataSize) / ByteRate : 0; }
  double FramesMs() const { return Rate ? 1000.0 * double(Frames()) / Rate : 0; }
  // The first channel of frame I, from -1 to 1 (8-bit is unsigned, 16-bit signed).
  double Sample(std::size_t I) const {
    const std::uint8_t* p = Data.data() + I * BlockAlign;
    if (Bits == 8) return (int(p[0]) - 128) / 128.0;
    std::int16_t v;
    std::memcpy(&v, p, 2);
    return v / 32768.0;
  }
  // The times of the first and the last frame louder than Level, in ms; -1 if none.
  double FirstAboveMs(double Level) const {
    for (std::size_t i = 0; i < Frames(); ++i)
      if (std::abs(Sample(i)) > Level) return 1000.0 * double(i) / Rate;
    return -1;
  }
  double LastAboveMs(double Level) const {
    for (std::size_t i = Frames(); i-- > 0;)
      if (std::abs(Sample(i)) > Level) return 1000.0 * double(i) / Rate;
    return -1;
  }
};

inline std::uint32_t Le32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
inline std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

// Parses the chunks of a RIFF/WAVE file held in memory. A data chunk whose size field is
// not yet written (a recording cut short) reads up to the end of the bytes.
inline TWavFile ParseWav(const std::vector<std::uint8_t>& bytes) {
  TWavFile wav;
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return wav;
  bool format = false;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::uint8_t* chunk = bytes.data() + at;
    const std::uint32_t size = Le32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && at + 8 + 16 <= bytes.size()) {
      wav.FormatTag = Le16(chunk + 8);
      wav.Channels = Le16(chunk + 10);
      wav.Rate = Le32(chunk + 12);
      wav.ByteRate = Le32(chunk + 16);
      wav.BlockAlign = Le16(chunk + 20);
      wav.Bits = Le16(chunk + 22);
      format = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      wav.DeclaredDataSize = size;
      const std::size_t available = bytes.size() - at - 8;
      const std::size_t take = size > 0 && size <= available ? size : available;
      wav.Data.assign(chunk + 8, chunk + 8 + take);
      wav.Valid = format;
      return wav;
    }
    at += 8 + size + (size & 1);  // chunks are padded to an even size
  }
  return wav;
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline TWavFile ReadWav(const std::string& fileName) { return ParseWav(ReadBytes(fileName)); }

// A WAV file of 16-bit mono PCM: a tone of Hz for Ms milliseconds.
inline std::vector<std::uint8_t> ToneWav(int Rate, int Ms, double Hz) {
  const std::uint32_t frames = std::uint32_t(std::int64_t(Rate) * Ms / 1000), dataSize = frames * 2;
  std::vector<std::uint8_t> out(44 + dataSize);
  auto put = [&](std::size_t at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out[at + i] = std::uint8_t(v >> (8 * i));
  };
  std::memcpy(&out[0], "RIFF", 4), put(4, 36 + dataSize, 4), std::memcpy(&out[8], "WAVE", 4);
  std::memcpy(&out[12], "fmt ", 4), put(16, 16, 4), put(20, 1, 2), put(22, 1, 2);
  put(24, std::uint32_t(Rate), 4), put(28, std::uint32_t(Rate) * 2, 4), put(32, 2, 2), put(34, 16, 2);
  std::memcpy(&out[36], "data", 4), put(40, dataSize, 4);
  for (std::uint32_t i = 0; i < frames; ++i)
    put(44 + 2 * i, std::uint16_t(std::int16_t(12000 * std::sin(2 * M_PI * Hz * i / Rate))), 2);
  return out;
}

}  // namespace qelvane::test
