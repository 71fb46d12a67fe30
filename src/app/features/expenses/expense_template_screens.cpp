/*
 * Shows a shop's saved expense templates in a list screen, edits one in a form screen, and offers
 * them in a picker sheet. A shop's templates are loaded and saved as one whole list, so each write
 * reads the stored list afresh, changes one entry, saves everything and then asks for a sync. The
 * list screen pushes the form through the router and reloads when it comes back. State lives in
 * fields: handlers change them and schedule a render, and render turns them into what is visible.
 * Both screens ask the same rights check.
 */
#include "features/expenses/expense_template_screens.h"

#include <cmath>

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QListView>
#include <QScrollArea>
#include <QStringListModel>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/responsive/app_sheet.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/money_providers.h"
#include "core/sync/request_sync.h"
#include "core/text/auto_field.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/errors.h"
#include "core/util/uuid.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/list_sheet_keys.h"
#include "features/common/kit/scroll_foot.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/kit/watched_list_model.h"
#include "features/common/kit/user_write.h"
#include "features/expenses/expense_card_list.h"
#include "features/common/money/expense_category_vocab.h"
#include "features/expenses/expense_form_logic.h"
#include "features/expenses/expense_plain_form.h"
#include "features/common/money/expense_screen_kit.h"
#include "features/common/money/payment_leg_resolver.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"

namespace qirvane {

using db::ExpenseCategory;

QString expenseTemplateSubtitle(const Strings& s, const ExpenseTemplate& t,
                                const QHash<QString, ExpenseCategory>& categories) {
  QStringList parts;
  if (t.categoryId) {
    // A category missing from the map, for example before the categories have arrived, is left
    // out, and the line is the note alone.
    const auto it = categories.constFind(*t.categoryId);
    if (it != categories.constEnd()) parts << expCatLabel(s, *it);
  }
  const QString note = t.note.value_or(QString()).trimmed();
  // A blank note adds no part, so no stray dot appears: "Food" with the note " lunch " reads "Food
  // · lunch", and without a note just "Food".
  if (!note.isEmpty()) parts << note;
  return parts.join(QStringLiteral(" \u00B7 "));
}

// Works on its own copy, leaving the caller's list as it was. A replaced template keeps its place
// in the order.
QList<ExpenseTemplate> withExpenseTemplate(QList<ExpenseTemplate> list, const ExpenseTemplate& t) {
  for (auto& x : list)
    if (x.id == t.id) {
      x = t;
      return list;
    }
  list.append(t);
  return list;
}

namespace {
// Needs the expenses switch and both rights: someone who may view expenses but not manage them
// gets neither the list nor the form.
bool templatesAllowed(ProviderContainer* c) {
  return expensesOn(c) && expensePerm(c, "view_expenses") &&
         expensePerm(c, "manage_expenses");
}
}  // namespace

// A template's card: the bookmark, its name and, when above 0, the amount in the
// money-out colour.
ExpenseCardLook expenseTemplateLook(const ExpenseTemplate& t, const QString& currency) {
  ExpenseCardLook look;
  look.icon = QStringLiteral("outlined/bookmark_border");
  look.iconColor = sky().brand;
  look.title = t.name;
  // At 0 the amount stays unset, and the picker's delegate then gives its whole width to the name.
  if (t.amountPaisa >= 1) look.amount = formatPaisa(t.amountPaisa, currency);
  look.amountColor = money().negative;
  return look;
}

namespace {
// The picker's dense rows (48 px): the bookmark, the name and, at the end, the amount
// in the money-out colour when there is one.
class TemplatePickRowDelegate : public QStyledItemDelegate {
 public:
  static constexpr int kRowHeight = 48;
  // The look is asked for by row at each paint, so the model need not carry icon, amount or
  // colours.
  TemplatePickRowDelegate(std::function<ExpenseCardLook(int)> look, QObject* parent)
      : QStyledItemDelegate(parent), look_(std::move(look)) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), kRowHeight};
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const ExpenseCardLook look = look_(index.row());
    const SkyTokens& t = sky();
    const QRectF r = option.rect;
    // The view's painter is shared by the rows; save and restore keep the antialiasing hint from
    // reaching whatever is painted next.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Keyboard focus gets the same fill as the mouse. The 2 px inset above and below leaves a 4 px
    // gap between neighbouring fills.
    if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus)) {
      QPainterPath hover;
      hover.addRoundedRect(r.adjusted(0, 2, 0, -2), 10, 10);
      p->fillPath(hover, t.fill);
    }
    const bool rtl = option.direction == Qt::RightToLeft;
    const qreal icon = 22;
    const QRectF iconAt(rtl ? r.right() - 12 - icon : r.left() + 12, r.center().y() - icon / 2, icon, icon);
    IconRegistry::paint(p, iconAt, look.icon, icon, look.iconColor);
    const QFont amountFont = controls::fontPx(14, 700);
    const QString amountText = look.amount.value_or(QString());
    const qreal amountW = amountText.isEmpty() ? 0 : controls::textWidth(amountText, amountFont) + 4;
    const qreal textStart = 12 + icon + 16;
    // The name gets what the icon and the amount leave. Left to right, in a row 388 wide with an
    // amount of 64, it starts at 12 + 22 + 16 = 50 and is 388 - 50 - 12 - 64 - 8 = 254 wide,
    // ending at 304, 8 px before the amount at 312.
    const QRectF name(rtl ? r.left() + 12 + amountW : r.left() + textStart, r.top(), r.width() - textStart - 12 - amountW - 8,
                      r.height());
    controls::drawText(p, name, look.title, controls::fontPx(14, 600), t.ink, 1, rtl ? Qt::AlignRight : Qt::AlignLeft);
    if (!amountText.isEmpty()) {
      const QRectF amount(rtl ? r.left() + 12 : r.right() - 12 - amountW, r.top(), amountW, r.height());
      controls::drawText(p, amount, amountText, amountFont, look.amountColor, 1, rtl ? Qt::AlignLeft : Qt::AlignRight);
    }
    p->restore();
  }

 private:
  std::function<ExpenseCardLook(int)> look_;
};

