#pragma once
// Clips of a shop's door as a camera sees it from where it hangs: the room drawn in
// perspective, people walking scripted paths through the door, and things that move all
// day in a small part of the picture. A clip is a camera and a list of elements painted
// in order over the room; a new kind of element is a new TClipElement. Plain C++, like the
// scripted scene: the scene source draws a named clip (DoorClips.h) frame by frame.
//
// The shop, in metres: the floor is z = 0, the door an opening 1.2 m wide and 2.1 m high
// in the wall y = 0 around x = 0, the shop the room x in [-3, 3], y in [0, 6] under a
// ceiling at 2.8 m; the street is y < 0.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DoorPassage.h"

namespace qelvane {

struct TVec3 {
  double X = 0, Y = 0, Z = 0;
};
inline TVec3 operator+(TVec3 a, TVec3 b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }
inline TVec3 operator-(TVec3 a, TVec3 b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }
inline TVec3 operator*(double k, TVec3 a) { return {k * a.X, k * a.Y, k * a.Z}; }
inline double Dot(TVec3 a, TVec3 b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
inline TVec3 Cross(TVec3 a, TVec3 b) { return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X}; }

// Where the camera hangs and what it looks at; Up is the way the top of the picture points
// (for a camera looking straight down: towards what is at the top of the picture).
struct TClipCamera {
  TVec3 Position, Target, Up{0, 0, 1};
  double FieldOfViewDegrees = 70;  // across the picture
};

// A part of the picture, in shares of its width and height.
struct TPictureBox {
  double Left = 0, Top = 0, Width = 0, Height = 0;
};

// What the clip's script says of one person: when they are in the picture and what a
// watch of the clip's zone and direction should tell of them (Unknown: that nothing can be
// told, so an alarm that says "unknown", or none, is right).
struct TScriptedCrossing {
  double From = 0, To = 0;  // seconds into the clip
  TDoorPassage Want = TDoorPassage::Unknown;
  std::string What;
};

class TClipCanvas;

class TClipElement {
 public:
  virtual ~TClipElement() = default;
  // Paints the element at clip time `t` (seconds). Elements paint in their order in the
  // clip, the room under all of them.
  virtual void Paint(TClipCanvas& canvas, double t) const = 0;
  // The crossing this element is, for a person; nothing for the rest.
  virtual std::optional<TScriptedCrossing> Crossing() const { return std::nullopt; }
  // The part of the picture it keeps changing all the time (a screen, a plant), if any.
  virtual std::optional<TPictureBox> BusyArea() const { return std::nullopt; }
};

struct TClip {
  std::string Name;
  std::string About;  // one line: what the clip shows
  TClipCamera Camera;
  double Seconds = 60;
  // The door zone ("L,T,W,H" as qelvane-watch takes it) and the way people coming in move
  // in the picture, with which the script's passages hold.
  std::string Zone;
  TEntryDirection Entry = TEntryDirection::None;
  // The alarm threshold to watch it with, as a --plot of the clip suggests: a person of
  // real size walking changes 2 to 8 % of a door zone from one analysed frame to the next,
  // under the 8 % of "高"; the empty door changes nothing.
  int ThresholdPercent = 2;
  // Whether one person crosses at a time through a zone the camera sees well: the clips
  // the direction's goal is measured on. The others show where it cannot work.
  bool OneAtATime = true;
  std::vector<std::shared_ptr<const TClipElement>> Elements;

  std::vector<TScriptedCrossing> Crossings() const;
};

// One picture being drawn: the pixels, each pixel's ray from the camera and the distance
// along it to what is seen there, so that people hide behind the door's wall and each other.
class TClipCanvas {
 public:
  uint8_t* Bgr = nullptr;
  int Width = 0, Height = 0, Stride = 0;
  float* Depth = nullptr;                 // per pixel, in units of the pixel's ray
  const uint8_t* Noise = nullptr;         // noise bytes (3 per pixel) ...
  const uint32_t* NoiseStarts = nullptr;  // ... from this offset for each row of this frame
  TVec3 Eye, Forward, Right, Down;        // a pixel's ray: Forward + (x - cx) / f * Right + (y - cy) / f * Down
  double Focal = 1;                       // f, in pixels

  TVec3 Ray(double x, double y) const;
  // Where a point of the room is in the picture (pixels), false behind the camera.
  bool Project(const TVec3& p, double& x, double& y) const;
  // Writes one pixel, levels cut to what the noise cannot wrap, with this frame's noise.
  void Put(int x, int y, int b, int g, int r);
};

// Draws a clip: the room once per picture size, then per frame the room with sensor noise
// and the elements over it. Frames of one size allocate nothing.
class TClipScene {
 public:
  explicit TClipScene(const TClip& clip, uint32_t seed = 1) : FClip(clip), FSeed(seed) {}
  // As TScriptedScene::Render: 3 bytes per pixel (blue, green, red), rows `stride` apart.
  void Render(double t, uint8_t* bgr, int width, int height, int stride);
  const TClip& Clip() const { return FClip; }

 private:
  void Prepare(int width, int height);

  TClip FClip;
  uint32_t FSeed;
  int FWidth = 0, FHeight = 0;
  TClipCanvas FCanvas;
  std::vector<uint8_t> FRoom;  // packed BGR rows
  std::vector<float> FRoomDepth, FDepth;
  std::vector<uint8_t> FNoise;
  std::vector<uint32_t> FNoiseStarts;
};

}  // namespace qelvane
