/*
 * Builds the widgets once in the constructor, keeps what the form knows in state_, and redraws
 * from it in render(). The setters, loaders and listeners change the state or a field and then ask
 * for a render with scheduleRender(). For an edited entry, loaders run a turn after construction
 * and fill in the payment parts, the private note and the lock on the side. save() checks the
 * amount and the parts and guards against a second run, then write() resolves the wallet legs
 * first and stores the entry and its private note in one action. A successful write ends in
 * close(), which pops the page with a result; a refused one shows a message and leaves the form as
 * typed.
 */
#include "core/nav/page_in_focus.h"
#include "core/text/decimal_cap_formatter.h"
#include "features/ledger/entry_screen.h"

#include <QApplication>
#include <QDateEdit>
#include <algorithm>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/insight_queries.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/user_prefs.h"
#include "core/l10n/strings.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/app_config_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/member_rights.h"
#include "core/repos/payment_repo.h"
#include "core/db/queries/phase1_queries.h"
#include "db/tables/payment_submissions.h"
#include "core/repos/money_providers.h"
#include "core/repos/wallet_legs.h"
#include "core/repos/wallet_repo.h"
#include "core/text/auto_field.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/calendar.h"
#include "features/common/kit/form_aids.h"
#include "features/common/money/money_direction.h"
#include "features/common/kit/note_suggest_box.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/tab_order.h"
#include "features/common/khata/ledger_texts.h"
#include "features/common/kit/turning_spinner.h"
#include "features/ledger/tone_button.h"
#include "features/common/money/account_picker_sheet.h"
#include "features/common/money/payment_split_card.h"
#include "features/common/money/wallet_providers.h"
#include "features/common/khata/back_mark.h"

