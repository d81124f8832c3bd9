// Where the settings file lives: "Tavrolin.Ini" next to the executable, as for a copy
// run from a folder of its own, unless the program is installed: its folder is one of
// the system's program folders (under /usr, /bin or /sbin, where a package puts it, even
// when the user may write there, as root may) or a folder the user cannot write. Then
// the file lives in the user's configuration folder ($XDG_CONFIG_HOME/tavrolin/, by
// default ~/.config/tavrolin/), so that the settings are kept and no file is left among
// the system's that no package owns.
#pragma once

#include <string>

// True for a folder ("/usr/bin/", ending in '/') of the system's programs.
inline bool SystemProgramFolder(const std::string& dir) {
  for (const std::string root : {"/usr/", "/bin/", "/sbin/"})
    if (dir.compare(0, root.size(), root) == 0) return true;
  return false;
}

// Both folders and the result end in '/'.
inline std::string SettingsFolder(const std::string& exeDir, bool exeDirWritable,
                                  const std::string& userConfigDir) {
  const bool installed = SystemProgramFolder(exeDir) || !exeDirWritable;
  if (!installed || userConfigDir.empty()) return exeDir;
  std::string dir = userConfigDir;
  if (dir.back() != '/') dir += '/';
  return dir + "tavrolin/";
}
