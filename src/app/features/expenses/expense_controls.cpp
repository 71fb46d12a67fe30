/*
 * Paints a tappable form tile, a note field that grows with its text and a category row, and runs
 * the sheet where one category or several are picked. The two show functions fill a
 * CategoryPickerInputs, open the sheet over the context's window and wait for it to close. Inside
 * the sheet, rebuild turns the offered categories and the search into rows_ and makes one button
 * per row; taps and keys both come back to tapRow as an index into rows_. A single choice is
 * stored and closes the sheet, while a multiple choice is reported through onChange at once and
 * leaves it open.
 */
#include "features/expenses/expense_controls.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QAction>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/list_sheet_keys.h"
#include "features/common/kit/pressed_by_keys.h"
#include "features/common/money/expense_category_vocab.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

using db::ExpenseCategory;

// ---- Form tile ----------------------------------------------------------------------------

void paintExpenseChevron(QPainter* p, const QRectF& rect, const QColor& color) {
  // The pen and the render hint are put back by restore, so a caller can go on painting with its
  // own.
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  p->setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  const QPointF c = rect.center();
  // h is half the chevron's height and also its full width: in an 18 px square it is 3.96, so the
  // mark is about 8 px tall and 4 px wide, pointing right.
  const qreal h = rect.height() * 0.22;
  QPainterPath path;
  path.moveTo(c.x() - h * 0.5, c.y() - h);
  path.lineTo(c.x() + h * 0.5, c.y());
  path.lineTo(c.x() - h * 0.5, c.y() + h);
  p->drawPath(path);
  p->restore();
}

ExpenseFormTile::ExpenseFormTile(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Tab reaches it between the fields; Space or Enter opens it as a tap does.
  new PressedByKeys(this, [this] {
    if (onTap_) onTap_();
  });
}

void ExpenseFormTile::setContent(const QString& icon, const QColor& iconColor, const QString& label,
                                 const std::optional<QString>& value, bool oneLine, int labelFlex, int valueFlex) {
  icon_ = icon;
  iconColor_ = iconColor;
  label_ = label;
  value_ = value;
  oneLine_ = oneLine;
  // Neither share may fall below 1: paintEvent divides by their sum, and a zero or negative flex
  // would break the split.
  labelFlex_ = qMax(1, labelFlex);
  valueFlex_ = qMax(1, valueFlex);
  update();
}

ExpenseNoteBox::ExpenseNoteBox(QPlainTextEdit* note, QWidget* parent) : QWidget(parent), note_(note) {
  setObjectName(QStringLiteral("expenseNoteBox"));
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(12, 8, 8, 8);
  l->setSpacing(10);
  icon_ = new QLabel(this);
  icon_->setFixedSize(22, 22);
  l->addWidget(icon_, 0, Qt::AlignTop);
  // The editor is built by the caller; from here the box is its parent and so deletes it.
  note->setParent(this);
  note->setFrameShape(QFrame::NoFrame);
  // Any height limits the editor came with are lifted first; from then on fit alone sets its
  // height.
  note->setMinimumHeight(0);
  note->setMaximumHeight(QWIDGETSIZE_MAX);
  note->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  note->viewport()->setAutoFillBackground(false);
  note->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; }"));
  l->addWidget(note, 1);
  // The box watches the editor's own events, because a new width wraps the text differently
  // without changing the document, so contentsChanged would not report it.
  note->installEventFilter(this);
  connect(note->document(), &QTextDocument::contentsChanged, this, [this] { fit(); });
  fit();
}

// Sets the editor's height from its wrapped line count, held between 1 and kMaxLines, so an empty
// note still shows one line and a longer one scrolls. With a line spacing of 18 and a document
// margin of 4, three lines give 3 × 18 + 2 × 4 + 2 = 64 px, as long as kMaxLines allows three.
void ExpenseNoteBox::fit() {
  // The plain-text layout gives the document's height in lines, wrapped lines counted.
  const int lines = std::clamp(int(std::ceil(note_->document()->size().height())), 1, kMaxLines);
  lines_ = lines;
  const QFontMetrics fm(note_->font());
  const int doc = int(std::ceil(note_->document()->documentMargin()));
  note_->setFixedHeight(lines * fm.lineSpacing() + 2 * doc + 2);
}

