/*
 * Draws and saves the form for one expense category, new or existing. The constructor hands the
 * shared form base its parts, such as the preview and the swatches, then adds the level choice and
 * the parent tile below them. Input changes members such as sub_, parentId_ and the errors and
 * schedules render(), which writes that state into the widgets. A watch keeps categories_ current,
 * and the fields are filled once, when the edited row is found there. save() checks the input,
 * writes through the repository and ends as saved, refused, failed or deleted.
 */
#include "features/expenses/expense_category_form_screen.h"
#include "core/nav/page_in_focus.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/money_providers.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/errors.h"
#include "features/common/kit/control_support.h"
#include "features/common/money/look_form_kit.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/money/expense_category_vocab.h"
#include "features/expenses/expense_controls.h"
#include "features/common/money/expense_screen_kit.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

using db::ExpenseCategory;

// Gives five icons, as many as iconCells in the constructor, with the chosen one among them.
// "bolt" is one of the fixed five, so they come back in their usual order; an icon outside them,
// say "star", goes first and pushes out the last, "local_cafe".
QStringList expCatIconCells(const QString& icon) {
  static const QStringList quick{"category", "home_work", "bolt", "local_shipping", "local_cafe"};
  if (quick.contains(icon)) return quick;
  return QStringList{icon} + quick.mid(0, 4);
}

namespace {

// Six upper-case digits without the hash, so pure red gives "FF0000". This is the form in which a
// picked swatch reaches setColour().
QString hexOf(const QColor& c) { return c.name(QColor::HexRgb).mid(1).toUpper(); }

// "No colour" and the ten palette colours as round swatches.
class Swatches : public SwatchGrid {
 public:
  // Eleven cells: 0 stands for no colour and i for palette entry i - 1, so cell 3 picks
  // expCatPalette()[2]. paintCell() uses the same shift.
  Swatches(std::function<std::optional<QString>()> chosen, std::function<void(std::optional<QString>)> pick,
           QWidget* parent)
      : SwatchGrid(QStringLiteral("categoryFormSwatches"), {11, 38, 38, 10},
                   [pick = std::move(pick)](int i) {
                     pick(i == 0 ? std::nullopt : std::optional<QString>(hexOf(expCatPalette()[i - 1])));
                   },
                   std::move(chosen), parent) {}

 protected:
  void paintCell(QPainter& p, int i, const QRectF& cell, const std::optional<QString>& chosen,
                 const SkyTokens& t) override {
    // The inset leaves room for the chosen ring: a pen 3 wide reaches 1.5 beyond the circle,
    // within the 2 taken off here.
    const QRectF r = cell.adjusted(2, 2, -2, -2);
    // Compared without regard to case, so a colour stored in lower case still finds its swatch. A
    // stored colour outside the palette marks no cell, not even the first.
    const bool on = i == 0 ? !chosen : (chosen && chosen->compare(hexOf(expCatPalette()[i - 1]), Qt::CaseInsensitive) == 0);
    if (i == 0) {
      p.setPen(QPen(on ? t.brand : t.line, on ? 3 : 1.5));
      p.setBrush(t.card);
      p.drawEllipse(r);
      if (!on) IconRegistry::paint(&p, r, QStringLiteral("outlined/block"), 20, t.muted);
    } else {
      p.setPen(QPen(on ? t.ink : expCatPalette()[i - 1], on ? 3 : 1));
      p.setBrush(expCatPalette()[i - 1]);
      p.drawEllipse(r);
    }
    // White on a palette colour; the first cell has the card's background, so its tick takes the
    // brand colour.
    if (on) IconRegistry::paint(&p, r, QStringLiteral("round/check"), 18, i == 0 ? t.brand : QColor(Qt::white));
  }
};

}  // namespace

