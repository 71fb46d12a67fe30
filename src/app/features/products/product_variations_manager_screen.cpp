/*
 * Shows a business's variation kinds as a searchable, reorderable list and edits one kind's name
 * and values on a second page. Both screens copy what their repository watches deliver into
 * members and schedule a render, which rebuilds the rows only when a text signature of them has
 * changed. User actions write through OptionLibraryRepo and then ask for a sync; they leave the
 * stored lists alone and let the watches bring the new state. Menus and prompts are coroutines, so
 * the page, its container and the user are checked again after each wait.
 */
#include "features/products/product_variations_manager_screen.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/option_library_repo.h"
#include "core/repos/variant_matrix.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/request_sync.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/stock/customize_frame.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/fit_text.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/money/expense_screen_kit.h"
#include "features/common/khata/khata_sheets.h"
#include "features/common/people/party_support.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {
QString varText(const char* key, const char* english) { return keyedText(currentStrings(), key, english); }

// One kind: its name (muted with a "Hidden" badge when hidden) over its values.
class VariationRow : public QWidget {
 public:
  // The row's own tap and its more button run the same menu callback. The handle may come in
  // without a parent: the row adopts it here, so it is deleted together with the row when the list
  // is rebuilt.
  VariationRow(const QString& name, const QString& values, bool hidden, std::function<void()> menu, QWidget* parent,
               QWidget* handle = nullptr)
      : QWidget(parent), menu_(std::move(menu)) {
    // A QWidget subclass needs this attribute to paint a stylesheet background. The rule below
    // selects by object name, so the border does not spread to the labels and buttons inside.
    setAttribute(Qt::WA_StyledBackground, true);
    setCursor(Qt::PointingHandCursor);
    const SkyTokens& t = sky();
    setStyleSheet(QStringLiteral("#VariationRowBox { background: %1; border: 1px solid %2; border-radius: 14px; }")
                      .arg(t.card.name(), t.line.name()));
    setObjectName(QStringLiteral("VariationRowBox"));
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(14, 10, 6, 10);
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    // The name and the values each on one line, cut with an ellipsis at the row's width.
    auto* title = new AutoText(controls::labelContent(name, walletFont(15, 700), hidden ? t.muted : t.ink, 1), this);
    title->setObjectName(QStringLiteral("varRowName"));
    // A hidden kind's name carries a small "Hidden" badge after it.
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    // No stretch on the name and a stretch at the end of the line keep the badge right beside the
    // name; a stretched name would push it to the far side.
    titleRow->addWidget(title, 0);
    if (hidden) {
      auto* badge = new QLabel(varText("varHidden", "Hidden"), this);
      badge->setObjectName(QStringLiteral("varHiddenBadge"));
      badge->setFont(walletFont(11, 700));
      badge->setStyleSheet(QStringLiteral("#varHiddenBadge { background: %1; color: %2; border-radius: 8px; padding: 1px 7px; }")
                               .arg(t.fill.name(), t.muted.name()));
      titleRow->addWidget(badge, 0, Qt::AlignVCenter);
    }
    titleRow->addStretch(1);
    auto* sub = new AutoText(controls::labelContent(values, walletFont(12.5), t.muted, 1), this);
    sub->setObjectName(QStringLiteral("varRowValues"));
    col->addLayout(titleRow);
    col->addWidget(sub);
    l->addLayout(col, 1);
    auto* more = new QToolButton(this);
    more->setAutoRaise(true);
    more->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/more_vert"), 20, t.muted, devicePixelRatioF())));
    connect(more, &QToolButton::clicked, this, [this] { menu_(); });
    l->addWidget(more);
    if (handle) {
      handle->setParent(this);
      l->addWidget(handle);
    }
  }

 protected:
  void mouseReleaseEvent(QMouseEvent*) override { menu_(); }

 private:
  std::function<void()> menu_;
};

// A row's drag handle (the row's RowMover lifts the row from it).
QToolButton* rowDragHandle(int index, const QColor& colour, QWidget* parent) {
  // The object name carries the row's position at the time it was built, so the third row's handle
  // is rowDrag_2.
  auto* handle = new QToolButton(parent);
  handle->setObjectName(QStringLiteral("rowDrag_%1").arg(index));
  handle->setAutoRaise(true);
  handle->setCursor(Qt::SizeVerCursor);
  handle->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/drag_indicator"), 20, colour, handle->devicePixelRatioF())));
  return handle;
}

// Joins the shown names of a kind's values, leaving out blank ones: "Red", "" and "Blue" give
// "Red, Blue". With nothing left to show it returns the prompt to add a value, so the row's second
// line is filled either way. rowNames() uses the same text, which is how a changed value reaches
// the redraw signature.
QString valuesLine(const Strings& s, const db::VariationType& type, const QList<db::VariationValue>& values) {
  QStringList texts;
  for (const auto& v : values) {
    const QString n = variationValueName(s, v, type.key().value_or(QString())).trimmed();
    if (!n.isEmpty()) texts << n;
  }
  return texts.isEmpty() ? varText("varAddValue", "Add value") : texts.join(QStringLiteral(", "));
}

}  // namespace

