// The home layout editor: the blocks of the active business's home in order, dragged
// by their grips, with their doors dragged between groups, the presets, the look, and
// the shops the layout goes to; every change is stored shortly after.
#include "core/l10n/count_text.h"
#include "features/home/home_editor_screens.h"

#include <QApplication>
#include <QButtonGroup>
#include <QAbstractButton>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/providers/shared_providers.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/text/auto_text.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/product_page_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/home/home_balances.h"
#include "features/common/home/home_calls.h"
#include "features/common/home/home_catalog.h"
#include "features/common/home/home_charts.h"
#include "features/common/home/learn_cta_card.h"
#include "features/common/kit/chip_flow.h"
#include "features/home/home_group_card.h"
#include "features/home/home_layout_edit.h"
#include "features/common/home/home_storage.h"
#include "features/home/home_style_sheets.h"
#include "features/home/home_thumbs.h"
#include "core/responsive/app_sheet.h"
#include "l10n/text_fields.h"

#include "features/home/home_editor_widgets.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

namespace {
// The row around a switch: a press anywhere on it (its icon and texts included) turns
// the switch, as a press on the switch itself does.
class SwitchRowFrame : public QWidget {
 public:
  SwitchRowFrame(QAbstractButton* box, QWidget* parent) : QWidget(parent), box_(box) { setCursor(Qt::PointingHandCursor); }

 protected:
  // Accepting the press is what brings the release here: Qt sends the release to the widget that
  // took the press. The default handler would ignore the event and let it pass to the parent.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // A press that slides off the row before the release does nothing, as on a normal button.
    // click() runs the switch's own toggle, so the slot that render() connects to toggled runs
    // too; a disabled switch stays as it is.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && box_ && box_->isEnabled()) box_->click();
  }

 private:
  // A QPointer because the switch is a separate widget with its own lifetime: once it is
  // destroyed, the release handler finds null and does nothing.
  QPointer<QAbstractButton> box_;
};
}  // namespace

namespace {

// The wait between the last change and its write. Each change starts it again: changes at 0, 200
// and 400 ms give a single write at about 700 ms.
constexpr qint64 kStoreDelayMs = 300;

}  // namespace

// No widgets of the page are built here. Each listener updates its own part of the state and calls
// scheduleRender(), and render() draws the page from that state.
HomeLayoutScreen::HomeLayoutScreen(ProviderContainer& container, QWidget* parent) : HomeEditorPage(parent), container_(&container) {
  setObjectName(QStringLiteral("HomeLayoutScreen"));
  container.listen(activeBusinessIdProvider, this, [this](ActiveBusinessNotifier& n) {
    const std::optional<QString> id = n.value();
    // A repeat of the same business must not throw away an edit still held in edited_. With no
    // business there is no watch, so the rest runs again.
    if (id == businessId_ && layoutWatch_) return;
    businessId_ = id;
    // Both values belong to the previous business. Left in place, current() would show that shop's
    // layout as the new one's.
    edited_.reset();
    stored_.reset();
    // The two preference listeners below are bound to this object, which is replaced at each
    // change of business, so that listeners of the former shop do not go on writing stored_.
    // Deleting null is allowed, which covers the first run.
    delete watchContext_.data();
    watchContext_ = new QObject(this);
    layoutWatch_.reset();
    if (businessId_ && container_) {
      UserPrefs& prefs = container_->read(userPrefsProvider);
      // Read before the layout is watched because current() hands these ids to homeLayoutFrom. It
      // is a snapshot taken once per business; the preset functions read the ids afresh.
      shortcutIds_ = watchHomeActionIds(prefs, *businessId_)->value();
      layoutWatch_ = prefs.watch(homeLayoutKey(*businessId_));
      layoutWatch_->listen(watchContext_, [this](const std::optional<QString>& v) {
        stored_ = v;
        scheduleRender();
      });
      allShopsWatch_ = prefs.watch(kHomeLayoutAllKey);
      allShopsWatch_->listen(watchContext_, [this](const std::optional<QString>& v) {
        allShopsStored_ = homeLayoutAllShops(v);
        scheduleRender();
      });
    }
    scheduleRender();
  }, true);
  container.listen(businessesProvider, this, [this](AsyncCell<QList<db::Business>>& c) {
    // Cleared before the check, so while the list is loading or has failed there are no shops:
    // targets() then returns an empty list and render() leaves out the all-shops switch.
    shopIds_.clear();
    if (c.value().hasValue())
      for (const db::Business& b : c.value().value()) shopIds_ << b.id();
    scheduleRender();
  }, true);
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
}

HomeLayoutScreen::~HomeLayoutScreen() {
  // A non-zero timer_ means a change is waiting for its write. The callback sets it to 0 when it
  // fires, and reset() and toggleAllShops() do so when they cancel it, so nothing is stored twice
  // here.
  if (!timer_) return;
  // A change made just before the editor closed is stored now rather than lost.
  TimerSource::current().cancel(timer_);
  // The parent is passed instead of this screen, which is already being destroyed. flush() can
  // still run because the members live until this body ends.
  if (edited_) runUserWrite(parentWidget(), [&] { flush(*edited_); }, QStringLiteral("home layout"));
}

