// The tuning picture, drawn with cairo onto a PNG image or an SVG file.
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <strings.h>

#include "DetectionTrace.h"

namespace qelvane {

namespace {

// The tuning picture has a fixed size; the plot area is what the four margins leave, from x 70 to
// 1176 and y 84 to 468.
constexpr double kWidth = 1200, kHeight = 520;
constexpr double kLeft = 70, kRight = 24, kTop = 84, kBottom = 52;

struct TColour {
  double R, G, B, A = 1.0;
};
const TColour kRateColour{0.12, 0.44, 0.77};
const TColour kRawColour{0.50, 0.50, 0.50, 0.85};
const TColour kThresholdColour{0.80, 0.16, 0.12};
const TColour kGridColour{0.88, 0.88, 0.88};
const TColour kTextColour{0.17, 0.24, 0.31};
// Shared by the guard level, the light-change marks and their two legend entries.
const TColour kLightColour{0.55, 0.20, 0.70, 0.85};

struct TPhaseStyle {
  TCyclePhase Phase;
  const char* Name;
  TColour Colour;
};
// Watching has no entry, so it gets no band and no legend swatch; this order is the legend's
// order.
const TPhaseStyle kPhaseStyles[] = {
    {TCyclePhase::Triggering, "change found", {1.00, 0.76, 0.20, 0.45}},
    {TCyclePhase::Alarm, "alarm", {0.90, 0.25, 0.20, 0.35}},
    {TCyclePhase::Locked, "locked", {0.45, 0.55, 0.72, 0.30}},
};

using TSurface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using TContext = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

bool EndsWith(const std::string& text, const char* suffix) {
  const size_t n = std::char_traits<char>::length(suffix);
  // The text must be longer than the suffix, so ".png" alone does not count; case is ignored.
  return text.size() > n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

void SetColour(cairo_t* cr, const TColour& c) { cairo_set_source_rgba(cr, c.R, c.G, c.B, c.A); }

// A step of 1, 2 or 5 times a power of ten that cuts `span` into about `parts` pieces.
double NiceStep(double span, int parts) {
  // Example: span 66 in 6 parts gives raw 11 and power 10; 11 exceeds 10 but fits under 20, so the
  // step is 20. span and parts must be positive for log10 to be defined.
  const double raw = span / parts;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0})
    if (raw <= m * power) return m * power;
  return 10 * power;
}

std::string Number(double value) {
  char text[32];
  // Rounding to three decimals hides the drift of adding steps, so 0.1 added three times prints
  // "0.3", not a long fraction.
  std::snprintf(text, sizeof text, "%g", std::round(value * 1000) / 1000);
  return text;
}

void Text(cairo_t* cr, double x, double y, const std::string& text, double alignX = 0.0) {
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  // alignX 0 puts the text's start at x, 0.5 centres it and 1 ends it there, measured by the
  // text's advance.
  cairo_move_to(cr, x - extents.x_advance * alignX, y);
  cairo_show_text(cr, text.c_str());
}

// Draws one trace onto a cairo context, holding references to the trace, its points and the
// options; it lives only for one PlotTrace call and must not outlive them.
class TPlotter {
 public:
  TPlotter(cairo_t* cr, const TDetectionTrace& trace, const TDetectionOptions& options)
      : FCr(cr), FTrace(trace), FPoints(trace.Points()), FOptions(options) {
    // At least one second so X never divides by zero; the last point is taken as the latest, as
    // points are added in time order.
    FSeconds = FPoints.empty() ? 1.0 : std::max(1.0, FPoints.back().Seconds);
    double top = std::max(options.ThresholdPercent, options.LightGuardPercent);
    for (const auto& p : FPoints) top = std::max({top, p.RatePercent, p.RawPercent});
    FYStep = NiceStep(std::max(top, 1.0) * 1.1, 6);
    // Example: the highest of threshold 8 and rates up to 23 gives top 23; 23 × 1.1 = 25.3, the
    // step is 5, and the axis ends at 30.
    FRateTop = std::ceil(std::max(top, 1.0) * 1.1 / FYStep) * FYStep;
  }