bool ExpenseNoteBox::eventFilter(QObject* o, QEvent* e) {
  // Setting the height in fit can itself cause a Resize and bring control back here; the second
  // pass finds the same height, changes nothing and the loop ends.
  if (o == note_ && (e->type() == QEvent::Resize || e->type() == QEvent::FontChange)) fit();
  // The event is passed on rather than swallowed, so the editor still handles its own resize.
  return QWidget::eventFilter(o, e);
}

void ExpenseNoteBox::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  const WalletControlsStyle& st = walletControlsStyle();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), st.radius, st.radius);
  p.fillPath(path, t.card);
  p.setPen(QPen(note_->hasFocus() ? t.accent : t.line, note_->hasFocus() ? 1.5 : 1));
  p.drawPath(path);
  icon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/edit_note"), 20, t.muted, devicePixelRatioF()));
}

// Chooses the font for a tile's value. One-line values keep the full size, since paintEvent cuts
// them with an ellipsis; the others shrink until the text fits the width.
QFont ExpenseFormTile::valueFont(const QString& text, int width, bool oneLine) {
  const qreal full = walletControlsStyle().valueSize;
  if (oneLine) return walletFont(full, 600);
  const qreal advance = QFontMetricsF(walletFont(full, 600)).horizontalAdvance(text);
  // Text that already fits keeps the full size. The second test also keeps a zero advance out of
  // the division below.
  if (advance <= width || advance <= 0) return walletFont(full, 600);
  // Scaled down by the overflow, then stepped down until the whole text fits.
  qreal size = std::max<qreal>(1, full * width / advance);
  while (size > 1 && QFontMetricsF(walletFont(size, 600)).horizontalAdvance(text) > width) size -= 0.25;
  return walletFont(size, 600);
}

QSize ExpenseFormTile::sizeHint() const { return {320, walletControlsStyle().tileHeight}; }

void ExpenseFormTile::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  const WalletControlsStyle& st = walletControlsStyle();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  path.addRoundedRect(box, st.radius, st.radius);
  p.fillPath(path, t.card);
  p.setPen(QPen(keysEdge(this, t.line, t.accent), hasFocus() ? 1.5 : 1));
  p.drawPath(path);
  const int pad = st.padding;
  const QRect iconRect(pad, (height() - st.iconSize) / 2, st.iconSize, st.iconSize);
  IconRegistry::paint(&p, iconRect, icon_, st.iconSize, iconColor_);
  const QRect chevron(width() - pad - 18, (height() - 18) / 2, 18, 18);
  paintExpenseChevron(&p, chevron, t.muted);
  const int left = iconRect.right() + 12;
  const int right = chevron.left() - 8;
  // The room for label and value without the 8 px gap between them; on a very narrow tile it stops
  // at 0 instead of turning negative.
  const int span = qMax(0, right - left - 8);
  // The label takes its flex share and the value gets the rest, so no pixel is lost to integer
  // division. With a span of 200 and flexes of 2 and 3, the label has 80 and the value 120.
  const int labelW = span * labelFlex_ / (labelFlex_ + valueFlex_);
  const QRect labelRect(left, 0, labelW, height());
  const QRect valueRect(left + labelW + 8, 0, span - labelW, height());
  QFont lf = walletFont(st.captionSize + 1);
  p.setFont(lf);
  p.setPen(t.muted);
  p.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter,
             p.fontMetrics().elidedText(label_, Qt::ElideRight, labelRect.width()));
  // A missing value and an empty one look the same: a muted dash in normal weight.
  const bool has = value_ && !value_->isEmpty();
  const QString text = has ? *value_ : QStringLiteral("\u2014");
  // The font must be set before the text is drawn, because the ellipsis below is measured with the
  // painter's current font.
  p.setFont(has ? valueFont(text, valueRect.width(), oneLine_) : walletFont(st.valueSize, 400));
  p.setPen(has ? t.ink : t.muted);
  p.drawText(valueRect, Qt::AlignRight | Qt::AlignVCenter,
             oneLine_ ? p.fontMetrics().elidedText(text, Qt::ElideRight, valueRect.width()) : text);
}