// The layout that the page shows and that each edit starts from. Handlers call it when they run
// and do not keep a copy from the last render, so two quick edits build on each other.
HomeLayout HomeLayoutScreen::current() const {
  // edited_ also stays set after a successful write. From then on a new stored_ value is not shown
  // until a refused write, a reset or a change of business clears the edit.
  if (edited_) return *edited_;
  // The outer optional is filled in both branches. When nothing is stored, homeLayoutFrom receives
  // a filled outer value with an empty inner one, not an empty outer one.
  return homeLayoutFrom(stored_ ? std::optional<std::optional<QString>>(stored_) : std::optional<std::optional<QString>>(std::optional<QString>()),
                        shortcutIds_)
      .layout;
}

QStringList HomeLayoutScreen::targets() const {
  // A choice made in this editor wins over the stored setting, so it counts at once, before the
  // preference watch reports it.
  const bool all = allShopsChoice_.value_or(allShopsStored_);
  // An empty list means "the active business only". With the setting on and one shop the result is
  // still empty; with three shops it holds all three ids.
  return all && shopIds_.size() >= 2 ? shopIds_ : QStringList{};
}

// The common way for an edit to take effect: it is shown at once through edited_ and written after
// the delay. The given preset replaces the one in the layout; only pickPreset() names one, the
// other callers leave the default.
void HomeLayoutScreen::apply(const HomeLayout& layout, const QString& preset) {
  edited_ = layout.copyWith(preset);
  if (timer_) TimerSource::current().cancel(timer_);
  // The callback gets its own copy, so it writes the layout as it was when this timer started. A
  // later edit cancels the timer and starts another with the newer layout.
  const HomeLayout toStore = *edited_;
  timer_ = TimerSource::current().start(kStoreDelayMs, this, [this, toStore] {
    // Cleared first, so that the destructor and reset() no longer take this write for a pending
    // one, whether it succeeds or is refused.
    timer_ = 0;
    if (runUserWrite(this, [&] { flush(toStore); }, QStringLiteral("home layout"))) return;
    // The editor shows what is stored.
    edited_.reset();
    scheduleRender();
  });
  scheduleRender();
}

void HomeLayoutScreen::applyHealed(const HomeLayout& layout) { apply(healHomeLayout(layout)); }

// Throws nothing away and reports nothing itself: callers wrap it in runUserWrite, which tells
// them if the write was refused. The targets are worked out at this moment, so turning the
// all-shops switch during the delay decides where the edit goes.
void HomeLayoutScreen::flush(const HomeLayout& layout) {
  if (!businessId_ || !container_) return;
  UserPrefs& prefs = container_->read(userPrefsProvider);
  const QStringList t = targets();
  if (t.isEmpty())
    saveHomeLayout(prefs, *businessId_, layout);
  else
    saveHomeLayoutForAll(prefs, t, layout);
}

// The new value goes through healHomeLayout before apply(), so what is shown and stored has been
// through the layout reader.
void HomeLayoutScreen::setFooter(bool on) { applyHealed(current().copyWith(std::nullopt, on)); }

void HomeLayoutScreen::reset() {
  if (!businessId_ || !container_) return;
  // The pending write is cancelled before the reset. Otherwise it would fire up to 300 ms later
  // and store the old edit over the default layout.
  if (timer_) {
    TimerSource::current().cancel(timer_);
    timer_ = 0;
  }
  UserPrefs& prefs = container_->read(userPrefsProvider);
  const QStringList t = targets();
  runUserWrite(this, [&] {
    if (t.isEmpty())
      resetHomeLayout(prefs, *businessId_);
    else
      resetHomeLayoutForAll(prefs, t);
  }, QStringLiteral("home layout reset"));
  // Refused or not, the editor shows what is stored, not the edit the reset cancelled.
  edited_.reset();
  scheduleRender();
}

// Replaces the whole layout by the preset's, built with the shortcuts the business has now, and
// keeps the preset's name with it. Later edits go through apply() without that name.
void HomeLayoutScreen::pickPreset(const QString& name) {
  QStringList shortcuts;
  if (businessId_ && container_) shortcuts = watchHomeActionIds(container_->read(userPrefsProvider), *businessId_)->value();
  apply(homePreset(name, shortcuts), name);
}

