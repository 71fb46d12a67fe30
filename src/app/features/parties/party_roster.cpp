/*
 * Shows one business's parties of one kind as a searchable list with sorting, filters and
 * multi-select, and runs the bulk delete and add-to-group actions. Search text, row limit and the
 * controller's sort, filter and selection are the state; requery() turns them into two live
 * queries, whose deliveries fill the model and the count and then schedule render(), which sets
 * the widgets from that state. Sheets, dialogs and bulk writes are coroutines that check the
 * roster still exists after waiting, before they touch it. The controller may belong to a host
 * screen, which then reaches the same actions through its callbacks.
 */
#include "features/parties/party_roster.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QListView>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/social_queries.h"
#include "core/format/khata_phone.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/responsive/app_sheet.h"
#include "core/responsive/master_detail_host.h"
#include "core/responsive/window_class.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/sync/request_sync.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/account/approval_gate.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/list_tiles.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/watched_list_model.h"
#include "features/common/people/customer_quick_view.h"
#include "features/parties/customer_detail_widgets.h"
#include "features/parties/party_filter_page.h"
#include "features/common/people/party_support.h"
#include "core/prefs/account_notifiers.h"
#include "features/common/kit/thin_divider.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

// A sort key not named here, including an empty one, reads as A to Z.
QString partySortLabel(const QString& sort, const Strings& s) {
  if (sort == QLatin1String("khatas")) return s[Txt::mostKhatas];
  if (sort == QLatin1String("newest")) return textOr(s.extraTexts(), QStringLiteral("sortNewest"), QStringLiteral("Newest first"));
  return s[Txt::nameAToZDash];
}

// Takes the trimmed "_name" from the member's permissions JSON, and turns to "_phone" if that is
// missing or blank. Text that doesn't parse to a JSON object, or an object with neither value,
// gives nullopt, so callers must be ready to show something else.
std::optional<QString> employeeName(const db::BusinessMember& member) {
  const QJsonDocument doc = QJsonDocument::fromJson(member.permissionsJson().toUtf8());
  if (!doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  const QString name = o.value(QStringLiteral("_name")).toString().trimmed();
  if (!name.isEmpty()) return name;
  if (o.contains(QStringLiteral("_phone"))) {
    // Goes through QVariant so that a phone stored as a JSON number still becomes text;
    // QJsonValue::toString() would give an empty string for it.
    const QString phone = o.value(QStringLiteral("_phone")).toVariant().toString().trimmed();
    return phone;
  }
  return std::nullopt;
}

// Only "guarantor" has a word of its own here; any other kind reads as customers.
QString partyKindPlural(const Strings& s, const QString& kind) {
  return (kind == QLatin1String("guarantor") ? s[Txt::guarantors] : s[Txt::customers]).toLower();
}

// Exactly one takes the singular, so 0 and 2 both read as the plural and 1 as the singular.
QString partyKindWord(const Strings& s, const QString& kind, qint64 n) {
  if (n != 1) return partyKindPlural(s, kind);
  return (kind == QLatin1String("guarantor") ? s[Txt::guarantor] : s[Txt::msModeCustomer]).toLower();
}

QString partyKindCount(const Strings& s, const QString& kind, qint64 n) {
  return QString::number(n) + QLatin1Char(' ') + partyKindWord(s, kind, n);
}

// Moves the parties one by one and counts each id in exactly one bucket, so ok + gone + failed
// equals the number of ids. There is no transaction around the loop: parties moved before a
// failure stay moved.
BulkTrashResult trashParties(PartyRepo& repo, const QStringList& ids, const QString& actor) {
  BulkTrashResult r;
  for (const QString& id : ids) {
    LedgerResult res = LedgerResult::Missing;
    // A throw for one party is counted as a failure and the loop goes on, so one bad row doesn't
    // keep the rest out of the trash.
    try {
      res = repo.moveToTrash(id, actor, /*gateApproval=*/true);
    } catch (const std::exception&) {
      res = LedgerResult::Missing;
    }
    if (res == LedgerResult::Written) ++r.ok;
    else if (res == LedgerResult::AlreadyTrashed) ++r.gone;
    else ++r.failed;
  }
  return r;
}

QString bulkTrashMessage(const Strings& s, const BulkTrashResult& r) {
  // Every party asked for was in the trash already: nothing was moved here, and the
  // user is told where they went rather than that it was done.
  if (r.failed == 0 && r.ok == 0 && r.gone > 0) return s[Txt::deletedFindInTrash];
  // With no failures, a mix of moved and already trashed parties reads as plain "done", since
  // everything asked for is now in the trash.
  if (r.failed == 0) return s[Txt::done];
  // Parties that were in the trash already count as successes here. With ok 3, gone 1 and failed 2
  // the message is filled with 4 of 6.
  return fill(s[Txt::deletedOkOfN], {{QStringLiteral("{ok}"), QString::number(r.ok + r.gone)},
                                     {QStringLiteral("{n}"), QString::number(r.ok + r.gone + r.failed)}});
}

namespace {

enum Roles { ItemRole = Qt::UserRole + 1 };

// One party row: the common party tile on a card, a checkbox in front while
// selecting; the row whose customer the detail pane shows is marked.
class PartyRowDelegate : public QStyledItemDelegate {
 public:
  PartyRowDelegate(PartyRosterBody* roster, QObject* parent) : QStyledItemDelegate(parent), roster_(roster) {}
  // The same size for each row, which setUniformItemSizes on the list depends on. The extra 8
  // pixels are the 4 above and 4 below that paint() leaves free around the card.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(200, kTileHeight + 8); }
  void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
    // The cast is unchecked, so this delegate may only be set on a view whose model is directly a
    // WatchedListModel of PartyListItem; a proxy model in between would break it.
    const auto* model = static_cast<const WatchedListModel<PartyListItem>*>(index.model());
    const PartyListItem& item = model->rowAt(index.row());
    const SkyTokens& t = sky();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QRect r = opt.rect.adjusted(12, 4, -12, -4);
    const std::optional<QString> shown = selectedDetailRoute(roster_);
    // The route is built the same way as in openRow(). If one changes without the other, the open
    // customer's row is no longer marked.
    const bool current = isWide(roster_) && shown && *shown == QStringLiteral("/customer/") + item.party.id();
    p->setPen(Qt::NoPen);
    p->setBrush(current ? t.selected : t.card);
    p->drawRoundedRect(r, 12, 12);
    const bool selecting = roster_->controller().selecting;
    // The selection is read from the controller at paint time and is not part of the model's data,
    // so a change to it needs a viewport update to become visible.
    if (selecting) {
      const bool on = roster_->controller().selected.contains(item.party.id());
      QRect box(r.left() + 12, r.center().y() - 9, 18, 18);
      p->setPen(QPen(on ? t.brand : t.muted, 2));
      p->setBrush(on ? t.brand : Qt::transparent);
      p->drawRoundedRect(box, 4, 4);
      if (on) IconRegistry::paint(p, box, QStringLiteral("round/check"), 16, t.onBrand);
      // Moves the tile's left edge to the right to make room for the checkbox; the card behind is
      // already drawn at full width.
      r.setLeft(r.left() + 28);
    }
    const TileView view = partyTileView(currentStrings(), item, roster_->currency(), roster_->canSeeBalances(),
                                        roster_->canSeeContacts(), roster_->search(), !selecting);
    paintTile(p, r, view, opt.font);
    p->restore();
  }

 private:
  PartyRosterBody* roster_;
};

// The roster's list: the bottom padding lies inside the list's own background, so
// the list reaches the bottom of its pane and the last row clears a floating button.
class RosterListView : public QListView {
 public:
  using QListView::QListView;
  // setViewportMargins is protected in Qt's scroll area, so this subclass is what lets the roster
  // set it.
  void setBottomPadding(int px) { setViewportMargins(0, 0, 0, px); }
};

// Stores the icon's name as a property but sets no pixmap. render() gives the buttons their
// pixmaps or text, so they follow the current theme colours and language.
QToolButton* toolButton(QWidget* parent, const QString& key, const QString& icon) {
  auto* b = new QToolButton(parent);
  b->setObjectName(key);
  b->setAutoRaise(true);
  b->setProperty("iconName", icon);
  return b;
}

}  // namespace

