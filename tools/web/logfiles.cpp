#include "tools/web/logfiles.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "chart/pngfile.h"
#include "platform/dialogs.h"
#include "tools/cli/console.h"
#include "tools/cli/logvalues.h"
#include "tools/cli/options.h"
#include "tools/cli/render.h"
#include "tools/cli/stats.h"
#include "tools/cli/timeline.h"
#include "tools/cli/tool.h"

namespace web {

namespace fs = std::filesystem;

namespace {

bool Digits(const std::string& s, size_t from, size_t count) {
  if (from + count > s.size()) return false;
  return std::all_of(s.begin() + static_cast<std::ptrdiff_t>(from),
                     s.begin() + static_cast<std::ptrdiff_t>(from + count),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// The replay's messages (lines it cannot take) while a log is read for the page: the
// first one is kept, none reaches the recorder's standard error.
class QuietDialogs : public plat::Dialogs {
 public:
  QuietDialogs() { plat::SetThreadDialogs(this); }
  ~QuietDialogs() override { plat::SetThreadDialogs(nullptr); }
  void ShowMessage(const std::string& text) override {
    if (first.empty()) first = cli::OneLine(text);
  }
  bool Confirm(const std::string&, const std::string&) override { return false; }
  bool ChooseFile(const plat::FileDialogOptions&, std::string&) override { return false; }
  std::string first;
};

std::string Contents(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char buffer[8192];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  return text;
}

std::vector<std::string> SplitCsvLine(const std::string& line) {
  // The tool's fields hold no quotes but a file name may: "a,b" is one field.
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') {
      if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
        cells.back() += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
    } else if (c == ',' && !quoted) {
      cells.emplace_back();
    } else {
      cells.back() += c;
    }
  }
  return cells;
}

// What tavrolin-tool prints for a command over one log, made by the tool's own command;
// its messages (lines it cannot take) are kept from the recorder's standard error.
bool ToolText(const std::vector<std::string>& args,
              int (*command)(const cli::Options&, cli::StderrDialogs&, std::FILE*),
              std::string& text, std::string& error) {
  const cli::ParseResult parsed = cli::ParseOptions(args);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  if (!parsed.error.empty() || !out || !err) {
    if (out) std::fclose(out);
    if (err) std::fclose(err);
    error = parsed.error.empty() ? "no room for the output" : parsed.error;
    return false;
  }
  QuietDialogs quiet;
  cli::StderrDialogs dialogs(err);
  const bool ok = command(parsed.options, dialogs, out) == cli::kExitOk;
  text = Contents(out);
  if (!ok) {
    error = Contents(err);
    while (!error.empty() && error.back() == '\n') error.pop_back();
    if (error.empty()) error = "cannot be read";
  }
  std::fclose(out);
  std::fclose(err);
  return ok;
}

}  // namespace

bool IsLogName(const std::string& name) {
  const std::string head = "NetzLog_", tail = ".txt";
  if (name.size() < 27 || name.compare(0, head.size(), head) != 0 ||
      name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  if (!Digits(name, 8, 8) || name[16] != '_' || !Digits(name, 17, 6)) return false;
  const size_t rest = name.size() - 27;  // "_N" before ".txt"
  return rest == 0 || (rest >= 2 && name[23] == '_' && Digits(name, 24, rest - 1));
}

std::vector<std::string> LogFolder::Names() const {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (IsLogName(name) && it->symlink_status(ec).type() == fs::file_type::regular)
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<fs::path> LogFolder::Find(const std::string& name) const {
  if (!IsLogName(name)) return std::nullopt;
  fs::path path = folder_ / name;
  std::error_code ec;
  if (fs::symlink_status(path, ec).type() != fs::file_type::regular) return std::nullopt;
  return path;
}

std::optional<LogProducts::Version> LogProducts::VersionOf(const fs::path& log) {
  std::error_code ec;
  Version v;
  v.size = fs::file_size(log, ec);
  if (ec) return std::nullopt;
  v.written = fs::last_write_time(log, ec);
  if (ec) return std::nullopt;
  return v;
}

std::shared_ptr<const std::string> LogProducts::KeptImage(const fs::path& log) {
  const std::optional<Version> version = VersionOf(log);
  if (!version) return nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = images_.find(log.string());
  return it != images_.end() && it->second.version == *version ? it->second.png : nullptr;
}

std::shared_ptr<const std::string> LogProducts::Image(const fs::path& log, std::string& error) {
  std::lock_guard<std::mutex> render(renderer_);
  const std::optional<Version> version = VersionOf(log);
  if (!version) {
    error = "cannot read " + log.filename().string();
    return nullptr;
  }
  const std::string key = log.string();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = images_.find(key);
    if (it != images_.end() && it->second.version == *version) {
      error = it->second.error;
      return it->second.png;
    }
  }
  Chart made;
  made.version = *version;
  QuietDialogs dialogs;
  try {
    std::unique_ptr<chart::TBitmap> chart = cli::RenderLog(log.string(), cli::RenderSettings());
    if (chart) {
      const std::vector<uint8_t> bytes = chart::EncodePng4(*chart);
      made.png = std::make_shared<const std::string>(bytes.begin(), bytes.end());
    } else {
      made.error = dialogs.first.empty() ? "no chart" : dialogs.first;
    }
  } catch (const std::exception& e) {
    made.error = cli::OneLine(e.what());
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (images_.size() >= 16) images_.clear();  // a few charts are looked at, not the year
  images_[key] = made;
  error = made.error;
  return made.png;
}

TableRow LogProducts::Stats(const fs::path& log) {
  const std::optional<Version> version = VersionOf(log);
  const std::string key = log.string();
  if (version) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = rows_.find(key);
    if (it != rows_.end() && it->second.version == *version) return it->second.row;
  }
  TableRow row;
  QuietDialogs dialogs;
  try {
    cli::GivenStartTime asker(std::nullopt);
    analysis::LogMarks marks;
    const std::string csv = cli::FiguresCsv({cli::FiguresOfLog(
        log.string(), log.filename().string(), asker, analysis::Zone::System(), marks)});
    const size_t end = csv.find('\n');
    row.header = SplitCsvLine(csv.substr(0, end));
    row.cells = SplitCsvLine(csv.substr(end + 1, csv.find('\n', end + 1) - end - 1));
  } catch (const std::exception& e) {
    row.error = cli::OneLine(e.what());
  }
  if (version) {
    std::lock_guard<std::mutex> lock(mutex_);
    rows_[key] = {*version, row};
  }
  return row;
}

bool LogProducts::Csv(const fs::path& log, std::string& text, std::string& error) {
  return ToolText({"csv", log.string()}, &cli::CsvCommand, text, error);
}

TableRow LogProducts::Quality(const fs::path& log) {
  const std::optional<Version> version = VersionOf(log);
  const std::string key = log.string();
  if (version) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = quality_.find(key);
    if (it != quality_.end() && it->second.version == *version) return it->second.row;
  }
  TableRow row;
  std::string csv;
  if (ToolText({"quality", log.string(), "--csv"}, &cli::QualityCommand, csv, row.error)) {
    // The log's first day: a log ends at midnight, so it has one.
    const size_t end = csv.find('\n');
    row.header = SplitCsvLine(csv.substr(0, end));
    if (end != std::string::npos && end + 1 < csv.size())
      row.cells = SplitCsvLine(csv.substr(end + 1, csv.find('\n', end + 1) - end - 1));
  }
  if (version) {
    std::lock_guard<std::mutex> lock(mutex_);
    quality_[key] = {*version, row};
  }
  return row;
}

}  // namespace web
