#include "runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace qirvane {

void useTheUsersRuntimeFolder(const std::string& base, unsigned uid) {
  const char* set = std::getenv("XDG_RUNTIME_DIR");
  if (set && *set) return;
  if (uid == unsigned(-1)) uid = unsigned(::getuid());
  const std::string folder = base + "/" + std::to_string(uid);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid || (st.st_mode & 077) != 0)
    return;
  ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

}  // namespace qirvane
