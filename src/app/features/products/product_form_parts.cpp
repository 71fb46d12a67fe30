// The product form's shared words and text helpers.
#include "features/products/product_form_screen.h"

#include "features/products/product_form_parts.h"
#include "features/common/stock/product_board_logic.h"
#include "core/nav/page_in_focus.h"

#include <cmath>

#include <QAction>

#include "features/products/unit_sheet.h"
#include "features/products/product_note_box.h"
#include "features/common/kit/product_page_aids.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <utility>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/sync/request_sync.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase5_queries.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/product_repo.h"
#include "core/repos/product_save.h"
#include "core/repos/party_repo.h"
#include "core/repos/variant_repo.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/khata_phone.h"
#include "core/util/async.h"
#include "core/util/log.h"
#include "features/common/kit/button_text_align.h"
#include "features/common/kit/form_aids.h"
#include "features/common/stock/product_folder_icons.h"
#include "features/common/stock/product_folder_providers.h"
#include "features/common/stock/product_hooks.h"
#include "features/common/stock/product_detail_logic.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/account/control_seams.h"
#include "features/common/kit/drop_paste_image.h"
#include "features/common/kit/image_picking.h"
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <qcoro/qcorosignal.h>
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/text/decimal_cap_formatter.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/people/party_support.h"


namespace qirvane {

using namespace controls;

// The language is looked up at the moment of the call and the result is a plain string, so a
// widget that shows it has to ask again after the language changes.
QString pfText(const char* key, const char* fallback) { return keyedText(currentStrings(), key, fallback); }
// Lets a caller tell "nothing typed" from a text: "  Red wool " gives "Red wool" with its inner
// blank kept, and a box of blanks gives none.
std::optional<QString> pfTrimmed(const QString& text) {
  const QString t = text.trimmed();
  return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// The typed text of a value box, one line or several.
QString pfBoxText(const QWidget* box) {
  // The box kinds are told apart at run time. The text comes back as typed, outer blanks included,
  // so a caller that wants them gone passes it through pfTrimmed. A null box fails both casts and
  // ends as an empty text.
  if (const auto* line = qobject_cast<const QLineEdit*>(box)) return line->text();
  // A new kind of value box needs its own branch here; without one it reads as empty, which a
  // caller cannot tell from a box with nothing in it.
  if (const auto* note = qobject_cast<const ProductNoteBox*>(box)) return note->text();
  return {};
}

// Sets only the font, weight 700 at size 12.5; the caller fills in the text and places the label.
// The parent owns it, so callers need not delete it.
QLabel* pfCaption(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setFont(fontPx(12.5, 700));
  return l;
}

}  // namespace qirvane
