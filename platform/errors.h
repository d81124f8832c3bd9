// Errors of the run time. Every failure is an exception; the handler boundary shows
// its message in a box (see app/handlerguard.h). The program's messages of the run time
// are German, as its users know them; the texts are kept here in one place.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

// <windows.h> makes FormatMessage a macro for FormatMessageA or FormatMessageW; here it
// is our own name.
#ifdef FormatMessage
#undef FormatMessage
#endif

namespace plat {

namespace msg {
inline constexpr const char* kInvalidInteger = "'%s' ist kein gültiger Integerwert";
inline constexpr const char* kInvalidDate = "'%s' ist kein gültiges Datum";
inline constexpr const char* kInvalidTime = "'%s' ist keine gültige Uhrzeit";
inline constexpr const char* kInvalidFloat = "'%s' ist kein gültiger Gleitkommawert";
inline constexpr const char* kDateEncode = "Ungültiges Argument für Datumscodierung";
inline constexpr const char* kTimeEncode = "Ungültiges Argument für Zeitcodierung";
inline constexpr const char* kRangeError = "Fehler bei Bereichsprüfung";
inline constexpr const char* kIntOverflow = "Integerüberlauf";
inline constexpr const char* kZeroDivide = "Gleitkommadivision durch Null";
inline constexpr const char* kInvalidOp = "Ungültige Gleitkommaoperation";
inline constexpr const char* kOverflow = "Gleitkommaüberlauf";
inline constexpr const char* kFCreateError = "Datei %s kann nicht erstellt werden";
inline constexpr const char* kWriteError = "Stream-Write-Fehler";
inline constexpr const char* kIniWriteError = "nach %s kann nicht geschrieben werden";
inline constexpr const char* kIniNotRegular =
    "nach %s kann nicht geschrieben werden (keine reguläre Datei)";
}  // namespace msg

// The messages of the run time are German, as the window's users know them; a program
// for the command line speaks English throughout and calls this once at its start,
// before other threads run.
void UseEnglishMessages(bool english = true);
bool EnglishMessages();
// `pattern` (one of msg::) in the language of the messages.
const char* Localized(const char* pattern);

// Replaces the first %s or %d of a message pattern.
std::string FormatMessage(const char* pattern, const std::string& arg);
std::string FormatMessage(const char* pattern, long long arg);

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

class EConvertError : public Exception {
  using Exception::Exception;
};
class ERangeError : public Exception {
 public:
  ERangeError() : Exception(Localized(msg::kRangeError)) {}
};
class EIntOverflow : public Exception {
 public:
  EIntOverflow() : Exception(Localized(msg::kIntOverflow)) {}
};
class EZeroDivide : public Exception {
 public:
  EZeroDivide() : Exception(Localized(msg::kZeroDivide)) {}
};
class EInvalidOp : public Exception {
 public:
  EInvalidOp() : Exception(Localized(msg::kInvalidOp)) {}
};
class EOverflow : public Exception {
 public:
  EOverflow() : Exception(Localized(msg::kOverflow)) {}
};
class EFCreateError : public Exception {
 public:
  explicit EFCreateError(const std::string& fileName)
      : Exception(FormatMessage(msg::kFCreateError, fileName)) {}
};
// A write that failed; `Reason` is the system's own text for it, when there is one.
class EWriteError : public Exception {
 public:
  explicit EWriteError(std::string reason = "")
      : Exception(Localized(msg::kWriteError)), Reason(std::move(reason)) {}
  std::string Reason;
};
class EIniFileException : public Exception {
 public:
  explicit EIniFileException(const std::string& path, const char* pattern = msg::kIniWriteError)
      : Exception(FormatMessage(pattern, path)) {}
};

// Input/output errors of text files carry the run time's error number. In English the
// message is the system's own reason when there is one (`reason`, from
// io::LastSystemReason), else the number's meaning.
class EInOutError : public Exception {
 public:
  explicit EInOutError(int code, const std::string& reason = "")
      : Exception(MessageFor(code, reason)), ErrorCode(code) {}
  static std::string MessageFor(int code, const std::string& reason = "");
  int ErrorCode;
};

// Error numbers of text files, as the run time numbers them.
namespace io {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;  // "Ungültiger Dateiname"
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kReadBeyondEnd = 100;
inline constexpr int kDiskFull = 101;
inline constexpr int kFileNotOpen = 103;
inline constexpr int kNotOpenForInput = 104;
inline constexpr int kNotOpenForOutput = 105;
inline constexpr int kInvalidNumericInput = 106;
inline constexpr int kGeneralFailure = 31;  // a device error (EIO and the like)
inline constexpr int kFileExists = 80;      // a file created new whose name is taken
// Maps the system's own error code (errno; GetLastError() on Windows) to the run
// time's number; defined in the system's file (system_posix.cpp, system_win.cpp).
// Remembers `err`, for LastSystemReason.
int FromSystemError(int err);
// The system's text for the last code that FromSystemError mapped on this thread.
std::string LastSystemReason();
}  // namespace io

// Conversion errors with the offending text in the message.
[[noreturn]] void ThrowConvert(const char* pattern, const std::string& text);

}  // namespace plat
