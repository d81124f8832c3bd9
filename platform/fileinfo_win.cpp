// File kinds on Windows: the attributes tell a folder; for the rest the handle's type
// tells a file on a disk from a device (NUL, a COM port) or a pipe. The handle is opened
// without access, which reads nothing and takes no device away from its user.
#include <windows.h>

#include "platform/fileinfo.h"
#include "platform/widename_win.h"

namespace plat {

FileKind KindOfFile(const std::string& name) {
  const std::wstring wide = WideName(name);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return FileKind::Directory;
  const HANDLE h =
      CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return attributes == INVALID_FILE_ATTRIBUTES ? FileKind::Missing : FileKind::Regular;
  const DWORD type = GetFileType(h);
  CloseHandle(h);
  switch (type) {
    case FILE_TYPE_DISK:
      return FileKind::Regular;
    case FILE_TYPE_CHAR:
      return FileKind::Device;
    case FILE_TYPE_PIPE:
      return FileKind::Fifo;
    default:
      return FileKind::Other;
  }
}

// A folder opens only with backup semantics; no access is asked for.
bool IdentityOfFile(const std::string& name, FileIdentity& id) {
  const HANDLE h =
      CreateFileW(WideName(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool got = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (!got) return false;
  id = {uint64_t(info.dwVolumeSerialNumber),
        uint64_t(info.nFileIndexHigh) << 32 | uint64_t(info.nFileIndexLow)};
  return true;
}

}  // namespace plat
