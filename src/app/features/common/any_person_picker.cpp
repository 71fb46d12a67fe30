/*
 * Merges the parties of a business and the loan people into one searchable list and hands the
 * chosen person back to whoever opened the sheet. Typing goes through setSearch to requery, which
 * replaces the party watch, while the loan people arrive from their own provider. Both paths end
 * in rebuild, which recomputes rows_ from the stored results. A click on a row and a finished
 * create form both pop the navigation stack with a QVariantMap, which showAnyPersonPicker turns
 * back into an AnyPersonPick.
 */
#include "features/common/any_person_picker.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/control_seams.h"
#include "features/loans/loan_providers.h"

namespace qirvane {

namespace {
// Passed to the party query only; the loan people are merged in afterwards and are not cut by it.
constexpr int kAnyPersonLimit = 500;
}  // namespace

// A kind other than these two, an empty one included, reads as a customer.
QString anyPersonKindWord(const QString& kind) {
  const Strings& s = currentStrings();
  if (kind == u"supplier") return keyedText(s, "siSupplier", "Supplier");
  if (kind == u"guarantor") return keyedText(s, "loanGuarantor", "Guarantor");
  return keyedText(s, "custCustomer", "Customer");
}

// The parties come already searched by their query, while the loan people are filtered here.
// Without a value in `parties` the query has not answered yet, and the loan people are listed
// alone.
QList<AnyPersonRow> anyPersonRows(const std::optional<QList<PartyListItem>>& parties,
                                  const QList<db::LoanPerson>& loanPeople, const std::optional<QSet<QString>>& liveTwins,
                                  const QSet<QString>& excludeIds, const QString& search) {
  QList<AnyPersonRow> out;
  const QString q = search.trimmed();
  if (parties)
    for (const auto& item : *parties) {
      const auto& p = item.party;
      if (excludeIds.contains(p.id())) continue;
      out.append({{p.id(), p.kind(), anyPersonKindWord(p.kind()), p.name(), q.isEmpty() ? std::nullopt : item.matchedPhone},
                  p.name().toLower()});
    }
  const Strings& s = currentStrings();
  for (const auto& lp : filterLoanPeople(loanPeople, q)) {
    // A linked loan person is left out while the party stands for them, so nobody shows twice.
    // Someone linked to party P7 is skipped when liveTwins is unset or holds P7, and listed when
    // the set exists without P7.
    if (lp.partyId() && !lp.partyId()->isEmpty() && (!liveTwins || liveTwins->contains(*lp.partyId()))) continue;
    if (excludeIds.contains(lp.id())) continue;
    // A missing phone and a blank one both end as no phone, so rebuild adds no separator dot after
    // the kind.
    const QString phone = lp.phone().value_or(QString()).trimmed();
    out.append({{lp.id(), QStringLiteral("loan"), keyedText(s, "loanOne", "Loan person"), lp.name(),
                 phone.isEmpty() ? std::nullopt : std::optional<QString>(phone)},
                lp.name().toLower()});
  }
  // The sort is stable, so under equal lower-case names a party stays ahead of a loan person, as
  // they were appended.
  std::stable_sort(out.begin(), out.end(), [](const AnyPersonRow& a, const AnyPersonRow& b) { return a.sortKey < b.sortKey; });
  return out;
}

// The widgets are made before anything is subscribed, because the loan people's callback and the
// party watch both end in rebuild, which writes to list_ and empty_.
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
  QFont tf = title_->font();
  tf.setPixelSize(17);
  tf.setWeight(QFont::Bold);
  title_->setFont(tf);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("anyPersonSearch"));
  field_->setPlaceholderText(s[Txt::searchNamePhoneBill]);
  field_->setMinimumHeight(44);
  field_->setClearButtonEnabled(true);
  connect(field_, &QLineEdit::textChanged, this, &AnyPersonPicker::setSearch);
  create_ = new QPushButton(QStringLiteral("+  ") + s[Txt::createNew], this);
  create_->setObjectName(QStringLiteral("anyPersonCreate"));
  create_->setMinimumHeight(48);
  connect(create_, &QPushButton::clicked, this, &AnyPersonPicker::createNew);
  create_->setVisible(showsCreateRow());
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("anyPersonList"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setUniformItemSizes(true);
  // The row number serves as an index into rows_, so rebuild must add the items in the order of
  // rows_ and the widget must not sort them itself.
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { choose(list_->row(item)); });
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

  if (options_.includeLoanPeople)
    container.listen(
        loanPeopleProvider, this,
        [this](AsyncCell<QList<db::LoanPerson>>& cell) {
          loanPeople_ = cell.value().valueOr({});
          // The live twins are read again only when the people's links change.
          QStringList linked;
          for (const auto& p : loanPeople_)
            if (p.partyId() && !p.partyId()->isEmpty() && !linked.contains(*p.partyId())) linked << *p.partyId();
          // Sorted so that the same links in another order give the same key: P2, P1 and P1, P2
          // both become "P1,P2".
          linked.sort();
          const QString key = linked.join(QLatin1Char(','));
          // The test of liveTwins_ forces the first reading even when the key already matches;
          // otherwise the set could stay unset with nobody linked.
          if (key != twinKey_ || !liveTwins_) {
            twinKey_ = key;
            QSet<QString> live;
            if (container_) {
              Phase1Queries q(container_->read(dbProvider));
              for (const auto& id : linked)
                if (const auto party = q.getParty(id); party && !party->deletedAt()) live.insert(id);
            }
            liveTwins_ = live;
          }
          rebuild();
        },
        true);
  // Called directly, since setSearch returns early when the text equals search_ and would not
  // start the first reading.
  requery();
}

