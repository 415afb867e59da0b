// The change heat of a run over its last picture, with the suggested zone, drawn with
// cairo onto a PNG image or an SVG file: qelvane-watch's second picture.
#include "PlotHeat.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <strings.h>

#include "NumberText.h"

namespace qelvane {

namespace {

// The picture is always scaled to this width, whatever the frame's size; the other constants are
// fixed bands around it.
constexpr double kPictureWidth = 960;
constexpr double kMargin = 16, kTitleHeight = 56, kLegendHeight = 40;

using TSurface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using TContext = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// The picture, dimmed to grey so that the colours of the heat stand out.
TSurface GreyPicture(const TBitmap& frame) {
  // Sizes are kept at least 1 so the surface is never empty; RGB24 keeps each pixel in a 32-bit
  // word whose top byte is unused.
  TSurface image(cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(frame.Width(), 1), std::max(frame.Height(), 1)),
                 &cairo_surface_destroy);
  // Cairo requires a flush before writing the pixel data directly and mark_dirty after it, so it
  // drops any cached copy.
  cairo_surface_flush(image.get());
  unsigned char* data = cairo_image_surface_get_data(image.get());
  const int stride = cairo_image_surface_get_stride(image.get());
  for (int y = 0; y < frame.Height(); ++y) {
    const uint8_t* in = frame.Row(y);
    auto* out = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    for (int x = 0; x < frame.Width(); ++x, in += 3) {
      // The weights sum to 256, so the division gives a weighted average of 0 to 255; halving and
      // adding 64 keeps grey within 64 to 191 (black gives 64, white 64 + 127 = 191), which leaves
      // room for the heat colours.
      const uint32_t grey = 64 + (in[0] * 29 + in[1] * 150 + in[2] * 77) / 256 / 2;
      out[x] = grey << 16 | grey << 8 | grey;
    }
  }
  cairo_surface_mark_dirty(image.get());
  return image;
}

void Text(cairo_t* cr, double x, double y, const std::string& text) {
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text.c_str());
}

}  // namespace

