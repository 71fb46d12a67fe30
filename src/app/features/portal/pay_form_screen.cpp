/*
 * Shows the customer's payment form and turns it into one payment report for the shop. The screen
 * begins with a business and party from its opener, or waits for the customer's own; both ways go
 * through start(), which fills args_ and sets up the database watches. Their answers land in
 * members; the method cards, screenshot area and khata choice are rebuilt by their own functions,
 * while render() restyles the fixed widgets. submit() checks the input, reads the khata state
 * afresh and writes through the payment repository, with busy_ locking the form meanwhile.
 */
#include "features/common/kit/user_write.h"
#include "features/portal/pay_form_screen.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/social_queries.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/platform/facades.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/payment_repo.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/comms/chat_providers.h"
#include "features/common/account/control_seams.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/image_picking.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/people/party_support.h"
#include "features/portal/pay_form_logic.h"
#include "features/common/money/money_screen_kit.h"
#include "core/prefs/user_prefs.h"

namespace qirvane {

namespace {

// Refuses an edit that breaks the amount rule; the previous text stays.
class PayAmountValidator : public QValidator {
 public:
  using QValidator::QValidator;
  // Invalid makes the line edit drop the keystroke or paste. Empty text and a lone point count as
  // Acceptable so that the field can be cleared and typed into, which is why submit() tests the
  // amount again.
  State validate(QString& input, int&) const override {
    return payAmountTextAllowed(input) ? Acceptable : Invalid;
  }
};

// The khata choice's open list: the label and, under it, the item note in small muted text.
class PayKhataDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Holds the item note. The khata id sits in Qt::UserRole, the default role of addItem and
  // itemData, so the note needs a role of its own.
  static constexpr int kNoteRole = Qt::UserRole + 2;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool note = !index.data(kNoteRole).toString().isEmpty();
    // The two-line height has to match paint(): the label takes 6 to 26 and the note 26 to 44,
    // which leaves 6 pixels below. A change to one needs a change to the other.
    return {option.rect.width(), note ? 50 : 36};
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QirvaneTheme& t = ThemeController::instance().theme();
    p->save();
    if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) p->fillRect(option.rect, t.sky.selected);
    const QRect r = option.rect.adjusted(12, 0, -12, 0);
    const QString note = index.data(kNoteRole).toString();
    p->setFont(controls::fontPx(14, 600));
    p->setPen(t.sky.ink);
    // Without a note the label is centred in the whole row; with one it moves to the upper line.
    const QRect top = note.isEmpty() ? r : QRect(r.left(), r.top() + 6, r.width(), 20);
    p->drawText(top, Qt::AlignVCenter | Qt::AlignLeft,
                p->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, r.width()));
    if (!note.isEmpty()) {
      p->setFont(controls::fontPx(12));
      p->setPen(t.sky.muted);
      p->drawText(QRect(r.left(), r.top() + 26, r.width(), 18), Qt::AlignVCenter | Qt::AlignLeft,
                  p->fontMetrics().elidedText(note, Qt::ElideRight, r.width()));
    }
    p->restore();
  }
};

