// Settings files of the common INI form, with the private-profile behaviour: sections
// and keys are matched without regard to case; writing a key replaces its line in
// place or appends it to its section (creating the section at the end, and the file);
// every other line stays as it was, byte for byte. Each write goes to the file at once.
//
// Lines end at LF, CR LF or a CR alone. A file that starts with the UTF-16LE byte-order
// mark is read as UTF-16LE and written back so; any other file is taken byte for byte.
//
// Reading: the file is read anew for every value; a missing or unreadable file gives
// the defaults, and so does a path that is no regular file (a FIFO, a device, a folder),
// which is not even opened. Values lose the blanks around them and, as the Windows
// functions do, a matching pair of double or single quotes around them. The first
// section of a name and the first key of a name in it count. Lines starting with ";"
// are comments.
//
// Writing: lines are written "Key=Value" without blanks. A replaced key keeps the
// spelling of its name in the file. A new key goes after the last key line of its
// section. A new file gets CR LF line ends; an existing one gets the line end of its
// first line. The file is rewritten in place (no temporary file), so its links, owner
// and permissions stay as they were and a writable file in a read-only folder can still
// be written.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

class IniFile {
 public:
  explicit IniFile(std::string path);
  const std::string& FileName() const { return path_; }

  // The value text with blanks around it removed; `def` when the key is missing.
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def) const;
  // Decimal text (blanks before it and a sign allowed) or hexadecimal after "$" or "0x";
  // anything else gives `def`.
  int32_t ReadInteger(const std::string& section, const std::string& key, int32_t def) const;
  // An integer: non-zero is true; text that is no number gives `def`.
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;
  // A number in the current decimal notation; missing, empty or other text gives `def`.
  double ReadFloat(const std::string& section, const std::string& key, double def) const;

  // Each raises EIniFileException ("nach %s kann nicht geschrieben werden", with
  // FileName()) on failure. A file that exists but cannot be read is not overwritten,
  // and a path that is no regular file is refused with the reason added to the message.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int32_t value);
  void WriteBool(const std::string& section, const std::string& key, bool value);
  // General form with 15 significant digits in the current decimal notation; more (up
  // to 17) only where 15 would round beyond the double range, so that the text reads back.
  void WriteFloat(const std::string& section, const std::string& key, double value);

 private:
  std::string path_;
};

}  // namespace plat