// A parent given by the route starts the form as a sub-category. routeParentId_ keeps that first
// parent for the title while parentId_ follows the user's picks. For an existing category the
// prefill in render() replaces parentId_ and sub_.
ExpenseCategoryFormScreen::ExpenseCategoryFormScreen(ProviderContainer& container, std::optional<QString> id,
                                                     std::optional<QString> parentId, QWidget* parent)
    : LookFormScreen(container, QStringLiteral("ExpenseCategoryFormScreen"), std::move(id), QStringLiteral("category"),
                     parent),
      biz_(container.read(activeBusinessIdProvider).value()),
      routeParentId_(parentId),
      parentId_(std::move(parentId)) {
  sub_ = parentId_.has_value();
  LookFormSetup setup;
  setup.prefix = QStringLiteral("categoryForm");
  // The icon in its tinted square and the name beside it.
  setup.paintPreview = [this](QPainter& p, const QRect& r) {
    const SkyTokens& t = sky();
    p.setRenderHint(QPainter::Antialiasing);
    // The picked colour comes first, then the edited category's own, then the theme's primary.
    QColor color = t.primary;
    if (const auto c = expCatHexColor(colour_)) color = *c;
    else if (const ExpenseCategory* e = edited()) color = expCatColor(*e);
    QColor soft = color;
    soft.setAlphaF(0.16f);
    // A 60 px square at the left, its top 30 px above the middle of the preview, so it is centred
    // in height.
    const QRect tile(r.left(), r.center().y() - 30, 60, 60);
    QPainterPath path;
    path.addRoundedRect(tile, 16, 16);
    p.fillPath(path, soft);
    IconRegistry::paint(&p, tile, expCatIconOf(icon_), 32, color);
    // The name in at most two lines, the second cut with an ellipsis.
    controls::drawText(&p, QRectF(tile.right() + 16, r.top(), r.width() - tile.width() - 16, r.height()), previewName(),
                       walletFont(18, 700), t.ink, 2, Qt::AlignLeft);
  };
  setup.previewHeight = 84;
  // Has to agree with the length of the list that expCatIconCells() returns.
  setup.iconCells = 5;
  setup.iconSpacing = 10;
  setup.shapeCell = [](QToolButton* cell) {
    cell->setFixedSize(52, 52);
    cell->setIconSize(QSize(26, 26));
  };
  // The button is kept in more_ because render() sets its text and icon.
  setup.makeMore = [this](QWidget* body) {
    more_ = new QPushButton(body);
    more_->setObjectName(QStringLiteral("categoryFormMoreIcons"));
    more_->setProperty("qirvaneButton", QStringLiteral("text"));
    return more_;
  };
  setup.moreIcons = [this] { spawn(moreIcons(this), this, QStringLiteral("more icons")); };
  // The swatches ask for colour_ through a callback, so after a change render() needs just an
  // update() call to move the tick.
  setup.makeSwatches = [this](QWidget* body) {
    return new Swatches([this] { return colour_; }, [this](std::optional<QString> c) { setColour(c); }, body);
  };
  // build() comes first, as it supplies the body and the layout that the level section is added
  // to; finish() follows once those widgets are in place.
  const LookFormBody form = build(setup);
  QWidget* body = form.body;
  QVBoxLayout* bl = form.layout;

  levelCaption_ = lookFormCaption(body, QStringLiteral("categoryFormLevelCaption"));
  bl->addWidget(levelCaption_);
  auto* pills = new QHBoxLayout;
  pills->setSpacing(10);
  mainPill_ = new QPushButton(body);
  mainPill_->setObjectName(QStringLiteral("categoryFormMainPill"));
  subPill_ = new QPushButton(body);
  subPill_->setObjectName(QStringLiteral("categoryFormSubPill"));
  for (auto* pill : {mainPill_, subPill_}) {
    pill->setMinimumHeight(40);
    pills->addWidget(pill, 1);
  }
  connect(mainPill_, &QPushButton::clicked, this, [this] { setLevel(false); });
  connect(subPill_, &QPushButton::clicked, this, [this] { setLevel(true); });
  bl->addLayout(pills);
  levelLine_ = new QLabel(body);
  levelLine_->setWordWrap(true);
  levelLine_->setFont(walletFont(12.5));
  bl->addWidget(levelLine_);
  parentTile_ = new ExpenseFormTile([this] { spawn(pickParent(this), this, QStringLiteral("parent category")); }, body);
  parentTile_->setObjectName(QStringLiteral("categoryFormParent"));
  bl->addWidget(parentTile_);
  parentErrorLabel_ = new QLabel(body);
  parentErrorLabel_->setObjectName(QStringLiteral("categoryFormParentError"));
  parentErrorLabel_->setFont(walletFont(12.5, 600));
  bl->addWidget(parentErrorLabel_);
  finish(form);

  redrawOnTextsAndRights(this, container);
  redrawOnExpensesSwitch(this, container);
  if (biz_) {
    catWatch_ = container.read(expenseCategoryRepoProvider).watchCategories(*biz_);
    // A delivery can come while the user is typing. It replaces categories_ but not the typed
    // fields, which render() fills once.
    catWatch_->listen(this, [this](const QList<ExpenseCategory>& cats) {
      categories_ = cats;
      scheduleRender();
    });
  }
  scheduleRender();
}