bool PlotHeat(const THeatPicture& heat, const TBitmap& frame, const TZoneSuggestion& suggestion,
              const std::string& title, const std::string& path, std::string& error) {
  // Clamped to 1 so the scale never divides by zero.
  const int W = std::max(frame.Width(), 1), H = std::max(frame.Height(), 1);
  const double scale = kPictureWidth / W;
  const double width = kPictureWidth + 2 * kMargin;
  // Example: a 640 by 480 frame gives scale 1.5 and a picture 992 by 56 + 720 + 40 + 16 = 832.
  const double height = kTitleHeight + H * scale + kLegendHeight + kMargin;
  // Needs more than the four characters of the extension; case is ignored, so "run.SVG" is SVG,
  // and any other name is written as PNG.
  const bool svg = path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, ".svg") == 0;
  // The SVG surface writes to the file as it is drawn, so an unwritable path already shows in its
  // status; the image surface is drawn in memory and saved at the end.
  TSurface surface(svg ? cairo_svg_surface_create(path.c_str(), width, height)
                       : cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width),
                                                    static_cast<int>(height)),
                   &cairo_surface_destroy);
  cairo_status_t status = cairo_surface_status(surface.get());
  if (status == CAIRO_STATUS_SUCCESS) {
    TContext context(cairo_create(surface.get()), &cairo_destroy);
    cairo_t* cr = context.get();
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_source_rgb(cr, 0.17, 0.24, 0.31);
    cairo_set_font_size(cr, 15);
    Text(cr, kMargin, 24, title);
    cairo_set_font_size(cr, 12);
    std::string line;
    if (suggestion.Status == TZoneSuggestion::TStatus::Ready)
      line = "suggested zone " + ZoneText(suggestion.Zone) + ", threshold " + std::to_string(suggestion.Threshold) +
             "% (quiet " + FixedText(suggestion.QuietRate, 1) + "%, visits " + FixedText(suggestion.VisitRate, 1) +
             "%)";
    else if (suggestion.Status == TZoneSuggestion::TStatus::TooLittleSeen)
      line = "no zone suggested: too little seen";
    else
      line = "no zone suggested: the changes gathered nowhere";
    Text(cr, kMargin, 44, line);

    cairo_save(cr);
    // From here on drawing is in frame pixels: translated below the title and scaled to the
    // picture width, with the clip keeping edge cells out of the margins and the legend.
    cairo_translate(cr, kMargin, kTitleHeight);
    cairo_scale(cr, scale, scale);
    cairo_rectangle(cr, 0, 0, W, H);
    cairo_clip(cr);
    TSurface picture = GreyPicture(frame);
    cairo_set_source_surface(cr, picture.get(), 0, 0);
    cairo_paint(cr);
    // A cell of the grid's spacing round each sample point: warm where people's changes
    // gathered, blue where the quiet scene changes all the time.
    const THeatGrid& g = heat.Grid;
    // Shares against the most changed point's: the picture shows where, not how often.
    double most = 0.0;
    // Only points outside the busy share set the maximum, so a scene that changes all the time
    // cannot dim the people's heat; heat.Change and heat.Quiet are expected to hold one entry per
    // grid point.
    for (size_t i = 0; i < heat.Change.size(); ++i)
      if (heat.Quiet[i] <= kSuggestBusyShare) most = std::max(most, static_cast<double>(heat.Change[i] - heat.Quiet[i]));
    for (int r = 0; r < g.Rows; ++r)
      for (int c = 0; c < g.Columns; ++c) {
        const size_t i = static_cast<size_t>(r) * g.Columns + c;
        // Each cell is centred on its sample point; with X0 8 and spacing 16, column 2 is centred
        // at 40 and spans 32 to 48.
        const double x = g.X0 + c * g.X - g.X / 2.0, y = g.Y0 + r * g.Y - g.Y / 2.0;
        // Busy points are always drawn blue, however much they changed.
        if (heat.Quiet[i] > kSuggestBusyShare) {
          cairo_set_source_rgba(cr, 0.15, 0.45, 0.95, 0.55);
        } else {
          // When nothing outside the busy points changed, most is 0 and no warm cell is drawn.
          const double share = most > 0 ? std::clamp((heat.Change[i] - heat.Quiet[i]) / most, 0.0, 1.0) : 0.0;
          if (share < 0.1) continue;
          // Example: most 0.4 and a point's difference 0.1 give share 0.25, green 0.675 and alpha
          // 0.3; the full share is red-orange at alpha 0.75.
          cairo_set_source_rgba(cr, 1.0, 0.9 * (1.0 - share), 0.1, 0.15 + 0.6 * share);
        }
        cairo_rectangle(cr, x, y, g.X, g.Y);
        cairo_fill(cr);
      }
    if (suggestion.Status == TZoneSuggestion::TStatus::Ready) {
      const TZonePixels z = ZonePixels(suggestion.Zone, W, H);
      // Dash and line width are divided by the scale so they come out as 8, 5 and 2.5 picture
      // units at any frame size.
      const double dash[] = {8.0 / scale, 5.0 / scale};
      cairo_set_dash(cr, dash, 2, 0);
      cairo_set_line_width(cr, 2.5 / scale);
      cairo_set_source_rgb(cr, 0.2, 1.0, 0.3);
      cairo_rectangle(cr, z.Left, z.Top, z.Width(), z.Height());
      cairo_stroke(cr);
    }
    // Drops the translation, the scale, the clip and the dash, so the legend is drawn in picture
    // units.
    cairo_restore(cr);

    // The legend under the picture.
    const double y = kTitleHeight + H * scale + 26;
    const struct {
      double R, G, B, A;
      const char* Name;
    } entries[] = {{1.0, 0.3, 0.1, 0.8, "changed during changes (people)"},
                   {0.15, 0.45, 0.95, 0.55, "changes all the time (left out)"},
                   {0.2, 1.0, 0.3, 1.0, "suggested zone"}};
    double x = kMargin;
    for (const auto& e : entries) {
      cairo_set_source_rgba(cr, e.R, e.G, e.B, e.A);
      cairo_rectangle(cr, x, y - 10, 14, 12);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 0.17, 0.24, 0.31);
      Text(cr, x + 20, y, e.Name);
      cairo_text_extents_t extents;
      cairo_text_extents(cr, e.Name, &extents);
      // Each entry starts after the previous one's swatch, text width and a 28-unit gap, all in
      // one row.
      x += 20 + extents.x_advance + 28;
    }
    // Picks up any failure from the drawing calls before the file is written.
    status = cairo_status(cr);
  }
  if (status == CAIRO_STATUS_SUCCESS) {
    if (svg) {
      // Finishing the SVG surface flushes what is left to the file; its status shows whether that
      // worked.
      cairo_surface_finish(surface.get());
      status = cairo_surface_status(surface.get());
    } else {
      status = cairo_surface_write_to_png(surface.get(), path.c_str());
    }
  }
  if (status == CAIRO_STATUS_SUCCESS) return true;
  error = "cannot write the heat picture " + path + ": " + cairo_status_to_string(status);
  return false;
}

// Splits at the last dot of the last path part: "out/run.png" gives "out/run-heat.png", while
// "dir.v2/run" or "run" get "-heat" appended; only '/' counts as a separator.
std::string HeatPlotFileName(const std::string& plotFile) {
  const size_t dot = plotFile.rfind('.');
  const size_t slash = plotFile.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return plotFile + "-heat";
  return plotFile.substr(0, dot) + "-heat" + plotFile.substr(dot);
}

}  // namespace qelvane
