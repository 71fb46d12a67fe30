/*
 * Builds, filters and draws the category tree and carries out a manager's changes to it. Two
 * database watches fill categories_ and trashed_; their deliveries and the search box schedule
 * render(), which derives blocks_ and suggestions_ and lets rebuildBody() replace the widgets. The
 * cards keep a copy of their block and report taps and drops back to the screen. Changes go to the
 * category repository and not into blocks_, so the list shows them once a watch delivers. Rights
 * are checked when drawing and again before a menu, a delete or a reorder.
 */
#include "features/expenses/expense_categories_screen.h"

#include <QAction>
#include <QDebug>

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/l10n/count_text.h"
#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/money_providers.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/fit_text.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/expenses/expense_controls.h"
#include "features/common/money/expense_screen_kit.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

using db::ExpenseCategory;

// Works in steps: split the roots from the subs, attach the subs to their roots, then give a block
// of its own to a sub whose parent is not among the roots, for instance because the parent was
// left out of `visible`. Within roots, children and orphans the order of `visible` is kept.
QList<ExpenseCategoryBlock> expenseCategoryBlocks(const Strings& strings, const QList<ExpenseCategory>& visible,
                                                  const QString& query) {
  QList<ExpenseCategory> roots;
  QHash<QString, QList<ExpenseCategory>> children;
  QList<ExpenseCategory> subs;
  for (const auto& c : visible) {
    // An empty parent id counts as no parent, so such a row is a root.
    if (c.parentId() && !c.parentId()->isEmpty()) {
      children[*c.parentId()].append(c);
      subs.append(c);
    } else {
      roots.append(c);
    }
  }
  // A sub whose parent is itself a sub is not found in this set either and also becomes its own
  // block, so it is not lost from the list.
  QSet<QString> rootIds;
  for (const auto& r : roots) rootIds.insert(r.id());
  QList<ExpenseCategoryBlock> all;
  for (const auto& r : roots) all.append({r, children.value(r.id())});
  for (const auto& c : subs)
    if (!rootIds.contains(*c.parentId())) all.append({c, {}});
  if (query.isEmpty()) return all;
  // The label is lowered here but the query is not, so it must come in trimmed and lower case, as
  // the search box handler stores it. A query with a capital letter would find nothing.
  const auto hit = [&](const ExpenseCategory& c) { return expCatLabel(strings, c).toLower().contains(query); };
  QList<ExpenseCategoryBlock> out;
  for (const auto& b : all) {
    // With Food holding Tea and Rice, "food" keeps both children through this branch, while "tea"
    // goes on below and keeps Food with Tea alone.
    if (hit(b.head)) {
      out.append(b);
      continue;
    }
    ExpenseCategoryBlock kept{b.head, {}};
    for (const auto& k : b.children)
      if (hit(k)) kept.children.append(k);
    if (!kept.children.isEmpty()) out.append(kept);
  }
  return out;
}

QStringList reorderedBlockIds(const QStringList& ids, int from, int to) {
  if (from < 0 || from >= ids.size()) return ids;
  QStringList out = ids;
  const QString moved = out.takeAt(from);
  // Taking the item out shifts those behind it one place forward, so a target after `from` drops
  // by one. For [A, B, C], 0 to 3 leaves [B, C] and inserts at 2, giving [B, C, A]; 2 to 0 gives
  // [C, A, B]. Moving 1 to 1 or to 2 changes nothing, as both are the edges of its own place.
  int at = to > from ? to - 1 : to;
  // A `to` beyond either end is pulled to the first or last place. `out` is one shorter by now,
  // and its size is still a valid insert position: the end.
  at = qBound(0, at, int(out.size()));
  out.insert(at, moved);
  return out;
}