// Asks for 85% of the window's height: 680 pixels in a window 800 high.
QSize AnyPersonPicker::sizeHint() const {
  const QWidget* w = window();
  return {420, w ? int(w->height() * 0.85) : 600};
}

bool AnyPersonPicker::showsCreateRow() const {
  return options_.createKind.has_value() && container_ && container_->read(hasPermProvider(QStringLiteral("add_customer")));
}

// Until the parties have answered once, an empty list is not yet a result, so the message waits
// for them.
bool AnyPersonPicker::showsNoResults() const { return parties_.has_value() && rows_.isEmpty(); }

// Compares trimmed text, so typing a space after "ali" does not restart the query.
void AnyPersonPicker::setSearch(const QString& text) {
  const QString t = text.trimmed();
  if (t == search_) return;
  search_ = t;
  requery();
}

// Starts a new party watch for the current search. parties_ is kept until that watch answers, so
// the earlier rows stay on screen while the user types.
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
    // Drops a late answer from a watch that a newer search has replaced. The raw pointer is only
    // compared, never followed, and capturing it keeps the callback from owning its own watch.
    if (!self || self->partyWatch_.get() != w) return;
    self->parties_ = rows;
    self->rebuild();
  });
}

void AnyPersonPicker::rebuild() {
  rows_ = anyPersonRows(parties_, loanPeople_, liveTwins_, options_.excludeIds, search_);
  list_->clear();
  for (const auto& r : rows_) {
    QString second = r.pick.kindWord;
    if (r.pick.phone) second += QStringLiteral(" \u00B7 ") + *r.pick.phone;
    auto* item = new QListWidgetItem(r.pick.name + QLatin1Char('\n') + second, list_);
    item->setSizeHint(QSize(0, 56));
    item->setData(Qt::UserRole, r.pick.id);
  }
  empty_->setVisible(showsNoResults());
  list_->setVisible(!showsNoResults());
}

namespace {
// Packs the pick for the navigation stack. The phone key is left out when there is none, and
// showAnyPersonPicker tests for the key to restore that. A key renamed here must be renamed there
// too.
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
  if (index < 0 || index >= rows_.size()) return;
  if (NavStack* stack = NavStack::of(this)) stack->pop(anyPersonPickValue(rows_[index].pick));
}

void AnyPersonPicker::createNew() {
  if (!container_ || !options_.createKind) return;
  const PartyCreateSeam seam = container_->read(partyCreateSeamProvider);
  if (!seam.bound()) return;
  // The lambda captures nothing and takes its values as parameters: those are copied into the
  // coroutine's frame, whereas captures would vanish with the temporary lambda at the first
  // suspension.
  spawn([](QPointer<AnyPersonPicker> self, PartyCreateSeam seam, QString kind) -> QCoro::Task<> {
    auto opening = seam.openForm(self, kind);
    const std::optional<QString> id = co_await opening;
    // The picker may have been destroyed while the form was open, so it is tested before use. A
    // form that gives no id leaves the picker open.
    if (!self || !id || !self->container_) co_return;
    Phase1Queries q(self->container_->read(dbProvider));
    const auto party = q.getParty(*id);
    if (!party) co_return;
    const auto phones = q.phonesOfParty(*id);
    // Kind and name come from the saved party rather than from createKind, so the pick matches
    // what was stored.
    const AnyPersonPick pick{party->id(), party->kind(), anyPersonKindWord(party->kind()), party->name(),
                             phones.isEmpty() ? std::nullopt : std::optional<QString>(phones.first().phone())};
    if (NavStack* stack = NavStack::of(self)) stack->pop(anyPersonPickValue(pick));
  }(this, seam, *options_.createKind), this, QStringLiteral("any person create"));
}

QCoro::Task<std::optional<AnyPersonPick>> showAnyPersonPicker(QWidget* context, ProviderContainer& container,
                                                              QString businessId, AnyPersonPickerOptions options) {
  QPointer<ProviderContainer> c(&container);
  SheetBuilder build = [c, businessId, options]() -> QWidget* { return new AnyPersonPicker(*c, businessId, options); };
  SheetOptions o;
  o.intent = SheetIntent::picker;
  o.showDragHandle = true;
  auto shown = showAppSheet(context, build, o);
  const NavResult r = co_await shown;
  // A sheet closed without a choice, or with a value of another type, counts as no pick.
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