// With a host the roster works on the host's controller; without one it makes its own.
// ownsController_ remembers which, and both render() and the destructor depend on it: a hosted
// roster hides its own tools and must unhook its callbacks at the end.
PartyRosterBody::PartyRosterBody(ProviderContainer& container, db::Business business, QString kind,
                                 PartyRosterController* host, int bottomPadding, QWidget* parent)
    : Screen(parent), container_(&container), business_(std::move(business)), kind_(std::move(kind)),
      ctl_(host ? host : new PartyRosterController(this)), ownsController_(host == nullptr), bottomPadding_(bottomPadding) {
  setObjectName(QStringLiteral("PartyRosterBody"));
  // A hidden field that is handed to the filter page as its custom number of days. It belongs to
  // the roster, so it outlives any single opening of that page. It starts at 90.
  customDays_ = new QLineEdit(this);
  customDays_->setText(QStringLiteral("90"));
  customDays_->hide();

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(4);
  searchField_ = new QLineEdit(this);
  searchField_->setObjectName(QStringLiteral("partySearch"));
  searchField_->setMinimumHeight(40);
  searchIcon_ = searchField_->addAction(QIcon(), QLineEdit::LeadingPosition);
  searchIcon_->setObjectName(QStringLiteral("partySearchIcon"));
  connect(searchField_, &QLineEdit::textChanged, this, &PartyRosterBody::onSearch);
  auto* searchRow = new QHBoxLayout;
  searchRow->setContentsMargins(12, 8, 12, 0);
  searchRow->addWidget(searchField_, 1);
  searchClear_ = new SearchClearButton(searchField_, [this] { onSearch(QString()); }, this);
  searchRow->addWidget(searchClear_);
  l->addLayout(searchRow);

  auto* tools = new QHBoxLayout;
  tools->setContentsMargins(16, 0, 12, 0);
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("partyCount"));
  tools->addWidget(count_, 1);
  sortChip_ = toolButton(this, QStringLiteral("partySortChip"), QStringLiteral("round/sort"));
  // The chip reads: sort icon, the order's name, an expand mark at its end.
  sortChip_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  {
    auto* expand = new QLabel(sortChip_);
    expand->setObjectName(QStringLiteral("partySortExpand"));
    // Lets clicks on the expand mark fall through to the chip beneath; otherwise that corner of
    // the button would not react.
    expand->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(sortChip_);
    row->setContentsMargins(0, 0, 4, 0);
    row->addStretch(1);
    row->addWidget(expand);
  }
  connect(sortChip_, &QToolButton::clicked, this, [this] { spawn(pickSort(), this, QStringLiteral("sort")); });
  checklist_ = toolButton(this, QStringLiteral("partyChecklist"), QStringLiteral("round/checklist"));
  connect(checklist_, &QToolButton::clicked, this, [this] { ctl_->startSelect(); });
  filterButton_ = toolButton(this, QStringLiteral("partyFilterButton"), QStringLiteral("round/filter_list"));
  connect(filterButton_, &QToolButton::clicked, this, [this] { spawn(pickFilter(), this, QStringLiteral("filter")); });
  tools->addWidget(sortChip_);
  tools->addWidget(checklist_);
  tools->addWidget(filterButton_);
  l->addLayout(tools);

  selectionBar_ = new QWidget(this);
  auto* sb = new QHBoxLayout(selectionBar_);
  sb->setContentsMargins(8, 0, 8, 0);
  selCancel_ = toolButton(selectionBar_, QStringLiteral("partySelCancel"), QStringLiteral("round/close"));
  connect(selCancel_, &QToolButton::clicked, this, [this] { ctl_->exitSelect(); });
  selectionCount_ = new QLabel(selectionBar_);
  selectionCount_->setObjectName(QStringLiteral("partySelCount"));
  selAll_ = toolButton(selectionBar_, QStringLiteral("partySelAll"), QStringLiteral("round/check"));
  connect(selAll_, &QToolButton::clicked, this, [this] { spawn(selectAllFiltered(), this, QStringLiteral("select all")); });
  selGroup_ = toolButton(selectionBar_, QStringLiteral("partySelGroup"), QStringLiteral("outlined/groups"));
  connect(selGroup_, &QToolButton::clicked, this, [this] { spawn(addSelectedToGroup(), this, QStringLiteral("group")); });
  selDelete_ = toolButton(selectionBar_, QStringLiteral("partySelDelete"), QStringLiteral("round/delete"));
  connect(selDelete_, &QToolButton::clicked, this, [this] { spawn(deleteSelected(), this, QStringLiteral("delete")); });
  sb->addWidget(selCancel_);
  sb->addWidget(selectionCount_, 1);
  sb->addWidget(selAll_);
  sb->addWidget(selGroup_);
  sb->addWidget(selDelete_);
  l->addWidget(selectionBar_);

  auto* rosterList = new RosterListView(this);
  rosterList->setBottomPadding(bottomPadding_);
  rosterList->setBackgroundRole(QPalette::Base);
  rosterList->setAutoFillBackground(true);
  list_ = rosterList;
  list_->setObjectName(QStringLiteral("partyList"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Lets the view skip measuring each row, which matters with hundreds of them. It holds only as
  // long as the delegate's sizeHint() is the same for each row.
  list_->setUniformItemSizes(true);
  list_->setMouseTracking(true);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The model starts without a source: its rows come from requery() through setRows(). Rows are
  // identified by party id. The delegate reads the whole item through rowAt(), so the role
  // function has to answer only for the name, as display and accessible text.
  model_ = new WatchedListModel<PartyListItem>(
      nullptr, [](const PartyListItem& i) { return i.party.id(); },
      [](const PartyListItem& i, int role) -> QVariant {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return i.party.name();
        return {};
      },
      this);
  list_->setModel(model_);
  list_->setItemDelegate(new PartyRowDelegate(this, list_));
  list_->viewport()->setAttribute(Qt::WA_Hover);
  onRowClick(list_, this, [this](const QModelIndex& idx, QPoint at) {
    const QRect r = list_->visualRect(idx);
    // The last 56 pixels of a row open the quick view, and the rest opens the row. With the row's
    // right edge at 399, a click at x = 344 gives the quick view and one at 343 opens the
    // customer. While selecting, the whole row ticks or unticks.
    if (!ctl_->selecting && at.x() > r.right() - 56 && r.contains(at)) {
      spawn(quickView(idx.row()), this, QStringLiteral("quick view"));
      return;
    }
    openRow(idx.row());
  });
  connect(list_, &QListView::customContextMenuRequested, this, [this](const QPoint& pos) {
    const QModelIndex idx = list_->indexAt(pos);
    if (!idx.isValid() || ctl_->selecting) return;
    // The row's menu: "Open" and, for the quick view, "Details".
    const int row = idx.row();
    // The menu's actions run later, when the roster may be gone, so they hold a guarded pointer
    // and check it first.
    QPointer<PartyRosterBody> self(this);
    SheetAction open{QStringLiteral("round/open_in_new"), QStringLiteral("Open"), std::nullopt, {}, {}, false,
                     QStringLiteral("partyRowOpen")};
    open.onSelect = [self, row] {
      if (self) self->openRow(row);
    };
    SheetAction details{QStringLiteral("outlined/visibility"), currentStrings()[Txt::details], std::nullopt, {}, {}, false,
                        QStringLiteral("partyRowDetails")};
    details.onSelect = [self, row] {
      if (self) spawn(self->quickView(row), self, QStringLiteral("quick view"));
    };
    openActionMenuAt(list_->viewport(), list_->viewport()->mapToGlobal(pos), {open, details});
  });
  // Scrolling is what loads more rows; see maybeGrow().
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, &PartyRosterBody::maybeGrow);
  l->addWidget(list_, 1);
  // The rows show money and contacts by two permissions: repaint when either changes.
  for (const QString& key : {QStringLiteral("view_balances"), QStringLiteral("view_customer_contact")}) {
    try {
      // A repaint is enough, because the delegate asks for both permissions each time it paints
      // and the rows themselves don't change.
      container.listen(hasPermProvider(key), this, [this](bool&) { list_->viewport()->update(); });
    } catch (const AppError&) {
      // No account database: nothing is shown.
    }
  }
  // The search, the count, the bulk tools and the empty state's button follow the
  // rights they need while the roster is open.
  for (const QString& key : {QStringLiteral("search_customers"), QStringLiteral("view_customer_count"), QStringLiteral("delete_customer"),
                             QStringLiteral("manage_tags"), QStringLiteral("add_customer")}) {
    try {
      container.listen(hasPermProvider(key), this, [this](bool&) { scheduleRender(); });
    } catch (const AppError&) {
      // No account database: nothing is shown.
    }
  }

  empty_ = new QWidget(this);
  empty_->setObjectName(QStringLiteral("partyEmpty"));
  auto* el = new QVBoxLayout(empty_);
  el->setSpacing(12);
  el->addStretch(1);
  auto* icon = new QLabel(empty_);
  icon->setObjectName(QStringLiteral("partyEmptyIcon"));
  icon->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/groups"), 64, sky().muted));
  el->addWidget(icon, 0, Qt::AlignHCenter);
  emptyText_ = new AutoText(empty_);
  el->addWidget(emptyText_, 0, Qt::AlignHCenter);
  emptyButton_ = new QPushButton(empty_);
  emptyButton_->setObjectName(QStringLiteral("partyEmptyAdd"));
  emptyButton_->setProperty("qirvaneButton", QStringLiteral("filled"));
  connect(emptyButton_, &QPushButton::clicked, this,
          [this] { AppRouter::instance().pushLocation(QStringLiteral("/party/new?kind=") + kind_); });
  el->addWidget(emptyButton_, 0, Qt::AlignHCenter);
  el->addStretch(2);
  l->addWidget(empty_, 1);
  empty_->hide();

  // The same actions as the roster's own buttons, offered to whoever holds the controller. They
  // capture this roster, so the destructor has to clear them on a controller that lives on.
  ctl_->onPickSort = [this] { spawn(pickSort(), this, QStringLiteral("sort")); };
  ctl_->onPickFilter = [this] { spawn(pickFilter(), this, QStringLiteral("filter")); };
  ctl_->onSelectAll = [this] { spawn(selectAllFiltered(), this, QStringLiteral("select all")); };
  ctl_->onAddToGroup = [this] { spawn(addSelectedToGroup(), this, QStringLiteral("group")); };
  ctl_->onDeleteSelected = [this] { spawn(deleteSelected(), this, QStringLiteral("delete")); };
  // The signal doesn't say what changed, so all three follow: a new sort or filter needs new
  // queries, ticks are painted by the delegate, and the selection count and the buttons are set in
  // render().
  connect(ctl_, &PartyRosterController::changed, this, [this] {
    requery();
    list_->viewport()->update();
    scheduleRender();
  });
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  // The shop's row: a currency changed while the roster is open shows on every amount.
  try {
    container.listen(activeBusinessProvider, this, [this](auto&) {
      if (!container_) return;
      const std::optional<db::Business> now = activeBusinessOf(*container_);
      // Only a new currency on the same business is taken over. Switching to another business
      // leaves this roster on the one it was built for, and other edits to the shop's row are not
      // copied here.
      if (!now || now->id() != business_.id() || now->currency() == business_.currency()) return;
      business_ = *now;
      list_->viewport()->update();
    });
  } catch (const std::exception&) {
    // No account database: the rows keep the currency they were given.
  }
  // Comes last, when the model, the controller's signal and the widgets are in place, since the
  // deliveries write to the model and schedule a render.
  requery();
  scheduleRender();
}

