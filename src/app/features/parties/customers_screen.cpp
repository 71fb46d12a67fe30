/*
 * Runs two party list pages: the customers tab, with a bar of its own, and a plainer guarantors
 * page. In the tab, bar clicks go to a PartyRosterController that the roster body shares, and its
 * changed signal schedules a render that sets the bar again from the controller's state, the
 * user's rights and the current texts. rebuild() works at a coarser level: it replaces everything
 * under the bar when the active business changes, while the bar, the controller and the add button
 * live on. fitTools() comes last in each render, because the width it measures depends on what the
 * render has just shown and labelled. The guarantors page builds its content once, in its
 * constructor, and afterwards refreshes only texts, colours and the add right.
 */
#include "features/parties/customers_screen.h"
#include "features/common/kit/turning_spinner.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include <algorithm>
#include <cmath>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/responsive/master_detail_host.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/responsive/window_class.h"
#include "features/common/home/home_tab_back.h"
#include "features/common/kit/layout_aids.h"
#include "features/parties/customer_detail_screen.h"
#include "features/parties/party_roster.h"
#include "features/common/people/party_support.h"

namespace qirvane {

namespace {

// Room under the last row so the floating buttons never cover it: on the customers page
// the add button with the back-to-top button stacked above it, on the guarantors page the add button.
constexpr int kCustomersEndRoom = 150;
constexpr int kGuarantorsEndRoom = 96;

// Without an active business the page shows only a centred progress ring.
QWidget* waitingRing(QWidget* parent) {
  auto* w = new QWidget(parent);
  w->setObjectName(QStringLiteral("partiesWaiting"));
  auto* l = new QVBoxLayout(w);
  auto* ring = new TurningRing(w, 28);
  ring->setColor(sky().accent);
  l->addWidget(ring, 0, Qt::AlignCenter);
  return w;
}
// The key becomes the object name. Text stands under the icon unless the caller changes the style,
// as the cancel button does to show its icon alone.
QToolButton* barItem(QWidget* parent, const QString& key) {
  auto* b = new QToolButton(parent);
  b->setObjectName(key);
  b->setAutoRaise(true);
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  return b;
}
// The icon is a pixmap already painted in the given colour and the label is plain text, so neither
// follows a later change by itself. render() therefore dresses the buttons again each time, for
// example to turn the filter tool to the primary colour once a filter is on.
void dress(QToolButton* b, const QString& icon, const QString& label, const QColor& c) {
  b->setIcon(QIcon(IconRegistry::pixmap(icon, 20, c)));
  b->setText(label);
  b->setToolTip(label);
}
}  // namespace

// Builds the parts that outlive a change of business, hooks up the listeners and leaves the
// content to rebuild(). The controller is a child of the screen and not of the roster, so sort,
// filters and selection are held outside the widget that rebuild() deletes.
CustomersScreen::CustomersScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container), ctl_(new PartyRosterController(this)) {
  setObjectName(QStringLiteral("CustomersScreen"));
  setAutoFillBackground(true);
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  bar_ = new QWidget(this);
  bar_->setFixedHeight(62);
  auto* bl = new QHBoxLayout(bar_);
  cancel_ = barItem(bar_, QStringLiteral("custSelCancel"));
  cancel_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  connect(cancel_, &QToolButton::clicked, this, [this] { ctl_->exitSelect(); });
  title_ = new QLabel(bar_);
  title_->setObjectName(QStringLiteral("custBarTitle"));
  QFont tf = title_->font();
  tf.setBold(true);
  tf.setPixelSize(17);
  title_->setFont(tf);
  selectAll_ = barItem(bar_, QStringLiteral("custSelAll"));
  // The hook is read from the controller at the click, not at connect time. The roster can be
  // replaced while this button stays, and the click then runs whichever hook is set at that
  // moment.
  connect(selectAll_, &QToolButton::clicked, this, [this] { PartyRosterController::call(ctl_->onSelectAll); });
  addToGroup_ = barItem(bar_, QStringLiteral("custSelGroup"));
  connect(addToGroup_, &QToolButton::clicked, this, [this] { PartyRosterController::call(ctl_->onAddToGroup); });
  delete_ = barItem(bar_, QStringLiteral("custSelDelete"));
  connect(delete_, &QToolButton::clicked, this, [this] { PartyRosterController::call(ctl_->onDeleteSelected); });
  select_ = barItem(bar_, QStringLiteral("custBarSelect"));
  connect(select_, &QToolButton::clicked, this, [this] { ctl_->startSelect(); });
  groups_ = barItem(bar_, QStringLiteral("custBarGroups"));
  connect(groups_, &QToolButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/tags")); });
  sort_ = barItem(bar_, QStringLiteral("custBarSort"));
  connect(sort_, &QToolButton::clicked, this, [this] { PartyRosterController::call(ctl_->onPickSort); });
  filter_ = barItem(bar_, QStringLiteral("custBarFilter"));
  connect(filter_, &QToolButton::clicked, this, [this] { PartyRosterController::call(ctl_->onPickFilter); });
  // Out of selection the tools stand as the bar's centred title; in it the count leads
  // and its actions close the bar.
  tools_ = new QWidget(bar_);
  tools_->setObjectName(QStringLiteral("custBarTools"));
  // The bar may be narrower than the tools at full size: fitTools shrinks them then.
  tools_->setMinimumWidth(1);
  bar_->installEventFilter(this);
  auto* tl = new QHBoxLayout(tools_);
  tl->setContentsMargins(0, 0, 0, 0);
  tl->setSpacing(4);
  // The four tools were created under the bar and move into the tools widget here. fitTools()
  // looks for direct children of that widget, so a tool left under the bar would keep its full
  // size.
  for (QToolButton* b : {select_, groups_, sort_, filter_}) {
    b->setParent(tools_);
    tl->addWidget(b);
  }
  bl->addWidget(cancel_);
  // The title and the two stretches share the free width. With the title hidden, equal stretches
  // on both sides centre the tools; with the tools hidden, the title takes its share at the left
  // and pushes the bulk actions to the end.
  bl->addWidget(title_, 1);
  bl->addStretch(1);
  bl->addWidget(tools_);
  bl->addStretch(1);
  for (QToolButton* b : {selectAll_, addToGroup_, delete_}) bl->addWidget(b);
  layout_->addWidget(bar_);
  add_ = new QPushButton(this);
  add_->setObjectName(QStringLiteral("custAddParty"));
  add_->setProperty("qirvaneButton", QStringLiteral("filled"));
  connect(add_, &QPushButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/party/new?kind=customer")); });
  connect(ctl_, &PartyRosterController::changed, this, [this] { scheduleRender(); });
  // The bar's tools, the add button and the room kept for it follow the rights while open.
  for (const QString& key : {QStringLiteral("add_customer"), QStringLiteral("delete_customer"), QStringLiteral("manage_tags")}) {
    // The try stands inside the loop, so a key that throws does not keep the following keys from
    // being listened to.
    try {
      container.listen(hasPermProvider(key), this, [this](bool&) { scheduleRender(); });
    } catch (const std::exception&) {
      // No account database: nothing is shown.
    }
  }
  try {
    // This may fire without a real change of business; rebuild() compares the ids and leaves the
    // content alone when they are equal.
    container.listen(activeBusinessIdProvider, this, [this](ActiveBusinessNotifier&) { rebuild(); });
  } catch (const std::exception&) {
    // A container without an account database (no boot yet): the tab waits.
  }
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  // Must come after the bar, the layout and the add button exist, since rebuild() uses the last
  // two at once and the render it schedules writes to all of them.
  rebuild();
}

// Replaces the content under the bar to match the active business: a progress ring when there is
// none, otherwise a master-detail host around a new roster. A failed read of the business counts
// as having none. It ends by scheduling a render, because the bar and the add button depend on
// whether a roster exists.
void CustomersScreen::rebuild() {
  if (!container_) return;
  std::optional<db::Business> business;
  try {
    business = activeBusinessOf(*container_);
  } catch (const std::exception&) {
    business.reset();
  }
  const std::optional<QString> id = business ? std::optional<QString>(business->id()) : std::nullopt;
  // The test for content_ lets the first call through: with no business both ids are empty and
  // thus equal, yet the waiting ring still has to be built.
  if (content_ && id == businessId_) return;
  businessId_ = id;
  // The add button lives on in the next content: take it back before the old goes.
  add_->setParent(this);
  add_->hide();
  // The roster and the host lie inside the content and go with it, so their pointers are cleared
  // right after. render() and the public getters read a null roster as "no list at present".
  delete content_;
  content_ = nullptr;
  roster_ = nullptr;
  host_ = nullptr;
  if (!business) {
    content_ = waitingRing(this);
  } else {
    auto* master = new QWidget;
    // The list fills the pane to its bottom; the buttons float over its bottom padding.
    auto* ml = new QGridLayout(master);
    ml->setContentsMargins(0, 0, 0, 0);
    const bool canAdd = partyHasPerm(*container_, QStringLiteral("add_customer"));
    // The padding given here is only the starting value, 150 with the add right and 16 without;
    // render() sets it again when the right changes.
    roster_ = new PartyRosterBody(*container_, *business, QStringLiteral("customer"), ctl_, canAdd ? kCustomersEndRoom : 16, master);
    ml->addWidget(roster_, 0, 0);
    auto* fabs = new QWidget(master);
    fabs->setObjectName(QStringLiteral("custFabs"));
    add_->setParent(fabs);
    auto* column = new QVBoxLayout(fabs);
    column->setContentsMargins(16, 0, 16, 16);
    // Needs the roster's list to exist already, because the button is tied to that list's scroll
    // bar.
    auto* top = new ScrollTopFab(roster_->list()->verticalScrollBar(), QStringLiteral("cust-top"), fabs);
    top->setObjectName(QStringLiteral("custScrollTop"));
    column->addWidget(top, 0, Qt::AlignRight);
    column->addWidget(add_);
    // The buttons share grid cell 0,0 with the roster, so they lie over the list instead of taking
    // a strip below it. Aligned to the bottom right they keep to their own size, and raise() puts
    // them on top of the list.
    ml->addWidget(fabs, 0, 0, Qt::AlignBottom | Qt::AlignRight);
    fabs->raise();
    // The host keeps the builder and may call it later, so the builder holds a guarded pointer and
    // shows the empty state if the container has gone.
    QPointer<ProviderContainer> c = container_;
    host_ = new MasterDetailHost(
        master,
        [c](const std::optional<QString>& route) -> QWidget* {
          if (!route || !c)
            return new DetailEmptyState(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/groups"), 56, sky().muted)),
                                        currentStrings()[Txt::selectCustomerToView]);
          // The customer id is what follows the first ten characters of the route. A change to the
          // route's prefix has to be matched here.
          return new CustomerDetailScreen(*c, route->mid(10), std::nullopt, std::nullopt);
        },
        this);
    content_ = host_;
  }
  // The bar was added first and without stretch, so new content lands below it and takes all the
  // remaining height.
  layout_->addWidget(content_, 1);
  scheduleRender();
}

// Sets every changing part of the bar from three sources: the selection and filters in the
// controller, the rights in the container and the current texts. It keeps no state of its own
// between calls except wasWide_ and the leading button, so any change can be handled by scheduling
// another render.
void CustomersScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  QPalette p = palette();
  p.setColor(QPalette::Window, t.canvas);
  setPalette(p);
  const bool canDelete = partyHasPerm(*container_, QStringLiteral("delete_customer"));
  const bool canTags = partyHasPerm(*container_, QStringLiteral("manage_tags"));
  const bool canAdd = partyHasPerm(*container_, QStringLiteral("add_customer"));
  const bool sel = ctl_->selecting;
  // Remembers the width class this render was made for; resizeEvent() schedules a new one only
  // when the class differs, not for each pixel of a drag.
  wasWide_ = isWide(this);
  if (leading_) {
    // deleteLater() frees the button only once control is back in the event loop. Hiding it first
    // keeps the old button from showing beside its replacement until then.
    leading_->hide();
    leading_->deleteLater();
    leading_ = nullptr;
  }
  // On a narrow window without the bottom menu the tab's only way home.
  if (!sel && businessId_ && (leading_ = homeTabBackButton(bar_, *container_)))
    static_cast<QHBoxLayout*>(bar_->layout())->insertWidget(0, leading_);
  cancel_->setVisible(sel);
  cancel_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 20, t.ink)));
  cancel_->setToolTip(s[Txt::cancel]);
  title_->setVisible(sel);
  title_->setText(fill(s[Txt::nSelected], {{QStringLiteral("{n}"), QString::number(ctl_->selected.size())}}));
  tools_->setVisible(!sel);
  selectAll_->setVisible(sel);
  dress(selectAll_, QStringLiteral("round/done_all"), s[Txt::selectAll], t.ink);
  // Bulk actions appear by right and are enabled by content: with the right but nothing selected
  // the button is visible and greyed out.
  addToGroup_->setVisible(sel && canTags);
  addToGroup_->setEnabled(!ctl_->selected.isEmpty());
  dress(addToGroup_, QStringLiteral("outlined/groups"), s[Txt::addToGroup], t.ink);
  delete_->setVisible(sel && canDelete);
  delete_->setEnabled(!ctl_->selected.isEmpty());
  dress(delete_, QStringLiteral("round/delete"), s[Txt::deleteAction], t.bad);
  // Selecting serves only deleting and grouping, so without either right the way into selection
  // mode is not offered.
  select_->setVisible(!sel && (canDelete || canTags));
  dress(select_, QStringLiteral("round/checklist"), s[Txt::toolbarSelect], t.ink);
  groups_->setVisible(!sel && canTags);
  dress(groups_, QStringLiteral("outlined/groups"), s[Txt::toolbarGroups], t.ink);
  sort_->setVisible(!sel);
  dress(sort_, QStringLiteral("round/sort"), s[Txt::toolbarSort], t.ink);
  filter_->setVisible(!sel);
  dress(filter_, QStringLiteral("round/filter_list"), s[Txt::toolbarFilter] + (ctl_->anyFilter() ? QStringLiteral(" \u2022") : QString()),
        ctl_->anyFilter() ? t.primary : t.ink);
  filter_->setProperty("active", ctl_->anyFilter());
  add_->setVisible(canAdd && roster_);
  add_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/person_add"), 20, t.onBrand)));
  add_->setText(s[Txt::addCustomer]);
  if (roster_) roster_->setBottomPadding(canAdd ? kCustomersEndRoom : 16);
  // Has to stay last: hidden tools, longer labels in another language, the filter's bullet and the
  // leading button all change the widths measured there.
  fitTools();
}