// A method's card: its layout decides its height; a click anywhere but a child button chooses it.
class PayMethodCard : public QWidget {
 public:
  PayMethodCard(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    QWidget::mouseReleaseEvent(e);
    // A press that is dragged off the card and released outside does not count as a tap. The
    // callback comes last because it rebuilds the list and takes this card out of it.
    if (rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

QLabel* payLabel(QWidget* parent, const QString& name = {}) {
  auto* l = new QLabel(parent);
  if (!name.isEmpty()) l->setObjectName(name);
  l->setWordWrap(true);
  return l;
}

// Empties a layout for the rebuild functions. Widgets nested inside a removed widget go with it,
// so a method card takes its labels, buttons and inner layouts along.
void payClearLayout(QLayout* layout) {
  while (QLayoutItem* it = layout->takeAt(0)) {
    if (QWidget* w = it->widget()) {
      // Out of the tree at once, so lookups and layouts see only the new widgets.
      w->hide();
      w->setParent(nullptr);
      // Deletion waits for the event loop: a tap on a method card reaches this code from inside
      // that card's own mouse handler, and deleting at once would destroy the object still
      // running.
      w->deleteLater();
    }
    // A nested layout, such as the column with the change and remove buttons, is its own layout
    // item. Its widgets belong to the host rather than to the layout, so they are cleared first
    // and the delete below frees the layout.
    if (it->layout()) payClearLayout(it->layout());
    delete it;
  }
}

QString payFieldStyle(const QirvaneTheme& t) {
  return QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 12px; padding: 6px 10px; "
                        "color: %3; font-size: 14px; }")
      .arg(t.sky.card.name(), t.sky.line.name(), t.sky.ink.name());
}

}  // namespace

// Builds the fixed widgets once, then decides where the business and party come from. Texts,
// colours and visibility are left to render(), so a widget added here also needs its lines there.
CustomerPayFormScreen::CustomerPayFormScreen(ProviderContainer& container, std::optional<CustomerPayFormArgs> args,
                                             QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("CustomerPayFormScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  message_ = payLabel(this, QStringLiteral("payFormMessage"));
  message_->setAlignment(Qt::AlignCenter);

  auto* form = new QWidget;
  form->setMaximumWidth(640);
  auto* l = new QVBoxLayout(form);
  l->setContentsMargins(16, 12, 16, 16);
  l->setSpacing(8);

  lateBanner_ = new QWidget(form);
  lateBanner_->setObjectName(QStringLiteral("payLateBanner"));
  auto* lb = new QHBoxLayout(lateBanner_);
  lb->setContentsMargins(12, 10, 12, 10);
  auto* lateIcon = new QLabel(lateBanner_);
  lateIcon->setObjectName(QStringLiteral("icon"));
  lateText_ = payLabel(lateBanner_, QStringLiteral("payLateText"));
  lb->addWidget(lateIcon);
  lb->addWidget(lateText_, 1);
  l->addWidget(lateBanner_);

  closedNotice_ = new QWidget(form);
  closedNotice_->setObjectName(QStringLiteral("payClosedNotice"));
  auto* cn = new QHBoxLayout(closedNotice_);
  cn->setContentsMargins(12, 10, 12, 10);
  auto* lockIcon = new QLabel(closedNotice_);
  lockIcon->setObjectName(QStringLiteral("icon"));
  closedNoticeText_ = payLabel(closedNotice_);
  cn->addWidget(lockIcon);
  cn->addWidget(closedNoticeText_, 1);
  l->addWidget(closedNotice_);

  auto* amountCard = new QWidget(form);
  amountCard->setObjectName(QStringLiteral("payAmountCard"));
  auto* ac = new QVBoxLayout(amountCard);
  ac->setContentsMargins(14, 12, 14, 12);
  amountLabel_ = payLabel(amountCard, QStringLiteral("payAmountLabel"));
  amount_ = new QLineEdit(amountCard);
  amount_->setObjectName(QStringLiteral("payAmount"));
  amount_->setValidator(new PayAmountValidator(amount_));
  amount_->setMinimumHeight(52);
  amount_->setFont(controls::fontPx(24, 800));
  amount_->setPlaceholderText(QStringLiteral("0"));
  amount_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  amountIcon_ = amount_->addAction(QIcon(), QLineEdit::LeadingPosition);
  // Typing takes back the amount error from the last press of submit. The early return avoids
  // asking for a render on each keystroke when no error is showing.
  connect(amount_, &QLineEdit::textChanged, this, [this] {
    if (!amountError_) return;
    amountError_ = false;
    scheduleRender();
  });
  amountErrorText_ = payLabel(amountCard, QStringLiteral("payAmountError"));
  prefillChip_ = new QPushButton(amountCard);
  prefillChip_->setObjectName(QStringLiteral("payPrefillChip"));
  prefillChip_->setCursor(Qt::PointingHandCursor);
  // The chip writes the suggested amount in the form the validator accepts, so 125050 paisa
  // becomes 1250.50. It can be pressed again after the customer has typed something else.
  connect(prefillChip_, &QPushButton::clicked, this, [this] {
    if (args_ && args_->prefillPaisa.value_or(0) > 0) amount_->setText(payRupeeText(*args_->prefillPaisa));
  });
  ac->addWidget(amountLabel_);
  ac->addWidget(amount_);
  ac->addWidget(amountErrorText_);
  ac->addWidget(prefillChip_, 0, Qt::AlignLeft);
  l->addWidget(amountCard);

  methodsHeading_ = payLabel(form, QStringLiteral("payMethodsHeading"));
  methodErrorText_ = payLabel(form, QStringLiteral("payMethodError"));
  methodsHost_ = new QWidget(form);
  methodsLayout_ = new QVBoxLayout(methodsHost_);
  methodsLayout_->setContentsMargins(0, 0, 0, 0);
  methodsLayout_->setSpacing(8);
  l->addSpacing(6);
  l->addWidget(methodsHeading_);
  l->addWidget(methodErrorText_);
  l->addWidget(methodsHost_);

  screenshotHeading_ = payLabel(form);
  screenshotHost_ = new QWidget(form);
  // The layout installs itself on the host widget, and renderScreenshot() later casts it back to
  // QHBoxLayout, so the two must stay the same type.
  new QHBoxLayout(screenshotHost_);
  screenshotHost_->layout()->setContentsMargins(0, 0, 0, 0);
  l->addSpacing(6);
  l->addWidget(screenshotHeading_);
  l->addWidget(screenshotHost_);

  referenceLabel_ = payLabel(form);
  reference_ = new QLineEdit(form);
  reference_->setObjectName(QStringLiteral("payReference"));
  reference_->setMinimumHeight(42);
  noteLabel_ = payLabel(form);
  note_ = new QLineEdit(form);
  note_->setObjectName(QStringLiteral("payNote"));
  note_->setMinimumHeight(42);
  l->addSpacing(6);
  l->addWidget(referenceLabel_);
  l->addWidget(reference_);
  l->addWidget(noteLabel_);
  l->addWidget(note_);

  khataLabel_ = payLabel(form);
  khataBox_ = new QComboBox(form);
  khataBox_->setObjectName(QStringLiteral("payKhataChoice"));
  khataBox_->setMinimumHeight(42);
  khataBox_->setItemDelegate(new PayKhataDelegate(khataBox_));
  // activated is sent for a choice made by the user, not for changes from code, so the refill in
  // renderKhataChoice() does not come back here and overwrite targetKhataId_. The first entry
  // carries an empty id, which stands for no particular khata.
  connect(khataBox_, &QComboBox::activated, this, [this](int i) {
    const QString id = khataBox_->itemData(i).toString();
    chooseKhata(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
  });
  l->addWidget(khataLabel_);
  l->addWidget(khataBox_);

  info_ = payLabel(form, QStringLiteral("payInfo"));
  l->addSpacing(6);
  l->addWidget(info_);
  l->addStretch(1);
  scroll_ = centredScroll(this, form, QStringLiteral("payFormScroll"));

  bottom_ = new QWidget(this);
  bottom_->setObjectName(QStringLiteral("payBottom"));
  auto* bl = new QVBoxLayout(bottom_);
  bl->setContentsMargins(16, 8, 16, 12);
  // This row is not kept in a member: render() reaches it as the parent of closedLine_, so the
  // label has to stay its direct child.
  auto* closedRow = new QWidget(bottom_);
  closedRow->setObjectName(QStringLiteral("paySheetClosedError"));
  auto* cr = new QHBoxLayout(closedRow);
  cr->setContentsMargins(0, 0, 0, 4);
  auto* closedIcon = new QLabel(closedRow);
  closedIcon->setObjectName(QStringLiteral("icon"));
  closedLine_ = payLabel(closedRow, QStringLiteral("paySheetClosedText"));
  cr->addWidget(closedIcon);
  cr->addWidget(closedLine_, 1);
  submit_ = new QPushButton(bottom_);
  submit_->setObjectName(QStringLiteral("paySubmit"));
  submit_->setMinimumHeight(48);
  submit_->setCursor(Qt::PointingHandCursor);
  connect(submit_, &QPushButton::clicked, this, [this] { submit(); });
  bl->addWidget(closedRow);
  bl->addWidget(submit_);

  loading_ = new TurningRing(this, 32);
  loading_->setObjectName(QStringLiteral("payFormLoading"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  root->addWidget(bar_);
  // The ring, the message, the form and the bottom bar share one column, and render() shows the
  // ring, the message, or the form together with its bar.
  root->addWidget(loading_, 1, Qt::AlignCenter);
  root->addWidget(message_, 1);
  root->addWidget(scroll_, 1);
  root->addWidget(bottom_);

  // The method cards, the khata choice and the screenshot buttons take their texts when they are
  // built, so a new language means building them again; scheduleRender() covers the other widgets.
  container.listen(stringsProvider, this, [this](AppStrings&) {
    renderMethods();
    renderKhataChoice();
    renderScreenshot();
    scheduleRender();
  });
  // An opener has to supply both the business and the party. With one of them missing, its other
  // arguments are set aside and the screen looks up the customer's own pair instead.
  fromOpener_ = args && args->business && args->party;
  if (fromOpener_) {
    partyLoading_ = false;
    start(*args);
  } else {
    // The customer's own party in the active customer business, once both are known.
    auto follow = [this] {
      // Once args_ is set, later changes of party or business are ignored. The form therefore
      // keeps the shop it was opened for, and start() does not add a second set of watches.
      if (args_ || !container_) return;
      const auto& party = container_->read(myPartyProvider).value();
      const auto& business = container_->read(activeCustomerBusinessProvider).value();
      // The ring depends on the party alone. When the party has loaded but no form can start,
      // render() shows the message in place of the ring.
      partyLoading_ = party.isLoading();
      // Both providers can hold a value that is itself empty, so each is tested twice: once for
      // having answered and once for having a row. Whichever answers last starts the form.
      if (party.hasValue() && party.value() && business.hasValue() && business.value()) {
        CustomerPayFormArgs a;
        a.business = business.value();
        a.party = party.value();
        a.currency = payCurrencyOf(business.value());
        start(a);
      }
      scheduleRender();
    };
    container.listen(myPartyProvider, this, [follow](auto&) { follow(); });
    container.listen(activeCustomerBusinessProvider, this, [follow](auto&) { follow(); }, true);
  }
  scheduleRender();
}

// Must be called once, with business and party both set, since their ids are read without a
// further test. Both callers in the constructor check this first.
void CustomerPayFormScreen::start(const CustomerPayFormArgs& args) {
  args_ = args;
  // An opener may leave the currency empty. The shop's own is then used, so the amount label, the
  // late banner and the chip have one to show.
  if (args.currency.isEmpty()) args_->currency = payCurrencyOf(args.business);
  // A khata given by the opener is the target from the start. Without one the target stays empty
  // until the customer picks from the list.
  targetKhataId_ = args.khataId;
  // A missing, zero or negative suggestion leaves the field empty, so the placeholder shows
  // instead of a 0 that would have to be deleted.
  if (args.prefillPaisa.value_or(0) > 0) amount_->setText(payRupeeText(*args.prefillPaisa));
  if (args.notePrefill && !args.notePrefill->isEmpty()) note_->setText(*args.notePrefill);
  amountError_ = false;
  AppDb& db = container_->read(dbProvider);
  const QString businessId = args.business->id();
  // Each answer replaces the whole list and rebuilds the cards. The chosen card is marked again
  // from methodId_, so a refresh from the database does not lose the customer's choice.
  Phase2Queries(db).watchPaymentMethods(businessId, true)->listen(this, [this](const QList<db::PaymentMethod>& rows) {
    methods_ = rows;
    renderMethods();
  });
  // The cards feed two things: the khata choice, refilled here, and the closed notice, which is
  // worked out in render(). That is why both calls are made.
  CustomerHomeQueries(db).watchCustomerKhataCards(args.party->id())->listen(this, [this](const QList<CustomerKhataCard>& rows) {
    cards_ = rows;
    renderKhataChoice();
    scheduleRender();
  });
  // The single khata is watched just when the opener fixed one; the closed notice then follows
  // that row, not the cards.
  if (args.khataId)
    Phase1Queries(db).watchKhata(*args.khataId)->listen(this, [this](const std::optional<db::Khata>& k) {
      watchedKhata_ = k;
      scheduleRender();
    });
  // The set goes back to empty when the provider has no value, and each change refills the choice,
  // because the show_item key decides whether khata names and item notes appear in it.
  container_->listen(hiddenVisibilityKeysProvider(businessId), this, [this](AsyncCell<QSet<QString>>& cell) {
    hiddenKeys_ = cell.value().hasValue() ? std::optional<QSet<QString>>(cell.value().value()) : std::nullopt;
    renderKhataChoice();
  }, true);
  // These three parts are not drawn by render(), so they are drawn here for the state at hand and
  // again whenever their data arrives.
  renderMethods();
  renderScreenshot();
  renderKhataChoice();
}

QString CustomerPayFormScreen::titleText() const {
  const Strings& s = currentStrings();
  // A khata label of "Khata #7" gives the word for pay, then " · Khata #7"; without one the
  // general title is used.
  if (args_ && args_->khataLabel) return s[Txt::pay] + QStringLiteral(" · ") + *args_->khataLabel;
  return s[Txt::makeAPayment];
}

// Answers false until the needed watch has delivered, so the notice does not flash up while
// loading. It informs and does not disable the button; submit() makes its own check.
bool CustomerPayFormScreen::showsClosedNotice() const {
  if (!args_) return false;
  if (args_->khataId) return watchedKhata_ && watchedKhata_->status() == QStringLiteral("closed");
  return cards_ && payAllKhatasClosed(*cards_);
}

QWidget* CustomerPayFormScreen::methodCard(const QString& methodId) const {
  return methodsHost_->findChild<QWidget*>(QStringLiteral("payMethod_") + methodId);
}

// Works as a toggle: with m1 chosen, a tap on m1 leaves no method and a tap on m2 moves the choice
// to m2. The cards are rebuilt because the chosen one alone shows fields, QR image and
// instructions.
void CustomerPayFormScreen::chooseMethod(const QString& methodId) {
  methodId_ = methodId_ == methodId ? std::nullopt : std::optional<QString>(methodId);
  methodError_ = false;
  renderMethods();
  scheduleRender();
}

void CustomerPayFormScreen::chooseKhata(const std::optional<QString>& khataId) {
  targetKhataId_ = khataId;
  // The closed line belonged to the khata tried before, so another choice takes it away until the
  // next submission.
  closedError_ = false;
  scheduleRender();
}

// Key and bytes are set as a pair: the key goes into the payment report, the bytes serve the
// thumbnail and the preview.
void CustomerPayFormScreen::setScreenshot(const QString& key, const QByteArray& bytes) {
  screenshotKey_ = key;
  screenshotBytes_ = bytes;
  renderScreenshot();
}

void CustomerPayFormScreen::removeScreenshot() {
  // During a submission the screenshot stays as it is, matching the report being written.
  if (busy_) return;
  screenshotKey_.reset();
  screenshotBytes_.clear();
  renderScreenshot();
}

// Takes the screen as a guarded pointer instead of using this, because the customer can leave the
// page while the picker or the editor is open. After each wait the pointers are tested again
// before they are used.
QCoro::Task<> CustomerPayFormScreen::pickScreenshot(QPointer<CustomerPayFormScreen> self) {
  if (!self || !self->container_ || !self->args_ || self->busy_ || self->picking_) co_return;
  // Stops a second press from opening another picker on top of the first.
  self->picking_ = true;
  // The id and the container are copied before the first wait, so the steps after it do not have
  // to go through args_.
  const QString businessId = self->args_->business->id();
  QPointer<ProviderContainer> c = self->container_;
  auto choosing = pickOneImage(ImageSource::gallery, self, currentStrings()[Txt::uploadScreenshot]);
  const std::optional<PickedImage> picked = co_await choosing;
  // Cleared before the other exits, so a cancelled pick leaves the button usable for another try.
  if (self) self->picking_ = false;
  if (!picked || !self || !c) co_return;
  QByteArray bytes = picked->bytes;
  const MediaStageSeam media = c->read(mediaStageSeamProvider);
  // The editor is optional; without one the picked bytes go on unchanged. Leaving the editor
  // without a result, or with an empty one, ends the whole pick and keeps the earlier screenshot.
  if (media.editImage) {
    auto editing = media.editImage(self, bytes);
    const std::optional<QByteArray> edited = co_await editing;
    if (!self || !c || !edited || edited->isEmpty()) co_return;
    bytes = *edited;
  }
  if (!media.stage) co_return;
  // Staging returns the key under which the report refers to the image. With an empty key nothing
  // is set, so the form does not show a picture that the report could not name.
  const QString key = media.stage(businessId, bytes, QStringLiteral("payment_screenshot"));
  if (key.isEmpty() || !self) co_return;
  self->setScreenshot(key, bytes);
}

// Returns the new payment's id, or nothing when the input is incomplete, the khata is closed or
// the write throws. It runs to its end in one call, and each way out after busy_ is set has to
// release it again while the screen lives.
std::optional<QString> CustomerPayFormScreen::submit() {
  // Busy from the first press on: a second press during the khata check or the write
  // is turned away, so one report is one submission.
  if (busy_ || !container_ || !args_) return std::nullopt;
  const qint64 paisa = paisaFromText(amount_->text());
  // Amounts are whole paisa, so 1 is the smallest that can be reported; anything below it, zero
  // included, shows the amount error.
  const bool badAmount = paisa < 1;
  const bool noMethod = !methodId_;
  if (badAmount || noMethod) {
    // Both marks are set from the same press, so a customer who left out amount and method sees
    // the two errors together. Assigning the results also clears a mark that no longer applies.
    amountError_ = badAmount;
    methodError_ = noMethod;
    scheduleRender();
    return std::nullopt;
  }
  busy_ = true;
  // The screenshot buttons read busy_ when they are built, so they have to be built again to
  // become disabled. render() handles the other inputs.
  renderScreenshot();
  // Drawn at once instead of scheduled, because the check and the write follow in this same call.
  renderNow();
  QPointer<CustomerPayFormScreen> self = this;
  AppDb& db = container_->read(dbProvider);
  bool open = true;
  try {
    // The state is read from the database now instead of taken from the watched copies, which may
    // not have answered yet. A target khata without a row counts as open.
    if (targetKhataId_) {
      const std::optional<db::Khata> k = Phase1Queries(db).getKhata(*targetKhataId_);
      open = !k || k->status() != QStringLiteral("closed");
    } else {
      // Without a target, one open khata is enough, and so is having none at all. With two closed
      // khatas and one open the report goes ahead; with three closed it stops.
      open = payAnyKhataOpen(CustomerHomeQueries(db).customerKhataCards(args_->party->id(), Clock::current().now()));
    }
  } catch (const std::exception&) {
    open = true;  // the shop decides on a khata it cannot read here
  }
  if (!open) {
    // Shows the closed line above the button. What was typed stays, and choosing another khata
    // clears the line.
    closedError_ = true;
    busy_ = false;
    renderScreenshot();
    scheduleRender();
    return std::nullopt;
  }
  SubmitPaymentArgs a;
  a.actorUserId = currentActorId();
  a.amountPaisa = paisa;
  a.businessId = args_->business->id();
  a.khataId = targetKhataId_;
  const QString noteText = note_->text().trimmed();
  const QString refText = reference_->text().trimmed();
  // Note and reference are trimmed, and left unset when nothing remains, so a field holding just
  // spaces is not stored as text.
  if (!noteText.isEmpty()) a.note = noteText;
  a.partyId = args_->party->id();
  a.paymentMethodId = methodId_;
  if (!refText.isEmpty()) a.referenceNumber = refText;
  a.screenshotUrl = screenshotKey_;
  QString id;
  try {
    id = container_->read(paymentRepoProvider).submitPayment(a);
  } catch (const std::exception& e) {
    // The error snack says it did not go; the form stays with what was typed.
    showFailure(this, e, QStringLiteral("payment report"));
    busy_ = false;
    renderScreenshot();
    scheduleRender();
    return std::nullopt;
  }
  // The window is fetched before the page closes, since the page may no longer belong to it
  // afterwards. The snack goes on the window so that it outlives this screen.
  QPointer<QWidget> win = window();
  closeWalletPage(this);
  if (win) showSnack(win, currentStrings()[Txt::waitingForConfirmation]);
  // Closing may have destroyed the screen, so its members are touched just when it is still there.
  // The id is a local and can be returned either way.
  if (self) {
    self->busy_ = false;
    self->scheduleRender();
  }
  return id;
}

// Rebuilds the cards from methods_ and methodId_, which hold the state; the widgets themselves
// keep none. Called for new rows, a tap on a card and a change of language.
void CustomerPayFormScreen::renderMethods() {
  payClearLayout(methodsLayout_);
  // No answer yet leaves the space blank, while an answer with no rows shows the text below, so
  // loading is not mistaken for a shop without methods.
  if (!methods_ || !container_) return;
  const Strings& s = currentStrings();
  const QirvaneTheme& t = ThemeController::instance().theme();
  if (methods_->isEmpty()) {
    auto* none = payLabel(methodsHost_, QStringLiteral("payNoMethods"));
    none->setText(s[Txt::noPaymentMethodsYet]);
    none->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(t.sky.muted.name()));
    methodsLayout_->addWidget(none);
    return;
  }
  QPointer<CustomerPayFormScreen> self = this;
  for (const db::PaymentMethod& m : *methods_) {
    // With nothing chosen methodId_ is empty and equals no id, so no card is marked.
    const bool chosen = methodId_ == m.id();
    const QString id = m.id();
    auto* card = new PayMethodCard([self, id] {
      if (self) self->chooseMethod(id);
    }, methodsHost_);
    card->setObjectName(QStringLiteral("payMethod_") + m.id());
    // The selector names this one card, so the border and background do not spread to the labels
    // and buttons inside it.
    card->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; border: %3px solid %4; border-radius: 14px; }")
                            .arg(card->objectName(), chosen ? t.sky.selected.name() : t.sky.card.name(),
                                 chosen ? QStringLiteral("2") : QStringLiteral("1"),
                                 chosen ? t.sky.primary.name() : t.sky.line.name()));
    auto* cl = new QVBoxLayout(card);
    cl->setContentsMargins(12, 10, 12, 10);
    cl->setSpacing(6);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(card);
    icon->setPixmap(IconRegistry::pixmap(payMethodTypeIcon(m.type()), 22, t.sky.primary));
    // The icon, names and mark let the mouse through, so a click on them lands on the card and
    // chooses the method.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    auto* label = payLabel(card);
    label->setText(m.label());
    label->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 14px; color: %1; background: transparent;").arg(t.sky.ink.name()));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    names->addWidget(label);
    const QString title = m.accountTitle().value_or(QString()).trimmed();
    if (!title.isEmpty()) {
      auto* sub = payLabel(card);
      sub->setText(title);
      sub->setStyleSheet(QStringLiteral("font-size: 12px; color: %1; background: transparent;").arg(t.sky.muted.name()));
      sub->setAttribute(Qt::WA_TransparentForMouseEvents);
      names->addWidget(sub);
    }
    auto* mark = new QLabel(card);
    mark->setObjectName(QStringLiteral("payMethodMark"));
    mark->setPixmap(IconRegistry::pixmap(chosen ? QStringLiteral("filled/check_circle") : QStringLiteral("round/radio_button_unchecked"), 22,
                                         chosen ? t.sky.primary : t.sky.muted));
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);
    row->addSpacing(8);
    row->addLayout(names, 1);
    row->addWidget(mark);
    cl->addLayout(row);
    // Account details appear in the chosen card alone, which keeps the list short while the
    // customer compares methods.
    if (chosen) {
      for (const PayMethodField& f : payMethodFields(m.fieldsJson())) {
        auto* fr = new QHBoxLayout;
        auto* text = payLabel(card, QStringLiteral("payCopyRow"));
        text->setText(f.key + QStringLiteral(": ") + f.value);
        // This label keeps the mouse for itself, unlike those above, so that its text can be
        // selected by dragging.
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setStyleSheet(QStringLiteral("font-size: 13px; color: %1; background: transparent;").arg(t.sky.ink.name()));
        auto* copy = new QToolButton(card);
        copy->setObjectName(QStringLiteral("payCopy"));
        copy->setAutoRaise(true);
        copy->setToolTip(s[Txt::copy]);
        copy->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/content_copy"), 20, t.sky.primary)));
        // Copied because f refers to a list that is gone once the loop ends, while the click comes
        // later. The clipboard gets the value without its key: for "IBAN: 123" it receives 123.
        const QString value = f.value;
        connect(copy, &QToolButton::clicked, this, [self, value] {
          QApplication::clipboard()->setText(value);
          if (self) showSnack(self, currentStrings()[Txt::copied]);
        });
        fr->addWidget(text, 1);
        fr->addWidget(copy);
        cl->addLayout(fr);
      }
      // A missing and an empty address are treated alike, so no blank square with a caption
      // appears.
      const QString qr = m.qrUrl().value_or(QString());
      if (!qr.isEmpty()) {
        auto* image = new R2Image(*container_, qr, ImageFit::contain, false, card);
        image->setObjectName(QStringLiteral("payQr"));
        image->setFixedSize(130, 130);
        auto* caption = payLabel(card);
        caption->setText(s[Txt::scanToPay]);
        caption->setStyleSheet(QStringLiteral("font-size: 12px; color: %1; background: transparent;").arg(t.sky.muted.name()));
        cl->addWidget(image, 0, Qt::AlignHCenter);
        cl->addWidget(caption, 0, Qt::AlignHCenter);
      }
      const QString howTo = payMethodInstructions(m.fieldsJson());
      if (!howTo.isEmpty()) {
        auto* text = payLabel(card, QStringLiteral("payInstructions"));
        text->setText(howTo);
        text->setStyleSheet(QStringLiteral("font-size: 13px; font-style: italic; color: %1; background: transparent;").arg(t.sky.ink.name()));
        cl->addWidget(text);
      }
    }
    methodsLayout_->addWidget(card);
  }
}

// Shows either the upload button or the thumbnail with its change and remove buttons, depending on
// screenshotKey_. It has to run whenever the key, the language or busy_ changes, since the buttons
// are new each time.
void CustomerPayFormScreen::renderScreenshot() {
  payClearLayout(screenshotHost_->layout());
  if (!container_) return;
  const Strings& s = currentStrings();
  const QirvaneTheme& t = ThemeController::instance().theme();
  auto* l = static_cast<QHBoxLayout*>(screenshotHost_->layout());
  QPointer<CustomerPayFormScreen> self = this;
  // Upload and change share this action: a successful pick replaces the old key and bytes, and a
  // cancelled one leaves them.
  auto pick = [self] {
    if (self) spawn(pickScreenshot(self), self, QStringLiteral("payment screenshot"));
  };
  // The places are the border, the text and the disabled text. arg() returns a new string, so the
  // same template serves the upload, change and remove buttons.
  const QString outlined = QStringLiteral("QPushButton { background: transparent; border: 1px solid %1; border-radius: 12px; "
                                          "padding: 8px 14px; color: %2; font-weight: 600; } QPushButton:disabled { color: %3; }");
  if (!screenshotKey_) {
    auto* add = new QPushButton(s[Txt::uploadScreenshot], screenshotHost_);
    add->setObjectName(QStringLiteral("payUploadScreenshot"));
    add->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add_photo_alternate"), 20, t.sky.primary)));
    add->setStyleSheet(outlined.arg(t.sky.line.name(), t.sky.primary.name(), t.sky.muted.name()));
    add->setEnabled(!busy_);
    connect(add, &QPushButton::clicked, this, pick);
    l->addWidget(add);
    l->addStretch(1);
    return;
  }
  auto* thumb = new QPushButton(screenshotHost_);
  thumb->setObjectName(QStringLiteral("payScreenshotThumb"));
  thumb->setFixedSize(120, 120);
  QImage image;
  image.loadFromData(screenshotBytes_);
  // Bytes that do not decode leave a plain square, which can still be pressed, and the screenshot
  // stays attached. A picture of 1160 by 2320 is scaled to 58 by 116, inside the 120 pixel button
  // with its border.
  if (!image.isNull()) {
    thumb->setIcon(QPixmap::fromImage(image.scaled(116, 116, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    thumb->setIconSize(QSize(116, 116));
  }
  thumb->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 10px; }")
                           .arg(t.sky.fill.name(), t.sky.line.name()));
  // The handler holds its own copies, so the preview shows the picture this thumbnail was built
  // for.
  const QByteArray bytes = screenshotBytes_;
  const QString key = *screenshotKey_;
  connect(thumb, &QPushButton::clicked, this, [self, bytes, key] {
    // Empty bytes are passed as absent, which leaves the key as the preview's one source.
    if (self) spawn(showImagePreview(self, bytes.isEmpty() ? std::nullopt : std::optional<QByteArray>(bytes), key), self,
                    QStringLiteral("payment screenshot preview"));
  });
  auto* buttons = new QVBoxLayout;
  auto* change = new QPushButton(s[Txt::change], screenshotHost_);
  change->setObjectName(QStringLiteral("payChangeScreenshot"));
  change->setStyleSheet(outlined.arg(t.sky.line.name(), t.sky.primary.name(), t.sky.muted.name()));
  change->setEnabled(!busy_);
  connect(change, &QPushButton::clicked, this, pick);
  auto* remove = new QPushButton(s[Txt::remove], screenshotHost_);
  remove->setObjectName(QStringLiteral("payRemoveScreenshot"));
  remove->setStyleSheet(outlined.arg(t.money.negative.name(), t.money.negative.name(), t.sky.muted.name()));
  remove->setEnabled(!busy_);
  connect(remove, &QPushButton::clicked, this, [self] {
    if (self) self->removeScreenshot();
  });
  buttons->addWidget(change);
  buttons->addWidget(remove);
  buttons->addStretch(1);
  l->addWidget(thumb);
  l->addSpacing(12);
  l->addLayout(buttons);
  l->addStretch(1);
}

void CustomerPayFormScreen::renderKhataChoice() {
  const bool itemHidden = hiddenKeys_ && hiddenKeys_->contains(QStringLiteral("show_item"));
  // The choice stays empty when the opener fixed a khata, and until the cards have arrived;
  // payKhataChoices() also returns nothing when fewer than two are open.
  const QList<PayKhataChoice> choices =
      args_ && !args_->khataId && cards_ ? payKhataChoices(*cards_, itemHidden) : QList<PayKhataChoice>();
  // The box is emptied even when it is about to be hidden, so no entries of an earlier list
  // remain. The selection is restored from targetKhataId_, not from the box.
  khataBox_->clear();
  khataLabel_->setVisible(!choices.isEmpty());
  khataBox_->setVisible(!choices.isEmpty());
  if (choices.isEmpty()) return;
  const Strings& s = currentStrings();
  // The empty id is what the activated handler turns into no target khata.
  khataBox_->addItem(s[Txt::anyAccount], QString());
  for (const PayKhataChoice& c : choices) {
    khataBox_->addItem(c.label, c.khataId);
    khataBox_->setItemData(khataBox_->count() - 1, c.itemNote, PayKhataDelegate::kNoteRole);
  }
  // With two open khatas the box holds indexes 0 to 2: no target selects 0, and a target equal to
  // the second khata is found at 2.
  const int at = targetKhataId_ ? khataBox_->findData(*targetKhataId_) : 0;
  khataBox_->setCurrentIndex(std::max(0, at));
}

// Brings the fixed widgets in line with the members and changes no form state, so it can run as
// often as needed. New state that affects them should set its member and call scheduleRender().
void CustomerPayFormScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const QirvaneTheme& t = ThemeController::instance().theme();
  bar_->setTitle(titleText());
  bar_->retheme();
  const bool ready = args_.has_value();
  message_->setVisible(!ready && !partyLoading_);
  // The cast relies on the constructor, which creates loading_ as a TurningRing.
  static_cast<TurningRing*>(loading_)->setColor(t.sky.primary);
  loading_->setVisible(!ready && partyLoading_);
  scroll_->setVisible(ready);
  bottom_->setVisible(ready);
  // Everything below reads args_, so this return has to stay ahead of it.
  if (!ready) {
    message_->setText(s[Txt::noEntriesTapButton]);
    message_->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(t.sky.muted.name()));
    return;
  }
  const QString currency = args_->currency;
  const QString red = t.money.negative.name();