// The callbacks capture this roster, so a host's controller that outlives it must not keep them. A
// controller the roster made itself needs no clearing, and ctl_ is tested because the host's may
// be gone first.
PartyRosterBody::~PartyRosterBody() {
  if (!ownsController_ && ctl_) {
    ctl_->onPickSort = nullptr;
    ctl_->onPickFilter = nullptr;
    ctl_->onSelectAll = nullptr;
    ctl_->onAddToGroup = nullptr;
    ctl_->onDeleteSelected = nullptr;
  }
}

const QList<PartyListItem>& PartyRosterBody::rows() const { return model_->rows(); }

bool PartyRosterBody::canSeeBalances() const { return container_ && partyHasPerm(*container_, QStringLiteral("view_balances")); }
bool PartyRosterBody::canSeeContacts() const {
  return container_ && partyHasPerm(*container_, QStringLiteral("view_customer_contact"));
}

// Bulk delete is offered for customers alone; guarantors and suppliers don't get it whatever the
// user's rights.
bool PartyRosterBody::canDelete() const {
  return container_ && kind_ == QLatin1String("customer") && partyHasPerm(*container_, QStringLiteral("delete_customer"));
}

bool PartyRosterBody::canGroup() const {
  return container_ && kind_ != QLatin1String("supplier") && partyHasPerm(*container_, QStringLiteral("manage_tags"));
}

