// The stock-in bill's small shared parts, and the question an edit that never moved
// stock asks before it saves.
#include "features/stock/stock_in_screen.h"

#include "features/stock/stock_in_screen_parts.h"

#include <QCheckBox>
#include <QDebug>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/button_text_align.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/date_pick.h"
#include "features/common/money/dialog_run.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/snack_bar.h"
#include "core/stock/scan_resolver.h"
#include "features/stock/stock_in_bill_cards.h"
#include "features/stock/stock_in_item_screen.h"
#include "features/common/stock/stock_in_picker.h"
#include "features/common/stock/stock_labels.h"
#include "features/common/money/payment_split_card.h"
#include "features/common/money/money_screen_kit.h"


namespace qirvane {

// Builds the labels, card frames, colours and style sheets that the bill's widgets share. Cards
// work by object name: the name given to siCard has to be the one given to siCardStyle, or the
// sheet matches nothing. Words and card colours are read from the current language and theme at
// each call and nothing is kept here, so after a change the caller has to ask again and set the
// result, with siRestyle skipping sheets that came out the same.
QString siText(const char* key, const char* fallback) { return keyedText(currentStrings(), key, fallback); }

QLabel* siSmallLabel(QWidget* parent, const char* name, qreal px, int weight) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setFont(controls::fontPx(px, weight));
  // Wrapping lets a long text grow in height instead of forcing its column wider.
  l->setWordWrap(true);
  return l;
}

QFrame* siCard(QWidget* parent, const QString& name) {
  auto* f = new QFrame(parent);
  f->setObjectName(name);
  f->setFrameShape(QFrame::StyledPanel);
  return f;
}

// Works on a copy of the widget's palette and changes just the two text roles, in every colour
// group, so a disabled widget takes the same colour; the background roles stay as they were.
void siTint(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, c);
  p.setColor(QPalette::Text, c);
  w->setPalette(p);
}

// The #name selector keeps the border and background on the card itself. A bare QFrame rule would
// also hit the labels inside, since QLabel is a QFrame. For the name "box" the sheet starts
// "QFrame#box {".
QString siCardStyle(const QString& name, const QColor& border) {
  return QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
      .arg(name, sky().card.name(), border.name());
}

// A style sheet set again polishes the widget and all it holds once more: only on a change.
void siRestyle(QWidget* w, const QString& sheet) {
  // Compares the whole text, so the same rules written with other spacing count as a change.
  if (w->styleSheet() != sheet) w->setStyleSheet(sheet);
}

}  // namespace qirvane