namespace qirvane {

namespace {

// These strings are the values state_.type takes and are written to the entry as its type.
// isReceived() in the header compares with its own literal "received", so a change of kReceived
// here alone would make the form treat received entries as given.
const QString kGave = QStringLiteral("gave");
const QString kReceived = QStringLiteral("received");


// A note of one to four lines that follows the typed script, led by its icon; the
// field grows with its lines and scrolls past the fourth.
AutoDirectionField* entryNoteField(QWidget* parent, QVBoxLayout* into, const QString& name, const QString& icon) {
  auto* row = new QWidget(parent);
  auto* rl = new QHBoxLayout(row);
  rl->setContentsMargins(0, 0, 0, 0);
  rl->setSpacing(8);
  auto* mark = new QLabel(row);
  mark->setObjectName(name + QStringLiteral("Icon"));
  mark->setPixmap(IconRegistry::pixmap(icon, 20, sky().muted));
  mark->setFixedSize(20, 20);
  auto* field = new AutoDirectionField(row);
  field->setObjectName(name);
  field->setTabChangesFocus(true);
  const auto fit = [field] {
    // The height is used as a count of text lines, the way a plain text layout reports it, not as
    // pixels. An empty note gives at least one line; six typed lines clamp to 4 and let the scroll
    // bar appear, since the unclamped count is what the scroll bar test reads.
    const int typed = int(field->document()->documentLayout()->documentSize().height());
    const int lines = std::clamp(typed, 1, 4);
    // The input's own padding around the text, beside the frame and the document margin.
    const qreal pad = 2 * (field->document()->documentMargin() + field->frameWidth()) + 8;
    // Adding 0.5 before the cast rounds to the nearest pixel. With a line spacing of 18, a
    // document margin of 4 and a frame of 1, the padding is 2 * 5 + 8 = 18, so three lines give 54
    // + 18 = 72.
    field->setFixedHeight(int(lines * field->fontMetrics().lineSpacing() + pad + 0.5));
    field->setVerticalScrollBarPolicy(typed > 4 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  };
  QObject::connect(field->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, field, fit);
  // The signal comes only when the size changes, so the starting height has to be set by hand.
  fit();
  rl->addWidget(mark, 0, Qt::AlignTop);
  rl->addWidget(field, 1);
  into->addWidget(row);
  return field;
}

// A field's text held as rupees: the amount in paisa, 0 for anything unusable.
qint64 paisaOf(const QString& text) {
  const qint64 p = paisaFromText(text);
  return p > 0 ? p : 0;
}

}  // namespace

// The arguments are moved into args_ before the body runs, so the body must read args_ and not the
// parameter. Work that needs the database for an edited entry is put off to the timer near the
// end, when the widgets it fills exist.
EntryScreen::EntryScreen(ProviderContainer& container, EntryScreenArgs args, QWidget* parent)
    : Screen(parent), container_(&container), args_(std::move(args)) {
  setObjectName(QStringLiteral("EntryScreen"));
  setAutoFillBackground(true);

  // ---- initial state ----
  if (!args_.entry) {
    // Anything but "received" opens as given, so state_.type holds one of the two known values
    // from the start; the edit branch does the same with the stored type.
    state_.type = args_.type == kReceived ? kReceived : kGave;
    state_.date = args_.initialDate.value_or(now());
    state_.legsReady = true;
  } else {
    const db::Entry& e = *args_.entry;
    state_.type = e.type() == kReceived ? kReceived : kGave;
    state_.date = e.entryDate();
    state_.photoUrl = e.photoUrl();
    state_.legsReady = true;
    // An entry without an account starts with no payment part in place of the default cash one,
    // and the flag lets write() leave it without an account if none is picked. An entry with an
    // account is marked as loading until resolveEditLegs() has read its legs; until then the card
    // is disabled and a save does not touch the legs.
    if (!e.accountId()) {
      state_.noAccountBefore = true;
      state_.split = PaymentSplit{};
    } else {
      state_.legsLoading = true;
    }
  }

  // ---- app bar ----
  auto* bar = new QHBoxLayout;
  back_ = new QPushButton(this);
  back_->setObjectName(QStringLiteral("entryBack"));
  back_->setProperty("qirvaneButton", QStringLiteral("text"));
  back_->setFixedWidth(44);
  connect(back_, &QPushButton::clicked, this, [this] {
    // Leaving by the back button asks the stack with maybePop() and carries no result, while
    // close() names its own page to popPage() after a save.
    if (auto* stack = NavStack::of(this)) stack->maybePop();
  });
  title_ = new AutoText(this);
  bar->addWidget(back_);
  bar->addWidget(title_, 1);

  // ---- body ----
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  body->setObjectName(QStringLiteral("entryBody"));
  auto* column = new QWidget(body);
  column->setMaximumWidth(style_.maxBodyWidth);
  auto* col = new QVBoxLayout(column);
  col->setContentsMargins(style_.pagePadding, style_.pagePadding, style_.pagePadding, style_.pagePadding);
  col->setSpacing(style_.groupGap);

  const Strings& s0 = currentStrings();
  switcher_ = new MoneyDirectionSwitch(
      isReceived(), [this](bool received) { setType(received ? kReceived : kGave); }, s0[Txt::received], s0[Txt::gave],
      money().positive, money().onPositive, column);
  switcher_->setObjectName(QStringLiteral("entrySwitcher"));
  switcher_->followLabels(Txt::received, Txt::gave);
  col->addWidget(switcher_);

  dateTile_ = new QWidget(column);
  dateTile_->setObjectName(QStringLiteral("entryDateTile"));
  dateTile_->setMinimumHeight(style_.tileHeight);
  dateTile_->setAttribute(Qt::WA_StyledBackground, true);
  auto* dl = new QHBoxLayout(dateTile_);
  dateLabel_ = new QLabel(dateTile_);
  dateValue_ = new QLabel(dateTile_);
  datePicker_ = new QDateEdit(dateTile_);
  datePicker_->setObjectName(QStringLiteral("entryDatePicker"));
  datePicker_->setCalendarPopup(true);
  datePicker_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  datePicker_->setMinimumDate(QDate(2000, 1, 1));
  // The last day is 1 January five years after the current shop year: in 2024 that is 1 January
  // 2029. setDate() reads both limits back from the picker, so they are defined only here.
  datePicker_->setMaximumDate(QDate(calendar::shopDay(Clock::current().now()).year() + 5, 1, 1));
  datePicker_->setDate(state_.date.date());
  datePicker_->setMinimumWidth(150);
  // Connected after the first setDate() on the picker, so opening the form does not report a
  // change of its own.
  connect(datePicker_, &QDateEdit::dateChanged, this, [this](const QDate& d) {
    // The picker changes the day alone and the time of the entry is kept: 3 March 14:20 moved to 5
    // March stays at 14:20. The comparison ignores a day the state already has.
    if (d.isValid() && d != state_.date.date()) setDate(QDateTime(d, state_.date.time()));
  });
  const auto mark = [](QWidget* parent, const char* name, const QString& icon) {
    auto* m = new QLabel(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setPixmap(IconRegistry::pixmap(icon, 20, sky().muted));
    m->setFixedSize(20, 20);
    return m;
  };
  dl->addWidget(mark(dateTile_, "entryDateIcon", QStringLiteral("outlined/calendar_month")));
  dl->addWidget(dateLabel_);
  dl->addStretch(1);
  dl->addWidget(dateValue_);
  dl->addWidget(datePicker_);
  dateEditMark_ = mark(dateTile_, "entryDateEditIcon", QStringLiteral("outlined/edit_calendar"));
  dl->addWidget(dateEditMark_);
  col->addWidget(dateTile_);

  auto* amountBox = new QWidget(column);
  auto* al = new QVBoxLayout(amountBox);
  al->setContentsMargins(0, 0, 0, 0);
  amountLabel_ = new QLabel(amountBox);
  auto* ar = new QHBoxLayout;
  amountPrefix_ = new QLabel(amountBox);
  amount_ = new QLineEdit(amountBox);
  amount_->setObjectName(QStringLiteral("entryAmount"));
  amount_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  capMoneyInput(amount_);
  ar->addWidget(mark(amountBox, "entryAmountIcon", QStringLiteral("outlined/payments")));
  ar->addWidget(amountPrefix_);
  ar->addWidget(amount_, 1);
  al->addWidget(amountLabel_);
  al->addLayout(ar);
  col->addWidget(amountBox);
  // The payment card, its total and the note on old entries depend on the amount, so they have to
  // be redrawn as it is typed.
  connect(amount_, &QLineEdit::textChanged, this, [this] { scheduleRender(); });
  // Enter in the amount saves, as the save button does.
  connect(amount_, &QLineEdit::returnPressed, this, &EntryScreen::save);

  cardHolder_ = new QWidget(column);
  auto* cl = new QVBoxLayout(cardHolder_);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->setSpacing(8);
  oldMoneyNote_ = new QLabel(cardHolder_);
  oldMoneyNote_->setObjectName(QStringLiteral("entryOldMoneyNote"));
  oldMoneyNote_->setWordWrap(true);
  {
    // The note reads after its info mark.
    oldMoneyNote_->setContentsMargins(28, 0, 0, 0);
    auto* il = new QHBoxLayout(oldMoneyNote_);
    il->setContentsMargins(0, 0, 0, 0);
    il->addWidget(mark(oldMoneyNote_, "entryOldMoneyIcon", QStringLiteral("outlined/info")), 0, Qt::AlignLeft | Qt::AlignTop);
    il->addStretch(1);
  }
  cl->addWidget(oldMoneyNote_);
  col->addWidget(cardHolder_);

  auto* noteBox = new QWidget(column);
  auto* nl = new QVBoxLayout(noteBox);
  nl->setContentsMargins(0, 0, 0, 0);
  nl->setSpacing(4);
  noteLabel_ = new QLabel(noteBox);
  nl->addWidget(noteLabel_);
  note_ = entryNoteField(noteBox, nl, QStringLiteral("entryNote"), QStringLiteral("outlined/edit_note"));
  // Stays empty until loadNotePool() has read the suggestions, and keeps their place right under
  // the note field.
  suggestHolder_ = new QWidget(noteBox);
  auto* sl = new QVBoxLayout(suggestHolder_);
  sl->setContentsMargins(0, 0, 0, 0);
  nl->addWidget(suggestHolder_);
  col->addWidget(noteBox);

  privateBox_ = new QWidget(column);
  auto* pl = new QVBoxLayout(privateBox_);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->setSpacing(4);
  privateLabel_ = new QLabel(privateBox_);
  privateSub_ = new QLabel(privateBox_);
  pl->addWidget(privateLabel_);
  pl->addWidget(privateSub_);
  privateNote_ = entryNoteField(privateBox_, pl, QStringLiteral("entryPrivateNote"), QStringLiteral("outlined/lock"));
  col->addWidget(privateBox_);
  col->addStretch(1);

  auto* bodyLayout = new QHBoxLayout(body);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  bodyLayout->addWidget(column, 1, Qt::AlignTop);
  scroll->setWidget(body);

  save_ = new ToneButton(this);
  save_->setObjectName(QStringLiteral("entrySave"));
  save_->setFixedHeight(style_.saveHeight);
  connect(save_, &QPushButton::clicked, this, &EntryScreen::save);
  // While a save runs a small turning ring stands where the check mark was.
  auto* ring = new TurningRing(save_, 18);
  ring->setObjectName(QStringLiteral("entrySaveRing"));
  ring->hide();

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addLayout(bar);
  l->addWidget(scroll, 1);
  auto* saveRow = new QHBoxLayout;
  saveRow->setContentsMargins(style_.pagePadding, 8, style_.pagePadding, style_.pagePadding);
  saveRow->addWidget(save_);
  l->addLayout(saveRow);

  // ---- starting values ----
  if (!args_.entry) {
    // The prefilled note and photo are taken only together with a prefilled amount; without an
    // amount the form opens blank.
    if (args_.prefillPaisa) {
      amount_->setText(rupeesFromPaisa(*args_.prefillPaisa));
      note_->setPlainText(args_.prefillNote.value_or(QString()));
      state_.photoUrl = args_.prefillPhotoUrl;
    }
  } else {
    // The field shows the size without a sign, because the direction is held in state_.type and
    // typedPaisa() turns anything below zero into 0.
    amount_->setText(rupeesFromPaisa(qAbs(args_.entry->amountPaisa())));
    note_->setPlainText(args_.entry->note().value_or(QString()));
  }

  // The loaders run on a later turn; each changes the state only while the screen lives.
  QTimer::singleShot(0, this, [this] {
    if (args_.entry) {
      resolveEditLegs();
      loadPrivateNote();
      resolveFlipLock();
    }
    loadNotePool();
  });

  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  // The private note follows a change of rights, and the payment card the accounts
  // switch, while the form is open.
  container.listen(myMembershipProvider, this, [this](AsyncCell<std::optional<db::BusinessMember>>&) { scheduleRender(); });
  connect(&AppConfigRepo::notifiers().khataWalletsEnabled, &NotifierBase::changed, this, [this] { scheduleRender(); });
  // The account buttons and parts that come with an amount stand before the note and
  // Save, and Tab meets them there.
  keepTabOrderAsLaidOut(this);
  // A new entry is typed from its amount on.
  if (!isEdit()) focusWhenPageIn(amount_);
  scheduleRender();
}

// Prefilled text counts as typed, while a changed side, day or payment part does not. An edited
// entry has its amount in the field from the start, so a caller that wants to know about changes
// cannot rely on this alone.
bool EntryScreen::hasTypedInput() const {
  return !amount_->text().trimmed().isEmpty() || !note_->toPlainText().trimmed().isEmpty() ||
         !privateNote_->toPlainText().trimmed().isEmpty();
}

qint64 EntryScreen::typedPaisa() const { return paisaOf(amount_->text()); }

bool EntryScreen::walletsOn() const { return AppConfigRepo::notifiers().khataWalletsEnabled.value(); }

bool EntryScreen::mayViewPrivateNotes() const {
  // container_ is a QPointer and turns null once the container is destroyed; in that case the
  // right counts as missing.
  return container_ && container_->read(hasPermProvider(QStringLiteral("view_private_notes")));
}

// The card needs the accounts switch, legs that could be read and an amount above zero. legsReady
// goes false when a wallet of the entry is not found in the database, and then the card stays
// hidden and write() leaves the stored legs as they are.
bool EntryScreen::paymentCardShown() const { return walletsOn() && state_.legsReady && typedPaisa() > 0; }

void EntryScreen::loadNotePool() {
  if (!container_) return;
  try {
    AppDb& db = container_->read(dbProvider);
    const auto member = container_->read(assignedFilterUserIdProvider);
    state_.notePool = NoteSuggestQueries(db).noteSuggestions(args_.businessId, member, args_.khataId);
  } catch (const std::exception&) {
    state_.notePool.clear();  // no suggestions; the form stays usable
  }
  // The box gets its pool at construction, so a new pool means a new box. The old one is removed
  // by the event loop and not deleted on the spot.
  if (suggest_) suggest_->deleteLater();
  suggest_ = new NoteSuggestBox(note_, state_.notePool, 4, suggestHolder_);
  suggest_->setObjectName(QStringLiteral("entryNoteSuggest"));
  suggestHolder_->layout()->addWidget(suggest_);
  scheduleRender();
}

// Asks the repo once whether the side of this entry may still change. No reason means canFlip
// keeps its default of true; a reason locks the side for as long as the form is open, and
// setType() shows it when the switch is tried.
void EntryScreen::resolveFlipLock() {
  if (!container_ || !args_.entry) return;
  const auto reason = container_->read(entryRepoProvider).retypeBlockedReason(*args_.entry);
  if (reason) {
    state_.canFlip = false;
    state_.flipLockReason = reason;
    scheduleRender();
  }
}

// Without the viewing right nothing is read, so the field and loadedPrivateNote_ are both empty,
// privateNoteChanged() is false and a save leaves the stored note alone. The trimmed text is what
// later comparisons use: a stored " call first " appears with its spaces but does not count as
// changed.
void EntryScreen::loadPrivateNote() {
  if (!container_ || !args_.entry || !mayViewPrivateNotes()) return;
  const auto note = container_->read(entryRepoProvider).privateNote(args_.entry->id());
  if (note && note->note() && !note->note()->trimmed().isEmpty()) {
    loadedPrivateNote_ = note->note()->trimmed();
    privateNote_->setPlainText(*note->note());
  }
}

bool EntryScreen::privateNoteChanged() const { return privateNote_->toPlainText().trimmed() != loadedPrivateNote_; }

// Turns the stored legs of an edited entry back into the split the card works on. The wallets are
// looked up first, and the split is built only when they were all found, so the lookups in found
// below cannot miss.
void EntryScreen::resolveEditLegs() {
  if (!container_ || !args_.entry || !args_.entry->accountId()) return;
  const db::Entry& e = *args_.entry;
  WalletRepo& wallets = container_->read(walletRepoProvider);
  const auto legs = wallets.ops().liveLegsFor(QStringLiteral("entry"), e.id());
  QStringList ids;
  for (const auto& l : legs) ids << l.walletId();
  // An entry that names an account but has no live legs is shown as paid wholly through that
  // account. This also means that more than one id can only come from real legs, which the last
  // branch relies on.
  if (ids.isEmpty()) ids << *e.accountId();
  AppDb& db = container_->read(dbProvider);
  QHash<QString, db::Wallet> found;
  for (const auto& id : ids) {
    const auto row =
        query::queryOne<db::WalletsTable>(db.connection(), QStringLiteral("SELECT * FROM wallets WHERE id = ?"), id);
    if (row) found.insert(id, *row);
  }
  const QString cashChip = cashChipIdOnce(*container_, args_.businessId);
  state_.legsLoading = false;
  bool missing = false;
  for (const auto& id : ids)
    if (!found.contains(id)) missing = true;
  if (missing) {
    // A split with a gap would lose the unknown wallet on saving, so the whole card is withheld
    // and the rest of the entry can still be edited.
    state_.legsReady = false;
  } else if (ids.size() == 1) {
    state_.legsReady = true;
    const db::Wallet& w = *found.constFind(ids.first());
    // A single part carries the amount 0 and not the stored one, because the typed total is handed
    // over at save time. An entry of 50000 paisa raised to 60000 therefore needs no change in its
    // part. The built-in cash wallet is written as a part without a wallet, the same form a new
    // entry starts with.
    state_.split = PaymentSplit{{w.id() == cashChip ? PaymentLeg{std::nullopt, 0} : PaymentLeg{w, 0}}};
  } else {
    state_.legsReady = true;
    PaymentSplit split;
    // Several parts keep their own amounts, for example 30000 and 20000 paisa. If the total is
    // then changed from 50000, save() holds the entry back until the parts fit again.
    for (const auto& l : legs) split.legs << PaymentLeg{*found.constFind(l.walletId()), l.amountPaisa()};
    state_.split = split;
  }
  scheduleRender();
}

void EntryScreen::setType(const QString& side) {
  // The lock is tested before the same-side check, so on a locked entry even a call with the
  // current side gives the reason.
  if (!state_.canFlip) {
    const Strings& s = currentStrings();
    refuse(state_.flipLockReason.value_or(s[Txt::entryCantSwitch]));
    return;
  }
  if (side == state_.type) return;
  state_.type = side;
  // A new entry on the given side may have had its account taken out, as the card is optional
  // there. Changing sides puts the default cash part back, so a received entry does not begin
  // without one. An edited entry keeps its empty split, because there it means no account.
  if (state_.split.legs.isEmpty() && !isEdit()) state_.split = PaymentSplit{{PaymentLeg{std::nullopt, 0}}};
  scheduleRender();
}

void EntryScreen::mousePressEvent(QMouseEvent* e) {
  // Only a focus inside this form is cleared, so a press here does not take the focus from a field
  // elsewhere in the application.
  if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  Screen::mousePressEvent(e);
}

void EntryScreen::setSplit(const PaymentSplit& split) {
  state_.split = split;
  // The message spoke of the previous parts; save() sets it again if the new ones do not fit
  // either.
  state_.splitError.reset();
  scheduleRender();
}

void EntryScreen::setDate(const QDateTime& date) {
  if (dayIsFixed() || !date.isValid()) return;
  // The day stays within the picker's range, whatever set it.
  const QDate first = datePicker_->minimumDate(), last = datePicker_->maximumDate();
  // Only the day is moved into the range and the time stays: 31 December 1999 at 09:15 becomes 1
  // January 2000 at 09:15.
  state_.date = date.date() < first ? QDateTime(first, date.time()) : date.date() > last ? QDateTime(last, date.time()) : date;
  scheduleRender();
}

// Turns the split into wallet legs and the payment word that goes with them. A result without legs
// means the save has to stop, and both callers test for that before they use the payment word. The
// container must be alive, which save() has checked.
EntryScreen::LegChoice EntryScreen::legsForSave(const QString& actor, qint64 total) {
  const auto legs = resolveSplitLegs(*container_, actor, args_.businessId, state_.split, total);
  if (!legs) return {std::nullopt, QStringLiteral("cash")};
  const QStringList cashIds = builtInCashIdsFor(args_.businessId);
  return {*legs, paymentWordFor(*legs, QSet<QString>(cashIds.begin(), cashIds.end()))};
}

// Needs args_.paymentSubmissionId to be set and runs inside the action opened by write(). A report
// that is no longer in the table gives Missing without an id, which write() words as a payment
// already answered.
AddEntryResult EntryScreen::confirmSubmission(const AddEntryArgs& a) {
  AppDb& appDb = container_->read(dbProvider);
  const auto submission = query::queryOne<db::PaymentSubmissionsTable>(
      appDb.connection(), QStringLiteral("SELECT * FROM payment_submissions WHERE id = ? LIMIT 1"), *args_.paymentSubmissionId);
  if (!submission) return {std::nullopt, LedgerResult::Missing};
  // Only a customer with a login of its own is told.
  const auto party = Phase1Queries(appDb).getParty(submission->partyId());
  std::optional<QString> linked;
  if (party && party->linkedUserId() && !party->linkedUserId()->isEmpty()) linked = party->linkedUserId();
  return container_->read(paymentRepoProvider).confirmWithEntry(linked, *submission, a);
}

void EntryScreen::refuse(const QString& message) { showSnack(this, message, SnackOptions{std::nullopt, true, {}}); }

void EntryScreen::close(const QVariant& result) {
  if (auto* stack = NavStack::of(this)) {
    // The form sits inside the guard made by pushEntryScreen(), so the page the stack knows is an
    // ancestor. The climb stops at the direct child of the stack; popping the form itself would
    // name a widget the stack never received.
    QWidget* page = this;
    while (page->parentWidget() && page->parentWidget() != stack) page = page->parentWidget();
    stack->popPage(page, result);
  }
}

void EntryScreen::save() {
  // Enter in the amount field and the save button both lead here, and the flag makes a call that
  // arrives during a running save do nothing.
  if (!container_ || state_.saving) return;
  const Strings& s = currentStrings();
  const qint64 amount = typedPaisa();
  if (amount <= 0) {
    refuse(s[Txt::enterAmount]);
    return;
  }
  // Read once and passed on to write(), so the check of the parts and the write agree on whether
  // accounts are in use.
  const bool accountsOn = walletsOn();
  // One part is not checked, since it usually stands in the split with the amount 0 and takes the
  // whole total. From two parts on, their amounts must fit the typed amount.
  if (accountsOn && state_.legsReady && state_.split.legs.size() >= 2 && !state_.split.isCompleteFor(amount)) {
    state_.splitError = fill(s[Txt::partsMustAddUp], {{QStringLiteral("{r}"), formatPaisa(amount, args_.currency)}});
    scheduleRender();
    return;
  }
  // The write below is synchronous: no frame shows a "saving" state, so the form is
  // not rendered for it.
  state_.saving = true;
  state_.splitError.reset();
  QPointer<EntryScreen> self(this);
  // Resets the flag however save() ends, by return or by exception, and asks for a render so the
  // button comes back. It holds a QPointer because a successful save closes the page, and the form
  // may be gone by then.
  struct Clear {
    QPointer<EntryScreen> s;
    ~Clear() {
      if (s) {
        s->state_.saving = false;
        s->scheduleRender();
      }
    }
  } clearSaving{self};

  // A write the database refuses (a full disk, a locked or read-only file, a trigger)
  // leaves the form as it was typed, with the error said.
  try {
    write(amount, accountsOn);
  } catch (const NoAccess&) {
    // A right the save needs went meanwhile: nothing was written, the form stays.
    if (self) refuse(ledgerRefusalText(s, LedgerResult::NoPermission, false));
  } catch (const std::exception& e) {
    logLine("entry", QStringLiteral("save failed: ") + QString::fromUtf8(e.what()));
    if (self) refuse(s[Txt::somethingWentWrong]);
  }
}

void EntryScreen::write(qint64 amount, bool accountsOn) {
  const Strings& s = currentStrings();
  QPointer<EntryScreen> self(this);
  const QString actor = currentActorId();
  const QString noteText = note_->toPlainText().trimmed();
  const std::optional<QString> note = noteText.isEmpty() ? std::nullopt : std::optional<QString>(noteText);
  // A private note typed or changed is written with its entry, under its own right,
  // which the write asks: one typed before the right went refuses the whole save.
  const bool privateNotes = privateNoteChanged();
  EntryRepo& repo = container_->read(entryRepoProvider);
  const QString cashMissing = ledgerText(s, QStringLiteral("entCashNotReady"),
                                         QStringLiteral("The cash account isn't on this device yet — sync once, then save again"));

  // The entry and its private note are one action: one commit, so the ledger below
  // re-reads once, and nothing stays half written. The legs are resolved first (the
  // cash chip may need its wallet made, and reading the providers may start work).
  AppDb& db = container_->read(dbProvider);
  // The lambda only notes the message; it is shown after the action has ended, so no interface
  // work happens in the middle of the transaction.
  std::optional<QString> refusal;
  if (!isEdit()) {
    AddEntryArgs a;
    // With accounts on, the chosen parts become legs and a payment word, and an emptied split
    // sends neither. With accounts off, a received entry is marked as cash and a given one gets no
    // payment type here.
    if (accountsOn && !state_.split.legs.isEmpty()) {
      const LegChoice choice = legsForSave(actor, amount);
      if (!choice.legs) {
        // Without a cash wallet the payment would reach no balance: nothing is saved.
        refuse(cashMissing);
        return;
      }
      a.paymentType = choice.paymentType;
      if (!choice.legs->isEmpty()) a.legs = choice.legs;
    } else if (!accountsOn && isReceived()) {
      a.paymentType = QStringLiteral("cash");
    }
    a.sourceDeviceId = container_->read(deviceIdProvider).value().valueOr(QString());
    AddEntryResult r;
    db.asOneAction([&] {
      a.actorUserId = actor;
      a.amountPaisa = amount;
      a.businessId = args_.businessId;
      a.date = state_.date;
      a.khataId = args_.khataId;
      a.type = state_.type;
      a.note = note;
      a.photoUrl = state_.photoUrl;
      a.paymentSubmissionId = args_.paymentSubmissionId;
      // A reported payment goes through confirmSubmission(), which passes on the login to be told,
      // so the entry's own notification and approval gate are on only for an ordinary new entry.
      a.notify = !args_.paymentSubmissionId.has_value();
      a.gateApproval = !args_.paymentSubmissionId.has_value();
      r = args_.paymentSubmissionId ? confirmSubmission(a) : repo.addEntry(a);
      // AlreadyRecorded counts as success like Written, so the form closes and does not ask the
      // user to enter the payment again. The test for an id comes first because the private note
      // and the page result below both dereference it.
      if (!r.id || (r.result != LedgerResult::Written && r.result != LedgerResult::AlreadyRecorded)) {
        refusal = args_.paymentSubmissionId && r.result == LedgerResult::Missing
                      ? keyedText(s, "pcAnswered", "This payment was already answered")
                      : ledgerRefusalText(s, r.result, false);
        return;
      }
      if (privateNotes) repo.setPrivateNote(args_.businessId, *r.id, actor, privateNote_->toPlainText());
    });
    if (refusal) {
      refuse(*refusal);
      return;
    }
    if (!self) return;
    close(args_.paymentSubmissionId ? QVariant(*r.id) : QVariant(true));
    return;
  }

  const db::Entry& entry = *args_.entry;
  EditEntryArgs a;
  // There are three outcomes. While the legs are loading or could not be read, legs and payment
  // type are not assigned. Chosen parts are sent as resolved legs. A split emptied on an entry
  // that had an account sends empty values on purpose, to take the account off; an entry that had
  // none and still has none is again left unassigned.
  if (accountsOn && state_.legsReady && !state_.legsLoading) {
    if (!state_.split.legs.isEmpty()) {
      const LegChoice choice = legsForSave(actor, amount);
      if (!choice.legs) {
        refuse(cashMissing);
        return;
      }
      if (!choice.legs->isEmpty()) {
        a.legs = std::optional<QList<WalletLeg>>(*choice.legs);
        a.paymentType = std::optional<QString>(choice.paymentType);
      }
    } else if (!state_.noAccountBefore) {
      a.legs = std::optional<QList<WalletLeg>>();
      a.paymentType = std::optional<QString>();
    }
  }
  db.asOneAction([&] {
    a.actorUserId = actor;
    a.amountPaisa = amount;
    a.date = state_.date;
    a.entryId = entry.id();
    a.note = note;
    a.photoUrl = state_.photoUrl;
    a.type = state_.type;
    a.gateApproval = true;
    const LedgerResult r = repo.editEntry(a);
    if (r != LedgerResult::Written) {
      // Picks the wording of the refusal. For a settlement stored as 40000 paisa, a typed 45000
      // sets it and 35000 does not.
      const bool biggerSettlement = entry.settlement() && amount > entry.amountPaisa();
      refusal = ledgerRefusalText(s, r, biggerSettlement);
      return;
    }
    if (privateNotes) repo.setPrivateNote(args_.businessId, entry.id(), actor, privateNote_->toPlainText());
  });
  // Tested before the refusal is shown, because refuse() and close() are members and need the form
  // to be still there.
  if (!self) return;
  if (refusal) {
    refuse(*refusal);
    return;
  }
  close(QVariant(true));
}

// Writes the whole look of the form from state_, the fields and the providers, so it can run any
// number of times. What it must not do is set off the handlers of the widgets it updates, or it
// would feed back into the state.
void EntryScreen::render() {
  if (!container_) return;
  showBackMark(back_);
  const AppStrings& s = container_->read(stringsProvider);
  const SkyTokens& t = sky();
  const MoneyColors& m = money();
  const QColor side = isReceived() ? m.positive : m.negative;
  const QColor onSide = isReceived() ? m.onPositive : m.onNegative;
  QPalette p = palette();
  p.setColor(QPalette::Window, t.canvas);
  setPalette(p);

  AutoTextContent title;
  title.text = isEdit() ? s[Txt::editEntry] : s[Txt::addEntry];
  QFont tf = font();
  tf.setPixelSize(20);
  tf.setWeight(QFont::Bold);
  title.style.font = tf;
  title.style.color = t.ink;
  title_->setContent(title);

  switcher_->setReceived(isReceived());
  switcher_->setColors(side, onSide);
  switcher_->setFlingEnabled(state_.canFlip);
  // The effect is put on once; later renders find it and leave it, and it is never taken off
  // because nothing sets canFlip back to true.
  if (!state_.canFlip && !switcher_->graphicsEffect()) {
    auto* fade = new QGraphicsOpacityEffect(switcher_);
    fade->setOpacity(0.85);
    switcher_->setGraphicsEffect(fade);
  }

  // The date tile: a rounded frame in the theme's line colour.
  dateTile_->setStyleSheet(QStringLiteral("#entryDateTile { border: 1px solid %1; border-radius: %2px; }")
                               .arg(t.line.name(QColor::HexArgb))
                               .arg(style_.tileRadius));
  dateLabel_->setText(s[Txt::date]);
  dateValue_->setText(formatDate(state_.date));
  // The day of a settlement is shown as plain text, and the picker with its edit mark appears for
  // other entries only.
  dateValue_->setVisible(dayIsFixed());
  datePicker_->setVisible(!dayIsFixed());
  dateEditMark_->setVisible(!dayIsFixed());
  if (datePicker_->date() != state_.date.date()) {
    // Without the blocker, dateChanged would call setDate() from inside a render and ask for
    // another one.
    const QSignalBlocker block(datePicker_);
    datePicker_->setDate(state_.date.date());
  }

  amountLabel_->setText(s[Txt::ledAmount]);
  amountPrefix_->setText(currencySymbolOf(args_.currency) + QStringLiteral("  "));
  QFont af = amount_->font();
  af.setPixelSize(style_.amountSize);
  af.setWeight(QFont::ExtraBold);
  amount_->setFont(af);
  QPalette ap = amount_->palette();
  ap.setColor(QPalette::Text, side);
  amount_->setPalette(ap);

  // The payment card follows the typed amount.
  const bool showCard = paymentCardShown();
  cardHolder_->setVisible(showCard);
  if (showCard) {
    PaymentSplitCardInputs in;
    in.businessId = args_.businessId;
    fillPaymentInputsFrom(*container_, in);
    in.currency = args_.currency;
    in.title = isReceived() ? s[Txt::moneyReceivedIn]
                            : ledgerText(*s, QStringLiteral("payGaveFrom"), QStringLiteral("Where did this money go from?"));
    in.totalPaisa = typedPaisa();
    in.value = state_.split;
    // The callbacks are stored in the card's inputs, so they hold a QPointer and do nothing once
    // the form is destroyed.
    QPointer<EntryScreen> self(this);
    in.onChanged = [self](const PaymentSplit& split) {
      if (self) self->setSplit(split);
    };
    // Locked while the legs load, since resolveEditLegs() replaces the split and would overwrite a
    // choice made in the meantime.
    in.enabled = !state_.saving && !state_.legsLoading;
    in.allowSplit = true;
    in.paymentDefault = PaymentDefault::cash;
    // Received money has to name an account, except on an entry that was stored without one; given
    // money may go without.
    in.optional = !isReceived() || state_.noAccountBefore;
    in.errorText = state_.splitError;
    in.onRaiseTotal = [self](qint64 paisa) {
      // Only the field is set. Its textChanged asks for a render, which hands the card the new
      // total.
      if (self) self->amount_->setText(rupeesFromPaisa(paisa));
    };
    in.picker = walletAccountPicker(*container_);
    // The card is built the first time an amount makes it visible and is updated after that, so it
    // is kept while hidden. Index 0 puts it above the note on old entries, which the constructor
    // has already added.
    if (!card_) {
      card_ = new PaymentSplitCard(in, cardHolder_);
      card_->setObjectName(QStringLiteral("entryPaymentCard"));
      static_cast<QVBoxLayout*>(cardHolder_->layout())->insertWidget(0, card_);
    } else {
      card_->setInputs(in);
    }
  }
  // Appears only when an entry that had no account has now been given one, to say that saving will
  // move its money into the accounts on the entry's own date.
  const bool oldNote = state_.noAccountBefore && !state_.split.legs.isEmpty() && typedPaisa() > 0;
  oldMoneyNote_->setVisible(showCard && oldNote);
  if (oldNote)
    oldMoneyNote_->setText(
        fill(ledgerText(*s, QStringLiteral("entryOldMoneyNote"),
                        QStringLiteral("This entry had no account. Saving puts {a} in Cash & Bank on {d}.")),
             {{QStringLiteral("{a}"), formatPaisa(typedPaisa(), args_.currency)},
              {QStringLiteral("{d}"), formatDate(state_.date)}}));

  noteLabel_->setText(s[Txt::addNote]);
  note_->setPlaceholderText(s[Txt::addNote]);
  // A note typed before the right went stays in sight with what was typed.
  privateBox_->setVisible(mayViewPrivateNotes() || privateNoteChanged());
  privateLabel_->setText(s[Txt::privateNote]);
  privateSub_->setText(s[Txt::onlyForEmployees]);
  QPalette mp = privateSub_->palette();
  mp.setColor(QPalette::WindowText, t.muted);
  privateSub_->setPalette(mp);

  save_->setText(s[Txt::save]);
  // While saving, the turning ring stands where the check mark was.
  static_cast<ToneButton*>(save_)->setIconName(state_.saving ? QString() : QStringLiteral("round/check"));
  save_->setEnabled(!state_.saving);
  QFont sf = save_->font();
  sf.setPixelSize(style_.saveTextSize);
  sf.setBold(true);
  save_->setFont(sf);
  static_cast<ToneButton*>(save_)->setTone(side, onSide);
  if (auto* ring = save_->findChild<TurningRing*>(QStringLiteral("entrySaveRing"))) {
    const int textW = QFontMetrics(sf).horizontalAdvance(s[Txt::save]);
    ring->setColor(onSide);
    // Places the ring 10 pixels before the centred text and at least 8 from the edge. With a
    // button 400 wide, text 40 wide and a ring of 18 it stands at 180 - 18 - 10 = 152; on a button
    // 60 wide the sum is -18 and it stands at 8.
    ring->move(std::max(8, (save_->width() - textW) / 2 - ring->width() - 10), (save_->height() - ring->height()) / 2);
    ring->setVisible(state_.saving);
  }
}

std::shared_ptr<NavResultSlot> pushEntryScreen(QWidget* from, ProviderContainer& container, EntryScreenArgs args) {
  NavStack* stack = NavStack::of(from);
  if (!stack) return nullptr;
  // Read before args is moved into the screen, after which its content can no longer be relied on.
  const bool isNew = !args.entry.has_value();
  auto* screen = new EntryScreen(container, std::move(args), stack);
  const Strings& s = currentStrings();
  // The guard, not the form, becomes the page on the stack, which is why close() has to climb to
  // it. It asks the form for typed input when needed, so it sees the fields as they are at that
  // moment.
  auto* guard = new DiscardGuard(
      isNew, [screen] { return screen->hasTypedInput(); }, screen, s[Txt::discardQ], s[Txt::loseWhatEntered],
      s[Txt::discard], s[Txt::cancel], stack);
  return stack->pushPage(guard, QStringLiteral("EntryScreen"));
}

}  // namespace qirvane
