#include "platform/errors.h"

#include <cerrno>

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

int io::FromErrno(int err) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EIO:
      return kGeneralFailure;
    default:
      // Keep the system's number, unless it would read as one of the numbers above.
      if ((err >= 2 && err <= 5) || (err >= 100 && err <= 106)) return kGeneralFailure;
      return err;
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
