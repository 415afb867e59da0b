// The clip scene's room is found by casting each pixel's ray once per picture size against
// the few planes of the shop and the street; each frame copies it with shifted sensor noise
// and lets the elements paint over it.
#include "ClipScene.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "ClipDrawing.h"

namespace qelvane {
namespace {

using clip::Cell;
using clip::Grain;
using clip::Shade;
using clip::TColor;

constexpr double kRoomHalfWidth = 3.0, kRoomDepth = 6.0, kCeiling = 2.8;
constexpr double kDoorHalfWidth = 0.6, kDoorHeight = 2.1, kDoorFrame = 0.08;
constexpr double kFacade = -5.0;  // the houses across the street
// Noise stays within ±3 levels, which the 16 to 239 range of the drawn levels leaves room for
// without wrapping.
constexpr int kNoiseLevels = 3;
// The length of the noise table in which every row of a frame starts at its own offset.
constexpr size_t kNoisePeriod = 1 << 16;

TVec3 Unit(TVec3 v) { return (1.0 / std::sqrt(Dot(v, v))) * v; }

// Floor tiles of 60 cm with grout, and a ribbed doormat inside the door.
TColor ShopFloor(double x, double y) {
  // The doormat covers 1.5 m across, from 5 to 95 cm inside the door, with ribs 3.5 cm apart.
  if (std::abs(x) < 0.75 && y > 0.05 && y < 0.95) {
    const bool rib = static_cast<int>(std::floor(y / 0.035)) & 1;
    return Shade({52, 60, 70}, (rib ? -8 : 4) + Grain(Cell(x, 0.01), Cell(y, 0.01), 11, 4));
  }
  const double u = x / 0.6 + 10.0, v = y / 0.6;
  // Grout is the first 2.5 % of each 60 cm tile, 1.5 cm wide.
  if (u - std::floor(u) < 0.025 || v - std::floor(v) < 0.025) return {120, 128, 134};
  const int tone = Grain(Cell(u, 1), Cell(v, 1), 12, 8);
  return Shade({158, 176, 190}, tone + Grain(Cell(x, 0.012), Cell(y, 0.012), 13, 5));
}

// Pavement slabs in daylight, brighter than the shop.
TColor Street(double x, double y) {
  const double u = x / 0.4 + 20.0, v = y / 0.4 + 20.0;
  if (u - std::floor(u) < 0.04 || v - std::floor(v) < 0.04) return {128, 134, 140};
  return Shade({168, 174, 180}, Grain(Cell(u, 1), Cell(v, 1), 14, 7) + Grain(Cell(x, 0.015), Cell(y, 0.015), 15, 6));
}

TColor Facade(double x, double z) {
  const double u = x / 1.6 + 10.0, v = z / 1.4;
  const double fu = u - std::floor(u), fv = v - std::floor(v);
  if (z > 0.9 && fu > 0.25 && fu < 0.75 && fv > 0.3 && fv < 0.9)
    return Shade({120, 96, 80}, Grain(Cell(u, 1), Cell(v, 1), 16, 10));
  return Shade({150, 172, 196}, Grain(Cell(x, 0.02), Cell(z, 0.02), 17, 4));
}

TColor Plaster(double a, double z) {
  if (z < 0.1) return Shade({118, 128, 140}, Grain(Cell(a, 0.02), 0, 18, 3));
  return Shade({196, 206, 214}, Grain(Cell(a, 0.012), Cell(z, 0.012), 19, 3));
}

// The side walls carry shelves of goods: boards every 40 cm, boxes in many colours.
TColor SideWall(double y, double z) {
  // Shelves fill y from 1.8 to 5.6 and z from 0.3 to 1.9: four levels of 40 cm each.
  if (y < 1.8 || y > 5.6 || z < 0.3 || z > 1.9) return Plaster(y, z);
  const double level = (z - 0.3) / 0.4;
  const int shelf = static_cast<int>(level);
  // The bottom 8 % of each level, 3.2 cm, is the board.
  if (level - shelf < 0.08) return Shade({60, 92, 128}, Grain(Cell(y, 0.05), shelf, 20, 4));
  const int64_t column = Cell(y, 0.13);
  // The goods in each 13 cm column reach 0.25 to 0.65 of their level, fixed per column and shelf.
  const double top = 0.3 + (shelf + 0.45 + 0.04 * Grain(column, shelf, 21, 5)) * 0.4;
  if (z > top) return {70, 80, 92};  // the shelf's shadowed back
  static const TColor goods[] = {{40, 40, 170},  {150, 90, 30},  {50, 140, 70},   {200, 200, 205},
                                 {30, 150, 210}, {110, 50, 110}, {200, 170, 120}, {60, 60, 60}};
  const TColor c = goods[clip::Mix(static_cast<uint32_t>(column * 31 + shelf)) % 8];
  // The first centimetre of each column is darker, as a gap between the goods.
  return y - column * 0.13 < 0.01 ? Shade(c, -30) : c;
}

// The back wall, with a counter in front of its middle.
TColor BackWall(double x, double z) {
  if (std::abs(x) < 1.4 && z < 1.0)
    return Shade(z > 0.94 ? TColor{90, 110, 130} : TColor{70, 84, 100}, Grain(Cell(x, 0.03), Cell(z, 0.03), 22, 4));
  return Plaster(x, z);
}

TColor Ceiling(double x, double y) {
  const double u = x / 1.2 + 10.0, v = y / 1.2;
  const bool panel = std::abs(u - std::floor(u) - 0.5) < 0.2 && std::abs(v - std::floor(v) - 0.5) < 0.3;
  return panel ? TColor{236, 238, 238} : Shade({206, 212, 216}, Grain(Cell(x, 0.02), Cell(y, 0.02), 23, 2));
}

// The first thing the ray from `eye` along `d` meets; its distance in units of `d`.
TColor RoomAlong(TVec3 eye, TVec3 d, double& distance) {
  // Tries each plane the ray heads towards and keeps the nearest hit in front of the eye. A ray
  // that hits nothing stays dark grey at a huge distance.
  double best = 1e30;
  TColor colour{30, 30, 30};
  auto take = [&](double t, TColor c) {
    if (t > 1e-6 && t < best) best = t, colour = c;
  };
  if (d.Z < 0) {
    const double t = -eye.Z / d.Z;
    const TVec3 p = eye + t * d;
    if (p.Y >= 0 && p.Y <= kRoomDepth && std::abs(p.X) <= kRoomHalfWidth) take(t, ShopFloor(p.X, p.Y));
    // Between the door wall and the facade the floor plane is the street.
    if (p.Y < 0 && p.Y > kFacade) take(t, Street(p.X, p.Y));
  }
  if (d.Z > 0) {
    const double t = (kCeiling - eye.Z) / d.Z;
    const TVec3 p = eye + t * d;
    if (p.Y >= 0 && p.Y <= kRoomDepth && std::abs(p.X) <= kRoomHalfWidth) take(t, Ceiling(p.X, p.Y));
  }
  if (d.Y < 0) {
    const double t = -eye.Y / d.Y;
    const TVec3 p = eye + t * d;
    if (std::abs(p.X) <= kRoomHalfWidth && p.Z >= 0 && p.Z <= kCeiling) {
      // Hits inside the door opening are not taken, so the ray goes on to the street or the facade
      // behind it.
      const bool opening = std::abs(p.X) < kDoorHalfWidth && p.Z < kDoorHeight;
      const bool frame = std::abs(p.X) < kDoorHalfWidth + kDoorFrame && p.Z < kDoorHeight + kDoorFrame;
      if (!opening)
        take(t, frame ? Shade({232, 234, 236}, Grain(Cell(p.X, 0.02), Cell(p.Z, 0.02), 24, 2)) : Plaster(p.X, p.Z));
    }
    const double facade = (kFacade - eye.Y) / d.Y;
    const TVec3 f = eye + facade * d;
    // The facade is taken for every ray heading towards the street, and above 14 m it shows sky.
    take(facade, f.Z < 14 ? Facade(f.X, f.Z) : TColor{220, 200, 170});
  }
  if (d.Y > 0) {
    const double t = (kRoomDepth - eye.Y) / d.Y;
    const TVec3 p = eye + t * d;
    if (std::abs(p.X) <= kRoomHalfWidth && p.Z >= 0 && p.Z <= kCeiling) take(t, BackWall(p.X, p.Z));
  }
  // Only the side wall the ray heads towards can be met.
  if (d.X != 0) {
    const double side = d.X > 0 ? kRoomHalfWidth : -kRoomHalfWidth;
    const double t = (side - eye.X) / d.X;
    const TVec3 p = eye + t * d;
    if (p.Y >= 0 && p.Y <= kRoomDepth && p.Z >= 0 && p.Z <= kCeiling) take(t, SideWall(p.Y, p.Z));
  }
  // The distance is in units of d, which is not a unit vector, matching how TWalker::Paint
  // compares its hits with the depth.
  distance = best;
  return colour;
}

}  // namespace

std::vector<TScriptedCrossing> TClip::Crossings() const {
  std::vector<TScriptedCrossing> crossings;
  for (const auto& element : Elements)
    if (auto crossing = element->Crossing()) crossings.push_back(std::move(*crossing));
  // The stable sort keeps the elements' own order among crossings that start at the same time.
  std::stable_sort(crossings.begin(), crossings.end(), [](const auto& a, const auto& b) { return a.From < b.From; });
  return crossings;
}

TVec3 TClipCanvas::Ray(double x, double y) const {
  // The ray goes through the pixel's centre. It is not normalised: its component along Forward is
  // always 1.
  return Forward + ((x + 0.5 - Width / 2.0) / Focal) * Right + ((y + 0.5 - Height / 2.0) / Focal) * Down;
}

bool TClipCanvas::Project(const TVec3& p, double& x, double& y) const {
  const TVec3 v = p - Eye;
  const double z = Dot(v, Forward);
  if (z <= 1e-3) return false;
  // The -0.5 undoes Ray's +0.5, so a point along Ray(x, y) projects back to exactly (x, y).
  x = Width / 2.0 + Focal * Dot(v, Right) / z - 0.5;
  y = Height / 2.0 + Focal * Dot(v, Down) / z - 0.5;
  return true;
}

void TClipCanvas::Put(int x, int y, int b, int g, int r) {
  uint8_t* p = Bgr + static_cast<size_t>(y) * Stride + 3 * x;
  const uint8_t* n = Noise + NoiseStarts[y] + 3 * x;
  // The level is clamped, then the noise byte is added with wrap-around: a noise of -2 is stored
  // as 254, and 100 + 254 wraps to 98.
  p[0] = static_cast<uint8_t>(clip::Level(b) + n[0]);
  p[1] = static_cast<uint8_t>(clip::Level(g) + n[1]);
  p[2] = static_cast<uint8_t>(clip::Level(r) + n[2]);
}

void TClipScene::Prepare(int width, int height) {
  // The room is cast again only when the picture size changes.
  if (width == FWidth && height == FHeight) return;
  FWidth = width;
  FHeight = height;
  const TClipCamera& camera = FClip.Camera;
  TClipCanvas& c = FCanvas;
  c.Width = width;
  c.Height = height;
  c.Eye = camera.Position;
  c.Forward = Unit(camera.Target - camera.Position);
  // With Forward (0, 1, 0) and Up (0, 0, 1), Right comes out (1, 0, 0) and Down (0, 0, -1), so
  // both are unit vectors perpendicular to Forward.
  c.Right = Unit(Cross(c.Forward, camera.Up));
  c.Down = Cross(c.Forward, c.Right);
  // f = (width / 2) / tan(fov / 2), with degrees turned into half the angle in radians: 70° on 640
  // pixels gives about 457.
  c.Focal = width / 2.0 / std::tan(camera.FieldOfViewDegrees * std::numbers::pi / 360.0);

  const size_t pixels = static_cast<size_t>(width) * height;
  FRoom.resize(pixels * 3);
  FRoomDepth.resize(pixels);
  FDepth.resize(pixels);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double distance = 0;
      const TColor colour = RoomAlong(c.Eye, c.Ray(x, y), distance);
      // A lens darkens towards the corners.
      const double rx = (x + 0.5) / width - 0.5, ry = (y + 0.5) / height - 0.5;
      // Brightness falls by half the squared distance from the centre, to 0.75 in the corners.
      const TColor lit = clip::Scale(colour, 1.0 - 0.5 * (rx * rx + ry * ry));
      const size_t i = static_cast<size_t>(y) * width + x;
      FRoom[3 * i] = static_cast<uint8_t>(clip::Level(lit.B));
      FRoom[3 * i + 1] = static_cast<uint8_t>(clip::Level(lit.G));
      FRoom[3 * i + 2] = static_cast<uint8_t>(clip::Level(lit.R));
      FRoomDepth[i] = static_cast<float>(distance);
    }
  // Luminance noise of about one level, as in the scripted scene: stored as the byte that,
  // added with wrap-around, shifts a level by that amount.
  std::mt19937 random(FSeed);
  std::normal_distribution<double> gauss(0.0, 1.1);
  // The extra row's worth of bytes lets a row start anywhere in the first kNoisePeriod bytes and
  // still read a whole row.
  FNoise.resize(kNoisePeriod + static_cast<size_t>(width) * 3);
  for (size_t i = 0; i + 3 <= FNoise.size(); i += 3) {
    const int level = std::clamp(static_cast<int>(std::lround(gauss(random))), -kNoiseLevels, kNoiseLevels);
    // The same level goes in all three channels, so the noise changes brightness and not colour.
    FNoise[i] = FNoise[i + 1] = FNoise[i + 2] = static_cast<uint8_t>(level);
  }
  FNoiseStarts.resize(height);
  // These pointers are set after the resizes, since a resize may move the buffers.
  c.Noise = FNoise.data();
  c.NoiseStarts = FNoiseStarts.data();
  c.Depth = FDepth.data();
}

