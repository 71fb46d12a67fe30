/*
 * Shows a searchable, sortable list of parties in a sheet and gives the caller either one party or
 * a list of ids. A change of search text, order, settled filter or member filter ends in requery,
 * which swaps in a new watched query and model; the model's signals then lead to render, which
 * chooses between the list and the empty text. Clicks and keys meet in choose, which ticks the
 * party in multiple choice and otherwise closes the sheet with its id. The delegate paints from
 * pointers into the model's rows and from a pointer to the picker's search text, so a change that
 * leaves the rows alone needs only a repaint. The coroutines at the end open the sheet, wait for
 * its result and test that their basis still stands before they use it.
 */
#include "features/common/people/party_picker.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

#include "core/text/auto_field.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/query.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/prefs/account_notifiers.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/user_prefs.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/account/control_seams.h"
#include "features/common/kit/list_tiles.h"
#include "features/common/kit/button_text_align.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/list_sheet_keys.h"
#include "features/common/kit/picker_basis.h"
#include "features/common/people/customer_quick_view.h"
#include "features/common/people/party_support.h"
#include "features/common/kit/watched_list_model.h"

namespace qirvane {

using controls::fontPx;

namespace {

// The query applies this limit before the excluded parties are taken out: with 500 rows found and
// 3 of them excluded, 497 are shown, even when more parties match.
constexpr int kPickerLimit = 500;
// Roles between the model's data function in requery and the row delegate: the first carries the
// address of the row's PartyListItem as a const void*, the second whether the row is ticked.
const int kPartyRole = Qt::UserRole + 1;
const int kPickedRole = Qt::UserRole + 2;

// The order here is the order of the rows in the sort sheet. setSortKey refuses a key that is not
// listed, and the chosen key goes unchanged into the query's options.
const QStringList& sortKeys() {
  static const QStringList keys{QStringLiteral("recent"), QStringLiteral("overdue"), QStringLiteral("az"),
                                QStringLiteral("khatas")};
  return keys;
}

// One party row, the common party tile; in multiple choice a check box in front.
class PartyRowDelegate : public QStyledItemDelegate {
 public:
  // The search text is held as a pointer to the picker's own string, so each paint sees the latest
  // search without a setter. The string must therefore stay alive for as long as rows are painted.
  // Rights and currency are copies and need the setters below.
  PartyRowDelegate(bool multiple, bool showBalance, bool showContacts, QString currency, const QString* search, QObject* parent)
      : QStyledItemDelegate(parent),
        multiple_(multiple),
        showBalance_(showBalance),
        showContacts_(showContacts),
        currency_(std::move(currency)),
        search_(search) {}
  // The height must not depend on the row, because the list is set to uniform item sizes and takes
  // one row's size for all of them.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(200, kTileHeight); }
  // Changes the flags only; the caller has to repaint the list's viewport, as applyRights does.
  void setRights(bool showBalance, bool showContacts) {
    showBalance_ = showBalance;
    showContacts_ = showContacts;
  }
  void setCurrency(const QString& currency) { currency_ = currency; }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const SkyTokens& t = sky();
    // The pointer leads to the model's own row and is used only during this paint, never kept. An
    // index without the role yields null, and then nothing is drawn.
    const auto* item = static_cast<const PartyListItem*>(index.data(kPartyRole).value<const void*>());
    if (!item) return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // peekTarget cuts the same 6 px from both sides. The two must change together, or clicks on
    // the eye icon would miss it.
    QRect r = option.rect.adjusted(6, 0, -6, 0);
    // The keyboard's current row, while the list has the focus, wears the hover fill
    // and the primary edge.
    const bool current = option.state & QStyle::State_HasFocus;
    // The edge is 1.5 px wide and centred on its path, so the path is drawn 0.75 px further in to
    // keep the whole stroke inside the row.
    if (option.state & QStyle::State_MouseOver || current) {
      p->setPen(current ? QPen(t.primary, 1.5) : QPen(Qt::NoPen));
      p->setBrush(t.selected);
      p->drawRoundedRect(QRectF(r).adjusted(0.75, 0.75, -0.75, -0.75), 10, 10);
    }
    if (multiple_) {
      const bool on = index.data(kPickedRole).toBool();
      // With a row starting at 0, the inset puts r.left() at 6, the box covers 18 to 36, and the
      // shift by 30 below lets the tile start at 36, just where the box ends.
      const QRectF box(r.left() + 12, r.center().y() - 9, 18, 18);
      p->setPen(QPen(on ? t.brand : t.muted, 1.6));
      p->setBrush(on ? t.brand : QColor(Qt::transparent));
      p->drawRoundedRect(box, 4, 4);
      if (on) {
        p->setPen(QPen(t.onBrand, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The tick runs from the left middle down to the bottom and up to the right: in a box at
        // 0,0 the points are (4, 9), (7.5, 13) and (14, 5).
        p->drawPolyline(QPolygonF{QPointF(box.left() + 4, box.center().y()), QPointF(box.left() + 7.5, box.bottom() - 5),
                                  QPointF(box.right() - 4, box.top() + 5)});
      }
      r.setLeft(r.left() + 30);
    }
    const TileView view = partyTileView(currentStrings(), *item, currency_, showBalance_, showContacts_,
                                        search_ ? *search_ : QString(), true);
    paintTile(p, r, view, option.font);
    p->restore();
  }

 private:
  bool multiple_;
  bool showBalance_;
  bool showContacts_;
  QString currency_;
  const QString* search_;
};

QPushButton* chip(const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setProperty("qirvaneButton", QStringLiteral("outlined"));
  // Without this, Enter typed while the picker sits in a dialog could press the button instead of
  // picking a row.
  b->setAutoDefault(false);
  return b;
}

// The row's eye icon and a right click (the desktop's long press) open the customer's
// quick view over the picker instead of choosing the row.
class PartyPeekClicks : public QObject {
 public:
  PartyPeekClicks(QListView* list, std::function<void(const QModelIndex&)> peek)
      : QObject(list), list_(list), peek_(std::move(peek)) {
    // An item view receives its mouse events on the viewport, so a filter on the list itself would
    // not see them. Being a child of the list, this object goes when the list goes.
    list->viewport()->installEventFilter(this);
  }
  // Where a row's eye icon sits: the last 32 px target of the tile (as paintTile places it).
  static QRect peekTarget(const QRect& row) {
    const QRect r = row.adjusted(6, 0, -6, 0);
    // QRect::right() is the last pixel inside, hence 31 and not 32. For a row 400 px wide starting
    // at 0, the inset right edge is 393, so the target covers 354 to 385 and leaves 8 px to the
    // edge.
    return QRect(r.right() - 8 - 31, r.center().y() - 16, 32, 32);
  }
  // The press is swallowed too, so that the view never starts a click that would choose the row;
  // the quick view opens on the release. The right button counts anywhere on a row, the left one
  // only on the eye, and other clicks pass through to the view.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonRelease) return false;
    const auto* m = static_cast<QMouseEvent*>(e);
    const QModelIndex index = list_->indexAt(m->position().toPoint());
    if (!index.isValid()) return false;
    const bool onEye = m->button() == Qt::LeftButton && peekTarget(list_->visualRect(index)).contains(m->position().toPoint());
    if (!onEye && m->button() != Qt::RightButton) return false;
    if (e->type() == QEvent::MouseButtonRelease) peek_(index);
    return true;  // neither press nor release chooses the row
  }

