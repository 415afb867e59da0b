// The scripted scene: the room is drawn once per picture size; each frame copies it with
// shifted noise and paints the visitor row by row as a few spans of flat or checked colour.
#include "ScriptedScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numbers>
#include <optional>
#include <random>

namespace qelvane {
namespace {

struct TColor {
  int B, G, R;
};

// Every drawn level stays inside this range, so adding noise of a few levels never wraps.
constexpr int kLowestLevel = 16;
constexpr int kHighestLevel = 239;
constexpr int kNoiseLevels = 3;
constexpr size_t kNoisePeriod = 1 << 16;

uint32_t Mix(uint32_t x) {
  x ^= x >> 16;
  x *= 0x85ebca6bU;
  x ^= x >> 13;
  x *= 0xc2b2ae35U;
  x ^= x >> 16;
  return x;
}

// A fixed pseudo-random value in [-amplitude, amplitude] for a pixel or a board.
int Grain(uint32_t a, uint32_t b, uint32_t salt, int amplitude) {
  const uint32_t h = Mix(a * 0x9E3779B9U ^ Mix(b + salt * 0x632BE5ABU));
  return static_cast<int>(h % static_cast<uint32_t>(2 * amplitude + 1)) - amplitude;
}

uint8_t Level(int v) { return static_cast<uint8_t>(std::clamp(v, kLowestLevel, kHighestLevel)); }

TColor Shade(TColor c, int delta) { return {c.B + delta, c.G + delta, c.R + delta}; }

// ---------------------------------------------------------------------------------------
// The room. Positions are fractions of the height (v, from the top) and of the width (u),
// sizes of furniture are fractions of the height so they keep their shape at any aspect.

constexpr double kFloorTop = 0.725;
constexpr double kSkirtingTop = 0.70;

TColor Wall(int x, int y, double u, double v, int height) {
  const double light = 14.0 * (1.0 - 1.6 * (u - 0.45) * (u - 0.45) - 1.2 * (v - 0.2) * (v - 0.2));
  const int stripe = (static_cast<int>(x / (0.06 * height)) & 1) ? 4 : -2;
  const int d = static_cast<int>(light) + stripe + Grain(x, y, 1, 3);
  return Shade({176, 192, 208}, d);
}

TColor Floor(int x, int y, double v, int height) {
  const double depth = v - kFloorTop;
  const double rowPos = std::sqrt(depth) * 11.0;  // boards look longer towards the camera
  const int row = static_cast<int>(rowPos);
  if (rowPos - row < 0.06) return {70, 100, 130};  // seam between rows of boards
  const double boardPos = x / (0.42 * height) + row * 0.37;
  const int board = static_cast<int>(boardPos);
  if (boardPos - board < 0.012) return {76, 108, 140};
  const int tone = Grain(row, board, 2, 12);
  const int streak = Grain(row, y, 3, 4) + Grain(x, y, 4, 2);
  const int shadow = depth < 0.05 ? static_cast<int>((depth - 0.05) * 300) : 0;
  return Shade({112, 156, 196}, tone + streak + shadow);
}

// Door on the right: frame, leaf with two recessed panels, and a brass knob.
bool Door(double px, double v, TColor& c) {
  constexpr double left = 0.0, width = 0.27, top = 0.13, frame = 0.018;
  if (px < left || px >= left + width || v < top || v >= kSkirtingTop) return false;
  const double lx = px - left, ly = v - top;
  if (lx < frame || lx >= width - frame || ly < frame) {
    c = {226, 228, 232};
    return true;
  }
  const double kx = frame + 0.035, ky = 0.45 - top;
  if ((lx - kx) * (lx - kx) + (ly - ky) * (ly - ky) < 0.013 * 0.013) {
    c = {55, 160, 200};
    return true;
  }
  c = {60, 96, 138};
  const double inset = 0.045, rim = 0.006;
  const double panelTop[] = {0.06, 0.33}, panelBottom[] = {0.28, 0.53};
  for (int i = 0; i < 2; ++i) {
    const bool inPanel = lx >= inset && lx < width - inset && ly >= panelTop[i] && ly < panelBottom[i];
    const bool inInner = lx >= inset + rim && lx < width - inset - rim && ly >= panelTop[i] + rim &&
                         ly < panelBottom[i] - rim;
    if (inPanel && !inInner) c = {42, 70, 104};
  }
  return true;
}

// Shelf on the left with a row of books.
bool Shelf(double px, double v, TColor& c) {
  constexpr double left = 0.0, width = 0.42, boardTop = 0.33, boardBottom = 0.345;
  if (px < left || px >= left + width) return false;
  if (v >= boardTop && v < boardBottom) {
    c = {56, 86, 126};
    return true;
  }
  if (v >= boardTop || v < 0.18) return false;
  static const TColor covers[] = {{40, 40, 150}, {120, 70, 30},  {50, 120, 60},  {150, 150, 160},
                                  {30, 120, 180}, {90, 40, 90},   {190, 200, 205}, {60, 60, 60}};
  double bx = 0.01;
  for (uint32_t i = 0; bx < width - 0.08; ++i) {
    const double w = 0.022 + 0.004 * (Mix(i + 77) % 6);
    const double top = boardTop - 0.095 - 0.006 * (Mix(i + 91) % 6);
    if (px >= bx && px < bx + w) {
      if (v < top) return false;
      c = covers[Mix(i + 13) % 8];
      if (px - bx < 0.003) c = Shade(c, -25);  // spine edge
      return true;
    }
    bx += w + 0.002;
  }
  return false;
}

// A framed landscape on the wall.
bool Picture(double px, double v, TColor& c) {
  constexpr double left = 0.0, width = 0.27, top = 0.11, height = 0.17, frame = 0.014;
  if (px < left || px >= left + width || v < top || v >= top + height) return false;
  const double lx = px - left, ly = v - top;
  if (lx < frame || lx >= width - frame || ly < frame || ly >= height - frame) {
    c = {40, 58, 86};
    return true;
  }
  const double hill = 0.105 + 0.025 * std::sin(lx * 23.0);
  if (ly > hill) {
    c = Shade({70, 140, 95}, static_cast<int>((ly - hill) * -250));
  } else {
    c = Shade({225, 196, 150}, static_cast<int>(ly * 200));
  }
  return true;
}

TColor RoomPixel(int x, int y, int width, int height) {
  const double u = (x + 0.5) / width, v = (y + 0.5) / height;
  const double px = (x + 0.5) / height;  // horizontal position in units of the height
  const double widthH = static_cast<double>(width) / height;
  TColor c;
  if (v >= kFloorTop) return Floor(x, y, v, height);
  if (v >= kSkirtingTop) return v < kSkirtingTop + 0.004 ? TColor{190, 196, 202} : TColor{222, 226, 230};
  if (Door(px - 0.70 * widthH, v, c)) return c;
  if (Shelf(px - 0.05 * widthH, v, c)) return c;
  if (Picture(px - 0.45 * widthH, v, c)) return c;
  return Wall(x, y, u, v, height);
}

// The visitor, drawn in body units: heights from the top with the feet at kFeet (the figure
// is 0.88 units tall), widths from the centre line. One unit is kFigureScale times the
// picture's height, and the feet stand at kFeetOnScreen, a little below the picture's edge.

constexpr double kFeet = 0.97;
constexpr double kFigureScale = 1.2;
constexpr double kFeetOnScreen = 1.06;
constexpr double kHalfReach = 0.3;  // in units: no part is farther from the centre line
constexpr double kStrideLength = 0.8;
constexpr double kTau = 2.0 * std::numbers::pi;

constexpr TColor kHair{28, 32, 40};
constexpr TColor kSkin{120, 150, 200};
constexpr TColor kCoatDark{34, 28, 30};
constexpr TColor kCoatLight{128, 140, 152};
constexpr TColor kTrousers{70, 44, 34};
constexpr TColor kShoes{24, 24, 26};

struct TPose {
  double CentreX = 0;    // pixels
  double Bob = 0;        // units, up is negative
  double Facing = 1;     // +1 walking right, -1 walking left
  double LegAngle = 0;   // radians from vertical, the legs swing opposite to each other
  double ArmAngle = 0;   // the arms swing against the legs
  double Wave = 0;       // 0 arm down … 1 right arm raised
  double WaveAngle = 0;  // the raised forearm's swing
};

// Covers [0, 1] starting at `startSpeed` times the mean speed and ending at 2 − startSpeed.
double Ease(double s, double startSpeed) { return s * (startSpeed + (1.0 - startSpeed) * s); }

bool VisitorPose(double t, int width, int height, TPose& pose) {
  if (!TScriptedScene::VisitorInPicture(t)) return false;
  const double phase = std::fmod(t, kSceneCycleSeconds) - kVisitEnterSeconds;
  const double unit = kFigureScale * height;
  const double outside = -kHalfReach * unit - 2.0;
  const double standing = 0.60 * width;
  const double path = standing - outside;

  auto walk = [&](double walked, double amplitude) {
    const double step = kTau * walked / (kStrideLength * unit);
    pose.LegAngle = 0.38 * amplitude * std::sin(step);
    pose.ArmAngle = -0.35 * amplitude * std::sin(step);
    pose.Bob = -0.012 * amplitude * std::abs(std::cos(step));
  };

  const double stay = phase - kVisitWalkInSeconds;
  if (stay < 0) {
    const double s = phase / kVisitWalkInSeconds;
    const double walked = path * Ease(s, 1.4);
    pose.CentreX = outside + walked;
    walk(walked, std::min(1.0, (1.0 - s) * 5.0));
  } else if (stay < kVisitStaySeconds) {
    // Sways a little and waves hello right after arriving.
    const double envelope = std::sin(std::numbers::pi * stay / kVisitStaySeconds);
    pose.CentreX = standing + 0.03 * unit * envelope * std::sin(kTau * stay / 1.5);
    pose.Bob = 0.004 * std::sin(kTau * stay / 1.1);
    pose.Wave = std::clamp(std::min(stay, kVisitWaveSeconds - stay) / 0.3, 0.0, 1.0);
    pose.WaveAngle = 0.45 * std::sin(kTau * stay / 0.55);
  } else {
    const double s = (stay - kVisitStaySeconds) / kVisitWalkOutSeconds;
    const double walked = path * Ease(s, 1.0);
    pose.CentreX = standing - walked;
    pose.Facing = -1;
    walk(walked, std::min(1.0, s * 5.0));
  }
  return true;
}

// A person of the door scene: in from beyond the right edge to a place, standing there
// with a little sway, and out again the same way.
bool DoorVisitorPose(const TDoorVisitor& who, double t, int width, int height, TPose& pose) {
  if (t < 0) return false;
  const double phase = std::fmod(t, kDoorCycleSeconds);
  if (phase <= who.Enter || phase >= who.Leave + kDoorWalkSeconds) return false;
  const double unit = kFigureScale * height;
  const double outside = width + kHalfReach * unit + 2.0;
  const double place = who.Place * width;
  const double path = outside - place;
  const auto walk = [&](double walked) {
    const double step = kTau * walked / (kStrideLength * unit);
    pose.LegAngle = 0.38 * std::sin(step);
    pose.ArmAngle = -0.35 * std::sin(step);
    pose.Bob = -0.012 * std::abs(std::cos(step));
  };
  if (phase < who.Enter + kDoorWalkSeconds) {
    const double walked = path * Ease((phase - who.Enter) / kDoorWalkSeconds, 1.3);
    pose.CentreX = outside - walked;
    pose.Facing = -1;
    walk(walked);
  } else if (phase < who.Leave) {
    const double stay = phase - who.Enter - kDoorWalkSeconds;
    pose.CentreX = place + 0.02 * unit * std::sin(kTau * stay / 3.0);
    pose.Bob = 0.004 * std::sin(kTau * stay / 1.1);
  } else {
    const double walked = path * (phase - who.Leave) / kDoorWalkSeconds;
    pose.CentreX = place + walked;
    walk(walked);
  }
  return true;
}

// A limb: a segment from (X0, Y0) along the unit vector (Ux, Uy) with round ends and
// half-width R, in units.
struct TCapsule {
  double X0, Y0, X1, Y1, R, Ux, Uy, Length;
};

TCapsule Limb(double x, double y, double angle, double length, double r) {
  const double ux = std::sin(angle), uy = std::cos(angle);
  return {x, y, x + length * ux, y + length * uy, r, ux, uy, length};
}

TCapsule Disc(double x, double y, double r) { return {x, y, x, y, r, 0.0, 1.0, 0.0}; }

// Widens [a, b] by the part of row `y` where `k + slope · x` lies in [lo, hi].
bool LinearRange(double slope, double k, double lo, double hi, double& a, double& b) {
  if (std::abs(slope) < 1e-12) {
    if (k < lo || k > hi) return false;
    a = -1e9, b = 1e9;
    return true;
  }
  a = (lo - k) / slope, b = (hi - k) / slope;
  if (a > b) std::swap(a, b);
  return true;
}

// The part of row `y` inside the capsule (a convex shape, so one interval), or false.
bool CapsuleRow(const TCapsule& c, double y, double& a, double& b) {
  bool hit = false;
  a = 1e9, b = -1e9;
  auto add = [&](double lo, double hi) {
    hit = true;
    a = std::min(a, lo), b = std::max(b, hi);
  };
  for (auto [x0, y0] : {std::pair{c.X0, c.Y0}, std::pair{c.X1, c.Y1}}) {
    const double dy = y - y0;
    if (std::abs(dy) < c.R) {
      const double half = std::sqrt(c.R * c.R - dy * dy);
      add(x0 - half, x0 + half);
    }
  }
  if (c.Length > 0.0) {
    const double ux = c.Ux, uy = c.Uy, length = c.Length;
    double a1, b1, a2, b2;
    // Along the segment: 0 ≤ (p − p0)·u ≤ length; across it: |(p − p0)·n| ≤ R.
    if (LinearRange(ux, (y - c.Y0) * uy - c.X0 * ux, 0.0, length, a1, b1) &&
        LinearRange(-uy, (y - c.Y0) * ux + c.X0 * uy, -c.R, c.R, a2, b2) && std::max(a1, a2) < std::min(b1, b2))
      add(std::max(a1, a2), std::min(b1, b2));
  }
  return hit;
}

// Paints pixels [x0, x1) of one row in `colour(x)`, clipped to the picture, with noise.
template <typename ColourAt>
void Span(uint8_t* row, const uint8_t* noise, int width, double x0, double x1, ColourAt colour) {
  const int a = std::max(0, static_cast<int>(std::lround(x0)));
  const int b = std::min(width, static_cast<int>(std::lround(x1)));
  for (int x = a; x < b; ++x) {
    const TColor c = colour(x);
    uint8_t* p = row + 3 * x;
    const uint8_t* n = noise + 3 * x;
    p[0] = static_cast<uint8_t>(c.B + n[0]);
    p[1] = static_cast<uint8_t>(c.G + n[1]);
    p[2] = static_cast<uint8_t>(c.R + n[2]);
  }
}

// One row of a check: columns of `Cell` pixels from `Anchor`, their colours swapped on
// every other row band.
struct TCheck {
  int Cell, Anchor, Band;
  TColor operator()(int x) const { return (((x - Anchor) / Cell) & 1) != Band ? kCoatDark : kCoatLight; }
};

// A check paints in runs of one colour, a cell at a time.
void Span(uint8_t* row, const uint8_t* noise, int width, double x0, double x1, const TCheck& check) {
  const int a = std::max(0, static_cast<int>(std::lround(x0)));
  const int b = std::min(width, static_cast<int>(std::lround(x1)));
  for (int x = a; x < b;) {
    const int offset = x - check.Anchor;
    const int runEnd = std::min(b, x + check.Cell - offset % check.Cell);
    const TColor c = check(x);
    for (; x < runEnd; ++x) {
      uint8_t* p = row + 3 * x;
      const uint8_t* n = noise + 3 * x;
      p[0] = static_cast<uint8_t>(c.B + n[0]);
      p[1] = static_cast<uint8_t>(c.G + n[1]);
      p[2] = static_cast<uint8_t>(c.R + n[2]);
    }
  }
}

class TVisitorPainter {
 public:
  TVisitorPainter(const TPose& pose, int width, int height)
      : FPose(pose), FWidth(width), FHeight(height), FUnit(kFigureScale * height) {
    constexpr double hipY = 0.62, legLength = 0.33, shoulderY = 0.31;
    for (int side : {0, 1}) {
      const double sign = side ? 1.0 : -1.0;
      const double leg = side ? -pose.LegAngle : pose.LegAngle;
      FLegs[side] = Limb(sign * 0.055, hipY, leg, legLength, 0.045);
      FShoes[side] = Limb(FLegs[side].X1, FLegs[side].Y1 - 0.012, kTau / 4 * pose.Facing, 0.04, 0.022);
      const double arm = side ? -pose.ArmAngle : pose.ArmAngle;
      FUpperArms[side] = Limb(sign * 0.178, shoulderY, arm, 0.16, 0.037);
      FForearms[side] = Limb(FUpperArms[side].X1, FUpperArms[side].Y1, arm * 1.3, 0.15, 0.034);
    }
    // The right arm rises from hanging to the side (angle 0) to a raised, waving forearm.
    const double w = pose.Wave;
    FUpperArms[1] = Limb(0.178, shoulderY, w * 1.9, 0.16, 0.037);
    FForearms[1] = Limb(FUpperArms[1].X1, FUpperArms[1].Y1, w * (2.9 + pose.WaveAngle), 0.15, 0.034);
  }