bool ExpenseCategoryFormScreen::perm(const char* key) const { return expensePerm(container_, key); }

bool ExpenseCategoryFormScreen::allowed() const {
  return expensesOn(container_) && perm("view_expenses") &&
         perm("manage_expense_categories");
}

// The pointer leads into categories_, so it holds until the next delivery replaces that list: use
// it within one call and not across an await. Null for no id and for an id that is not in the
// list.
const ExpenseCategory* ExpenseCategoryFormScreen::find(const std::optional<QString>& id) const {
  if (!id) return nullptr;
  for (const auto& c : categories_)
    if (c.id() == *id) return &c;
  return nullptr;
}

// Null for a new category and also for an existing one that is not in the list; save() and
// render() tell the two apart by id_.
const ExpenseCategory* ExpenseCategoryFormScreen::edited() const { return find(id_); }

// Takes the typed text, else the built-in label of a category with a key, else the field's caption
// as a stand-by. A stored name comes through the field itself, since the prefill writes it there.
QString ExpenseCategoryFormScreen::previewName() const {
  const QString typed = name_->edit()->text().trimmed();
  if (!typed.isEmpty()) return typed;
  const ExpenseCategory* e = edited();
  const Strings& s = currentStrings();
  if (e && e->key()) return expCatSeedLabel(s, *e->key());
  return s[Txt::categoryName];
}

// Going to the main level forgets the parent, so coming back asks for a new pick. An old parent
// error is cleared in both directions.
void ExpenseCategoryFormScreen::setLevel(bool sub) {
  sub_ = sub;
  if (!sub) parentId_.reset();
  parentError_.reset();
  scheduleRender();
}

void ExpenseCategoryFormScreen::setParent(const std::optional<QString>& id) {
  parentId_ = id;
  parentError_.reset();
  scheduleRender();
}

// Static with a guarded pointer, as the page may close while the picker is open.
QCoro::Task<> ExpenseCategoryFormScreen::pickParent(QPointer<ExpenseCategoryFormScreen> self) {
  if (!self) co_return;
  QList<ExpenseCategory> candidates;
  // Candidates are main, visible categories other than the edited one, so a sub-category cannot be
  // picked as a parent and a category cannot be put under itself.
  for (const auto& c : self->categories_)
    if ((!c.parentId() || c.parentId()->isEmpty()) && !c.hidden() && c.id() != self->id_.value_or(QString()))
      candidates.append(c);
  auto picking = showExpenseCategoryPicker(self, self->perm("view_personal_expenses"), candidates, self->parentId_,
                                           false, currentStrings()[Txt::chooseParentCategory]);
  const auto id = co_await picking;
  // No answer from the picker leaves the parent as it was.
  if (!self || !id) co_return;
  self->setParent(*id);
}