namespace {

// Height of one row in pixels. Painting, the drag zone and the tap test divide the card by it,
// together with a 4 px top margin, so they have to change together.
constexpr int kRow = 52;

// One block: the main row (drag handle and "more" for managers) and its children.
class CategoryBlockCard : public QWidget {
 public:
  // `index` is the block's place in the screen's blocks_, which is what reorder() takes;
  // rebuildBody() makes new cards from the freshly filled list, so the two stay in step. `dragOn`
  // is off while a query is set.
  CategoryBlockCard(ExpenseCategoryBlock block, int index, QSet<QString> personal, bool manage, bool dragOn,
                    ExpenseCategoriesScreen* screen, QWidget* parent)
      : QWidget(parent), block_(std::move(block)), index_(index), personal_(std::move(personal)), manage_(manage),
        dragOn_(dragOn), screen_(screen) {
    setObjectName(QStringLiteral("categoryBlock-") + block_.head.id());
    // One row for the head, one per child, and 4 px above and below: two children make 52 * 3 + 8
    // = 164.
    setFixedHeight(kRow * (1 + int(block_.children.size())) + 8);
    if (manage_) setCursor(Qt::PointingHandCursor);
  }
  int index() const { return index_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const SkyTokens& t = sky();
    const Strings& s = currentStrings();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 4.5, -0.5, -4.5), 16, 16);
    p.fillPath(path, t.card);
    p.setPen(QPen(t.line, 1));
    p.drawPath(path);
    // Managers give up 80 px of each row on the right for the handle and the dots; others get the
    // full width.
    const int right = manage_ ? 80 : 0;
    // Row 0 is the head and row i is child i - 1. mouseReleaseEvent() counts rows the same way.
    for (int i = 0; i <= block_.children.size(); ++i) {
      const ExpenseCategory& c = i == 0 ? block_.head : block_.children[i - 1];
      const QRect row(0, 4 + i * kRow, width() - right, kRow);
      paintExpenseCategoryRow(&p, row, s, c, i > 0, false, personal_.contains(c.id()));
      if (!manage_) continue;
      // "More": three dots.
      p.setPen(Qt::NoPen);
      p.setBrush(t.muted);
      const QPointF dots(width() - 24, row.center().y());
      for (int d = -1; d <= 1; ++d) p.drawEllipse(dots + QPointF(0, d * 5.5), 2, 2);
      if (i == 0) {
        // The drag handle, faint while searching.
        QColor hc = t.muted;
        hc.setAlphaF(dragOn_ ? 1.0f : 0.3f);
        p.setPen(QPen(hc, 2, Qt::SolidLine, Qt::RoundCap));
        // The handle spans 16 px, from width - 62 to width - 46, inside the press zone of
        // mousePressEvent(); moving one means moving the other.
        const int hx = width() - 62;
        for (int d = -1; d <= 1; ++d) p.drawLine(QPointF(hx, row.center().y() + d * 5), QPointF(hx + 16, row.center().y() + d * 5));
      }
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    // A drag starts in the strip from 72 to 40 px off the right edge, in the head row (y below
    // 56). Other presses leave dragging_ false and count as a tap on release.
    dragging_ = manage_ && dragOn_ && e->position().x() >= width() - 72 && e->position().x() < width() - 40 &&
                e->position().y() < 4 + kRow;
    if (!dragging_) return;
    // The card lifts and follows the pointer up and down until it is dropped.
    pressY_ = e->globalPosition().y();
    // Anchors the move, and is where a drop outside the other blocks returns the card.
    origin_ = pos();
    // Later siblings are painted above earlier ones, so without this the card would slide beneath
    // the blocks after it.
    raise();
    setCursor(Qt::ClosedHandCursor);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!dragging_) return;
    // Global coordinates, since the card itself moves under the pointer and a local y would shift
    // with it. x stays fixed, so the card slides along the column.
    move(origin_.x(), origin_.y() + int(e->globalPosition().y() - pressY_));
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!manage_ || !screen_) return;
    if (dragging_) {
      dragging_ = false;
      unsetCursor();
      // Dropped over another block: before it when over its upper half, else after it.
      QWidget* host = parentWidget();
      // The pointer in the parent's coordinates, the ones in which the geometry of the other
      // blocks is given.
      const QPoint at = mapTo(host, e->position().toPoint());
      for (auto* other : host->findChildren<CategoryBlockCard*>(Qt::FindDirectChildrenOnly)) {
        // Just the height counts: the test point borrows the other block's centre x, so a pointer
        // that drifted sideways still finds its target.
        if (other == this || !other->geometry().contains(QPoint(other->geometry().center().x(), at.y()))) continue;
        // Gives a position between blocks: block 0 let go over the lower half of block 2 yields 3,
        // over the upper half 2. reorderedBlockIds() turns that into the final place.
        const int to = other->index() + (at.y() > other->geometry().center().y() ? 1 : 0);
        screen_->reorder(index_, to);
        return;
      }
      move(origin_);  // dropped nowhere: back in its place
      return;
    }
    // A press that slid off the card before the release is no tap.
    if (!rect().contains(e->position().toPoint())) return;
    // Takes off the top margin and divides by the row height: y 30 gives 0, the head; y 60 gives
    // (60 - 4) / 52 = 1, the first child. The bottom margin gives a number past the last child,
    // which the bound below drops.
    const int i = (int(e->position().y()) - 4) / kRow;
    if (i <= 0) screen_->openMenu(block_.head, true);
    else if (i - 1 < block_.children.size()) screen_->openMenu(block_.children[i - 1], false);
  }

 private:
  ExpenseCategoryBlock block_;
  int index_;
  QSet<QString> personal_;
  bool manage_;
  bool dragOn_;
  bool dragging_ = false;
  qreal pressY_ = 0;
  QPoint origin_;
  QPointer<ExpenseCategoriesScreen> screen_;
};

}  // namespace