  // A zero or negative overdue amount hides the banner, and its text and icon are then left as
  // they were.
  lateBanner_->setVisible(args_->overduePaisa > 0);
  if (args_->overduePaisa > 0) {
    lateBanner_->setStyleSheet(QStringLiteral("QWidget#payLateBanner { background: %1; border-radius: 12px; }").arg(t.money.negativeSoft.name()));
    // Three rows have a label named icon, so the search starts from the row itself; a search from
    // the screen could return another row's icon.
    lateBanner_->findChild<QLabel*>(QStringLiteral("icon"))->setPixmap(IconRegistry::pixmap(QStringLiteral("round/warning_amber"), 20, t.money.negative));
    lateText_->setText(QStringLiteral("Late: ") + formatPaisa(args_->overduePaisa, currency));
    lateText_->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; background: transparent;").arg(red));
  }
  closedNotice_->setVisible(showsClosedNotice());
  closedNotice_->setStyleSheet(QStringLiteral("QWidget#payClosedNotice { background: %1; border-radius: 12px; }").arg(t.sky.fill.name()));
  closedNotice_->findChild<QLabel*>(QStringLiteral("icon"))->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/lock"), 20, t.sky.ink));
  closedNoticeText_->setText(s[Txt::khataClosed]);
  closedNoticeText_->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; background: transparent;").arg(t.sky.ink.name()));