// Hands the present icon and colour to the icon page and waits for its result; without a colour
// that parameter is left blank.
QCoro::Task<> ExpenseCategoryFormScreen::moreIcons(QPointer<ExpenseCategoryFormScreen> self) {
  if (!self) co_return;
  auto pushing = AppRouter::instance().push(QStringLiteral("/expenses/categories/icons?icon=") + self->icon_ +
                                            QStringLiteral("&color=") + self->colour_.value_or(QString()));
  const NavResult r = co_await pushing;
  // A cancelled page, or one that returns no value, leaves the icon unchanged.
  if (!self || r.cancelled || !r.value) co_return;
  self->setIcon(r.value->toString());
}

// Goes in order: ignore a call while a save is running, spot a vanished row, check the input, then
// beginSave() and the write. The early exits after beginSave() lower saving_ again; otherwise the
// first test would block the next attempt.
void ExpenseCategoryFormScreen::save() {
  if (saving_ || !container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const QString name = name_->edit()->text().trimmed();
  const ExpenseCategory* e = edited();
  if (id_ && !e) return scheduleRender();  // gone meanwhile: the page turns to its deleted body
  // A category with a key has a built-in label to fall back on, so its name may stay empty; others
  // need one.
  const bool seeded = e && e->key();
  // The errors of the last attempt go first. The checks then stop at the first problem, so one
  // attempt sets at most one error.
  nameError_.reset();
  parentError_.reset();
  if (!seeded && name.isEmpty()) {
    nameError_ = s[Txt::writeAName];
    scheduleRender();
    return renderNow();
  }
  if (sub_ && !parentId_) {
    parentError_ = s[Txt::chooseParentFirst];
    scheduleRender();
    return renderNow();
  }
  const auto user = currentUserId();
  if (!biz_ || !user) return;
  beginSave();
  ExpenseCategoryRepo& repo = container_->read(expenseCategoryRepoProvider);
  // A main category is saved without a parent, whatever parentId_ still holds.
  const std::optional<QString> parent = sub_ ? parentId_ : std::nullopt;
  std::optional<QString> savedId;
  bool gone = false;
  if (!runUserWrite(this, [&] {
        // Four results: the id that create() gives, the edited id, `gone` for a row that is
        // missing or trashed, or nothing set when edit() refuses a row that still exists. In that
        // last case endSave() gets an empty savedId.
        if (!id_) savedId = repo.create(*user, *biz_, colour_, icon_, name, parent);
        else if (repo.edit(*id_, *user, !colour_, !sub_, colour_, icon_, name, parent)) savedId = id_;
        else if (const auto row = repo.get(*id_); !row || row->deletedAt()) gone = true;
      }, QStringLiteral("expense category save"))) {
    // The error is shown; the form stays as typed and can be saved again.
    saving_ = false;
    return scheduleRender();
  }
  if (gone) {  // trashed meanwhile: nothing was written; the page turns to its deleted body
    saving_ = false;
    return scheduleRender();
  }
  endSave(savedId, s[Txt::subNoOwnSub]);
}

// First picks one of three faces: no access, deleted, or the form. `show` is true for the form
// alone; in the other two cases the function returns before it touches the form's own widgets.
void ExpenseCategoryFormScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  renderFrame();
  const ExpenseCategory* e = edited();
  bool show = false;
  setExpenseLocked(message_, !allowed());
  if (!allowed()) {
    bar_->setTitle(s[Txt::newCategory]);
    message_->setText(s[Txt::noAccessToThis]);
  } else if (id_ && !e) {
    // Not there at this build, also after the prefill (trashed on another page, or by a
    // pull): the deleted body, without Save. What was typed stays in the fields.
    bar_->setTitle(s[Txt::editCategory]);
    message_->setText(s[Txt::expenseWasDeleted]);
  } else {
    show = true;
    if (id_) {
      bar_->setTitle(s[Txt::editCategory]);
    } else {
      // The route's parent names the screen, whatever level and parent are picked since.
      const ExpenseCategory* p = find(routeParentId_);
      bar_->setTitle(p ? fill(s[Txt::insideX], {{QStringLiteral("{x}"), expCatLabel(s, *p)}}) : s[Txt::newCategory]);
    }
  }
  // Done once, when the row is first found in the list, so later deliveries do not overwrite what
  // the user changed. It has to come before the code below, which reads icon_, colour_, parentId_
  // and sub_.
  if (show && e && !prefilled_) {
    prefilled_ = true;
    name_->edit()->setText(e->name().value_or(QString()));
    icon_ = e->icon().value_or(QStringLiteral("category"));
    colour_ = e->color();
    parentId_ = e->parentId();
    // An empty parent id counts as a main category, the same rule the list screen uses for its
    // roots.
    sub_ = e->parentId().has_value() && !e->parentId()->isEmpty();
  }
  showForm(show);
  if (!show) return;
  const bool seeded = e && e->key();
  name_->setCaption(s[Txt::categoryName]);
  name_->setError(nameError_);
  // The built-in label shows through while the field is empty, the same name previewName() falls
  // back on.
  name_->edit()->setPlaceholderText(seeded ? expCatSeedLabel(s, *e->key()) : QString());
  note_->setVisible(seeded);
  note_->setText(s[Txt::leaveEmptyAppName]);
  QPalette hp = note_->palette();
  hp.setColor(QPalette::WindowText, t.muted);
  note_->setPalette(hp);
  note_->setPalette(hp);
  levelLine_->setPalette(hp);

  iconCaption_->setText(s[Txt::icon]);
  // The theme's primary stands in when colour_ gives no colour.
  const QColor tint = expCatHexColor(colour_).value_or(t.primary);
  const QStringList keys = expCatIconCells(icon_);
  // The style function captures locals of render() by reference, so it serves this call and must
  // not be stored for later.
  renderIconCells(keys, &expCatIconOf, 26, tint, false, [&t, &tint](bool on, const QColor& soft) {
    return on ? QStringLiteral("QToolButton { background: %1; border: 1.5px solid %2; border-radius: 14px; }")
                    .arg(soft.name(QColor::HexArgb), tint.name())
              : QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 14px; }")
                    .arg(t.card.name(), t.line.name());
  });
  more_->setText(s[Txt::findMoreIcons]);
  more_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/grid_view"), 18, t.brand, devicePixelRatioF())));
  colourCaption_->setText(s[Txt::colour]);
  swatches_->update();
  levelCaption_->setText(s[Txt::whereToKeepIt]);
  mainPill_->setText(s[Txt::parentCategory]);
  subPill_->setText(s[Txt::subCategory]);
  // The active level is filled with the brand colour and the other is outlined. Both follow sub_,
  // so exactly one is active.
  for (auto [pill, on] : {std::pair{mainPill_, !sub_}, std::pair{subPill_, sub_}})
    pill->setStyleSheet(on ? QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 20px; "
                                            "font-weight: 600; }")
                                 .arg(t.brand.name(), t.onBrand.name())
                           : QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; "
                                            "border-radius: 20px; }")
                                 .arg(t.ink.name(), t.line.name()));
  levelLine_->setText(sub_ ? s[Txt::showsInsideParent] : s[Txt::showsOnOwn]);
  parentTile_->setVisible(sub_);
  // Null when no parent is picked yet or the picked one is not in the list; the tile then shows a
  // folder and no name.
  const ExpenseCategory* p = find(parentId_);
  if (p) parentTile_->setContent(expCatIconOf(p->icon()), expCatColor(*p), s[Txt::parentCategory], expCatLabel(s, *p), false);
  else parentTile_->setContent(QStringLiteral("outlined/folder"), t.muted, s[Txt::parentCategory], std::nullopt);
  QPalette ep = parentErrorLabel_->palette();
  ep.setColor(QPalette::WindowText, money().negative);
  parentErrorLabel_->setPalette(ep);
  parentErrorLabel_->setText(parentError_.value_or(QString()));
  // Tied to sub_ as well, like the tile above it, so a main category shows no parent error.
  parentErrorLabel_->setVisible(sub_ && parentError_.has_value());
  renderSave();
}

void registerExpenseCategoryFormScreen(ProviderContainer& container) {
  registerLookFormScreen<ExpenseCategoryFormScreen>(container, QStringLiteral("ExpenseCategoryFormScreen"));
}

}  // namespace qirvane