  void PaintRow(uint8_t* row, const uint8_t* noise, int y) const {
    const double v = kFeet - (kFeetOnScreen - (y + 0.5) / FHeight) / kFigureScale - FPose.Bob;
    auto flat = [](TColor c) { return [c](int) { return c; }; };
    for (int side : {0, 1}) {
      Capsule(row, noise, FLegs[side], v, flat(kTrousers));
      Capsule(row, noise, FShoes[side], v, flat(kShoes));
    }
    Coat(row, noise, v);
    Capsule(row, noise, FUpperArms[0], v, flat(kCoatDark));
    Capsule(row, noise, FForearms[0], v, flat(kCoatDark));
    Hand(row, noise, FForearms[0], v);
    if (v >= 0.25 && v < 0.29) Band(row, noise, -0.03, 0.03, flat(kSkin));
    Head(row, noise, v);
    Capsule(row, noise, FUpperArms[1], v, flat(kCoatDark));
    Capsule(row, noise, FForearms[1], v, flat(kCoatDark));
    Hand(row, noise, FForearms[1], v);
  }

 private:
  double Pixel(double units) const { return FPose.CentreX + units * FUnit; }

  template <typename ColourAt>
  void Band(uint8_t* row, const uint8_t* noise, double a, double b, ColourAt colour) const {
    Span(row, noise, FWidth, Pixel(a), Pixel(b), colour);
  }

