#include "analysis/logread.h"

#include <cmath>
#include <cstring>

#include "platform/errors.h"
#include "platform/fileinfo.h"
#include "platform/numtext.h"
#include "platform/system.h"
#include "replay/logreplay.h"

namespace analysis {

namespace {

constexpr size_t kBlock = 256 * 1024;
constexpr int64_t kUnixEpochDay = 25569;  // 1970-01-01 as a date-time value

// The file's bytes block by block, for reading only; closed when done with.
class InputFile {
 public:
  explicit InputFile(const std::string& name) {
    // A FIFO would wait for a writer, a device may never end: as a replay, regular files only.
    const plat::FileKind kind = plat::KindOfFile(name);
    if (!CanBeReplayed(kind)) throw plat::Exception(NotReplayableMessage(name, kind));
    if (const int code = plat::sys::Open(name, plat::sys::OpenMode::Read, file_))
      throw plat::EInOutError(code);
  }
  ~InputFile() { plat::sys::Close(file_); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Up to `size` bytes; 0 at the end.
  size_t Read(char* into, size_t size) {
    size_t got = 0;
    if (const int code = plat::sys::Read(file_, into, size, got)) throw plat::EInOutError(code);
    return got;
  }

 private:
  plat::sys::FileHandle file_ = plat::sys::kNoFile;
};

// Calls line(begin, end) for each line, trimmed, until it returns false. A line ends at a
// CR, and an LF right after the CR belongs to the line end, as a replay reads.
template <class Line>
void ForEachLine(const std::string& name, Line line) {
  InputFile file(name);
  std::vector<char> block(kBlock);
  std::string carry;    // the start of a line that goes on in the next block
  bool skipLf = false;  // the last block ended with a CR
  auto trimmed = [&](const char* b, const char* e) {
    while (b < e && static_cast<unsigned char>(*b) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(e[-1]) <= 32) --e;
    return line(b, e);
  };
  for (size_t got; (got = file.Read(block.data(), block.size())) > 0;) {
    const char* p = block.data();
    const char* end = p + got;
    if (skipLf && *p == '\n') ++p;
    skipLf = false;
    while (p < end) {
      const char* cr = static_cast<const char*>(std::memchr(p, '\r', size_t(end - p)));
      if (!cr) {
        carry.append(p, end);
        break;
      }
      bool go;
      if (carry.empty()) {
        go = trimmed(p, cr);
      } else {
        carry.append(p, cr);
        go = trimmed(carry.data(), carry.data() + carry.size());
        carry.clear();
      }
      if (!go) return;
      p = cr + 1;
      if (p == end)
        skipLf = true;
      else if (*p == '\n')
        ++p;
    }
  }
  if (!carry.empty()) trimmed(carry.data(), carry.data() + carry.size());
}

}  // namespace

int32_t PeriodOfLine(const char* text) {
  int32_t period = 0;
  for (int i = 0; i < 5; ++i) {
    const unsigned digit = unsigned(text[i]) - '0';
    if (digit > 9) {  // a sign or the like: as the program converts it
      int32_t value = 0;
      return plat::TryStrToInt(std::string(text, 5), value) && value > 0 ? value : 0;
    }
    period = period * 10 + int32_t(digit);
  }
  return period;
}

int64_t LocalSecondsOf(const std::string& date, const std::string& time) {
  const plat::TDateTime day = plat::StrToDate(date);
  int h, m, s, ms;
  plat::DecodeTime(plat::StrToTime(time), h, m, s, ms);
  return (int64_t(std::floor(day)) - kUnixEpochDay) * kSecondsPerDay + h * 3600 + m * 60 + s;
}

int64_t ReadLocalStart(const std::string& file, const std::optional<GivenStart>& given) {
  std::string first;
  ForEachLine(file, [&](const char* b, const char* e) {
    first.assign(b, e);
    return false;
  });
  if (IsHeaderLine(first)) return LocalSecondsOf(first.substr(0, 10), first.substr(11, 8));
  if (!given) throw plat::Exception(kNoStartText);
  return LocalSecondsOf(given->date, given->time);
}

LogValues ReadLogValues(const std::string& file, int64_t start) {
  LogValues log;
  log.file = file;
  log.start = start;
  log.periods.reserve(90000);  // a day's log, without growing
  int32_t lineNo = 0;
  ForEachLine(file, [&](const char* b, const char* e) {
    ++lineNo;
    const size_t length = size_t(e - b);
    if (lineNo == 1 && IsHeaderLine(std::string(b, e))) return true;
    if (length != 5) {
      log.reports.push_back(LineErrorMessage(lineNo, std::string(b, e)));
      return true;
    }
    const int32_t period = PeriodOfLine(b);
    if (period == 0)
      log.reports.push_back(LineErrorMessage(lineNo, std::string(b, e)) + " is no period above 0");
    log.periods.push_back(period);
    return true;
  });
  return log;
}

}  // namespace analysis
