#pragma once
// The new-khata form's rules without widgets: the signature an edited khata's form is
// compared by, so that leaving it asks only after a real change.
#include <QString>

#include "core/khata/khata_form.h"

namespace qirvane {

// Every value the user can change on the form, joined: two forms with the same
// signature hold the same khata. `planRemoved` is whether the edit drops the plan.
QString khataFormSignature(const khata::KhataForm& f, bool planRemoved);

}  // namespace qirvane