// The picker's sheet: "Use prefilled" over one row per template; a tap closes it with
// that row's index.
class TemplatePickerSheet : public QWidget {
 public:
  // The sheet owns copies of the templates and the currency, so its rows stay fixed while it is
  // open and a row number means the same template throughout.
  TemplatePickerSheet(QList<ExpenseTemplate> templates, QString currency)
      : templates_(std::move(templates)), currency_(std::move(currency)) {
    setObjectName(QStringLiteral("expenseTemplatePicker"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(16, 12, 16, 12);
    l->setSpacing(8);
    auto* title = new QLabel(currentStrings()[Txt::usePrefilled], this);
    title->setObjectName(QStringLiteral("expenseTemplatePickerTitle"));
    title->setFont(walletFont(17, 700));
    QPalette tp = title->palette();
    tp.setColor(QPalette::WindowText, sky().ink);
    title->setPalette(tp);
    l->addWidget(title);
    QStringList names;
    for (const ExpenseTemplate& t : templates_) names << t.name;
    // The model holds just the names; the looks come from templates_ by the same row number, so
    // the two must keep one order.
    auto* model = new QStringListModel(names, this);
    list_ = newExpenseCardList(
        this,
        [this](int row) { return row < templates_.size() ? expenseTemplateLook(templates_[row], currency_) : ExpenseCardLook{}; },
        [this](int row) {
          // The row travels back as the sheet's result, which showExpenseTemplatePicker is waiting
          // for.
          if (NavStack* nav = NavStack::of(this)) nav->pop(QVariant(row));
        },
        {});
    // Takes the place of the list's card drawing with the dense rows; the tap handler given above
    // stays in force.
    list_->setItemDelegate(new TemplatePickRowDelegate(
        [this](int row) { return row < templates_.size() ? expenseTemplateLook(templates_[row], currency_) : ExpenseCardLook{}; },
        list_));
    list_->setObjectName(QStringLiteral("expenseTemplatePickerList"));
    list_->setModel(model);
    l->addWidget(list_, 1);
    // A choice made by keyboard closes the sheet with the same kind of result as a tap.
    new ListSheetKeys(this, nullptr, list_, [this](int row) {
      if (NavStack* nav = NavStack::of(this)) nav->pop(QVariant(row));
    });
  }
  QSize sizeHint() const override {
    // Asks for room for at most six rows; a longer list has to scroll. Two templates ask for 62 +
    // 2 × 48 = 158 px, six or more for 350.
    const int rows = int(std::min<qsizetype>(templates_.size(), 6));
    return {420, 12 + 30 + 8 + rows * TemplatePickRowDelegate::kRowHeight + 12};
  }

 private:
  QList<ExpenseTemplate> templates_;
  QString currency_;
  QListView* list_;
};
}  // namespace

QCoro::Task<std::optional<ExpenseTemplate>> showExpenseTemplatePicker(QWidget* context, QString currency,
                                                                      QList<ExpenseTemplate> templates) {
  // With nothing to choose from, no sheet opens and the caller gets the same answer as after a
  // dismissal.
  if (!context || templates.isEmpty()) co_return std::nullopt;
  SheetOptions options;
  options.intent = SheetIntent::picker;
  options.showDragHandle = true;
  auto showing = showAppSheet(context, [templates, currency] { return new TemplatePickerSheet(templates, currency); }, options);
  const NavResult r = co_await showing;
  if (r.cancelled || !r.value) co_return std::nullopt;
  const int row = r.value->toInt();
  // The result comes back as a loose variant, so the row is checked before it indexes the list.
  if (row < 0 || row >= templates.size()) co_return std::nullopt;
  // Taken from this coroutine's own copy, in the order the sheet showed, so a stored list that
  // changes meanwhile cannot shift the choice.
  co_return templates[row];
}

// ---- The list -------------------------------------------------------------------------

ExpenseTemplatesScreen::ExpenseTemplatesScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container), biz_(container.read(activeBusinessIdProvider).value()) {
  setObjectName(QStringLiteral("ExpenseTemplatesScreen"));
  add_ = new WalletSaveButton;
  add_->setObjectName(QStringLiteral("expenseTemplatesAdd"));
  connect(add_, &QPushButton::clicked, this, [this] { open(QStringLiteral("/expenses/templates/new")); });
  const ExpensePage page = buildExpensePage(this, QStringLiteral("expenseTemplates"), nullptr);
  bar_ = page.bar;
  message_ = page.message;
  page.scroll->hide();
  // Rows are identified by template id. The data callback returns nothing because the card list
  // below draws from the look callback instead.
  model_ = new WatchedListModel<ExpenseTemplate>(nullptr, [](const ExpenseTemplate& t) { return t.id; },
                                                 [](const ExpenseTemplate&, int) { return QVariant(); }, this);
  // The callbacks hold a guarded pointer and check the row as well, so a late paint or tap after
  // the screen is gone or the rows have shrunk does nothing.
  QPointer<ExpenseTemplatesScreen> self(this);
  view_ = newExpenseCardList(
      this,
      [self](int row) {
        ExpenseCardLook look;
        if (!self || row >= self->model_->rowCount()) return look;
        if (!self->container_) return look;
        const ExpenseTemplate& t = self->model_->rowAt(row);
        // The currency is read again at each paint, so the cards follow biz_ after a switch of
        // shop.
        look = expenseTemplateLook(t, walletCurrencyOf(self->container_->read(dbProvider), self->biz_));
        look.subtitle = self->subtitleOf(row);
        look.actionIcon = QStringLiteral("outlined/delete");
        return look;
      },
      [self](int row) {
        if (self && row < self->model_->rowCount())
          self->open(QStringLiteral("/expenses/templates/") + self->model_->rowAt(row).id + QStringLiteral("/edit"));
      },
      [self](int row) {
        if (self && row < self->model_->rowCount()) self->deleteTemplate(self->model_->rowAt(row));
      });
  view_->setObjectName(QStringLiteral("expenseTemplatesList"));
  view_->setModel(model_);
  // The list sits where the page's scroll would, the button floating over its foot.
  const ExpenseListStage stage = placeExpenseListStage(this, view_, message_, add_);
  foot_ = stage.foot;
  loading_ = stage.loading;

  redrawOnTextsAndRights(this, container);
  redrawOnExpensesSwitch(this, container);
  // The list is the current shop's: a switch of the shop shows the new shop's at once.
  container.listen(activeBusinessIdProvider, this, [this](auto&) {
    // Must come first: it sets biz_, which reload reads to choose the list.
    watchShop();
    reload();
  });
  watchShop();
  // The first read waits for the event loop, so the constructor returns without touching the
  // stored list and the screen can show its loading ring. With this as context, Qt drops the call
  // if the screen is destroyed first.
  QMetaObject::invokeMethod(this, [self] {
    if (self) self->reload();
  }, Qt::QueuedConnection);
  scheduleRender();
}

