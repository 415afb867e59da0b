#pragma once
// The elements of a door clip: people walking scripted paths, and two things that change
// all the time in a fixed small part of the picture.
#include <string>
#include <vector>

#include "ClipScene.h"

namespace qelvane {

// A point of a walk on the floor, in metres, and how long the person stands there.
struct TFloorPoint {
  double X = 0, Y = 0;
  double PauseSeconds = 0;
};

// Who walks: their height, how broad they are, and their clothes (a seed: colours and the
// coat's pattern).
struct TPerson {
  double HeightMetres = 1.72;
  double Build = 1.0;
  uint32_t Look = 1;
};

// A person walking through the way points from `start` seconds into the clip at about
// `speedMetres` a second: slowing to stand or to turn back, faster and slower a little as
// people walk, legs and arms swinging. The body is a few textured, lit ellipsoids seen in
// perspective, so it is as large, and hides as much, as a person where it stands.
class TWalker : public TClipElement {
 public:
  TWalker(double start, std::vector<TFloorPoint> path, double speedMetres, TPerson person, TDoorPassage want,
          std::string what);
  void Paint(TClipCanvas& canvas, double t) const override;
  std::optional<TScriptedCrossing> Crossing() const override;

  // Where the person stands at clip time `t`; false while they are not walking.
  bool Where(double t, double& x, double& y) const;
  double End() const;

 private:
  struct TPose {
    double X, Y, Heading, Phase, Swing;  // Heading in radians, Phase of the stride, Swing 0..1
  };
  const TPose* PoseAt(double t) const;

  double FStart;
  TPerson FPerson;
  TDoorPassage FWant;
  std::string FWhat;
  std::vector<TPose> FTrack;  // one pose every kTrackStep seconds from the start
};

// A screen showing adverts: pictures that change every few seconds, a moving ticker and a
// flicker of its light, inside its box of the picture.
class TFlickeringScreen : public TClipElement {
 public:
  explicit TFlickeringScreen(TPictureBox box) : FBox(box) {}
  void Paint(TClipCanvas& canvas, double t) const override;
  std::optional<TPictureBox> BusyArea() const override { return FBox; }

 private:
  TPictureBox FBox;
};

// A potted plant by a vent: its leaves sway in the draught without rest, inside its box of
// the picture (the pot at the bottom).
class TSwayingPlant : public TClipElement {
 public:
  explicit TSwayingPlant(TPictureBox box) : FBox(box) {}
  void Paint(TClipCanvas& canvas, double t) const override;
  std::optional<TPictureBox> BusyArea() const override { return FBox; }

 private:
  TPictureBox FBox;
};

}  // namespace qelvane
