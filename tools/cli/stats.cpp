#include "tools/cli/stats.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/extended.h"

namespace cli {

namespace {

constexpr int kHzDecimals = 6;

struct Column {
  const char* title;
  bool leftAligned;
};

constexpr Column kColumns[] = {
    {"file", true},
    {"start", true},
    {"end", true},
    {"values", false},
    {"min_hz", false},
    {"max_hz", false},
    {"mean_hz", false},
    {"stddev_hz", false},
    {"outside_49.98-50.02_s", false},
    {"outside_49.8-50.2_s", false},
    {"max_step_hz", false},
};
constexpr size_t kColumnCount = std::size(kColumns);

std::vector<std::string> Cells(const LogFigures& f) {
  SecondClock clock(f.start);
  const std::string start = clock.At(0);
  const std::string end = clock.At(f.count);
  // Without values there is no range, mean or step to show.
  auto hz = [&](double v) { return f.count > 0 ? Fixed(v, kHzDecimals) : std::string(); };
  return {f.file,
          start,
          end,
          std::to_string(f.count),
          hz(f.min),
          hz(f.max),
          hz(f.mean),
          hz(f.stddev),
          std::to_string(f.outsideNarrow),
          std::to_string(f.outsideWide),
          f.count > 1 ? Fixed(f.maxStep, kHzDecimals) : std::string()};
}

}  // namespace

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

void FiguresSink::Value(int64_t, int32_t, double frequency) {
  values_.push_back(frequency);
}

LogFigures FiguresSink::Figures() const {
  LogFigures f = figures_;
  f.count = static_cast<int64_t>(values_.size());
  if (values_.empty()) return f;
  plat::Extended sum = 0;
  f.min = f.max = values_[0];
  for (size_t i = 0; i < values_.size(); ++i) {
    const double v = values_[i];
    sum += v;
    f.min = std::min(f.min, v);
    f.max = std::max(f.max, v);
    f.outsideNarrow += v < kNarrowLow || v > kNarrowHigh;
    f.outsideWide += v < kWideLow || v > kWideHigh;
    if (i > 0) f.maxStep = std::max(f.maxStep, std::fabs(v - values_[i - 1]));
  }
  const plat::Extended count = static_cast<int64_t>(values_.size());
  const plat::Extended mean = sum / count;
  plat::Extended squares = 0;  // about the mean, a second pass: no cancellation
  for (double v : values_) {
    const plat::Extended d = v - mean;
    squares += d * d;
  }
  f.mean = static_cast<double>(mean);
  f.stddev = static_cast<double>((squares / count).Sqrt());
  return f;
}

std::string Fixed(double value, int decimals) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  return std::string(buf, r.ptr);
}

std::string FiguresTable(const std::vector<LogFigures>& rows) {
  std::vector<std::vector<std::string>> cells;
  std::vector<std::string> titles;
  for (const Column& c : kColumns) titles.push_back(c.title);
  cells.push_back(titles);
  for (const LogFigures& f : rows) cells.push_back(Cells(f));
  size_t width[kColumnCount] = {};
  for (const auto& row : cells)
    for (size_t c = 0; c < kColumnCount; ++c) width[c] = std::max(width[c], row[c].size());
  std::string out;
  for (const auto& row : cells) {
    std::string line;
    for (size_t c = 0; c < kColumnCount; ++c) {
      const std::string pad(width[c] - row[c].size(), ' ');
      if (c > 0) line += "  ";
      line += kColumns[c].leftAligned ? row[c] + pad : pad + row[c];
    }
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  return out;
}

std::string FiguresCsv(const std::vector<LogFigures>& rows) {
  std::string out;
  for (size_t c = 0; c < kColumnCount; ++c) out += (c ? "," : "") + std::string(kColumns[c].title);
  out += "\n";
  for (const LogFigures& f : rows) {
    const std::vector<std::string> cells = Cells(f);
    for (size_t c = 0; c < kColumnCount; ++c) out += (c ? "," : "") + CsvField(cells[c]);
    out += "\n";
  }
  return out;
}

}  // namespace cli
