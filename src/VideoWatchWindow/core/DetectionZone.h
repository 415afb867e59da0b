#pragma once
// The door zone: the part of the picture the analysis looks at. Stored as fractions of the
// picture so that a change of camera or resolution keeps it; turned into pixels per frame.
#include <string>

namespace qelvane {

// A rectangle of the picture as fractions of its width and height (0..1).
struct TDetectionZone {
  double Left = 0, Top = 0, Width = 1, Height = 1;
  bool operator==(const TDetectionZone&) const = default;
};

enum class TZoneCheck { Ok, Malformed, NoSamplePoint };

// Malformed: a value not finite, outside 0..1, width or height <= 0, or left + width /
// top + height > 1 (small rounding tolerated).
// NoSamplePoint: on a W x H frame with grid spacings X and Y the zone holds no grid point
// (x = 0, X, 2X ...; y = 0, Y, 2Y ...). Spacings below 1 count as 1, as in the analysis.
TZoneCheck CheckZone(const TDetectionZone& zone, int W, int H, int X, int Y);
// The grid points the analysis samples inside the zone on a W x H frame with spacings X
// and Y (below 1 counting as 1), for a zone CheckZone does not call malformed: the rate
// with a zone is the share of these that changed.
long long ZoneSamplePoints(const TDetectionZone& zone, int W, int H, int X, int Y);
// English, for logs and qelvane-watch.
const char* ZoneCheckText(TZoneCheck check);

// The zone in pixels of a W x H frame: [Left, Right) x [Top, Bottom), clamped to the frame.
struct TZonePixels {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
};
TZonePixels ZonePixels(const TDetectionZone& zone, int W, int H);

// The zone as text, "L,T,W,H" (the settings file and qelvane-watch): four numbers with a
// point as decimal mark whatever the locale, spaces around them allowed. False when the
// text is not four numbers; whether they make a zone is CheckZone's question.
bool ParseZoneText(const std::string& text, TDetectionZone& zone);
// "L,T,W,H" with up to four decimals, trailing zeros dropped ("0.25,0.1,0.5,0.8").
std::string ZoneText(const TDetectionZone& zone);

// The first grid coordinate at or after `from` with spacing `step` (>= 1).
inline int FirstGridPoint(int from, int step) { return from <= 0 ? 0 : (from + step - 1) / step * step; }
// How many of the grid coordinates first, first + step ... lie before `end`.
inline int GridPointsBefore(int first, int end, int step) { return end > first ? (end - 1 - first) / step + 1 : 0; }

}  // namespace qelvane