// Measures the tools at full size first and then scales them by room over natural width. With 300
// pixels needed and 240 free the scale is 0.8, which gives a font of 10 pixels and icons of 16.
// isHidden() asks for the tools' own flag, so the fitting also works before the window itself is
// on screen.
void CustomersScreen::fitTools() {
  if (!tools_ || tools_->isHidden()) return;
  // The items at their full size, then shrunk together when the bar is too narrow.
  const auto shown = tools_->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
  const auto sizeAll = [&](qreal scale) {
    for (QToolButton* b : shown) {
      QFont f = b->font();
      f.setPixelSize(std::max(8, int(std::lround(12 * scale))));
      b->setFont(f);
      const int icon = std::max(12, int(std::lround(20 * scale)));
      b->setIconSize(QSize(icon, icon));
    }
    tools_->adjustSize();
    return tools_->sizeHint().width();
  };
  // Starting from full size each time lets the tools grow back when the bar widens; scaling from
  // the present size could only shrink them further.
  const int natural = sizeAll(1.0);
  int room = bar_->width() - 16;
  if (leading_ && leading_->isVisibleTo(bar_)) room -= leading_->sizeHint().width() + 6;
  // The scale stops at 0.6, where the floors take hold: icons of 12 pixels and a font of 8. Below
  // that the tools no longer shrink. A room of zero or less, as before the first layout, leaves
  // them at full size.
  if (room > 0 && natural > room) sizeAll(std::max(0.6, qreal(room) / natural));
}

