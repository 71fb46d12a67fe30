/*
 * Builds a searchable list of tick boxes that decides which khata columns an export carries and
 * holds the user's own empty columns. The board owns the export setup, and the picker keeps no
 * copy between actions. Each change takes the setup from the board, edits that value, hands it
 * back and then calls rebuild(), which draws the rows afresh from what the board now holds. The
 * order matters, because a rebuild before the hand-back would draw the old choice. Typing in the
 * search box also runs rebuild(), but narrows only what is listed, not what is chosen.
 */
#include "features/khatas/khata_column_picker.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/language_follow.h"
#include "features/common/khata/khata_sheets.h"
#include "features/common/kit/widget_tint.h"
#include "features/khatas/khata_export_sheet.h"
#include "features/khatas/khatas_screen.h"

namespace qirvane {

namespace {

// The picker's groups, in order; a catalogue column in none of them is an own column.
struct KbPickerGroup {
  const char* title;
  // Only membership counts here: tiles inside a group follow the catalogue's order, not the order
  // of these keys.
  QStringList keys;
};
// A built-in column whose key is missing from these lists would appear under "YOUR COLUMNS" with a
// delete button, so a new catalogue key needs a place here too.
const QList<KbPickerGroup>& kbPickerGroups() {
  static const QList<KbPickerGroup> groups{
      {"Khata", {"sr", "khataNo", "customer", "guarantor", "guarantorPhone", "item", "type", "status"}},
      {"Contact", {"phone", "phone2", "phone3", "whatsapp", "email"}},
      {"Dates", {"due", "opened", "lastEntry", "daysLate"}},
      {"Money", {"totalPrice", "totalPaid", "balance", "recovered", "recoveredNormal", "recoveredAdvance", "currentDue"}},
      {"Staff", {"addedBy"}},
  };
  return groups;
}

// The full catalogue for this setup, with headings in the current language and the user's own
// columns included. Only keys and headings are read from it here, so the clock is the one input
// filled in.
QList<KbExportColumn> kbPickerCatalogue(const KbExportSetup& setup) {
  KbColumnInputs in;
  in.now = Clock::current().now();
  return kbColumns(currentStrings(), in, setup.options.customCols);
}

}  // namespace

KhataColumnPicker::KhataColumnPicker(KhatasScreen* board, QWidget* parent) : QWidget(parent), board_(board) {
  setObjectName(QStringLiteral("khataColumnPicker"));
  const SkyTokens& t = sky();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 16, 16, 16);
  outer->setSpacing(10);
  auto* head = new QHBoxLayout;
  auto* titles = new QVBoxLayout;
  auto* title = new QLabel(QStringLiteral("Choose columns"), this);
  title->setFont(controls::fontPx(18, 800));
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("pickerCount"));
  tint(count_, QPalette::WindowText, t.muted);
  titles->addWidget(title);
  titles->addWidget(count_);
  head->addLayout(titles, 1);
  // Both buttons start with empty text because setTextFollowing supplies the wording in the
  // current language.
  const auto textButton = [this](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setProperty("qirvaneButton", QStringLiteral("text"));
    return b;
  };
  QPushButton* all = textButton("pickerAll", QString());
  QPushButton* none = textButton("pickerClear", QString());
  kit::setTextFollowing(all, Txt::selectAll);
  kit::setTextFollowing(none, Txt::clear);
  head->addWidget(all);
  head->addWidget(none);
  outer->addLayout(head);
  connect(all, &QPushButton::clicked, this, [this] {
    if (!board_) return;
    KbExportSetup next = board_->exportSetup();
    // Clearing first puts the choice back in catalogue order and avoids duplicate keys. The search
    // text is not consulted, so columns it hides are selected as well.
    next.options.cols.clear();
    for (const KbExportColumn& c : kbPickerCatalogue(next)) next.options.cols << c.key;
    board_->setExportSetup(next);
    rebuild();
  });
  connect(none, &QPushButton::clicked, this, [this] {
    if (!board_) return;
    KbExportSetup next = board_->exportSetup();
    // Only the ticks go; customCols is untouched, so own columns stay listed and can be ticked
    // again.
    next.options.cols.clear();
    board_->setExportSetup(next);
    rebuild();
  });

  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("pickerSearch"));
  kit::setPlaceholderFollowing(search_, Txt::searchColumns);
  search_->setMinimumHeight(40);
  search_->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 18, t.muted)), QLineEdit::LeadingPosition);
  // The search box sits outside list_, so it keeps its text and focus while the rows beneath it
  // are replaced on each keystroke.
  connect(search_, &QLineEdit::textChanged, this, [this] { rebuild(); });
  outer->addWidget(search_);

  list_ = kbSheetColumn(this, outer);
  list_->setSpacing(8);

  auto* done = new QPushButton(QStringLiteral("Done"), this);
  done->setObjectName(QStringLiteral("pickerDone"));
  done->setProperty("qirvaneButton", QStringLiteral("filled"));
  done->setMinimumHeight(48);
  connect(done, &QPushButton::clicked, this, [this] {
    if (NavStack* st = NavStack::of(this)) st->pop();
  });
  outer->addWidget(done);
  // The column rows are drawn again in a new language while it stands.
  kit::followLanguage(this, [this] { rebuild(); });
}