// The business is read once, here. Without one no watch is made, loaded_ stays false and the list
// remains empty.
ExpenseCategoriesScreen::ExpenseCategoriesScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container), biz_(container.read(activeBusinessIdProvider).value()) {
  setObjectName(QStringLiteral("ExpenseCategoriesScreen"));
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("expenseCategoriesSearch"));
  search_->setClearButtonEnabled(true);
  // The icon is left blank here and found again by this name in render(), which draws it in the
  // theme's current colour.
  search_->addAction(QIcon(), QLineEdit::LeadingPosition)->setObjectName(QStringLiteral("expenseCategoriesSearchIcon"));
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    query_ = text.trimmed().toLower();
    // An emptied field gives up the focus, while one holding just spaces keeps it, though both
    // mean no query.
    if (query_.isEmpty() && text.isEmpty()) search_->clearFocus();
    scheduleRender();
  });
  auto* sw = new QHBoxLayout;
  sw->setContentsMargins(16, 4, 16, 8);
  sw->addWidget(search_);
  add_ = new WalletSaveButton;
  add_->setObjectName(QStringLiteral("expenseCategoriesAdd"));
  connect(add_, &QPushButton::clicked, this,
          [] { AppRouter::instance().pushLocation(QStringLiteral("/expenses/categories/new")); });
  const ExpensePage page = buildExpensePage(this, QStringLiteral("expenseCategories"), expenseFoot(this, add_), sw);
  bar_ = page.bar;
  message_ = page.message;
  scroll_ = page.scroll;

  redrawOnTextsAndRights(this, container);
  redrawOnExpensesSwitch(this, container);
  if (biz_) {
    ExpenseCategoryRepo& repo = container.read(expenseCategoryRepoProvider);
    catWatch_ = repo.watchCategories(*biz_);
    trashedWatch_ = repo.watchTrashedCategories(*biz_);
    catWatch_->listen(this, [this](const QList<ExpenseCategory>& cats) {
      categories_ = cats;
      loaded_ = true;
      scheduleRender();
    });
    // Trashed rows are kept apart from the list: they feed the suggestions, where adding one
    // restores it.
    trashedWatch_->listen(this, [this](const QList<ExpenseCategory>& cats) {
      trashed_ = cats;
      scheduleRender();
    });
  }
  scheduleRender();
}

bool ExpenseCategoriesScreen::perm(const char* key) const { return expensePerm(container_, key); }

bool ExpenseCategoriesScreen::canManage() const { return perm("manage_expense_categories"); }

// Runs from render() once a manager sees the page. The flag goes up before the work, so a render
// caused by these writes does not start it again; without a business or a user it goes down, so a
// later render can try. After an error it stays up for the life of this screen.
void ExpenseCategoriesScreen::seed() {
  if (seeded_ || !container_) return;
  seeded_ = true;
  const auto user = currentUserId();
  if (!biz_ || !user) {
    seeded_ = false;
    return;
  }
  ExpenseCategoryRepo& repo = container_->read(expenseCategoryRepoProvider);
  UserPrefs& prefs = container_->read(userPrefsProvider);
  // Upkeep the user did not ask for: a database that refuses it leaves the list as it is,
  // and the next visit tries again.
  try {
    int n = repo.ensureSeeded(*biz_, *user);
    // The counts of the three steps are summed, so a visit that changed nothing asks for no sync.
    n += repo.retireDroppedSeeds(*biz_, *user, prefs);
    n += repo.refreshTeaFoodIcon(*biz_, *user, prefs);
    if (n > 0) requestSync(*container_, this);
  } catch (const std::exception& e) {
    qWarning().noquote() << "expense categories: built-in categories not seeded:" << e.what();
  }
}