 private:
  QListView* list_;
  std::function<void(const QModelIndex&)> peek_;
};

// The list by keys: it takes the focus with its first row current, the arrows move the
// current row, and Enter or Space picks it as a click does. From the search field the
// arrows move the list's current row and Enter picks it (the first row when none is).
class PartyListKeys : public QObject {
 public:
  PartyListKeys(QListView* list, QLineEdit* search, std::function<void(const QModelIndex&)> pick)
      : QObject(list), list_(list), search_(search), pick_(std::move(pick)) {
    list->installEventFilter(this);
    if (search) search->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == search_ && e->type() == QEvent::KeyPress) return searchKey(static_cast<QKeyEvent*>(e));
    if (watched != list_) return false;
    // Only a list without a current row gets the first one, so focus that comes back keeps its
    // place. The event is not consumed, and the view still handles the focus itself.
    if (e->type() == QEvent::FocusIn && list_->model() && !list_->currentIndex().isValid() &&
        list_->model()->rowCount() > 0)
      list_->setCurrentIndex(list_->model()->index(0, 0));
    if (e->type() != QEvent::KeyPress) return false;
    const auto* k = static_cast<QKeyEvent*>(e);
    // Enter on the number pad carries the keypad modifier, so that one is let through;
    // combinations with Ctrl, Shift or Alt are left to the view.
    if (k->modifiers() & ~Qt::KeypadModifier) return false;
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter && k->key() != Qt::Key_Space) return false;
    // A held key is consumed but picks only once; otherwise its repeats would tick and untick the
    // same party in multiple choice.
    if (!k->isAutoRepeat() && list_->currentIndex().isValid()) pick_(list_->currentIndex());
    return true;
  }

