// The clip's trace drawn over the logs' values at a match, in the chart's palette and font:
// the logs' values in red, the clip's in blue, moved by the difference of their means (the
// recorder's clock), over the clip's seconds.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "chart/canvas.h"
#include "enf/match.h"
#include "enf/reference.h"

namespace cli {

std::unique_ptr<chart::TBitmap> DrawEnfMatch(const std::vector<double>& clip,
                                             const enf::Reference& logs, const enf::Match& match,
                                             const std::string& caption, int width, int height);

}  // namespace cli
