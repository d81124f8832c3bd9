#include <windows.h>

#include <filesystem>

#include "tests/support/testsystem.h"

namespace testsys {

namespace {

// True when creating a file in `folder` is refused.
bool RefusesNewFiles(const std::wstring& folder) {
  const std::wstring probe = folder + L"\\tavrolin-probe.tmp";
  const HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return false;
  }
  return GetLastError() == ERROR_ACCESS_DENIED;
}

}  // namespace

// Windows keeps ordinary users out of the system folder; under Wine, which runs on the
// Unix permissions, sysfs (the Unix root is drive Z:) refuses new files to everyone.
std::string UnwritableFolder(const std::string&, std::string& why) {
  for (const wchar_t* folder : {L"Z:\\sys", L"C:\\Windows\\System32"})
    if (RefusesNewFiles(folder)) return std::filesystem::path(folder).string();
  why = "no folder here refuses new files (an administrator may write everywhere)";
  return "";
}

// Windows has no device that is always full; under Wine, Linux's /dev/full is reached
// through drive Z:.
std::string FullDiskFile(std::string& why) {
  if (UnderWine()) return "Z:\\dev\\full";
  why = "Windows has no device that is always full";
  return "";
}

bool MakeLink(const std::string& target, const std::string& link, std::string& why) {
  std::error_code ec;
  std::filesystem::create_symlink(target, link, ec);
  if (!ec) return true;
  why = "no symbolic link: " + ec.message();
  return false;
}

bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

}  // namespace testsys