 private:
  // Returns true for the keys it takes over, even when the list is empty, so that they do not
  // reach the field. Everything else, typing included, goes on to the field.
  bool searchKey(const QKeyEvent* k) {
    if (k->modifiers() & ~Qt::KeypadModifier) return false;
    const int rows = list_->model() ? list_->model()->rowCount() : 0;
    const QModelIndex at = list_->currentIndex();
    switch (k->key()) {
      case Qt::Key_Down:
      case Qt::Key_Up: {
        if (rows == 0) return true;
        // The first arrow press without a current row lands on row 0, whichever arrow it is. After
        // that the row stops at the ends: with 5 rows, Down on row 4 stays on 4 and Up on row 0
        // stays on 0.
        const int row = !at.isValid() ? 0 : std::clamp(at.row() + (k->key() == Qt::Key_Down ? 1 : -1), 0, rows - 1);
        list_->setCurrentIndex(list_->model()->index(row, 0));
        list_->scrollTo(list_->currentIndex());
        return true;
      }
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (rows == 0 || k->isAutoRepeat()) return true;
        // A new search brings a new model and so clears the current row; typing a name and
        // pressing Enter then picks the first match.
        pick_(at.isValid() ? at : list_->model()->index(0, 0));
        return true;
      default: return false;
    }
  }

  QListView* list_;
  // Held as a QObject: the filter still sees the field's events while it is destroyed,
  // when a pointer of the derived type may no longer be read.
  QPointer<QObject> search_;
  std::function<void(const QModelIndex&)> pick_;
};

}  // namespace

// Turns the picker's kind into the kind the create form is opened with. Any kind other than the
// two tested here gives a customer.
QString partyKindToCreate(const QString& pickerKind) {
  if (pickerKind == u"guarantor") return QStringLiteral("guarantor");
  // A supplier picker makes a supplier: the caller goes on to supplier screens.
  if (pickerKind == u"supplier") return QStringLiteral("supplier");
  return QStringLiteral("customer");
}