void ExpenseTemplatesScreen::watchShop() {
  if (!container_) return;
  biz_ = container_->read(activeBusinessIdProvider).value();
  // The old shop's watches and category names go before the new ones come, so an old name cannot
  // label the new shop's templates. Without a shop nothing is watched.
  catWatch_.reset();
  listWatch_.reset();
  categories_.clear();
  if (!biz_) return;
  catWatch_ = container_->read(expenseCategoryRepoProvider).watchCategories(*biz_);
  catWatch_->listen(this, [this](const QList<ExpenseCategory>& cats) {
    categories_.clear();
    for (const auto& c : cats) categories_.insert(c.id(), c);
    // Subtitles are worked out while painting, so a repaint is enough and the model's rows stay as
    // they are.
    view_->viewport()->update();
  });
  // The list follows what is stored: a prefilled expense another device adds, changes
  // or deletes shows while the screen is open.
  listWatch_ = container_->read(userPrefsProvider).watch(expenseTemplatesKey(*biz_));
  listWatch_->listen(this, [this](const std::optional<QString>&) {
    // Before the first load a change can be ignored, since the queued reload will read the list as
    // it then stands.
    if (loaded_) reload();
  });
}

ExpenseTemplatesScreen::~ExpenseTemplatesScreen() = default;

