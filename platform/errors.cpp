#include "platform/errors.h"

namespace plat {

namespace {
std::string ReplaceFirst(const char* pattern, const char* token, const std::string& arg) {
  std::string text = pattern;
  auto at = text.find(token);
  if (at != std::string::npos) text.replace(at, 2, arg);
  return text;
}
}  // namespace

std::string FormatMessage(const char* pattern, const std::string& arg) {
  return ReplaceFirst(pattern, "%s", arg);
}

std::string FormatMessage(const char* pattern, long long arg) {
  return ReplaceFirst(pattern, "%d", std::to_string(arg));
}

std::string EInOutError::MessageFor(int code) {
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

void ThrowConvert(const char* pattern, const std::string& text) {
  // The text may come from a file; a NUL in it would end the message wherever it is
  // shown, so it is shown as "\0".
  std::string visible;
  for (char c : text) visible += c == '\0' ? std::string("\\0") : std::string(1, c);
  throw EConvertError(FormatMessage(pattern, visible));
}

}  // namespace plat