namespace {
// The create row's avatar: the parties' 44-point circle holding a "+".
QPixmap plusAvatar(qreal dpr) {
  // The pixmap is sized in device pixels but painted in points: at a ratio of 2 it has 88 by 88
  // pixels, while the drawing below still uses 44. The 24-point icon is centred by the 10 points
  // on each side.
  QPixmap pm(QSize(44, 44) * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(sky().fill);
  p.drawEllipse(QRectF(0, 0, 44, 44));
  IconRegistry::paint(&p, QRectF(10, 10, 24, 24), QStringLiteral("round/add"), 24, sky().brand);
  return pm;
}

// "recent" has no test of its own and takes the last line. A key added to sortKeys needs a case
// both here and in partySortLabel, or it would look like "recent".
QString partySortIcon(const QString& key) {
  if (key == u"overdue") return QStringLiteral("outlined/warning_amber");
  if (key == u"az") return QStringLiteral("outlined/sort_by_alpha");
  if (key == u"khatas") return QStringLiteral("outlined/book");
  return QStringLiteral("outlined/schedule");
}
}  // namespace

QString partySortLabel(const QString& key) {
  const Strings& s = currentStrings();
  if (key == u"overdue") return s[Txt::mostOverdueFirst];
  if (key == u"az") return s[Txt::nameAToZDash];
  if (key == u"khatas") return s[Txt::mostKhatas];
  return s[Txt::recentlyActive];
}

// Builds the widgets from the rights as they stand now, then attaches the watchers, and runs the
// first query last.
RichPartyPicker::RichPartyPicker(ProviderContainer& container, Settings settings, QWidget* parent)
    : QWidget(parent), container_(&container), settings_(std::move(settings)), picked_(settings_.initiallyPicked) {
  setObjectName(QStringLiteral("richPartyPicker"));
  // Each id may stand only once, because the save button shows the length of this list as the
  // number of picked parties.
  picked_.removeDuplicates();
  // Read before the delegate is made, since the delegate takes its own copy.
  currency_ = businessCurrency();
  const Strings& s = currentStrings();
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 12, 16, 12);
  col->setSpacing(10);
  title_ = new QLabel(title(), this);
  title_->setObjectName(QStringLiteral("partyPickerTitle"));
  title_->setFont(fontPx(16, 800));
  col->addWidget(title_);
  // A name typed in Urdu script turns the search right-aligned, in Nastaliq.
  field_ = new AutoField(this);
  field_->setObjectName(QStringLiteral("partyPickerSearch"));
  field_->setPlaceholderText(s[Txt::searchNamePhoneBill]);
  field_->setClearButtonEnabled(true);
  // The search mark in front of the typing.
  field_->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 18, sky().muted, devicePixelRatioF())),
                    QLineEdit::LeadingPosition)
      ->setObjectName(QStringLiteral("searchMark"));
  col->addWidget(field_);
  auto* chips = new QHBoxLayout;
  chips->setSpacing(8);
  sortChip_ = chip(partySortLabel(sort_), this);
  sortChip_->setObjectName(QStringLiteral("partyPickerSort"));
  sortChip_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/swap_vert"), 18, sky().ink, devicePixelRatioF())));
  sortChip_->setIconSize(QSize(18, 18));
  settledChip_ = chip(s[Txt::hideSettledRs0], this);
  settledChip_->setObjectName(QStringLiteral("partyPickerHideSettled"));
  settledChip_->setCheckable(true);
  chips->addWidget(sortChip_);
  chips->addWidget(settledChip_);
  chips->addStretch(1);
  col->addLayout(chips);
  // A list row like the parties below it: a "+" in the place of their avatars.
  createRow_ = new QPushButton(s[Txt::createNew], this);
  createRow_->setObjectName(QStringLiteral("partyPickerCreate"));
  createRow_->setProperty("qirvaneButton", QStringLiteral("text"));
  createRow_->setAutoDefault(false);
  createRow_->setIcon(QIcon(plusAvatar(devicePixelRatioF())));
  createRow_->setIconSize(QSize(44, 44));
  createRow_->setMinimumHeight(56);
  alignButtonTextLeft(createRow_, 22);
  createRow_->setVisible(showsCreateRow());
  col->addWidget(createRow_);
  list_ = new QListView(this);
  list_->setObjectName(QStringLiteral("partyPickerList"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setMouseTracking(true);
  list_->setUniformItemSizes(true);
  const ControlAccessSeam& access = container.read(controlAccessSeamProvider);
  list_->setItemDelegate(new PartyRowDelegate(settings_.multiple, access.allows(QStringLiteral("view_balances")),
                                              access.allows(QStringLiteral("view_customer_contact")), currency_, &search_,
                                              list_));
  // The list and the empty text have the same stretch and render shows only one of them, so the
  // save button below stays where it is when one replaces the other.
  col->addWidget(list_, 1);
  empty_ = new QLabel(s[Txt::noCustomersYet], this);
  empty_->setObjectName(QStringLiteral("partyPickerEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  QPalette ep = empty_->palette();
  ep.setColor(QPalette::WindowText, sky().muted);
  empty_->setPalette(ep);
  empty_->hide();
  col->addWidget(empty_, 1);
  // In single choice saveButton_ is never created, which is why render tests it before use.
  if (settings_.multiple) {
    saveButton_ = new QPushButton(this);
    saveButton_->setObjectName(QStringLiteral("partyPickerSave"));
    saveButton_->setProperty("qirvaneButton", QStringLiteral("filled"));
    saveButton_->setAutoDefault(false);
    col->addWidget(saveButton_);
    connect(saveButton_, &QPushButton::clicked, this, &RichPartyPicker::save);
  }
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& t) { setSearch(t); });
  connect(settledChip_, &QPushButton::toggled, this, [this](bool on) { setHideSettled(on); });
  connect(sortChip_, &QPushButton::clicked, this, &RichPartyPicker::pickSort);
  connect(createRow_, &QPushButton::clicked, this, &RichPartyPicker::createNew);
  // The model is looked up at the time of the click, because requery replaces it; the lambda must
  // not capture the model itself.
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
    if (model_ && i.isValid()) choose(model_->rowAt(i.row()).party.id());
  });
  new PartyListKeys(list_, field_, [this](const QModelIndex& i) {
    if (model_ && i.isValid()) choose(model_->rowAt(i.row()).party.id());
  });
  new PartyPeekClicks(list_, [this](const QModelIndex& i) {
    if (!model_ || !container_) return;
    spawn(showCustomerQuickView(this, *container_, model_->rowAt(i.row()).party, currency_), this,
          QStringLiteral("party quick view"));
  });
  // The starting value that applyRights compares with. It has to be set before the first requery,
  // which passes it to the query.
  assigned_ = access.assignedFilter();
  // A language changed while the picker is open shows in all its texts.
  container.listen(stringsProvider, this, [this](AppStrings&) {
    const Strings& now = currentStrings();
    title_->setText(title());
    field_->setPlaceholderText(now[Txt::searchNamePhoneBill]);
    sortChip_->setText(partySortLabel(sort_));
    settledChip_->setText(now[Txt::hideSettledRs0]);
    createRow_->setText(now[Txt::createNew]);
    empty_->setText(now[Txt::noCustomersYet]);
    // Also renews the save button, whose text joins a translated word with the count, and repaints
    // the rows.
    render();
  });
  // Rights and the member filter are watched: given or taken while the picker is open,
  // the create row, the amounts, the phones and the rows follow at once.
  try {
    // The values handed to these listeners are not used: applyRights reads all the rights again,
    // so it makes no difference which of them changed.
    for (const char* key : {"add_customer", "view_balances", "view_customer_contact"})
      container.listen(hasPermProvider(QString::fromLatin1(key)), this, [this](bool&) { applyRights(); });
    container.listen(assignedFilterUserIdProvider, this, [this](std::optional<QString>&) { applyRights(); });
    // The shop's row: a currency changed while the picker is open shows on every amount.
    container.listen(businessesProvider, this, [this](AsyncCell<QList<db::Business>>&) { followCurrency(); });
  } catch (const std::exception&) {
    // Without an account database there are no rights to follow.
  }
  // Comes last because the query needs assigned_, and render touches the list, the empty text and
  // the save button.
  requery();
}

