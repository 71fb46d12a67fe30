#include "core/text/decimal_cap_formatter.h"
#include "features/new_khata/new_khata_screen.h"
#include "features/common/save_to_products.h"
#include "core/auth/permission_providers.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/installment_queries.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/format/money_format.h"
#include "core/khata/khata_opening.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/khata_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "features/common/widget_tint.h"
#include "core/sync/request_sync.h"
#include "features/common/form_aids.h"
#include "features/common/party_picker.h"
#include "features/common/snack_bar.h"
#include "features/common/payment_split_card.h"
#include "features/new_khata/installment_planner_screen.h"
#include "features/common/nk_support.h"
#include "features/common/nk_texts.h"
#include "features/new_khata/planner_form.h"
#include "features/stock/stock_in_picker.h"

namespace qirvane {

using namespace khata;

// The dashed add-field button of the extra fields (khata_extra_fields.cpp).
QPushButton* newKhataAddFieldButton(QWidget* parent);

namespace {

QLabel* sectionLabel(QWidget* parent) {
  auto* l = new QLabel(parent);
  QFont f = l->font();
  f.setPixelSize(12);
  f.setBold(true);
  l->setFont(f);
  return l;
}

QLineEdit* edit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  return e;
}

QString rupees(qint64 paisa) { return paisaToRupees(paisa); }

// A refusal of the form, shown with the error look.
void refuseSnack(QWidget* context, const QString& message) { showSnack(context, message, SnackOptions{std::nullopt, true, {}}); }

// The entry form's words for a cash choice that has no wallet on this device yet.
QString nkhCashMissingText(const Strings& s) {
  return nk::keyed(s, "entCashNotReady",
                   QStringLiteral("The cash account isn't on this device yet — sync once, then save again"));
}

// Puts `location` in the place of `page` when it is the top page of the router's
// stack: the pages beneath stay, so back leads to where the form was opened from.
// A page that is the whole stack (or not in it) is replaced with the stack.
void nkhReplacePage(QWidget* page, const QString& location) {
  AppRouter& router = AppRouter::instance();
  NavStack* stack = router.view();
  if (stack && stack->count() > 1 && stack->isInTopPage(page) && router.pop()) {
    router.pushLocation(location);
    return;
  }
  router.go(location);
}

}  // namespace

