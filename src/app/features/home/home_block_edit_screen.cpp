// The pages behind the home editor: picking doors to add, and editing one block (its
// look, columns, name and doors, or a ready-made group in its place).
#include "features/home/home_editor_screens.h"
#include "features/common/kit/fit_text.h"

#include <QApplication>
#include <QButtonGroup>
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
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "core/auth/permission_providers.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/snack_bar.h"
#include "features/home/home_balances.h"
#include "features/common/home/home_calls.h"
#include "features/common/home/home_catalog.h"
#include "features/common/home/home_charts.h"
#include "features/home/home_group_card.h"
#include "features/home/home_layout_edit.h"
#include "features/common/home/home_storage.h"
#include "features/home/home_style_sheets.h"
#include "features/home/home_thumbs.h"
#include "core/responsive/app_sheet.h"
#include "l10n/text_fields.h"

#include "features/home/home_editor_logic.h"
#include "features/home/home_editor_widgets.h"

namespace qirvane {

namespace {

// An icon on an optional rounded tint, painted as given whether or not its row is enabled.
class HomeAddGlyph : public QWidget {
 public:
  // Holds the icon's name, size and two colours as given, so the row's disabled look does not grey
  // it.
  HomeAddGlyph(QString icon, int size, QColor color, QColor tint, QSize box, QWidget* parent)
      : QWidget(parent), icon_(std::move(icon)), size_(size), color_(std::move(color)), tint_(std::move(tint)) {
    setFixedSize(box);
    // Clicks pass through to the row button beneath, so a tap on the icon counts as a tap on the
    // row.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A fully transparent tint draws no plate; the add marks at the row ends are made that way.
    if (tint_.alpha() > 0) {
      p.setPen(Qt::NoPen);
      p.setBrush(tint_);
      p.drawRoundedRect(QRectF(rect()), 10, 10);
    }
    // Centres the icon in the box: 20 in a 36 by 36 box starts at (8, 8), and 22 in 24 by 24
    // starts at (1, 1).
    const QPointF at((width() - size_) / 2.0, (height() - size_) / 2.0);
    p.drawPixmap(at, IconRegistry::pixmap(icon_, size_, color_, devicePixelRatioF()));
  }

 private:
  QString icon_;
  int size_;
  QColor color_;
  QColor tint_;
};

// The ready blocks' scroller asks for the whole list's height, so that the sheet
// opens at its full share of the window rather than at a scroller's default size.
class HomeReadyScroll : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;
  // Replaces the height alone and leaves the width to the base class. The frame counts twice, for
  // top and bottom, and before a widget is set the base hint stands as it is.
  QSize sizeHint() const override {
    QSize hint = QScrollArea::sizeHint();
    if (widget()) hint.setHeight(widget()->sizeHint().height() + 2 * frameWidth());
    return hint;
  }
};

}  // namespace

// The doors already in the block come in as taken and stay apart from those picked here, so that
// Done gives back the new ones alone.
HomeLayoutAddScreen::HomeLayoutAddScreen(ProviderContainer& container, const QStringList& taken, QWidget* parent)
    : HomeEditorPage(parent), container_(&container), taken_(taken) {
  setObjectName(QStringLiteral("HomeLayoutAddScreen"));
  // The list of doors ends 24 below its last card.
  bodyLayout()->setContentsMargins(16, 8, 16, 24);
  scheduleRender();
}

// Runs for each edit in the search field. The render that follows lists the doors again but leaves
// the field itself in place.
void HomeLayoutAddScreen::setQuery(const QString& query) {
  query_ = query;
  scheduleRender();
}

// An id already picked or already in the block is passed over, so the result holds no duplicates.
// Picks keep the order of the taps, which is also the order in which addDoors appends them to the
// block.
void HomeLayoutAddScreen::pick(const QString& id) {
  if (picked_.contains(id) || taken_.contains(id)) return;
  picked_ << id;
  scheduleRender();
}