void HomeLayoutScreen::toggleAllShops(bool on) {
  if (!container_) return;
  UserPrefs& prefs = container_->read(userPrefsProvider);
  // Turning the setting off needs no question, as no design is copied. If the write is refused,
  // allShopsChoice_ keeps its value and the new render puts the switch back.
  if (!on) {
    if (runUserWrite(this, [&] { setHomeLayoutAllShops(prefs, false); }, QStringLiteral("home design for all shops")))
      allShopsChoice_ = false;
    scheduleRender();
    return;
  }
  const Strings& s = *container_->read(stringsProvider);
  struct Ask {
    // A static function of a local struct, so that everything it needs is passed by value and kept
    // in the coroutine while the dialog is open. The captures of a temporary lambda would be gone
    // after the first suspension.
    static QCoro::Task<> run(QPointer<HomeLayoutScreen> self, QString message, QString title) {
      QCoro::Task<bool> ask = confirmDialog(self, message, title, currentStrings()[Txt::ok]);
      const bool ok = co_await std::move(ask);
      // The screen may have been closed while the dialog was open, so self is checked again. On a
      // "no" the switch has already moved on screen, and the render sets it back to the value in
      // force.
      if (!ok || !self || !self->container_) {
        if (self) self->scheduleRender();
        co_return;
      }
      UserPrefs& p = self->container_->read(userPrefsProvider);
      AppDb& db = self->container_->read(dbProvider);
      // Taken after the answer, so it includes an edit that is still waiting for its timer. That
      // is why the timer can be cancelled once this write has succeeded.
      const HomeLayout layout = self->current();
      // The choice and the design it copies go in together; refused, neither does, and a
      // pending edit keeps its timer for this shop.
      if (runUserWrite(self, [&] {
            db.asOneAction([&] {
              setHomeLayoutAllShops(p, true);
              saveHomeLayoutForAll(p, self->shopIds_, layout);
            });
          }, QStringLiteral("home design for all shops"))) {
        self->allShopsChoice_ = true;
        if (self->timer_) {
          TimerSource::current().cancel(self->timer_);
          self->timer_ = 0;
        }
      }
      self->scheduleRender();
    }
  };
  // The question counts the other shops, without the one being edited: with three shops it speaks
  // of 2.
  spawn(Ask::run(QPointer<HomeLayoutScreen>(this),
                 countKeyed(s, shopIds_.size() - 1, "hlAllShopsAsk", "", ""),
                 keyedText(s, "hlAllShops", "Same design in all shops")),
        this, QStringLiteral("home design for all shops"));
}

void HomeLayoutScreen::openPresets() {
  if (!container_) return;
  QStringList shortcuts;
  if (businessId_) shortcuts = watchHomeActionIds(container_->read(userPrefsProvider), *businessId_)->value();
  struct Sheet {
    // The layout and the shortcuts are copied in, so the sheet is built from the state at the
    // moment of opening. The screen is held by a QPointer, as it can close before the sheet does.
    static QCoro::Task<> run(QPointer<HomeLayoutScreen> self, HomeLayout current, QStringList shortcuts) {
      if (!self || !self->container_) co_return;
      ProviderContainer* c = self->container_.data();
      const int sheetWidth = std::min(self->window()->width(), 460);
      SheetOptions options;
      options.intent = SheetIntent::picker;
      options.showDragHandle = true;
      options.backgroundColor = sky().card;
      auto sheet = showAppSheet(self, [c, current, shortcuts, sheetWidth] {
        return makeHomePresetsSheet(*c, current, shortcuts, sheetWidth);
      }, options);
      const NavResult r = co_await sheet;
      if (r.cancelled || !r.value || !self) co_return;
      const QString id = r.value->toString();
      // The sheet's answer is a plain string, so it is checked against the known preset ids before
      // it replaces the layout; anything else is ignored.
      if (homeStylePresetIds().contains(id)) self->pickPreset(id);
    }
  };
  spawn(Sheet::run(QPointer<HomeLayoutScreen>(this), current(), shortcuts), this, QStringLiteral("home styles"));
}

void HomeLayoutScreen::openLook() {
  if (!container_) return;
  ProviderContainer* c = container_.data();
  SheetOptions options;
  options.intent = SheetIntent::menu;
  options.showDragHandle = true;
  options.backgroundColor = sky().card;
  // Nothing is read back: the sheet gets only the container, and this screen's layout and edit
  // state are not touched.
  openAppSheet(this, [c] { return makeHomeLookSheet(*c); }, options);
}

void HomeLayoutScreen::openBlockPage(int index) {
  const HomeLayout l = current();
  // The index comes from the last render, so it is checked against the layout of this moment
  // before a block is read with it.
  if (index < 0 || index >= l.blocks.size()) return;
  std::shared_ptr<NavResultSlot> slot =
      AppRouter::instance().pushLocation(QStringLiteral("/home-layout/block"), QVariant::fromValue(l.blocks[index]));
  if (!slot) return;
  QPointer<HomeLayoutScreen> self(this);
  connect(slot.get(), &NavResultSlot::finished, this, [self, slot, index] {
    // Leaving the page without a result, or with a value that is not a HomeBlock, changes nothing.
    // A request to delete passes this check too, since the marker for it is itself a HomeBlock.
    if (!self || !slot->result().value || !slot->result().value->canConvert<HomeBlock>()) return;
    const HomeBlock result = slot->result().value->value<HomeBlock>();
    // The layout is read again, because it may have changed since the page was opened; the result
    // is put into the newest one and not into the copy from back then.
    const HomeLayout now = self->current();
    // The index goes along so that the block being edited can be told apart from the others. A
    // collision stops here with a message, before anything is applied.
    if (homeedit::widgetCollides(now, result, index) && self->container_) {
      showSnack(self, keyedText(*self->container_->read(stringsProvider), "hlAlreadyOnHome", ""));
      return;
    }
    if (const std::optional<HomeLayout> next = homeedit::replaceFromPage(now, index, result)) self->apply(*next);
  });
}