void RichPartyPicker::applyRights() {
  if (!container_) return;
  const ControlAccessSeam& access = container_->read(controlAccessSeamProvider);
  createRow_->setVisible(showsCreateRow());
  static_cast<PartyRowDelegate*>(list_->itemDelegate())
      ->setRights(access.allows(QStringLiteral("view_balances")), access.allows(QStringLiteral("view_customer_contact")));
  const std::optional<QString> assigned = access.assignedFilter();
  // Only the member filter changes which parties belong in the list, so only it costs a new query;
  // the other rights change how rows are drawn, and a repaint is enough.
  if (assigned != assigned_) {
    assigned_ = assigned;
    requery();
    return;
  }
  list_->viewport()->update();
}

// Falls back to "PKR" when the container is gone, the business has no row or its currency is
// empty, so amounts are never painted with an empty currency code.
QString RichPartyPicker::businessCurrency() const {
  if (!container_) return QStringLiteral("PKR");
  const QString currency =
      query::scalarOpt<QString>(container_->read(dbProvider).connection(),
                                QStringLiteral("SELECT currency FROM businesses WHERE id = ?"), settings_.businessId)
          .value_or(QString());
  return currency.isEmpty() ? QStringLiteral("PKR") : currency;
}

void RichPartyPicker::followCurrency() {
  const QString currency = businessCurrency();
  // The listener fires for any change to the businesses, such as another field or another shop, so
  // an unchanged currency ends here without a repaint.
  if (currency == currency_) return;
  currency_ = currency;
  static_cast<PartyRowDelegate*>(list_->itemDelegate())->setCurrency(currency_);
  list_->viewport()->update();
}

RichPartyPicker::~RichPartyPicker() = default;

// Asks for 85% of the window's height but at least 360: a window of 1000 gives 850, while one of
// 400 would give 340 and is raised to 360. A picker that is its own window has nothing to measure
// and uses 600.
QSize RichPartyPicker::sizeHint() const {
  const QWidget* top = window();
  const int h = top && top != this ? int(top->height() * 0.85) : 600;
  return QSize(420, std::max(360, h));
}

