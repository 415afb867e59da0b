// The door clips. Every person's height, build, clothes, speed and path vary a little from
// a fixed seed per clip, so a clip is the same on every run. Crossings start about 9.5 s
// apart: a walk lasts about 5 s, and the alarm cycle at the designed settings (1.5 s to
// the alarm, 3 s held, 1 s locked) ends before the next person comes.
#include "DoorClips.h"

#include <cmath>
#include <memory>

#include "ClipDrawing.h"
#include "ClipElements.h"

namespace qelvane {
namespace {

using P = TDoorPassage;

// Draws of a clip's variations, the same on every run and every standard library.
class TVary {
 public:
  explicit TVary(uint32_t seed) : FSeed(seed) {}
  double Between(double lo, double hi) {
    return lo + (hi - lo) * (clip::Mix(FSeed * 0x9E3779B9U + ++FDraws) / 4294967296.0);
  }
  TPerson Person() { return {Between(1.56, 1.92), Between(0.9, 1.15), static_cast<uint32_t>(Between(1, 1e6))}; }
  double Speed() { return Between(0.9, 1.3); }

 private:
  uint32_t FSeed;
  uint32_t FDraws = 0;
};

// Where the camera hangs. Above the door's inside, 2.8 m up, looking straight down, with
// the door at the top of the picture, or at its left.
constexpr TClipCamera kOverhead{{0, 1.2, 2.6}, {0, 1.2, 0}, {0, -1, 0}, 85};
constexpr TClipCamera kOverheadDoorLeft{{0, 1.2, 2.6}, {0, 1.2, 0}, {-1, 0, 0}, 85};
// Above the counter 4 m inside, 2.3 m up, looking at the door: people coming in walk
// towards it.
constexpr TClipCamera kFacing{{0.3, 4.0, 2.3}, {0, 0.6, 0.9}, {0, 0, 1}, 62};
// On the left wall beside the entrance, looking across it: the door at the picture's right,
// people coming in walk to the left.
constexpr TClipCamera kSide{{-2.85, 1.6, 2.4}, {0.6, 1.4, 0.8}, {0, 0, 1}, 70};

// Where a walk in through the door ends, for each view: past the bottom of the picture
// from above; off to the shelves at one side seen from the back wall; past the camera
// seen from the side.
enum class TInside { Ahead, ToAShelf };

std::vector<TFloorPoint> WalkIn(TVary& vary, TInside inside) {
  const double x = vary.Between(-0.25, 0.25);
  std::vector<TFloorPoint> path{{x, -2.4}, {x + vary.Between(-0.1, 0.1), 0.0}};
  if (inside == TInside::Ahead) {
    path.push_back({x + vary.Between(-0.3, 0.3), 2.0});
    path.push_back({x + vary.Between(-0.6, 0.6), 4.6});
  } else {
    const double side = vary.Between(0, 1) < 0.5 ? -1.0 : 1.0;
    path.push_back({x + vary.Between(-0.2, 0.2), vary.Between(2.0, 2.4)});
    path.push_back({side * vary.Between(2.0, 2.4), vary.Between(2.7, 3.1)});
  }
  return path;
}

std::vector<TFloorPoint> WalkOut(TVary& vary, TInside inside) {
  std::vector<TFloorPoint> path = WalkIn(vary, inside);
  return {path.rbegin(), path.rend()};
}

void AddWalker(TClip& clip, double start, std::vector<TFloorPoint> path, TVary& vary, P want, std::string what) {
  clip.Elements.push_back(
      std::make_shared<TWalker>(start, std::move(path), vary.Speed(), vary.Person(), want, std::move(what)));
}

// `count` people, in and out by turns, the first at `first` seconds.
void InAndOut(TClip& clip, TVary& vary, TInside inside, int count, double first = 2.0) {
  double start = first;
  for (int i = 0; i < count; ++i, start += vary.Between(9.0, 10.0)) {
    if (i % 2 == 0)
      AddWalker(clip, start, WalkIn(vary, inside), vary, P::In, "walks in");
    else
      AddWalker(clip, start, WalkOut(vary, inside), vary, P::Out, "walks out");
  }
  clip.Seconds = start + 2.0;
}

TClip Clip(std::string name, std::string about, const TClipCamera& camera, std::string zone, TEntryDirection entry,
           bool oneAtATime = true) {
  TClip clip;
  clip.Name = std::move(name);
  clip.About = std::move(about);
  clip.Camera = camera;
  clip.Zone = std::move(zone);
  clip.Entry = entry;
  clip.OneAtATime = oneAtATime;
  return clip;
}

constexpr char kOverheadZone[] = "0.25,0,0.5,1";
constexpr char kOverheadDoorLeftZone[] = "0,0.17,1,0.66";
constexpr char kFacingZone[] = "0.3,0.05,0.4,0.8";
constexpr char kSideZone[] = "0.5,0,0.5,1";

std::vector<TClip> MakeClips() {
  using D = TEntryDirection;
  std::vector<TClip> clips;
  {
    TClip clip = Clip("overhead", "from above the door, the door at the top: in walking down, out walking up",
                      kOverhead, kOverheadZone, D::Down);
    TVary vary(1);
    InAndOut(clip, vary, TInside::Ahead, 8);
    clips.push_back(std::move(clip));
  }
  {
    TClip clip =
        Clip("overhead-door-left", "from above the door, the door at the left: in walking right, out walking left",
             kOverheadDoorLeft, kOverheadDoorLeftZone, D::Right);
    TVary vary(2);
    InAndOut(clip, vary, TInside::Ahead, 8);
    clips.push_back(std::move(clip));
  }
  {
    TClip clip =
        Clip("facing", "from the back wall facing the door: in walking towards the camera (down), out away (up)",
             kFacing, kFacingZone, D::Down);
    TVary vary(3);
    InAndOut(clip, vary, TInside::ToAShelf, 8);
    clips.push_back(std::move(clip));
  }
  {
    TClip clip =
        Clip("side", "from the wall beside the entrance, the door at the right: in walking left, out walking right",
             kSide, kSideZone, D::Left);
    TVary vary(4);
    InAndOut(clip, vary, TInside::Ahead, 8);
    clips.push_back(std::move(clip));
  }
  {
    TClip clip = Clip("diagonal", "from above the door: in and out at a slant, to and from the shelves at either side",
                      kOverhead, "0.1,0,0.8,1", D::Down);
    TVary vary(5);
    double start = 2.0;
    for (int i = 0; i < 6; ++i, start += vary.Between(9.0, 10.0)) {
      const double side = i % 4 < 2 ? 1.0 : -1.0;
      const double x = vary.Between(-0.3, 0.3);
      std::vector<TFloorPoint> path{
          {x - side * 0.6, -2.4}, {x, 0.1}, {side * vary.Between(1.4, 1.8), vary.Between(3.4, 3.8)}};
      if (i % 2 == 0) {
        AddWalker(clip, start, path, vary, P::In, "walks in at a slant");
      } else {
        AddWalker(clip, start, {path.rbegin(), path.rend()}, vary, P::Out, "walks out at a slant");
      }
    }
    clip.Seconds = start + 2.0;
    clips.push_back(std::move(clip));
  }
  {
    TClip clip =
        Clip("u-turn", "from above the door: people come in a little way and turn back, or step in, stand and go back",
             kOverhead, kOverheadZone, D::Down);
    TVary vary(6);
    double start = 2.0;
    for (double depth : {0.7, 1.1, 1.5, 2.0}) {
      const double x = vary.Between(-0.2, 0.2);
      AddWalker(clip, start, {{x, -2.4}, {x, depth}, {x + 0.15, -2.4}}, vary, P::Unknown,
                "comes " + std::to_string(static_cast<int>(depth * 100)) + " cm in, turns back");
      start += vary.Between(9.0, 10.0);
    }
    for (double stand : {2.5, 4.0}) {
      const double x = vary.Between(-0.2, 0.2);
      AddWalker(clip, start, {{x, -2.4}, {x, 0.3, stand}, {x - 0.1, -2.4}}, vary, P::Unknown,
                "steps into the door, stands, goes back");
      start += vary.Between(10.0, 11.0);
    }
    clip.Seconds = start;
    clips.push_back(std::move(clip));
  }
  {
    TClip clip = Clip("two-out", "from above the door: two people leave one after the other, 4.5 to 6.5 s apart",
                      kOverhead, kOverheadZone, D::Down);
    TVary vary(7);
    double start = 2.0;
    for (double gap : {4.5, 5.5, 6.5}) {
      AddWalker(clip, start, WalkOut(vary, TInside::Ahead), vary, P::Out, "the first of two leaves");
      AddWalker(clip, start + gap, WalkOut(vary, TInside::Ahead), vary, P::Out, "the second of two leaves");
      start += gap + 10.0;
    }
    clip.Seconds = start;
    clips.push_back(std::move(clip));
  }
  {
    TClip clip = Clip("along-door", "from above the door: people walk past inside, along the door's wall", kOverhead,
                      kOverheadZone, D::Down, false);
    TVary vary(8);
    double start = 2.0;
    for (int i = 0; i < 4; ++i, start += vary.Between(9.0, 10.0)) {
      const double side = i % 2 ? 1.0 : -1.0, y = vary.Between(0.5, 1.0);
      AddWalker(clip, start, {{side * 3.3, y}, {-side * 3.3, y + vary.Between(-0.3, 0.3)}}, vary, P::Unknown,
                "walks past along the door");
    }
    clip.Seconds = start;
    clips.push_back(std::move(clip));
  }
  {
    TClip clip =
        Clip("small-zone", "from above the door, with a zone only over the doorway: people pass it in under a second",
             kOverhead, "0.25,0.02,0.5,0.18", D::Down, false);
    TVary vary(1);  // the people of the clip "overhead"
    InAndOut(clip, vary, TInside::Ahead, 8);
    clips.push_back(std::move(clip));
  }
  // Visitors from one side, for proposing a zone: with nothing else moving, with a screen
  // in the top left corner, with a plant in the bottom left.
  const TPictureBox screen{0.03, 0.05, 0.18, 0.15}, plant{0.02, 0.55, 0.14, 0.42};
  for (const char* extra : {"", "screen", "plant"}) {
    const std::string with = extra;
    TClip clip = Clip(
        with.empty() ? "one-side" : "one-side-" + with,
        "from the wall beside the entrance, visitors in and out by the door at the right" +
            (with.empty() ? std::string()
                          : ", a " + with +
                                (with == "plant" ? " swaying by a vent at the left" : " flickering at the top left")),
        kSide, kSideZone, D::Left);
    if (with == "screen") clip.Elements.push_back(std::make_shared<TFlickeringScreen>(screen));
    if (with == "plant") clip.Elements.push_back(std::make_shared<TSwayingPlant>(plant));
    TVary vary(9);
    InAndOut(clip, vary, TInside::ToAShelf, 6);
    clips.push_back(std::move(clip));
  }
  return clips;
}

}  // namespace

const std::vector<TClip>& DoorClips() {
  static const std::vector<TClip> clips = [] {
    std::vector<TClip> made = MakeClips();
    for (TClip& clip : made) clip.Seconds = std::ceil(clip.Seconds);  // whole seconds of frames
    return made;
  }();
  return clips;
}

const TClip* FindDoorClip(const std::string& name) {
  for (const TClip& clip : DoorClips())
    if (clip.Name == name) return &clip;
  return nullptr;
}

}  // namespace qelvane
