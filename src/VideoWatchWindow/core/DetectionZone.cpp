// The door zone's checks and its pixels.
#include "DetectionZone.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "NumberText.h"

namespace qelvane {

namespace {

// Fractions written with four decimals (the settings file) may overshoot 1 by rounding.
constexpr double kRounding = 1e-4;

bool Fraction(double v) { return std::isfinite(v) && v >= 0.0 && v <= 1.0; }

// A fraction of `size` pixels as a pixel edge, rounded to the nearest and kept in the frame.
int Edge(double fraction, int size) {
  const double px = std::round(fraction * size);
  return static_cast<int>(std::clamp(px, 0.0, static_cast<double>(std::max(size, 0))));
}

}  // namespace

TZonePixels ZonePixels(const TDetectionZone& zone, int W, int H) {
  TZonePixels px;
  px.Left = Edge(zone.Left, W);
  px.Top = Edge(zone.Top, H);
  px.Right = std::max(px.Left, Edge(zone.Left + zone.Width, W));
  px.Bottom = std::max(px.Top, Edge(zone.Top + zone.Height, H));
  return px;
}

TZoneCheck CheckZone(const TDetectionZone& zone, int W, int H, int X, int Y) {
  if (!Fraction(zone.Left) || !Fraction(zone.Top) || !Fraction(zone.Width) || !Fraction(zone.Height) ||
      zone.Width <= 0.0 || zone.Height <= 0.0 || zone.Left + zone.Width > 1.0 + kRounding ||
      zone.Top + zone.Height > 1.0 + kRounding)
    return TZoneCheck::Malformed;
  return ZoneSamplePoints(zone, W, H, X, Y) > 0 ? TZoneCheck::Ok : TZoneCheck::NoSamplePoint;
}

long long ZoneSamplePoints(const TDetectionZone& zone, int W, int H, int X, int Y) {
  const TZonePixels px = ZonePixels(zone, W, H);
  X = std::max(X, 1);
  Y = std::max(Y, 1);
  const long long columns = GridPointsBefore(FirstGridPoint(px.Left, X), px.Right, X);
  return columns * GridPointsBefore(FirstGridPoint(px.Top, Y), px.Bottom, Y);
}

const char* ZoneCheckText(TZoneCheck check) {
  switch (check) {
    case TZoneCheck::Ok:
      return "the zone is usable";
    case TZoneCheck::Malformed:
      return "the zone must be four fractions 0..1 (left, top, width, height) with a width and height above 0 "
             "that stay inside the picture";
    case TZoneCheck::NoSamplePoint:
      return "the zone is too small: it holds no sample point of the analysis grid";
  }
  return "?";
}

bool ParseZoneText(const std::string& text, TDetectionZone& zone) {
  double values[4];
  const char* p = text.data();
  const char* const end = p + text.size();
  const auto skipSpaces = [&] {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
  };
  for (int i = 0; i < 4; ++i) {
    skipSpaces();
    if (i > 0) {
      if (p == end || *p != ',') return false;
      ++p;
      skipSpaces();
    }
    if (p < end && *p == '+') return false;  // from_chars takes no sign but '-'; keep it so
    const auto [next, error] = std::from_chars(p, end, values[i]);
    if (error != std::errc()) return false;
    p = next;
  }
  skipSpaces();
  if (p != end) return false;
  zone = {values[0], values[1], values[2], values[3]};
  return true;
}

std::string ZoneText(const TDetectionZone& zone) {
  std::string text;
  for (double v : {zone.Left, zone.Top, zone.Width, zone.Height}) {
    std::string part = FixedText(v, 4);
    if (part.empty()) part = "0";
    if (part.find('.') != std::string::npos) {
      part.erase(part.find_last_not_of('0') + 1);
      if (part.back() == '.') part.pop_back();
    }
    if (part == "-0") part = "0";
    if (!text.empty()) text += ',';
    text += part;
  }
  return text;
}

}  // namespace qelvane
