#include <windows.h>
#include <winsock2.h>

#include <filesystem>

#include "tests/support/testsystem.h"

namespace testsys {

namespace {

std::wstring Wide(const std::string& text) {
  return std::filesystem::u8path(text).wstring();
}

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
  // Without administrator rights Windows makes links only in developer mode.
  const DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (!CreateSymbolicLinkW(Wide(link).c_str(), Wide(target).c_str(), flags)) {
    why = "no symbolic link: system error " + std::to_string(GetLastError());
    return false;
  }
  // Wine 8 reports success and makes nothing.
  if (GetFileAttributesW(Wide(link).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  why = "the symbolic link was not made (Wine only pretends to make them)";
  return false;
}

bool MakeFifo(const std::string&, std::string& why) {
  why = "Windows has no FIFOs among its files";
  return false;
}

bool IsFifo(const std::string&) {
  return false;
}

void KickFifo(const std::string&) {}

bool WakeFifoReader(const std::string&) {
  return false;
}

bool MakeSocket(const std::string&, std::string& why) {
  why = "Windows has no sockets among its files";
  return false;
}

bool LimitFileSize(size_t, std::string& why) {
  why = "Windows has no limit on the size of a process's files to stand in for a full disk";
  return false;
}

void UnlimitFileSize() {}

std::string NullDevice() {
  return "NUL";
}

namespace {

// One argument as the C run time's start-up code splits the command line again.
std::wstring Quoted(const std::wstring& arg) {
  std::wstring out = L"\"";
  size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    out.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
    slashes = 0;
    out += c;
  }
  out.append(2 * slashes, L'\\');
  return out + L"\"";
}

}  // namespace

int RunQuietly(const std::string& exe, const std::vector<std::string>& args) {
  std::wstring line = Quoted(Wide(exe));
  for (const std::string& a : args) line += L" " + Quoted(Wide(a));
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = si.hStdOutput = si.hStdError = nul;
  PROCESS_INFORMATION pi{};
  const bool started = CreateProcessW(Wide(exe).c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &si, &pi);
  CloseHandle(nul);
  if (!started) return -1;
  DWORD code = 0;
  const bool ended = WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0 &&
                     GetExitCodeProcess(pi.hProcess, &code);
  if (!ended) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return ended ? static_cast<int>(code) : -1;
}

bool SetZone(const char*, std::string& why) {
  why = "Windows takes the time zone from the system's settings, not from the process";
  return false;
}

void RestoreZone() {}

// Winsock's name of this host, against which the program's own query is checked.
std::string MachineName() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return "";
  char name[256] = {};
  const bool ok = gethostname(name, sizeof name - 1) == 0;
  WSACleanup();
  return ok ? name : "";
}

bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

}  // namespace testsys
