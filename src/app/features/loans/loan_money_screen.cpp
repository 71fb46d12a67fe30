/*
 * Takes the details of one loan line in which money moves, checks them and stores them as a new
 * line or over an existing one. The constructor builds the controls and starts the listeners, then
 * load() fills the form from the edited line or with a starting account. Later input goes into
 * members such as kind_, due_ and photos_ and ends in scheduleRender(), so render() is where that
 * state becomes visible. save() asks the money form for the amount and then for the account legs
 * before it calls the loan repository. While saving_ is set, a second save and the photo buttons
 * are blocked.
 */
#include "features/loans/loan_money_screen.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/media/upload_service.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/money_providers.h"
#include "core/sync/request_sync.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "features/common/comms/reply_thread_page.h"
#include "features/common/kit/date_pick.h"
#include "features/common/money/money_direction.h"
#include "features/common/money/money_form_base.h"
#include "features/common/people/person_money_kit.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"
#include "features/common/money/loan_kit.h"
#include "features/common/money/loan_providers.h"
#include "features/common/people/party_support.h"
#include "features/common/kit/calc_kit.h"
#include "features/common/kit/user_write.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

LoanMoneyScreen::LoanMoneyScreen(ProviderContainer& container, LoanMoneyArgs args, QWidget* parent)
    : Screen(parent), container_(&container), args_(std::move(args)) {
  setObjectName(QStringLiteral("LoanMoneyScreen"));
  // Anything but "taken", an empty value included, counts as money given; load() may replace it
  // with the kind of the edited line.
  kind_ = args_.kind == u"taken" ? QStringLiteral("taken") : QStringLiteral("given");
  date_ = Clock::current().now().toLocalTime();
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  lock_ = loanLockLabel(this, QStringLiteral("loanMoneyLock"));

  body_ = new QWidget;
  auto* bl = personMoneyColumn(body_, 10);
  card_ = new LoanPersonCard(body_);
  bl->addWidget(card_);
  const Strings& words = *container.read(stringsProvider);
  switch_ = new MoneyDirectionSwitch(false, [this](bool in) { setReceived(in); }, words[Txt::received], words[Txt::gave],
                                     money().negative, Qt::white, body_);
  switch_->setObjectName(QStringLiteral("loanMoneyDirection"));
  switch_->followLabels(Txt::received, Txt::gave);
  bl->addWidget(switch_);
  // One handler serves both tiles. The due date opens on the day already set, or on today, and is
  // stored as midnight; the line's own date keeps its time of day, so a line of 14:35 moved to
  // another day is still at 14:35.
  const auto dateTap = [this](bool due) {
    const QDate today = Clock::current().now().toLocalTime().date();
    const QDate initial = due ? (due_ ? due_->date() : today) : date_.date();
    pickPersonMoneyDay(
        this, initial,
        [this, due](QDate d) {
          if (due) setDueDate(QDateTime(d, QTime(0, 0)));
          else setDate(QDateTime(d, date_.time()));
        },
        QStringLiteral("loan line date"));
  };
  dateTile_ = new WalletDateTile([dateTap] { dateTap(false); }, body_);
  dateTile_->setObjectName(QStringLiteral("loanMoneyDate"));
  bl->addWidget(dateTile_);
  dueRow_ = new QWidget(body_);
  auto* dr = new QHBoxLayout(dueRow_);
  dr->setContentsMargins(0, 0, 0, 0);
  dueTile_ = new WalletDateTile([dateTap] { dateTap(true); }, dueRow_);
  dueTile_->setObjectName(QStringLiteral("loanMoneyDue"));
  dueClear_ = new QPushButton(QStringLiteral("\u2715"), dueRow_);
  dueClear_->setObjectName(QStringLiteral("loanMoneyDueClear"));
  dueClear_->setFixedSize(48, 48);
  dueClear_->setFlat(true);
  connect(dueClear_, &QPushButton::clicked, this, [this] { setDueDate(std::nullopt); });
  dr->addWidget(dueTile_, 1);
  dr->addWidget(dueClear_);
  bl->addWidget(dueRow_);

  MoneyFormRules rules;
  rules.tie = MoneyTieRule::smallerWalletId;
  rules.refusal = MoneyRefusalPlace::underSplit;
  rules.lastWalletSetting = QStringLiteral("loan.lastWalletId");
  rules.namePrefix = QStringLiteral("loanMoney");
  form_ = new MoneyFormBase(container, rules, body_, bl, [this] { scheduleRender(); });

  photoRows_ = new QWidget(body_);
  photoLayout_ = new QVBoxLayout(photoRows_);
  photoLayout_->setContentsMargins(0, 0, 0, 0);
  photoLayout_->setSpacing(6);
  bl->addWidget(photoRows_);
  note_ = addPersonMoneyNoteBox(body_, bl, QStringLiteral("loanMoneyNote"), [this] { scheduleRender(); });

  const PersonMoneyPage page = buildPersonMoneyPage(this, bar_, lock_, body_, QStringLiteral("loanMoneySave"));
  scroll_ = page.scroll;
  save_ = page.save;
  connect(save_, &QPushButton::clicked, this, &LoanMoneyScreen::save);

  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(canMoveLoanMoneyProvider, this, [this](bool&) { scheduleRender(); });
  container.listen(canEditLoanMoneyProvider, this, [this](bool&) { scheduleRender(); });
  followLoanShopAndDay(container, this, [this] { scheduleRender(); }, {});  // the shop's currency
  container.listen(
      loanPersonProvider(args_.personId), this,
      [this](AsyncCell<std::optional<db::LoanPerson>>& cell) {
        // A cell without a value leaves the last person in place. A value that holds no person
        // still counts as an answer: personKnown_ turns true and render() shows the lock text
        // instead of a blank page.
        if (!cell.value().hasValue()) return;
        personKnown_ = true;
        person_ = cell.value().valueOr(std::nullopt);
        scheduleRender();
      },
      true);
  container.listen(
      loanTxnsOfProvider(args_.personId), this,
      [this](AsyncCell<QList<db::LoanTxn>>& cell) {
        lines_ = cell.value().valueOr(QList<db::LoanTxn>{});
        scheduleRender();
      },
      true);
  // Comes after the widgets are made, since it writes into the note, the form and the switch.
  load();
  scheduleRender();
}