// Works out the list afresh from the current strings, the user's access and the query, so nothing
// here has to be kept in step with them.
QStringList HomeLayoutAddScreen::listed() const {
  if (!container_) return {};
  return homeDoorsListed(*container_->read(stringsProvider), homeAccessOf(*container_), query_);
}

// Builds the bar on the first run, then on each run refreshes its texts and builds the list anew
// from listed(), picked_ and taken_.
void HomeLayoutAddScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  // The bar is built once: the search field re-lists the doors as it is typed into, and
  // a new field per key would lose the caret, the undo steps and an input method's text.
  clearBody(search_ != nullptr);
  // The search field doubles as the sign that the bar exists. The title, the Done button and the
  // field are made together, so the lines after this block use all three without a check.
  if (!search_) {
    auto* top = new QHBoxLayout;
    title_ = new QLabel(this);
    QFont tf = title_->font();
    tf.setPixelSize(18);
    tf.setWeight(QFont::ExtraBold);
    title_->setFont(tf);
    top->addWidget(title_, 1);
    done_ = home_ui::button(s[Txt::done], QStringLiteral("hlAddDone"), "text", this);
    // Reads picked_ at the time of the click, not as it was when the bar was built. The string
    // list inside the variant is what openAdd unpacks.
    connect(done_, &QPushButton::clicked, this, [this] { closeWith(QVariant(picked_)); });
    top->addWidget(done_);
    barLayout()->addLayout(top);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("hlAddSearch"));
    // Shows a query that was set before the first render. setText does not emit textEdited, so
    // this starts no further render.
    search_->setText(query_);
    search_->setMinimumHeight(44);
    search_->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 20, t.muted, devicePixelRatioF())),
                       QLineEdit::LeadingPosition);
    search_->setStyleSheet(QStringLiteral("#hlAddSearch { background: %1; border: none; border-radius: 14px; padding: 0 8px; }")
                               .arg(t.fill.name()));
    connect(search_, &QLineEdit::textEdited, this, &HomeLayoutAddScreen::setQuery);
    barLayout()->addWidget(search_);
  }
  // Set on every run, since a bar that is kept would otherwise go on showing the strings it was
  // first built with.
  title_->setText(keyedText(s, "hlAddTitle", "Add to home"));
  done_->setText(s[Txt::done]);
  search_->setPlaceholderText(s[Txt::search]);
  bodyLayout()->setContentsMargins(16, 8, 16, 24);

  const QStringList ids = listed();
  // With no match the label stands alone: the loop below has nothing to walk.
  if (ids.isEmpty()) {
    auto* none = new QLabel(s[Txt::noResults], body());
    none->setObjectName(QStringLiteral("hlAddNone"));
    none->setAlignment(Qt::AlignCenter);
    none->setContentsMargins(32, 32, 32, 32);
    QPalette muted = none->palette();
    muted.setColor(QPalette::WindowText, t.muted);
    none->setPalette(muted);
    bodyLayout()->addWidget(none);
  }
  const QMap<QString, HomeDoor> doors = homeDoorsById();
  // Tells when a new card is due. It relies on listed() giving the doors grouped by section; a
  // mixed order would repeat headings. Two money doors and one khata door give a heading with a
  // card of two rows, then a heading with a card of one.
  std::optional<HomeDoorSection> lastSection;
  QVBoxLayout* card = nullptr;
  const QString frame = QStringLiteral("#hlAddCard { background: %1; border: 1px solid %2; border-radius: 18px; }")
                            .arg(t.card.name(), t.line.name());
  QColor tint = t.accent;
  tint.setAlphaF(0.14);
  for (const QString& id : ids) {
    // On a const map the index operator returns a copy, and a default door for an unknown id.
    // Binding it to a const reference keeps that copy alive to the end of this pass.
    const HomeDoor& d = doors[id];
    if (!lastSection || *lastSection != d.section) {
      // Each section's doors share one bordered card.
      bodyLayout()->addSpacing(8);
      bodyLayout()->addWidget(home_ui::sectionLabel(homeDoorSectionTitle(d.section, s), body(), 0.4));
      auto* box = new QFrame(body());
      box->setObjectName(QStringLiteral("hlAddCard"));
      box->setStyleSheet(frame);
      card = new QVBoxLayout(box);
      card->setContentsMargins(0, 2, 0, 2);
      card->setSpacing(0);
      bodyLayout()->addWidget(box);
      lastSection = d.section;
    } else {
      // The card is set by now, because the first door goes through the branch above. The rule's
      // inset of 62 is the row's left margin of 14, the icon box of 36 and the gap of 12, so it
      // starts under the label.
      auto* rule = new QFrame(card->parentWidget());
      rule->setFixedHeight(1);
      rule->setStyleSheet(QStringLiteral("background: %1; margin-left: 62px;").arg(t.line.name()));
      card->addWidget(rule);
    }
    const bool added = picked_.contains(id) || taken_.contains(id);
    auto* row = new QPushButton(card->parentWidget());
    row->setObjectName(QStringLiteral("hlAdd_") + id);
    row->setFlat(true);
    row->setMinimumHeight(56);
    row->setCursor(added ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // The button has no text of its own, as its label is a child widget, so a screen reader needs
    // the name from here.
    row->setAccessibleName(d.label(s));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(14, 8, 14, 8);
    h->setSpacing(12);
    // Drawn in their own colours, also on a door already added (whose row takes no tap).
    h->addWidget(new HomeAddGlyph(d.icon, 20, t.accent, tint, QSize(36, 36), row));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    // This stretch and its twin below centre the label, with or without the "Added" line under it.
    texts->addStretch(1);
    texts->addWidget(new AutoText(controls::labelContent(d.label(s), controls::fontPx(14, 600), t.ink, 2), row));
    if (added) {
      auto* sub = new AutoText(controls::labelContent(keyedText(s, "hlAdded", "Added"), controls::fontPx(12), t.muted, 1), row);
      sub->setObjectName(QStringLiteral("hlAddedNote"));
      texts->addWidget(sub);
    }
    texts->addStretch(1);
    h->addLayout(texts, 1);
    auto* mark = new HomeAddGlyph(added ? QStringLiteral("filled/check_circle") : QStringLiteral("round/add_circle_outline"), 22,
                                  added ? t.accent : t.muted, Qt::transparent, QSize(24, 24), row);
    mark->setObjectName(QStringLiteral("hlAddMark"));
    h->addWidget(mark);
    // Runs after the last part is in the row, as findChildren sees just what exists by then. A
    // part that took the mouse itself would leave a dead spot in the button.
    for (QWidget* part : row->findChildren<QWidget*>()) part->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A disabled button emits no click, and pick() refuses the same ids in any case.
    row->setEnabled(!added);
    connect(row, &QPushButton::clicked, this, [this, id] { pick(id); });
    card->addWidget(row);
  }
  // Takes up the spare height, so a short list stays at the top.
  bodyLayout()->addStretch(1);
}