void HomeLayoutScreen::openAddGroup() {
  // Opened without a block, unlike openBlockPage(), since there is none to edit yet. For the same
  // reason the collision check below gets no index.
  std::shared_ptr<NavResultSlot> slot = AppRouter::instance().pushLocation(QStringLiteral("/home-layout/block"));
  if (!slot) return;
  QPointer<HomeLayoutScreen> self(this);
  connect(slot.get(), &NavResultSlot::finished, this, [self, slot] {
    if (!self || !slot->result().value || !slot->result().value->canConvert<HomeBlock>()) return;
    const HomeBlock result = slot->result().value->value<HomeBlock>();
    const HomeLayout now = self->current();
    if (homeedit::widgetCollides(now, result, std::nullopt) && self->container_) {
      showSnack(self, keyedText(*self->container_->read(stringsProvider), "hlAlreadyOnHome", ""));
      return;
    }
    if (const std::optional<HomeLayout> next = homeedit::addGroup(now, result)) self->apply(*next);
  });
}

void HomeLayoutScreen::openAddDoors(int index) {
  // The page is given the ids already placed in the layout and answers with a list of ids. An
  // empty list, or no answer, causes no edit and no write.
  std::shared_ptr<NavResultSlot> slot = AppRouter::instance().pushLocation(QStringLiteral("/home-layout/add"), QVariant(current().placedIds()));
  if (!slot) return;
  QPointer<HomeLayoutScreen> self(this);
  connect(slot.get(), &NavResultSlot::finished, this, [self, slot, index] {
    if (!self || !slot->result().value) return;
    const QStringList ids = slot->result().value->toStringList();
    if (!ids.isEmpty()) self->apply(homeedit::addDoors(self->current(), index, ids));
  });
}

// Turns the release point into a position in the block list. Hidden blocks have no row but still
// count in the list, so each row carries its block index, not its place on screen.
void HomeLayoutScreen::dropBlock(int from, int bodyY) {
  const HomeLayout l = current();
  QList<homeedit::ShownRow> rows;
  for (int i = 0; i < l.blocks.size(); ++i) {
    if (!l.blocks[i].on) continue;
    // The row on screen (rows of an earlier build are hidden until they go).
    for (const QWidget* row : body()->findChildren<QWidget*>(QStringLiteral("hlBlock_") + homeBlockKeyPart(l.blocks[i]),
                                                             Qt::FindDirectChildrenOnly)) {
      if (row->isHidden()) continue;
      // Rows are direct children of the body, so their geometry is in the same coordinates as
      // bodyY and needs no mapping.
      rows << homeedit::ShownRow{i, row->geometry().top(), row->geometry().bottom()};
      break;
    }
  }
  const int to = homeedit::dropPosition(rows, bodyY, int(l.blocks.size()));
  // Positions are counted before the move, so two of them mean "stay". With blocks A B C D and B
  // dragged from 1, position 1 is before B and 2 is before C, both where B already is; 4 is the
  // end and gives A C D B.
  if (to == from || to == from + 1) return;  // dropped where it was
  apply(homeedit::moveBlock(l, from, to));
}