NewKhataScreen::NewKhataScreen(ProviderContainer& container, Args args, QWidget* parent)
    : Screen(parent), container_(&container), args_(std::move(args)) {
  setObjectName(QStringLiteral("NewKhataScreen"));
  setAutoFillBackground(true);
  openedAt_ = now();

  auto* bar = new QHBoxLayout;
  back_ = new QToolButton(this);
  back_->setObjectName(QStringLiteral("khBack"));
  back_->setText(QStringLiteral("\u2190"));
  connect(back_, &QToolButton::clicked, this, [] { AppRouter::instance().back(); });
  title_ = new QLabel(this);
  QFont tf = title_->font();
  tf.setPixelSize(20);
  tf.setBold(true);
  title_->setFont(tf);
  bar->addWidget(back_);
  bar->addWidget(title_, 1);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* holder = new QWidget(scroll);
  auto* outer = new QVBoxLayout(holder);
  auto* body = new QWidget(holder);
  body->setMaximumWidth(760);
  auto* centred = new QHBoxLayout;
  centred->addStretch(0);
  centred->addWidget(body, 1);
  centred->addStretch(0);
  outer->addLayout(centred);
  outer->addStretch(1);
  scroll->setWidget(holder);
  auto* l = new QVBoxLayout(body);
  l->setContentsMargins(16, 4, 16, 16);

  customerLabel_ = sectionLabel(body);
  customer_ = new QPushButton(body);
  customer_->setObjectName(QStringLiteral("khCustomer"));
  customer_->setProperty("qirvaneButton", QStringLiteral("outlined"));
  customer_->setMinimumHeight(52);
  connect(customer_, &QPushButton::clicked, this, [this] { spawn(pickCustomer(), this, QStringLiteral("pick customer")); });
  l->addWidget(customerLabel_);
  l->addWidget(customer_);

  typeLabel_ = sectionLabel(body);
  l->addWidget(typeLabel_);
  auto* types = new QHBoxLayout;
  const auto typeButton = [&](const char* name, KhataKind kind) {
    auto* b = new QPushButton(body);
    b->setObjectName(QString::fromLatin1(name));
    b->setCheckable(true);
    b->setMinimumHeight(48);
    connect(b, &QPushButton::clicked, this, [this, kind] { setKind(kind); });
    types->addWidget(b);
    return b;
  };
  typeFull_ = typeButton("khTypeFull", KhataKind::FullPayment);
  typeCredit_ = typeButton("khTypeCredit", KhataKind::Credit);
  typeInst_ = typeButton("khTypeInstallments", KhataKind::Installments);
  l->addLayout(types);

  auto* form = new QFormLayout;
  noLabel_ = new QLabel(body);
  khataNo_ = edit(body, "khNo");
  descLabel_ = new QLabel(body);
  desc_ = edit(body, "khDesc");
  form->addRow(noLabel_, khataNo_);
  form->addRow(descLabel_, desc_);
  l->addLayout(form);

  itemsLabel_ = sectionLabel(body);
  l->addWidget(itemsLabel_);
  linesBox_ = new QWidget(body);
  linesLayout_ = new QVBoxLayout(linesBox_);
  linesLayout_->setContentsMargins(0, 0, 0, 0);
  l->addWidget(linesBox_);
  addLine_ = new QPushButton(body);
  addLine_->setObjectName(QStringLiteral("khAddLine"));
  addLine_->setProperty("qirvaneButton", QStringLiteral("outlined"));
  connect(addLine_, &QPushButton::clicked, this, &NewKhataScreen::addManualLine);
  pickProduct_ = new QPushButton(body);
  pickProduct_->setObjectName(QStringLiteral("khPickProduct"));
  pickProduct_->setProperty("qirvaneButton", QStringLiteral("outlined"));
  connect(pickProduct_, &QPushButton::clicked, this, [this] { spawn(pickProduct(), this); });
  l->addWidget(pickProduct_);
  l->addWidget(addLine_);
  itemsErrorLabel_ = new QLabel(body);
  itemsErrorLabel_->setObjectName(QStringLiteral("khItemsError"));
  l->addWidget(itemsErrorLabel_);
  itemNameLabel_ = sectionLabel(body);
  itemName_ = edit(body, "khItemName");
  l->addWidget(itemNameLabel_);
  l->addWidget(itemName_);
  discountLines_ = new QLabel(body);
  discountLines_->setObjectName(QStringLiteral("khDiscountLines"));
  l->addWidget(discountLines_);

  auto* money = new QFormLayout;
  totalLabel_ = new QLabel(body);
  total_ = edit(body, "khTotal");
  capMoneyInput(total_);
  advanceLabel_ = new QLabel(body);
  advance_ = edit(body, "khAdvance");
  capMoneyInput(advance_);
  money->addRow(totalLabel_, total_);
  money->addRow(advanceLabel_, advance_);
  l->addLayout(money);
  advanceWarn_ = new QLabel(body);
  advanceWarn_->setObjectName(QStringLiteral("khAdvanceWarn"));
  advanceWarn_->setWordWrap(true);
  l->addWidget(advanceWarn_);
  {
    PaymentSplitCardInputs in;
    in.businessId = businessId().value_or(QString());
    in.value = advanceSplit_;
    fillPaymentInputsFrom(container, in);
    splitCard_ = new PaymentSplitCard(in, body);
    splitCard_->setObjectName(QStringLiteral("khSplitCard"));
    l->addWidget(splitCard_);
  }
  connect(total_, &QLineEdit::editingFinished, this, [this] {
    if (amountsLocked()) return;
    applyTypedTotal(lines_, typedPaisa(total_->text()));
    rebuildLines();
    recalcLines();
  });
  connect(total_, &QLineEdit::textEdited, this, [this] { refreshTotals(); });
  connect(advance_, &QLineEdit::textEdited, this, [this] { refreshTotals(); });

  auto* dates = new QFormLayout;
  openedLabel_ = new QLabel(body);
  opened_ = new QDateEdit(body);
  opened_->setObjectName(QStringLiteral("khOpened"));
  opened_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  opened_->setCalendarPopup(true);
  opened_->setDateRange(QDate(2000, 1, 1), QDate(2100, 1, 1));
  opened_->setDate(openedAt_.date());
  opened_->setMinimumWidth(140);
  connect(opened_, &QDateEdit::dateChanged, this, [this](const QDate& d) { openedAt_ = QDateTime(d, openedAt_.time()); });
  dueOn_ = new QCheckBox(body);
  dueOn_->setObjectName(QStringLiteral("khDueOn"));
  due_ = new QDateEdit(body);
  due_->setObjectName(QStringLiteral("khDue"));
  due_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  due_->setCalendarPopup(true);
  due_->setDateRange(QDate(2000, 1, 1), QDate(2100, 1, 1));
  due_->setDate(QDate::currentDate());
  due_->setMinimumWidth(140);
  connect(dueOn_, &QCheckBox::toggled, this, [this](bool on) {
    dueDate_ = on ? std::optional<QDateTime>(QDateTime(due_->date(), QTime(0, 0))) : std::nullopt;
    scheduleRender();
  });
  connect(due_, &QDateEdit::dateChanged, this, [this](const QDate& d) {
    if (dueDate_) dueDate_ = QDateTime(d, QTime(0, 0));
  });
  auto* openedRow = new QHBoxLayout;
  openedRow->addWidget(opened_);
  openedRow->addStretch(1);
  auto* dueRow = new QHBoxLayout;
  dueRow->addWidget(due_);
  dueRow->addStretch(1);
  dates->addRow(openedLabel_, openedRow);
  dates->addRow(dueOn_, dueRow);
  l->addLayout(dates);

  planButton_ = new QPushButton(body);
  planButton_->setObjectName(QStringLiteral("khPlan"));
  planButton_->setMinimumHeight(52);
  planButton_->setProperty("qirvaneButton", QStringLiteral("outlined"));
  connect(planButton_, &QPushButton::clicked, this, [this] { spawn(openPlanner(), this, QStringLiteral("planner")); });
  l->addWidget(planButton_);

  guarantorsLabel_ = sectionLabel(body);
  guarantorList_ = new QLabel(body);
  guarantorList_->setObjectName(QStringLiteral("khGuarantors"));
  auto* gRow = new QHBoxLayout;
  addGuarantor_ = new QPushButton(body);
  addGuarantor_->setObjectName(QStringLiteral("khAddGuarantor"));
  addGuarantor_->setProperty("qirvaneButton", QStringLiteral("outlined"));
  connect(addGuarantor_, &QPushButton::clicked, this, [this] { spawn(pickGuarantor(), this, QStringLiteral("guarantor")); });
  guarantorRows_ = new QWidget(body);
  guarantorRowsLayout_ = new QVBoxLayout(guarantorRows_);
  guarantorRowsLayout_->setContentsMargins(0, 0, 0, 0);
  gRow->addWidget(addGuarantor_);
  gRow->addStretch(1);
  l->addWidget(guarantorsLabel_);
  l->addWidget(guarantorList_);
  l->addWidget(guarantorRows_);
  l->addLayout(gRow);

  extrasLabel_ = sectionLabel(body);
  extrasBox_ = new QWidget(body);
  extrasBox_->setObjectName(QStringLiteral("khExtras"));
  extrasLayout_ = new QVBoxLayout(extrasBox_);
  extrasLayout_->setContentsMargins(0, 0, 0, 0);
  addField_ = newKhataAddFieldButton(body);
  addField_->setObjectName(QStringLiteral("khAddField"));
  connect(addField_, &QPushButton::clicked, this, [this] { spawn(addExtraField(), this, QStringLiteral("add field")); });
  l->addWidget(extrasLabel_);
  l->addWidget(extrasBox_);
  l->addWidget(addField_);

  noteLabel_ = sectionLabel(body);
  privateNote_ = edit(body, "khPrivateNote");
  l->addWidget(noteLabel_);
  l->addWidget(privateNote_);

  save_ = new QPushButton(this);
  save_->setObjectName(QStringLiteral("khSave"));
  save_->setFixedHeight(56);
  save_->setProperty("qirvaneButton", QStringLiteral("filled"));
  connect(save_, &QPushButton::clicked, this, [this] {
    spawn([](QPointer<NewKhataScreen> s) -> QCoro::Task<> {
      if (!s) co_return;
      auto run = s->save();
      co_await run;
    }(this), this, QStringLiteral("save khata"));
  });

  auto* root = new QVBoxLayout(this);
  root->addLayout(bar);
  root->addWidget(scroll, 1);
  root->addWidget(save_);

  if (isEdit()) {
    load();
  } else {
    if (args_.party)
      if (auto p = Phase1Queries(container.read(dbProvider)).getParty(*args_.party)) party_ = *p;
    if (args_.item) {
      // A product named by the route becomes the first line.
      struct Product {
        QString name;
        qint64 price;
        bool trackUnits;
      };
      const QList<Product> found = query::queryMapped<Product>(
          container.read(dbProvider).connection(),
          QStringLiteral("SELECT name, price_paisa, track_units FROM products WHERE id = ? AND deleted_at IS NULL"),
          [](const sqlite::Statement& st) { return Product{st.text(0), st.i64(1), st.i64(2) != 0}; }, *args_.item);
      if (!found.isEmpty()) {
        ItemLine line;
        line.productId = args_.item;
        line.name = found[0].name;
        line.rate = found[0].price > 0 ? rupees(found[0].price) : QString();
        line.trackUnits = found[0].trackUnits;
        lines_ << line;
      }
    }
    // The business's fields for every khata, empty.
    if (const auto business = businessId()) setExtras(autoAddKhataExtras(container.read(dbProvider), *business));
    // A paused app keeps what was typed.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
      if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) saveDraft();
    });
    spawn(offerDraft(), this, QStringLiteral("khata draft"));
  }
  rebuildLines();
  recalcLines();
  if (isEdit()) editBaseline_ = editSignature();
  scheduleRender();
}

