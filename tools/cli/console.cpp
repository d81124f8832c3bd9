/*
 * Answers for a run with nobody at the keyboard: the start time comes from the stored option, and
 * a message passes through OneLine, gains the current file as a prefix, and goes to one of two
 * places. A caller's vector receives it unescaped; the error stream receives it after Printable.
 */
#include "tools/cli/console.h"

#include "platform/errors.h"

namespace cli {

void GivenStartTime::AskStartTime(std::string& date, std::string& time) {
  if (!start_) throw plat::Exception(kNoStartMessage);
  date = start_->date;
  time = start_->time;
}

std::string OneLine(const std::string& text) {
  std::string out;
  bool inBreak = false;
  for (char c : text) {
    const bool lineEnd = c == '\n' || c == '\r';
    // Only the first line end of a run can add a blank, so "a\r\n\r\nb" gives "a b"; leading line
    // ends vanish, a trailing one leaves a blank.
    if (lineEnd && !inBreak && !out.empty() && out.back() != ' ') out += ' ';
    if (!lineEnd) out += c;
    inBreak = lineEnd;
  }
  return out;
}

namespace {

// The length of the UTF-8 sequence at `p` (before `end`) of a character that is no C1
// control, or 0.
size_t PrintableSequence(const unsigned char* p, const unsigned char* end) {
  const unsigned char c = *p;
  const size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  // Refuses a sequence cut off by the end of the text before the loop below reads its missing
  // bytes.
  if (n == 0 || size_t(end - p) < n) return 0;
  for (size_t i = 1; i < n; ++i)
    if ((p[i] & 0xC0) != 0x80) return 0;
  if (c == 0xC2 && p[1] < 0xA0) return 0;   // U+0080 .. U+009F
  if (c == 0xE0 && p[1] < 0xA0) return 0;   // overlong
  if (c == 0xED && p[1] >= 0xA0) return 0;  // surrogates
  if (c == 0xF0 && p[1] < 0x90) return 0;   // overlong
  if (c == 0xF4 && p[1] >= 0x90) return 0;  // beyond U+10FFFF
  return n;
}

}  // namespace

std::string Printable(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    if (*p >= 0x20 && *p < 0x7F) {
      out += char(*p++);
      continue;
    }
    if (const size_t n = *p >= 0x80 ? PrintableSequence(p, end) : 0) {
      out.append(reinterpret_cast<const char*>(p), n);
      p += n;
      continue;
    }
    // One byte is escaped per pass and decoding restarts at the next: ESC becomes \x1b.
    out += "\\x";
    out += kHex[*p >> 4];
    out += kHex[*p & 15];
    ++p;
  }
  return out;
}

void StderrDialogs::ShowMessage(const std::string& text) {
  std::string line = (file_.empty() ? "" : file_ + ": ") + OneLine(text);
  if (lines_) {
    lines_->push_back(std::move(line));
    return;
  }
  // The newline is added after Printable, which would otherwise write it as \x0a.
  line = Printable(line) + '\n';  // a terminal's, which would obey its commands
  std::fwrite(line.data(), 1, line.size(), err_);
}

bool StderrDialogs::Confirm(const std::string&, const std::string& text) {
  ShowMessage(text);
  return false;
}

}  // namespace cli
