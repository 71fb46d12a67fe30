/*
 * Gives each kind of employee ledger entry its words, icon and colour, and builds the sheet that
 * explains which money entries count as an expense. Words and icons come from one table searched
 * by the kind's text, while the colour mostly follows the sign that employeeEffectOf gives and so
 * needs the amount too. Category labels start from the enum instead and fall back to the same
 * table. For the help sheet, showEmployeeMoneyHelp hands a builder to openAppSheet, and the
 * builder makes the scrolling content.
 */
#include "features/employees/employee_kind_words.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/control_support.h"
#include "features/common/money/correction_sheet.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {
// One row of the table. The label and sub fields are keys for keyedText, and the label also
// carries a fallback text. The pointers refer to string literals, so they stay valid for the whole
// run.
struct KindWords {
  const char* kind;
  const char* labelKey;
  const char* labelFallback;
  const char* subKey;
  const char* icon;
};
// "adjust" takes the shared balance-correction title.
constexpr KindWords kKinds[] = {
    {"opening", "empKindOpening", "Purana hisaab", "empKindOpeningSub", "round/tune"},
    {"salary_due", "empKindSalaryDue", "Salary written", "empKindSalaryDueSub", "outlined/event_note"},
    {"bonus_due", "empKindBonusDue", "Bonus written", "empKindBonusDueSub", "outlined/card_giftcard"},
    {"salary_paid", "empKindSalaryPaid", "Salary given", "empKindSalaryPaidSub", "outlined/payments"},
    // A bonus given shows the filled gift card, the bonus written the outlined one.
    {"bonus_paid", "empKindBonusPaid", "Bonus given", "empKindBonusPaidSub", "filled/card_giftcard"},
    {"advance", "empKindAdvance", "Advance", "empKindAdvanceSub", "round/north_east"},
    {"fine", "empKindFine", "Fine", "empKindFineSub", "outlined/gavel"},
    {"received", "empKindReceived", "Money back", "empKindReceivedSub", "round/south_west"},
    {"adjust", "balFixRow", "Balance corrected", "empKindAdjustSub", "round/tune"},
};
// Compares exactly, case included, so "Advance" does not find the "advance" row. The result points
// into the constant table, or is null for an unknown kind, which callers have to check.
const KindWords* wordsOf(const QString& kind) {
  for (const KindWords& w : kKinds)
    if (kind == QLatin1String(w.kind)) return &w;
  return nullptr;
}
}  // namespace

// A kind without a row still gets a label, the general "Khata" one, so a list can show it.
QString employeeKindLabel(const Strings& s, const QString& kind) {
  const KindWords* w = wordsOf(kind);
  return w ? keyedText(s, w->labelKey, w->labelFallback) : keyedText(s, "empKhata", "Khata");
}

QString employeeKindSub(const Strings& s, const QString& kind) {
  const KindWords* w = wordsOf(kind);
  return w ? keyedText(s, w->subKey, "") : QString();
}

QString employeeKindIcon(const QString& kind) {
  const KindWords* w = wordsOf(kind);
  return w ? QString::fromLatin1(w->icon) : QStringLiteral("outlined/receipt_long");
}

QColor employeeKindColor(const QString& kind, qint64 amountPaisa) {
  // Tested before the effect, so that these two look the same whichever way they go: an opening of
  // 5000 paisa and one of -5000 both take the correction ink.
  if (kind == u"opening" || kind == u"adjust") return correctionInk();
  const qint64 effect = employeeEffectOf(kind, amountPaisa);
  if (effect > 0) return money().positive;
  if (effect < 0) return money().negative;
  return sky().muted;
}

QString employeeCategoryLabel(const Strings& s, EmployeeTxnKind kind) {
  // The four named kinds have keys of their own, so a category can read differently from the
  // entry: salaryPaid falls back to "Salary" here, while the table's salary_paid row has "Salary
  // given".
  switch (kind) {
    case EmployeeTxnKind::salaryPaid: return keyedText(s, "empCatSalary", "Salary");
    case EmployeeTxnKind::bonusPaid: return keyedText(s, "empCatBonus", "Bonus");
    case EmployeeTxnKind::advance: return keyedText(s, "empCatAdvance", "Advance");
    case EmployeeTxnKind::received: return keyedText(s, "empCatBack", "Money back");
    // The remaining kinds go through their text to the table, so an enum value whose text has no
    // row reads as "Khata".
    default: return employeeKindLabel(s, employeeTxnKindText(kind));
  }
}

// ---- the help sheet -----------------------------------------------------------------------

namespace {
// A 34 px tile tinted with its colour, holding an 18 px icon.
class HelpTile : public QWidget {
 public:
  HelpTile(QString icon, QColor color, QWidget* parent) : QWidget(parent), icon_(std::move(icon)), color_(color) {
    setFixedSize(34, 34);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor tint = color_;
    tint.setAlphaF(0.12);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    p.fillPath(path, tint);
    // The icon is centred: 8 + 18 + 8 makes the tile's 34.
    IconRegistry::paint(&p, QRectF(8, 8, 18, 18), icon_, 18, color_);
  }

