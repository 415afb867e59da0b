// People as lit, textured ellipsoids cast against each pixel's ray, part by part with the
// depth of what is already drawn; the screen and the plant in the picture's own pixels.
#include "ClipElements.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ClipDrawing.h"

namespace qelvane {
namespace {

using clip::Cell;
using clip::Grain;
using clip::Mix;
using clip::Shade;
using clip::TColor;

constexpr double kTau = 2.0 * std::numbers::pi;
constexpr double kTrackStep = 1.0 / 120;  // seconds between the walk's stored poses

TVec3 Unit(TVec3 v) { return (1.0 / std::sqrt(Dot(v, v))) * v; }

// std::remainder brings an angle into [-π, π], so a difference of headings turns the short way
// round: a difference of 350° comes out as -10°.
double Wrap(double angle) { return std::remainder(angle, kTau); }

// --- People --------------------------------------------------------------------------

enum class TStuff { Coat, Trousers, Shoes, Skin, Head };

// An ellipsoid: its centre, three perpendicular unit axes and the radius along each.
struct TPart {
  TVec3 Centre;
  // Axis i is scaled by Radius i. A point lies inside when the sum over i of (Dot(p - Centre,
  // Axis[i]) / Radius[i])² is below one, and Paint casts its rays against that form.
  TVec3 Axis[3];
  double Radius[3];
  TStuff Stuff;
};

// Paint passes the body's forward, left and up units as a, b and c, so ra, rb and rc are the half
// depth, half breadth and half height of the blob.
TPart Blob(TVec3 centre, TVec3 a, TVec3 b, TVec3 c, double ra, double rb, double rc, TStuff stuff) {
  return {centre, {a, b, c}, {ra, rb, rc}, stuff};
}

// A limb from `from` to `to`, `thickness` across.
TPart Limb(TVec3 from, TVec3 to, double thickness, TStuff stuff) {
  const TVec3 along = to - from;
  const double length = std::sqrt(Dot(along, along));
  const TVec3 a = (1.0 / length) * along;
  // The second axis lies across the limb and horizontal. For a vertical limb the cross product
  // with up is nearly zero, so the X axis serves instead.
  TVec3 b = Cross(a, {0, 0, 1});
  b = Dot(b, b) < 1e-6 ? TVec3{1, 0, 0} : Unit(b);
  // Along the limb the radius is half the length plus half the thickness, so the ends round over
  // the joints. A 0.84 m leg 0.072 thick gets 0.456 along and 0.072 across.
  return {0.5 * (from + to), {a, b, Cross(a, b)}, {length / 2 + thickness * 0.5, thickness, thickness}, stuff};
}

struct TClothes {
  TColor Coat, Trousers, Skin, Hair;
  int Pattern;  // 0 plain, 1 check, 2 stripes, 3 dots
};

// Each choice takes its own group of bits of one hash of the seed, so a seed always gives the same
// clothes. TColor holds blue, green, red, so these tables read in that order.
TClothes ClothesOf(uint32_t look) {
  static const TColor coats[] = {{80, 40, 30}, {40, 40, 160},   {120, 170, 190}, {60, 110, 60}, {110, 110, 115},
                                 {35, 35, 38}, {200, 205, 210}, {140, 90, 150},  {50, 130, 200}};
  static const TColor trousers[] = {{110, 70, 40}, {40, 40, 44}, {100, 140, 160}, {70, 70, 80}};
  static const TColor skins[] = {{120, 150, 200}, {100, 130, 180}, {80, 105, 150}, {140, 170, 215}};
  static const TColor hair[] = {{28, 30, 34}, {40, 60, 90}, {150, 150, 155}, {50, 90, 150}};
  const uint32_t h = Mix(look * 0x9E3779B9U + 7);
  return {coats[h % 9], trousers[(h >> 4) % 4], skins[(h >> 8) % 4], hair[(h >> 12) % 4],
          static_cast<int>((h >> 16) % 4)};
}

// The colour of a body part at a point, given in the body's own frame (metres forward, to
// the left and up from the feet) and on the part's unit sphere.
TColor StuffColour(const TClothes& clothes, TStuff stuff, double f, double l, double z, const double u[3]) {
  switch (stuff) {
    case TStuff::Coat: {
      const TColor c = clothes.Coat;
      // The coat's textures run on f + l across the body and z up it, both measured from the feet
      // in the body's frame, so a pattern stays on the coat as the person turns and moves.
      const int grain = Grain(Cell(f + l, 0.01), Cell(z, 0.01), 30, 4);
      switch (clothes.Pattern) {
        // Check: the parity of the sum of the 8 cm cell indices alternates dark and light. `& 1`
        // gives 0 or 1 for negative cells too.
        case 1: return Shade(c, ((Cell(f + l, 0.08) + Cell(z, 0.08)) & 1 ? -45 : 35) + grain);
        case 2: return Shade(c, (Cell(z, 0.06) & 1 ? -40 : 30) + grain);
        case 3: {
          // a and b are the point's offsets from the middle of its 7 cm cell, each in [-0.5, 0.5).
          // A dot is where a² + b² < 0.06, a radius of about 0.245 cell, or 1.7 cm.
          const double a = (f + l) / 0.07 - std::floor((f + l) / 0.07) - 0.5, b = z / 0.07 - std::floor(z / 0.07) - 0.5;
          return Shade(c, (a * a + b * b < 0.06 ? 70 : 0) + grain);
        }
        default: return Shade(c, grain);
      }
    }
    case TStuff::Trousers: return Shade(clothes.Trousers, Grain(Cell(f + l, 0.012), Cell(z, 0.012), 31, 5));
    case TStuff::Shoes: return {26, 26, 30};
    case TStuff::Skin: return clothes.Skin;
    // u is the hit on the head's unit sphere, with u[0] forward and u[2] up, because the head's
    // axes are f, l and up.
    case TStuff::Head:
      // Hair over the top and the back of the head, the face in front.
      return u[2] > 0.2 || u[0] < 0.1 ? Shade(clothes.Hair, Grain(Cell(f + l, 0.008), Cell(z, 0.008), 32, 6))
                                      : clothes.Skin;
  }
  return {};
}

// --- The screen and the plant --------------------------------------------------------

struct TPixelBox {
  int X0, Y0, X1, Y1;
};

// Rounds the box's shares to pixel edges and clamps them to the canvas, so X1 and Y1 are one past
// the last pixel and loops with `<` stay in the picture. Left 0.1 and Width 0.2 on 640 pixels give
// 64 to 192.
TPixelBox Pixels(const TPictureBox& box, const TClipCanvas& canvas) {
  const auto at = [](double share, int size) {
    return std::clamp(static_cast<int>(std::lround(share * size)), 0, size);
  };
  return {at(box.Left, canvas.Width), at(box.Top, canvas.Height), at(box.Left + box.Width, canvas.Width),
          at(box.Top + box.Height, canvas.Height)};
}

}  // namespace

// The whole walk is simulated once, one pose per kTrackStep, so Paint and Where only look a pose
// up. With fewer than two points the track stays empty and PoseAt always returns null.
TWalker::TWalker(double start, std::vector<TFloorPoint> path, double speedMetres, TPerson person, TDoorPassage want,
                 std::string what)
    : FStart(start), FPerson(person), FWant(want), FWhat(std::move(what)) {
  if (path.size() < 2) return;
  const double scale = person.HeightMetres / 1.75;
  const double cycle = 1.45 * scale;  // metres walked in one stride cycle of two steps
  const size_t n = path.size();
  const auto direction = [&](size_t to) {
    return std::atan2(path[to].Y - path[to - 1].Y, path[to].X - path[to - 1].X);
  };
  // Where the person comes to a halt: a pause, or a turn back of more than 100°.
  const auto halts = [&](size_t i) {
    // 1.75 rad is about 100°. A point halts only if another follows it, so the last point never
    // starts a pause.
    return i + 1 < n && (path[i].PauseSeconds > 0 || std::abs(Wrap(direction(i + 1) - direction(i))) > 1.75);
  };
  const auto distance = [&](double x, double y, const TFloorPoint& p) { return std::hypot(p.X - x, p.Y - y); };

  double x = path[0].X, y = path[0].Y, heading = direction(1);
  double v = speedMetres, swing = 1.0, pause = 0.0, t = 0.0;
  // Different looks start at different points of the stride.
  double phase = (person.Look % 7) * 0.9;
  size_t next = 1;
  while (next < n) {
    FTrack.push_back({x, y, heading, phase, swing});
    t += kTrackStep;
    const double way = direction(next);
    // While standing, the person turns towards the next leg at up to 8 rad/s and the swing of arms
    // and legs dies at 4 per second.
    if (pause > 0) {
      pause -= kTrackStep;
      v = 0;
      heading += std::clamp(Wrap(way - heading), -8.0 * kTrackStep, 8.0 * kTrackStep);
      swing = std::max(0.0, swing - 4.0 * kTrackStep);
      continue;
    }
    // Walking speed wanders a little; it falls towards a halt.
    double toHalt = distance(x, y, path[next]);
    size_t i = next;
    for (; !halts(i) && i + 1 < n; ++i) toHalt += distance(path[i].X, path[i].Y, path[i + 1]);
    if (!halts(i)) toHalt = 1e9;
    double wanted = speedMetres * (1.0 + 0.08 * std::sin(kTau * t / 2.7 + person.Look));
    // The cap lets a braking of 0.9 m/s² end at the halt: v = sqrt(2·0.9·d), so 0.5 m before it
    // gives about 0.95 m/s. The floor of 0.15 m/s keeps the person from stopping short.
    wanted = std::min(wanted, std::max(0.15, std::sqrt(2.0 * 0.9 * toHalt)));
    // Speed rises by at most 1.2 m/s² but falls to `wanted` at once.
    v = std::min(wanted, v + 1.2 * kTrackStep);
    double step = v * kTrackStep;
    // Spends the step along the path and passes through way points on the way. Reaching a halting
    // point ends the step there and starts a pause of at least 0.35 s.
    while (step > 0 && next < n) {
      const double left = distance(x, y, path[next]);
      if (step < left) {
        x += step / left * (path[next].X - x);
        y += step / left * (path[next].Y - y);
        break;
      }
      x = path[next].X, y = path[next].Y;
      step -= left;
      if (halts(next)) {
        pause = std::max(path[next].PauseSeconds, 0.35);
        v = 0;
        step = 0;
      }
      ++next;
    }
    // Walking turns at up to 5 rad/s towards the current leg, slower than when standing, so
    // corners are rounded.
    if (next < n) heading += std::clamp(Wrap(direction(next) - heading), -5.0 * kTrackStep, 5.0 * kTrackStep);
    // The phase advances 2π for every `cycle` metres walked.
    phase += kTau * v * kTrackStep / cycle;
    swing += std::clamp(std::min(1.0, v / 0.6) - swing, -4.0 * kTrackStep, 4.0 * kTrackStep);
  }
  FTrack.push_back({x, y, heading, phase, swing});
}

double TWalker::End() const { return FStart + kTrackStep * static_cast<double>(FTrack.size()); }

const TWalker::TPose* TWalker::PoseAt(double t) const {
  if (FTrack.empty() || t < FStart || t >= End()) return nullptr;
  // Picks the nearest stored pose. In the last half step rounding gives the track's size, so the
  // min keeps the index on the final pose: with 10 poses, 9.99 steps rounds to 10 and becomes 9.
  const double i = std::floor((t - FStart) / kTrackStep + 0.5);
  return &FTrack[std::min(static_cast<size_t>(i), FTrack.size() - 1)];
}

bool TWalker::Where(double t, double& x, double& y) const {
  const TPose* pose = PoseAt(t);
  if (!pose) return false;
  x = pose->X, y = pose->Y;
  return true;
}

std::optional<TScriptedCrossing> TWalker::Crossing() const { return TScriptedCrossing{FStart, End(), FWant, FWhat}; }

void TWalker::Paint(TClipCanvas& canvas, double t) const {
  const TPose* pose = PoseAt(t);
  if (!pose) return;
  const double s = FPerson.HeightMetres / 1.75, w = s * FPerson.Build;
  const TVec3 f{std::cos(pose->Heading), std::sin(pose->Heading), 0}, l{-f.Y, f.X, 0}, up{0, 0, 1};
  // |cos(phase)| peaks twice per stride cycle, once per step. Subtracting 0.5 makes the body rise
  // and fall by 0.009·s m at full swing.
  const double bob = 0.018 * s * pose->Swing * (std::abs(std::cos(pose->Phase)) - 0.5);
  const TVec3 feet{pose->X, pose->Y, bob};
  const auto at = [&](double a, double b, double c) { return feet + a * f + b * l + c * up; };

  // Four parts per side, for the leg, shoe, arm and hand, plus five for the body, make the 13.
  TPart parts[13];
  int count = 0;
  for (int side : {1, -1}) {
    // The arm angle carries -side where the leg angle carries side, so each arm swings against the
    // leg on its own side.
    const double legAngle = side * 0.42 * pose->Swing * std::sin(pose->Phase);
    const TVec3 hip = at(0, side * 0.095 * w, 0.90 * s);
    // The foot hangs 0.84·s below the hip, with the leg turned forward by legAngle from straight
    // down.
    const TVec3 foot =
        hip + (0.84 * s) * TVec3{std::sin(legAngle) * f.X, std::sin(legAngle) * f.Y, -std::cos(legAngle)};
    parts[count++] = Limb(hip, foot, 0.072 * w, TStuff::Trousers);
    parts[count++] = Blob(foot + (0.05 * s) * f, f, l, up, 0.13 * s, 0.05 * w, 0.045 * s, TStuff::Shoes);
    const double armAngle = -side * 0.35 * pose->Swing * std::sin(pose->Phase);
    const TVec3 shoulder = at(0, side * 0.225 * w, 1.40 * s);
    const TVec3 hand = shoulder +
                       (0.62 * s) * TVec3{std::sin(armAngle) * f.X, std::sin(armAngle) * f.Y, -std::cos(armAngle)} +
                       (side * 0.03 * w) * l;
    parts[count++] = Limb(shoulder, hand, 0.05 * w, TStuff::Coat);
    parts[count++] = Blob(hand, f, l, up, 0.045 * s, 0.04 * s, 0.05 * s, TStuff::Skin);
  }
  parts[count++] = Blob(at(0, 0, 0.92 * s), f, l, up, 0.12 * w, 0.18 * w, 0.13 * s, TStuff::Trousers);
  parts[count++] = Blob(at(0, 0, 1.20 * s), f, l, up, 0.13 * w, 0.21 * w, 0.30 * s, TStuff::Coat);
  parts[count++] = Blob(at(0, 0, 1.40 * s), f, l, up, 0.12 * w, 0.235 * w, 0.085 * s, TStuff::Coat);
  parts[count++] = Blob(at(0, 0, 1.50 * s), f, l, up, 0.055 * s, 0.055 * s, 0.07 * s, TStuff::Skin);
  parts[count++] = Blob(at(0.01 * s, 0, 1.63 * s), f, l, up, 0.10 * s, 0.085 * s, 0.115 * s, TStuff::Head);

  const TClothes clothes = ClothesOf(FPerson.Look);
  const TVec3 light = Unit({0.3, -0.4, 1.0});
  for (int k = 0; k < count; ++k) {
    const TPart& part = parts[k];
    // The part's box in the picture, from the corners of the box round the ellipsoid.
    double x0 = canvas.Width, y0 = canvas.Height, x1 = -1, y1 = -1;
    bool behind = false;
    for (int corner = 0; corner < 8; ++corner) {
      TVec3 p = part.Centre;
      for (int i = 0; i < 3; ++i) p = p + ((corner >> i & 1 ? 1.0 : -1.0) * part.Radius[i]) * part.Axis[i];
      double px, py;
      if (!canvas.Project(p, px, py)) {
        behind = true;
        break;
      }
      x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
    }
    // A corner behind the camera has no picture position, so the whole picture is searched
    // instead.
    if (behind) x0 = y0 = 0, x1 = canvas.Width, y1 = canvas.Height;
    const int ax = std::max(0, static_cast<int>(std::floor(x0))),
              bx = std::min(canvas.Width - 1, static_cast<int>(std::ceil(x1)));
    const int ay = std::max(0, static_cast<int>(std::floor(y0))),
              by = std::min(canvas.Height - 1, static_cast<int>(std::ceil(y1)));
    // The ray e + t d meets the ellipsoid where |o + t d'|² = 1 in the part's unit frame.
    double o[3];
    // o is the eye in the part's unit frame. c < 0 when the eye is inside the ellipsoid.
    for (int i = 0; i < 3; ++i) o[i] = Dot(canvas.Eye - part.Centre, part.Axis[i]) / part.Radius[i];
    const double c = o[0] * o[0] + o[1] * o[1] + o[2] * o[2] - 1.0;
    for (int py = ay; py <= by; ++py)
      for (int px = ax; px <= bx; ++px) {
        const TVec3 d = canvas.Ray(px, py);
        double e[3];
        for (int i = 0; i < 3; ++i) e[i] = Dot(d, part.Axis[i]) / part.Radius[i];
        const double a = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
        const double b = o[0] * e[0] + o[1] * e[1] + o[2] * e[2];
        // In the unit frame the hit solves a t² + 2b t + c = 0, so this is the quarter
        // discriminant; below zero the ray misses.
        const double disc = b * b - a * c;
        if (disc < 0) continue;
        // The nearer of the two roots is the side facing the camera.
        const double hit = (-b - std::sqrt(disc)) / a;
        float& depth = canvas.Depth[static_cast<size_t>(py) * canvas.Width + px];
        // Skips hits behind the eye, and pixels where the room or an earlier part is nearer.
        // Depths are in units of each pixel's ray, the same units the room's depth uses.
        if (hit <= 0 || hit >= depth) continue;
        depth = static_cast<float>(hit);
        double u[3];
        TVec3 normal;
        for (int i = 0; i < 3; ++i) {
          u[i] = o[i] + hit * e[i];
          // The gradient of the ellipsoid form, sum of u_i / R_i · axis_i, gives the surface
          // normal.
          normal = normal + (u[i] / part.Radius[i]) * part.Axis[i];
        }
        const TVec3 p = canvas.Eye + hit * d, rel = p - feet;
        // Faces turned away from the light still get 0.62 of their colour, and faces towards it up
        // to 1.0.
        const double lit = 0.62 + 0.38 * std::max(0.0, Dot(Unit(normal), light));
        const TColor colour = clip::Scale(StuffColour(clothes, part.Stuff, Dot(rel, f), Dot(rel, l), rel.Z, u), lit);
        canvas.Put(px, py, colour.B, colour.G, colour.R);
      }
  }
}

void TFlickeringScreen::Paint(TClipCanvas& canvas, double t) const {
  const TPixelBox box = Pixels(FBox, canvas);
  // The bezel is at least 2 pixels, otherwise a fourteenth of the box's shorter side.
  const int bezel = std::max(2, std::min(box.X1 - box.X0, box.Y1 - box.Y0) / 14);
  // A new advert every 2.6 s, a disc drifting over it, a ticker running along the bottom,
  // and the backlight flickering a little.
  const uint32_t slide = Mix(static_cast<uint32_t>(std::floor(t / 2.6)) + 101);
  // Each channel comes from its own bits of the hash and lies in 40 to 209.
  const TColor ground{static_cast<int>(40 + slide % 170), static_cast<int>(40 + (slide >> 8) % 170),
                      static_cast<int>(40 + (slide >> 16) % 170)};
  const TColor disc{255 - ground.B, 255 - ground.G, 200 - ground.R / 2};
  const double cx = 0.5 + 0.3 * std::sin(1.3 * t + slide % 7), cy = 0.42 + 0.2 * std::cos(0.9 * t);
  const double flicker = 1.0 + 0.08 * std::sin(kTau * 7.3 * t);
  const double w = box.X1 - box.X0 - 2.0 * bezel, h = box.Y1 - box.Y0 - 2.0 * bezel;
  for (int y = box.Y0; y < box.Y1; ++y)
    for (int x = box.X0; x < box.X1; ++x) {
      if (x < box.X0 + bezel || x >= box.X1 - bezel || y < box.Y0 + bezel || y >= box.Y1 - bezel) {
        canvas.Put(x, y, 30, 30, 33);
        continue;
      }
      const double u = (x - box.X0 - bezel + 0.5) / w, v = (y - box.Y0 - bezel + 0.5) / h;
      TColor c;
      if (v > 0.82) {
        // The ticker's cells are 0.045 of the width and slide left at 0.35 widths a second. Grain
        // with amplitude 1 gives -1, 0 or 1, so about two cells in three show a letter.
        const bool letter = Grain(Cell(u + 0.35 * t, 0.045), 0, 102, 1) >= 0 && v > 0.86 && v < 0.96;
        c = letter ? TColor{230, 230, 230} : TColor{110, 40, 20};
      } else {
        // du is scaled by w / h so the disc is round in pixels, with a radius of sqrt(0.05) ≈ 0.22
        // of the inner height.
        const double du = (u - cx) * w / h, dv = v - cy;
        c = du * du + dv * dv < 0.05 ? disc : Shade(ground, static_cast<int>(40 * (u - v)));
      }
      c = clip::Scale(c, flicker);
      canvas.Put(x, y, c.B, c.G, c.R);
    }
}

void TSwayingPlant::Paint(TClipCanvas& canvas, double t) const {
  const TPixelBox box = Pixels(FBox, canvas);
  const double w = box.X1 - box.X0, h = box.Y1 - box.Y0;
  // The pot: the lowest quarter, narrowing towards its foot.
  const double potTop = box.Y1 - 0.25 * h;
  for (int y = static_cast<int>(potTop); y < box.Y1; ++y) {
    const double v = (y - potTop) / (0.25 * h);
    // The pot's half width shrinks from 0.26·w at the rim to 0.20·w at its foot.
    const double half = w * (0.26 - 0.06 * v);
    for (int x = static_cast<int>(box.X0 + w / 2 - half); x < box.X0 + w / 2 + half; ++x) {
      // The top 12 % of the pot is a lighter rim.
      const TColor c = Shade(v < 0.12 ? TColor{70, 100, 180} : TColor{55, 85, 160}, Grain(x, y, 103, 4));
      canvas.Put(x, y, c.B, c.G, c.R);
    }
  }
  // Leaves from the pot's rim, each swaying on its own in the vent's gusts.
  constexpr int kLeaves = 11;
  const double gust = 0.12 * std::sin(0.31 * t) * std::sin(2.9 * t);
  for (int i = 0; i < kLeaves; ++i) {
    const double spread = (i + 0.5) / kLeaves - 0.5;  // -0.5 .. 0.5 from left to right
    // Leaves fan over ±0.625 rad from vertical, and each sways with two sines of its own phase
    // plus the gust common to all of them.
    const double angle =
        1.25 * spread + 0.2 * std::sin(kTau * 0.6 * t + 1.7 * i) + 0.1 * std::sin(kTau * 1.7 * t + 2.3 * i) + gust;
    // Middle leaves are longest: 0.67·h at the centre, 0.42·h at the edges, with up to ±0.08·h of
    // fixed variation per leaf.
    const double length = h * (0.42 + 0.25 * (1.0 - 2.0 * std::abs(spread)) + 0.04 * Grain(i, 0, 104, 2));
    const double ux = std::sin(angle), uy = -std::cos(angle);  // along the leaf, from the rim upwards
    const double bx = box.X0 + w / 2 + spread * 0.3 * w, by = potTop;
    const double mx = bx + 0.55 * length * ux, my = by + 0.55 * length * uy;  // the leaf's middle
    const double along = 0.45 * length, across = 0.11 * length;
    // The square of half side `along` round the middle bounds the leaf's ellipse at any angle. y1
    // stops at potTop so the leaves never cover the pot.
    const int x0 = std::max(box.X0, static_cast<int>(mx - along)),
              x1 = std::min(box.X1, static_cast<int>(mx + along) + 1);
    const int y0 = std::max(box.Y0, static_cast<int>(my - along)),
              y1 = std::min(static_cast<int>(potTop), static_cast<int>(my + along) + 1);
    const TColor green = Shade({50, 130, 55}, 12 * Grain(i, 1, 105, 2));
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const double dx = x + 0.5 - mx, dy = y + 0.5 - my;
        // a runs along the leaf and b across it, both in units of the half axes, so the leaf is a²
        // + b² < 1.
        const double a = (dx * ux + dy * uy) / along, b = (-dx * uy + dy * ux) / across;
        if (a * a + b * b >= 1.0) continue;
        // A bright midrib where |b| < 0.1; elsewhere the leaf darkens towards its tip, where a >
        // 0.
        const TColor c = std::abs(b) < 0.1 ? Shade(green, 50) : Shade(green, static_cast<int>(-25 * a));
        canvas.Put(x, y, c.B, c.G, c.R);
      }
  }
}

}  // namespace qelvane