// ---- the manager ------------------------------------------------------------------------

ProductVariationsManagerScreen::ProductVariationsManagerScreen(ProviderContainer& container, bool hiddenOnly,
                                                               QWidget* parent)
    : Screen(parent), container_(&container), hiddenOnly_(hiddenOnly),
      biz_(container.read(activeBusinessIdProvider).value().value_or(QString())) {
  setObjectName(hiddenOnly ? QStringLiteral("ProductVariationsHiddenScreen") : QStringLiteral("ProductVariationsManagerScreen"));
  // Owned by the screen: the hidden kinds' page has no foot to put it in.
  add_ = new QPushButton(this);
  // A child made before its parent is shown appears with it unless hidden first. On the hidden
  // kinds' page no layout holds this button, so it would sit loose over the page's corner;
  // render() shows it only on the main page.
  add_->hide();
  add_->setObjectName(QStringLiteral("varNewType"));
  add_->setMinimumHeight(48);
  add_->setProperty("qirvaneButton", QStringLiteral("filled"));
  const ExpensePage page = buildExpensePage(this, QStringLiteral("variations"), hiddenOnly ? nullptr : expenseFoot(this, add_));
  bar_ = page.bar;
  message_ = page.message;
  scroll_ = page.scroll;
  auto* scroll = scroll_;
  if (!hiddenOnly) {
    // Made only on the main page, so door_ stays null on the hidden kinds' page and render() has
    // to test it before use.
    door_ = new QToolButton(bar_);
    door_->setObjectName(QStringLiteral("varHiddenDoor"));
    door_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    door_->setAutoRaise(true);
    bar_->actions()->addWidget(door_);
    connect(door_, &QToolButton::clicked, this, [this] {
      if (!container_) return;
      auto* page = new ProductVariationsManagerScreen(*container_, true);
      // The lambda captures nothing and takes the page and context as parameters: a coroutine
      // copies its parameters into its own frame, while captures would live in the temporary
      // lambda and be gone after the first wait.
      spawn([](QPointer<QWidget> ctx, QWidget* p) -> QCoro::Task<> { co_await pushDeskPanel(ctx, p, QStringLiteral("hiddenVariations")); }(this, page),
            this, QStringLiteral("hidden variations"));
    });
  }
  body_ = new QWidget;
  body_->setMaximumWidth(1360);
  auto* bl = new QVBoxLayout(body_);
  bl->setContentsMargins(16, 8, 16, 16);
  bl->setSpacing(8);
  searchBox_ = new QWidget(body_);
  searchBox_->setObjectName(QStringLiteral("varSearchBox"));
  searchBox_->setAttribute(Qt::WA_StyledBackground, true);
  auto* sl = new QHBoxLayout(searchBox_);
  sl->setContentsMargins(12, 4, 12, 4);
  search_ = new QLineEdit(searchBox_);
  search_->setObjectName(QStringLiteral("varSearch"));
  search_->setFrame(false);
  search_->setMinimumHeight(38);
  search_->setClearButtonEnabled(true);
  sl->addWidget(search_);
  bl->addWidget(searchBox_);
  searchBox_->setVisible(!hiddenOnly);
  note_ = new QLabel(body_);
  note_->setWordWrap(true);
  note_->setFont(walletFont(12.5));
  note_->setVisible(false);
  bl->addWidget(note_);
  auto* rowsHost = new QWidget(body_);
  rows_ = new QVBoxLayout(rowsHost);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(8);
  bl->addWidget(rowsHost);
  empty_ = new QLabel(body_);
  empty_->setObjectName(QStringLiteral("varEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setMinimumHeight(160);
  bl->addWidget(empty_);
  bl->addStretch(1);
  scroll->setWidget(centredBody(scroll, body_));
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) {
    // Kept trimmed and in lower case, so "  Size " is stored as "size" and a box with only spaces
    // counts as no search. That matters beyond matching, since dragging is on only while query_ is
    // empty.
    query_ = t.trimmed().toLower();
    scheduleRender();
  });
  connect(add_, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });

  redrawOnTextsAndRights(this, container);
  container.listen(hasPermProvider(QStringLiteral("edit_product")), this, [this](bool&) { scheduleRender(); });
  // biz_ is read once at construction, so the page stays with the business that was active when it
  // opened. With no business there are no watches, and the page shows its empty text.
  if (!biz_.isEmpty()) {
    repo_ = std::make_shared<OptionLibraryRepo>(container.read(dbProvider));
    OptionLibraryRepo& repo = *repo_;
    typesWatch_ = repo.watchTypes(biz_);
    typesWatch_->listen(this, [this](const QList<db::VariationType>& t) {
      types_ = t;
      scheduleRender();
    });
    // The two watches report separately, in either order. A kind drawn before its values have
    // arrived gets an empty list, shows the prompt to add a value, and is drawn again when the
    // values come.
    valuesWatch_ = repo.watchValuesByType(biz_);
    valuesWatch_->listen(this, [this](const VariationValuesByType& v) {
      values_ = v;
      scheduleRender();
    });
  }
  scheduleRender();
}