QString NewKhataScreen::editSignature() const {
  const KhataForm f = formValues();
  QStringList parts{QString::number(int(f.kind)), f.partyId.value_or(QString()), f.guarantorIds.join(QLatin1Char(',')),
                    f.description, f.privateNote, f.khataNoText, f.totalText, f.advanceText, f.itemNameText,
                    f.openedAt.date().toString(Qt::ISODate), f.dueDate ? f.dueDate->date().toString(Qt::ISODate) : QString(),
                    loaded_.planRemoved ? QStringLiteral("1") : QStringLiteral("0")};
  for (const auto& l : f.lines) parts << l.name << l.qty << l.rate << l.discount << l.discountKind;
  for (const auto& x : f.extras)
    parts << QStringList{x.label, x.type, x.text.trimmed(), x.photoKey.value_or(QString())}.join(QLatin1Char('|'));
  return parts.join(QChar(0x1f));
}

bool NewKhataScreen::dirty() const {
  if (saving_) return false;
  if (isEdit()) return !editBaseline_.isEmpty() && editSignature() != editBaseline_;
  if (party_ && !args_.party) return true;
  if (!total_->text().trimmed().isEmpty() || !desc_->text().trimmed().isEmpty()) return true;
  for (const auto& l : lines_)
    if (l.hasContent()) return true;
  return false;
}

NewKhataScreen::~NewKhataScreen() {
  // Leaving the form drops the draft it wrote; only a process that ended keeps one.
  if (!draftSaved_ || !container_) return;
  try {
    clearDraft();
  } catch (const std::exception&) {
    // The account is closing; its draft goes with it.
  }
}

KhataDraft NewKhataScreen::snapshotDraft() const {
  KhataDraft d;
  d.savedAt = now();
  d.userId = currentUserId();
  d.businessId = businessId();
  d.type = int(mode_);
  d.presetPartyId = args_.party;
  if (party_) d.partyId = party_->id();
  for (const auto& g : guarantors_) d.guarantorIds << g.id();
  d.name = name_;
  d.description = desc_->text();
  d.privateNote = privateNote_->text();
  d.khataNoText = khataNo_->text();
  d.totalText = total_->text();
  d.advanceText = advance_->text();
  d.openedOn = openedAt_;
  d.dueDate = dueDate_;
  for (const auto& l : lines_) {
    KhataDraftLine x;
    x.productId = l.productId;
    x.variantId = l.variantId;
    x.nameText = l.name;
    x.qtyText = l.qty;
    x.rateText = l.rate;
    x.costText = l.cost;
    x.costOpen = l.costOpen;
    x.discountText = l.discount;
    x.discountKind = l.discountKind;
    x.discountOpen = l.discountOpen;
    x.trackUnits = l.trackUnits;
    x.lotIds = l.lotIds;
    x.hiddenCostPaisa = l.hiddenCostPaisa;
    x.minPricePaisa = l.minPricePaisa;
    d.lines << x;
  }
  for (const auto& x : extras_) {
    KhataDraftExtra e;
    e.label = x.data.label;
    e.type = x.data.type;
    e.defId = x.data.defId;
    e.autoAdd = x.data.autoAdd;
    e.valueText = x.data.text;
    e.photoKey = x.data.photoKey;
    d.extras << e;
  }
  d.legs = {DraftLeg{}};
  d.plan = planDraft_;
  return d;
}

void NewKhataScreen::saveDraft() {
  if (isEdit() || offeringDraft_ || !container_) return;
  const KhataDraft d = snapshotDraft();
  if (!d.hasContent()) return;
  draftSaved_ = true;
  KhataDraftStore::write(container_->read(dbProvider), d);
}

void NewKhataScreen::clearDraft() {
  if (container_) KhataDraftStore::clear(container_->read(dbProvider));
}

void NewKhataScreen::restoreDraft(const KhataDraft& d) {
  if (!container_) return;
  AppDb& db = container_->read(dbProvider);
  party_.reset();
  if (d.partyId)
    if (auto p = Phase1Queries(db).getParty(*d.partyId)) party_ = *p;
  guarantors_.clear();
  for (const auto& id : d.guarantorIds)
    if (auto p = Phase1Queries(db).getParty(id)) guarantors_ << *p;
  lines_.clear();
  for (const auto& x : d.lines) {
    ItemLine l;
    l.productId = x.productId;
    l.variantId = x.variantId;
    l.trackUnits = x.trackUnits;
    l.lotIds = x.lotIds;
    l.hiddenCostPaisa = x.hiddenCostPaisa;
    l.minPricePaisa = x.minPricePaisa;
    l.name = x.nameText;
    l.qty = x.qtyText;
    l.rate = x.rateText;
    l.cost = x.costText;
    l.costOpen = x.costOpen;
    l.discount = x.discountText;
    l.discountKind = x.discountKind;
    l.discountOpen = x.discountOpen;
    lines_ << l;
  }
  draftSaved_ = true;
  mode_ = KhataKind(std::clamp(d.type, 0, 2));
  name_ = d.name.isEmpty() ? QStringLiteral("Khata") : d.name;
  desc_->setText(d.description);
  privateNote_->setText(d.privateNote);
  khataNo_->setText(d.khataNoText);
  total_->setText(d.totalText);
  advance_->setText(d.advanceText);
  openedAt_ = d.openedOn;
  opened_->setDate(openedAt_.date());
  dueDate_ = d.dueDate;
  dueOn_->setChecked(dueDate_.has_value());
  if (dueDate_) due_->setDate(dueDate_->date());
  planDraft_ = d.plan;
  QList<KhataExtra> extras;
  for (const auto& e : d.extras) {
    KhataExtra x;
    x.label = e.label;
    x.type = e.type;
    x.defId = e.defId;
    x.autoAdd = e.autoAdd;
    x.text = e.valueText;
    x.photoKey = e.photoKey;
    extras << x;
  }
  setExtras(extras);
  rebuildLines();
  refreshTotals();
  scheduleRender();
}

QCoro::Task<> NewKhataScreen::offerDraft() {
  QPointer<NewKhataScreen> self(this);
  if (isEdit() || !container_) co_return;
  const auto draft = KhataDraftStore::read(container_->read(dbProvider), currentUserId(), now());
  if (!draft || draft->presetPartyId != args_.party) co_return;
  if (draft->businessId && draft->businessId != businessId()) co_return;
  const Strings& s = currentStrings();
  offeringDraft_ = true;
  auto ask = confirmDialog(this,
                           nk::keyed(s, "nkhDraftBody", QStringLiteral("A khata you were making was not saved. Everything you typed is still here.")),
                           nk::keyed(s, "nkhDraftTitle", QStringLiteral("Continue your unsaved khata?")),
                           nk::keyed(s, "nkhDraftContinue", QStringLiteral("Continue")),
                           nk::keyed(s, "nkhDraftFresh", QStringLiteral("Start fresh")));
  const bool yes = co_await ask;
  if (!self) co_return;
  self->offeringDraft_ = false;
  if (yes)
    self->restoreDraft(*draft);
  else
    self->clearDraft();
}

const LedgerPermissions& NewKhataScreen::perms() const { return container_->read(ledgerPermissionsProvider); }