void ExpenseFormTile::mouseReleaseEvent(QMouseEvent* e) {
  // Only a release inside the tile counts, so a press can be dragged off to cancel it. Nothing is
  // touched after the callback.
  if (rect().contains(e->position().toPoint()) && onTap_) onTap_();
}

// ---- Category row -----------------------------------------------------------------------

void paintExpenseCategoryRow(QPainter* p, const QRect& rect, const Strings& strings, const ExpenseCategory& category,
                             bool isChild, bool selected, bool personal) {
  const SkyTokens& t = sky();
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  // A child row is indented by 18 px more than a root, which is what shows the level.
  const int left = rect.left() + (isChild ? 34 : 16);
  const QColor color = expCatColor(category);
  QColor soft = color;
  soft.setAlphaF(0.16f);
  const QRect tile(left, rect.center().y() - 17, 34, 34);
  QPainterPath tp;
  tp.addRoundedRect(tile, 10, 10);
  p->fillPath(tp, soft);
  IconRegistry::paint(p, tile, expCatIconOf(category.icon()), 19, color);
  int right = rect.right() - 16;
  if (selected) {
    IconRegistry::paint(p, QRect(right - 20, rect.center().y() - 10, 20, 20), QStringLiteral("round/check"), 20,
                        t.brand);
    // The check takes its 20 px and an 8 px gap from the label's room.
    right -= 28;
  }
  QStringList marks;
  if (personal) marks << QStringLiteral("outlined/person_outline");
  if (category.hidden()) marks << QStringLiteral("outlined/visibility_off");
  // Set before measuring: the bolder font of a selected row makes the label wider, and both the
  // ellipsis and the place of the marks depend on that width.
  p->setFont(walletFont(14.5, selected ? 700 : 500));
  p->setPen(t.ink);
  const int textLeft = tile.right() + 12;
  const int marksW = int(marks.size()) * 18;
  // The marks' room is taken off before the label is cut, so a long name cannot push them out. In
  // a root row 440 px wide starting at 0, selected and with two marks, right is 395 and textLeft
  // 61, which leaves 395 - 61 - 36 = 298 px for the label.
  const QRect labelRect(textLeft, rect.top(), qMax(0, right - textLeft - marksW), rect.height());
  const QString label = p->fontMetrics().elidedText(expCatLabel(strings, category), Qt::ElideRight, labelRect.width());
  p->drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter, label);
  // The marks follow the end of the drawn, possibly shortened, label instead of lining up at the
  // right edge.
  int mx = textLeft + p->fontMetrics().horizontalAdvance(label) + 4;
  for (const QString& m : marks) {
    IconRegistry::paint(p, QRectF(mx, rect.center().y() - 8, 16, 16), m, 15, t.muted);
    mx += 18;
  }
  p->restore();
}

namespace {

// One row of the picker's list. It holds its own copy of the row, so it can still paint while the
// sheet replaces rows_, and it is never updated: a change of selection makes new buttons.
class CategoryRowButton : public QWidget {
 public:
  CategoryRowButton(CategoryPickerRow row, bool selected, bool personal, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), row_(std::move(row)), selected_(selected), personal_(personal), onTap_(std::move(onTap)) {
    setFixedHeight(48);
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("categoryRow-") + row_.category.id());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (selected_) p.fillRect(rect(), sky().selected);
    // A row that carries a parent is a child, so the indent comes from how categoryPickerRows
    // built the row.
    paintExpenseCategoryRow(&p, rect(), currentStrings(), row_.category, row_.parent.has_value(), selected_, personal_);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }

