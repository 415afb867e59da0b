#pragma once
#include <string>

#include "Bitmap.h"
#include "ChangeHeat.h"
#include "ZoneSuggestion.h"

namespace qelvane {

// Draws the change heat over `frame` (the run's last analysed picture, dimmed), with the
// suggested zone dashed and its figures under `title`, into `path` (PNG or SVG by its
// extension, as the tuning picture). False with `error` set when it cannot be written.
bool PlotHeat(const THeatPicture& heat, const TBitmap& frame, const TZoneSuggestion& suggestion,
              const std::string& title, const std::string& path, std::string& error);
// The heat picture beside the tuning picture: "run.png" gives "run-heat.png".
std::string HeatPlotFileName(const std::string& plotFile);

}  // namespace qelvane