  template <typename ColourAt>
  void Capsule(uint8_t* row, const uint8_t* noise, const TCapsule& c, double v, ColourAt colour) const {
    double a, b;
    if (CapsuleRow(c, v, a, b)) Band(row, noise, a, b, colour);
  }

  void Hand(uint8_t* row, const uint8_t* noise, const TCapsule& forearm, double v) const {
    Capsule(row, noise, Disc(forearm.X1, forearm.Y1, 0.036), v, [](int) { return kSkin; });
  }

  // Coat with rounded shoulders and a black and grey check that moves with the body.
  void Coat(uint8_t* row, const uint8_t* noise, double v) const {
    constexpr double shoulder = 0.275, hem = 0.74;
    if (v < shoulder || v >= hem) return;
    const double below = v - shoulder;
    double half = 0.16 + 0.005 * below / (hem - shoulder);
    if (below < 0.04) half -= 0.05 * (1.0 - below / 0.04) * (1.0 - below / 0.04);
    Band(row, noise, -half, half, Check(v));
  }

  // The cloth's black and grey check, fixed to the body.
  TCheck Check(double v) const {
    const int cell = std::max(2, static_cast<int>(std::lround(0.055 * FUnit)));
    return {cell, static_cast<int>(std::lround(Pixel(-0.4))), (static_cast<int>((v - 0.2) * FUnit) / cell) & 1};
  }