 private:
  CategoryPickerRow row_;
  bool selected_;
  bool personal_;
  std::function<void()> onTap_;
};

}  // namespace

// ---- Picker rules -----------------------------------------------------------------------

QList<ExpenseCategory> pickableCategories(const QList<ExpenseCategory>& categories, bool canSeePersonal,
                                          bool includeHidden) {
  // The map points into the caller's list, which stays unchanged for the whole call, so the
  // pointers hold.
  QHash<QString, const ExpenseCategory*> byId;
  for (const auto& c : categories) byId.insert(c.id(), &c);
  QList<ExpenseCategory> out;
  for (const auto& c : categories) {
    if (c.hidden() && !includeHidden) continue;
    if (!canSeePersonal) {
      if (c.isPersonal()) continue;
      // A child that is not marked personal itself is still left out when its parent is, or it
      // would reveal a personal group. A parent that is not in the list hides nothing.
      if (c.parentId()) {
        const auto* parent = byId.value(*c.parentId());
        if (parent && parent->isPersonal()) continue;
      }
    }
    out.append(c);
  }
  return out;
}

// Flattens the categories into rows, each root followed by its children, in the order they were
// offered. The query must already be lower case, as setQuery makes it, because only the label is
// lowered here.
QList<CategoryPickerRow> categoryPickerRows(const Strings& strings, const QList<ExpenseCategory>& offered,
                                            const QString& query) {
  QSet<QString> offeredIds;
  for (const auto& c : offered) offeredIds.insert(c.id());
  QHash<QString, QList<ExpenseCategory>> children;
  QList<ExpenseCategory> roots;
  for (const auto& c : offered) {
    if (c.parentId() && !c.parentId()->isEmpty()) children[*c.parentId()].append(c);
    else roots.append(c);
  }
  const auto matches = [&](const ExpenseCategory& c) {
    return query.isEmpty() || expCatLabel(strings, c).toLower().contains(query);
  };
  QList<CategoryPickerRow> rows;
  for (const auto& root : roots) {
    const QList<ExpenseCategory> kids = children.value(root.id());
    QList<ExpenseCategory> hits;
    for (const auto& k : kids)
      if (matches(k)) hits.append(k);
    const bool rootHit = matches(root);
    // A root stays when it matches or when one of its children does, so a matching child is shown
    // under its parent.
    if (!query.isEmpty() && !rootHit && hits.isEmpty()) continue;
    rows.append({root, std::nullopt});
    // All children are listed when there is no query or when only the root matches; otherwise just
    // the matching ones. For a root "Car" with "Car wash" and "Fuel", "fuel" gives Car and Fuel,
    // and "car" gives Car and Car wash. If the root were "Auto" with the same children, "auto"
    // would give all three rows.
    const QList<ExpenseCategory>& under = (query.isEmpty() || (rootHit && hits.isEmpty())) ? kids : hits;
    for (const auto& k : under) rows.append({k, root});
  }
  return rows;
}

// ---- Picker sheet -----------------------------------------------------------------------