void HomeLayoutScreen::liftDoor(const HomeDoorDrag& drag, QPoint global) {
  // The copy is made at the first move of a drag and only moved after that. dropDoor() deletes it,
  // which empties the pointer, so the next drag makes its own.
  if (!lifted_) {
    // A copy of the dragged door, a little larger and see-through, follows the pointer.
    for (HomeGroupCard* card : body()->findChildren<HomeGroupCard*>()) {
      if (!card->editing() || !card->isVisible() || card->editBlockId() != drag.blockId) continue;
      for (int i = 0; i < card->shownDoors().size(); ++i) {
        if (card->shownDoors()[i].id != drag.doorId) continue;
        const QRect box = card->doorBox(i).toAlignedRect();
        const QPixmap shot = card->grab(box);
        // Sizes here are in device pixels. A door of 100 by 100 on a screen of ratio 2 gives a
        // shot of 200 by 200 and a copy of 216 by 216, and the label below is then 108 by 108.
        QPixmap lifted(shot.size() * 1.08);
        lifted.setDevicePixelRatio(shot.devicePixelRatio());
        lifted.fill(Qt::transparent);
        QPainter lp(&lifted);
        lp.setOpacity(0.9);
        lp.setRenderHint(QPainter::SmoothPixmapTransform);
        // The target is in logical units, as the copy already has its pixel ratio, while the
        // source is in the shot's own pixels. Mixing the two would draw the door at the wrong size
        // on high-density screens.
        lp.drawPixmap(QRectF(QPointF(0, 0), QSizeF(lifted.size()) / lifted.devicePixelRatio()), shot, QRectF(shot.rect()));
        lp.end();
        lifted_ = new QLabel(body());
        lifted_->setObjectName(QStringLiteral("hlLiftedDoor"));
        // The copy lies right under the pointer, so it must let mouse events through.
        lifted_->setAttribute(Qt::WA_TransparentForMouseEvents);
        lifted_->setPixmap(lifted);
        lifted_->resize(lifted.size() / lifted.devicePixelRatio());
        // Held at the point where it was grabbed, scaled with the copy.
        const QPoint inBox = card->pressPoint() - box.topLeft();
        // Grabbed at 50 in a door 100 wide, the copy is held at 54 of 108, so the same spot of the
        // door stays under the pointer. The clamp keeps the point inside the copy after rounding.
        liftedGrab_ = QPoint(std::clamp(int(inBox.x() * 1.08), 0, lifted_->width()), std::clamp(int(inBox.y() * 1.08), 0, lifted_->height()));
        break;
      }
      break;
    }
  }
  // No copy exists when no visible editing card holds this door. The drag then goes on without
  // one.
  if (!lifted_) return;
  lifted_->move(body()->mapFromGlobal(global) - liftedGrab_);
  lifted_->show();
  lifted_->raise();
}

void HomeLayoutScreen::hoverDoor(const HomeDoorDrag& drag, QPoint global) {
  liftDoor(drag, global);
  // Only the card under the point shows the drag at the position there.
  for (HomeGroupCard* card : body()->findChildren<HomeGroupCard*>()) {
    if (!card->editing()) continue;
    const QPoint local = card->mapFromGlobal(global);
    // Every editing card is told of the drag on every move, so the card the pointer has just left
    // loses its position again.
    if (card->isVisible() && card->rect().contains(local))
      card->setDragPreview(drag, card->displayPositionAt(local));
    else
      card->setDragPreview(drag, std::nullopt);
  }
}

void HomeLayoutScreen::dropDoor(const HomeDoorDrag& drag, QPoint global) {
  // Deleting the label also empties the QPointer, which is how liftDoor() knows that a new drag
  // has begun.
  delete lifted_.data();
  for (HomeGroupCard* card : body()->findChildren<HomeGroupCard*>())
    if (card->editing()) card->setDragPreview(std::nullopt, std::nullopt);
  // The group card under the point, and the place in its items there.
  for (HomeGroupCard* card : body()->findChildren<HomeGroupCard*>()) {
    if (!card->editing() || !card->isVisible()) continue;
    const QPoint local = card->mapFromGlobal(global);
    // A release outside all the cards reaches the end of the loop without an edit, and the door
    // stays where it was.
    if (!card->rect().contains(local)) continue;
    // Source and target groups are given by block id, so one call covers a move within a group and
    // one between groups. When nothing changes there is no layout, hence no write and no new
    // render.
    if (const std::optional<HomeLayout> next =
            homeedit::moveDoor(current(), drag.blockId, drag.from, drag.doorId, card->editBlockId(), card->dropIndexAt(local)))
      apply(*next);
    return;
  }
}

void HomeLayoutScreen::showDropMark(int bodyY) {
  // A negative value hides the mark. The grip passes -1 on release, and dragging above the top of
  // the body has the same effect.
  if (bodyY < 0) {
    if (dropMark_) dropMark_->hide();
    return;
  }
  if (!dropMark_ || dropMark_->parent() != body()) {
    dropMark_ = new QWidget(body());
    dropMark_->setObjectName(QStringLiteral("hlDropMark"));
    dropMark_->setAttribute(Qt::WA_TransparentForMouseEvents);
    dropMark_->setAutoFillBackground(true);
    QPalette pal = dropMark_->palette();
    pal.setColor(QPalette::Window, sky().accent);
    dropMark_->setPalette(pal);
  }
  // Three pixels high with the middle on the pointer: at 120 it covers 119 to 121. It follows the
  // pointer itself, within the body, and does not snap to the gap where the block will land.
  dropMark_->setGeometry(0, std::clamp(bodyY, 0, body()->height()) - 1, body()->width(), 3);
  dropMark_->show();
  dropMark_->raise();
}