  // Head with the hair covering the top and the sides of the face.
  void Head(uint8_t* row, const uint8_t* noise, double v) const {
    constexpr double centre = 0.175, rx = 0.068, ry = 0.085;
    const double dy = (v - centre) / ry;
    if (dy <= -1.0 || dy >= 1.0) return;
    const double half = rx * std::sqrt(1.0 - dy * dy);
    const double face = (dy < -0.3 ? 0.0 : half * (dy < 0.3 ? 0.72 : 0.9)) * FUnit;
    const double cx = FPose.CentreX;
    Band(row, noise, -half, half, [&](int x) { return std::abs(x + 0.5 - cx) < face ? kSkin : kHair; });
  }

  const TPose& FPose;
  int FWidth, FHeight;
  double FUnit;
  TCapsule FLegs[2], FShoes[2], FUpperArms[2], FForearms[2];
};

// out[i] = a[i] + b[i] modulo 256, eight bytes at a time: the high bit of each byte is
// added apart so that no carry crosses into the next byte.
void AddBytes(uint8_t* out, const uint8_t* a, const uint8_t* b, size_t n) {
  constexpr uint64_t high = 0x8080808080808080ULL;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    const uint64_t sum = ((x & ~high) + (y & ~high)) ^ ((x ^ y) & high);
    std::memcpy(out + i, &sum, 8);
  }
  for (; i < n; ++i) out[i] = static_cast<uint8_t>(a[i] + b[i]);
}

}  // namespace

