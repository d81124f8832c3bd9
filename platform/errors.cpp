/*
 * Builds error texts in German or, once switched, in English. For patterns, the German text is
 * itself the key: it is looked up in a table, and only then is the argument filled in. I/O errors
 * are chosen by code instead. One flag holds the language and is read as each text is built, so a
 * text already built keeps its language.
 */
#include "platform/errors.h"

#include <cstring>

namespace plat {

namespace {
std::string ReplaceFirst(const char* pattern, const char* token, const std::string& arg) {
  std::string text = pattern;
  auto at = text.find(token);
  // Both tokens, "%s" and "%d", are two characters long. The argument is inserted after the
  // search, so a "%s" inside it stays as it is; a pattern without the token comes back without the
  // argument.
  if (at != std::string::npos) text.replace(at, 2, arg);
  return text;
}
}  // namespace

namespace {

bool gEnglish = false;

struct Translation {
  const char* german;
  const char* english;
};

// Each pair needs the same placeholder on both sides, because filling in follows translation.
const Translation kEnglish[] = {
    {msg::kInvalidInteger, "'%s' is not a valid integer value"},
    {msg::kInvalidDate, "'%s' is not a valid date"},
    {msg::kInvalidTime, "'%s' is not a valid time"},
    {msg::kInvalidFloat, "'%s' is not a valid floating point value"},
    {msg::kDateEncode, "Invalid argument to date encode"},
    {msg::kTimeEncode, "Invalid argument to time encode"},
    {msg::kRangeError, "Range check error"},
    {msg::kIntOverflow, "Integer overflow"},
    {msg::kZeroDivide, "Floating point division by zero"},
    {msg::kInvalidOp, "Invalid floating point operation"},
    {msg::kOverflow, "Floating point overflow"},
    {msg::kFCreateError, "Cannot create file %s"},
    {msg::kWriteError, "Stream write error"},
    {msg::kIniWriteError, "Unable to write to %s"},
    {msg::kIniNotRegular, "Unable to write to %s (not a regular file)"},
};

std::string EnglishMessageFor(int code) {
  switch (code) {
    case io::kFileNotFound:
      return "File not found";
    case io::kPathNotFound:
      return "Invalid file name";
    case io::kTooManyOpenFiles:
      return "Too many open files";
    case io::kAccessDenied:
      return "Access denied";
    case io::kFileExists:
      return "File exists";
    case io::kReadBeyondEnd:
      return "Read beyond end of file";
    case io::kDiskFull:
      return "Disk full";
    case io::kFileNotOpen:
      return "File not open";
    case io::kNotOpenForInput:
      return "File not open for input";
    case io::kNotOpenForOutput:
      return "File not open for output";
    case io::kInvalidNumericInput:
      return "Invalid numeric input";
    default:
      // This pattern is no key in the table, so it passes through unchanged: an unlisted code 42
      // gives "I/O error 42".
      return FormatMessage("I/O error %d", code);
  }
}

}  // namespace

void UseEnglishMessages(bool english) {
  gEnglish = english;
}

bool EnglishMessages() {
  return gEnglish;
}

// Compares text, not addresses, so an equal pattern from elsewhere matches too. One without an
// entry is returned as it came, even in English mode.
const char* Localized(const char* pattern) {
  if (gEnglish)
    for (const Translation& t : kEnglish)
      if (std::strcmp(t.german, pattern) == 0) return t.english;
  return pattern;
}

std::string FormatMessage(const char* pattern, const std::string& arg) {
  return ReplaceFirst(Localized(pattern), "%s", arg);
}

std::string FormatMessage(const char* pattern, long long arg) {
  return ReplaceFirst(Localized(pattern), "%d", std::to_string(arg));
}

std::string EInOutError::MessageFor(int code, const std::string& reason) {
  // A given reason replaces the text only in English; the German text depends on the code alone.
  if (gEnglish) return reason.empty() ? EnglishMessageFor(code) : reason;
  switch (code) {
    case io::kFileNotFound:
      return "Datei nicht gefunden";
    case io::kPathNotFound:
      return "Ungültiger Dateiname";
    case io::kTooManyOpenFiles:
      return "Zu viele geöffnete Dateien";
    case io::kAccessDenied:
      return "Dateizugriff verweigert";
    case io::kReadBeyondEnd:
      return "Versuch hinter dem Dateiende zu lesen";
    case io::kDiskFull:
      return "Zu wenig Speicherplatz";
    case io::kInvalidNumericInput:
      return "Ungültige numerische Eingabe";
    default:
      return FormatMessage("E/A-Fehler %d", code);
  }
}

// Always ends in a throw. StrToDate and StrToTime rely on this, as a failed scan may leave their
// fields unset.
void ThrowConvert(const char* pattern, const std::string& text) {
  // The text may come from a file; a NUL in it would end the message wherever it is
  // shown, so it is shown as "\0".
  std::string visible;
  for (char c : text) visible += c == '\0' ? std::string("\\0") : std::string(1, c);
  throw EConvertError(FormatMessage(pattern, visible));
}

}  // namespace plat
