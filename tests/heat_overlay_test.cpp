// The change heat as the preview paints it: where each cell lies on the picture, and its
// colour from the point's shares of the change and the quiet frames.
#include <gtest/gtest.h>

#include "HeatOverlay.h"
#include "ZoneSuggestion.h"

namespace qelvane {
namespace {

// A door zone's grid on 640 x 480 frames sampled every 16 px, its first point at (160, 96):
// the cells reach half a spacing round the points, past the zone's first and last ones.
TEST(HeatCells, LieHalfASpacingRoundTheirPoints) {
  THeatPicture picture;
  picture.Grid = {640, 480, 16, 16, 160, 96, 10, 5};
  picture.Change.assign(50, 0.0f);
  picture.Quiet.assign(50, 0.0f);
  const THeatCells heat = HeatCells(picture);
  ASSERT_FALSE(heat.Empty());
  EXPECT_EQ(heat.Cells.size(), QSize(10, 5));
  EXPECT_DOUBLE_EQ(heat.Fractions.x(), 152.0 / 640);
  EXPECT_DOUBLE_EQ(heat.Fractions.y(), 88.0 / 480);
  EXPECT_DOUBLE_EQ(heat.Fractions.width(), 160.0 / 640);
  EXPECT_DOUBLE_EQ(heat.Fractions.height(), 80.0 / 480);
  EXPECT_TRUE(HeatCells(THeatPicture{}).Empty());
}

TEST(HeatCells, WarmWherePeoplesChangesGatheredCoolWhereThePictureChangesAllTheTime) {
  const float busy = static_cast<float>(kSuggestBusyShare) + 0.01f;
  const struct {
    const char* name;
    float change, quiet, most;
    int alpha;  // -1: between the faintest and the hottest warm cell
    int green;  // -1: between yellow and the hot colour's
  } cases[] = {
      {"the most changed point", 0.5f, 0.0f, 0.5f, 190, qGreen(kHeatHotColour)},
      {"half as changed", 0.25f, 0.0f, 0.5f, -1, -1},
      {"as often in the quiet", 0.2f, 0.2f * 0.2f, 0.5f, -1, -1},
      {"changed as often in the quiet: nothing gathered", 0.04f, 0.04f, 0.5f, 0, -1},
      {"a twentieth of the most", 0.025f, 0.0f, 0.5f, 0, -1},
      {"a scene without people: no glow from a weak point", 0.02f, 0.0f, 0.02f, -1, -1},
      {"busy, whatever its change share", 0.9f, busy, 0.5f, 130, qGreen(kHeatBusyColour)},
      {"busy, never in a change", 0.0f, busy, 0.5f, 130, qGreen(kHeatBusyColour)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QRgb colour = HeatColour(c.change, c.quiet, c.most);
    if (c.alpha == 0) {
      EXPECT_EQ(qAlpha(colour), 0);
      continue;
    }
    if (c.alpha > 0) {
      EXPECT_EQ(qAlpha(colour), c.alpha);
    } else {
      EXPECT_GT(qAlpha(colour), 0);
      EXPECT_LT(qAlpha(colour), 190);
    }
    if (c.green >= 0) {
      EXPECT_EQ(qGreen(colour), c.green);
    } else {
      EXPECT_GT(qGreen(colour), qGreen(kHeatHotColour));
      EXPECT_LE(qGreen(colour), 220);
    }
    const bool cool = c.quiet > kSuggestBusyShare;
    EXPECT_EQ(qBlue(colour), cool ? qBlue(kHeatBusyColour) : qBlue(kHeatHotColour));
    EXPECT_EQ(qRed(colour), cool ? qRed(kHeatBusyColour) : qRed(kHeatHotColour));
  }
}

// The cells carry the colours premultiplied, the most changed point being the one the
// others are weighed against, busy points left out of it.
TEST(HeatCells, EachCellHoldsItsPointsColour) {
  THeatPicture picture;
  picture.Grid = {48, 16, 16, 16, 0, 0, 3, 1};
  picture.Change = {0.4f, 0.2f, 0.95f};
  picture.Quiet = {0.0f, 0.0f, 0.06f};  // the third is busy: 0.4 is the most, not its 0.89
  const THeatCells heat = HeatCells(picture);
  for (int c = 0; c < 3; ++c)
    EXPECT_EQ(heat.Cells.pixel(c, 0), qPremultiply(HeatColour(picture.Change[c], picture.Quiet[c], 0.4f))) << c;
  EXPECT_EQ(qAlpha(heat.Cells.pixel(0, 0)), 190);
}

}  // namespace
}  // namespace qelvane