int TScriptedScene::DoorWalkAt(double t) {
  if (t < 0) return 0;
  const double phase = std::fmod(t, kDoorCycleSeconds);
  for (const TDoorVisitor& who : kDoorVisitors) {
    if (phase > who.Enter && phase < who.Enter + kDoorWalkSeconds) return 1;
    if (phase > who.Leave && phase < who.Leave + kDoorWalkSeconds) return -1;
  }
  return 0;
}

bool TScriptedScene::LampOn(double t) {
  if (t < 0) return false;
  const double phase = std::fmod(t, kSceneCycleSeconds);
  return phase >= kLampOnSeconds && phase < kLampOffSeconds;
}

bool TScriptedScene::VisitorInPicture(double t) {
  if (t < 0) return false;
  const double phase = std::fmod(t, kSceneCycleSeconds) - kVisitEnterSeconds;
  return phase > 0.0 && phase < kVisitSeconds;
}

void TScriptedScene::Prepare(int width, int height) {
  if (width == FWidth && height == FHeight) return;
  FWidth = width;
  FHeight = height;
  FLitRoom.clear();
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  FRoom.resize(rowBytes * height);
  for (int y = 0; y < height; ++y) {
    uint8_t* p = FRoom.data() + rowBytes * y;
    for (int x = 0; x < width; ++x, p += 3) {
      const TColor c = RoomPixel(x, y, width, height);
      p[0] = Level(c.B);
      p[1] = Level(c.G);
      p[2] = Level(c.R);
    }
  }
  // Gaussian noise of about one level, cut at kNoiseLevels, in brightness only (all three
  // channels of a pixel move together, as a sensor's luminance noise does). Stored as the
  // byte that, added with wrap-around, shifts a level by that amount.
  std::mt19937 random(FSeed);
  std::normal_distribution<double> gauss(0.0, 1.1);
  FNoise.resize(kNoisePeriod + rowBytes);
  for (size_t i = 0; i + 3 <= FNoise.size(); i += 3) {
    const int level = std::clamp(static_cast<int>(std::lround(gauss(random))), -kNoiseLevels, kNoiseLevels);
    FNoise[i] = FNoise[i + 1] = FNoise[i + 2] = static_cast<uint8_t>(level);
  }
  if (FLamp) LitRoom();
}