bool ExpenseTemplatesScreen::allowed() const { return templatesAllowed(container_); }

QString ExpenseTemplatesScreen::subtitleOf(int row) const {
  if (row < 0 || row >= model_->rowCount()) return {};
  return expenseTemplateSubtitle(currentStrings(), model_->rowAt(row), categories_);
}

void ExpenseTemplatesScreen::reload() {
  if (!container_) return;
  list_ = loadExpenseTemplates(container_->read(dbProvider), container_->read(userPrefsProvider), biz_);
  // Set here and not cleared again, so the loading ring belongs to the first read alone; later
  // reloads, even for another shop, replace the rows directly.
  loaded_ = true;
  model_->setRows(list_);
  scheduleRender();
}

// Starts the coroutine and returns at once; the reload comes when the pushed page closes.
void ExpenseTemplatesScreen::open(const QString& location) {
  spawn(openTask(this, location), this, QStringLiteral("prefilled expense"));
}

// Static with a guarded pointer, because the screen may be destroyed while the pushed page is
// open. The location is taken by value, since the caller's string may be gone by then.
QCoro::Task<> ExpenseTemplatesScreen::openTask(QPointer<ExpenseTemplatesScreen> self, QString location) {
  if (!self) co_return;
  auto pushing = AppRouter::instance().push(location);
  co_await pushing;
  // Reloads whether or not the form saved, so the list needs no result from it.
  if (self) self->reload();
}

// The reference may point into the model's rows, which a reload can replace; the task takes its
// own copy before the question is shown.
void ExpenseTemplatesScreen::deleteTemplate(const ExpenseTemplate& t) {
  spawn(deleteTask(this, t), this, QStringLiteral("delete prefilled expense"));
}

QCoro::Task<> ExpenseTemplatesScreen::deleteTask(QPointer<ExpenseTemplatesScreen> self, ExpenseTemplate t) {
  if (!self || !self->container_) co_return;
  const Strings& s = currentStrings();
  // Kept from before the wait, as biz_ changes when the shop is switched.
  const std::optional<QString> biz = self->biz_;
  // "Cancel" reads the same in every language here.
  auto asking = confirmDialog(self, t.name, s[Txt::deletePrefilledQ], s[Txt::deleteAction], QStringLiteral("Cancel"));
  const bool yes = co_await asking;
  // Both pointers are checked again, since either object may have been destroyed while the dialog
  // was open.
  if (!yes || !self || !self->container_) co_return;
  // The right is asked again as it stands after the question: one taken away meanwhile
  // deletes nothing.
  if (!templatesAllowed(self->container_)) {
    showSnack(self, s[Txt::noAccessToThis], SnackOptions{std::nullopt, true, {}});
    co_return;
  }
  // The list as it is stored now, not as the screen read it before the question: a
  // prefilled expense another device added or changed meanwhile stays as it came.
  QList<ExpenseTemplate> kept;
  try {
    UserPrefs& prefs = self->container_->read(userPrefsProvider);
    // The shop the question was about, though the screen switched to another meanwhile.
    for (const auto& x : loadExpenseTemplates(self->container_->read(dbProvider), prefs, biz))
      if (x.id != t.id) kept.append(x);
    saveExpenseTemplates(prefs, biz, kept);
  } catch (const std::exception& e) {
    showFailure(self, e, QStringLiteral("prefilled expense delete"));
    co_return;
  }
  requestSync(*self->container_, self);
  // Reads for the shop now shown, which may differ from the one just written.
  self->reload();
}

void ExpenseTemplatesScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  paintCanvas(this);
  bar_->retheme();
  setMutedText(message_);
  bar_->setTitle(s[Txt::prefilledExpenses]);
  // Asked at each render, so a right taken away while the screen is open hides the list and the
  // add button.
  const bool ok = allowed();
  setExpenseAddButton(add_, s[Txt::newPrefilled]);
  foot_->setVisible(ok);
  loading_->setVisible(ok && !loaded_);
  loading_->setColor(sky().brand);
  if (!ok) {
    message_->setText(s[Txt::noAccessToThis]);
  } else if (!loaded_) {
    message_->clear();
  } else {
    message_->setText(s[Txt::noPrefilledYet]);
  }
  // The rows and the message exclude each other. During the first load the message is shown but
  // empty, and the ring marks the wait.
  const bool rows = ok && loaded_ && !list_.isEmpty();
  message_->setVisible(!rows);
  view_->setVisible(rows);
  // Texts, colours and currency are not part of the model, so the cards are repainted even when no
  // row changed.
  view_->viewport()->update();
}

// ---- The form -------------------------------------------------------------------------

ExpenseTemplateFormScreen::ExpenseTemplateFormScreen(ProviderContainer& container, std::optional<QString> id,
                                                     QWidget* parent)
    : Screen(parent), container_(&container), id_(std::move(id)),
      biz_(container.read(activeBusinessIdProvider).value()) {
  setObjectName(QStringLiteral("ExpenseTemplateFormScreen"));
  // An empty id counts as none. Otherwise prefill would search for it and save would store a
  // template under an empty id.
  if (id_ && id_->isEmpty()) id_.reset();
  saveButton_ = new WalletSaveButton;
  saveButton_->setObjectName(QStringLiteral("expenseTemplateSave"));
  const ExpensePage page = buildExpensePage(this, QStringLiteral("expenseTemplate"), expenseFoot(this, saveButton_));
  bar_ = page.bar;
  message_ = page.message;
  scroll_ = page.scroll;
  auto* body = new QWidget;
  body->setMaximumWidth(720);
  auto* bl = new QVBoxLayout(body);
  bl->setContentsMargins(16, 8, 16, 16);
  bl->setSpacing(12);
  // The form puts its fields into this layout, so the stretch that pushes them to the top has to
  // be added after it.
  form_ = new ExpensePlainForm(this, container, biz_, bl, QStringLiteral("expenseTemplate"));
  // The name sits in its framed box behind its icon.
  form_->name()->setFramed(true);
  form_->name()->setIcon(QStringLiteral("outlined/bookmark_border"));
  bl->addStretch(1);
  scroll_->setWidget(centredBody(scroll_, body));
  connect(saveButton_, &QPushButton::clicked, this, &ExpenseTemplateFormScreen::save);
  redrawOnTextsAndRights(this, container);
  redrawOnExpensesSwitch(this, container);
  // A new template starts with the cursor in the name, the one field save insists on.
  if (id_) prefill();
  else form_->focusName();
  scheduleRender();
}

ExpenseTemplateFormScreen::~ExpenseTemplateFormScreen() = default;

bool ExpenseTemplateFormScreen::allowed() const { return templatesAllowed(container_); }

// Asks whether the form would show once the screen does, so the answer holds before the window is
// on display, where isVisible would say no.
bool ExpenseTemplateFormScreen::formShown() const {
  return scroll_->isVisibleTo(const_cast<ExpenseTemplateFormScreen*>(this));
}

QString ExpenseTemplateFormScreen::title() const { return bar_->title(); }

