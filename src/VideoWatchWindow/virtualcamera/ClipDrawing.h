#pragma once
// Small helpers shared by the clip scene's room and elements: fixed pseudo-random grain,
// levels that leave room for the sensor noise.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qelvane::clip {

// Every drawn level stays inside this range, so adding noise of a few levels never wraps.
inline constexpr int kLowestLevel = 16;
inline constexpr int kHighestLevel = 239;

struct TColor {
  int B = 0, G = 0, R = 0;
};

inline TColor Shade(TColor c, int delta) { return {c.B + delta, c.G + delta, c.R + delta}; }
inline TColor Scale(TColor c, double k) {
  return {static_cast<int>(c.B * k), static_cast<int>(c.G * k), static_cast<int>(c.R * k)};
}
inline int Level(int v) { return std::clamp(v, kLowestLevel, kHighestLevel); }

inline uint32_t Mix(uint32_t x) {
  x ^= x >> 16;
  x *= 0x85ebca6bU;
  x ^= x >> 13;
  x *= 0xc2b2ae35U;
  x ^= x >> 16;
  return x;
}

// A fixed pseudo-random value in [-amplitude, amplitude] for a cell of a texture.
inline int Grain(int64_t a, int64_t b, uint32_t salt, int amplitude) {
  const uint32_t h = Mix(static_cast<uint32_t>(a) * 0x9E3779B9U ^ Mix(static_cast<uint32_t>(b) + salt * 0x632BE5ABU));
  return static_cast<int>(h % static_cast<uint32_t>(2 * amplitude + 1)) - amplitude;
}

// The cell of a texture of cells `size` wide that `v` falls in.
inline int64_t Cell(double v, double size) { return static_cast<int64_t>(std::floor(v / size)); }

}  // namespace qelvane::clip
