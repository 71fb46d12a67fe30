#pragma once

#include <string>

namespace qirvane {

// A login that set no runtime folder (a console, su, some remote sessions) uses the one
// the system keeps for this user under `base` (/run/user/<uid>), as the user's other
// logins do, so that a second start finds the running one at once instead of waiting
// for it to end. Only a folder that is the user's own and closed to others is taken;
// otherwise XDG_RUNTIME_DIR stays unset. A login that set one keeps it.
void useTheUsersRuntimeFolder(const std::string& base = "/run/user", unsigned uid = unsigned(-1));

// A login left with no runtime folder at all gets `folder` (made 0700 when missing; taken
// only when it is this user's and closed to others): the toolkit would make one of its
// own in the system's temporary folder, and leave it there. "" names the program's own,
// "runtime" in its data folder.
void usePrivateRuntimeFolderIfNone(std::string folder = {});

}  // namespace qirvane