// Builds the filter part of the queries in one place. The list, the count, select-all and the
// filter page all take it from here, so they agree on which parties belong. Suppliers are not
// narrowed to an assigned user; the other kinds are.
HomeListOptions PartyRosterBody::options() const {
  HomeListOptions o;
  if (kind_ != QLatin1String("supplier") && container_) o.assignedToUserId = container_->read(assignedFilterUserIdProvider);
  o.createdBy = ctl_->createdBy;
  o.hideSettled = ctl_->hideSettled;
  o.notBoughtDays = ctl_->notBoughtDays;
  o.sort = ctl_->sort;
  return o;
}

void PartyRosterBody::requery() {
  if (!container_) return;
  AppDb& db = container_->read(dbProvider);
  // The listeners of the previous queries hang on this object, so deleting it cuts them off.
  // Without it, a late delivery for an old search or filter could overwrite the new rows.
  delete listenCtx_.data();
  listenCtx_ = new QObject(this);
  Phase1Queries q(db);
  watch_ = q.watchHomeList(business_.id(), kind_, limit_, search_, options());
  // The count takes no limit_, so it gives the full number of matches even when the list has
  // loaded only part of them.
  countWatch_ = q.watchPartyCount(business_.id(), kind_, search_, options());
  watch_->listen(listenCtx_, [this](const QList<PartyListItem>& rows) {
    // Set at the first delivery and not reset by later queries. Until then render() doesn't show
    // the empty state, so a roster still loading isn't taken for one without parties.
    delivered_ = true;
    model_->setRows(rows);
    scheduleRender();
  });
  countWatch_->listen(listenCtx_, [this](const qint64& n) {
    countValue_ = n;
    scheduleRender();
  });
}

