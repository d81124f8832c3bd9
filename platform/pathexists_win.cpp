#include <windows.h>

#include "platform/pathexists.h"
#include "platform/widename_win.h"

namespace plat {

bool PathExists(const std::string& path) {
  const std::wstring wide = WideName(path);
  if (GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = GetLastError();
  if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND &&
      error != ERROR_INVALID_NAME && error != ERROR_DIRECTORY)
    return true;  // it cannot tell: let an open say why
  // Devices (NUL, COM ports) have no attributes but open.
  const HANDLE h = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return true;
  }
  return GetLastError() == ERROR_ACCESS_DENIED;  // a port that another program holds
}

}  // namespace plat
