#include "platform/inifile.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/fileinfo.h"
#include "platform/numtext.h"
#include "platform/system.h"

namespace plat {

namespace {

struct Line {
  std::string text;
  std::string end;  // "\r\n", "\n" or "" for a last line without a line end
};

// A line ends at LF, at CR LF and at a CR alone, as the Windows functions read them.
std::vector<Line> SplitLines(const std::string& content) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start < content.size()) {
    size_t stop = content.find_first_of("\r\n", start);
    if (stop == std::string::npos) {
      lines.push_back({content.substr(start), ""});
      break;
    }
    size_t next = stop + 1;
    if (content[stop] == '\r' && next < content.size() && content[next] == '\n') ++next;
    lines.push_back({content.substr(start, stop - start), content.substr(stop, next - stop)});
    start = next;
  }
  return lines;
}

std::string JoinLines(const std::vector<Line>& lines) {
  std::string out;
  for (const auto& line : lines) out += line.text + line.end;
  return out;
}

// The line end of the file's first line; CR LF for a file that has none yet.
std::string LineEndOf(const std::vector<Line>& lines) {
  return lines.empty() || lines[0].end.empty() ? "\r\n" : lines[0].end;
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x != y && !(x < 128 && y < 128 && std::tolower(x) == std::tolower(y))) return false;
  }
  return true;
}

bool IsSection(const std::string& text, std::string& name) {
  std::string t = Trim(text);
  if (t.empty() || t[0] != '[') return false;
  name = Trim(t.substr(1, t.find(']') - 1));
  return true;
}

// A key line: a name before "=", not a comment.
bool IsKey(const std::string& text, std::string& name) {
  std::string t = Trim(text);
  size_t eq = t.find('=');
  if (t.empty() || t[0] == ';' || eq == std::string::npos) return false;
  name = Trim(t.substr(0, eq));
  return true;
}

std::string ValueOf(const std::string& text) {
  std::string v = Trim(text.substr(text.find('=') + 1));
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
    v = v.substr(1, v.size() - 2);
  return v;
}

struct Place {
  int section = -1;  // line of the section header
  int last = -1;     // the section's last key line, or its header
  int key = -1;      // the key's line
};

Place Find(const std::vector<Line>& lines, const std::string& section, const std::string& key) {
  Place p;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string name;
    if (IsSection(lines[i].text, name)) {
      if (p.section >= 0) break;
      if (SameName(name, section)) p.section = p.last = static_cast<int>(i);
    } else if (p.section >= 0 && IsKey(lines[i].text, name)) {
      p.last = static_cast<int>(i);
      if (SameName(name, key)) {
        p.key = p.last;
        break;
      }
    }
  }
  return p;
}

// Whole file; false when it cannot be read. A missing file reads as empty with `missing`.
bool Load(const std::string& path, std::string& content, bool& missing) {
  content.clear();
  missing = false;
  sys::FileHandle file = sys::kNoFile;
  if (int code = sys::Open(path, sys::OpenMode::Read, file)) {
    missing = code == io::kFileNotFound;
    return false;
  }
  char buf[4096];
  size_t n = 0;
  int code;
  while ((code = sys::Read(file, buf, sizeof buf, n)) == 0 && n > 0) content.append(buf, n);
  sys::Close(file);
  return code == 0;
}

// Rewrites the file in place: new content from the start, then cut to its length.
bool Store(const std::string& path, const std::string& content) {
  sys::FileHandle file = sys::kNoFile;
  if (sys::Open(path, sys::OpenMode::Update, file) != 0) return false;
  size_t done = 0;
  bool ok = true;
  while (ok && done < content.size()) {
    size_t n = 0;
    ok = sys::Write(file, content.data() + done, content.size() - done, n) == 0;
    done += n;
  }
  ok = ok && sys::Truncate(file, content.size()) == 0;
  return sys::Close(file) == 0 && ok;
}

// The text of a settings file: its bytes as they are, or UTF-16LE after a byte-order
// mark (as some Windows editors save it), held as UTF-8 and written back as it came.
struct Encoding {
  bool utf16 = false;
  std::string tail;  // an odd last byte of a UTF-16 file, kept as it was
};

const std::string kUtf16Mark = "\xFF\xFE";

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
    return;
  }
  const uint8_t lead[] = {0, 0xC0, 0xE0, 0xF0};
  const int more = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
  out += static_cast<char>(lead[more] | (c >> (6 * more)));
  for (int i = more - 1; i >= 0; --i) out += static_cast<char>(0x80 | ((c >> (6 * i)) & 0x3F));
}

