/*
 * Sets XDG_RUNTIME_DIR for this process when it is unset or empty, from the system's folder for
 * the user or from one made here; whichever function sets it first makes the other return at once,
 * and both belong before other threads start, since setenv is not thread-safe.
 */
#include "runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <string>

namespace qirvane {

void useTheUsersRuntimeFolder(const std::string& base, unsigned uid) {
  const char* set = std::getenv("XDG_RUNTIME_DIR");
  if (set && *set) return;
  if (uid == unsigned(-1)) uid = unsigned(::getuid());
  const std::string folder = base + "/" + std::to_string(uid);
  struct stat st {};
  // Mode 0700 passes; 0750 leaves 050 under the mask and is refused.
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid || (st.st_mode & 077) != 0)
    return;
  ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

void usePrivateRuntimeFolderIfNone(std::string folder) {
  const char* set = std::getenv("XDG_RUNTIME_DIR");
  if (set && *set) return;
  if (folder.empty()) {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (data && *data) folder = std::string(data);
    else if (home && *home) folder = std::string(home) + "/.local/share";
    else return;
    folder += "/Qirvane/runtime";
  }
  // Each missing folder on the way is made the user's alone.
  for (std::size_t at = folder.find('/', 1); ; at = folder.find('/', at + 1)) {
    // For /a/b this makes /a, then, at npos, /a/b. A failed mkdir (the folder exists) is passed
    // over: the stat below decides.
    const std::string part = folder.substr(0, at);
    ::mkdir(part.c_str(), 0700);
    if (at == std::string::npos) break;
  }
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return;
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return;
  ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

}  // namespace qirvane