void CustomersScreen::resizeEvent(QResizeEvent* e) {
  Screen::resizeEvent(e);
  if (isWide(this) != wasWide_) scheduleRender();
}

// Watches the bar and not the screen, because by the time the bar is resized its new width is set
// and fitTools() can read it. The event is passed on, so the bar still handles it.
bool CustomersScreen::eventFilter(QObject* watched, QEvent* e) {
  if (watched == bar_ && e->type() == QEvent::Resize) fitTools();
  return Screen::eventFilter(watched, e);
}

void CustomersScreen::showEvent(QShowEvent* e) {
  Screen::showEvent(e);
  // The bottom menu may have been switched off in the home editor meanwhile.
  scheduleRender();
}

// The business is read once, so whether there is a roster is settled here for the life of the
// page. Only the add right and the texts are followed later, through render().
GuarantorsScreen::GuarantorsScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("GuarantorsScreen"));
  setAutoFillBackground(true);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(8, 8, 8, 0);
  back_ = new QToolButton(this);
  back_->setAutoRaise(true);
  connect(back_, &QToolButton::clicked, this, [] { AppRouter::instance().back(); });
  title_ = new QLabel(this);
  QFont tf = title_->font();
  tf.setBold(true);
  tf.setPixelSize(18);
  title_->setFont(tf);
  bar->addWidget(back_);
  bar->addWidget(title_, 1);
  l->addLayout(bar);
  const std::optional<db::Business> business = activeBusinessOf(container);
  const bool canAdd = partyHasPerm(container, QStringLiteral("add_customer"));
  if (business) {
    // No controller is handed over, unlike on the customers tab: no bar on this page drives the
    // roster.
    roster_ = new PartyRosterBody(container, *business, QStringLiteral("guarantor"), nullptr, canAdd ? kGuarantorsEndRoom : 16, this);
    l->addWidget(roster_, 1);
  } else {
    l->addWidget(waitingRing(this), 1);
  }
  add_ = new QPushButton(this);
  add_->setObjectName(QStringLiteral("guarantor_fab"));
  add_->setProperty("qirvaneButton", QStringLiteral("filled"));
  add_->setVisible(canAdd && business);
  connect(add_, &QPushButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/party/new?kind=guarantor")); });
  // The button floats over the list's bottom padding; the list reaches the bottom.
  if (roster_) {
    // Roster and button move into one grid cell of a new pane so that they can overlap, which the
    // page's column layout does not allow. The roster leaves the column first, and the pane then
    // takes its place with the same stretch.
    auto* pane = new QWidget(this);
    auto* grid = new QGridLayout(pane);
    grid->setContentsMargins(0, 0, 0, 0);
    l->removeWidget(roster_);
    roster_->setParent(pane);
    grid->addWidget(roster_, 0, 0);
    auto* fab = new QWidget(pane);
    auto* fl = new QHBoxLayout(fab);
    fl->setContentsMargins(16, 0, 16, 16);
    add_->setParent(fab);
    fl->addWidget(add_);
    grid->addWidget(fab, 0, 0, Qt::AlignBottom | Qt::AlignRight);
    fab->raise();
    l->addWidget(pane, 1);
  } else {
    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(16, 0, 16, 16);
    foot->addStretch(1);
    foot->addWidget(add_);
    l->addLayout(foot);
  }
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  try {
    container.listen(hasPermProvider(QStringLiteral("add_customer")), this, [this](bool&) { scheduleRender(); });
  } catch (const std::exception&) {
    // No account database: nothing is shown.
  }
  scheduleRender();
}

// Also follows the add right: the button and the room kept for it change together, so the list
// never keeps a gap of 96 pixels for a hidden button.
void GuarantorsScreen::render() {
  const Strings& s = currentStrings();
  QPalette p = palette();
  p.setColor(QPalette::Window, sky().canvas);
  setPalette(p);
  back_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/arrow_back"), 20, sky().ink)));
  title_->setText(s[Txt::guarantors]);
  add_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/person_add"), 20, sky().onBrand)));
  add_->setText(s[Txt::nkAddGuarantor]);
  if (container_) {
    const bool canAdd = partyHasPerm(*container_, QStringLiteral("add_customer"));
    add_->setVisible(canAdd && roster_);
    if (roster_) roster_->setBottomPadding(canAdd ? kGuarantorsEndRoom : 16);
  }
}

}  // namespace qirvane