std::optional<QString> NewKhataScreen::businessId() const {
  if (!container_) return std::nullopt;
  return container_->read(activeBusinessIdProvider).value();
}

bool NewKhataScreen::amountsLocked() const {
  return planDraft_.has_value() || (hasStoredPlan_ && !loaded_.planRemoved) || hasLaterEntries_;
}

void NewKhataScreen::load() {
  AppDb& db = container_->read(dbProvider);
  const QString id = *args_.id;
  const auto k = Phase1Queries(db).getKhata(id);
  if (!k) return;
  loaded_.khataId = id;
  loaded_.khataNo = k->khataNo();
  loaded_.noPrefix = k->khataNoPrefix();
  loaded_.noSuffix = k->khataNoSuffix();
  loaded_.partyId = k->partyId();
  name_ = k->name();
  if (auto p = Phase1Queries(db).getParty(k->partyId())) party_ = *p;
  khataNo_->setText(k->khataNoPrefix().value_or(QString()) + QString::number(k->khataNo()) +
                    k->khataNoSuffix().value_or(QString()));
  // Fields of the khata, including "Label: value" lines of an older description.
  const RebuiltExtras rx = rebuildKhataExtras(db, id, k->businessId(), k->description().value_or(QString()));
  desc_->setText(rx.description);
  loaded_.knownFieldIds = rx.placed;
  setExtras(rx.extras);
  openedAt_ = k->openedAt();
  opened_->setDate(openedAt_.date());
  dueDate_ = k->dueDate();
  if (dueDate_) {
    due_->setDate(dueDate_->date());
    dueOn_->setChecked(true);
  }
  if (auto note = container_->read(khataRepoProvider).privateNote(id)) privateNote_->setText(note->note().value_or(QString()));
  const QStringList gIds = query::queryMapped<QString>(
      db.connection(),
      QStringLiteral("SELECT guarantor_party_id FROM khata_guarantors WHERE khata_id = ? AND deleted_at IS NULL "
                     "ORDER BY created_at"),
      [](const sqlite::Statement& s) { return s.text(0); }, id);
  for (const auto& g : gIds)
    if (auto p = Phase1Queries(db).getParty(g)) guarantors_ << *p;
  const OpeningEntries open = openingEntriesOf(db, id);
  const OpeningAmounts amounts{open.received ? open.received->amountPaisa() : 0, open.gave ? open.gave->amountPaisa() : 0};
  const auto plan = Phase3Queries(db).planForKhata(id);
  hasStoredPlan_ = plan.has_value();
  // Entries beyond the opening ones hold the amounts.
  const qint64 all = query::scalar<qint64>(
      db.connection(),
      QStringLiteral("SELECT COUNT(id) FROM entries WHERE khata_id = ? AND deleted_at IS NULL AND "
                     "NOT (type = 'gave' AND note IS 'Installment profit') AND NOT (settlement IS 'markup')"),
      id);
  hasLaterEntries_ = all > (open.gave ? 1 : 0) + (open.received ? 1 : 0);
  mode_ = plan ? KhataKind::Installments
               : (amounts.totalPaisa > 0 && amounts.advancePaisa == amounts.totalPaisa ? KhataKind::FullPayment
                                                                                       : KhataKind::Credit);
  total_->setText(amounts.totalPaisa > 0 ? rupees(amounts.totalPaisa) : QString());
  advance_->setText(mode_ == KhataKind::Credit && amounts.advancePaisa > 0 ? rupees(amounts.advancePaisa) : QString());
  if (open.gave) {
    for (const db::SaleItem& s : RedesignHomeQueries(db).entrySaleItems(open.gave->id())) {
      ItemLine line;
      line.productId = s.productId();
      line.variantId = s.variantId();
      line.name = s.name();
      line.qty = formatQty(s.qty());
      line.rate = s.unitPricePaisa() > 0 ? rupees(s.unitPricePaisa()) : QString();
      const qint64 off = std::max<qint64>(0, line.grossPaisa() - s.amountPaisa());
      if (off > 0) {
        line.discount = rupees(off);
        line.discountOpen = true;
      }
      if (!line.productId && s.unitCostPaisa()) line.hiddenCostPaisa = s.unitCostPaisa();
      lines_ << line;
    }
    const QString note = open.gave->note().value_or(QString());
    const int cut = note.lastIndexOf(QStringLiteral(" \u00D7"));
    loaded_.itemName = cut >= 0 ? note.left(cut) : note;
    loaded_.itemNameSuffix = cut >= 0 ? note.mid(cut) : QString();
    itemName_->setText(loaded_.itemName);
  }
}

void NewKhataScreen::setKind(KhataKind kind) {
  if (kind == mode_) return;
  if (kind != KhataKind::Installments && planDraft_) {
    planDraft_.reset();
    total_->clear();
  }
  if (mode_ != KhataKind::Installments) advance_->clear();
  mode_ = kind;
  recalcLines();
  scheduleRender();
}

void NewKhataScreen::setParty(const db::Party& party) {
  party_ = party;
  scheduleRender();
}

void NewKhataScreen::addGuarantor(const db::Party& party) {
  for (const auto& g : guarantors_)
    if (g.id() == party.id()) return;
  guarantors_ << party;
  scheduleRender();
}

QCoro::Task<> NewKhataScreen::pickProduct() {
  QPointer<NewKhataScreen> self = this;
  const auto business = businessId();
  if (!business || !container_) co_return;
  ItemPickConfig config;
  config.businessId = *business;
  config.multi = true;
  config.editQty = true;
  config.selling = true;
  config.inStockOnly = true;
  config.outNote = true;
  const auto picks = co_await openItemPicker(this, *container_, config);
  if (!self || !picks) co_return;
  for (const PickedItem& pick : *picks) {
    ItemLine line;
    line.productId = pick.product.id();
    line.variantId = pick.variant ? std::optional<QString>(pick.variant->id()) : std::nullopt;
    line.name = pick.variant ? pick.product.name() + QStringLiteral(" · ") + pick.variant->name() : pick.product.name();
    line.qty = formatQty(pick.qty > 0 ? pick.qty : 1);
    const qint64 price = pick.variant && pick.variant->pricePaisa() ? *pick.variant->pricePaisa() : pick.product.pricePaisa();
    line.rate = price > 0 ? rupees(price) : QString();
    line.trackUnits = pick.product.trackUnits();
    lines_ << line;
  }
  if (picks->isEmpty()) co_return;
  itemsError_.clear();
  rebuildLines();
  recalcLines();
}

void NewKhataScreen::addManualLine() {
  ItemLine line;
  if (lines_.isEmpty()) {
    const qint64 typed = typedPaisa(total_->text());
    if (typed > 0) line.rate = rupees(typed);
  }
  lines_ << line;
  itemsError_.clear();
  rebuildLines();
  recalcLines();
}

void NewKhataScreen::setLine(int i, const QString& name, const QString& qty, const QString& rate) {
  if (i < 0 || i >= lines_.size()) return;
  lines_[i].name = name;
  lines_[i].qty = qty;
  lines_[i].rate = rate;
  rebuildLines();
  recalcLines();
}