  // The amount card has no member and is found by the object name given in the constructor. The
  // result is used without a test, so the two names must match.
  findChild<QWidget*>(QStringLiteral("payAmountCard"))
      ->setStyleSheet(QStringLiteral("QWidget#payAmountCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
                          .arg(t.sky.card.name(), t.sky.line.name()));
  amountLabel_->setText(s[Txt::amountPaid] + QStringLiteral(" (") + currency + QLatin1Char(')'));
  amountLabel_->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 600; color: %1; background: transparent;")
                                  .arg(amountError_ ? red : t.sky.muted.name()));
  amountIcon_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/payments"), 20, t.sky.muted)));
  amount_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; border-bottom: 2px solid %1; color: %2; }")
                             .arg(amountError_ ? red : t.sky.line.name(), t.sky.ink.name()));
  amount_->setEnabled(!busy_);
  amountErrorText_->setVisible(amountError_);
  amountErrorText_->setText(s[Txt::enterAmount]);
  amountErrorText_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; background: transparent;").arg(red));
  const qint64 prefill = args_->prefillPaisa.value_or(0);
  prefillChip_->setVisible(prefill > 0);
  // A label from the opener names the suggestion; the word for the full amount stands in when
  // there is none. The text is set even while the chip is hidden.
  prefillChip_->setText(args_->prefillLabel.value_or(s[Txt::full]) + QStringLiteral(": ") + formatPaisa(prefill, currency));
  prefillChip_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/bolt"), 20, t.sky.primary)));
  prefillChip_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 14px; "
                                             "padding: 5px 12px; font-weight: 600; }")
                                  .arg(t.sky.selected.name(), t.sky.primary.name(), t.sky.line.name()));

  const QString heading = QStringLiteral("font-size: 14px; font-weight: 700; color: %1;");
  // The star marks the method as required, in the error colour from the beginning; the heading
  // around it turns red once a submission lacked a method.
  methodsHeading_->setText(s[Txt::paidWith] + QStringLiteral(" <span style='color:%1'>*</span>").arg(red));
  methodsHeading_->setTextFormat(Qt::RichText);
  methodsHeading_->setStyleSheet(heading.arg(methodError_ ? red : t.sky.ink.name()));
  methodErrorText_->setVisible(methodError_);
  methodErrorText_->setText(s[Txt::selectPaymentMethod]);
  methodErrorText_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(red));
  // Disabling the host disables the cards inside it, so a tap during a submission cannot change
  // the method and the cards need no rebuild.
  methodsHost_->setEnabled(!busy_);
  screenshotHeading_->setText(s[Txt::uploadScreenshot]);
  screenshotHeading_->setStyleSheet(heading.arg(t.sky.ink.name()));

  const QString optional = QStringLiteral(" (") + s[Txt::optional] + QLatin1Char(')');
  const QString small = QStringLiteral("font-size: 13px; font-weight: 600; color: %1;").arg(t.sky.muted.name());
  referenceLabel_->setText(s[Txt::referenceTxnNo] + optional);
  referenceLabel_->setStyleSheet(small);
  noteLabel_->setText(s[Txt::note] + optional);
  noteLabel_->setStyleSheet(small);
  reference_->setStyleSheet(payFieldStyle(t));
  note_->setStyleSheet(payFieldStyle(t));
  reference_->setEnabled(!busy_);
  note_->setEnabled(!busy_);
  khataLabel_->setText(s[Txt::payingFor]);
  khataLabel_->setStyleSheet(small);
  khataBox_->setEnabled(!busy_);
  khataBox_->setStyleSheet(QStringLiteral("QComboBox { background: %1; border: 1px solid %2; border-radius: 12px; padding: 6px 10px; color: %3; }")
                               .arg(t.sky.card.name(), t.sky.line.name(), t.sky.ink.name()));
  info_->setText(s[Txt::shopWillConfirm]);
  info_->setStyleSheet((QStringLiteral("color: %1; ") + controls::cssFontSize(12.5)).arg(t.sky.muted.name()));

  bottom_->setStyleSheet(QStringLiteral("QWidget#payBottom { background: %1; border-top: 1px solid %2; }").arg(t.sky.card.name(), t.sky.line.name()));
  // The parent is the row made in the constructor, so icon and text appear and vanish together.
  closedLine_->parentWidget()->setVisible(closedError_);
  closedLine_->parentWidget()->findChild<QLabel*>(QStringLiteral("icon"))->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/lock"), 16, t.money.negative));
  closedLine_->setText(s[Txt::khataClosed]);
  closedLine_->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; font-size: 13px;").arg(red));
  // While busy the button keeps its place, disabled, with a small ring for its label.
  submit_->setEnabled(!busy_);
  submit_->setText(busy_ ? QString() : s[Txt::submitPayment]);
  submit_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 12px; font-weight: 700; font-size: 15px; }")
                             .arg(t.scheme.primary.name(), t.scheme.onPrimary.name()));
  showButtonRing(submit_, busy_, t.scheme.onPrimary);
}

}  // namespace qirvane
