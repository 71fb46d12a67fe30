/*
 * Shows a sheet for picking one person from two sources, the parties of a business and the loan
 * people, merged into one list sorted by name. The sources arrive separately: requery watches the
 * parties for the current search, a listener fills the loan people, and both end in rebuild, which
 * merges them through anyPersonRows and makes the row widgets again. A tap, a key or a newly
 * created party pops the sheet with a map, which showAnyPersonPicker turns back into an
 * AnyPersonPick. Row widgets and rows_ share one order, so an index names the same person in both.
 */
#include "features/common/people/any_person_picker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/text/auto_text.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/account/control_seams.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/list_sheet_keys.h"
#include "features/common/kit/list_tiles.h"
#include "features/common/kit/language_follow.h"
#include "features/common/money/loan_providers.h"
#include "features/common/people/customer_quick_view.h"

namespace qirvane {

namespace {
// Caps the parties asked for in one query; loan people are not counted in it.
constexpr int kAnyPersonLimit = 500;

// A loan person's row: avatar, bold name, "Loan person" and the phone in one muted line,
// and the eye to his details. A click elsewhere on the row picks him.
class LoanPersonRow : public QWidget {
 public:
  LoanPersonRow(const AnyPersonRow& row, std::function<void()> onTap, std::function<void()> onDetails, QWidget* parent)
      : QWidget(parent), onTap_(std::move(onTap)) {
    const SkyTokens& t = sky();
    setObjectName(QStringLiteral("anyPersonLoan_") + row.pick.id);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(64);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(14, 8, 6, 8);
    l->setSpacing(12);
    l->addWidget(new AvatarCircle(row.pick.name, 22, row.loan ? row.loan->photoUrl() : std::nullopt, this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The name and the line under it each on one line, a long one ending in an ellipsis.
    QFont nf = font();
    nf.setPixelSize(17);
    nf.setWeight(QFont::Bold);
    auto* name = new AutoText(controls::labelContent(row.pick.name, nf, t.ink), this);
    name->setObjectName(QStringLiteral("anyPersonLoanName"));
    QString second = row.pick.kindWord;
    if (row.pick.phone) second += QStringLiteral(" \u00B7 ") + *row.pick.phone;
    auto* sub = new AutoText(controls::labelContent(second, font(), t.muted), this);
    sub->setObjectName(QStringLiteral("anyPersonLoanSub"));
    // The kind word follows a change of language (a phone behind it stays as it is).
    if (!row.pick.phone) kit::followShownText(sub);
    texts->addWidget(name);
    texts->addWidget(sub);
    l->addLayout(texts, 1);
    // The eye is a button that handles its own clicks, so pressing it does not also reach the
    // row's mouseReleaseEvent and pick the person.
    auto* eye = new QToolButton(this);
    eye->setObjectName(QStringLiteral("anyPersonLoanDetails"));
    eye->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/visibility"), 20, t.muted)));
    eye->setIconSize(QSize(20, 20));
    eye->setAutoRaise(true);
    kit::followLanguage(eye, [eye] {
      eye->setToolTip(currentStrings()[Txt::details]);
      eye->setAccessibleName(currentStrings()[Txt::details]);
    });
    connect(eye, &QToolButton::clicked, this, [onDetails = std::move(onDetails)] {
      if (onDetails) onDetails();
    });
    l->addWidget(eye);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Acts on release inside the row, so pressing and then dragging away picks nobody.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
};
// "Create new" as a row of the list: a plus in a tinted round avatar where the people
// have theirs, and the words in bold as a person's name. One button, so keys and clicks press it.
QPushButton* createNewRow(const QString& text, QWidget* parent) {
  const SkyTokens& t = sky();
  auto* b = new QPushButton(parent);
  b->setObjectName(QStringLiteral("anyPersonCreate"));
  b->setAccessibleName(text);
  b->setCursor(Qt::PointingHandCursor);
  b->setMinimumHeight(64);
  QColor hover = t.accent;
  hover.setAlphaF(0.08);
  b->setStyleSheet(QStringLiteral("QPushButton#anyPersonCreate { background: transparent; border: none; border-radius: 12px; }"
                                  " QPushButton#anyPersonCreate:hover, QPushButton#anyPersonCreate:focus { background: %1; }")
                       .arg(hover.name(QColor::HexArgb)));
  auto* l = new QHBoxLayout(b);
  l->setContentsMargins(14, 8, 6, 8);
  l->setSpacing(12);
  const qreal dpr = b->devicePixelRatioF();
  // The pixmap is made in device pixels but drawn in logical ones: at a ratio of 2 it is 88 by 88
  // pixels and still painted as 44 by 44, which keeps the circle sharp.
  QPixmap avatar(QSize(44, 44) * dpr);
  avatar.setDevicePixelRatio(dpr);
  avatar.fill(Qt::transparent);
  {
    // The painter lives in its own block so that it has finished before the pixmap is handed to
    // the label.
    QPainter p(&avatar);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = t.accent;
    fill.setAlphaF(0.14);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(0, 0, 44, 44));
    // An icon of 22 in a circle of 44 is centred at (44 - 22) / 2 = 11.
    p.drawPixmap(QPointF(11, 11), IconRegistry::pixmap(QStringLiteral("round/add"), 22, t.accent, dpr));
  }
  auto* plus = new QLabel(b);
  plus->setObjectName(QStringLiteral("anyPersonCreateAvatar"));
  plus->setPixmap(avatar);
  plus->setFixedSize(44, 44);
  // The labels let the mouse through; otherwise they would cover the button and take part of its
  // hover and clicks.
  plus->setAttribute(Qt::WA_TransparentForMouseEvents);
  l->addWidget(plus);
  QFont nf = b->font();
  nf.setPixelSize(17);
  nf.setWeight(QFont::Bold);
  auto* words = new QLabel(text, b);
  words->setObjectName(QStringLiteral("anyPersonCreateText"));
  words->setFont(nf);
  words->setAttribute(Qt::WA_TransparentForMouseEvents);
  l->addWidget(words, 1);
  return b;
}
}  // namespace

// Every kind other than supplier and guarantor is called a customer.
QString anyPersonKindWord(const QString& kind) {
  const Strings& s = currentStrings();
  if (kind == u"supplier") return keyedText(s, "siSupplier", "Supplier");
  if (kind == u"guarantor") return keyedText(s, "loanGuarantor", "Guarantor");
  return keyedText(s, "custCustomer", "Customer");
}

QList<AnyPersonRow> anyPersonRows(const std::optional<QList<PartyListItem>>& parties,
                                  const QList<db::LoanPerson>& loanPeople, const std::optional<QSet<QString>>& liveTwins,
                                  const QSet<QString>& excludeIds, const QString& search) {
  QList<AnyPersonRow> out;
  const QString q = search.trimmed();
  // No value means the parties have not arrived yet; the loan people are then listed alone.
  if (parties)
    for (const auto& item : *parties) {
      const auto& p = item.party;
      if (excludeIds.contains(p.id())) continue;
      // A party's phone is carried only during a search, as the number that matched it. The name
      // is stored in lower case beside the pick so that sorting ignores case.
      out.append({{p.id(), p.kind(), anyPersonKindWord(p.kind()), p.name(), q.isEmpty() ? std::nullopt : item.matchedPhone},
                  p.name().toLower(),
                  item,
                  std::nullopt});
    }
  const Strings& s = currentStrings();
  for (const auto& lp : filterLoanPeople(loanPeople, q)) {
    // A loan person linked to a live party would appear twice, so only the party's row stays. If
    // that party is deleted, its id is not among the live twins and the loan person shows again.
    // While the twins are still unknown, every linked person is held back.
    if (lp.partyId() && !lp.partyId()->isEmpty() && (!liveTwins || liveTwins->contains(*lp.partyId()))) continue;
    if (excludeIds.contains(lp.id())) continue;
    const QString phone = lp.phone().value_or(QString()).trimmed();
    out.append({{lp.id(), QStringLiteral("loan"), keyedText(s, "loanOne", "Loan person"), lp.name(),
                 phone.isEmpty() ? std::nullopt : std::optional<QString>(phone)},
                lp.name().toLower(),
                std::nullopt,
                lp});
  }
  // The sort is stable, so with equal names the party stays ahead of the loan person, as they were
  // added.
  std::stable_sort(out.begin(), out.end(), [](const AnyPersonRow& a, const AnyPersonRow& b) { return a.sortKey < b.sortKey; });
  return out;
}

AnyPersonPicker::AnyPersonPicker(ProviderContainer& container, QString businessId, AnyPersonPickerOptions options,
                                 QWidget* parent)
    : QWidget(parent), container_(&container), businessId_(std::move(businessId)), options_(std::move(options)) {
  setObjectName(QStringLiteral("anyPersonPicker"));
  const Strings& s = *container.read(stringsProvider);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(16, 12, 16, 12);
  l->setSpacing(8);
  title_ = new QLabel(options_.title.value_or(keyedText(s, "loanPickAnyTitle", "Pick anybody")), this);
  title_->setObjectName(QStringLiteral("anyPersonTitle"));
  kit::followShownText(title_);
  QFont tf = title_->font();
  tf.setPixelSize(17);
  tf.setWeight(QFont::Bold);
  title_->setFont(tf);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("anyPersonSearch"));
  kit::setPlaceholderFollowing(field_, Txt::searchNamePhoneBill);
  field_->setMinimumHeight(44);
  field_->setClearButtonEnabled(true);
  connect(field_, &QLineEdit::textChanged, this, &AnyPersonPicker::setSearch);
  create_ = createNewRow(s[Txt::createNew], this);
  connect(create_, &QPushButton::clicked, this, &AnyPersonPicker::createNew);
  create_->setVisible(showsCreateRow());
  list_ = new QScrollArea(this);
  list_->setObjectName(QStringLiteral("anyPersonList"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setWidgetResizable(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The rows stand on the sheet's own background.
  list_->setAutoFillBackground(false);
  list_->viewport()->setAutoFillBackground(false);
  rowsBox_ = new QWidget(list_);
  rowsLayout_ = new QVBoxLayout(rowsBox_);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(0);
  // This stretch must stay the last item: it pushes the rows to the top, and rebuild counts on it
  // when clearing and inserting.
  rowsLayout_->addStretch(1);
  list_->setWidget(rowsBox_);
  rowsBox_->setAutoFillBackground(false);  // setWidget turns it on
  empty_ = new QLabel(s[Txt::noResults], this);
  empty_->setObjectName(QStringLiteral("anyPersonEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  QPalette ep = empty_->palette();
  ep.setColor(QPalette::WindowText, sky().muted);
  empty_->setPalette(ep);
  empty_->hide();
  l->addWidget(title_);
  l->addWidget(field_);
  l->addWidget(create_);
  l->addWidget(list_, 1);
  l->addWidget(empty_, 1);
  // Keys work by row index, so the widgets from rowWidgets must stand in the same order as rows_,
  // which choose reads.
  keys_ = new ListSheetKeys(this, field_, [this] { return rowWidgets(); }, [this](int row) { choose(row); });

  if (options_.includeLoanPeople)
    container.listen(
        loanPeopleProvider, this,
        [this](AsyncCell<QList<db::LoanPerson>>& cell) {
          // While the loan people are loading or could not be read, the list is taken as empty and
          // the parties still show.
          loanPeople_ = cell.value().valueOr({});
          // The live twins are read again only when the people's links change.
          QStringList linked;
          for (const auto& p : loanPeople_)
            if (p.partyId() && !p.partyId()->isEmpty() && !linked.contains(*p.partyId())) linked << *p.partyId();
          // Sorting makes the key depend on which parties are linked and not on the order of the
          // people, so a mere reordering does not read the parties again.
          linked.sort();
          const QString key = linked.join(QLatin1Char(','));
          // The second test matters when nobody is linked: the key is then empty, and without the
          // test the twins could stay unset. Once read they are a set, even an empty one.
          if (key != twinKey_ || !liveTwins_) {
            twinKey_ = key;
            QSet<QString> live;
            if (container_) {
              Phase1Queries q(container_->read(dbProvider));
              // A link to a missing or deleted party does not count as live, so that loan person
              // keeps a row.
              for (const auto& id : linked)
                if (const auto party = q.getParty(id); party && !party->deletedAt()) live.insert(id);
            }
            liveTwins_ = live;
          }
          rebuild();
        },
        true);
  // The right to add a party given or taken away while the sheet is open shows or
  // hides "Create new"; a staff member's assigned-only view reads the parties again.
  if (options_.createKind)
    container.listen(hasPermProvider(QStringLiteral("add_customer")), this,
                     [this](bool&) { create_->setVisible(showsCreateRow()); });
  container.listen(assignedFilterUserIdProvider, this, [this](std::optional<QString>&) { requery(); });
  // Starts the first party query once all the widgets that rebuild touches exist.
  requery();
}

QSize AnyPersonPicker::sizeHint() const {
  // Takes 85 percent of the window's height, so a window 800 high gives 680.
  const QWidget* w = window();
  return {420, w ? int(w->height() * 0.85) : 600};
}

bool AnyPersonPicker::showsCreateRow() const {
  // Both are needed: the caller must name a kind to create, and the user must hold the right to
  // add a customer.
  return options_.createKind.has_value() && container_ && container_->read(hasPermProvider(QStringLiteral("add_customer")));
}

// Waits for the parties before saying there are no results, so the message does not show while
// they are still loading.
bool AnyPersonPicker::showsNoResults() const { return parties_.has_value() && rows_.isEmpty(); }

void AnyPersonPicker::setSearch(const QString& text) {
  const QString t = text.trimmed();
  // Compares trimmed text, so a space typed at the end does not start the same query again.
  if (t == search_) return;
  search_ = t;
  requery();
}

void AnyPersonPicker::requery() {
  if (!container_) return;
  AppDb& db = container_->read(dbProvider);
  HomeListOptions o;
  o.sort = QStringLiteral("az");
  o.assignedToUserId = container_->read(assignedFilterUserIdProvider);
  auto watch = Phase1Queries(db).watchHomeList(businessId_, QStringLiteral("any"), kAnyPersonLimit, search_, o);
  // Stored before listening, because the callback accepts rows only from the watch held here.
  partyWatch_ = watch;
  QPointer<AnyPersonPicker> self(this);
  watch->listen(this, [self, w = watch.get()](const QList<PartyListItem>& rows) {
    // Drops rows from an older search that arrive late: after "a" is replaced by "al", the watch
    // for "a" is no longer the current one. The raw pointer w is only compared and never followed.
    if (!self || self->partyWatch_.get() != w) return;
    self->parties_ = rows;
    self->rebuild();
  });
}

void AnyPersonPicker::rebuild() {
  rows_ = anyPersonRows(parties_, loanPeople_, liveTwins_, options_.excludeIds, search_);
  // The rows are made again: the stretch at the end stays.
  while (rowsLayout_->count() > 1) {
    QLayoutItem* item = rowsLayout_->takeAt(0);
    if (QWidget* w = item->widget()) {
      // Hidden at once but deleted later, since a rebuild may start while one of these widgets is
      // still handling an event.
      w->hide();
      w->deleteLater();
    }
    // takeAt hands over the layout item, which has to be deleted here; the widget inside is a
    // separate object.
    delete item;
  }
  // Read once per rebuild and shared by all the party rows, which saves a query for each.
  const QString currency = container_ ? anyPersonCurrency() : QStringLiteral("PKR");
  QPointer<AnyPersonPicker> self(this);
  for (int i = 0; i < rows_.size(); ++i) {
    const AnyPersonRow& r = rows_[i];
    // The index stays right because the widgets are made anew each time rows_ is replaced, and
    // choose still checks its range.
    auto pick = [self, i] {
      if (self) self->choose(i);
    };
    QWidget* w = nullptr;
    if (r.party && container_) {
      // The callback gets its own copy of the party, since a reference into rows_ would dangle
      // after the next rebuild.
      const db::Party party = r.party->party;
      w = new PartyTile(*container_, *r.party, currency, pick, [self, party] {
        if (self) self->viewParty(party);
      }, search_, rowsBox_);
      w->setObjectName(QStringLiteral("anyPersonParty_") + party.id());
    } else {
      const QString id = r.pick.id;
      w = new LoanPersonRow(r, pick, [self, id] {
        if (self) self->viewLoanPerson(id);
      }, rowsBox_);
    }
    // Inserting at i keeps the widgets in the order of rows_ and ahead of the stretch.
    rowsLayout_->insertWidget(i, w);
  }
  // The message and the list take the same place, so exactly one of them is visible.
  empty_->setVisible(showsNoResults());
  list_->setVisible(!showsNoResults());
  if (keys_) keys_->rowsChanged();
}

QList<QWidget*> AnyPersonPicker::rowWidgets() const {
  QList<QWidget*> out;
  // The stretch has no widget and is skipped, so positions here match those in rows_.
  for (int i = 0; i < rowsLayout_->count(); ++i)
    if (QWidget* w = rowsLayout_->itemAt(i)->widget()) out << w;
  return out;
}

// Follows container_ without a check, so callers must test it first, as rebuild and viewParty do.
// A missing business or a blank currency gives PKR.
QString AnyPersonPicker::anyPersonCurrency() const {
  const auto business = Phase1Queries(container_->read(dbProvider)).getBusiness(businessId_);
  const QString code = business ? business->currency().trimmed() : QString();
  return code.isEmpty() ? QStringLiteral("PKR") : code;
}

void AnyPersonPicker::viewParty(const db::Party& party) {
  if (!container_) return;
  spawn(showCustomerQuickView(this, *container_, party, anyPersonCurrency()), this, QStringLiteral("any person quick view"));
}

// Opens the details without popping a result, so looking at a person does not pick him.
void AnyPersonPicker::viewLoanPerson(const QString& id) {
  AppRouter::instance().pushLocation(QStringLiteral("/loan/") + id + QStringLiteral("/details"));
}

namespace {
// The sheet's result travels as a QVariant, so the pick is flattened into a map. The keys must
// match those read in showAnyPersonPicker. A missing phone has no key at all, which keeps "no
// phone" apart from an empty one.
QVariant anyPersonPickValue(const AnyPersonPick& p) {
  QVariantMap m;
  m[QStringLiteral("id")] = p.id;
  m[QStringLiteral("kind")] = p.kind;
  m[QStringLiteral("kindWord")] = p.kindWord;
  m[QStringLiteral("name")] = p.name;
  if (p.phone) m[QStringLiteral("phone")] = *p.phone;
  return m;
}
}  // namespace

void AnyPersonPicker::choose(int index) {
  // Keys and taps both end here, so an index outside the current rows is ignored.
  if (index < 0 || index >= rows_.size()) return;
  if (NavStack* stack = NavStack::of(this)) stack->pop(anyPersonPickValue(rows_[index].pick));
}

void AnyPersonPicker::createNew() {
  if (!container_ || !options_.createKind) return;
  const PartyCreateSeam seam = container_->read(partyCreateSeamProvider);
  // Without a bound form there is nothing to open, and the tap does nothing.
  if (!seam.bound()) return;
  // The values are passed as parameters and not captured: a coroutine keeps copies of its
  // parameters, but a lambda's captures are gone once the temporary lambda is, which happens while
  // the form is still open.
  spawn([](QPointer<AnyPersonPicker> self, PartyCreateSeam seam, QString kind) -> QCoro::Task<> {
    auto opening = seam.openForm(self, kind);
    const std::optional<QString> id = co_await opening;
    // The form may stay open for long. By the time it closes the picker may be gone, or the user
    // may have cancelled, which gives no id.
    if (!self || !id || !self->container_) co_return;
    Phase1Queries q(self->container_->read(dbProvider));
    // The form returns only an id, so the party and its first phone are read back to build the
    // same pick a tap would give.
    const auto party = q.getParty(*id);
    if (!party) co_return;
    const auto phones = q.phonesOfParty(*id);
    const AnyPersonPick pick{party->id(), party->kind(), anyPersonKindWord(party->kind()), party->name(),
                             phones.isEmpty() ? std::nullopt : std::optional<QString>(phones.first().phone())};
    if (NavStack* stack = NavStack::of(self)) stack->pop(anyPersonPickValue(pick));
  }(this, seam, *options_.createKind), this, QStringLiteral("any person create"));
}

QCoro::Task<std::optional<AnyPersonPick>> showAnyPersonPicker(QWidget* context, ProviderContainer& container,
                                                              QString businessId, AnyPersonPickerOptions options) {
  QPointer<ProviderContainer> c(&container);
  // The builder owns copies of the id and the options, so it does not depend on this coroutine's
  // own variables.
  SheetBuilder build = [c, businessId, options]() -> QWidget* { return new AnyPersonPicker(*c, businessId, options); };
  SheetOptions o;
  o.intent = SheetIntent::picker;
  o.showDragHandle = true;
  auto shown = showAppSheet(context, build, o);
  const NavResult r = co_await shown;
  // Closing the sheet without a choice leaves no map, and the caller gets no pick.
  if (!r.value || r.value->typeId() != QMetaType::QVariantMap) co_return std::nullopt;
  const QVariantMap m = r.value->toMap();
  AnyPersonPick pick;
  pick.id = m.value(QStringLiteral("id")).toString();
  pick.kind = m.value(QStringLiteral("kind")).toString();
  pick.kindWord = m.value(QStringLiteral("kindWord")).toString();
  pick.name = m.value(QStringLiteral("name")).toString();
  if (m.contains(QStringLiteral("phone"))) pick.phone = m.value(QStringLiteral("phone")).toString();
  co_return pick;
}

}  // namespace qirvane
