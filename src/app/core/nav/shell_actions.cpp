/*
 * Keeps one process-wide set of callbacks, created on first call.
 */
#include "core/nav/shell_actions.h"

namespace qirvane {

ShellActions& shellActions() {
  static ShellActions actions;
  return actions;
}

}  // namespace qirvane