// Reads the right afresh at each call and is false once the container is gone, so callers need no
// null test of their own before they use container_.
bool ProductVariationsManagerScreen::allowed() const {
  return container_ && container_->read(hasPermProvider(QStringLiteral("edit_product")));
}

QString ProductVariationsManagerScreen::title() const { return bar_->title(); }

// The one source of row order: render() draws from it, rowNames() describes it and dropKind()
// turns row positions back into ids with it. A filter or sort added in just one of those places
// would make a drag move the wrong kind.
QList<db::VariationType> ProductVariationsManagerScreen::listed() const {
  return hiddenOnly_ ? userHiddenVariationTypes(types_, values_)
                     : listedVariationTypes(types_, currentStrings(), query_);
}

// One entry per row, as the kind's name, a bar and its values, such as "Size|S, M". render() joins
// these into its signature, so whatever a row shows has to appear here or the row keeps its old
// text.
QStringList ProductVariationsManagerScreen::rowNames() const {
  QStringList out;
  const Strings& s = currentStrings();
  for (const auto& t : listed()) out << variationTypeName(s, t) + u'|' + valuesLine(s, t, values_.value(t.id()));
  return out;
}

void ProductVariationsManagerScreen::seed() {
  // The built-in kinds arrive once the library has been pulled; tried once per opening.
  if (seeded_ || hiddenOnly_ || !container_) return;
  const auto user = currentUserId();
  if (biz_.isEmpty() || !user) return;
  // Set after the checks above, so a render before the user is known leaves the attempt open for a
  // later one. Set before the writes, so renders that follow from them do not start a second
  // attempt, and a failure is not retried on this page.
  seeded_ = true;
  OptionLibraryRepo repo(container_->read(dbProvider));
  // Not the user's own action: a failure is only logged, the list shows what is stored.
  try {
    const int retired = repo.retireDroppedSeeds(biz_, *user);
    const int added = repo.ensureSeeded(biz_, *user);
    // The counts say whether anything was written: 0 and 0 mean the library was already as it
    // should be, and no sync is asked for.
    if (retired > 0 || added > 0) requestSync(*container_, this);
  } catch (const std::exception& e) {
    qWarning().noquote() << "variation kinds not seeded:" << e.what();
  }
}

// Both positions count within listed(), the list the rows were drawn from. A drop during a search
// is refused because listed() then holds only the matches, and an order made from those would
// leave the other kinds out. The range check covers a list that has shrunk since the drag began.
void ProductVariationsManagerScreen::dropKind(int from, int to) {
  // The right is read at the drop: it may have been withdrawn since the page was drawn.
  const auto user = currentUserId();
  if (!allowed() || !user || !query_.isEmpty()) return;
  QStringList ids;
  for (const auto& t : listed()) ids << t.id();
  if (from < 0 || from >= ids.size()) return;
  if (!runUserWrite(this, [&] { OptionLibraryRepo(container_->read(dbProvider)).reorderTypes(movedIds(ids, from, to)); },
                    QStringLiteral("variation kinds order"), varText("formSaveFailed", "Could not save. Please try again.")))
    return scheduleRender();
  requestSync(*container_, this);
}

// Changes only the kind's hidden flag. The row is not touched here: on success the types watch
// delivers the change, and render() then recounts the hidden kinds for the door button.
void ProductVariationsManagerScreen::setHidden(const QString& typeId, bool hidden) {
  const auto user = currentUserId();
  if (!container_ || !user) return;
  if (!runUserWrite(this, [&] { OptionLibraryRepo(container_->read(dbProvider)).setTypeHidden(typeId, hidden, *user); },
                    QStringLiteral("variation kind hide"), varText("formSaveFailed", "Could not save. Please try again.")))
    return scheduleRender();
  requestSync(*container_, this);
}

// Takes the kind by value because the coroutine outlives the menu entry that started it; a
// reference could point into a list that a watch has replaced while the question was open.
QCoro::Task<> ProductVariationsManagerScreen::remove(db::VariationType type) {
  QPointer<ProductVariationsManagerScreen> self(this);
  const Strings& s = currentStrings();
  auto asking = confirmDialog(this, variationTypeName(s, type) + QStringLiteral("\n\n") +
                                        varText("varDeleteForeverSub", "It will be gone forever."),
                              varText("varDeleteQ", "Delete this variation?"), s[Txt::deleteAction]);
  const bool yes = co_await asking;
  // The user is read after the answer, not before, and the page and its container are tested
  // again, as any of them may have gone while the dialog was open.
  const auto user = currentUserId();
  if (!yes || !self || !self->container_ || !user) co_return;
  const std::optional<bool> trashed = userWriteValue(
      self, [&] { return OptionLibraryRepo(self->container_->read(dbProvider)).trashType(type.id(), *user); },
      QStringLiteral("variation kind delete"), varText("formSaveFailed", "Could not save. Please try again."));
  // There are three outcomes: no value means the write itself failed and its failure text went to
  // the helper, true means the kind was trashed, and false means the repository declined without
  // an error.
  if (!trashed) co_return;
  if (*trashed)
    requestSync(*self->container_, self);
  else
    // Refused only for a kind that went while the question stood (a pull, another page).
    showSnack(self, currentStrings()[Txt::deletedFindInTrash], SnackOptions{std::nullopt, true, {}});
}

