// Where the settings file lives: "Tavrolin.Ini" next to the executable, unless that
// folder cannot be written, as for an installed program in /usr/bin. Then the file
// lives in the user's configuration folder, so that the settings are still kept.
#pragma once

#include <string>

// Both folders and the result end in '/'.
inline std::string SettingsFolder(const std::string& exeDir, bool exeDirWritable,
                                  const std::string& userConfigDir) {
  if (exeDirWritable || userConfigDir.empty()) return exeDir;
  std::string dir = userConfigDir;
  if (dir.back() != '/') dir += '/';
  return dir + "tavrolin/";
}
