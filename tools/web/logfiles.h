// The logs of the recorder's folder as the page serves them: only names of the log
// pattern, only regular files directly in that folder; and what is made of a log (its
// image, its stats row, its CSV) exactly as tavrolin-tool makes it, kept until the file
// changes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace web {

// "NetzLog_yyyymmdd_hhmmss.txt", or with "_N" before ".txt" (a second log in a second).
bool IsLogName(const std::string& name);

class LogFolder {
 public:
  explicit LogFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}
  // The names of its logs, in the order of their names (their start).
  std::vector<std::string> Names() const;
  // The log's path: only for a log name that is a regular file (not a link) in the folder.
  std::optional<std::filesystem::path> Find(const std::string& name) const;

 private:
  std::filesystem::path folder_;
};

class LogProducts {
 public:
  // The PNG that "tavrolin-tool render LOG" writes; nullptr with `error` set when the
  // log gives no chart.
  std::shared_ptr<const std::string> Image(const std::filesystem::path& log, std::string& error);
  // The image when one of the file as it is now is kept, else nullptr.
  std::shared_ptr<const std::string> KeptImage(const std::filesystem::path& log);
  // What "tavrolin-tool csv LOG" prints; false with `error` when the log cannot be read.
  bool Csv(const std::filesystem::path& log, std::string& text, std::string& error);

 private:
  struct Version {
    uintmax_t size = 0;
    std::filesystem::file_time_type written;
    bool operator==(const Version& o) const { return size == o.size && written == o.written; }
  };
  static std::optional<Version> VersionOf(const std::filesystem::path& log);

  struct Chart {
    Version version;
    std::shared_ptr<const std::string> png;
    std::string error;
  };
  std::mutex mutex_;     // the caches
  std::mutex renderer_;  // one chart at a time: drawing is the costly part
  std::map<std::string, Chart> images_;
};

}  // namespace web
