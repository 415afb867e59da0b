#pragma once
// A scripted camera picture for running without a webcam: a still room into which a
// visitor walks, stands a few seconds and leaves again, once in every cycle. Pure C++, no
// media framework: the virtual camera, tests and benchmarks draw frames from it directly.
#include <cstdint>
#include <vector>

namespace qelvane {

// The visit that repeats in every cycle, in seconds of stream time.
inline constexpr double kSceneCycleSeconds = 20.0;
inline constexpr double kVisitEnterSeconds = 5.0;  // into the cycle
inline constexpr double kVisitWalkInSeconds = 3.4;
inline constexpr double kVisitStaySeconds = 2.4;
inline constexpr double kVisitWaveSeconds = 1.6;  // waves hello from the start of the stay
inline constexpr double kVisitWalkOutSeconds = 1.4;
inline constexpr double kVisitSeconds = kVisitWalkInSeconds + kVisitStaySeconds + kVisitWalkOutSeconds;
// With the lamp: a ceiling light switched on and off again in every cycle, while nobody is
// in the picture, for showing and testing the light-switch guard.
inline constexpr double kLampOnSeconds = 14.0;  // into the cycle
inline constexpr double kLampOffSeconds = 17.0;
// What a lit room's levels gain.
inline constexpr int kLampLevels = 45;

// The door scene, instead of the visit: two people come in one after the other by the
// door on the right, each walking left to a place in the room, stay a while and go out
// again to the right, one after the other, in every cycle. For trying the door's direction
// with a zone over the right part of the picture (kDoorZoneText) and coming in to the left.
inline constexpr double kDoorCycleSeconds = 40.0;
// Slow enough that each walk keeps the zone changed well past the trigger time, also where
// the tick runs late on a busy machine (at 4 s the first person crossed the zone in 1.6 s).
inline constexpr double kDoorWalkSeconds = 5.5;  // from outside the picture to a place, or back
struct TDoorVisitor {
  double Enter;  // seconds into the cycle the walk in starts
  double Place;  // where they stand, as a share of the picture's width
  double Leave;  // seconds into the cycle the walk out starts
};
inline constexpr TDoorVisitor kDoorVisitors[] = {{4.0, 0.15, 20.0}, {10.0, 0.30, 27.0}};
inline constexpr char kDoorZoneText[] = "0.55,0.05,0.45,0.95";

class TScriptedScene {
 public:
  // The seed fixes the sensor noise; the same seed renders the same frames. Without the
  // lamp the room keeps its light all the time.
  explicit TScriptedScene(uint32_t seed = 1, bool lamp = false) : FSeed(seed), FLamp(lamp) {}

  bool Door() const { return FDoor; }
  // The door scene instead of the visit; takes effect at the next frame drawn.
  void SetDoor(bool door) { FDoor = door; }

  bool Lamp() const { return FLamp; }
  // Takes effect at the next frame drawn (the scene source sets it before it starts).
  void SetLamp(bool lamp) { FLamp = lamp; }

  // Draws the picture at stream time `t` into `bgr`: 3 bytes per pixel (blue, green, red),
  // row 0 on top, rows `stride` bytes apart. Only the first 3 × width bytes of a row are
  // written. A change of size rebuilds the room once; frames of one size allocate nothing.
  void Render(double t, uint8_t* bgr, int width, int height, int stride);

  // Whether any part of the visitor is in the picture at stream time `t`.
  static bool VisitorInPicture(double t);
  // Whether a person of the door scene is walking in (+1) or out (−1) through the right
  // part of the picture at stream time `t`, or neither (0).
  static int DoorWalkAt(double t);
  // Whether the lamp (of a scene that has one) is on at stream time `t`.
  static bool LampOn(double t);

 private:
  void Prepare(int width, int height);
  const std::vector<uint8_t>& LitRoom();

  uint32_t FSeed;
  bool FLamp;
  bool FDoor = false;
  int FWidth = 0;
  int FHeight = 0;
  std::vector<uint8_t> FRoom;     // the still room, packed BGR rows
  std::vector<uint8_t> FLitRoom;  // the same with the lamp on, drawn when first needed
  std::vector<uint8_t> FNoise;  // sensor noise as byte offsets, read at a shifted start per row
};

}  // namespace qelvane