// Has to list the same entries, under the same conditions and in the same order, as openMenu()
// puts in the sheet.
QStringList ExpenseCategoriesScreen::menuLabels(const ExpenseCategory& c, bool main) const {
  const Strings& s = currentStrings();
  QStringList out{s[Txt::editCategory]};
  if (main) out << s[Txt::addSubCategory];
  // The category keyed "other" gets no delete entry; one without a key does.
  if (c.key().value_or(QString()) != QLatin1String("other")) out << s[Txt::deleteAction];
  return out;
}

void ExpenseCategoriesScreen::openMenu(const ExpenseCategory& c, bool main) {
  // The right may have been taken away since the card was drawn.
  if (!canManage()) return;
  const Strings& s = currentStrings();
  QList<SheetAction> rows;
  SheetAction edit;
  edit.icon = QStringLiteral("outlined/edit");
  edit.label = s[Txt::editCategory];
  edit.key = QStringLiteral("categoryMenuEdit");
  // The id is copied: `c` can refer to a card's own block, and a rebuild deletes that card while
  // the sheet may still be open.
  edit.onSelect = [id = c.id()] {
    AppRouter::instance().pushLocation(QStringLiteral("/expenses/categories/") + id + QStringLiteral("/edit"));
  };
  rows << edit;
  if (main) {
    SheetAction sub;
    sub.icon = QStringLiteral("outlined/subdirectory_arrow_right");
    sub.label = s[Txt::addSubCategory];
    sub.key = QStringLiteral("categoryMenuSub");
    sub.onSelect = [id = c.id()] {
      AppRouter::instance().pushLocation(QStringLiteral("/expenses/categories/new?parent=") + id);
    };
    rows << sub;
  }
  if (c.key().value_or(QString()) != QLatin1String("other")) {
    SheetAction del;
    del.icon = QStringLiteral("outlined/delete");
    del.label = s[Txt::deleteAction];
    del.danger = true;
    del.key = QStringLiteral("categoryMenuDelete");
    // If the page goes while the sheet is open, the guarded pointer makes this choice do nothing.
    QPointer<ExpenseCategoriesScreen> self(this);
    del.onSelect = [self, c] {
      if (self) self->deleteCategory(c);
    };
    rows << del;
  }
  spawn(showActionSheet(this, rows), this, QStringLiteral("category menu"));
}

void ExpenseCategoriesScreen::deleteCategory(const ExpenseCategory& c) {
  spawn(deleteTask(this, c), this, QStringLiteral("hide category"));
}

// Static, with a guarded pointer and a copy of the category, because the page and the card may be
// gone when the question is answered. The write behind "delete" marks the category hidden.
QCoro::Task<> ExpenseCategoriesScreen::deleteTask(QPointer<ExpenseCategoriesScreen> self, ExpenseCategory c) {
  if (!self || !self->container_) co_return;
  const Strings& s = currentStrings();
  // Counted before asking: with no uses the question shows the label alone, else a counted line
  // follows after a blank one.
  const qint64 uses = self->container_->read(expenseCategoryRepoProvider).countUsers(c.id());
  QString text = expCatLabel(s, c);
  if (uses >= 1)
    text += QStringLiteral("\n\n") + countText(s, uses, Txt::nExpensesUseKeepOne, Txt::nExpensesUseKeep);
  auto asking = confirmDialog(self, text, s[Txt::deleteCategoryQ], s[Txt::deleteAction]);
  const bool yes = co_await asking;
  // Much can change across the await, so the page and the container are tested again and the user
  // is read after it.
  if (!yes || !self || !self->container_) co_return;
  const auto user = currentUserId();
  if (!user) co_return;
  // The right is asked again as it stands after the question: one taken away meanwhile
  // deletes nothing.
  if (!self->canManage()) {
    showSnack(self, currentStrings()[Txt::noAccessToThis], SnackOptions{std::nullopt, true, {}});
    co_return;
  }
  // Two layers of answer: no value means the write failed, false means the repository refused it.
  // True alone leads to a sync.
  const auto hidden = userWriteValue(self, [&] { return self->container_->read(expenseCategoryRepoProvider).setHidden(c.id(), true, *user); },
                                     QStringLiteral("expense category delete"));
  if (!hidden) co_return;
  if (*hidden) {
    requestSync(*self->container_, self);
    co_return;
  }
  // Refused: the category that always stays, or one that went while the question stood
  // (trashed here or on another device, or removed for good), said as such.
  const auto now = self->container_->read(expenseCategoryRepoProvider).get(c.id());
  const Strings& t = currentStrings();
  showSnack(self, !now || now->deletedAt() ? t[Txt::deletedFindInTrash] : t[Txt::alwaysStays], SnackOptions{std::nullopt, true, {}});
}

