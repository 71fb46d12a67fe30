// The employee form's scope controls, on their areas' pages: which customers, which
// accounts and whether he sees his own khata. The form's render fills their texts.
#include "features/team/employee_form_screen.h"

#include <QCheckBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/product_page_aids.h"
#include "features/common/kit/thin_divider.h"

namespace qirvane {

namespace {
// A picker row: the title over its count, a chevron at the end; the whole row is the tap.
QPushButton* pickRow(QWidget* parent, const QString& name) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  b->setCursor(Qt::PointingHandCursor);
  // The labels start empty: fillScopePickRow finds them later by the object names set here, so a
  // renamed label must be renamed there too.
  b->setMinimumHeight(56);
  auto* h = new QHBoxLayout(b);
  h->setContentsMargins(14, 8, 12, 8);
  h->setSpacing(10);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* title = new QLabel(b);
  title->setObjectName(QStringLiteral("pickTitle"));
  QFont tf = title->font();
  tf.setWeight(QFont::DemiBold);
  title->setFont(tf);
  auto* line = new QLabel(b);
  line->setObjectName(QStringLiteral("pickLine"));
  line->setWordWrap(true);
  texts->addWidget(title);
  texts->addWidget(line);
  h->addLayout(texts, 1);
  auto* chevron = new QLabel(b);
  chevron->setObjectName(QStringLiteral("pickChevron"));
  h->addWidget(chevron);
  // Mouse events pass through the labels to the button under them, so a tap on the title, the
  // count or the chevron clicks the row.
  for (QLabel* l : b->findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
  return b;
}

// A block of a bold heading over a row of two choices; the caller adds the rest.
struct EfChoiceBlock {
  // The widget already has its parent; the column is that widget's own layout, and callers append
  // their picker rows and notes below the two choices.
  QWidget* widget;
  QVBoxLayout* column;
  QRadioButton* first;
  QRadioButton* second;
};
// The Latin-1 names given here become object names, and the form's render looks the widgets up by
// them to set texts and checks.
EfChoiceBlock efChoiceBlock(QWidget* parent, const char* name, const char* heading, const char* first, const char* second) {
  auto* w = new QWidget(parent);
  w->setObjectName(QString::fromLatin1(name));
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(thinDivider(w, QStringLiteral("areaExtraDivider")));
  auto* head = new QLabel(w);
  head->setObjectName(QString::fromLatin1(heading));
  QFont f = head->font();
  f.setBold(true);
  head->setFont(f);
  v->addWidget(head);
  auto* row = new QHBoxLayout;
  // Both radio buttons share the parent w, and Qt makes sibling radio buttons exclude each other,
  // so no button group is needed.
  auto* a = new QRadioButton(w);
  a->setObjectName(QString::fromLatin1(first));
  auto* b = new QRadioButton(w);
  b->setObjectName(QString::fromLatin1(second));
  row->addWidget(a);
  row->addWidget(b);
  row->addStretch(1);
  v->addLayout(row);
  return {w, v, a, b};
}
}  // namespace

// Built when the permission hub asks for the extras of its "customers" area. Both picker rows are
// made whatever the mode is; render shows them for "assigned" and hides them otherwise.
QWidget* EmployeeFormScreen::scopeBlock(QWidget* parent) {
  const EfChoiceBlock b = efChoiceBlock(parent, "scopeBlock", "scopeHeading", "scopeAll", "scopeAssigned");
  QPushButton* customers = pickRow(b.widget, QStringLiteral("scopeCustomersRow"));
  QPushButton* groups = pickRow(b.widget, QStringLiteral("scopeGroupsRow"));
  b.column->addWidget(customers);
  b.column->addWidget(groups);
  // Connected to clicked, not toggled: render calls setChecked, which emits toggled but not
  // clicked, so refilling the block does not write back into the state.
  connect(b.first, &QRadioButton::clicked, this, [this] { setViewMode(QStringLiteral("all")); });
  connect(b.second, &QRadioButton::clicked, this, [this] { setViewMode(QStringLiteral("assigned")); });
  connect(customers, &QPushButton::clicked, this, [this] { pickAssigned(); });
  connect(groups, &QPushButton::clicked, this, [this] { pickTags(); });
  return b.widget;
}

// The same shape as the customer block, for the "wallets" area. The picker row and the note under
// it are shown by render while the scope is "picked".
QWidget* EmployeeFormScreen::walletBlock(QWidget* parent) {
  const EfChoiceBlock b = efChoiceBlock(parent, "walletBlock", "walletHeading", "walletAll", "walletPicked");
  QPushButton* pick = pickRow(b.widget, QStringLiteral("walletPickRow"));
  b.column->addWidget(pick);
  auto* sub = new QLabel(b.widget);
  sub->setObjectName(QStringLiteral("walletSub"));
  sub->setWordWrap(true);
  QFont small = sub->font();
  // The note is scaled from the label's own font, so it follows the base size: 10 pt becomes 8.5
  // pt.
  small.setPointSizeF(small.pointSizeF() * 0.85);
  sub->setFont(small);
  b.column->addWidget(sub);
  connect(b.first, &QRadioButton::clicked, this, [this] { setWalletScope(QStringLiteral("all")); });
  connect(b.second, &QRadioButton::clicked, this, [this] { setWalletScope(QStringLiteral("picked")); });
  connect(pick, &QPushButton::clicked, this, [this] { pickWalletIds(); });
  return b.widget;
}

// Render hides this block while the state holds no own-khata value, which is the case until
// loadLinked has found an employee record for the member.
QWidget* EmployeeFormScreen::ownKhataBlock(QWidget* parent) {
  // A switch row: the title over its muted line, the switch at the end.
  auto* block = new QWidget(parent);
  block->setObjectName(QStringLiteral("ownKhataBlock"));
  auto* v = new QVBoxLayout(block);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(thinDivider(block, QStringLiteral("areaExtraDivider")));
  auto* row = new QHBoxLayout;
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* title = new QLabel(block);
  title->setObjectName(QStringLiteral("ownKhataTitle"));
  title->setWordWrap(true);
  QFont tf = title->font();
  tf.setWeight(QFont::DemiBold);
  title->setFont(tf);
  auto* sub = new QLabel(block);
  sub->setObjectName(QStringLiteral("ownKhataSub"));
  sub->setWordWrap(true);
  texts->addWidget(title);
  texts->addWidget(sub);
  row->addLayout(texts, 1);
  // The switch gets an empty text because its title is the label beside it; render gives it an
  // accessible name instead, and finds it as a QCheckBox.
  auto* box = new ProductSwitch(QString(), block);
  box->setObjectName(QStringLiteral("ownKhata"));
  row->addWidget(box, 0, Qt::AlignVCenter);
  v->addLayout(row);
  connect(box, &QCheckBox::clicked, this, [this](bool on) { setOwnKhata(on); });
  return block;
}

// Runs at every render of a picker row, so colours follow the current theme. The row must come
// from pickRow, since the three labels are looked up by name and used directly.
void fillScopePickRow(QPushButton* row, const QString& title, const QString& line) {
  const SkyTokens& t = sky();
  // The selector names the button's own object name, which keeps the background and border off its
  // child labels. %1 stands twice and is filled both times from the first argument.
  row->setStyleSheet(QStringLiteral("QPushButton#%1{background:%2;border:1px solid %3;border-radius:12px;}"
                                    "QPushButton#%1:hover{background:%4;}")
                         .arg(row->objectName(), t.card.name(), t.line.name(), t.fill.name()));
  auto* titleLabel = row->findChild<QLabel*>(QStringLiteral("pickTitle"));
  titleLabel->setText(title);
  titleLabel->setStyleSheet(QStringLiteral("QLabel{color:%1;}").arg(t.ink.name()));
  auto* lineLabel = row->findChild<QLabel*>(QStringLiteral("pickLine"));
  lineLabel->setText(line);
  lineLabel->setStyleSheet(QStringLiteral("QLabel{color:%1;}").arg(t.muted.name()));
  // The pixmap is asked for at the row's device pixel ratio, so the 22 px chevron stays sharp on a
  // scaled display.
  row->findChild<QLabel*>(QStringLiteral("pickChevron"))
      ->setPixmap(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 22, t.muted, row->devicePixelRatioF()));
  // The button has no text of its own, so title and line are joined for screen readers: title
  // "Groups" with line "3" reads "Groups 3".
  row->setAccessibleName(title + QLatin1Char(' ') + line);
}

}  // namespace qirvane
