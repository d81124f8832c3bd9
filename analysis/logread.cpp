#include "analysis/logread.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/errors.h"
#include "platform/fileinfo.h"
#include "platform/numtext.h"
#include "platform/system.h"
#include "platform/textfile.h"
#include "replay/logreplay.h"

namespace analysis {

namespace {

constexpr size_t kBlock = 256 * 1024;
constexpr size_t kHeaderBlock = 4096;  // the first line is all a start needs

struct Span {
  char* data;
  size_t size;
};
constexpr int64_t kUnixEpochDay = 25569;  // 1970-01-01 as a date-time value

// The file's bytes block by block, for reading only; closed when done with.
class InputFile {
 public:
  explicit InputFile(const std::string& name) {
    // A FIFO would wait for a writer, a device may never end: as a replay, regular files only.
    const plat::FileKind kind = plat::KindOfFile(name);
    if (!CanBeReplayed(kind)) throw plat::Exception(NotReplayableMessage(name, kind));
    if (const int code = plat::sys::Open(name, plat::sys::OpenMode::Read, file_))
      throw plat::EInOutError(code, plat::io::LastSystemReason());
  }
  ~InputFile() { plat::sys::Close(file_); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Up to `size` bytes; 0 at the end.
  size_t Read(char* into, size_t size) {
    size_t got = 0;
    if (const int code = plat::sys::Read(file_, into, size, got))
      throw plat::EInOutError(code, plat::io::LastSystemReason());
    return got;
  }

 private:
  plat::sys::FileHandle file_ = plat::sys::kNoFile;
};

// Calls line(begin, end, length) for each line, trimmed, until it returns false: `length`
// is the trimmed line's, [begin, end) its first kKeptLineBytes at most, so that a line
// without end costs no more memory than that. A line of five digits right before its CR
// (nearly every line of a log) goes to digits(period) instead, without being looked for
// and trimmed. A line ends at a CR, and an LF right after the CR belongs to the line end,
// as a replay reads.
template <class Line, class Digits>
void ForEachLine(const std::string& name, Line line, Digits digits, size_t blockSize = kBlock) {
  InputFile file(name);
  // One block per thread for all the files it reads: a fresh one would cost its page
  // faults each time.
  thread_local std::vector<char> buffer(kBlock);
  const Span block{buffer.data(), std::min(blockSize, buffer.size())};
  plat::LineStart carry(kKeptLineBytes);  // a line that goes on in the next block
  bool carrying = false;
  bool skipLf = false;  // the last block ended with a CR
  auto trimmed = [&](const char* b, const char* e) {
    while (b < e && static_cast<unsigned char>(*b) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(e[-1]) <= 32) --e;
    const size_t length = size_t(e - b);
    return line(b, b + std::min(length, kKeptLineBytes), length);
  };
  auto carried = [&] {
    const std::string start = carry.Text();
    const size_t length = carry.Length();
    carry.Clear();
    carrying = false;
    return line(start.data(), start.data() + start.size(), length);
  };
  for (size_t got; (got = file.Read(block.data, block.size)) > 0;) {
    const char* p = block.data;
    const char* end = p + got;
    if (skipLf && *p == '\n') ++p;
    skipLf = false;
    while (p < end) {
      if (!carrying && end - p >= 7 && p[5] == '\r') {
        const unsigned d0 = unsigned(p[0] - '0'), d1 = unsigned(p[1] - '0'),
                       d2 = unsigned(p[2] - '0'), d3 = unsigned(p[3] - '0'),
                       d4 = unsigned(p[4] - '0');
        if ((d0 | d1 | d2 | d3 | d4) <= 9) {
          const bool go = digits(int32_t(d0 * 10000 + d1 * 1000 + d2 * 100 + d3 * 10 + d4));
          if (!go) return;
          p += p[6] == '\n' ? 7 : 6;
          continue;
        }
      }
      const char* cr = static_cast<const char*>(std::memchr(p, '\r', size_t(end - p)));
      if (!cr) {
        carry.Add(p, end);
        carrying = true;
        break;
      }
      bool go;
      if (!carrying) {
        go = trimmed(p, cr);
      } else {
        carry.Add(p, cr);
        go = carried();
      }
      if (!go) return;
      p = cr + 1;
      if (p == end)
        skipLf = true;
      else if (*p == '\n')
        ++p;
    }
  }
  if (carrying) carried();
}

}  // namespace

std::string MoreMessagesText(size_t count) {
  return std::to_string(count) + " more messages about this log are not shown";
}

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

void ScanLines(const std::string& file,
               const std::function<bool(const char*, const char*, size_t)>& line,
               const std::function<bool(int32_t)>& digits) {
  ForEachLine(file, line, digits);
}

int64_t LocalSecondsOf(const std::string& date, const std::string& time) {
  const plat::TDateTime day = plat::StrToDate(date);
  int h, m, s, ms;
  plat::DecodeTime(plat::StrToTime(time), h, m, s, ms);
  return (int64_t(std::floor(day)) - kUnixEpochDay) * kSecondsPerDay + h * 3600 + m * 60 + s;
}

int64_t ReadLocalStart(const std::string& file, const std::optional<GivenStart>& given) {
  std::string first;
  bool done = false;
  ForEachLine(
      file,
      [&](const char* b, const char* e, size_t) {
        if (!done) first.assign(b, e);
        done = true;
        return false;
      },
      [&](int32_t period) {
        // Five digits: no header. Read no further.
        if (!done) first = std::to_string(period);
        done = true;
        return false;
      },
      kHeaderBlock);
  if (IsHeaderLine(first)) return LocalSecondsOf(first.substr(0, 10), first.substr(11, 8));
  if (!given) throw plat::Exception(kNoStartText);
  return LocalSecondsOf(given->date, given->time);
}

LogValues ReadLogValues(const std::string& file, int64_t start, std::vector<int32_t> room) {
  LogValues log;
  log.file = file;
  log.start = start;
  log.periods = std::move(room);
  log.periods.clear();
  log.periods.reserve(90000);  // a day's log, without growing
  int32_t lineNo = 0;
  ForEachLine(
      file,
      [&](const char* b, const char* e, size_t length) {
        ++lineNo;
        if (lineNo == 1 && length == 19 && IsHeaderLine(std::string(b, e))) return true;
        if (length != 5) {
          if (log.Reporting())
            log.reports.push_back(LineErrorMessage(lineNo, std::string(b, e), length));
          return true;
        }
        const int32_t period = PeriodOfLine(b);
        if (period == 0 && log.Reporting())
          log.reports.push_back(LineErrorMessage(lineNo, std::string(b, e)) +
                                " is no period above 0");
        log.periods.push_back(period);
        return true;
      },
      [&](int32_t period) {
        ++lineNo;
        log.periods.push_back(period);
        if (period == 0 && log.Reporting())
          log.reports.push_back(LineErrorMessage(lineNo, "00000") + " is no period above 0");
        return true;
      });
  return log;
}

}  // namespace analysis