QString RichPartyPicker::title() const {
  const Strings& s = currentStrings();
  // The guarantor title appears in single choice only; multiple choice has the customer title
  // whatever the kind.
  return !settings_.multiple && settings_.kind == u"guarantor" ? s[Txt::selectGuarantors] : s[Txt::selectCustomer];
}

// The one test for offering a new party, used for the row's visibility and again by createNew.
// Multiple choice never offers it, even if createAllowed is set.
bool RichPartyPicker::showsCreateRow() const {
  return !settings_.multiple && settings_.createAllowed && container_ &&
         container_->read(controlAccessSeamProvider).allows(QStringLiteral("add_customer"));
}

// An unknown key leaves the order as it is, and the current key does not start a new query.
void RichPartyPicker::setSortKey(const QString& key) {
  if (!sortKeys().contains(key) || key == sort_) return;
  sort_ = key;
  sortChip_->setText(partySortLabel(sort_));
  requery();
}

void RichPartyPicker::setHideSettled(bool on) {
  // Setting the chip below fires its toggled signal, which calls this method again; the value was
  // stored first, so that second call stops here and the query runs once.
  if (on == hideSettled_) return;
  hideSettled_ = on;
  settledChip_->setChecked(on);
  requery();
}

void RichPartyPicker::setSearch(const QString& text) {
  // Spaces at the ends do not count: going from "ali" to "ali " starts no new query.
  const QString trimmed = text.trimmed();
  if (trimmed == search_) return;
  search_ = trimmed;
  requery();
}

// Replaces the query and the model as a whole. The setters store their new value first and then
// call this, since everything the query depends on is read here.
void RichPartyPicker::requery() {
  if (!container_) return;  // the boot closed: the rows shown stay until the picker goes
  AppDb& db = container_->read(dbProvider);
  // Guarantors are searched under the list kind "person"; the other kinds are passed on as they
  // are.
  const QString listKind = settings_.kind == u"guarantor" ? QStringLiteral("person") : settings_.kind;
  HomeListOptions options;
  options.sort = sort_;
  options.hideSettled = hideSettled_;
  options.assignedToUserId = assigned_;
  // The excluded parties are dropped from each result, after the limit.
  const QSet<QString> excluded = settings_.excludedIds;
  AppDb* dbp = &db;
  const QString businessId = settings_.businessId, search = search_;
  // The function holds copies of the search, options and exclusions and reads nothing from the
  // picker, so a changed value takes effect only through another requery. The database is held as
  // a plain pointer and must outlive the watch.
  auto filtered = std::make_shared<Watch<QList<PartyListItem>>>(db, [dbp, businessId, listKind, search, options, excluded] {
    QList<PartyListItem> rows = Phase1Queries(*dbp).homeList(businessId, listKind, kPickerLimit, search, options);
    if (!excluded.isEmpty())
      rows.removeIf([&excluded](const PartyListItem& r) { return excluded.contains(r.party.id()); });
    return rows;
  });
  // Deleting the old model also ends its connections, so it can no longer call render. On the
  // first call the pointer is null and the delete does nothing.
  delete model_;
  model_ = new WatchedListModel<PartyListItem>(
      filtered, [](const PartyListItem& r) { return r.party.id(); },
      [this](const PartyListItem& r, int role) -> QVariant {
        if (role == Qt::DisplayRole) return r.party.name();
        // Hands out the address of the row itself, not of a copy, because the delegate reads it
        // after this function has returned.
        if (role == kPartyRole) return QVariant::fromValue(static_cast<const void*>(&r));
        // Answered from picked_ on every paint, so a tick needs only a repaint and no change to
        // the model. It also means that ticks survive a requery.
        if (role == kPickedRole) return picked_.contains(r.party.id());
        return {};
      },
      this);
  list_->setModel(model_);
  // These three signals cover the ways the number of rows can change, and with it the choice
  // between list and empty text.
  connect(model_, &QAbstractItemModel::modelReset, this, &RichPartyPicker::render);
  connect(model_, &QAbstractItemModel::rowsInserted, this, &RichPartyPicker::render);
  connect(model_, &QAbstractItemModel::rowsRemoved, this, &RichPartyPicker::render);
  gotResult_ = true;
  render();
}

// Before a first result, gotResult_ is false and an empty list stays visible, so the empty text
// does not show too early.
void RichPartyPicker::render() {
  const bool none = gotResult_ && model_ && model_->rowCount() == 0;
  list_->setVisible(!none);
  empty_->setVisible(none);
  if (saveButton_) saveButton_->setText(currentStrings()[Txt::save] + QStringLiteral(" (%1)").arg(picked_.size()));
  list_->viewport()->update();
}