// Called when id_ is set, and relies on it. If no stored template has that id, the fields stay
// blank and a later save adds one under the same id.
void ExpenseTemplateFormScreen::prefill() {
  if (!container_) return;
  const QList<ExpenseTemplate> list =
      loadExpenseTemplates(container_->read(dbProvider), container_->read(userPrefsProvider), biz_);
  for (const ExpenseTemplate& t : list) {
    if (t.id != *id_) continue;
    form_->name()->edit()->setText(t.name);
    // An amount of 0 leaves the field empty, as for a template without one.
    if (t.amountPaisa > 0) form_->amount()->setText(expenseAmountText(t.amountPaisa));
    form_->note()->setPlainText(t.note.value_or(QString()));
    form_->setCategory(t.categoryId);
    form_->showStoredAccount(t.walletId, true);
    return;
  }
}

void ExpenseTemplateFormScreen::save() {
  // Stops a second tap from saving twice, both during the write and after it, when the page is
  // already closing.
  if (saving_ || saved_ || !container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const QString name = form_->nameText();
  if (name.isEmpty()) {
    // The error is kept on the form and drawn at once by renderNow; nothing is stored and saving_
    // stays false, so the user can correct the name and tap again.
    form_->nameError = s[Txt::writeAName];
    scheduleRender();
    renderNow();
    return;
  }
  form_->nameError.reset();
  saving_ = true;
  scheduleRender();
  // The write below runs on this same thread, so the busy button must be drawn before it begins.
  renderNow();
  try {
    std::optional<QString> walletId;
    // An account is resolved just when there is a shop and the split has at least one leg;
    // otherwise the template is stored without one.
    if (biz_ && !form_->split().legs.isEmpty())
      walletId = resolveOneAccountId(*container_, currentUserId().value_or(QStringLiteral("offline")), *biz_,
                                     form_->split());
    UserPrefs& prefs = container_->read(userPrefsProvider);
    // Read again now rather than kept from opening, so templates added or changed meanwhile
    // survive the whole-list save.
    const QList<ExpenseTemplate> list = loadExpenseTemplates(container_->read(dbProvider), prefs, biz_);
    ExpenseTemplate t;
    // Editing keeps the id, so withExpenseTemplate replaces the entry in its place; a fresh id
    // matches none and is appended.
    t.id = id_ ? *id_ : uuidV7();
    t.name = name;
    t.amountPaisa = form_->amountPaisa();
    t.categoryId = form_->categoryId();
    t.walletId = walletId;
    t.note = form_->noteText();
    saveExpenseTemplates(prefs, biz_, withExpenseTemplate(list, t));
  } catch (const std::exception& e) {
    // Lifts the guard so the user can try again with the fields as typed.
    saving_ = false;
    scheduleRender();
    showFailure(this, e, QStringLiteral("prefilled expense save"));
    return;
  }
  // saving_ is left true as well, so the button stays busy while the page closes.
  saved_ = true;
  closeWalletPage(this);
  requestSync(*container_, this);
}

void ExpenseTemplateFormScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  paintCanvas(this);
  bar_->retheme();
  setMutedText(message_);
  const bool ok = allowed();
  // The edit title needs both the right and an id; someone without access sees the title for a new
  // template even on an edit route.
  bar_->setTitle(!ok || !id_ ? s[Txt::newPrefilled] : s[Txt::editPrefilled]);
  message_->setText(s[Txt::noAccessToThis]);
  message_->setVisible(!ok);
  scroll_->setVisible(ok);
  saveButton_->setVisible(ok);
  // Without the rights the form is hidden and left undrawn. Its typed values remain and show again
  // if a later render finds the rights restored.
  if (!ok) return;
  form_->render(s, saving_, PaymentDefault::ask);
  saveButton_->setLabel(std::nullopt);
  saveButton_->setFill(sky().brand);
  saveButton_->setBusy(saving_);
}

void registerExpenseTemplateScreens(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ExpenseTemplatesScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new ExpenseTemplatesScreen(c, parent);
                 });
  registerScreen(container, QStringLiteral("ExpenseTemplateFormScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   // The id comes from the route's arguments; a route without one opens the form
                   // for a new template.
                   return new ExpenseTemplateFormScreen(c, m.args.optStr(QStringLiteral("id")), parent);
                 });
}

}  // namespace qirvane