 private:
  QString icon_;
  QColor color_;
};

QLabel* helpText(const QString& text, qreal px, int weight, const QColor& color, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  l->setFont(walletFont(px, weight));
  // QLabel draws its text in the palette's WindowText colour, which keeps the colour apart from
  // any style sheet set later.
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, color);
  l->setPalette(pal);
  return l;
}
}  // namespace

// The result has no parent, so the caller has to take ownership of it.
QWidget* employeeMoneyHelpContent(const Strings& s) {
  const SkyTokens& t = sky();
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("employeeMoneyHelp"));
  // Lets the body follow the width of the scroll area, so the wrapped texts break to fit it.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(20, 12, 20, 20);
  col->setSpacing(0);
  col->addWidget(helpText(keyedText(s, "empMoneyHelp", ""), 17, 800, t.ink, body));
  col->addSpacing(4);
  col->addWidget(helpText(keyedText(s, "empMoneyHelpIntro", ""), 13, 400, t.muted, body));
  col->addSpacing(16);
  // The expense flag is set for salary and bonus being due and not for paying them. The sheet thus
  // shows the cost once, when it is written, and not again when the money is given.
  const struct {
    const char* title;
    const char* why;
    bool expense;
  } lines[] = {{"empHelpSalaryDue", "empHelpSalaryDueWhy", true},   {"empHelpBonusDue", "empHelpBonusDueWhy", true},
               {"empHelpSalaryPaid", "empHelpSalaryPaidWhy", false}, {"empHelpBonusPaid", "empHelpBonusPaidWhy", false},
               {"empHelpAdvance", "empHelpAdvanceWhy", false},       {"empHelpBack", "empHelpBackWhy", false},
               {"empHelpOther", "empHelpOtherWhy", false}};
  int i = 0;
  for (const auto& line : lines) {
    // The one flag decides the colour, the tile's icon and the badge text, so the three cannot
    // disagree within a row.
    const QColor color = line.expense ? money().negative : t.muted;
    auto* row = new QWidget(body);
    // Numbered from 0, so the seven rows are empHelpLine0 to empHelpLine6.
    row->setObjectName(QStringLiteral("empHelpLine%1").arg(i++));
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(12);
    rl->addWidget(new HelpTile(line.expense ? QStringLiteral("outlined/receipt_long") : QStringLiteral("round/remove_circle_outline"),
                               color, row),
                  0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(helpText(keyedText(s, line.title, ""), 14, 800, t.ink, row));
    auto* badge = helpText(line.expense ? keyedText(s, "empHelpYes", "Expense") : keyedText(s, "empHelpNo", "Not an expense"),
                           11, 700, color, row);
    badge->setObjectName(QStringLiteral("empHelpBadge"));
    // Undoes the wrapping that helpText() switches on, so the badge stays on one line.
    badge->setWordWrap(false);
    // A pill of its own colour beside the title.
    badge->setStyleSheet(QStringLiteral("QLabel#empHelpBadge { background: %1; border-radius: 9px; padding: 2px 8px; }")
                             .arg(controls::withAlpha(color, 0.12).name(QColor::HexArgb)));
    head->addWidget(badge);
    // Takes the spare width, so that the pill stays next to the title.
    head->addStretch(1);
    texts->addLayout(head);
    texts->addWidget(helpText(keyedText(s, line.why, ""), 12.5, 400, t.muted, row));
    rl->addLayout(texts, 1);
    col->addWidget(row);
    col->addSpacing(12);
  }
  auto* foot = helpText(keyedText(s, "empMoneyHelpFoot", ""), 12.5, 400, t.ink, body);
  // The selector in the style sheet below matches this name; if they differ, the box is not drawn.
  foot->setObjectName(QStringLiteral("empHelpFoot"));
  // A boxed note: 12 inside, rounded corners, the light surface and the border colour.
  foot->setStyleSheet(QStringLiteral("QLabel#empHelpFoot { background: %1; border: 1px solid %2; border-radius: 12px; padding: 12px; }")
                          .arg(t.fill.name(), t.line.name()));
  col->addWidget(foot);
  col->addStretch(1);
  // Comes after the layout is in place, as QScrollArea asks, and passes ownership of the body to
  // the scroll area.
  scroll->setWidget(body);
  return scroll;
}

void showEmployeeMoneyHelp(QWidget* context, const Strings& s) {
  // The builder keeps a pointer, not a copy, so the Strings passed in must still exist whenever
  // the sheet calls it.
  const Strings* strings = &s;
  SheetBuilder build = [strings]() -> QWidget* { return employeeMoneyHelpContent(*strings); };
  SheetOptions options;
  options.intent = SheetIntent::menu;
  options.showDragHandle = true;
  openAppSheet(context, build, options);
}

}  // namespace qirvane