// Without an id the form starts a new kind and holds its values as drafts; with one it watches and
// edits that kind. The New button passes none, the menu's Values entry passes the row's id.
void ProductVariationsManagerScreen::openForm(std::optional<QString> typeId) {
  if (!container_) return;
  auto* page = new ProductVariationTypeFormScreen(*container_, std::move(typeId));
  spawn([](QPointer<QWidget> ctx, QWidget* p) -> QCoro::Task<> { co_await pushDeskPanel(ctx, p, QStringLiteral("variationType")); }(this, page),
        this, QStringLiteral("variation type"));
}

// The kind's own name, asked with its shown name as the hint; a blank name gives a
// built-in kind its own label back.
QCoro::Task<> ProductVariationsManagerScreen::rename(db::VariationType type) {
  QPointer<ProductVariationsManagerScreen> self(this);
  // The prompt starts with the stored name, which may be blank for a built-in kind, and gives the
  // label on screen as the hint. Starting with the label instead would store it as the user's own
  // name on a plain confirm.
  auto asking = askName(this, varText("varTypeName", "Variation name"), type.name().value_or(QString()),
                        NamePromptLook{{}, {}, variationTypeName(currentStrings(), type), true});
  const std::optional<QString> name = co_await asking;
  const auto user = currentUserId();
  if (!name || !self || !self->container_ || !user) co_return;
  OptionLibraryRepo repo(self->container_->read(dbProvider));
  const std::optional<bool> renamed = userWriteValue(self, [&] { return repo.renameType(type.id(), *user, *name); },
                                                     QStringLiteral("variation kind rename"),
                                                     varText("formSaveFailed", "Could not save. Please try again."));
  if (!renamed) co_return;
  if (*renamed) {
    requestSync(*self->container_, self);
    co_return;
  }
  // The kind went while the name was asked (a pull, another page): nothing renamed, and said.
  const auto now = repo.getType(type.id());
  // A false result alone does not prove the kind is gone, so the row is looked up again. The
  // notice appears only when it is missing or marked deleted; for a kind still there the prompt
  // closes with no message.
  if (!now || now->deletedAt())
    showSnack(self, currentStrings()[Txt::deletedFindInTrash], SnackOptions{std::nullopt, true, {}});
}

void ProductVariationsManagerScreen::openMenu(const db::VariationType& type) {
  const Strings& s = currentStrings();
  QList<SheetAction> actions;
  // The entries run after this function has returned, so they hold copies of the id, the flag and
  // the kind. The flag is fixed when the menu opens: for a hidden kind the entry reads Show and
  // calls setHidden(id, false), even if a pull changes the kind meanwhile.
  const QString id = type.id();
  const bool hidden = type.hidden();
  QPointer<ProductVariationsManagerScreen> self(this);
  actions << SheetAction{QStringLiteral("round/edit"), s[Txt::rename], std::nullopt,
                         [self, type] { if (self) spawn(self->rename(type), self, QStringLiteral("rename variation")); }, {}, false,
                         QStringLiteral("varMenuRename")}
          << SheetAction{QStringLiteral("round/view_list"), varText("varValues", "Values"), std::nullopt, [self, id] { if (self) self->openForm(id); }, {}, false, QStringLiteral("varMenuValues")}
          << SheetAction{QStringLiteral("round/remove_circle_outline"), hidden ? s[Txt::show] : s[Txt::hide], std::nullopt,
                         [self, id, hidden] { if (self) self->setHidden(id, !hidden); }, {}, false, QStringLiteral("varMenuHide")}
          << SheetAction{QStringLiteral("round/delete"), s[Txt::deleteAction], std::nullopt,
                         [self, type] { if (self) spawn(self->remove(type), self, QStringLiteral("delete variation")); }, {}, true, QStringLiteral("varMenuDelete")};
  spawn(showActionSheet(this, actions), this, QStringLiteral("variation menu"));
}