// One UTF-8 sequence at `i`, which moves past it. A lone surrogate's own three bytes
// count as that surrogate; a byte that starts no sequence is a Latin-1 character.
uint32_t NextCodePoint(const std::string& s, size_t& i) {
  const uint8_t lead = static_cast<uint8_t>(s[i++]);
  const int more = lead >= 0xF8 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
  uint32_t c = lead & (0x3F >> more);
  size_t j = i;
  for (int k = 0; k < more; ++k, ++j) {
    if (j >= s.size() || (static_cast<uint8_t>(s[j]) & 0xC0) != 0x80) return lead;
    c = c << 6 | (static_cast<uint8_t>(s[j]) & 0x3F);
  }
  if (more == 0 || c < least[more] || c > 0x10FFFF) return lead;
  i = j;
  return c;
}

// Lone surrogates are kept as they are, so that every file comes back byte for byte.
std::string Decode(const std::string& raw, Encoding& enc) {
  enc = {};
  if (raw.compare(0, kUtf16Mark.size(), kUtf16Mark) != 0) return raw;
  enc.utf16 = true;
  auto unit = [&raw](size_t i) {
    return static_cast<uint32_t>(static_cast<uint8_t>(raw[i]) | static_cast<uint8_t>(raw[i + 1])
                                                                    << 8);
  };
  std::string text;
  size_t i = kUtf16Mark.size();
  for (; i + 1 < raw.size(); i += 2) {
    uint32_t c = unit(i);
    const bool pair = c >= 0xD800 && c < 0xDC00 && i + 3 < raw.size() && unit(i + 2) >= 0xDC00 &&
                      unit(i + 2) < 0xE000;
    if (pair) {
      i += 2;
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i) - 0xDC00);
    }
    AppendUtf8(text, c);
  }
  enc.tail = raw.substr(i);
  return text;
}

std::string Encode(const std::string& text, const Encoding& enc) {
  if (!enc.utf16) return text;
  std::string out = kUtf16Mark;
  auto put = [&out](uint32_t unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  };
  for (size_t i = 0; i < text.size();) {
    const uint32_t c = NextCodePoint(text, i);
    if (c < 0x10000) {
      put(c);
    } else {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out + enc.tail;
}

enum class Found { Text, Missing, NotRegular, Unreadable };

Found ReadText(const std::string& path, std::string& text, Encoding& enc) {
  text.clear();
  enc = {};
  // A FIFO would block the open until some writer came, a device would take what is
  // written, and a folder cannot be read: such a path reads as a missing file, and
  // writing it is refused.
  const FileKind kind = KindOfFile(path);
  if (kind != FileKind::Regular && kind != FileKind::Missing) return Found::NotRegular;
  std::string raw;
  bool missing;
  if (!Load(path, raw, missing)) return missing ? Found::Missing : Found::Unreadable;
  text = Decode(raw, enc);
  return Found::Text;
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& def) const {
  std::string content;
  Encoding enc;
  if (ReadText(path_, content, enc) != Found::Text) return def;
  auto lines = SplitLines(content);
  Place p = Find(lines, section, key);
  return p.key >= 0 ? ValueOf(lines[p.key].text) : def;
}

int32_t IniFile::ReadInteger(const std::string& section, const std::string& key,
                             int32_t def) const {
  int32_t value;
  return TryStrToInt(ReadString(section, key, ""), value) ? value : def;
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::ReadFloat(const std::string& section, const std::string& key, double def) const {
  std::string text = ReadString(section, key, "");
  double value;
  return !text.empty() && TryTextToFloat(text, value) ? value : def;
}

void IniFile::WriteString(const std::string& section, const std::string& key,
                          const std::string& value) {
  std::string content;
  Encoding enc;
  switch (ReadText(path_, content, enc)) {
    case Found::NotRegular:
      throw EIniFileException(path_, msg::kIniNotRegular);
    case Found::Unreadable:  // never replace a file whose other lines could not be read
      throw EIniFileException(path_);
    default:
      break;
  }
  auto lines = SplitLines(content);
  std::string end = LineEndOf(lines);
  Place p = Find(lines, section, key);
  if (p.key >= 0) {
    std::string name;
    IsKey(lines[p.key].text, name);
    lines[p.key].text = name + "=" + value;
  } else {
    int after = p.section >= 0 ? p.last : static_cast<int>(lines.size()) - 1;
    if (after >= 0 && lines[after].end.empty()) lines[after].end = end;
    std::vector<Line> added;
    if (p.section < 0) added.push_back({"[" + section + "]", end});
    added.push_back({key + "=" + value, end});
    lines.insert(lines.begin() + (after + 1), added.begin(), added.end());
  }
  if (!Store(path_, Encode(JoinLines(lines), enc))) throw EIniFileException(path_);
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

// Near the ends of the double range the 15-digit text can round beyond it
// (-1.7976931348623157e308 becomes -1.79769313486232E308) and would not read again: such
// a value gets the digits it needs, at most 17, with which every double reads back.
void IniFile::WriteFloat(const std::string& section, const std::string& key, double value) {
  std::string text = FormatGeneral(value, 15);
  double back;
  for (int digits = 16; digits <= 17 && std::isfinite(value) && !TryTextToFloat(text, back);
       ++digits)
    text = FormatGeneral(value, digits);
  WriteString(section, key, text);
}

}  // namespace plat
