// The door clips: their people are drawn exactly while the script says they walk, a walk
// goes where its way points say and stands where it pauses, and the screen and the plant
// change all the time inside their own box and nowhere else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "ClipElements.h"
#include "DetectionZone.h"
#include "DoorClips.h"

namespace qelvane {
namespace {

struct TPicture {
  TPicture(int width, int height) : Width(width), Height(height), Bytes(static_cast<size_t>(width) * height * 3) {}
  void Render(TClipScene& scene, double t) { scene.Render(t, Bytes.data(), Width, Height, Width * 3); }
  int Width, Height;
  std::vector<uint8_t> Bytes;
};

// Pixels that differ between two pictures, inside or outside a box.
int Differing(const TPicture& a, const TPicture& b, const TPictureBox& box, bool inside) {
  int count = 0;
  for (int y = 0; y < a.Height; ++y)
    for (int x = 0; x < a.Width; ++x) {
      const double u = (x + 0.5) / a.Width, v = (y + 0.5) / a.Height;
      const bool in = u >= box.Left && u < box.Left + box.Width && v >= box.Top && v < box.Top + box.Height;
      if (in != inside) continue;
      const size_t i = (static_cast<size_t>(y) * a.Width + x) * 3;
      count += a.Bytes[i] != b.Bytes[i] || a.Bytes[i + 1] != b.Bytes[i + 1] || a.Bytes[i + 2] != b.Bytes[i + 2];
    }
  return count;
}

// The clip's room alone: the same camera, seed and noise, nothing in it.
TClip EmptyOf(const TClip& clip) {
  TClip empty = clip;
  empty.Elements.clear();
  return empty;
}

TPictureBox BusyArea(const TClip& clip) {
  for (const auto& element : clip.Elements)
    if (auto box = element->BusyArea()) return *box;
  return {};
}

TEST(DoorClipsTest, EachClipHasAScriptToWatchItWith) {
  std::set<std::string> names;
  for (const TClip& clip : DoorClips()) {
    SCOPED_TRACE(clip.Name);
    EXPECT_TRUE(names.insert(clip.Name).second);
    EXPECT_EQ(FindDoorClip(clip.Name), &clip);
    TDetectionZone zone;
    EXPECT_TRUE(ParseZoneText(clip.Zone, zone));
    EXPECT_NE(clip.Entry, TEntryDirection::None);
    const auto crossings = clip.Crossings();
    ASSERT_FALSE(crossings.empty());
    EXPECT_TRUE(std::is_sorted(crossings.begin(), crossings.end(),
                               [](const auto& a, const auto& b) { return a.From < b.From; }));
    EXPECT_GE(crossings.front().From, 1.0);  // the analysis has a still scene to start from
    EXPECT_LE(crossings.back().To, clip.Seconds);
  }
  EXPECT_EQ(FindDoorClip("no such clip"), nullptr);
}

// Outside the crossings the picture is the empty room to the last bit (the noise is that
// of the same seed and time); in each crossing its person shows.
TEST(DoorClipsTest, PeopleAreDrawnOnlyWhileTheScriptSaysTheyWalk) {
  for (const TClip& clip : DoorClips()) {
    SCOPED_TRACE(clip.Name);
    TClipScene scene(clip), empty(EmptyOf(clip));
    TPicture frame(160, 120), room(160, 120);
    const TPictureBox busy = BusyArea(clip);
    const auto crossings = clip.Crossings();
    std::vector<int> seen(crossings.size(), 0);
    for (double t = 0.0; t < clip.Seconds; t += 0.2) {
      frame.Render(scene, t);
      room.Render(empty, t);
      const int drawn = Differing(frame, room, busy, false);
      bool walking = false;
      for (size_t i = 0; i < crossings.size(); ++i)
        if (t >= crossings[i].From && t <= crossings[i].To) {
          walking = true;
          seen[i] = std::max(seen[i], drawn);
        }
      if (!walking) {
        EXPECT_EQ(drawn, 0) << "at " << t << " s";
      }
    }
    for (size_t i = 0; i < crossings.size(); ++i)
      EXPECT_GT(seen[i], 100) << crossings[i].What << " at " << crossings[i].From << " s";
  }
}

TEST(DoorClipsTest, AWalkGoesThroughItsWayPointsAndStandsWhereItPauses) {
  const TPerson person{1.75, 1.0, 3};
  const TWalker straight(10.0, {{0.0, -2.0}, {0.0, 2.0}}, 1.0, person, TDoorPassage::In, "straight");
  double x = 0, y = 0;
  ASSERT_TRUE(straight.Where(10.0, x, y));
  EXPECT_NEAR(y, -2.0, 1e-9);
  EXPECT_FALSE(straight.Where(9.9, x, y));
  // 4 m at about 1 m/s, speed wandering by 8 %.
  EXPECT_NEAR(straight.End() - 10.0, 4.0, 0.4);
  ASSERT_TRUE(straight.Where(straight.End() - 0.01, x, y));
  EXPECT_NEAR(y, 2.0, 0.02);
  EXPECT_FALSE(straight.Where(straight.End() + 0.1, x, y));
  for (double t = 10.5; t < straight.End(); t += 0.5) {
    double x2, y2;
    ASSERT_TRUE(straight.Where(t - 0.5, x, y) && straight.Where(t, x2, y2));
    EXPECT_GT(y2 - y, 0.3) << "walking on at " << t << " s";
  }

  // In through the door, three seconds standing on the mat, out again.
  const TWalker back(0.0, {{0.0, -2.0}, {0.0, 0.5, 3.0}, {0.0, -2.0}}, 1.2, person, TDoorPassage::Unknown, "back");
  double standing = 0;
  for (double t = 0.0; t < back.End(); t += 0.01) {
    ASSERT_TRUE(back.Where(t, x, y));
    EXPECT_LE(y, 0.5 + 1e-9);
    if (std::abs(y - 0.5) < 1e-6) standing += 0.01;
  }
  EXPECT_NEAR(standing, 3.0, 0.05);
  ASSERT_TRUE(back.Where(back.End() - 0.01, x, y));
  EXPECT_NEAR(y, -2.0, 0.02);
}

// What is drawn over the room at time t, without the noise: the frame less the empty room
// of the same time, whose noise is the same.
std::vector<int> DrawnOver(TClipScene& scene, TClipScene& empty, TPicture& frame, TPicture& room, double t) {
  frame.Render(scene, t);
  room.Render(empty, t);
  std::vector<int> drawn(frame.Bytes.size());
  for (size_t i = 0; i < drawn.size(); ++i) drawn[i] = frame.Bytes[i] - room.Bytes[i];
  return drawn;
}

// The screen and the plant move in every analysed frame (15 a second), inside their box
// and nowhere else: the kind of change a zone should leave out.
TEST(DoorClipsTest, TheScreenAndThePlantChangeAllTheTimeInsideTheirBoxOnly) {
  for (const char* name : {"one-side-screen", "one-side-plant"}) {
    SCOPED_TRACE(name);
    const TClip* clip = FindDoorClip(name);
    ASSERT_NE(clip, nullptr);
    const TPictureBox box = BusyArea(*clip);
    ASSERT_GT(box.Width * box.Height, 0.0);
    EXPECT_LT(box.Width * box.Height, 0.1);
    TClipScene scene(*clip), empty(EmptyOf(*clip));
    TPicture frame(320, 240), room(320, 240);
    // Until the first person comes.
    std::vector<int> before = DrawnOver(scene, empty, frame, room, 0.0);
    for (double t = 1.0 / 15; t < clip->Crossings().front().From; t += 1.0 / 15) {
      const std::vector<int> now = DrawnOver(scene, empty, frame, room, t);
      int inside = 0, outside = 0;
      for (int y = 0; y < frame.Height; ++y)
        for (int x = 0; x < frame.Width; ++x) {
          const double u = (x + 0.5) / frame.Width, v = (y + 0.5) / frame.Height;
          const bool in = u >= box.Left && u < box.Left + box.Width && v >= box.Top && v < box.Top + box.Height;
          const size_t i = (static_cast<size_t>(y) * frame.Width + x) * 3;
          (in ? inside : outside) += now[i] != before[i] || now[i + 1] != before[i + 1] || now[i + 2] != before[i + 2];
          if (!in) outside += now[i] != 0 || now[i + 1] != 0 || now[i + 2] != 0;
        }
      EXPECT_GT(inside, 20) << "at " << t << " s";
      EXPECT_EQ(outside, 0) << "at " << t << " s";
      before = now;
    }
  }
}

}  // namespace
}  // namespace qelvane