void NewKhataScreen::rebuildLines() {
  while (QLayoutItem* item = linesLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  const Strings& s = currentStrings();
  const QString currency = container_ ? nk::currencyOf(*container_, businessId()) : QStringLiteral("PKR");
  for (int i = 0; i < lines_.size(); ++i) {
    auto* card = new QFrame(linesBox_);
    card->setObjectName(QStringLiteral("khLine%1").arg(i));
    card->setFrameShape(QFrame::StyledPanel);
    auto* v = new QVBoxLayout(card);
    auto* top = new QHBoxLayout;
    auto* name = new QLineEdit(lines_[i].name, card);
    name->setObjectName(QStringLiteral("khLineName%1").arg(i));
    name->setPlaceholderText(s[Txt::nkItemName]);
    auto* remove = new QToolButton(card);
    remove->setObjectName(QStringLiteral("khLineRemove%1").arg(i));
    remove->setText(QStringLiteral("\u2715"));
    remove->setToolTip(s[Txt::remove]);
    auto* discountDoor = new QToolButton(card);
    discountDoor->setObjectName(QStringLiteral("khDiscountOpen%1").arg(i));
    discountDoor->setText(QStringLiteral("%"));
    discountDoor->setCheckable(true);
    discountDoor->setChecked(lines_[i].discountOpen);
    discountDoor->setToolTip(s[Txt::discount]);
    top->addWidget(name, 1);
    top->addWidget(discountDoor);
    top->addWidget(remove);
    auto* row = new QHBoxLayout;
    auto* qty = new QLineEdit(lines_[i].qty, card);
    qty->setObjectName(QStringLiteral("khLineQty%1").arg(i));
    qty->setPlaceholderText(s[Txt::nkQty]);
    qty->setFixedWidth(70);
    qty->setValidator(new DecimalCapFormatter(3, 2, qty));
    qty->setReadOnly(!lines_[i].lotIds.isEmpty());
    auto* rate = new QLineEdit(lines_[i].rate, card);
    rate->setObjectName(QStringLiteral("khLineRate%1").arg(i));
    capMoneyInput(rate);
    rate->setPlaceholderText(s[Txt::nkUnitPrice] + QStringLiteral(" (") + currency + QLatin1Char(')'));
    auto* net = new QLabel(formatPaisa(lines_[i].netPaisa(), currency), card);
    net->setObjectName(QStringLiteral("khLineTotal%1").arg(i));
    net->setMinimumWidth(110);
    net->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(qty);
    row->addWidget(rate, 1);
    row->addWidget(net);
    v->addLayout(top);
    v->addLayout(row);
    if (lines_[i].discountOpen) {
      auto* drow = new QHBoxLayout;
      auto* disc = new QLineEdit(lines_[i].discount, card);
      disc->setObjectName(QStringLiteral("khDiscountBox%1").arg(i));
      capMoneyInput(disc, lines_[i].discountKind == kDiscountPct ? DecimalCapFormatter::kPercentDigits
                                                                 : DecimalCapFormatter::kMoneyDigits);
      disc->setPlaceholderText(s[Txt::discount]);
      auto* kind = new QToolButton(card);
      kind->setObjectName(QStringLiteral("khDiscountKind%1").arg(i));
      kind->setText(lines_[i].discountKind == kDiscountPct ? QStringLiteral("%") : currency);
      auto* off = new QLabel(card);
      off->setObjectName(QStringLiteral("khDiscountOff%1").arg(i));
      const qint64 d = lines_[i].discountPaisa();
      off->setText(d >= 1 ? QStringLiteral("\u2212 ") + formatPaisa(d, currency) : QString());
      tint(off, QPalette::WindowText, money().negative);
      drow->addWidget(disc, 1);
      drow->addWidget(kind);
      drow->addWidget(off);
      v->addLayout(drow);
      connect(disc, &QLineEdit::textEdited, this, [this, i, off, net, currency](const QString& t) {
        if (i >= lines_.size()) return;
        lines_[i].discount = t;
        const qint64 d = lines_[i].discountPaisa();
        off->setText(d >= 1 ? QStringLiteral("\u2212 ") + formatPaisa(d, currency) : QString());
        net->setText(formatPaisa(lines_[i].netPaisa(), currency));
        recalcLines();
      });
      connect(kind, &QToolButton::clicked, this, [this, i] {
        if (i >= lines_.size()) return;
        // Switching the kind empties what was typed.
        lines_[i].discountKind = lines_[i].discountKind == kDiscountPct ? kDiscountAmount : kDiscountPct;
        lines_[i].discount.clear();
        rebuildLines();
        recalcLines();
      });
    }
    if (lines_[i].belowMinRate()) {
      auto* warn = new QLabel(fill(nk::keyed(s, "nkhBelowMin", QStringLiteral("Below your lowest rate {x} — sell anyway?")),
                                   {{QStringLiteral("{x}"), formatPaisa(*lines_[i].minPricePaisa, currency)}}),
                              card);
      warn->setObjectName(QStringLiteral("khBelowMin%1").arg(i));
      tint(warn, QPalette::WindowText, sky().warn);
      v->addWidget(warn);
    }
    connect(discountDoor, &QToolButton::clicked, this, [this, i](bool open) {
      if (i >= lines_.size()) return;
      lines_[i].discountOpen = open;
      if (!open) lines_[i].discount.clear();
      rebuildLines();
      recalcLines();
    });
    const auto changed = [this, i, name, qty, rate, net, currency] {
      if (i >= lines_.size()) return;
      lines_[i].name = name->text();
      lines_[i].qty = qty->text();
      lines_[i].rate = rate->text();
      net->setText(formatPaisa(lines_[i].netPaisa(), currency));
      recalcLines();
    };
    connect(name, &QLineEdit::textEdited, this, changed);
    connect(qty, &QLineEdit::textEdited, this, changed);
    connect(rate, &QLineEdit::textEdited, this, changed);
    connect(remove, &QToolButton::clicked, this, [this, i] {
      if (i >= lines_.size()) return;
      lines_.removeAt(i);
      if (lines_.isEmpty() && !isEdit()) total_->clear();
      rebuildLines();
      recalcLines();
    });
    linesLayout_->addWidget(card);
  }
  builtLines_ = int(lines_.size());
}

void NewKhataScreen::recalcLines() {
  if (!amountsLocked() || spreading_) {
    const qint64 t = linesTotalPaisa(lines_);
    bool allPriced = !lines_.isEmpty();
    for (const auto& l : lines_) allPriced = allPriced && l.usable() && !l.rate.trimmed().isEmpty();
    if (!spreading_) {
      if (t >= 1)
        total_->setText(rupees(t));
      else if (allPriced)
        total_->clear();
    }
  }
  // A plan made for other lines no longer fits.
  if (!isEdit() && planDraft_ && !lines_.isEmpty() && !spreading_ && linesTotalPaisa(lines_) != planDraft_->totalPaisa) {
    planDraft_.reset();
    refuseSnack(this, nk::keyed(currentStrings(), "nkhItemsChanged",
                              QStringLiteral("Items changed — set up the installments again.")));
  }
  refreshTotals();
}

void NewKhataScreen::refreshTotals() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const QString currency = nk::currencyOf(*container_, businessId());
  const qint64 disc = linesDiscountPaisa(lines_);
  discountLines_->setVisible(disc >= 1);
  discountLines_->setText(s[Txt::items] + QStringLiteral(": ") + formatPaisa(linesGrossPaisa(lines_), currency) +
                          QStringLiteral("\n") + s[Txt::discount] + QStringLiteral(": \u2212 ") + formatPaisa(disc, currency));
  const KhataForm f = formValues();
  advanceWarn_->setVisible(advanceOverTotal(f));
  advanceWarn_->setText(QStringLiteral("\u26A0 ") +
                        nk::keyed(s, "nkhReceivedOverTotal",
                                  QStringLiteral("Received is more than the total — lower it, or add more items.")));
  itemsErrorLabel_->setVisible(!itemsError_.isEmpty());
  itemsErrorLabel_->setText(QStringLiteral("\u26A0 ") + itemsError_);
  refreshSplitCard();
}