void TClipScene::Render(double t, uint8_t* bgr, int width, int height, int stride) {
  if (width <= 0 || height <= 0 || bgr == nullptr) return;
  Prepare(width, height);
  // The key comes from the seed and t in whole milliseconds, so rendering the same time again
  // gives the same noise.
  const uint32_t frameKey = clip::Mix(FSeed * 0x9E3779B9U + static_cast<uint32_t>(std::llround(t * 1000.0)));
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  for (int y = 0; y < height; ++y) {
    // Each row starts at a hashed multiple of 3 inside the period, so a pixel's three bytes stay
    // together and rows do not repeat one another's noise.
    FNoiseStarts[y] = clip::Mix(frameKey + static_cast<uint32_t>(y)) % (kNoisePeriod / 3) * 3;
    uint8_t* row = bgr + static_cast<size_t>(y) * stride;
    const uint8_t* room = FRoom.data() + rowBytes * y;
    const uint8_t* noise = FNoise.data() + FNoiseStarts[y];
    for (size_t i = 0; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(room[i] + noise[i]);
  }
  // Every frame starts from the room's depths, so elements hide behind the walls and then behind
  // those painted before them.
  std::copy(FRoomDepth.begin(), FRoomDepth.end(), FDepth.begin());
  FCanvas.Bgr = bgr;
  FCanvas.Stride = stride;
  for (const auto& element : FClip.Elements) element->Paint(FCanvas, t);
}

}  // namespace qelvane