// ---- block edit ----

HomeBlockEditScreen::HomeBlockEditScreen(ProviderContainer& container, std::optional<HomeBlock> block, QWidget* parent)
    : HomeEditorPage(parent), container_(&container), isNew_(!block.has_value()) {
  setObjectName(QStringLiteral("HomeBlockEditScreen"));
  // b_ is the page's working copy, changed by the methods below and handed over on closing.
  // Without a block it starts as an untitled group of tiles in four columns with one door, so the
  // rule that a group keeps at least one door holds from the start.
  b_ = block.value_or(HomeBlock::group(QStringLiteral("new"), std::nullopt, HomeTileStyle::tile, 4, {QStringLiteral("new_khata")}));
  scheduleRender();
}

// The column count may change along with the look: a circle block of five columns turned into
// tiles comes out with four, and going back to circles keeps the four.
void HomeBlockEditScreen::setStyle(HomeTileStyle style) {
  b_ = homeBlockWithStyle(b_, style);
  scheduleRender();
}

// Empty arguments leave their fields alone, and the false says that the title is not to be
// cleared. The number is not clamped here; the range comes from the buttons render() offers for
// the current look.
void HomeBlockEditScreen::setCols(int cols) {
  b_ = b_.copyWith(std::nullopt, std::nullopt, std::nullopt, false, std::nullopt, cols);
  scheduleRender();
}

