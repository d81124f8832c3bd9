/*
 * Carries one command line of tavrolin-tool from its arguments to an exit status. Run puts the
 * tool's dialogs in place, parses, answers a wrong line, help or version itself and otherwise
 * hands over to one command. Render and Stats share ForLogs, where worker threads fill one slot
 * for each log and the calling thread then reports and collects in the order of the logs. Render
 * settles the image names before it reads a log, so a clash of names costs no drawing. A log that
 * fails sets the status while the others go on.
 */
#include "tools/cli/tool.h"

#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "analysis/logset.h"
#include "chart/chartexport.h"
#include "platform/dialogs.h"
#include "platform/fileinfo.h"
#include "platform/programinfo.h"
#include "tools/cli/console.h"
#include "tools/cli/enfcommand.h"
#include "tools/cli/options.h"
#include "tools/cli/render.h"
#include "tools/cli/stats.h"
#include "tools/cli/timeline.h"

namespace cli {

namespace fs = std::filesystem;

namespace {

// The tool's dialogs for as long as a command runs.
class DialogsScope {
 public:
  // The current dialogs are fetched before the body replaces them, so that the destructor can put
  // them back.
  explicit DialogsScope(StderrDialogs& d) : previous_(&plat::CurrentDialogs()) {
    plat::SetDialogs(&d);
  }
  ~DialogsScope() { plat::SetDialogs(previous_); }
  DialogsScope(const DialogsScope&) = delete;
  DialogsScope& operator=(const DialogsScope&) = delete;