void TScriptedScene::Render(double t, uint8_t* bgr, int width, int height, int stride) {
  if (width <= 0 || height <= 0 || bgr == nullptr) return;
  Prepare(width, height);
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  const uint32_t frameKey = Mix(FSeed * 0x9E3779B9U + static_cast<uint32_t>(std::llround(t * 1000.0)));
  // The people in the picture, each painted over the room row by row.
  TPose poses[std::size(kDoorVisitors)];
  std::optional<TVisitorPainter> painters[std::size(kDoorVisitors)];
  if (!FDoor) {
    if (VisitorPose(t, width, height, poses[0])) painters[0].emplace(poses[0], width, height);
  } else {
    for (size_t i = 0; i < std::size(kDoorVisitors); ++i)
      if (DoorVisitorPose(kDoorVisitors[i], t, width, height, poses[i])) painters[i].emplace(poses[i], width, height);
  }
  const std::vector<uint8_t>& lighting = FLamp && LampOn(t) ? LitRoom() : FRoom;

  for (int y = 0; y < height; ++y) {
    uint8_t* row = bgr + static_cast<size_t>(y) * stride;
    const uint8_t* room = lighting.data() + rowBytes * y;
    const uint8_t* noise = FNoise.data() + Mix(frameKey + static_cast<uint32_t>(y)) % (kNoisePeriod / 3) * 3;
    AddBytes(row, room, noise, rowBytes);
    for (const auto& painter : painters)
      if (painter) painter->PaintRow(row, noise, y);
  }
}

const std::vector<uint8_t>& TScriptedScene::LitRoom() {
  if (FLitRoom.empty()) {
    // Every level gains the same, up to where the noise still cannot wrap.
    FLitRoom.resize(FRoom.size());
    for (size_t i = 0; i < FRoom.size(); ++i)
      FLitRoom[i] = static_cast<uint8_t>(std::min(FRoom[i] + kLampLevels, 255 - kNoiseLevels));
  }
  return FLitRoom;
}

}  // namespace qelvane