// Adds an own column, already ticked and last in the choice; a heading of nothing but spaces is
// ignored. Two columns may share a heading, since they are told apart by key.
void KhataColumnPicker::addOwnColumn(const QString& heading) {
  const QString trimmed = heading.trimmed();
  if (!board_ || trimmed.isEmpty()) return;
  KbExportSetup next = board_->exportSetup();
  // The counter only goes up, and deleting a column does not lower it, so a key is not reused.
  // With the counter at 2 the new key is "custom:3"; if that column is deleted, the next one is
  // "custom:4".
  next.customColSeq += 1;
  const QString key = QStringLiteral("custom:") + QString::number(next.customColSeq);
  next.options.customCols << KbCustomCol{trimmed, key};
  next.options.cols << key;
  board_->setExportSetup(next);
  rebuild();
}

void KhataColumnPicker::rebuild() {
  if (!board_) return;
  // Empties the layout down to its last item. Deleting a layout item does not delete its widget,
  // and the widget may be the very box or button whose click led here, so it is released with
  // deleteLater(). It is hidden at once because it would otherwise stay visible among the new rows
  // until the event loop runs.
  while (QLayoutItem* item = list_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  QWidget* body = list_->parentWidget();
  const KbExportSetup setup = board_->exportSetup();
  const QList<KbExportColumn> cols = kbPickerCatalogue(setup);
  // Both numbers ignore the search: 5 ticked out of 24 reads "5 of 24 chosen" even when one row is
  // listed.
  count_->setText(QString::number(setup.options.cols.size()) + QStringLiteral(" of ") + QString::number(cols.size()) +
                  QStringLiteral(" chosen"));
  const QString needle = search_->text().trimmed().toLower();
  const auto matches = [&needle](const KbExportColumn& c) { return needle.isEmpty() || c.heading.toLower().contains(needle); };
  QPointer<KhataColumnPicker> self(this);
  // Works from the board's present setup rather than the one this rebuild read. removeAll()
  // returns how many keys it removed, so zero means the column was off and is now appended.
  // Ticking again therefore moves a column to the end: sr, khataNo, due becomes sr, due, khataNo
  // after khataNo is switched off and on.
  const auto toggle = [self](const QString& key) {
    if (!self || !self->board_) return;
    KbExportSetup next = self->board_->exportSetup();
    if (!next.options.cols.removeAll(key)) next.options.cols << key;
    self->board_->setExportSetup(next);
    self->rebuild();
  };
  const auto tile = [&](const KbExportColumn& c, QWidget* parent) {
    auto* box = new QCheckBox(c.heading, parent);
    box->setObjectName(QStringLiteral("pick:") + c.key);
    const bool on = setup.options.cols.contains(c.key);
    box->setChecked(on);
    box->setFont(controls::fontPx(13.5, on ? 700 : 500));
    box->setMinimumHeight(40);
    // Ignoring the width hint keeps a long heading from widening its column, so the equal
    // stretches below can split the grid in half.
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    const QString key = c.key;
    // clicked fires for the user's action and not for setChecked() above, so drawing the boxes
    // does not change the setup.
    connect(box, &QCheckBox::clicked, body, [toggle, key] { toggle(key); });
    return box;
  };
  const auto heading = [&](const QString& text) {
    auto* l = new QLabel(text.toUpper(), body);
    l->setFont(controls::fontPx(12, 800));
    tint(l, QPalette::WindowText, t.muted);
    list_->addWidget(l);
  };
  QSet<QString> grouped;
  for (const KbPickerGroup& g : kbPickerGroups()) {
    for (const QString& k : g.keys) grouped.insert(k);
    QList<KbExportColumn> shown;
    for (const KbExportColumn& c : cols)
      if (g.keys.contains(c.key) && matches(c)) shown << c;
    if (shown.isEmpty()) continue;
    heading(QString::fromLatin1(g.title));
    auto* grid = new QWidget(body);
    grid->setObjectName(QStringLiteral("pickGroup:") + QString::fromLatin1(g.title));
    auto* gl = new QGridLayout(grid);
    gl->setContentsMargins(0, 0, 0, 0);
    gl->setHorizontalSpacing(12);
    gl->setVerticalSpacing(4);
    // Two tiles to a row, filled left to right: the third (i = 2) lands in row 1, column 0, and
    // five tiles take three rows.
    for (int i = 0; i < shown.size(); ++i) gl->addWidget(tile(shown[i], grid), i / 2, i % 2);
    gl->setColumnStretch(0, 1);
    gl->setColumnStretch(1, 1);
    list_->addWidget(grid);
  }
  QList<KbExportColumn> own;
  for (const KbExportColumn& c : cols)
    if (!grouped.contains(c.key) && matches(c)) own << c;
  if (!own.isEmpty()) {
    heading(QStringLiteral("YOUR COLUMNS"));
    for (const KbExportColumn& c : own) {
      auto* row = new QWidget(body);
      auto* rl = new QHBoxLayout(row);
      rl->setContentsMargins(0, 0, 0, 0);
      rl->addWidget(tile(c, row), 1);
      auto* del = new QToolButton(row);
      del->setObjectName(QStringLiteral("pickDel:") + c.key);
      del->setAutoRaise(true);
      del->setToolTip(s[Txt::deleteAction]);
      del->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/delete"), 20, t.bad)));
      const QString key = c.key;
      connect(del, &QToolButton::clicked, body, [self, key] {
        if (!self || !self->board_) return;
        KbExportSetup next = self->board_->exportSetup();
        // The definition and the tick go together; a key left behind in cols would still be
        // counted as chosen although the catalogue no longer has it.
        next.options.customCols.removeIf([&key](const KbCustomCol& x) { return x.key == key; });
        next.options.cols.removeAll(key);
        self->board_->setExportSetup(next);
        self->rebuild();
      });
      rl->addWidget(del);
      list_->addWidget(row);
    }
  }
  auto* add = new QPushButton(QStringLiteral("Add empty column"), body);
  add->setObjectName(QStringLiteral("pickerAdd"));
  add->setProperty("qirvaneButton", QStringLiteral("outlined"));
  add->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add"), 18, t.primary)));
  add->setMinimumHeight(40);
  connect(add, &QPushButton::clicked, body, [self] {
    if (!self) return;
    // The picker is passed as a parameter because a coroutine keeps its parameters across a
    // suspension, whereas captures would die with this temporary lambda.
    spawn([](QPointer<KhataColumnPicker> p) -> QCoro::Task<> {
      // "Cancel" reads the same in every language here.
      auto asked = askName(p, QStringLiteral("Column heading"), QString(),
                           NamePromptLook{QString(), QStringLiteral("Cancel"), QStringLiteral("e.g. Received"), true});
      const std::optional<QString> heading = co_await asked;
      // The picker may have been closed while the prompt was open, so the pointer is tested again
      // after the wait. No answer adds nothing.
      if (p && heading) p->addOwnColumn(*heading);
    }(self), self, QStringLiteral("own column"));
  });
  list_->addWidget(add);
  // A warning only: no column is dropped and ticking stays possible. It appears for formats other
  // than "excel" once the choice exceeds the limit, not when it equals it.
  if (setup.format != u"excel" && setup.options.cols.size() > kKbMaxPdfColumns) {
    auto* warn = new QLabel(s[Txt::tooManyColumnsPdf], body);
    warn->setObjectName(QStringLiteral("pickerTooMany"));
    warn->setWordWrap(true);
    tint(warn, QPalette::WindowText, t.warn);
    list_->addWidget(warn);
  }
  // Takes up the spare height so the rows stay at the top; the next rebuild removes it along with
  // them.
  list_->addStretch(1);
}

// The builder holds a guarded pointer, so a board destroyed before the sheet is built arrives as
// null rather than dangling. The builder and options are locals of the coroutine and stay alive
// until the wait ends.
QCoro::Task<> showKhataColumnPicker(KhatasScreen* board) {
  QPointer<KhatasScreen> b(board);
  SheetBuilder build = [b]() -> QWidget* { return new KhataColumnPicker(b); };
  SheetOptions options;
  options.intent = SheetIntent::form;
  options.showDragHandle = true;
  auto shown = showAppSheet(board, build, options);
  co_await shown;
}

}  // namespace qirvane