bool NewKhataScreen::mayTakePayment() const {
  if (!container_) return false;
  const bool money = perms().has(isEdit() ? permkey::editEntry : permkey::addEntry);
  if (!money || !nk::khataWalletsOn(*container_) || receivedPaisa(formValues()) <= 0) return false;
  return !isEdit() || (!amountsLocked() && mode_ != KhataKind::Installments);
}

void NewKhataScreen::setAdvanceSplit(const PaymentSplit& split) {
  advanceSplit_ = split;
  splitError_.reset();
  refreshSplitCard();
}

void NewKhataScreen::refreshSplitCard() {
  if (!splitCard_ || !container_) return;
  const bool on = mayTakePayment() && businessId().has_value();
  splitCard_->setVisible(on);
  if (!on) return;
  PaymentSplitCardInputs in;
  in.businessId = *businessId();
  in.title = currentStrings()[Txt::moneyReceivedIn];
  in.totalPaisa = receivedPaisa(formValues());
  in.value = advanceSplit_;
  in.enabled = !saving_;
  in.errorText = splitError_;
  fillPaymentInputsFrom(*container_, in);
  QPointer<NewKhataScreen> self(this);
  in.onChanged = [self](const PaymentSplit& split) {
    if (self) self->setAdvanceSplit(split);
  };
  splitCard_->setInputs(in);
}

KhataForm NewKhataScreen::formValues() const {
  KhataForm f;
  f.kind = mode_;
  f.actorUserId = currentActorId();
  f.businessId = businessId().value_or(QString());
  if (container_) f.deviceId = nk::deviceId(*container_);
  if (party_) f.partyId = party_->id();
  for (const auto& g : guarantors_) f.guarantorIds << g.id();
  f.name = name_;
  f.description = desc_->text();
  f.privateNote = privateNote_->text();
  f.khataNoText = khataNo_->text();
  f.openedAt = openedAt_;
  f.dueDate = dueDate_;
  f.lines = lines_;
  f.totalText = total_->text();
  f.advanceText = advance_->text();
  f.itemNameText = itemName_->text();
  f.plan = planDraft_;
  for (const auto& x : extras_) f.extras << x.data;
  if (planDraft_ && planDraft_->split) {
    f.split = *planDraft_->split;
  } else {
    for (const auto& leg : advanceSplit_.legs)
      f.split << DraftLeg{leg.account ? std::optional<QString>(leg.account->id()) : std::nullopt, leg.amountPaisa};
    if (f.split.isEmpty()) f.split << DraftLeg{};
  }
  return f;
}

void NewKhataScreen::showRefusal(FormRefusal r) {
  const Strings& s = currentStrings();
  const auto strip = [&](const QString& text) {
    itemsError_ = text;
    refreshTotals();
  };
  switch (r) {
    case FormRefusal::None:
    case FormRefusal::FutureDate: return;
    case FormRefusal::NoPermission:
      refuseSnack(this, isEdit() ? nk::keyed(s, "nkhNoEditRight", QStringLiteral("You may not change khatas"))
                               : nk::keyed(s, "nkhNoAddRight", QStringLiteral("You may not open khatas")));
      return;
    case FormRefusal::NoCustomer: refuseSnack(this, s[Txt::selectCustomer]); return;
    case FormRefusal::NoPlan: refuseSnack(this, s[Txt::setUpInstallments]); return;
    case FormRefusal::ItemsChanged:
      planDraft_.reset();
      recalcLines();
      refuseSnack(this, nk::keyed(s, "nkhItemsChanged", QStringLiteral("Items changed — set up the installments again.")));
      return;
    case FormRefusal::NumberTaken: refuseSnack(this, s[Txt::khataNoUsed]); return;
    case FormRefusal::LineNeedsName: strip(nk::keyed(s, "khLineNeedsName", QStringLiteral("Give this item a name"))); return;
    case FormRefusal::ItemsRequired: strip(nk::keyed(s, "khItemsRequired", s[Txt::addAtLeastOneItem])); return;
    case FormRefusal::AdvanceOverTotal:
      refuseSnack(this, nk::keyed(s, "nkhReceivedOverTotal",
                                QStringLiteral("Received is more than the total — lower it, or add more items.")));
      return;
    case FormRefusal::SplitMismatch:
      splitError_ = fill(s[Txt::partsMustAddUp], {{QStringLiteral("{r}"), formatPaisa(receivedPaisa(formValues()),
                                                                                     nk::currencyOf(*container_, businessId()))}});
      refreshSplitCard();
      return;
  }
}

QCoro::Task<bool> NewKhataScreen::confirmFutureDate() {
  const Strings& s = currentStrings();
  auto ask = confirmDialog(this, openedAt_.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("\n\n") + s[Txt::khataDatedFuture],
                           s[Txt::checkKhataDate], s[Txt::keepIt], s[Txt::changeDate]);
  const bool keep = co_await ask;
  co_return keep;
}

QCoro::Task<bool> NewKhataScreen::confirmNoAmount() {
  const Strings& s = currentStrings();
  auto ask = confirmDialog(
      this,
      nk::keyed(s, "nkhNoAmountBody",
                QStringLiteral("This khata has no amount yet. It is saved with nothing owed; add the amount later with an entry.")),
      nk::keyed(s, "nkhNoAmountTitle", QStringLiteral("Save without an amount?")),
      nk::keyed(s, "nkhNoAmountSave", QStringLiteral("Save anyway")), nk::keyed(s, "nkhNoAmountBack", QStringLiteral("Add amount")));
  const bool save = co_await ask;
  co_return save;
}