// Stores the trimmed name, or none for a blank one, while the field goes on showing exactly what
// was typed.
void HomeBlockEditScreen::setName(const QString& name) {
  b_ = homeBlockWithName(b_, name);
  // The preview follows the typing; the page is not built again, so the field keeps its caret.
  if (preview_) preview_->setTitle(b_.title);
}

// Taking off the last door is refused by the logic and leaves the page as it is, without a new
// render.
void HomeBlockEditScreen::removeDoor(const QString& id) {
  const auto next = homeBlockWithoutDoor(b_, id);
  if (!next) return;
  b_ = *next;
  scheduleRender();
}

// `to` counts places in the list once the door has been lifted out, and a value past the end is
// clamped. A `from` outside the list changes nothing.
void HomeBlockEditScreen::moveDoor(int from, int to) {
  const auto next = homeBlockWithDoorMoved(b_, from, to);
  if (!next) return;
  b_ = *next;
  scheduleRender();
}

// Puts the new doors after the present ones. Duplicates are not filtered here; the add page keeps
// them out, provided it was given the current items as taken.
void HomeBlockEditScreen::addDoors(const QStringList& ids) {
  if (ids.isEmpty()) return;
  b_ = b_.copyWith(std::nullopt, std::nullopt, std::nullopt, false, std::nullopt, std::nullopt, b_.items + ids);
  scheduleRender();
}

// The draft's name, look, columns and doors give way to those of the pick; its id and shown state
// remain.
void HomeBlockEditScreen::takeReady(const HomeBlock& ready) {
  b_ = homeBlockFromReady(b_, ready);
  scheduleRender();
}

// The back arrow leads here as well, so leaving by it hands over the edited block and does not
// discard the changes.
void HomeBlockEditScreen::done() { closeWith(QVariant::fromValue(b_)); }

// Sends the current door ids along, so the add page can mark them as added, and waits for the
// picked ones through the result slot.
void HomeBlockEditScreen::openAdd() {
  std::shared_ptr<NavResultSlot> slot = AppRouter::instance().pushLocation(QStringLiteral("/home-layout/add"), QVariant(b_.items));
  // Without a slot there is no result to wait for, so the draft stays as it is.
  if (!slot) return;
  QPointer<HomeBlockEditScreen> self(this);
  // The lambda holds the slot, because the local pointer ends with this method long before the add
  // page closes.
  connect(slot.get(), &NavResultSlot::finished, this, [self, slot] {
    // A page closed without a value leaves the result empty, and then nothing is added.
    if (self && slot->result().value) self->addDoors(slot->result().value->toStringList());
  });
}