// A query blocks this, because blocks_ then holds a part of the list and its ids would be no full
// order. Otherwise the ids of the block heads go to the repository in their new order; children
// are not sent.
void ExpenseCategoriesScreen::reorder(int from, int to) {
  if (!canManage() || !container_ || !currentUserId() || !query_.isEmpty()) return;
  QStringList ids;
  for (const auto& b : blocks_) ids << b.head.id();
  if (from < 0 || from >= ids.size()) return;
  // After a failed write the render lays out blocks_ again in its unchanged order, which puts the
  // dragged card back.
  if (!runUserWrite(this, [&] { container_->read(expenseCategoryRepoProvider).reorder(reorderedBlockIds(ids, from, to)); },
                    QStringLiteral("expense category order")))
    return scheduleRender();
  requestSync(*container_, this);
}

void ExpenseCategoriesScreen::addSuggestion(const CatSuggestion& sug) {
  const auto user = currentUserId();
  if (!container_ || !user || !biz_) return;
  ExpenseCategoryRepo& repo = container_->read(expenseCategoryRepoProvider);
  // Stays false when the repository refuses; a write that fails outright leaves through the return
  // below instead.
  bool ok = false;
  // Three kinds of suggestion: one with no row yet is created from its icon and key, one with a
  // row outside the trash is unhidden, and a trashed one is restored.
  if (!runUserWrite(this, [&] {
        if (!sug.category) ok = repo.addSuggested(*biz_, *user, sug.icon, sug.key.value_or(QString())).has_value();
        else if (!sug.category->deletedAt()) ok = repo.setHidden(sug.category->id(), false, *user);
        else ok = repo.restore(sug.category->id(), *user);
      }, QStringLiteral("expense category add")))
    return;
  const Strings& s = currentStrings();
  // A refused add says so; nothing was written then.
  if (!ok) {
    showSnack(this,
              fill(textOr(s.extraTexts(), QStringLiteral("expCatNotAdded"), QStringLiteral("{x} not added")),
                   {{QStringLiteral("{x}"), sug.label}}),
              SnackOptions{std::nullopt, true, {}});
    return;
  }
  showSnack(this, fill(s[Txt::xAdded], {{QStringLiteral("{x}"), sug.label}}));
  requestSync(*container_, this);
}