QStringList RichPartyPicker::shownIds() const {
  QStringList out;
  if (!model_) return out;
  for (const auto& r : model_->rows()) out << r.party.id();
  return out;
}

// isHidden() reflects the label's own setting. isVisible() would be false for as long as the
// picker itself is not on screen.
bool RichPartyPicker::showsEmptyText() const { return !empty_->isHidden(); }

// Ids keep the order of picking: with A and B picked, toggling A leaves B, and toggling it again
// gives B, A. Parties that the current search leaves out stay picked.
void RichPartyPicker::toggle(const QString& partyId) {
  if (picked_.contains(partyId)) picked_.removeAll(partyId);
  else picked_ << partyId;
  render();
}

// In single choice the sheet closes with a string, in multiple choice save closes it with a string
// list; the functions that await the result read it back by those types.
void RichPartyPicker::choose(const QString& partyId) {
  if (settings_.multiple) return toggle(partyId);
  closeWith(partyId);
}

void RichPartyPicker::save() {
  if (settings_.multiple) closeWith(picked_);
}

void RichPartyPicker::closeWith(QVariant value) {
  // A picker that is not inside a navigation stack has nothing to close, and the value is dropped.
  if (NavStack* nav = NavStack::of(this)) nav->pop(value);
}

namespace {
// The picker may be destroyed while the sheet is open, so it is held as a QPointer and tested
// again after the wait. The current key is copied beforehand for the same reason.
QCoro::Task<> pickSortSheet(QPointer<RichPartyPicker> picker) {
  if (!picker) co_return;
  const QString current = picker->sortKey();
  SheetOptions options;
  options.intent = SheetIntent::picker;
  options.showDragHandle = true;
  auto sheet = showAppSheet(
      picker,
      [current] {
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("partySortSheet"));
        auto* l = new QVBoxLayout(w);
        for (const QString& key : sortKeys()) {
          // A row: the order's icon, its label and, on the current order, a check.
          auto* b = new QPushButton(partySortLabel(key), w);
          b->setObjectName(QStringLiteral("sort_") + key);
          b->setProperty("qirvaneButton", QStringLiteral("text"));
          b->setProperty("iconName", partySortIcon(key));
          b->setIcon(QIcon(IconRegistry::pixmap(partySortIcon(key), 20, sky().muted, w->devicePixelRatioF())));
          b->setIconSize(QSize(20, 20));
          b->setMinimumHeight(48);
          alignButtonTextLeft(b, 12);
          if (key == current) {
            auto* line = new QHBoxLayout(b);
            line->setContentsMargins(0, 0, 12, 0);
            line->addStretch(1);
            auto* check = new QLabel(b);
            check->setObjectName(QStringLiteral("sortCurrent"));
            // The label lies on top of the button; without this attribute a click on the check
            // mark would not reach it.
            check->setAttribute(Qt::WA_TransparentForMouseEvents);
            check->setPixmap(IconRegistry::pixmap(QStringLiteral("round/check"), 20, sky().primary, w->devicePixelRatioF()));
            line->addWidget(check);
          }
          QObject::connect(b, &QPushButton::clicked, w, [w, key] {
            if (NavStack* nav = NavStack::of(w)) nav->pop(key);
          });
          l->addWidget(b);
        }
        // A current order (the one in force first) the arrows move and Enter picks.
        const auto rows = [w] {
          // Found by object name on each call, so the "sort_" prefix must match the names given
          // above. The rows come in the order of sortKeys, which makes a row number an index into
          // that list.
          QList<QWidget*> out;
          for (const QString& key : sortKeys())
            if (auto* b = w->findChild<QPushButton*>(QStringLiteral("sort_") + key)) out << b;
          return out;
        };
        auto* keys = new ListSheetKeys(w, nullptr, rows, [rows](int row) {
          // value() gives null for a row outside the list, and then nothing is clicked. A real
          // click lets keys and mouse close the sheet in the same way.
          if (auto* b = qobject_cast<QPushButton*>(rows().value(row))) b->click();
        });
        // indexOf gives -1 for a key that is not in the list; the first row is then current.
        keys->setCurrent(std::max(0, int(sortKeys().indexOf(current))));
        return w;
      },
      options);
  const NavResult r = co_await sheet;
  // A cancelled sheet leaves the order unchanged.
  if (picker && !r.cancelled && r.value) picker->setSortKey(r.value->toString());
}
}  // namespace