LoanMoneyScreen::~LoanMoneyScreen() = default;

// The route decides which permission is needed: with a line id the one for editing, without it the
// one for moving money. Both are read afresh on each call, and their listeners redraw the page
// when they change.
bool LoanMoneyScreen::allowed() const {
  if (!container_) return false;
  return args_.txnId ? container_->read(canEditLoanMoneyProvider) : container_->read(canMoveLoanMoneyProvider);
}

// The side is derived from the kind by the shared mapping, because an edited line may bring a kind
// other than "given" and "taken".
bool LoanMoneyScreen::isIn() const { return loanWalletDirectionOf(kind_) == u"in"; }

void LoanMoneyScreen::load() {
  if (!container_) return;
  if (args_.txnId) {
    const auto row = container_->read(loanRepoProvider).getTxn(*args_.txnId);
    if (row && !row->deletedAt()) {
      editing_ = row;
      if (loanTxnKindOf(row->kind())) kind_ = row->kind();
      date_ = row->txDate().toLocalTime();
      due_ = row->dueDate();
      note_->setText(row->note().value_or(QString()));
      photos_ = decodeLoanPhotos(row->imagesJson());
      // The box shows the size without the sign, as the direction has its own switch: -250000
      // paisa becomes an amount of 2500 rupees.
      const qint64 a = row->amountPaisa();
      form_->setAmountText(rupeesFromPaisa(a < 0 ? -a : a));
      form_->hydrate(row->walletId(), QStringLiteral("loan"), row->id());
    }
  } else {
    form_->prefillAccount();
  }
  // The switch is set directly because kind_ may have come from the edited line; the screen's own
  // setReceived() would return early for an unchanged side.
  switch_->setReceived(isIn());
  loading_ = false;
}

void LoanMoneyScreen::setReceived(bool in) {
  // Tapping the side already chosen must not cost the user the due date, nor turn another kind on
  // the same side into plain "given" or "taken".
  if (in == isIn()) return;
  kind_ = in ? QStringLiteral("taken") : QStringLiteral("given");
  due_.reset();
  form_->setSplitError(std::nullopt);
  switch_->setReceived(in);
  scheduleRender();
}

void LoanMoneyScreen::setDueDate(std::optional<QDateTime> due) {
  due_ = std::move(due);
  scheduleRender();
}

void LoanMoneyScreen::setDate(const QDateTime& date) {
  date_ = date;
  scheduleRender();
}

void LoanMoneyScreen::removePhoto(int index) {
  // The index comes from a drawn row that may be older than the list, so its range is checked;
  // during a save nothing is taken out.
  if (saving_ || index < 0 || index >= photos_.size()) return;
  photos_.removeAt(index);
  scheduleRender();
}

