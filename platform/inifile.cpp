#include "platform/inifile.h"

#include <cctype>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/numtext.h"
#include "platform/system.h"

namespace plat {

namespace {

struct Line {
  std::string text;
  std::string end;  // "\r\n", "\n" or "" for a last line without a line end
};

std::vector<Line> SplitLines(const std::string& content) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start < content.size()) {
    size_t lf = content.find('\n', start);
    if (lf == std::string::npos) {
      lines.push_back({content.substr(start), ""});
      break;
    }
    size_t stop = lf > start && content[lf - 1] == '\r' ? lf - 1 : lf;
    lines.push_back({content.substr(start, stop - start), content.substr(stop, lf + 1 - stop)});
    start = lf + 1;
  }
  return lines;
}

std::string JoinLines(const std::vector<Line>& lines) {
  std::string out;
  for (const auto& line : lines) out += line.text + line.end;
  return out;
}

// The line end of the file's first line; CR LF for a file that has none yet.
std::string LineEndOf(const std::string& content) {
  size_t lf = content.find('\n');
  return lf != std::string::npos && (lf == 0 || content[lf - 1] != '\r') ? "\n" : "\r\n";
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

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& def) const {
  std::string content;
  bool missing;
  if (!Load(path_, content, missing)) return def;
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
  bool missing;
  // Never replace a file whose other lines could not be read.
  if (!Load(path_, content, missing) && !missing) throw EIniFileException(path_);
  std::string end = LineEndOf(content);
  auto lines = SplitLines(content);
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
  if (!Store(path_, JoinLines(lines))) throw EIniFileException(path_);
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void IniFile::WriteFloat(const std::string& section, const std::string& key, double value) {
  WriteString(section, key, FormatGeneral(value, 15));
}

}  // namespace plat