void RichPartyPicker::pickSort() { spawn(pickSortSheet(QPointer<RichPartyPicker>(this)), this, QStringLiteral("party sort")); }

// Opens the create form over the picker and, once a party has been made, closes the picker with
// its id, just as if its row had been chosen. The picker and its container are tested again after
// the wait, since either may be gone by then.
QCoro::Task<> createPartyFromPicker(QPointer<RichPartyPicker> picker) {
  if (!picker || !picker->container_) co_return;
  const PartyCreateSeam seam = picker->container_->read(partyCreateSeamProvider);
  if (!seam.openForm) co_return;
  auto form = seam.openForm(picker, partyKindToCreate(picker->settings_.kind));
  const std::optional<QString> id = co_await form;
  if (!picker || !id || !picker->container_) co_return;
  AppDb& db = picker->container_->read(dbProvider);
  // The id is looked up before it is handed on: if the form returns one the database does not
  // hold, the picker stays open.
  if (!Phase1Queries(db).getParty(*id)) co_return;
  picker->closeWith(*id);
}

void RichPartyPicker::createNew() {
  // The rights are asked again at the call, because the method can also be reached without the
  // visible row.
  if (!showsCreateRow()) return;
  spawn(createPartyFromPicker(QPointer<RichPartyPicker>(this)), this, QStringLiteral("party from picker"));
}

namespace {
QCoro::Task<NavResult> openPicker(QWidget* context, ProviderContainer& container, RichPartyPicker::Settings settings) {
  SheetOptions options;
  options.intent = SheetIntent::picker;
  options.showDragHandle = true;
  QPointer<ProviderContainer> c = &container;
  // The sheet builds its content through this function, so the container is held as a QPointer; if
  // it is gone by then, an empty widget takes the picker's place. The settings are copied into it.
  auto sheet = showAppSheet(
      context, [c, settings]() -> QWidget* { return c ? new RichPartyPicker(*c, settings) : new QWidget; }, options);
  NavResult r = co_await sheet;
  co_return r;
}
}  // namespace

QCoro::Task<std::optional<db::Party>> showRichPartyPickerSingle(QWidget* context, ProviderContainer& container,
                                                                QString businessId, QString kind,
                                                                QSet<QString> excludeIds) {
  RichPartyPicker::Settings settings;
  settings.businessId = businessId;
  settings.kind = kind;
  settings.excludedIds = excludeIds;
  // Made before the sheet opens and asked after it closes, so that a result whose basis has fallen
  // away meanwhile is dropped.
  const PickerBasis basis(context, container);
  auto opening = openPicker(context, container, settings);
  const NavResult r = co_await opening;
  if (r.cancelled || !r.value || !basis.stands()) co_return std::nullopt;
  // The sheet returns only an id; the party is read afresh, so the caller gets it as stored at
  // closing and not as the list showed it.
  co_return Phase1Queries(basis.boot()->read(dbProvider)).getParty(r.value->toString());
}

QCoro::Task<std::optional<db::Party>> showPartyPicker(QWidget* context, ProviderContainer& container, QString businessId,
                                                      QString kind, QSet<QString> excludeIds) {
  auto picking = showRichPartyPickerSingle(context, container, businessId, kind, excludeIds);
  std::optional<db::Party> p = co_await picking;
  co_return p;
}

// Saving with nothing ticked returns an empty list, while cancelling returns nullopt; callers must
// keep the two apart, since the first clears a selection and the second leaves it as it was.
QCoro::Task<std::optional<QStringList>> showRichPartyPickerMulti(QWidget* context, ProviderContainer& container,
                                                                 QString businessId, QStringList picked) {
  RichPartyPicker::Settings settings;
  settings.businessId = businessId;
  settings.multiple = true;
  settings.initiallyPicked = picked;
  settings.createAllowed = false;
  const PickerBasis basis(context, container);
  auto opening = openPicker(context, container, settings);
  const NavResult r = co_await opening;
  if (r.cancelled || !r.value || !basis.stands()) co_return std::nullopt;
  co_return r.value->toStringList();
}

}  // namespace qirvane