// Can run any number of times. It refreshes texts and colours on every pass, stops early when the
// right is missing, and rebuilds the rows only when their signature differs. Code that must run on
// each render belongs above that signature test.
void ProductVariationsManagerScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  setMutedText(message_);
  bar_->setTitle(hiddenOnly_ ? varText("varHiddenTitle", "Hidden variations") : varText("varManage", "Saved variations"));
  const bool ok = allowed();
  message_->setVisible(!ok);
  scroll_->setVisible(ok);
  add_->setVisible(ok && !hiddenOnly_);
  // Hidden before the access test, so a page without the right does not show the count. It comes
  // back further down when there is something hidden.
  if (door_) door_->setVisible(false);
  if (!ok) {
    message_->setText(s[Txt::noAccessToThis]);
    return;
  }
  // Queued because seed() writes to the database and must not run in the middle of drawing.
  // Several renders may queue several calls before the first one runs; the seeded_ test inside
  // seed() turns the later ones away.
  if (!seeded_) QMetaObject::invokeMethod(this, [self = QPointer<ProductVariationsManagerScreen>(this)] { if (self) self->seed(); }, Qt::QueuedConnection);
  add_->setText(QStringLiteral("+  ") + varText("varNewType", "New variation"));
  searchBox_->setStyleSheet(QStringLiteral("#varSearchBox { background: %1; border: 1px solid %2; border-radius: 14px; }")
                                .arg(t.card.name(), t.line.name()));
  search_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }").arg(t.ink.name()));
  search_->setPlaceholderText(varText("typeSearchHint", "Search types…"));
  // Counted over all the kinds, not the search result, so the number on the door does not change
  // while the user types.
  const qsizetype hiddenCount = userHiddenVariationTypes(types_, values_).size();
  if (door_) {
    door_->setVisible(hiddenCount > 0);
    door_->setText(QString::number(hiddenCount));
    door_->setToolTip(varText("varHiddenTitle", "Hidden variations"));
    door_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/visibility_off"), 20, t.muted, devicePixelRatioF())));
  }
  const QList<db::VariationType> rows = listed();
  note_->setVisible(hiddenOnly_ && !rows.isEmpty());
  note_->setText(varText("varHiddenNote", "Hidden variations stay out of the pickers. Products already saved keep their variations."));
  setMutedText(note_);
  empty_->setVisible(rows.isEmpty());
  empty_->setText(hiddenOnly_ ? varText("varHiddenNone", "Nothing is hidden") : varText("typeNone", "No types yet"));
  setMutedText(empty_);
  // Covers what the rows are built from besides their texts. The brightness is in it because
  // colours are fixed into each row's stylesheet and icons. The empty-search flag is in it because
  // handles switch on and off with it: a search that matches every kind leaves the texts the same
  // but must still rebuild the rows.
  const QString sig = rowNames().join(u'\n') + QString::number(int(t.brightness)) + QString::number(hiddenOnly_) +
                      QString::number(query_.isEmpty());
  // Leaving here keeps the existing row widgets, so a sync that changes nothing visible does not
  // replace rows the user is touching.
  if (sig == rowsSig_) return;
  rowsSig_ = sig;
  // takeAt() hands over the layout item but not its widget, so both have to be released. The
  // widget goes through deleteLater() because one of its own events may still be running; the item
  // is a plain object and can go at once.
  while (QLayoutItem* item = rows_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  for (int i = 0; i < rows.size(); ++i) {
    const db::VariationType& type = rows[i];
    QToolButton* handle = nullptr;
    if (!hiddenOnly_) {
      // While searching the order cannot change: the handle is dimmed and off.
      QColor c = t.muted;
      if (!query_.isEmpty()) c.setAlphaF(0.3f);
      handle = rowDragHandle(i, c, nullptr);
      handle->setEnabled(query_.isEmpty());
    }
    // The menu callback copies the kind: the type reference points into the local rows list, which
    // ends with this function, while the row lives on.
    auto* row = new VariationRow(variationTypeName(s, type), valuesLine(s, type, values_.value(type.id())), type.hidden(),
                                 [this, type] { openMenu(type); }, rows_->parentWidget(), handle);
    row->setProperty("typeId", type.id());
    if (handle) {
      // The handle lifts the row at once, a hold anywhere on it too (neither while searching).
      auto* mover = new RowMover(row, handle, rows_, i, [this](int from, int to) { dropKind(from, to); }, true);
      mover->setEnabled(query_.isEmpty());
    }
    rows_->addWidget(row);
  }
}

// ---- a kind's page ------------------------------------------------------------------------

namespace {
// A value's write refused because the value went while its question stood (trashed with
// its kind, by a pull or on another page): nothing written, and said.
bool valueGone(ProviderContainer& container, const QString& valueId) {
  // A row that no longer exists and one that carries a deletion mark both count as gone, so the
  // result holds for trashed and for purged values.
  const auto now = OptionLibraryRepo(container.read(dbProvider)).getValue(valueId);
  return !now || now->deletedAt();
}
void showValueGone(QWidget* page) { showSnack(page, currentStrings()[Txt::deletedFindInTrash], SnackOptions{std::nullopt, true, {}}); }
}  // namespace

