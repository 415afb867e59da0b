#pragma once
// A change heat as a scene of people coming through a door would leave it, built frame by
// frame on a given grid without random: the tests of the window hand it to the core in
// place of minutes of watching (TDetectionCoreProbe::SetHeat).
#include <vector>

#include "ChangeHeat.h"

namespace qelvane::test {

class THeatBuilder {
 public:
  // Analysed frames come 5 a second.
  static constexpr double kFrame = 0.2;

  explicit THeatBuilder(const THeatGrid& grid) { FHeat.Reset(grid); }

  // A person filling `where` for `frames` frames (a change run); `busy` changes as well.
  THeatBuilder& Visit(const TGridRect& where, const TGridRect& busy = {}, int frames = 8) {
    for (int i = 0; i < frames; ++i) Add(THeatKind::Change, where, busy, i == 0);
    return *this;
  }
  // `seconds` of the scene without people: `busy` changes in every other frame (a screen, a
  // plant in a draught); `flicker` in two frames running of every `every` (a shadow now and
  // then, too seldom to count as busy).
  THeatBuilder& Quiet(double seconds, const TGridRect& busy = {}, const TGridRect& flicker = {}, int every = 0) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5); ++i) {
      const bool flickers = every > 0 && i % every < 2;
      Add(THeatKind::Quiet, flickers ? flicker : TGridRect{}, i % 2 == 0 ? busy : TGridRect{}, false);
    }
    return *this;
  }
  const TChangeHeat& Heat() const { return FHeat; }

 private:
  void Add(THeatKind kind, const TGridRect& a, const TGridRect& b, bool newRun) {
    const THeatGrid& grid = FHeat.Grid();
    std::vector<uint8_t> changed(static_cast<size_t>(grid.Points()), 0);
    bool any = false;
    for (const TGridRect& rect : {a, b})
      for (int r = rect.R0; r < rect.R1; ++r)
        for (int c = rect.C0; c < rect.C1; ++c) changed[static_cast<size_t>(r * grid.Columns + c)] = 1, any = true;
    FHeat.Add(kind, FNow, changed.data(), any, newRun);
    FNow += kFrame;
  }
  TChangeHeat FHeat;
  double FNow = 0;
};

}  // namespace qelvane::test