// Only notes the latest text and starts the wait again, so a burst of typing ends in one query
// rather than one per letter. Code that needs the typed text at once calls searchWait_.flush()
// first.
void PartyRosterBody::onSearch(const QString& text) {
  pendingSearch_ = text;
  searchWait_.restart();
}

// Takes the pending text into use and starts again from the first 200 rows. Spaces around the text
// don't count as a change: going from "ali" to "ali " queries again but keeps the selection.
void PartyRosterBody::applySearch() {
  searchWait_.cancel();
  const QString next = pendingSearch_.trimmed();
  const bool changed = next != search_;
  search_ = next;
  limit_ = 200;
  requery();
  // A different search shows different rows, so ticks made under the old one are dropped;
  // otherwise a bulk action could reach parties the user no longer sees.
  if (changed && ctl_->selecting && !ctl_->selected.isEmpty()) ctl_->replaceSelection({});
  scheduleRender();
}

void PartyRosterBody::maybeGrow() {
  QScrollBar* bar = list_->verticalScrollBar();
  const int remaining = std::max(0, bar->maximum() - bar->value());
  // Grows when less than 400 pixels remain and the last query came back full. With limit 200 and
  // 200 rows it goes to 250; with 130 rows there is nothing more to fetch. Until the larger result
  // arrives, 200 rows are below the new limit of 250, so further scrolling doesn't raise it again.
  if (remaining < 400 && model_->rowCount() >= limit_) {
    limit_ += 50;
    requery();
  }
}

void PartyRosterBody::openRow(int row) {
  // The row number may come from a menu opened earlier, and the list may have shrunk since.
  if (row < 0 || row >= model_->rowCount()) return;
  const QString id = model_->rowAt(row).party.id();
  if (ctl_->selecting) {
    ctl_->toggle(id);
    return;
  }
  openDetail(this, QStringLiteral("/customer/") + id);
}

QCoro::Task<> PartyRosterBody::quickView(int row) {
  QPointer<PartyRosterBody> self(this);
  if (row < 0 || row >= model_->rowCount() || !container_) co_return;
  // A copy, because the model may replace its rows while the quick view is open.
  const db::Party party = model_->rowAt(row).party;
  auto viewing = showCustomerQuickView(this, *container_, party, business_.currency());
  co_await viewing;
}

// Selects every party that matches the search and filters, not just the loaded rows; when exactly
// those are selected already, it clears the selection instead.
QCoro::Task<> PartyRosterBody::selectAllFiltered() {
  QPointer<PartyRosterBody> self(this);
  if (!container_) co_return;
  // Brings text still waiting in the search field into search_, so the selection matches what the
  // user has typed.
  searchWait_.flush();
  const QList<PartyListItem> all =
      Phase1Queries(container_->read(dbProvider)).homeList(business_.id(), kind_, 1 << 20, search_, options());
  if (!self || !ctl_->selecting) co_return;
  QStringList ids;
  for (const PartyListItem& i : all) ids << i.party.id();
  // Equal size and every id present means the same set, whatever the order. With 3 matches, having
  // 2 of them ticked selects all 3, and having all 3 ticked clears them.
  bool same = ctl_->selected.size() == ids.size();
  for (const QString& id : ids)
    if (!ctl_->selected.contains(id)) same = false;
  ctl_->replaceSelection(same ? QStringList() : ids);
}

QCoro::Task<> PartyRosterBody::deleteSelected() { return runDelete(QPointer<PartyRosterBody>(this)); }

// Static, with a guarded pointer in place of "this", because the roster can be closed while the
// question or the progress is showing. After each wait, self and its container are checked before
// use.
QCoro::Task<> PartyRosterBody::runDelete(QPointer<PartyRosterBody> self) {
  if (!self || !self->container_) co_return;
  // Fixed before the question is asked, so the number the user confirms is exactly what gets
  // deleted, even if the selection changes meanwhile.
  const QStringList ids = self->ctl_->selected;
  const Strings& s = currentStrings();
  auto asking = confirmBulkDelete(self, *self->container_, int(ids.size()), partyKindWord(s, self->kind_, ids.size()));
  const bool yes = co_await asking;
  if (!yes || !self || !self->container_) co_return;
  PartyRepo* repo = &self->container_->read(partyRepoProvider);
  const QString actor = currentActorId();
  // Shared between the work and this coroutine, so the result has a valid home for as long as
  // either needs it.
  auto result = std::make_shared<BulkTrashResult>();
  std::function<QCoro::Task<>()> work = [repo, ids, actor, result]() -> QCoro::Task<> {
    // The values go in as parameters because a coroutine copies its parameters into its own frame,
    // while a lambda's captures live in the lambda object and would dangle if that were destroyed
    // while the task is still running.
    return [](PartyRepo* r, QStringList list, QString who, std::shared_ptr<BulkTrashResult> out) -> QCoro::Task<> {
      *out = trashParties(*r, list, who);
      co_return;
    }(repo, ids, actor, result);
  };
  auto running = runWithProgressVoid(self, work, currentStrings()[Txt::deleteAction], false, QStringList{});
  co_await running;
  if (!self || !self->container_) co_return;
  requestSync(*self->container_, self->container_);
  self->ctl_->exitSelect();
  showSnack(self, bulkTrashMessage(currentStrings(), *result));
}