  void Draw(const std::string& title) {
    cairo_set_source_rgb(FCr, 1, 1, 1);
    cairo_paint(FCr);
    cairo_select_font_face(FCr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    // Bands go first so the grid, lines and text lie on top; title and legend come last.
    DrawPhases();
    DrawGridAndAxes();
    DrawLightChanges();
    DrawThreshold();
    DrawLightGuard();
    DrawRawRate();
    DrawRate();
    DrawPassages();
    DrawTitle(title);
    DrawLegend();
  }

 private:
  // Maps seconds linearly from 0 at the left edge to FSeconds at the right edge of the plot.
  double X(double seconds) const { return kLeft + seconds / FSeconds * (kWidth - kLeft - kRight); }
  double Y(double percent) const {
    // Values above FRateTop are drawn at the top edge; Y(0) is the bottom of the plot at 468 and
    // Y(FRateTop) its top at 84.
    return kHeight - kBottom - std::min(percent, FRateTop) / FRateTop * (kHeight - kTop - kBottom);
  }

  // Each phase other than watching as a band from the frame that entered it to the frame
  // that left it.
  void DrawPhases() {
    for (size_t i = 0; i < FPoints.size();) {
      size_t end = i;
      while (end + 1 < FPoints.size() && FPoints[end + 1].Phase == FPoints[i].Phase) ++end;
      // A run's band ends where the next run begins; the last run ends at its own last point.
      // Example: phases Watching, Triggering, Triggering, Alarm at 0, 1, 2 and 3 s give a
      // Triggering band from 1 to 3 and a zero-width Alarm band at 3.
      const double until = end + 1 < FPoints.size() ? FPoints[end + 1].Seconds : FPoints[end].Seconds;
      for (const auto& style : kPhaseStyles)
        if (style.Phase == FPoints[i].Phase) {
          SetColour(FCr, style.Colour);
          cairo_rectangle(FCr, X(FPoints[i].Seconds), Y(FRateTop), X(until) - X(FPoints[i].Seconds),
                          Y(0) - Y(FRateTop));
          cairo_fill(FCr);
        }
      i = end + 1;
    }
  }

  void DrawGridAndAxes() {
    cairo_set_font_size(FCr, 12);
    cairo_set_line_width(FCr, 1);
    // The small tolerance keeps the top line when repeated adding lands a hair above FRateTop.
    for (double v = 0; v <= FRateTop + 1e-9; v += FYStep) {
      SetColour(FCr, kGridColour);
      // Rounding and adding 0.5 centres a one-unit line on a pixel so it stays sharp.
      cairo_move_to(FCr, kLeft, std::round(Y(v)) + 0.5);
      cairo_line_to(FCr, kWidth - kRight, std::round(Y(v)) + 0.5);
      cairo_stroke(FCr);
      SetColour(FCr, kTextColour);
      Text(FCr, kLeft - 8, Y(v) + 4, Number(v), 1.0);
    }
    // About twelve time ticks with the same 1, 2 or 5 steps as the rate axis.
    const double xStep = NiceStep(FSeconds, 12);
    for (double s = 0; s <= FSeconds + 1e-9; s += xStep) {
      SetColour(FCr, kTextColour);
      cairo_move_to(FCr, std::round(X(s)) + 0.5, Y(0));
      cairo_line_to(FCr, std::round(X(s)) + 0.5, Y(0) + 5);
      cairo_stroke(FCr);
      Text(FCr, X(s), Y(0) + 19, Number(s), 0.5);
    }
    SetColour(FCr, kTextColour);
    cairo_rectangle(FCr, kLeft + 0.5, Y(FRateTop) + 0.5, kWidth - kLeft - kRight - 1, Y(0) - Y(FRateTop) - 1);
    cairo_stroke(FCr);
    Text(FCr, (kLeft + kWidth - kRight) / 2, kHeight - 10, "time (s)", 0.5);
    cairo_save(FCr);
    // The axis name is turned a quarter turn and centred beside the plot's height; save and
    // restore keep the turn from later text.
    cairo_translate(FCr, 20, (Y(0) + Y(FRateTop)) / 2);
    cairo_rotate(FCr, -M_PI / 2);
    Text(FCr, 0, 0, FOptions.Zone ? "change rate (% of the zone)" : "change rate (% of the picture)", 0.5);
    cairo_restore(FCr);
  }

  // A frame the light-switch guard took for a light change: a vertical line through the
  // whole plot, since its own rate is what the guard compared (the smoothed line keeps
  // its value there).
  void DrawLightChanges() {
    SetColour(FCr, kLightColour);
    cairo_set_line_width(FCr, 2);
    // All marks go into one path and are stroked once.
    for (const auto& p : FPoints)
      if (p.LightChange) {
        cairo_move_to(FCr, X(p.Seconds), Y(FRateTop));
        cairo_line_to(FCr, X(p.Seconds), Y(0));
      }
    cairo_stroke(FCr);
    // Each mark's own rate beside its top, where the marks are far enough apart to read.
    cairo_set_font_size(FCr, 11);
    double free = 0;
    for (const auto& p : FPoints)
      if (p.LightChange && X(p.Seconds) >= free) {
        // Example: a raw rate of 37.6 is labelled "38 %".
        const std::string label = Number(std::round(p.RawPercent)) + " %";
        Text(FCr, X(p.Seconds) + 4, Y(FRateTop) + 14, label);
        // The next label is drawn only once a mark lies at least 50 units to the right of this
        // one.
        free = X(p.Seconds) + 50;
      }
  }

  // A dashed level across the plot, named at the left, where a clip usually starts on a
  // still scene, on a white patch.
  void DrawLevel(const TColour& colour, double dashLength, int percent, const std::string& name) {
    const double dash[] = {dashLength, dashLength * 0.6};
    SetColour(FCr, colour);
    cairo_set_line_width(FCr, 1.5);
    cairo_set_dash(FCr, dash, 2, 0);
    cairo_move_to(FCr, kLeft, Y(percent));
    cairo_line_to(FCr, kWidth - kRight, Y(percent));
    cairo_stroke(FCr);
    // The dash is cleared so later lines are solid again.
    cairo_set_dash(FCr, nullptr, 0, 0);
    cairo_set_font_size(FCr, 12);
    const std::string label = name + " " + std::to_string(percent) + " %";
    cairo_text_extents_t extents;
    cairo_text_extents(FCr, label.c_str(), &extents);
    cairo_set_source_rgb(FCr, 1, 1, 1);
    // The label sits on a white patch the width of its text plus padding, so lines beneath do not
    // hide it.
    cairo_rectangle(FCr, kLeft + 4, Y(percent) - 18, extents.x_advance + 8, 15);
    cairo_fill(FCr);
    SetColour(FCr, colour);
    Text(FCr, kLeft + 8, Y(percent) - 6, label);
  }
  void DrawThreshold() { DrawLevel(kThresholdColour, 8, FOptions.ThresholdPercent, "threshold"); }
  // The level the guard compares each frame's own rate with, when it is on.
  void DrawLightGuard() {
    // The level and its legend entries appear only with a positive guard, which is when it is on.
    if (FOptions.LightGuardPercent > 0) DrawLevel(kLightColour, 4, FOptions.LightGuardPercent, "light guard");
  }

  // percent is a pointer to member, so one routine draws either rate; an empty trace draws
  // nothing.
  void DrawLine(const TColour& colour, double width, double TTracePoint::*percent) {
    if (FPoints.empty()) return;
    SetColour(FCr, colour);
    cairo_set_line_width(FCr, width);
    cairo_set_line_join(FCr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(FCr, X(FPoints.front().Seconds), Y(FPoints.front().*percent));
    for (const auto& p : FPoints) cairo_line_to(FCr, X(p.Seconds), Y(p.*percent));
    cairo_stroke(FCr);
  }
  // Each frame's own rate, under the smoothed one that the threshold is compared with.
  void DrawRawRate() { DrawLine(kRawColour, 1.0, &TTracePoint::RawPercent); }
  // Drawn after the raw rate so the smoothed line lies on top.
  void DrawRate() { DrawLine(kRateColour, 1.5, &TTracePoint::RatePercent); }

  // Each alarm's passage at the top of its band, in bold: "in", "out" or "?".
  void DrawPassages() {
    cairo_select_font_face(FCr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(FCr, 13);
    SetColour(FCr, kTextColour);
    for (const TTracePassage& p : FTrace.Passages()) {
      // Anything but In or Out is shown as "?".
      const char* word = p.Passage == TDoorPassage::In ? "in" : p.Passage == TDoorPassage::Out ? "out" : "?";
      // 30 units under the top edge, below the light-change labels at 14.
      Text(FCr, X(p.Seconds) + 3, Y(FRateTop) + 30, word);
    }
    // Back to normal weight so later text is not bold.
    cairo_select_font_face(FCr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  }

  void DrawTitle(const std::string& title) {
    SetColour(FCr, kTextColour);
    cairo_select_font_face(FCr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(FCr, 16);
    Text(FCr, kLeft, 26, title);
    cairo_select_font_face(FCr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(FCr, 12);
    char options[320];
    // The buffer holds 320 characters; snprintf cuts a longer line off instead of overrunning it.
    // Each %% prints a percent sign.
    std::snprintf(options, sizeof options,
                  "threshold %d %%, trigger %d ms, hold %d ms, lock %d ms; sampling %d x %d px, frame distance %d, "
                  "noise floor %d, learning %s",
                  FOptions.ThresholdPercent, FOptions.TriggerMs, FOptions.HoldMs, FOptions.LockMs, FOptions.SampleX,
                  FOptions.SampleY, FOptions.FrameDistance, FOptions.Noise, FOptions.Learn ? "on" : "off");
    std::string line = options;
    if (FOptions.LightGuardPercent > 0) line += "; light guard " + std::to_string(FOptions.LightGuardPercent) + " %";
    if (FOptions.EntryDirection != TEntryDirection::None)
      line += std::string("; coming in moves ") + EntryDirectionName(FOptions.EntryDirection);
    Text(FCr, kLeft, 46, line);
  }

  void DrawLegend() {
    cairo_set_font_size(FCr, 12);
    double x = kLeft;
    // The legend row sits between the options line at 46 and the plot's top at 84.
    const double y = 66;
    enum TGlyph { kLine, kBand, kMark };
    auto entry = [&](const TColour& colour, TGlyph glyph, const char* name) {
      SetColour(FCr, colour);
      if (glyph == kBand) {
        cairo_rectangle(FCr, x, y - 9, 18, 11);
        cairo_fill(FCr);
      } else if (glyph == kMark) {
        cairo_set_line_width(FCr, 2);
        cairo_move_to(FCr, x + 9, y - 11);
        cairo_line_to(FCr, x + 9, y + 3);
        cairo_stroke(FCr);
      } else {
        cairo_set_line_width(FCr, 2);
        cairo_move_to(FCr, x, y - 4);
        cairo_line_to(FCr, x + 18, y - 4);
        cairo_stroke(FCr);
      }
      SetColour(FCr, kTextColour);
      Text(FCr, x + 24, y, name);
      cairo_text_extents_t extents;
      cairo_text_extents(FCr, name, &extents);
      // Each entry starts after the previous one's 24-unit glyph, its name and a 22-unit gap.
      x += 24 + extents.x_advance + 22;
    };
    entry(kRateColour, kLine, "smoothed rate");
    entry(kRawColour, kLine, "raw rate per analysed frame");
    entry(kThresholdColour, kLine, "threshold");
    for (const auto& style : kPhaseStyles) entry(style.Colour, kBand, style.Name);
    if (FOptions.LightGuardPercent > 0) {
      entry(kLightColour, kLine, "light guard");
      entry(kLightColour, kMark, "light change");
    }
  }

  cairo_t* FCr;
  const TDetectionTrace& FTrace;
  const std::vector<TTracePoint>& FPoints;
  const TDetectionOptions& FOptions;
  double FSeconds;
  double FRateTop;
  double FYStep;
};

}  // namespace

// Uses the same extension test as PlotTrace, so a name accepted here is drawn as PNG or SVG
// accordingly.
bool IsPlotFileName(const std::string& path) { return EndsWith(path, ".png") || EndsWith(path, ".svg"); }

bool PlotTrace(const TDetectionTrace& trace, const TDetectionOptions& options, const std::string& title,
               const std::string& path, std::string& error) {
  const bool svg = EndsWith(path, ".svg");
  // SVG is drawn straight into the file; PNG is drawn in memory and saved after drawing.
  TSurface surface(svg ? cairo_svg_surface_create(path.c_str(), kWidth, kHeight)
                       : cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight),
                   &cairo_surface_destroy);
  cairo_status_t status = cairo_surface_status(surface.get());
  if (status == CAIRO_STATUS_SUCCESS) {
    TContext cr(cairo_create(surface.get()), &cairo_destroy);
    TPlotter(cr.get(), trace, options).Draw(title);
    // Collects any error from the drawing calls so a failed drawing is not saved.
    status = cairo_status(cr.get());
  }
  if (status == CAIRO_STATUS_SUCCESS) {
    if (svg) {
      // Finishing flushes the SVG to the file; the surface status afterwards shows whether that
      // succeeded.
      cairo_surface_finish(surface.get());
      status = cairo_surface_status(surface.get());
    } else {
      status = cairo_surface_write_to_png(surface.get(), path.c_str());
    }
  }
  if (status == CAIRO_STATUS_SUCCESS) return true;
  // The error names the path and cairo's own text for the status.
  error = "cannot write the plot " + path + ": " + cairo_status_to_string(status);
  return false;
}

}  // namespace qelvane
