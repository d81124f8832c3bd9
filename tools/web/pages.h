// The page's texts: the live page, the days, a day's curves, and the script and style
// they use, all built into the program (nothing is fetched from elsewhere).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/quality.h"

namespace web {

// `text` safe inside HTML text and quoted attributes.
std::string HtmlEscape(const std::string& text);

// "/": the frequency now, the state, the curve of the last minutes, hours or today, the
// grid time and the last events, filled and kept up to date by the script from /stream
// and /api/day.
std::string LivePage(const std::string& host);

// A day or a month of the folder's logs, as "/logs" lists it.
struct DayListing {
  std::string period;                           // "2024-03-15", or "2024-03" for a month
  std::optional<analysis::QualityRow> quality;  // none without values
  size_t events = 0;                            // a day's
  std::vector<std::string> failures;            // logs that could not be read
};
// "/logs": the days newest first, each with its figures, its overview image and its CSV,
// a month's row before its days; `older`: the day before the last listed, "" when none.
std::string DaysPage(const std::string& host, const std::vector<DayListing>& rows,
                     const std::string& older);

// "/day?date=…": the day's frequency and grid time curves, drawn by the script.
std::string DayPage(const std::string& host, const std::string& date);

extern const char* const kScript;  // /app.js
extern const char* const kStyle;   // /style.css
extern const char* const kIcon;    // /icon.svg

}  // namespace web