ExpenseCategoryPickerSheet::ExpenseCategoryPickerSheet(CategoryPickerInputs inputs, QWidget* parent)
    : QDialog(parent), in_(std::move(inputs)) {
  setObjectName(QStringLiteral("expenseCategoryPicker"));
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  // At most the window's height × 0.86 less 48, never under 240: a low window keeps
  // the whole sheet, "Done" included, on screen.
  const QWidget* win = parent ? parent->window() : nullptr;
  // A window 800 px high gives 640, cut to 600; one of 600 gives 468; one of 300 gives 210, raised
  // to 240. Without a parent the sheet takes 600.
  const int room = win ? int(win->height() * 0.86) - 48 : 600;
  resize(440, std::max(240, std::min(600, room)));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 14, 0, 10);
  auto* head = new QHBoxLayout;
  head->setContentsMargins(16, 0, 16, 0);
  auto* title = new QLabel(in_.title.isEmpty() ? s[Txt::chooseCategory] : in_.title, this);
  title->setObjectName(QStringLiteral("expenseCategoryPickerTitle"));
  title->setFont(walletFont(16.5, 700));
  head->addWidget(title, 1);
  clear_ = new QPushButton(s[Txt::clear], this);
  clear_->setObjectName(QStringLiteral("expenseCategoryPickerClear"));
  clear_->setProperty("qirvaneButton", QStringLiteral("text"));
  // The rebuild can run at once here, since this button is not one of the rows being replaced.
  connect(clear_, &QPushButton::clicked, this, [this] {
    in_.selection.clear();
    if (in_.onChange) in_.onChange(in_.selection);
    rebuild();
  });
  head->addWidget(clear_);
  l->addLayout(head);
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("expenseCategoryPickerSearch"));
  search_->setPlaceholderText(s[Txt::searchCategory]);
  search_->setClearButtonEnabled(true);
  search_->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 20, t.muted, devicePixelRatioF())),
                     QLineEdit::LeadingPosition)
      ->setObjectName(QStringLiteral("expenseCategoryPickerSearchIcon"));
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { setQuery(text); });
  auto* sw = new QHBoxLayout;
  sw->setContentsMargins(16, 8, 16, 8);
  sw->addWidget(search_);
  l->addLayout(sw);
  create_ = new QPushButton(s[Txt::newCategory], this);
  create_->setObjectName(QStringLiteral("expenseCategoryPickerCreate"));
  create_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add_circle_outline"), 20, t.accent, devicePixelRatioF())));
  create_->setIconSize(QSize(20, 20));
  create_->setProperty("qirvaneButton", QStringLiteral("text"));
  // Creating is offered for a single choice only, because create ends by choosing the new category
  // and closing the sheet.
  create_->setVisible(in_.allowCreate && !multi());
  connect(create_, &QPushButton::clicked, this, [this] { spawn(create(this), this, QStringLiteral("new category")); });
  l->addWidget(create_, 0, Qt::AlignLeft);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  listHost_ = new QWidget(scroll);
  list_ = new QVBoxLayout(listHost_);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(0);
  scroll->setWidget(listHost_);
  l->addWidget(scroll, 1);
  empty_ = new QLabel(s[Txt::noCategoryFound], this);
  empty_->setObjectName(QStringLiteral("expenseCategoryPickerEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  QPalette ep = empty_->palette();
  ep.setColor(QPalette::WindowText, t.muted);
  empty_->setPalette(ep);
  l->addWidget(empty_, 1);
  foot_ = new QWidget(this);
  auto* fl = new QHBoxLayout(foot_);
  fl->setContentsMargins(16, 6, 16, 0);
  count_ = new QLabel(foot_);
  count_->setObjectName(QStringLiteral("expenseCategoryPickerCount"));
  fl->addWidget(count_, 1);
  auto* done = new QPushButton(s[Txt::expDone], foot_);
  done->setObjectName(QStringLiteral("expenseCategoryPickerDone"));
  connect(done, &QPushButton::clicked, this, &QDialog::accept);
  fl->addWidget(done);
  // A single choice closes the sheet with the tap itself, so only a multiple choice needs the
  // count and the "Done" button.
  foot_->setVisible(multi());
  l->addWidget(foot_);
  // Must exist before the first rebuild, which sets the current row through it. The stretch at the
  // end of the list has no widget and is skipped, so a position in this list is also an index into
  // rows_.
  keys_ = new ListSheetKeys(
      this, search_,
      [this] {
        QList<QWidget*> rows;
        for (int i = 0; i < list_->count(); ++i)
          if (QWidget* w = list_->itemAt(i)->widget()) rows << w;
        return rows;
      },
      [this](int row) { tapRow(row); });
  // Differs from the starting query, so the first rebuild counts as a new search and moves the
  // current row to the chosen category.
  keysQuery_ = QStringLiteral("\x01");
  rebuild();
}

void ExpenseCategoryPickerSheet::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), sky().card);
}