namespace {
// The parties of `ids` that are still live, in the order given.
QStringList livePartiesOf(AppDb& db, const QStringList& ids) {
  QSet<QString> live;
  // SQLite limits how many values one statement can bind, so long selections are looked up in
  // parts: 1200 ids become queries of 500, 500 and 200.
  constexpr qsizetype kChunk = 500;
  for (qsizetype i = 0; i < ids.size(); i += kChunk) {
    const QStringList part = ids.mid(i, kChunk);
    for (const QString& id : query::queryMapped<QString>(
             db.connection(),
             QStringLiteral("SELECT id FROM parties WHERE deleted_at IS NULL AND id IN (") + query::placeholders(part.size()) +
                 QLatin1Char(')'),
             [](const sqlite::Statement& st) { return st.text(0); }, part))
      live.insert(id);
  }
  // The queries return ids in no promised order, so the result is built by walking the original
  // list.
  QStringList out;
  for (const QString& id : ids)
    if (live.contains(id)) out << id;
  return out;
}
}  // namespace

QCoro::Task<> PartyRosterBody::addSelectedToGroup() { return runGroup(QPointer<PartyRosterBody>(this)); }

// Asks for a group, creates one first if the user wants a new one, then adds the selected parties
// to it. Dismissing the sheet, cancelling the name or leaving it blank ends the flow with the
// selection untouched.
QCoro::Task<> PartyRosterBody::runGroup(QPointer<PartyRosterBody> self) {
  if (!self || !self->container_) co_return;
  const QString business = self->business_.id();
  // A snapshot of the groups at the moment of opening. The builder captures it by value, so
  // building the sheet doesn't reach back into the roster.
  const QList<db::Tag> tags = Phase4Queries(self->container_->read(dbProvider)).watchTags(business)->value();
  SheetBuilder builder = [tags]() -> QWidget* {
    QWidget* parent = nullptr;
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("partyGroupPicker"));
    auto* l = new QVBoxLayout(w);
    const Strings& s = currentStrings();
    auto* title = new QLabel(s[Txt::addToGroup], w);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    l->addWidget(title);
    auto* fresh = new QPushButton(QIcon(IconRegistry::pixmap(QStringLiteral("round/add"), 20, sky().brand, w->devicePixelRatioF())), s[Txt::newGroup], w);
    fresh->setObjectName(QStringLiteral("partyGroupNew"));
    fresh->setProperty("qirvaneButton", QStringLiteral("text"));
    QObject::connect(fresh, &QPushButton::clicked, w, [w] {
      // The sheet returns one string, so this marker stands for "make a new group" where the other
      // rows return a group's id. The check after the sheet closes must use the same text.
      if (NavStack* nav = NavStack::of(w)) nav->pop(QStringLiteral("__new__"));
    });
    l->addWidget(fresh);
    // A divider, then the groups in a list of their own that scrolls when long.
    l->addWidget(thinDivider(w, QStringLiteral("partyGroupDivider")));
    auto* scroll = new QScrollArea(w);
    scroll->setObjectName(QStringLiteral("partyGroupList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(list);
    l->addWidget(scroll, 1);
    for (const db::Tag& t : tags) {
      auto* row = new QPushButton(t.name(), list);
      row->setObjectName(QStringLiteral("partyGroup_") + t.id());
      row->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/groups"), 18, sky().brand)));
      const QString id = t.id();
      QObject::connect(row, &QPushButton::clicked, w, [w, id] {
        if (NavStack* nav = NavStack::of(w)) nav->pop(id);
      });
      rows->addWidget(row);
    }
    rows->addStretch(1);
    return w;
  };
  SheetOptions opts;
  opts.intent = SheetIntent::picker;
  opts.showDragHandle = true;
  auto picking = showAppSheet(self, builder, opts);
  const NavResult picked = co_await picking;
  if (!self || !self->container_ || !picked.value) co_return;
  QString tagId = picked.value->toString();
  if (tagId == QLatin1String("__new__")) {
    auto* dlg = new QDialog(self);
    dlg->setObjectName(QStringLiteral("partyGroupNameDialog"));
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    auto* l = new QVBoxLayout(dlg);
    const Strings& s = currentStrings();
    auto* title = new QLabel(s[Txt::newGroup], dlg);
    l->addWidget(title);
    auto* field = new QLineEdit(dlg);
    field->setObjectName(QStringLiteral("partyGroupNameField"));
    field->setPlaceholderText(s[Txt::ptyGroupNameHint]);
    capitaliseWords(field);
    l->addWidget(field);
    auto* row = new QHBoxLayout;
    auto* cancel = new QPushButton(s[Txt::cancel], dlg);
    auto* save = new QPushButton(s[Txt::save], dlg);
    save->setObjectName(QStringLiteral("partyGroupNameSave"));
    QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
    QObject::connect(save, &QPushButton::clicked, dlg, &QDialog::accept);
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(save);
    l->addLayout(row);
    // The dialog deletes itself on closing and takes the field with it, so the text is copied out
    // at the moment of acceptance and read from here afterwards.
    auto typed = std::make_shared<QString>();
    QObject::connect(dlg, &QDialog::accepted, dlg, [typed, field] { *typed = field->text(); });
    auto closed = runDialog(dlg);
    const int code = co_await closed;
    if (code != QDialog::Accepted || !self || !self->container_) co_return;
    const QString name = typed->trimmed();
    if (name.isEmpty()) co_return;
    TagRepo& tags = self->container_->read(tagRepoProvider);
    // The group is created outside the single action further down, which covers just the
    // memberships. Without an id back there is nothing to add to, so the flow stops here.
    const std::optional<QString> made =
        userWriteValue(self, [&] { return tags.create(business, currentActorId(), name); }, QStringLiteral("new group"));
    if (!made) co_return;
    tagId = *made;
  }
  // Read only now, after the sheet and the name dialog, so the parties ticked at this point are
  // the ones added.
  const QStringList ids = self->ctl_->selected;
  AppDb* db = &self->container_->read(dbProvider);
  TagRepo* tagsRepo = &self->container_->read(tagRepoProvider);
  const QString actor = currentActorId();
  std::function<QCoro::Task<>()> work = [db, tagsRepo, ids, actor, business, tagId]() -> QCoro::Task<> {
    return [](AppDb* d, TagRepo* r, QStringList list, QString who, QString b, QString tag) -> QCoro::Task<> {
      // One action: a customer (or the group) gone meanwhile takes nobody into the group.
      d->asOneAction([&] {
        for (const QString& id : list) r->addMember(b, tag, id, who);
      });
      co_return;
    }(db, tagsRepo, ids, actor, business, tagId);
  };
  // An exception from the work comes out at the co_await. The memberships are one action, so on
  // failure none of them is kept and the same selection can be tried again.
  try {
    auto running = runWithProgressVoid(self, work, currentStrings()[Txt::addToGroup], false, QStringList{});
    co_await running;
  } catch (const std::exception& e) {
    if (!self || !self->container_) co_return;
    showFailure(self, e, QStringLiteral("add to group"), currentStrings()[Txt::ptySaveFailed]);
    // The selection stays for a retry, without the customers that went meanwhile: the
    // list no longer shows them, so they could not be unticked.
    if (self->ctl_->selecting) self->ctl_->replaceSelection(livePartiesOf(self->container_->read(dbProvider), ids));
    co_return;
  }
  if (!self || !self->container_) co_return;
  requestSync(*self->container_, self->container_);
  self->ctl_->exitSelect();
  showSnack(self, currentStrings()[Txt::done]);
}

// Shows the three orders and hands the picked key to the controller; options() then reads it from
// there for the next query. Dismissing the sheet leaves the order as it is.
QCoro::Task<> PartyRosterBody::pickSort() {
  QPointer<PartyRosterBody> self(this);
  const QString current = ctl_->sort;
  SheetBuilder builder = [current]() -> QWidget* {
    QWidget* parent = nullptr;
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("partySortSheet"));
    auto* l = new QVBoxLayout(w);
    const Strings& s = currentStrings();
    for (const QString& key : {QStringLiteral("az"), QStringLiteral("khatas"), QStringLiteral("newest")}) {
      auto* b = new QPushButton(partySortLabel(key, s), w);
      b->setObjectName(QStringLiteral("partySort_") + key);
      if (key == current) {
        // The order in force carries a check mark at the row's end.
        auto* row = new QHBoxLayout(b);
        row->setContentsMargins(0, 0, 8, 0);
        row->addStretch(1);
        auto* check = new QLabel(b);
        check->setObjectName(QStringLiteral("partySortCheck"));
        check->setAttribute(Qt::WA_TransparentForMouseEvents);
        check->setPixmap(IconRegistry::pixmap(QStringLiteral("round/check"), 20, sky().brand, w->devicePixelRatioF()));
        row->addWidget(check);
      }
      // A-to-Z, the khatas' book, the clock of the newest.
      const QString icon = key == QLatin1String("az")       ? QStringLiteral("outlined/sort_by_alpha")
                           : key == QLatin1String("khatas") ? QStringLiteral("outlined/menu_book")
                                                            : QStringLiteral("outlined/schedule");
      b->setProperty("iconName", icon);
      b->setIcon(QIcon(IconRegistry::pixmap(icon, 20, key == current ? sky().brand : sky().ink)));
      b->setProperty("qirvaneButton", QStringLiteral("text"));
      // The sheet's result is the sort key itself, the same string that partySortLabel() and the
      // query options understand.
      QObject::connect(b, &QPushButton::clicked, w, [w, key] {
        if (NavStack* nav = NavStack::of(w)) nav->pop(key);
      });
      l->addWidget(b);
    }
    l->addStretch(1);
    return w;
  };
  SheetOptions opts;
  opts.intent = SheetIntent::picker;
  opts.showDragHandle = true;
  auto picking = showAppSheet(this, builder, opts);
  const NavResult r = co_await picking;
  if (!self || !r.value) co_return;
  ctl_->setSort(r.value->toString());
}