// Serves two cases, told apart by typeId_ everywhere in this class. Without an id nothing is
// stored until save(), and values gather in drafts_. With an id the values are stored, renamed and
// deleted one by one as the user acts, and save() is left with the name alone.
ProductVariationTypeFormScreen::ProductVariationTypeFormScreen(ProviderContainer& container, std::optional<QString> typeId,
                                                               QWidget* parent)
    : Screen(parent), container_(&container), typeId_(std::move(typeId)),
      biz_(container.read(activeBusinessIdProvider).value().value_or(QString())) {
  setObjectName(QStringLiteral("ProductVariationTypeFormScreen"));
  saveButton_ = new WalletSaveButton;
  saveButton_->setObjectName(QStringLiteral("varTypeSave"));
  const ExpensePage page = buildExpensePage(this, QStringLiteral("varType"), expenseFoot(this, saveButton_));
  bar_ = page.bar;
  message_ = page.message;
  scroll_ = page.scroll;
  auto* body = new QWidget;
  body->setMaximumWidth(720);
  auto* bl = new QVBoxLayout(body);
  bl->setContentsMargins(16, 8, 16, 16);
  bl->setSpacing(8);
  nameCaption_ = new QLabel(body);
  nameCaption_->setFont(walletFont(13, 600));
  bl->addWidget(nameCaption_);
  name_ = new QLineEdit(body);
  name_->setObjectName(QStringLiteral("varTypeName"));
  name_->setMaxLength(30);
  name_->setMinimumHeight(44);
  capitaliseWords(name_);
  bl->addWidget(name_);
  valuesCaption_ = new QLabel(body);
  valuesCaption_->setFont(walletFont(14, 700));
  bl->addWidget(valuesCaption_);
  auto* listHost = new QWidget(body);
  list_ = new QVBoxLayout(listHost);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(6);
  bl->addWidget(listHost);
  auto* addRow = new QHBoxLayout;
  value_ = new QLineEdit(body);
  value_->setObjectName(QStringLiteral("varValueInput"));
  value_->setMinimumHeight(40);
  capitaliseWords(value_);
  addRow->addWidget(value_, 1);
  addButton_ = new QPushButton(body);
  addButton_->setObjectName(QStringLiteral("varValueAdd"));
  addButton_->setMinimumHeight(40);
  addRow->addWidget(addButton_);
  bl->addLayout(addRow);
  bl->addStretch(1);
  scroll_->setWidget(centredBody(scroll_, body));
  connect(value_, &QLineEdit::returnPressed, this, &ProductVariationTypeFormScreen::addValue);
  connect(addButton_, &QPushButton::clicked, this, &ProductVariationTypeFormScreen::addValue);
  connect(saveButton_, &QPushButton::clicked, this, &ProductVariationTypeFormScreen::save);

  redrawOnTextsAndRights(this, container);
  container.listen(hasPermProvider(QStringLiteral("edit_product")), this, [this](bool&) { scheduleRender(); });
  repo_ = std::make_shared<OptionLibraryRepo>(container.read(dbProvider));
  OptionLibraryRepo& repo = *repo_;
  if (typeId_) {
    typesWatch_ = repo.watchTypes(biz_);
    typesWatch_->listen(this, [this](const QList<db::VariationType>& t) {
      types_ = t;
      // Tells a list that has not arrived from one that lacks this kind. Both make kind() null,
      // but render() shows the first as loading and the second with a text.
      typesLoaded_ = true;
      scheduleRender();
    });
    valuesWatch_ = repo.watchValues(*typeId_);
    valuesWatch_->listen(this, [this](const QList<db::VariationValue>& v) {
      values_ = v;
      scheduleRender();
    });
  } else {
    QPointer<QWidget> field = name_;
    // Queued so the focus is set once the constructor is done and the event loop runs again. The
    // pointer is guarded because the field may be gone by then.
    QMetaObject::invokeMethod(this, [field] { if (field) field->setFocus(); }, Qt::QueuedConnection);
  }
  scheduleRender();
}

// Null for a new kind, before the first list arrives, and when the kind is no longer in it. The
// pointer leads into types_, which the watch replaces whole, so use it at once and do not keep it
// across a wait or in a member.
const db::VariationType* ProductVariationTypeFormScreen::kind() const {
  if (!typeId_) return nullptr;
  for (const auto& t : types_)
    if (t.id() == *typeId_) return &t;
  return nullptr;
}

QString ProductVariationTypeFormScreen::title() const { return bar_->title(); }

// Gives one text per value in the same order, because render() pairs shown[i] with values_[i].
// Blank names therefore stay in, unlike in valuesLine(): leaving one out would tie every later
// card's menu to the wrong value.
QStringList ProductVariationTypeFormScreen::shownValues() const {
  if (!typeId_) return drafts_;
  QStringList out;
  const db::VariationType* k = kind();
  for (const auto& v : values_) out << variationValueName(currentStrings(), v, k ? k->key().value_or(QString()) : QString());
  return out;
}

void ProductVariationTypeFormScreen::addValue() {
  const QString text = value_->text().trimmed();
  if (text.isEmpty() || !container_) return;
  // A new kind has no id to store values under, so the text joins the drafts and the page is
  // redrawn directly; there is no watch to do it.
  if (!typeId_) {
    addDraftValue(drafts_, text);
    value_->clear();
    scheduleRender();
    return;
  }
  const auto user = currentUserId();
  if (!user) return;
  // The typed value stays in its box until it is stored.
  if (!runUserWrite(this, [&] { OptionLibraryRepo(container_->read(dbProvider)).addValue(*user, *typeId_, text); },
                    QStringLiteral("variation value add"), varText("formSaveFailed", "Could not save. Please try again.")))
    return;
  value_->clear();
  requestSync(*container_, this);
}