// Trims and lowers the text before comparing: " Food " becomes "food", and a space typed after a
// word does not build the list again.
void ExpenseCategoryPickerSheet::setQuery(const QString& text) {
  const QString q = text.trimmed().toLower();
  if (q == query_) return;
  query_ = q;
  rebuild();
}

void ExpenseCategoryPickerSheet::rebuild() {
  while (QLayoutItem* item = list_->takeAt(0)) {
    // Deleting a layout item does not delete its widget, so both are released. The widget goes
    // later, from the event loop, as one of its events may still be running.
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  const Strings& s = currentStrings();
  rows_ = categoryPickerRows(s, in_.offered, query_);
  const QSet<QString> personal = personalCategoryIds(in_.offered);
  for (int i = 0; i < rows_.size(); ++i) {
    const auto& row = rows_[i];
    const bool selected =
        multi() ? in_.selection.contains(row.category.id()) : (in_.selectedId && *in_.selectedId == row.category.id());
    // The captured index stays right because the buttons and rows_ are always replaced together.
    list_->addWidget(new CategoryRowButton(row, selected, personal.contains(row.category.id()),
                                           [this, i] { tapRow(i); }, listHost_));
  }
  list_->addStretch(1);
  if (keys_) {
    // A new search starts on its first row (the chosen category, when listed); the same
    // list built again after a tick keeps its current row.
    if (keysQuery_ != query_) {
      keysQuery_ = query_;
      keys_->rowsChanged();
      if (!multi() && query_.isEmpty())
        for (int i = 0; i < rows_.size(); ++i)
          if (in_.selectedId && *in_.selectedId == rows_[i].category.id()) keys_->setCurrent(i);
    } else {
      // The row widgets are new, so the current position is applied again to the one now in that
      // place.
      keys_->setCurrent(keys_->current());
    }
  }
  // The host's parent is the scroll area's viewport, and the parent of that is the scroll area
  // itself. It gives way to the "nothing found" label, so one of the two fills the space.
  listHost_->parentWidget()->parentWidget()->setVisible(!rows_.isEmpty());
  empty_->setVisible(rows_.isEmpty());
  clear_->setVisible(multi() && !in_.selection.isEmpty());
  if (multi()) {
    QHash<QString, ExpenseCategory> byId;
    for (const auto& c : in_.offered) byId.insert(c.id(), c);
    // A set has no fixed order; sorting gives expCatTopPicks the same input for the same
    // selection. The count shown is the size of its result, not of the selection.
    QStringList ids(in_.selection.begin(), in_.selection.end());
    ids.sort();
    const int n = int(expCatTopPicks(ids, byId).size());
    count_->setText(in_.selection.isEmpty() ? QString()
                                            : fill(s[Txt::nSelected], {{QStringLiteral("{n}"), QString::number(n)}}));
  }
}

// Handles a tap or a key on a row. An index outside rows_ is ignored. A single choice ends the
// sheet, while a multiple choice switches the row's whole family.
void ExpenseCategoryPickerSheet::tapRow(int i) {
  if (i < 0 || i >= rows_.size()) return;
  const ExpenseCategory c = rows_[i].category;
  if (!multi()) return choose(c.id());
  QSet<QString> family = in_.familyOf ? in_.familyOf(c) : QSet<QString>{c.id()};
  // The tapped category always belongs to its own family, even if familyOf leaves it out.
  family.insert(c.id());
  // The family is removed only when all of it is selected. With a family of A, A1 and A2 and only
  // A1 ticked, the first tap selects all three and the next one removes them.
  if (in_.selection.contains(family)) in_.selection.subtract(family);
  else in_.selection.unite(family);
  in_.onChange(in_.selection);
  // The row is still being delivered its mouse event: rebuild once it is done.
  QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void ExpenseCategoryPickerSheet::choose(const QString& id) {
  // Stored before accept, because the accepted handler reads chosen() while accept is still
  // running.
  chosen_ = id;
  accept();
}

// Opens the new-category page and chooses the id it returns, which need not be among the offered
// categories. The sheet may be gone by the time the page closes, hence the guarded pointer; a
// cancelled page or an empty id leaves the sheet open as it was.
QCoro::Task<> ExpenseCategoryPickerSheet::create(QPointer<ExpenseCategoryPickerSheet> self) {
  auto pushing = AppRouter::instance().push(QStringLiteral("/expenses/categories/new"));
  const NavResult r = co_await pushing;
  if (!self || r.cancelled || !r.value) co_return;
  const QString id = r.value->toString();
  if (!id.isEmpty()) self->choose(id);
}

namespace {
// Once the picker has closed, the keys go back to the control that had them when it opened
// (the picker is a window of its own: the page's window takes the keys again first).
void keysBackTo(const QPointer<QWidget>& opener) {
  // The opener may have been deleted, hidden or disabled while the sheet was open; then the focus
  // is left alone.
  if (!opener || !opener->isVisible() || !opener->isEnabled()) return;
  opener->window()->activateWindow();
  opener->setFocus(Qt::OtherFocusReason);
}
}  // namespace

// Completes with the chosen id, or with nullopt when there is no context or the sheet was
// dismissed. The list and texts are taken by value so that they live in the coroutine across the
// wait.
QCoro::Task<std::optional<QString>> showExpenseCategoryPicker(QWidget* context, bool canSeePersonal,
                                                              QList<ExpenseCategory> categories,
                                                              std::optional<QString> selectedId, bool allowCreate,
                                                              QString title) {
  if (!context) co_return std::nullopt;
  CategoryPickerInputs in;
  in.offered = pickableCategories(categories, canSeePersonal);
  in.selectedId = std::move(selectedId);
  in.allowCreate = allowCreate;
  in.title = std::move(title);
  // Read before the sheet is shown, as the sheet takes the focus.
  const QPointer<QWidget> opener = QApplication::focusWidget();
  auto* sheet = new ExpenseCategoryPickerSheet(std::move(in), context->window());
  auto chosen = std::make_shared<std::optional<QString>>();
  // The choice is copied out when the sheet is accepted, into storage shared with the coroutine,
  // so the result does not depend on the sheet still existing after the wait.
  QObject::connect(sheet, &QDialog::accepted, sheet, [sheet, chosen] { *chosen = sheet->chosen(); });
  auto waiting = awaitWalletDialog(context, sheet);
  const bool ok = co_await waiting;
  keysBackTo(opener);
  if (!ok) co_return std::nullopt;
  co_return *chosen;
}

// Reports each change through onChange while the sheet is open. Nothing is returned at the end, so
// closing the sheet without "Done" does not undo the ticks.
QCoro::Task<> showExpenseCategoryMultiPicker(QWidget* context, QList<ExpenseCategory> categories,
                                             std::function<QSet<QString>(const ExpenseCategory&)> familyOf,
                                             std::function<void(const QSet<QString>&)> onChange,
                                             QSet<QString> selection, QString title) {
  if (!context) co_return;
  CategoryPickerInputs in;
  in.offered = std::move(categories);
  in.selection = std::move(selection);
  in.title = std::move(title);
  in.familyOf = std::move(familyOf);
  // The wrapper can always be called, even if the caller passed an empty function; tapRow relies
  // on this and calls it without a check.
  in.onChange = [onChange](const QSet<QString>& s) {
    if (onChange) onChange(s);
  };
  const QPointer<QWidget> opener = QApplication::focusWidget();
  auto* sheet = new ExpenseCategoryPickerSheet(std::move(in), context->window());
  auto waiting = awaitWalletDialog(context, sheet);
  co_await waiting;
  keysBackTo(opener);
}

}  // namespace qirvane
