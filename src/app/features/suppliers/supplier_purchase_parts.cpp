// The purchase bill's small shared parts.
#include "features/suppliers/supplier_purchase_screen.h"

#include "features/suppliers/supplier_purchase_parts.h"

#include <QCheckBox>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/nav/app_router.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/phase5_queries.h"
#include "core/db/queries/product_queries.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/product_repo.h"
#include "core/repos/supplier_repo.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/text/decimal_cap_formatter.h"
#include "features/common/kit/date_pick.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/stock/stock_in_line.h"
#include "features/common/stock/stock_supplier_picker.h"
#include "features/suppliers/supplier_form_bits.h"
#include "features/common/people/supplier_providers.h"
#include "features/common/money/account_picker_sheet.h"
#include "features/common/money/payment_split_card.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"


namespace qirvane {

// Sets both text roles because labels draw with WindowText and buttons with ButtonText, so one
// helper serves either kind of widget.
void purInk(QWidget* l, const QColor& c, qreal px, int weight) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, c);
  p.setColor(QPalette::ButtonText, c);
  l->setPalette(p);
  l->setFont(walletFont(px, weight));
}

// Turns blank input into no value: "  12 " gives "12", while "   " gives nullopt. Spaces inside
// the text are kept.
std::optional<QString> purTrimmed(const QString& t) {
  const QString v = t.trimmed();
  return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
}

QLineEdit* purField(QWidget* parent, const QString& name, bool decimal) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setMinimumHeight(40);
  // A zero minimum width lets a layout squeeze the field below its usual size hint when a row is
  // narrow.
  e->setMinimumWidth(0);
  // Allows digits with at most one point: "12", "12.5" and ".5" can be typed, while "1.2.3", a
  // minus or a comma cannot. An empty field and a lone "." also pass, so the reader of the field
  // must handle text that is not a number.
  if (decimal) e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), e));
  return e;
}

// The button comes back without text, so the caller sets it.
QPushButton* purTextButton(QWidget* parent, const QString& name) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setProperty("qirvaneButton", QStringLiteral("text"));
  return b;
}

// The colour is drawn into the pixmap, so an icon made before a theme change keeps its old colour
// until it is made again.
QIcon purIcon(const QString& name, const QColor& c) { return QIcon(IconRegistry::pixmap(name, 20, c, 2.0)); }

// Looks up the language at the moment of the call. The result is a plain string, so text already
// set on a widget must be set again when the language changes.
QString purText(const char* key, const char* english) { return keyedText(currentStrings(), key, english); }

}  // namespace qirvane