void ProductVariationTypeFormScreen::dropValue(int from, int to) {
  const auto user = currentUserId();
  // Drafts are refused here as they have no ids to order. The start is checked against the current
  // list, which may be shorter than when the card was drawn.
  if (!container_ || !user || !typeId_ || from < 0 || from >= values_.size()) return;
  QStringList ids;
  for (const auto& v : values_) ids << v.id();
  if (!runUserWrite(this, [&] { OptionLibraryRepo(container_->read(dbProvider)).reorderValues(movedIds(ids, from, to)); },
                    QStringLiteral("variation values order"), varText("formSaveFailed", "Could not save. Please try again.")))
    return scheduleRender();
  requestSync(*container_, this);
}

void ProductVariationTypeFormScreen::save() {
  if (saving_ || !container_) return;
  const Strings& s = *container_->read(stringsProvider);
  // Only a new kind must have a name. For an existing one a blank name goes on to renameType(), as
  // it does from the list's rename prompt.
  if (!typeId_ && name_->text().trimmed().isEmpty())
    return showSnack(this, s[Txt::nameRequired], SnackOptions{std::nullopt, true, {}});
  const auto user = currentUserId();
  if (!user || biz_.isEmpty()) return;
  // Blocks a second press until this one is settled. It is cleared again only on failure; after a
  // success the page closes with it still set, so the same drafts cannot be saved twice.
  saving_ = true;
  saveButton_->setBusy(true);
  bool ok = false;
  try {
    AppDb& db = container_->read(dbProvider);
    // A new kind and its values are one action: a refusal leaves nothing half made, so
    // a second Save cannot make a second kind.
    if (!typeId_) ok = createVariationTypeWithValues(db, *user, biz_, name_->text(), drafts_).has_value();
    else {
      OptionLibraryRepo(db).renameType(*typeId_, *user, name_->text());
      ok = true;
    }
  } catch (const std::exception& e) {
    qWarning().noquote() << "variation type save failed:" << e.what();
  }
  // Reached with ok false both when the write threw and when the new kind came back without a
  // value. The page stays open with its name and drafts as typed, ready for another try.
  if (!ok) {
    saving_ = false;
    saveButton_->setBusy(false);
    return showSnack(this, keyedText(s, "formSaveFailed", "Could not save. Please try again."), SnackOptions{std::nullopt, true, {}});
  }
  requestSync(*container_, this);
  closeWalletPage(this);
}

void ProductVariationTypeFormScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  setMutedText(message_);
  // Stays false for a missing right and for a kind that is not there, and everything editable
  // hangs on it. The right is tested first, so a locked page shows neither the loading state nor
  // the form.
  bool show = false;
  const bool locked = !container_->read(hasPermProvider(QStringLiteral("edit_product")));
  if (locked) {
    bar_->setTitle(varText("varManage", "Saved variations"));
    message_->setText(s[Txt::noAccessToThis]);
  } else if (typeId_ && !kind()) {
    bar_->setTitle(varText("varManage", "Saved variations"));
    message_->setText(typesLoaded_ ? varText("typeNone", "No types yet") : QString());
  } else {
    show = true;
    bar_->setTitle(typeId_ ? varText("varValues", "Values") : varText("varNewType", "New variation"));
  }
  message_->setVisible(!show);
  setExpenseLocked(message_, !show && locked);
  setExpenseLoading(message_, !show && !locked && typeId_ && !typesLoaded_);
  scroll_->setVisible(show);
  saveButton_->setVisible(show);
  if (!show) return;
  const db::VariationType* k = kind();
  // The stored name is put in once, on the first render that has the kind. Later renders come with
  // every sync or language change, and writing it again would wipe out what the user is typing.
  if (k && !loaded_) {
    loaded_ = true;
    name_->setText(k->name().value_or(QString()));
  }
  nameCaption_->setText(varText("varTypeName", "Variation name"));
  // A built-in kind without a name of its own has an empty field, so its shown label stands in as
  // the hint.
  name_->setPlaceholderText(k ? variationTypeName(s, *k) : varText("varOwnTypeHint", "Like: Design, Flavour"));
  valuesCaption_->setText(varText("varValues", "Values"));
  value_->setPlaceholderText(varText("varValueHint", "Type a value and press add"));
  addButton_->setText(s[Txt::add]);
  saveButton_->setFill(t.brand);
  saveButton_->setBusy(saving_);
  const QStringList shown = shownValues();
  // Two values in one theme give "Red", a line break, "Blue" and the brightness number. Adding,
  // renaming or reordering changes the text and rebuilds the cards; typing in the name field does
  // not.
  const QString sig = shown.join(u'\n') + QString::number(int(t.brightness));
  if (sig == listSig_) return;
  listSig_ = sig;
  while (QLayoutItem* item = list_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  if (shown.isEmpty()) {
    auto* none = new QLabel(varText("varAddValue", "Add value"), list_->parentWidget());
    setMutedText(none);
    list_->addWidget(none);
  }
  for (int i = 0; i < shown.size(); ++i) {
    auto* card = new QWidget(list_->parentWidget());
    card->setObjectName(QStringLiteral("varValueCard"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setStyleSheet(QStringLiteral("#varValueCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                            .arg(t.card.name(), t.line.name()));
    auto* cl = new QHBoxLayout(card);
    cl->setContentsMargins(12, 6, 6, 6);
    auto* text = new QLabel(card);
    text->setObjectName(QStringLiteral("varValueText"));
    text->setFont(walletFont(14, 500));
    // One line, cut with an ellipsis at the card's width (the whole value as tooltip).
    new ElideLabelText(text, shown[i]);
    cl->addWidget(text, 1);
    auto* action = new QToolButton(card);
    action->setAutoRaise(true);
    QPointer<ProductVariationTypeFormScreen> self(this);
    if (!typeId_) {
      action->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18, t.muted, devicePixelRatioF())));
      connect(action, &QToolButton::clicked, this, [this, i] {
        // The position was fixed when the card was built. A second click before the redraw may
        // find a shorter list, hence the test: with one draft left, a click for position 1 does
        // nothing.
        if (i < drafts_.size()) drafts_.removeAt(i);
        scheduleRender();
      });
    } else {
      // The value's menu: rename it (an empty name gives a built-in value its own label
      // back) or delete it.
      action->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/more_vert"), 18, t.muted, devicePixelRatioF())));
      const QString valueId = i < values_.size() ? values_[i].id() : QString();
      // The stored text and the shown label are kept apart: a built-in value may store nothing and
      // still show a label. The rename prompt starts with the first and uses the second as its
      // hint.
      const QString stored = i < values_.size() ? values_[i].value().value_or(QString()) : QString();
      const QString label = shown[i];
      action->setObjectName(QStringLiteral("varValueMenu_") + valueId);
      connect(action, &QToolButton::clicked, this, [self, valueId, stored, label] {
        if (!self) return;
        const Strings& s = currentStrings();
        QList<SheetAction> rows;
        rows << SheetAction{QStringLiteral("round/edit"), s[Txt::rename], std::nullopt, [self, valueId, stored, label] {
                              if (!self) return;
                              // Started on the spot with copies as parameters, which live in the
                              // coroutine's frame, so the prompt can stay open after the menu and
                              // this card are gone. The page is a guarded pointer and is tested
                              // after the wait.
                              spawn([](QPointer<ProductVariationTypeFormScreen> page, QString id, QString text, QString hint) -> QCoro::Task<> {
                                auto asking = askName(page, varText("varValues", "Values"), text, NamePromptLook{{}, {}, hint, true});
                                const std::optional<QString> name = co_await asking;
                                const auto user = currentUserId();
                                if (!name || !page || !page->container_ || !user) co_return;
                                const std::optional<bool> renamed = userWriteValue(
                                    page, [&] { return OptionLibraryRepo(page->container_->read(dbProvider)).renameValue(id, *user, *name); },
                                    QStringLiteral("variation value rename"), varText("formSaveFailed", "Could not save. Please try again."));
                                if (!renamed) co_return;
                                // A refused rename is explained only when the value is really
                                // gone. The delete below shows the notice on any refusal, without
                                // looking the value up.
                                if (*renamed) requestSync(*page->container_, page);
                                else if (valueGone(*page->container_, id)) showValueGone(page);
                              }(self, valueId, stored, label), self, QStringLiteral("rename value"));
                            }, {}, false, QStringLiteral("varValueRename")};
        rows << SheetAction{QStringLiteral("round/delete"), s[Txt::deleteAction], std::nullopt, [self, valueId, label] {
                              if (!self) return;
                              spawn([](QPointer<ProductVariationTypeFormScreen> page, QString id, QString text) -> QCoro::Task<> {
                                auto asking = confirmDialog(page, text + QStringLiteral("\n\n") + varText("varDeleteForeverSub", "It will be gone forever."),
                                                            varText("varDeleteQ", "Delete this variation?"), currentStrings()[Txt::deleteAction]);
                                const bool yes = co_await asking;
                                const auto user = currentUserId();
                                if (!yes || !page || !page->container_ || !user) co_return;
                                const std::optional<bool> trashed = userWriteValue(
                                    page, [&] { return OptionLibraryRepo(page->container_->read(dbProvider)).trashValue(id, *user); },
                                    QStringLiteral("variation value delete"), varText("formSaveFailed", "Could not save. Please try again."));
                                if (!trashed) co_return;
                                if (*trashed) requestSync(*page->container_, page);
                                else showValueGone(page);
                              }(self, valueId, label), self, QStringLiteral("delete value"));
                            }, {}, true, QStringLiteral("varValueDelete")};
        spawn(showActionSheet(self, rows), self, QStringLiteral("value menu"));
      });
    }
    cl->addWidget(action);
    // Draft cards get no handle, because reordering works on stored ids; drafts keep the order in
    // drafts_.
    if (typeId_) {
      auto* handle = rowDragHandle(i, t.muted, card);
      cl->addWidget(handle);
      new RowMover(card, handle, list_, i, [this](int from, int to) { dropValue(from, to); }, true);
    }
    list_->addWidget(card);
  }
}

// The route opens the main list. The hidden kinds' page is not registered here; the door button
// builds it directly with the flag set.
void registerProductVariationsManagerScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ProductVariationsManagerScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new ProductVariationsManagerScreen(c, false, parent);
                 });
}

}  // namespace qirvane