QCoro::Task<bool> NewKhataScreen::save() {
  QPointer<NewKhataScreen> self(this);
  if (saving_ || !container_) co_return false;
  if (!businessId()) co_return false;
  if (!amountsLocked()) {
    applyTypedTotal(lines_, typedPaisa(total_->text()));
    rebuildLines();
    recalcLines();
  }
  const QDate today = now().date();
  AppDb& db = container_->read(dbProvider);
  KhataForm f = formValues();
  FormRefusal r = isEdit() ? checkUpdate(db, f, loaded_, perms(), today) : checkCreate(db, f, perms(), today);
  if (r == FormRefusal::FutureDate) {
    auto ask = confirmFutureDate();
    const bool keep = co_await ask;
    if (!self || !keep || !self->container_) co_return false;
    r = FormRefusal::None;
  }
  if (r != FormRefusal::None) {
    showRefusal(r);
    co_return false;
  }
  if (!isEdit() && mode_ != KhataKind::FullPayment && perms().has(permkey::addEntry) &&
      plannedPrincipalPaisa(f, perms()) < 1) {
    auto ask = confirmNoAmount();
    const bool go = co_await ask;
    if (!self || !go || !self->container_ || self->saving_) co_return false;
  }
  saving_ = true;
  scheduleRender();
  ProviderContainer& c = *container_;
  const QString business = f.businessId;
  const LegsResolver legs = [&c, business, split = f.split](qint64 amount) {
    if (!nk::khataWalletsOn(c)) return ResolvedLegs{};
    const auto resolved = nk::legsFor(c, business, split, amount);
    if (!resolved) return ResolvedLegs{std::nullopt, std::nullopt, true};
    return ResolvedLegs{*resolved, openingPaymentType(*resolved, business)};
  };
  KhataRepos repos{db, c.read(entryRepoProvider), c.read(khataRepoProvider), c.read(partyRepoProvider),
                   c.read(installmentRepoProvider)};
  try {
    if (isEdit()) {
      const bool mayTake = nk::khataWalletsOn(c) && receivedPaisa(f) > 0 && !amountsLocked() &&
                           mode_ != KhataKind::Installments && perms().has(permkey::editEntry);
      const UpdateOutcome out = updateKhataFromForm(repos, f, loaded_, perms(), legs, mayTake);
      saving_ = false;
      scheduleRender();
      if (out != UpdateOutcome::Written) {
        const Strings& s = currentStrings();
        refuseSnack(this, out == UpdateOutcome::KhataClosed
                            ? nk::keyed(s, "khClosedNoMoney", QStringLiteral("This khata is closed — reopen it first"))
                        : out == UpdateOutcome::CashWalletMissing ? nkhCashMissingText(s)
                                                                  : s[Txt::entryIntoDeletedAccount]);
        co_return false;
      }
      requestSync(c, &c);
      editBaseline_ = editSignature();
      AppRouter::instance().pop();
      co_return true;
    }
    QString id;
    try {
      id = createKhataFromForm(repos, f, perms(), legs);
    } catch (const AppError& e) {
      if (e.code() != kCashWalletMissing) throw;
      saving_ = false;
      scheduleRender();
      refuseSnack(this, nkhCashMissingText(currentStrings()));
      co_return false;
    }
    saving_ = false;
    draftSaved_ = false;
    clearDraft();
    requestSync(c, &c);
    // Captured before the form goes: the offer outlives it.
    const auto offer = saveToProductsOffer(lines_, business, id, c.read(hasPermProvider(QStringLiteral("view_buy_rate"))));
    nkhReplacePage(this, QStringLiteral("/ledger/") + id);
    if (offer) armSaveToProductsOffer(c, *offer);
    co_return true;
  } catch (...) {
    if (self) {
      self->saving_ = false;
      self->scheduleRender();
    }
    throw;
  }
}

QCoro::Task<> NewKhataScreen::pickCustomer() {
  QPointer<NewKhataScreen> self(this);
  if (!container_ || (!isEdit() && args_.party) || !businessId()) co_return;
  auto pick = showPartyPicker(this, *container_, *businessId(), QStringLiteral("customer"));
  const std::optional<db::Party> p = co_await pick;
  if (self && p) self->setParty(*p);
}

QCoro::Task<> NewKhataScreen::pickGuarantor() {
  QPointer<NewKhataScreen> self(this);
  if (!container_ || !businessId()) co_return;
  QSet<QString> exclude;
  if (party_) exclude << party_->id();
  for (const auto& g : guarantors_) exclude << g.id();
  auto pick = showPartyPicker(this, *container_, *businessId(), QStringLiteral("guarantor"), exclude);
  const std::optional<db::Party> p = co_await pick;
  if (self && p) self->addGuarantor(*p);
}

void NewKhataScreen::applyPlannerResult(const InstallmentDraft& d) {
  planDraft_ = d;
  if (d.khataDate) {
    openedAt_ = *d.khataDate;
    opened_->setDate(openedAt_.date());
  }
  if (!usableLines(lines_).isEmpty()) {
    spreading_ = true;
    spreadOntoLines(lines_, d.totalPaisa);
    total_->setText(rupees(d.totalPaisa));
    spreading_ = false;
    rebuildLines();
    recalcLines();
  } else {
    total_->setText(rupees(d.totalPaisa));
  }
  advance_->setText(rupees(d.downPaymentPaisa));
  scheduleRender();
}

QCoro::Task<> NewKhataScreen::openPlanner() {
  QPointer<NewKhataScreen> self(this);
  if (!container_) co_return;
  if (isEdit()) {
    auto push = AppRouter::instance().push(QStringLiteral("/installment-builder/") + loaded_.khataId +
                                           QStringLiteral("?date=") + openedAt_.date().toString(Qt::ISODate));
    co_await push;
    co_return;
  }
  const KhataForm f = formValues();
  const qint64 total = effectiveTotalPaisa(f);
  if (total <= 0) {
    refuseSnack(this, currentStrings()[Txt::pickProductOrAmount]);
    co_return;
  }
  PlannerScreenArgs a;
  a.goodsPaisa = total;
  const qint64 adv = typedPaisa(advance_->text());
  a.downPaymentPaisa = planDraft_ ? planDraft_->downPaymentPaisa : (adv >= 1 && adv <= total ? adv : 0);
  a.currency = nk::currencyOf(*container_, businessId());
  a.date = openedAt_;
  a.draft = planDraft_;
  a.hasLines = !usableLines(lines_).isEmpty();
  NavStack* stack = NavStack::of(this);
  if (!stack) co_return;
  auto* page = new InstallmentPlannerScreen(*container_, a, stack);
  auto push = stack->push(page, QStringLiteral("InstallmentPlannerScreen"));
  const NavResult result = co_await push;
  if (!self || !result.value || !result.value->canConvert<InstallmentDraft>()) co_return;
  self->applyPlannerResult(result.value->value<InstallmentDraft>());
}

void NewKhataScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  QPalette p = palette();
  p.setColor(QPalette::Window, sky().canvas);
  setPalette(p);
  const LedgerPermissions& pm = perms();
  const bool moneyRight = pm.has(isEdit() ? permkey::editEntry : permkey::addEntry);
  const bool planRight = moneyRight && pm.has(permkey::manageInstallments);
  const bool locked = amountsLocked();
  title_->setText(isEdit() ? s[Txt::editKhata] : s[Txt::newKhata]);
  customerLabel_->setText(s[Txt::customers]);
  customer_->setText(party_ ? party_->name() : s[Txt::selectCustomer] + QStringLiteral("\n") + s[Txt::tapToChooseOrAdd]);
  customer_->setEnabled(isEdit() || !args_.party);
  typeLabel_->setText(s[Txt::typeOfKhata]);
  typeFull_->setText(s[Txt::fullPayment]);
  typeCredit_->setText(s[Txt::credit]);
  typeInst_->setText(s[Txt::installments]);
  typeFull_->setChecked(mode_ == KhataKind::FullPayment);
  typeCredit_->setChecked(mode_ == KhataKind::Credit);
  typeInst_->setChecked(mode_ == KhataKind::Installments);
  for (QPushButton* b : {typeFull_, typeCredit_, typeInst_}) {
    const QString look = b->isChecked() ? QStringLiteral("filled") : QStringLiteral("outlined");
    if (b->property("qirvaneButton").toString() != look) {
      b->setProperty("qirvaneButton", look);
      b->style()->unpolish(b);
      b->style()->polish(b);
    }
  }
  noLabel_->setText(s[Txt::khataNo]);
  descLabel_->setText(s[Txt::description]);
  desc_->setPlaceholderText(s[Txt::addNote]);
  const bool itemsShown = moneyRight && !(isEdit() && locked);
  itemsLabel_->setText(s[Txt::items] + QStringLiteral(" *"));
  itemsLabel_->setVisible(itemsShown);
  linesBox_->setVisible(itemsShown);
  addLine_->setVisible(itemsShown);
  addLine_->setText(QStringLiteral("+ ") + nk::keyed(s, "khDoorWrite", QStringLiteral("Write an item")));
  pickProduct_->setText(nk::keyed(s, "pickAddShort", QStringLiteral("Items")));
  itemNameLabel_->setVisible(isEdit() && !itemsShown);
  itemName_->setVisible(isEdit() && !itemsShown);
  itemNameLabel_->setText(s[Txt::product]);
  itemName_->setPlaceholderText(s[Txt::nkItemName]);
  itemName_->setReadOnly(!pm.has(permkey::editEntry));
  totalLabel_->setText(s[Txt::totalAmount]);
  totalLabel_->setVisible(moneyRight);
  total_->setVisible(moneyRight);
  total_->setReadOnly(locked);
  total_->setToolTip(locked ? (planDraft_ || hasStoredPlan_ ? s[Txt::changeFromPlan] : s[Txt::addChangeFromLedger]) : QString());
  const bool credit = mode_ == KhataKind::Credit;
  advanceLabel_->setText(s[Txt::advancePayment]);
  advanceLabel_->setVisible(moneyRight && credit);
  advance_->setVisible(moneyRight && credit);
  advance_->setReadOnly(locked);
  openedLabel_->setText(s[Txt::colKhataDate]);
  dueOn_->setText(s[Txt::recDue]);
  dueOn_->setVisible(credit);
  due_->setVisible(credit);
  due_->setEnabled(dueDate_.has_value());
  const bool inst = mode_ == KhataKind::Installments;
  planButton_->setVisible(inst && planRight);
  QString planTitle = s[Txt::setUpInstallments];
  if (isEdit() && hasStoredPlan_)
    planTitle = s[Txt::installmentPlan];
  else if (planDraft_)
    planTitle = s[Txt::installments] + QStringLiteral(": ") + QString::number(planDraft_->count) + QStringLiteral(" \u00B7 ") +
                (planDraft_->frequency == kWeekly ? s[Txt::weekly] : s[Txt::monthly]);
  planButton_->setText(planTitle + QStringLiteral("\n") + s[Txt::datesAmountsMarkup]);
  const bool guarantors = mode_ != KhataKind::FullPayment && pm.has(permkey::manageGuarantors);
  guarantorsLabel_->setText(s[Txt::guarantors]);
  QStringList names;
  for (const auto& g : guarantors_) names << QStringLiteral("\U0001F6E1 ") + g.name();
  guarantorList_->setText(names.join(QLatin1Char('\n')));
  for (QWidget* w : std::initializer_list<QWidget*>{guarantorsLabel_, guarantorList_, addGuarantor_})
    w->setVisible(guarantors);
  guarantorList_->setVisible(false);
  guarantorRows_->setVisible(guarantors && !guarantors_.isEmpty());
  // One row per guarantor with its own remove button.
  while (QLayoutItem* item = guarantorRowsLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  for (int i = 0; i < guarantors_.size(); ++i) {
    auto* row = new QWidget(guarantorRows_);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel(QStringLiteral("\U0001F6E1 ") + guarantors_[i].name() + QStringLiteral("  \u00B7  ") +
                                s[Txt::guarantor],
                            row),
                 1);
    auto* x = new QToolButton(row);
    x->setObjectName(QStringLiteral("khGuarantorRemove%1").arg(i));
    x->setText(QStringLiteral("\u2715"));
    x->setToolTip(s[Txt::remove]);
    const QString id = guarantors_[i].id();
    connect(x, &QToolButton::clicked, this, [this, id] {
      guarantors_.removeIf([&](const db::Party& p) { return p.id() == id; });
      scheduleRender();
    });
    h->addWidget(x);
    guarantorRowsLayout_->addWidget(row);
  }
  addGuarantor_->setText(s[Txt::nkAddGuarantor] + QStringLiteral(" (") + s[Txt::optional] + QLatin1Char(')'));
  extrasLabel_->setText(s[Txt::extraFields]);
  if (extrasBuiltIn_ != &s) rebuildExtras();
  const bool note = pm.has(permkey::viewPrivateNotes);
  noteLabel_->setText(s[Txt::privateNote]);
  noteLabel_->setVisible(note);
  privateNote_->setVisible(note);
  privateNote_->setPlaceholderText(s[Txt::onlyForEmployees]);
  save_->setText(saving_ ? QStringLiteral("\u2026")
                         : (isEdit() ? s[Txt::save] : s[Txt::save] + QLatin1Char(' ') + nk::keyed(s, "nkhKhataWord", QStringLiteral("khata"))));
  save_->setEnabled(!saving_);
  tint(itemsErrorLabel_, QPalette::WindowText, sky().bad);
  tint(advanceWarn_, QPalette::WindowText, sky().warn);
  if (builtLines_ >= 0 && builtLines_ == lines_.size()) {
    // Placeholder texts of the line cards follow the language.
    for (int i = 0; i < lines_.size(); ++i) {
      if (auto* n = linesBox_->findChild<QLineEdit*>(QStringLiteral("khLineName%1").arg(i)))
        n->setPlaceholderText(s[Txt::nkItemName]);
      if (auto* q = linesBox_->findChild<QLineEdit*>(QStringLiteral("khLineQty%1").arg(i))) q->setPlaceholderText(s[Txt::nkQty]);
    }
  }
  refreshTotals();
}

void registerNewKhataScreens(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("NewKhataScreen"),
                 [](const RouteMatch& match, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   NewKhataScreen::Args a;
                   a.party = match.args.optStr(QStringLiteral("party"));
                   a.item = match.args.optStr(QStringLiteral("item"));
                   if (match.args.has(QStringLiteral("id"))) a.id = match.args.str(QStringLiteral("id"));
                   auto* screen = new NewKhataScreen(c, a, parent);
                   const Strings& s = currentStrings();
                   QPointer<NewKhataScreen> guarded(screen);
                   return new DiscardGuard(
                       true, [guarded] { return guarded && guarded->dirty(); }, screen, s[Txt::discardQ],
                       s[Txt::loseWhatEntered], s[Txt::discard], s[Txt::cancel], parent);
                 });
  registerInstallmentPlannerScreen(container);
}

}  // namespace qirvane
