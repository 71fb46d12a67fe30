/*
 * Words the access end as text and finishes once the one-button notice carrying it is closed.
 */
#include "entry/access_end_notice.h"

#include "core/l10n/strings.h"
#include "entry/one_button_notice.h"

namespace qirvane {

QCoro::Task<> showAccessEndNotice(QPointer<QWidget> context, AccessEnd end) {
  auto shown = showOneButtonNotice(context, {QStringLiteral("accessEnd"), {}, accessEndText(end)});
  co_await shown;
}

}  // namespace qirvane