// Offers live cards and ready groups on a sheet. Either kind of pick ends in takeReady(), which
// replaces the content of the draft.
void HomeBlockEditScreen::openReady() {
  if (!container_) return;
  // Weak pointers, because the builder and the taps run later, when the page or the container may
  // be gone.
  QPointer<HomeBlockEditScreen> self(this);
  QPointer<ProviderContainer> c = container_;
  // A sheet of its own: the live cards as rows, then each ready group as a preview of
  // how it looks on a phone, so the owner sees what a pick brings.
  SheetBuilder builder = [self, c]() -> QWidget* {
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("hlReadySheet"));
    // The caller still gets a widget here, an empty sheet and not null.
    if (!self || !c) return sheet;
    const Strings& s = *c->read(stringsProvider);
    auto* outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new HomeReadyScroll(sheet);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(16, 8, 16, 16);
    col->setSpacing(8);
    scroll->setWidget(body);
    outer->addWidget(scroll);
    auto* title = new QLabel(keyedText(s, "hlReadyGroups", "Ready blocks"), body);
    title->setObjectName(QStringLiteral("hlReadyTitle"));
    QFont tf = title->font();
    tf.setPixelSize(18);
    tf.setWeight(QFont::ExtraBold);
    title->setFont(tf);
    col->addWidget(title);
    // The subtitle on at most two lines, then an ellipsis.
    auto* sub = new AutoText(controls::labelContent(keyedText(s, "hlReadySub", ""), body->font(), sky().muted, 2), body);
    sub->setObjectName(QStringLiteral("hlReadySubtitle"));
    // Ignored across the width, so a long subtitle wraps within the sheet and does not ask for a
    // wider one.
    sub->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    col->addWidget(sub);
    col->addWidget(home_ui::sectionLabel(keyedText(s, "hlReadyLive", "Live cards"), body));
    // These names go unchanged into the icon, the label, the object name and
    // HomeBlock::widgetBlock, so one spelling has to serve all four.
    for (const char* w : {"flow", "khatas", "debtors", "profit", "staff"}) {
      const QString name = QString::fromLatin1(w);
      SheetAction a;
      a.icon = homeWidgetIcon(name);
      a.label = homeWidgetName(name, s);
      a.key = QStringLiteral("hlReadyW_") + name;
      // The name is captured by value, as the loop's own copy is gone by the time of the tap.
      a.onSelect = [self, name] {
        if (self) self->takeReady(HomeBlock::widgetBlock(name));
      };
      // The add mark at the row's end picks the card as the row does.
      a.trailing << SheetTrailing{QStringLiteral("round/add_circle_outline"), a.onSelect,
                                  keyedText(s, "hlAddTile", "Add")};
      auto* row = new ActionSheetRow(a, body);
      row->setObjectName(a.key);
      col->addWidget(row);
    }
    col->addSpacing(6);
    col->addWidget(home_ui::sectionLabel(keyedText(s, "hlReadyBtns", "Button blocks"), body));
    for (const HomeBlock& g : homeReadyGroups()) {
      auto* frame = new QPushButton(body);
      frame->setObjectName(QStringLiteral("hlReady_") + g.id);
      frame->setProperty("qirvaneButton", QStringLiteral("outlined"));
      // As with the add rows, the button carries no text, so the group's name is given for screen
      // readers and as a tooltip.
      frame->setAccessibleName(homeGroupName(g, s));
      frame->setToolTip(homeGroupName(g, s));
      auto* fl = new QVBoxLayout(frame);
      fl->setContentsMargins(10, 4, 10, 10);
      // As the group stands on a phone's home (360 wide less the page's sides), on any window.
      HomeGroupCard::Config look = HomeGroupCard::Config::of(g, 6);
      look.phone = true;
      auto* card = new HomeGroupCard(*c, look, frame);
      card->setAttribute(Qt::WA_TransparentForMouseEvents);  // a preview: the frame takes the tap
      // 360 less the page's 16 on either side gives 328.
      card->setMaximumWidth(328);
      auto* centred = new QHBoxLayout;  // the card takes the width up to the phone's, centred
      centred->addStretch(1);
      // The factor of 100 against 1 on each side gives the card nearly all the width until it
      // reaches its maximum; beyond that the side stretches share the rest and keep it centred.
      centred->addWidget(card, 100);
      centred->addStretch(1);
      fl->addLayout(centred);
      // A push button takes its size hint from its text and icon, not from a layout inside it, so
      // the height is set by hand. The 14 is the layout's margins, 4 above and 10 below: a card
      // 200 high needs a frame of 214.
      frame->setMinimumHeight(card->heightForWidth(328) + 14);
      // A copy for the lambda, since the list from homeReadyGroups() lives only as long as this
      // loop.
      const HomeBlock picked = g;
      QObject::connect(frame, &QPushButton::clicked, frame, [self, frame, picked] {
        // The sheet closes first, and the page is looked up again through the weak pointer before
        // it takes the group.
        if (NavStack* nav = NavStack::of(frame)) nav->pop();
        if (self) self->takeReady(picked);
      });
      col->addWidget(frame);
    }
    col->addStretch(1);
    return sheet;
  };
  SheetOptions opts;
  opts.showDragHandle = true;
  opts.maxHeight = 0.85;  // the list is longer than any window: it opens at this share
  openAppSheet(this, builder, opts);
}