// Builds the row of one shown block: its name and controls over a preview of its content. The
// index is the place in the full list, hidden blocks included, and the handlers keep it; each
// applied edit schedules a render that makes rows with new indices.
QWidget* HomeLayoutScreen::blockRow(int index, const HomeBlock& b) {
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  auto* w = new QWidget(body());
  // dropBlock() finds the row by this name, so both must build it from the same prefix and
  // homeBlockKeyPart().
  w->setObjectName(QStringLiteral("hlBlock_") + homeBlockKeyPart(b));
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(0, 6, 0, 0);
  col->setSpacing(4);
  auto* head = new QHBoxLayout;
  const QString name = b.kind == HomeBlockKind::group ? homeGroupName(b, s) : homeBlockName(b, s);
  head->addWidget(home_ui::sectionLabel(name, w), 1);
  const int count = int(current().blocks.size());
  auto* hide = home_ui::iconButton(QStringLiteral("round/remove_circle_outline"), QStringLiteral("hlBlockOff_") + homeBlockKeyPart(b),
                          keyedText(s, "hlHideBlock", "Hide"), w, t.muted);
  connect(hide, &QToolButton::clicked, this, [this, index] { apply(homeedit::setOn(current(), index, false)); });
  head->addWidget(hide);
  if (b.kind == HomeBlockKind::group) {
    auto* more = home_ui::iconButton(QStringLiteral("round/tune"), QStringLiteral("hlGroupMenu_") + b.id, keyedText(s, "hlBlockOptions", "Options"), w,
                            t.accent);
    connect(more, &QToolButton::clicked, this, [this, index] { openBlockPage(index); });
    head->addWidget(more);
  }
  Q_UNUSED(count);
  QPointer<HomeLayoutScreen> self(this);
  auto* grip = new HomeEditorDragGrip(
      [self](QPoint global) {
        if (self) self->showDropMark(self->body()->mapFromGlobal(global).y());
      },
      [self, index](QPoint global) {
        if (!self) return;
        // The mark goes first, since the drop may change nothing and then no render would follow
        // to clear it.
        self->showDropMark(-1);
        self->dropBlock(index, self->body()->mapFromGlobal(global).y());
      },
      w);
  grip->setObjectName(QStringLiteral("hlBlockDrag_") + homeBlockKeyPart(b));
  head->addWidget(grip);
  col->addLayout(head);
  switch (b.kind) {
    case HomeBlockKind::group: {
      HomeGroupCard::Config c;
      c.items = b.items;
      c.style = b.style;
      c.cols = b.cols;
      c.topPad = 0;
      auto* card = new HomeGroupCard(*container_, c, w);
      HomeGroupEdit edit;
      // Doors dragged from this card carry this id. liftDoor() uses it to find the card, and
      // dropDoor() to name the source and target groups.
      edit.blockId = b.id;
      QPointer<HomeLayoutScreen> me(this);
      edit.onRemove = [me, index](const QString& doorId) {
        if (me) me->apply(homeedit::removeDoor(me->current(), index, doorId).layout);
      };
      edit.onAdd = [me, index] {
        if (me) me->openAddDoors(index);
      };
      edit.onDragMove = [me](const HomeDoorDrag& drag, QPoint global) {
        if (me) me->hoverDoor(drag, global);
      };
      edit.onDrop = [me](const HomeDoorDrag& drag, QPoint global) {
        if (me) me->dropDoor(drag, global);
      };
      card->setEdit(edit);
      col->addWidget(card);
      break;
    }
    case HomeBlockKind::balances: {
      QStringList cards = b.cards;
      // Cash in hand has a card of its own, so it is taken out of the list given to the money
      // cards.
      cards.removeAll(QStringLiteral("cashinhand"));
      const bool totals = container_->read(hasPermProvider(QStringLiteral("view_totals")));
      const bool cashShown = b.cards.contains(QStringLiteral("cashinhand")) && container_->read(homeFeatureSwitchesProvider).value().wallets &&
                             container_->read(hasPermProvider(QStringLiteral("view_wallet_total")));
      if (!totals && !cashShown) {
        // Nothing of it may be shown to this user: the grey stand-in.
        col->addWidget(new HomeBlockGhost(b.kind, b.cards, w));
        break;
      }
      if (businessId_ && b.cards.contains(QStringLiteral("cashinhand"))) {
        auto* cash = new HomeCashInHandCard(*container_, w);
        cash->setAttribute(Qt::WA_TransparentForMouseEvents);
        col->addWidget(cash);
        col->addSpacing(6);  // 10 from the money cards, as on the home screen
      }
      if (businessId_ && !cards.isEmpty() && container_->read(hasPermProvider(QStringLiteral("view_totals")))) {
        // The cards of this business, in its own currency.
        const std::optional<db::Business> biz = Phase1Queries(container_->read(dbProvider)).getBusiness(*businessId_);
        auto* preview = new HomeBalancesBlock(*container_, *businessId_, biz ? biz->currency() : QString(), cards, true, w);
        // The preview is a picture only; presses must not work its controls while the layout is
        // being edited.
        preview->setAttribute(Qt::WA_TransparentForMouseEvents);
        col->addWidget(preview);
      }
      break;
    }
    case HomeBlockKind::widget:
      // There may be no card for this widget. The row then has just its heading and controls, so
      // the block can still be hidden or moved.
      if (QWidget* card = makeHomeWidgetBlock(*container_, b.w, true, w)) col->addWidget(card);
      break;
    case HomeBlockKind::calls:
      if (businessId_) {
        // A still picture of the list: its header and the first two people, their amounts
        // in the business's own currency.
        const std::optional<db::Business> biz = Phase1Queries(container_->read(dbProvider)).getBusiness(*businessId_);
        auto* preview = new HomeCallsSection(*container_, *businessId_, biz ? biz->currency() : QString(), 2, w);
        preview->setStill(true);
        preview->setAttribute(Qt::WA_TransparentForMouseEvents);
        col->addWidget(preview);
      }
      break;
    case HomeBlockKind::learn: col->addWidget(newHomeLearnPreview(*container_, w)); break;
  }
  return w;
}

void HomeLayoutScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  clearBody();
  auto* top = new QHBoxLayout;
  auto* back = home_ui::iconButton(QStringLiteral("round/arrow_back"), QStringLiteral("hlBack"), QString(), this, t.ink);
  // Closes without a result, as the changes are not handed back to the caller: they are already
  // stored, or the destructor stores the pending one.
  connect(back, &QToolButton::clicked, this, [this] { closeWith(std::nullopt); });
  top->addWidget(back);
  auto* title = new QLabel(keyedText(s, "hlTitle", "Make it yours"), this);
  QFont tf = title->font();
  tf.setPixelSize(18);
  tf.setWeight(QFont::ExtraBold);
  title->setFont(tf);
  top->addWidget(title, 1);
  if (businessId_) {
    auto* look = home_ui::iconButton(QStringLiteral("outlined/palette"), QStringLiteral("hlLookBtn"), keyedText(s, "hlLook", "Look"), this, t.accent);
    connect(look, &QToolButton::clicked, this, &HomeLayoutScreen::openLook);
    top->addWidget(look);
    auto* styles = home_ui::iconButton(QStringLiteral("outlined/auto_awesome_mosaic"), QStringLiteral("hlStylesBtn"), keyedText(s, "hlStyle", "Home style"), this, t.accent);
    connect(styles, &QToolButton::clicked, this, &HomeLayoutScreen::openPresets);
    top->addWidget(styles);
  }
  barLayout()->addLayout(top);
  // Without a business there is no layout to edit, so only the back button and the title are
  // shown.
  if (!businessId_) return;

  const HomeLayout l = current();
  QVBoxLayout* col = bodyLayout();
  auto* hintRow = new QHBoxLayout;
  hintRow->setSpacing(8);
  auto* touch = new QLabel(body());
  touch->setObjectName(QStringLiteral("hlHintIcon"));
  touch->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/touch_app"), 18, t.muted, devicePixelRatioF()));
  hintRow->addWidget(touch, 0, Qt::AlignTop);
  // The hint in small muted text, on at most two lines.
  auto* hint = new AutoText(controls::labelContent(keyedText(s, "hlHint", ""), controls::fontPx(12), t.muted, 2), body());
  hint->setObjectName(QStringLiteral("hlHint"));
  // With the Ignored policy the text takes the width it is given, so a long translation does not
  // widen the column.
  hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  hintRow->addWidget(hint, 1);
  col->addLayout(hintRow);
  for (int i = 0; i < l.blocks.size(); ++i)
    if (l.blocks[i].on) col->addWidget(blockRow(i, l.blocks[i]));
  col->addSpacing(10);
  auto* addGroup = home_ui::button(keyedText(s, "hlAddGroup", "Add a group"), QStringLiteral("hlAddGroup"), "outlined", body());
  addGroup->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add"), 18, t.accent, devicePixelRatioF())));
  connect(addGroup, &QPushButton::clicked, this, &HomeLayoutScreen::openAddGroup);
  col->addWidget(addGroup);
  const QList<homeedit::HiddenChip> chips = homeedit::hiddenChips(l);
  if (!chips.isEmpty()) {
    col->addSpacing(8);
    col->addWidget(home_ui::sectionLabel(keyedText(s, "hlHidden", "Not showing"), body()));
    // The chips wrap onto more lines, 8 apart, rather than widen the column.
    auto* wrap = new ChipFlow(body(), 8);
    wrap->setObjectName(QStringLiteral("hlHiddenChips"));
    const QIcon plus(IconRegistry::pixmap(QStringLiteral("round/add"), 17, t.accent, devicePixelRatioF()));
    for (const homeedit::HiddenChip& chip : chips) {
      // An absent kind has no block in the layout, so a bare one of that kind is made just to get
      // its name; index -1 must never reach l.blocks.
      const HomeBlock b = chip.index >= 0 ? l.blocks[chip.index] : HomeBlock{chip.kind};
      const QString label = b.kind == HomeBlockKind::group ? homeGroupName(b, s) : homeBlockName(b, s);
      const QString key = QStringLiteral("hlBring_") + (chip.index >= 0 ? homeBlockKeyPart(b) : homeBlockKindName(chip.kind) + u'_');
      auto* c = home_ui::button(label, key, "outlined", wrap);
      c->setIcon(plus);
      c->setIconSize(QSize(17, 17));
      // The chip is kept by value because the list it comes from ends with render(). bringBack()
      // works on the layout at the time of the press.
      connect(c, &QPushButton::clicked, this, [this, chip] { apply(homeedit::bringBack(current(), chip)); });
      wrap->add(c);
    }
    col->addWidget(wrap);
  }
  col->addSpacing(8);
  // A switch row: its icon, the title over a small muted subtitle, and the switch; a
  // press anywhere on the row turns the switch.
  auto switchRow = [&](const QString& icon, ProductSwitch* box, const QString& title, const QString& subKey, const QString& sub, int subLines) {
    auto* row = new SwitchRowFrame(box, body());
    row->setObjectName(box->objectName() + QStringLiteral("Row"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 6, 0, 6);
    h->setSpacing(12);
    auto* ic = new QLabel(row);
    ic->setPixmap(IconRegistry::pixmap(icon, 22, t.accent, devicePixelRatioF()));
    h->addWidget(ic, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto lined = [&](const QString& text, const QString& key, int px, int weight, const QColor& colour, int lines) {
      AutoTextContent look;
      look.text = text;
      look.style.font = controls::fontPx(px, weight);
      look.style.color = colour;
      look.maxLines = lines;
      look.overflow = TextOverflow::ellipsis;
      auto* label = new AutoText(look, row);
      label->setObjectName(key);
      label->setToolTip(text);
      label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      texts->addWidget(label);
    };
    lined(title, box->objectName() + QStringLiteral("Title"), 14, 600, t.ink, 2);
    if (!sub.isEmpty()) lined(sub, subKey, 12, 400, t.muted, subLines);
    h->addLayout(texts, 1);
    // The switch was made as a child of the body and becomes the row's here, so that it lives and
    // goes with the row.
    box->setParent(row);
    box->setAccessibleName(title);
    h->addWidget(box, 0, Qt::AlignVCenter);
    col->addWidget(row);
  };
  auto* footer = new ProductSwitch(QString(), body());
  footer->setObjectName(QStringLiteral("hlFooter"));
  // Set before the signal is connected. The other way round, drawing a checked switch would count
  // as a change by the user: it would store the layout and schedule another render.
  footer->setChecked(l.footer);
  connect(footer, &QCheckBox::toggled, this, &HomeLayoutScreen::setFooter);
  switchRow(QStringLiteral("round/dashboard"), footer, keyedText(s, "hlBlockFooter", "Bottom menu"), QStringLiteral("hlFooterSub"),
            keyedText(s, "hlFooterSub", ""), 2);
  // With a single shop there is nothing to share, the same limit as in targets().
  if (shopIds_.size() >= 2) {
    auto* all = new ProductSwitch(QString(), body());
    all->setObjectName(QStringLiteral("hlAllShops"));
    // The value in force is shown, as in targets(), and set before connecting; otherwise each
    // render of a switch that is on would open the question.
    all->setChecked(allShopsChoice_.value_or(allShopsStored_));
    connect(all, &QCheckBox::toggled, this, &HomeLayoutScreen::toggleAllShops);
    switchRow(QStringLiteral("outlined/storefront"), all, keyedText(s, "hlAllShops", "Same design in all shops"), QStringLiteral("hlAllShopsSub"),
              keyedText(s, "hlAllShopsSub", ""), 3);
  }
  col->addSpacing(10);
  auto* resetBtn = home_ui::button(keyedText(s, "hlReset", "Reset to default"), QStringLiteral("hlReset"), "outlined", body());
  resetBtn->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/restart_alt"), 18, t.accent, devicePixelRatioF())));
  connect(resetBtn, &QPushButton::clicked, this, [this] {
    if (!container_) return;
    const Strings& st = *container_->read(stringsProvider);
    struct Ask {
      static QCoro::Task<> run(QPointer<HomeLayoutScreen> self, QString message, QString title) {
        QCoro::Task<bool> ask = confirmDialog(self, message, title, currentStrings()[Txt::ok]);
        const bool ok = co_await std::move(ask);
        // The screen may have closed during the question, so it is checked along with the answer.
        // On a "no" nothing has changed yet, and no render is needed.
        if (ok && self) self->reset();
      }
    };
    spawn(Ask::run(QPointer<HomeLayoutScreen>(this), keyedText(st, "hlResetAsk", ""), keyedText(st, "hlReset", "Reset to default")), this,
          QStringLiteral("reset home"));
  });
  col->addWidget(resetBtn);
  col->addStretch(1);
}

}  // namespace qirvane