 private:
  plat::Dialogs* previous_;
};

// A wrong command line: what is wrong, then how the command is used.
int UsageError(std::FILE* err, Command command, const std::string& error) {
  const std::string name = CommandName(command);
  // An empty name means there is no command whose help could be shown: the general usage is
  // printed, without the hint at --help.
  const std::string text = name.empty()
                               ? plat::UsageErrorText("tavrolin-tool", error, UsageText())
                               : plat::UsageErrorText("tavrolin-tool", error, HelpText(command),
                                                      "tavrolin-tool " + name + " --help");
  std::fputs(text.c_str(), err);
  return kExitUsage;
}

// Runs work(i) for each log on the threads asked for (one log is one unit of work), the
// logs' messages kept on each thread and shown in the order of the logs, each with its
// log; an error ends that log with its message. done(i, ok) follows in order on the
// calling thread.
template <class Work, class Done>
void ForLogs(const Options& o, StderrDialogs& dialogs, Work work, Done done) {
  const size_t count = o.logs.size();
  std::vector<KeptDialogs> kept(count);
  std::vector<std::string> errors(count);
  // Each worker writes only the slots of its own log, so no lock is taken. The flags are char
  // because neighbours in a vector<bool> can share a byte, and two threads writing them would
  // race.
  std::vector<char> ok(count, 0);
  const int threads = analysis::ThreadsFor(o.jobs);
  analysis::InOrderOnThreads(
      count, threads, size_t(threads) * 2,
      [&](size_t i) {
        plat::SetThreadDialogs(&kept[i]);
        try {
          work(i);
          ok[i] = 1;
        } catch (const std::exception& e) {
          errors[i] = e.what();
        }
        // Reached after a caught error too: the thread may take another log next and must not keep
        // a pointer to this slot.
        plat::SetThreadDialogs(nullptr);
      },
      [&](size_t i) {
        dialogs.SetFile(o.logs[i]);
        for (const std::string& m : kept[i].messages) dialogs.ShowMessage(m);
        if (kept[i].unshown > 0) dialogs.ShowMessage(analysis::MoreMessagesText(kept[i].unshown));
        if (!errors[i].empty()) dialogs.ShowMessage(errors[i]);
        // Frees what has been shown, so that the messages of many logs do not pile up until the
        // end.
        kept[i] = KeptDialogs();
        done(i, ok[i] != 0);
      });
}

// A closing separator is enough, even for a folder that is not there yet; without one the folder
// must exist. So "pics/" is a folder at once, "pics" only once it has been made. `out` must not be
// empty, since back() needs a character.
bool IsFolder(const std::string& out) {
  std::error_code ec;
  return out.back() == '/' || out.back() == '\\' || fs::is_directory(out, ec);
}

// An image must never take the place of a log it is drawn from, whatever names lead to
// the two: the files are told apart by their identities, each looked up once.
std::string Overwrites(const std::vector<std::string>& logs,
                       const std::vector<std::string>& targets) {
  std::map<plat::FileIdentity, size_t> inputs;
  for (size_t i = 0; i < logs.size(); ++i) {
    plat::FileIdentity id;
    // A log without an identity is left out of the comparison. When two names lead to one log,
    // emplace keeps the first for the message.
    if (plat::IdentityOfFile(logs[i], id)) inputs.emplace(id, i);
  }
  for (const std::string& target : targets) {
    plat::FileIdentity id;
    // A target whose identity cannot be had, such as an image not made yet, is passed over.
    if (!plat::IdentityOfFile(target, id)) continue;
    const auto input = inputs.find(id);
    if (input != inputs.end())
      return "the image " + target + " would overwrite the log " + logs[input->second];
  }
  return "";
}

// The image for each log, or an error text.
std::string ImageFiles(const Options& o, std::vector<std::string>& targets);

std::string Targets(const Options& o, std::vector<std::string>& targets) {
  // On an error `targets` may be filled only in part, so it is compared with the logs only when
  // there was none.
  const std::string error = ImageFiles(o, targets);
  return error.empty() ? Overwrites(o.logs, targets) : error;
}

std::string ImageFiles(const Options& o, std::vector<std::string>& targets) {
  if (IsFolder(o.output)) {
    std::set<std::string> seen;
    for (const std::string& log : o.logs) {
      // One target for each log, in the same order, because Render pairs them by index. With png
      // as the format, a/x.txt and b/x.txt both give x.png in the folder; the second insert fails,
      // and the command ends before one image replaces the other.
      targets.push_back(ImageInFolder(o.output, log, o.format));
      if (!seen.insert(targets.back()).second)
        return "two logs would make the same image " + targets.back();
    }
    return "";
  }
  if (o.logs.size() > 1) return "several logs need a folder: -o DIR/";
  const std::string ext = fs::path(o.output).extension().string();
  if (ext != ".bmp" && ext != ".png") return "the output's name must end in .bmp or .png";
  targets.push_back(o.output);
  return "";
}

// -o DIR/ names the folder the images go into: it is made when it is not there yet.
bool MakeFolder(const Options& o, StderrDialogs& dialogs) {
  if (!IsFolder(o.output)) return true;
  // Two error codes, so that looking at the folder again does not wipe out why making it failed.
  // That second look decides, not the result of create_directories, which is also false when the
  // folder has appeared in the meantime.
  std::error_code ec, look;
  const fs::path folder = fs::u8path(o.output);
  if (!fs::is_directory(folder, look)) fs::create_directories(folder, ec);
  if (fs::is_directory(folder, look)) return true;
  dialogs.SetFile(o.output);
  dialogs.ShowMessage("the folder cannot be made: " +
                      (ec ? ec.message() : std::string("a file is in the way")));
  return false;
}

int Render(const Options& o, StderrDialogs& dialogs, std::FILE* err) {
  std::vector<std::string> targets;
  const std::string error = Targets(o, targets);
  if (!error.empty()) return UsageError(err, o.command, error);
  // Comes after the check of the names, so that a refused command line leaves no new folder
  // behind.
  if (!MakeFolder(o, dialogs)) return kExitLogFailed;
  int status = kExitOk;
  ForLogs(
      o, dialogs,
      [&](size_t i) {
        // A null chart saves nothing and does not by itself make the log fail; only an exception
        // does that.
        const std::unique_ptr<chart::TBitmap> chart = RenderLog(o.logs[i], o.render);
        if (chart) SaveImage(*chart, targets[i]);
      },
      [&](size_t, bool ok) {
        if (!ok) status = kExitLogFailed;
      });
  return status;
}

int Stats(const Options& o, StderrDialogs& dialogs, std::FILE* out) {
  std::vector<LogFigures> rows;
  // Stays empty for a log that failed, which therefore gets no row in the table.
  std::vector<std::optional<LogFigures>> figures(o.logs.size());
  std::vector<analysis::LogMarks> marks(o.logs.size());
  int status = kExitOk;
  ForLogs(
      o, dialogs,
      [&](size_t i) {
        GivenStartTime asker(o.render.start);
        const analysis::Zone zone =
            o.utcOffset ? analysis::Zone::Fixed(*o.utcOffset) : analysis::Zone::System();
        figures[i] = FiguresOfLog(o.logs[i], o.logs[i], asker, zone, marks[i]);
      },
      [&](size_t i, bool ok) {
        // The reports are shown for a failed log as well, under the file that the marks name.
        dialogs.SetFile(marks[i].file);
        for (const std::string& m : marks[i].reports) dialogs.ShowMessage(m);
        if (ok)
          rows.push_back(*figures[i]);
        else
          status = kExitLogFailed;
      });
  const std::string text = FiguresTable(rows, o.csv);
  std::fwrite(text.data(), 1, text.size(), out);
  // Buffered output may fail only when it is flushed, for example on a full disk; that turns even
  // a good run into kExitLogFailed.
  return std::fflush(out) == 0 ? status : kExitLogFailed;
}

}  // namespace

std::string ImageInFolder(const std::string& folder, const std::string& log,
                          const std::string& format) {
  // Only the last extension is exchanged: logs/a.b.txt with folder "out" and format "png" gives
  // out/a.b.png.
  return (fs::path(folder) / fs::path(log).filename().replace_extension(format)).string();
}

int Run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  StderrDialogs dialogs(err);
  // Declared after `dialogs` and so destroyed before it: the seam never points at dialogs that are
  // gone.
  DialogsScope scope(dialogs);
  const ParseResult parsed = ParseOptions(args);
  const Options& o = parsed.options;
  if (!parsed.error.empty()) return UsageError(err, o.command, parsed.error);
  if (o.help) {
    std::fputs(o.command == Command::None ? UsageText().c_str() : HelpText(o.command).c_str(), out);
    return kExitOk;
  }
  if (o.version) {
    std::fputs(plat::VersionText("tavrolin-tool").c_str(), out);
    return kExitOk;
  }
  switch (o.command) {
    case Command::Render:
      return Render(o, dialogs, err);
    case Command::Stats:
      return Stats(o, dialogs, out);
    case Command::Csv:
      return CsvCommand(o, dialogs, out);
    case Command::GridTime:
      return GridTimeCommand(o, dialogs, out);
    case Command::Quality:
      return QualityCommand(o, dialogs, out);
    case Command::Events:
      return EventsCommand(o, dialogs, out);
    case Command::Overview:
      return OverviewCommand(o, dialogs);
    case Command::Enf:
      return EnfCommand(o, dialogs, out);
    case Command::None:
      break;
  }
  return kExitUsage;
}

}  // namespace cli