bool LoanMoneyScreen::dirty() const {
  // An edited line counts as unchanged whatever was typed. During a save, and after one that
  // succeeded, the answer is false too, so closing the page then raises no question.
  if (editing_ || saving_) return false;
  return !form_->amountText().trimmed().isEmpty() || !note_->text().trimmed().isEmpty();
}

void LoanMoneyScreen::addPhoto() {
  if (saving_ || !container_) return;
  const auto biz = loanBusinessId(*container_);
  if (!biz) return;
  const auto& seam = container_->read(partyImageSeamProvider);
  if (!seam.bound()) return;
  spawn([](QPointer<LoanMoneyScreen> self, QString biz) -> QCoro::Task<> {
    auto picking = self->container_->read(partyImageSeamProvider).pick(self, biz, QStringLiteral("entry_photo"));
    const auto picked = co_await picking;
    // The screen may be gone by the time the picker answers. A cancelled pick or an empty key adds
    // no row.
    if (!self || !picked || picked->key.isEmpty()) co_return;
    self->photos_ << picked->key;
    self->scheduleRender();
  }(this, *biz), this, QStringLiteral("loan paper photo"));
}

void LoanMoneyScreen::save() {
  // The permission and the person are checked again here because either can change between the
  // last drawing and the tap.
  if (saving_ || !container_ || !allowed() || !person_ || person_->deletedAt()) return;
  const Strings& s = *container_->read(stringsProvider);
  const auto biz = loanBusinessId(*container_);
  if (!biz) return;
  const QString cur = loanCurrency(*container_);
  const auto amount = form_->checkedAmount(s, cur);
  if (!amount) return scheduleRender();
  saving_ = true;
  // Drawn at once rather than scheduled, as the work below runs in the same call and the controls
  // must be disabled before it.
  renderNow();
  const QString actor = loanActor();
  try {
    const auto legs = form_->resolveAndRemember(s, actor, *biz, *amount);
    // No legs means the form did not accept the accounts; saving_ must go back to false or the
    // page would stay locked.
    if (!legs) {
      saving_ = false;
      return scheduleRender();
    }
    LoanTxnArgs a;
    a.legs = *legs;
    const QString note = note_->text().trimmed();
    a.note = note.isEmpty() ? std::nullopt : std::optional<QString>(note);
    // These are the kinds for which render() shows the due row, so a due date the user cannot see
    // is not passed on.
    if (kind_ == u"given" || kind_ == u"taken") a.dueDate = due_;
    // The keys to store: a placeholder an older version left in the row names no photo
    // any more (its bytes are not in the form), so it is left out rather than kept.
    QStringList keys;
    const UploadService& uploads = container_->read(uploadServiceProvider);
    for (const QString& ref : photos_)
      if (const auto key = uploads.resolve(ref)) keys << *key;
    a.imagesJson = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact));
    LoanRepo& repo = container_->read(loanRepoProvider);
    std::optional<QString> id;
    if (!editing_) id = repo.addTxn(actor, *amount, *biz, kind_, *person_, date_, a);
    else id = repo.editTxn(actor, *amount, a.note, *person_, date_, *editing_, kind_, a);
    requestSync(*container_, this);
    if (!id) {
      saving_ = false;
      // A person or line trashed meanwhile says so; anything else is the account's.
      const auto gone = loanGoneText(*container_, s, args_.personId,
                                     editing_ ? std::optional<QString>(editing_->id()) : std::nullopt);
      form_->showRefusal(this, gone.value_or(s[Txt::choosePaidFrom]));
      return scheduleRender();
    }
  } catch (const std::exception& e) {
    saving_ = false;
    scheduleRender();
    showFailure(this, e, QStringLiteral("loan line save"));
    return;
  }
  // saving_ is still true here, so the guard's dirty() answers false although the amount and the
  // note still hold text.
  closeWalletPage(this, QVariant(true));
}