// Makes the whole body anew from blocks_ and suggestions_, so both must be filled first, as
// render() does.
void ExpenseCategoriesScreen::rebuildBody() {
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  const bool manage = canManage();
  auto* body = new QWidget;
  body->setMaximumWidth(720);
  auto* bl = new QVBoxLayout(body);
  bl->setContentsMargins(16, 0, 16, 16);
  bl->setSpacing(4);
  // Worked out from the full list and not from the filtered blocks, so a search does not change
  // which rows are marked.
  const QSet<QString> personal = personalCategoryIds(categories_);
  for (int i = 0; i < blocks_.size(); ++i)
    bl->addWidget(new CategoryBlockCard(blocks_[i], i, personal, manage, query_.isEmpty(), this, body));
  if (!suggestions_.isEmpty()) {
    auto* head = new QLabel(s[Txt::readyToAdd], body);
    head->setObjectName(QStringLiteral("expenseCategoriesReady"));
    head->setFont(walletFont(15, 700));
    bl->addSpacing(12);
    bl->addWidget(head);
    auto* line = new QLabel(s[Txt::tapOneToAdd], body);
    line->setFont(walletFont(12.5));
    QPalette lp = line->palette();
    lp.setColor(QPalette::WindowText, t.muted);
    line->setPalette(lp);
    bl->addWidget(line);
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    // Three columns from 700 px of page width, else two. With three, suggestion 4 lands in row 1,
    // column 1.
    const int cols = width() >= 700 ? 3 : 2;
    for (int i = 0; i < suggestions_.size(); ++i) {
      // A copy, since the click handler keeps it beyond this loop while suggestions_ is replaced
      // by the next render.
      const CatSuggestion sug = suggestions_[i];
      // The suggestion's icon in its colour, the label on one line cut with an ellipsis,
      // then a plus.
      auto* chip = new QPushButton(body);
      chip->setObjectName(QStringLiteral("readyChip-") + sug.label);
      chip->setAccessibleName(sug.label);
      chip->setToolTip(sug.label);
      chip->setMinimumHeight(38);
      // The grid decides the width; a long label never widens the page.
      chip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
      chip->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 19px; background: %2; }")
                              .arg(t.line.name(), t.card.name()));
      auto* cl = new QHBoxLayout(chip);
      cl->setContentsMargins(10, 0, 10, 0);
      cl->setSpacing(6);
      const auto mark = [chip](const QString& icon, const QColor& color) {
        auto* l = new QLabel(chip);
        l->setPixmap(IconRegistry::pixmap(icon, 18, color, chip->devicePixelRatioF()));
        // Mouse events pass through to the button, so a press on the icon counts as a press on the
        // chip.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        return l;
      };
      cl->addWidget(mark(expCatIconOf(sug.icon), sug.color()));
      auto* label = new QLabel(chip);
      label->setObjectName(QStringLiteral("readyChipLabel"));
      label->setAttribute(Qt::WA_TransparentForMouseEvents);
      QPalette lp2 = label->palette();
      lp2.setColor(QPalette::WindowText, t.ink);
      label->setPalette(lp2);
      new ElideLabelText(label, sug.label);
      cl->addWidget(label, 1);
      cl->addWidget(mark(QStringLiteral("round/add"), t.muted));
      QPointer<ExpenseCategoriesScreen> self(this);
      connect(chip, &QPushButton::clicked, this, [self, sug] {
        if (self) self->addSuggestion(sug);
      });
      grid->addWidget(chip, i / cols, i % cols);
    }
    bl->addLayout(grid);
  }
  bl->addStretch(1);
  // setWidget() deletes the old body with its cards, so the scroll position is read before the
  // swap and put back after it.
  const int at = scroll_->verticalScrollBar()->value();
  scroll_->setWidget(centredBody(scroll_, body));
  scroll_->verticalScrollBar()->setValue(at);
}

// The order matters: rights first, then the lists, then the body made from them. A locked page
// returns early and leaves no blocks or suggestions behind.
void ExpenseCategoriesScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  bar_->setTitle(s[Txt::categories]);
  setMutedText(message_);
  const bool allowed = expensesOn(container_) && perm("view_expenses");
  const bool manage = allowed && canManage();
  if (manage && !seeded_) seed();
  search_->setVisible(allowed);
  search_->setPlaceholderText(s[Txt::searchCategory]);
  if (auto* mark = search_->findChild<QAction*>(QStringLiteral("expenseCategoriesSearchIcon")))
    mark->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 20, t.muted, devicePixelRatioF())));
  add_->setVisible(manage);
  add_->setLabel(QStringLiteral("+  ") + s[Txt::newCategory]);
  add_->setFill(t.brand);
  setExpenseLocked(message_, !allowed);
  if (!allowed) {
    message_->setText(s[Txt::noAccessToThis]);
    message_->show();
    scroll_->hide();
    blocks_.clear();
    suggestions_.clear();
    return;
  }
  const bool canPersonal = perm("view_personal_expenses");
  blocks_ = expenseCategoryBlocks(s, pickableCategories(categories_, canPersonal), query_);
  suggestions_ = manage ? expCatReadyToAdd(pickableCategories(categories_, canPersonal, true), canPersonal, trashed_,
                                           query_, s)
                        : QList<CatSuggestion>{};
  // Before the first delivery an empty list just means not loaded, so the message waits for
  // loaded_.
  const bool none = loaded_ && categories_.isEmpty();
  message_->setText(s[Txt::noCategoryFound]);
  message_->setVisible(none);
  scroll_->setVisible(!none);
  // The suggestions sit in the scroll area, which is hidden now, so the list is emptied to match
  // what is shown.
  if (none) suggestions_.clear();
  rebuildBody();
}

// The route match is ignored, as this page takes no parameters from its address.
void registerExpenseCategoriesScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ExpenseCategoriesScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new ExpenseCategoriesScreen(c, parent);
                 });
}

}  // namespace qirvane
