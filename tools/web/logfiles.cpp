/*
 * Picks out the recorder's logs by name and makes a PNG or CSV from one by calling the tool's own
 * code in this process. LogFolder settles which files count as logs; LogProducts works on the path
 * it is given without checking it again. A chart, or the reason there is none, is kept under the
 * log's path with the file's size and write time, and is reused until either differs. Two mutexes
 * split the work: renderer_ is held through a whole drawing, mutex_ just while the map is read or
 * written.
 */
#include "tools/web/logfiles.h"

#include <algorithm>
#include <exception>

#include "chart/pngfile.h"
#include "platform/dialogs.h"
#include "tools/cli/console.h"
#include "tools/cli/options.h"
#include "tools/cli/render.h"
#include "tools/cli/timeline.h"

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
  // Must live on the thread that does the reading. The destructor sets nullptr instead of putting
  // back an earlier handler, so two of these must not nest.
  QuietDialogs() { plat::SetThreadDialogs(this); }
  ~QuietDialogs() override { plat::SetThreadDialogs(nullptr); }
  void ShowMessage(const std::string& text) override {
    if (first.empty()) first = cli::OneLine(text);
  }
  bool Confirm(const std::string&, const std::string&) override { return false; }
  bool ChooseFile(const plat::FileDialogOptions&, std::string&) override { return false; }
  std::string first;
};

// The options of a tool command over one log, as its command line without options
// gives them (a log's path is never taken for an option here).
cli::Options ToolOptions(cli::Command command, const fs::path& log) {
  cli::Options o;
  o.command = command;
  o.logs = {log.string()};
  return o;
}

// What a command said of a log that failed it: its lines, or a word when it said none.
std::string Said(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text.empty() ? "cannot be read" : text;
}

}  // namespace

// 8 characters of head, 8 date digits, '_' at 16, 6 time digits from 17 and ".txt" make 27. Each
// character is checked, so a matching name holds no path separator; the digits need not form a
// real date.
bool IsLogName(const std::string& name) {
  const std::string head = "NetzLog_", tail = ".txt";
  if (name.size() < 27 || name.compare(0, head.size(), head) != 0 ||
      name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  if (!Digits(name, 8, 8) || name[16] != '_' || !Digits(name, 17, 6)) return false;
  const size_t rest = name.size() - 27;  // "_N" before ".txt"
  // "NetzLog_20240131_235959_2.txt" has 29 characters: rest is 2 and one digit is checked at 24. A
  // rest of 1 leaves no room for a digit and fails.
  return rest == 0 || (rest >= 2 && name[23] == '_' && Digits(name, 24, rest - 1));
}

std::vector<std::string> LogFolder::Names() const {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // An error on one entry just skips it: the increment sets ec anew, so the walk goes on.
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

// Also nullptr when what is kept is a failure. It does not wait for a drawing in progress.
std::shared_ptr<const std::string> LogProducts::KeptImage(const fs::path& log) {
  const std::optional<Version> version = VersionOf(log);
  if (!version) return nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = images_.find(log.string());
  return it != images_.end() && it->second.version == *version ? it->second.png : nullptr;
}

std::shared_ptr<const std::string> LogProducts::Image(const fs::path& log, std::string& error) {
  // Held to the end, so a second request for the same log waits and then finds the first one's
  // result in the map.
  std::lock_guard<std::mutex> render(renderer_);
  // Taken before drawing: if the log grows meanwhile, the result is kept under the old version and
  // the next call draws again.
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
  // A caller still holding a PNG dropped here keeps it alive through its shared_ptr.
  if (images_.size() >= 16) images_.clear();  // a few charts are looked at, not the year
  images_[key] = made;
  error = made.error;
  return made.png;
}

// Nothing is kept here: each call makes the text afresh, and error is set just on failure.
bool LogProducts::Csv(const fs::path& log, std::string& text, std::string& error) {
  QuietDialogs quiet;
  std::vector<std::string> said;
  cli::StderrDialogs dialogs(said);
  text.clear();
  if (cli::CsvText(ToolOptions(cli::Command::Csv, log), dialogs, text)) return true;
  error = Said(said);
  return false;
}

}  // namespace web