// One row per photo of the paper (its thumbnail, showing the upload while it runs, the
// title and a remove button), then the dashed add tile.
void LoanMoneyScreen::renderPhotos() {
  // The rows are rebuilt when the list, the saving state or the brightness changes; typing a note
  // also leads to render() but stops at the comparison. Photos a and b, not saving, with a
  // brightness of 1 give "a|b01".
  const QString key = photos_.join(QLatin1Char('|')) + QString::number(saving_) + QString::number(int(sky().brightness));
  if (key == photosShown_) return;
  photosShown_ = key;
  while (QLayoutItem* item = photoLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Deletion waits for the event loop, and a widget taken out of the layout would stay visible
      // over the new rows until then.
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  const Strings& s = *container_->read(stringsProvider);
  QPointer<LoanMoneyScreen> self(this);
  for (int i = 0; i < photos_.size(); ++i) {
    auto* row = new QWidget(photoRows_);
    row->setObjectName(QStringLiteral("loanPhotoRow_%1").arg(i));
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(12);
    auto* thumb = new UploadableImage(*container_, photos_[i], ImageFit::cover, true, row);
    thumb->setObjectName(QStringLiteral("loanPhotoThumb_%1").arg(i));
    thumb->setFixedSize(44, 44);
    rl->addWidget(thumb);
    auto* label = new QLabel(loanText(s, "loanPaperRow", "Photo (paper / receipt)"), row);
    personMoneyInk(label, sky().ink, 13.5, 600);
    rl->addWidget(label, 1);
    // The captured position stays right because removing a photo changes the key, and the rows are
    // then made anew with fresh positions.
    QWidget* remove = calcIconBtn(QStringLiteral("round/close"), [self, i] {
      if (self) self->removePhoto(i);
    }, row);
    remove->setObjectName(QStringLiteral("loanPhotoRemove_%1").arg(i));
    remove->setEnabled(!saving_);
    rl->addWidget(remove);
    photoLayout_->addWidget(new CalcCard(row, QMargins(10, 6, 8, 6), {}, QMargins(), photoRows_));
  }
  auto* add = new CalcDashedAdd(photos_.isEmpty() ? loanText(s, "loanPaper", "Add photo (paper or receipt)") : s[Txt::addPhoto],
                                [self] {
                                  if (self) self->addPhoto();
                                },
                                QString(), photoRows_);
  add->setObjectName(QStringLiteral("loanAddPaperPhoto"));
  add->setEnabled(!saving_);
  photoLayout_->addWidget(add);
}

void LoanMoneyScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  // The form and the lock text exclude each other. If the permission is lost or the person is
  // trashed while the page is open, the form is hidden but its widgets keep what was typed.
  const bool shown = allowed() && person_ && !person_->deletedAt() && !loading_;
  lock_->setVisible(!shown);
  scroll_->setVisible(shown);
  save_->setVisible(shown);
  if (!shown) {
    bar_->setTitle(loanText(s, "loanTitle", "Loans"));
    personMoneyInk(lock_, t.muted, 15);
    // Blank until the person's provider has answered, so opening the page does not flash a
    // refusal.
    lock_->setText(personKnown_ ? loanText(s, "loanNotAllowed", "You do not have permission to see loans.") : QString());
    return;
  }
  bar_->setTitle(editing_ ? s[Txt::editEntry] : s[Txt::addEntry]);
  const QString cur = loanCurrency(*container_);
  const bool in = isIn();
  const QColor side = in ? money().positive : money().negative;
  const QColor onSide = in ? money().onPositive : money().onNegative;
  card_->show(s, cur, *person_, lines_);
  switch_->setColors(side, onSide);
  dateTile_->setLabel(s[Txt::date]);
  dateTile_->setDate(date_);
  const bool dueShown = kind_ == u"given" || kind_ == u"taken";
  dueRow_->setVisible(dueShown);
  dueTile_->setLabel(loanText(s, "loanDueDate", "Give back by"));
  dueTile_->setDate(due_);
  dueTile_->setEmptyText(loanText(s, "loanNoDueDate", "Not set"));
  dueClear_->setVisible(due_.has_value());
  form_->render(in ? s[Txt::moneyReceivedIn] : s[Txt::paidFrom], cur, side, !saving_, PaymentDefault::sticky);
  renderPhotos();
  renderPersonMoneyFoot(note_, save_, s[Txt::addNote], side, saving_);
}

// The screen is handed over inside a guard that is given dirty() as its test for unsaved input.
// That test reaches the screen through a QPointer, so once the screen is destroyed it answers
// false. When the route has no "txn" argument, txnId stays empty and the page makes a new line.
void registerLoanMoneyScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("LoanMoneyScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   LoanMoneyArgs a;
                   a.personId = m.args.str(QStringLiteral("id"));
                   a.kind = m.args.str(QStringLiteral("lineKind"));
                   a.txnId = m.args.optStr(QStringLiteral("txn"));
                   auto* screen = new LoanMoneyScreen(c, a, parent);
                   QPointer<LoanMoneyScreen> guarded = screen;
                   return MoneyFormBase::guard(c, screen, [guarded] { return guarded && guarded->dirty(); }, parent,
                                               QStringLiteral("LoanMoneyGuard"));
                 });
}

}  // namespace qirvane