QCoro::Task<> PartyRosterBody::pickFilter() {
  QPointer<PartyRosterBody> self(this);
  if (!container_) co_return;
  // The page receives search_ below, so text still waiting in the field has to be applied first.
  searchWait_.flush();
  PartyFilterInputs in;
  in.businessId = business_.id();
  in.kind = kind_;
  // The page gets the controller itself, so its choices come back through that and no result is
  // read after the await.
  in.ctl = ctl_;
  in.customDays = customDays_;
  in.userId = currentUserId().value_or(QString());
  in.search = search_;
  in.assignedTo = options().assignedToUserId;
  auto showing = showPartyFilterPage(this, *container_, in);
  co_await showing;
}

// Sets each widget from the current state and changes none of that state, so it can run any number
// of times, in any order with the deliveries. Anything new that affects the look has to call
// scheduleRender().
void PartyRosterBody::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  // A hosted roster hides its own sort, select and filter buttons and its selection bar, because
  // the host reaches those actions through the controller.
  const bool host = !ownsController_;
  const bool canSearch = partyHasPerm(*container_, QStringLiteral("search_customers"));
  searchField_->setVisible(canSearch);
  searchClear_->setVisible(canSearch && !searchField_->text().isEmpty());
  searchField_->setPlaceholderText(s[Txt::searchNamePhoneBill]);
  searchIcon_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 20, t.muted, devicePixelRatioF())));
  count_->setVisible(partyHasPerm(*container_, QStringLiteral("view_customer_count")));
  // Takes the number from the count query; the model's row count stops at limit_ and would read
  // 200 for a shop with 900 customers.
  count_->setText(partyKindCount(s, kind_, countValue_));
  sortChip_->setVisible(!host);
  // The trailing spaces widen the chip so that its text doesn't run under the expand mark laid
  // over the right end.
  sortChip_->setText(partySortLabel(ctl_->sort, s) + QStringLiteral("      "));
  sortChip_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/sort"), 18, t.ink)));
  if (auto* expand = sortChip_->findChild<QLabel*>(QStringLiteral("partySortExpand")))
    expand->setPixmap(IconRegistry::pixmap(QStringLiteral("round/expand_more"), 18, t.muted, devicePixelRatioF()));
  checklist_->setVisible(!host && canSelect());
  checklist_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/checklist"), 20, t.ink)));
  checklist_->setToolTip(s[Txt::select]);
  filterButton_->setVisible(!host);
  {
    // While a filter is on: the accent icon with an 8-point accent dot at its top right.
    const bool any = ctl_->anyFilter();
    const QPixmap icon = IconRegistry::pixmap(QStringLiteral("round/filter_list"), 20, any ? t.primary : t.ink);
    filterButton_->setIcon(QIcon(any ? cust_ui::withCornerDot(icon, t.primary, 8) : icon));
    filterButton_->setProperty("filterDot", any);
  }
  filterButton_->setToolTip(s[Txt::toolbarFilter]);
  selectionBar_->setVisible(ctl_->selecting && !host);
  selectionCount_->setText(fill(s[Txt::nSelected], {{QStringLiteral("{n}"), QString::number(ctl_->selected.size())}}));
  selCancel_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 20, t.ink)));
  selCancel_->setToolTip(s[Txt::cancel]);
  selAll_->setText(s[Txt::selectAll]);
  selAll_->setToolTip(s[Txt::selectAll]);
  // Two separate rules for the group and delete buttons: the user's rights and the kind decide
  // whether they show, and an empty selection only greys them out.
  selGroup_->setVisible(canGroup());
  selGroup_->setEnabled(!ctl_->selected.isEmpty());
  selGroup_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/groups"), 20, t.ink)));
  selGroup_->setToolTip(s[Txt::addToGroup]);
  selDelete_->setVisible(canDelete());
  selDelete_->setEnabled(!ctl_->selected.isEmpty());
  selDelete_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/delete"), 20, t.bad)));
  selDelete_->setToolTip(s[Txt::deleteAction]);
  // The list and the empty state share the same space, so exactly one of them is visible. Before
  // the first delivery that is the list, still blank.
  const bool showEmpty = delivered_ && model_->rowCount() == 0;
  empty_->setVisible(showEmpty);
  list_->setVisible(!showEmpty);
  AutoTextContent et;
  et.text = kind_ == QLatin1String("guarantor") ? s[Txt::noGuarantorsYet] : s[Txt::noCustomersYet];
  et.style.color = t.muted;
  emptyText_->setContent(et);
  // Without the right to add, the message stands alone.
  const bool mayAdd = partyHasPerm(*container_, QStringLiteral("add_customer"));
  emptyButton_->setVisible(mayAdd);
  if (auto* icon = empty_->findChild<QLabel*>(QStringLiteral("partyEmptyIcon"))) icon->setVisible(mayAdd);
  emptyButton_->setText(kind_ == QLatin1String("guarantor") ? s[Txt::nkAddGuarantor] : s[Txt::addFirstCustomer]);
}

void PartyRosterBody::setBottomPadding(int px) {
  if (px == bottomPadding_) return;
  bottomPadding_ = px;
  // The cast holds because the constructor puts a RosterListView into list_; a different view
  // there would need this changed too.
  static_cast<RosterListView*>(list_)->setBottomPadding(px);
}

// A press on a bare part of the roster takes the focus, and with it the keyboard, from a field
// inside it such as the search. Focus held outside the roster is left alone.
void PartyRosterBody::mousePressEvent(QMouseEvent* e) {
  if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  Screen::mousePressEvent(e);
}

}  // namespace qirvane