// Closes with the deleted marker in place of a block, which is how the caller can tell a deletion
// from an edit.
void HomeBlockEditScreen::askDelete() {
  // A draft that was not there before is dropped without a question.
  if (isNew_) {
    closeWith(QVariant::fromValue(homeDeletedMarker()));
    return;
  }
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  QPointer<HomeBlockEditScreen> self(this);
  // A static coroutine with parameters by value: its frame holds its own copies while the dialog
  // is open, whereas the captures of a temporary lambda would be gone after the first suspension.
  struct Ask {
    static QCoro::Task<> run(QPointer<HomeBlockEditScreen> self, QString message, QString title, QString yes) {
      QCoro::Task<bool> ask = confirmDialog(self, message, title, yes);
      const bool ok = co_await std::move(ask);
      // The page may have closed while the question stood, so the pointer is tested again. Any
      // answer but yes leaves the draft untouched.
      if (ok && self) self->closeWith(QVariant::fromValue(homeDeletedMarker()));
    }
  };
  spawn(Ask::run(self, keyedText(s, "hlBlockDeleteAsk", ""), s[Txt::deleteAction], s[Txt::deleteAction]), this,
        QStringLiteral("delete home block"));
}

// Builds the page wholly from b_, so a method that changes the block only has to schedule a
// render. The one exception is setName(), which updates the preview directly.
void HomeBlockEditScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  clearBody();
  // The old card is on its way out with the cleared body; a pointer left on it would have
  // setName() write to a deleted widget.
  preview_ = nullptr;
  auto* top = new QHBoxLayout;
  auto* back = home_ui::iconButton(QStringLiteral("round/arrow_back"), QStringLiteral("hlBlockBack"), QString(), this, t.ink);
  connect(back, &QToolButton::clicked, this, &HomeBlockEditScreen::done);
  top->addWidget(back);
  auto* title = new QLabel(isNew_ ? keyedText(s, "hlAddGroup", "Add a group") : keyedText(s, "hlBlockDesign", "Design this block"), this);
  QFont tf = title->font();
  tf.setPixelSize(18);
  tf.setWeight(QFont::ExtraBold);
  title->setFont(tf);
  top->addWidget(title, 1);
  auto* ready = home_ui::iconButton(QStringLiteral("outlined/auto_awesome"), QStringLiteral("hlReadyBtn"), keyedText(s, "hlReady", "Ready blocks"), this, t.accent);
  connect(ready, &QToolButton::clicked, this, &HomeBlockEditScreen::openReady);
  top->addWidget(ready);
  barLayout()->addLayout(top);

  // The page spaces its parts itself: 6 under the preview's label, 20 under the preview,
  // 8 under each label, 18 between sections and 22 above the delete button.
  QVBoxLayout* col = bodyLayout();
  // Replaces the spacing of 6 set by the base page, which would otherwise add to every gap given
  // below.
  col->setSpacing(0);
  {
    auto* live = new QHBoxLayout;
    live->setSpacing(6);
    QLabel* label = home_ui::sectionLabel(keyedText(s, "hlLive", "Live preview"), body());
    label->setObjectName(QStringLiteral("hlbLiveLabel"));
    label->setFont(controls::fontPx(11.5, QFont::ExtraBold));
    // The font set just above took the place of the one from sectionLabel(), its letter spacing
    // included, so the spacing goes on last.
    QFont lf = label->font();
    lf.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    label->setFont(lf);
    auto* eye = new QLabel(body());
    eye->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/visibility"), 15, t.muted, devicePixelRatioF()));
    live->addWidget(eye);
    live->addWidget(label);
    live->addStretch(1);
    col->addLayout(live);
    col->addSpacing(6);
  }
  // A live card has no doors, shape or columns to edit, so it gets the preview, the name and the
  // delete button. When no widget can be made for it, its name stands in.
  if (b_.kind == HomeBlockKind::widget) {
    if (QWidget* w = makeHomeWidgetBlock(*container_, b_.w, true, body()))
      col->addWidget(w);
    else
      col->addWidget(new QLabel(homeWidgetName(b_.w, s), body()));
  } else {
    auto* card = new HomeGroupCard(*container_, HomeGroupCard::Config::of(b_, 0), body());
    preview_ = card;
    // The doors: take off with the badge, add with the add cell, drag to a new place.
    HomeGroupEdit edit;
    edit.blockId = b_.id;
    // The hooks are called long after this method returns, and a render or a close may delete the
    // card or the page in the middle of a drag.
    QPointer<HomeBlockEditScreen> me(this);
    QPointer<HomeGroupCard> cardPtr(card);
    edit.onRemove = [me](const QString& doorId) {
      if (me) me->removeDoor(doorId);
    };
    edit.onAdd = [me] {
      if (me) me->openAdd();
    };
    // Follows the pointer during a drag: over the card it marks the place under the pointer, and
    // outside the card it passes no place.
    edit.onDragMove = [cardPtr](const HomeDoorDrag& drag, QPoint global) {
      if (!cardPtr) return;
      const QPoint local = cardPtr->mapFromGlobal(global);
      cardPtr->setDragPreview(drag, cardPtr->rect().contains(local) ? std::optional<int>(cardPtr->displayPositionAt(local))
                                                                     : std::nullopt);
    };
    edit.onDrop = [me, cardPtr](const HomeDoorDrag& drag, QPoint global) {
      if (!me || !cardPtr) return;
      // Comes before the checks that may return early, so that a drop outside the card or a stale
      // one leaves no mark behind.
      cardPtr->setDragPreview(std::nullopt, std::nullopt);
      const QPoint local = cardPtr->mapFromGlobal(global);
      if (!cardPtr->rect().contains(local)) return;
      // A stale drag (its door no longer at its index) changes nothing.
      if (drag.from < 0 || drag.from >= me->b_.items.size() || me->b_.items[drag.from] != drag.doorId) return;
      me->moveDoor(drag.from, cardPtr->dropIndexAt(local));
    };
    card->setEdit(edit);
    col->addWidget(card);
    col->addSpacing(20);
    col->addWidget(home_ui::sectionLabel(keyedText(s, "hlShape", "Shape"), body()));
    col->addSpacing(8);
    auto* shapes = new QHBoxLayout;
    shapes->setSpacing(5);
    // The three lists below run in step with this one by position, so a look added or moved here
    // needs the same change in the fallbacks and the glyphs.
    const std::pair<HomeTileStyle, const char*> looks[] = {{HomeTileStyle::tile, "hlStyleTile"}, {HomeTileStyle::block, "hlStyleBlock"},
                                                           {HomeTileStyle::big, "hlStyleBig"},   {HomeTileStyle::circle, "hlStyleCircle"},
                                                           {HomeTileStyle::list, "hlStyleList"}};
    const char* fallbacks[] = {"Tiles", "Blocks", "Big", "Round", "List"};
    // A grid, a dashboard, a wide rectangle, a circle outline and a list.
    const char* glyphs[] = {"round/grid_view", "round/dashboard", "outlined/crop_landscape", "round/radio_button_unchecked",
                            "round/view_list"};
    // Moves on once per look, at the glyph. The fallback label has to be read before that, or it
    // would belong to the next look.
    int k = 0;
    for (const auto& [style, key] : looks) {
      const bool on = style == b_.style;
      const QString label = keyedText(s, key, fallbacks[k]);
      auto* b = home_ui::button(QString(), QStringLiteral("hlbStyle_") + homeTileStyleName(style), on ? "filled" : "outlined", body());
      b->setToolTip(label);
      b->setAccessibleName(label);
      // The glyph and name sit in a layout, which a push button leaves out of its own size hint,
      // so the height is given.
      b->setMinimumHeight(58);
      auto* stack = new QVBoxLayout(b);
      stack->setContentsMargins(2, 6, 2, 6);
      stack->setSpacing(2);
      const QColor ink = on ? QColor(Qt::white) : t.ink;
      auto* glyph = new QLabel(b);
      glyph->setAlignment(Qt::AlignCenter);
      glyph->setPixmap(IconRegistry::pixmap(QString::fromLatin1(glyphs[k++]), 20, on ? ink : t.accent, devicePixelRatioF()));
      auto* name = new QLabel(label, b);
      name->setObjectName(QStringLiteral("hlbStyleName"));
      name->setAlignment(Qt::AlignCenter);
      name->setFont(controls::fontPx(12, QFont::Bold));
      QPalette np = name->palette();
      np.setColor(QPalette::WindowText, ink);
      name->setPalette(np);
      // Lets clicks on the glyph or the name reach the button.
      for (QLabel* part : {glyph, name}) {
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        stack->addWidget(part);
      }
      new ShrinkLabelToFit(name, 12);  // one line, drawn smaller when five share a narrow width
      // A plain copy for the lambda, as the array ends with this render.
      const HomeTileStyle st = style;
      connect(b, &QPushButton::clicked, this, [this, st] { setStyle(st); });
      b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);  // five share a phone's width
      shapes->addWidget(b, 1);
    }
    col->addLayout(shapes);
    // Big and list have one fixed column count each, set by homeBlockWithStyle(), so there is
    // nothing to choose.
    if (b_.style != HomeTileStyle::big && b_.style != HomeTileStyle::list) {
      col->addSpacing(18);
      col->addWidget(home_ui::sectionLabel(keyedText(s, "hlInRow", "In a row"), body()));
      col->addSpacing(8);
      auto* colsRow = new QHBoxLayout;
      colsRow->setSpacing(8);
      // The same limits as the clamps in homeBlockWithStyle(), and the two must change together: a
      // circle block offers 2, 3, 4 and 5, a tile block 2, 3 and 4.
      const int maxCols = b_.style == HomeTileStyle::circle ? 5 : 4;
      for (int n = 2; n <= maxCols; ++n) {
        auto* b = home_ui::button(QString::number(n), QStringLiteral("hlbCols_") + QString::number(n), n == b_.cols ? "filled" : "outlined", body());
        b->setFont(controls::fontPx(15, QFont::ExtraBold));
        connect(b, &QPushButton::clicked, this, [this, n] { setCols(n); });
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        colsRow->addWidget(b, 1);
      }
      col->addLayout(colsRow);
    }
  }
  // For a live card this gap falls right under the preview, hence 20; for a group it separates two
  // sections, hence 18.
  col->addSpacing(b_.kind == HomeBlockKind::widget ? 20 : 18);
  col->addWidget(home_ui::sectionLabel(keyedText(s, "hlGroupName", "Group name"), body()));
  col->addSpacing(8);
  auto* name = new QLineEdit(body());
  name->setObjectName(QStringLiteral("hlbName"));
  name->setPlaceholderText(keyedText(s, "hlNameHint", ""));
  // Shows the stored title as homeGroupTitle() words it, or an empty field with its hint. As
  // textEdited ignores setText, a title such as "@money" stays stored in that form until the user
  // types.
  name->setText(homeGroupTitle(b_.title, s).value_or(QString()));
  connect(name, &QLineEdit::textEdited, this, &HomeBlockEditScreen::setName);
  col->addWidget(name);
  col->addSpacing(22);
  // Across the width, a bin and "Delete" in the danger colour, 14 above and below.
  auto* del = home_ui::button(s[Txt::deleteAction], QStringLiteral("hlBlockDelete"), "outlined", body());
  QPalette dp = del->palette();
  dp.setColor(QPalette::ButtonText, t.bad);
  del->setPalette(dp);
  del->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/delete"), 18, t.bad, devicePixelRatioF())));
  del->setIconSize(QSize(18, 18));
  // Padding of 14 above and below one line of text: a font 17 high gives 45.
  del->setMinimumHeight(14 + 14 + QFontMetrics(del->font()).height());
  connect(del, &QPushButton::clicked, this, &HomeBlockEditScreen::askDelete);
  col->addWidget(del);
  col->addStretch(1);
}

// ---- the editor ----

}  // namespace qirvane
