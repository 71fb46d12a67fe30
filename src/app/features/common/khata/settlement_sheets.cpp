/*
 * Runs the sheets that give a discount on a running khata and that close one, and the question
 * that reopens one. An opener reads the khata, turns away a balance that does not fit and waits;
 * the sheet writes through a KhataSettlement and pops a bool, which the opener hands to its
 * caller. Handlers change a member or a label first and then call render(), which redraws
 * everything from that state. Discounts and losses are sent with the balance the user saw, and
 * KhataBalanceChanged brings back the current one. A sync is requested only after a write went
 * through.
 */
#include "core/text/auto_field.h"
#include <cmath>
#include <QTextDocument>
#include <QPlainTextEdit>
#include <QFrame>
#include "core/text/decimal_cap_formatter.h"
#include "features/common/khata/settlement_sheets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/khata_phone.h"
#include "core/format/money_format.h"
#include "core/khata/khata_form.h"
#include "core/khata/khata_opening.h"
#include "core/khata/khata_settlement.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/money_providers.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/sync/request_sync.h"
#include "core/providers/shared_providers.h"
#include "features/common/money/account_picker_sheet.h"
#include "features/common/money/payment_split_card.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/language_follow.h"
#include "features/common/khata/nk_support.h"
#include "features/common/khata/nk_texts.h"

namespace qirvane {

namespace {
// Refusals and failures of the discount and reopen steps read as errors.
const SnackOptions kSettleErrorSnack{std::nullopt, true, {}, false};
}  // namespace

using namespace khata;

namespace {

// Built anew for each action from what the container holds at that moment. The two expense
// repositories go in as pointers to the container's own objects, so the result should not be kept
// beyond the call that needs it.
KhataSettlement settlementOf(ProviderContainer& c) {
  return KhataSettlement({c.read(dbProvider), c.read(entryRepoProvider), c.read(khataRepoProvider),
                          &c.read(expenseRepoProvider), &c.read(expenseCategoryRepoProvider)});
}

// Changes only the text role of a copy of the label's palette, so the other colours stay as they
// were. render() calls it on each pass, which lets a label change its tone with the state.
void colour(QLabel* l, const QColor& c) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, c);
  l->setPalette(p);
}

QLabel* titleLabel(QWidget* parent) {
  auto* t = new QLabel(parent);
  QFont f = t->font();
  f.setPixelSize(18);
  f.setBold(true);
  t->setFont(f);
  return t;
}

// The value popped here is what the opener's co_await receives. A sheet that stands in no NavStack
// stays as it is.
void closeSheet(QWidget* sheet, bool value) {
  if (NavStack* s = NavStack::of(sheet)) s->pop(value);
}

// A currency changed on the khata's shop while a sheet is open: `changed` gets it.
void followShopCurrency(ProviderContainer& c, QObject* sheet, const QString& khataId,
                        std::function<void(const QString&)> changed) {
  // Follows the khata's own shop, whose id is copied once, and not whichever shop is active later.
  // Without the khata row nothing is followed and the sheet keeps the currency it was opened with.
  const auto k = Phase1Queries(c.read(dbProvider)).getKhata(khataId);
  if (!k) return;
  const QString business = k->businessId();
  nk::followCurrency(c, sheet, [business] { return std::optional<QString>(business); }, std::move(changed));
}

}  // namespace

// ---- discount on a running khata ----

KhataDiscountSheet::KhataDiscountSheet(ProviderContainer& container, QString khataId, qint64 owedPaisa, QString currency,
                                       QWidget* opener, QWidget* parent)
    : QWidget(parent), container_(&container), khataId_(std::move(khataId)), owed_(owedPaisa),
      currency_(std::move(currency)), opener_(opener) {
  setObjectName(QStringLiteral("KhataDiscountSheet"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(16, 4, 16, 16);
  title_ = titleLabel(this);
  body_ = new QLabel(this);
  body_->setWordWrap(true);
  // What is owed now: a framed line, the amount at its right.
  owedLine_ = new QFrame(this);
  owedLine_->setObjectName(QStringLiteral("discOwed"));
  owedLine_->setFrameShape(QFrame::StyledPanel);
  {
    auto* h = new QHBoxLayout(owedLine_);
    h->setContentsMargins(12, 10, 12, 10);
    auto* label = new QLabel(owedLine_);
    label->setObjectName(QStringLiteral("discOwedLabel"));
    owedAmount_ = new QLabel(owedLine_);
    owedAmount_->setObjectName(QStringLiteral("discOwedAmount"));
    QFont f = owedAmount_->font();
    f.setBold(true);
    owedAmount_->setFont(f);
    owedAmount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(label, 1);
    h->addWidget(owedAmount_);
  }
  amount_ = new QLineEdit(this);
  amount_->setObjectName(QStringLiteral("discAmount"));
  capMoneyInput(amount_);
  amount_->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/percent"), 18, sky().muted, devicePixelRatioF())),
                     QLineEdit::LeadingPosition)
      ->setObjectName(QStringLiteral("discAmountIcon"));
  error_ = new QLabel(this);
  error_->setObjectName(QStringLiteral("discError"));
  // The note: one to three lines, written in the direction of what is typed.
  auto* noteRow = new QWidget(this);
  noteRow->setObjectName(QStringLiteral("discNoteRow"));
  auto* noteIcon = new QLabel(noteRow);
  noteIcon->setObjectName(QStringLiteral("discNoteIcon"));
  noteIcon->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/sticky_note_2"), 18, sky().muted, devicePixelRatioF()));
  note_ = new AutoDirectionField(noteRow);
  note_->setObjectName(QStringLiteral("discNote"));
  // Tab moves on to the button; a multi-line field would otherwise put a tab character into the
  // note.
  note_->setTabChangesFocus(true);
  {
    auto* h = new QHBoxLayout(noteRow);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(noteIcon, 0, Qt::AlignTop);
    h->addWidget(note_, 1);
  }
  const auto fitNote = [this] {
    // A plain text document reports its height in lines, not pixels, so it can be clamped
    // directly: an empty note takes one line, and five lines are held at three with the scroll bar
    // allowed.
    const int lines = std::clamp(int(std::ceil(note_->document()->size().height())), 1, 3);
    const QMargins m = note_->contentsMargins();
    // Everything around the text that the fixed height has to include. With a frame of 1, a
    // document margin of 4 and no contents margins this is 10, so two lines of 16 pixels make a
    // field 42 high. Left out, the last line would be cut.
    const int frame = 2 * note_->frameWidth() + m.top() + m.bottom() + int(2 * note_->document()->documentMargin());
    note_->setFixedHeight(lines * note_->fontMetrics().lineSpacing() + frame);
    note_->setVerticalScrollBarPolicy(note_->document()->size().height() > 3 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  };
  connect(note_, &QPlainTextEdit::textChanged, this, fitNote);
  // No textChanged has come yet, so the first height is set by hand.
  fitNote();
  button_ = new QPushButton(this);
  button_->setObjectName(QStringLiteral("discSave"));
  button_->setProperty("qirvaneButton", QStringLiteral("filled"));
  button_->setMinimumHeight(48);
  // The two fields keep their labels above them once something is typed.
  const auto caption = [this](const char* name) {
    auto* c = new QLabel(this);
    c->setObjectName(QString::fromLatin1(name));
    return c;
  };
  QLabel* amountCaption = caption("discAmountLabel");
  QLabel* noteCaption = caption("discNoteLabel");
  // The order of this list is the order on the sheet from top to bottom.
  for (QWidget* w : std::initializer_list<QWidget*>{title_, body_, owedLine_, amountCaption, amount_, error_, noteCaption,
                                                    noteRow, button_})
    l->addWidget(w);
  l->addStretch(1);
  // textEdited comes from the user's typing and not from setText, so an old refusal disappears as
  // soon as the amount is corrected.
  connect(amount_, &QLineEdit::textEdited, this, [this] {
    error_->clear();
    render();
  });
  connect(button_, &QPushButton::clicked, this, &KhataDiscountSheet::save);
  followShopCurrency(container, this, khataId_, [this](const QString& currency) {
    currency_ = currency;
    render();
  });
  // Drawn now, and again in the new words when the language changes.
  kit::followLanguage(this, [this] { render(); });
}

// Safe to repeat at any time: it sets words, amounts and colours and leaves what the user typed
// alone. That is why a new language, a new currency and a changed balance can all end in this one
// call.
void KhataDiscountSheet::render() {
  const Strings& s = currentStrings();
  title_->setText(nk::keyed(s, "khDiscTitle", QStringLiteral("Give discount")));
  body_->setText(nk::keyed(s, "nkhDiscBody",
                           QStringLiteral("The khata total stays the same. Only what he owes goes down, and it counts as today's discount.")));
  // The label is looked up by name and used without a check, so the name given in the constructor
  // has to stay the same.
  owedLine_->findChild<QLabel*>(QStringLiteral("discOwedLabel"))->setText(nk::keyed(s, "nkhOwedNow", QStringLiteral("Owed now")));
  owedAmount_->setText(formatPaisa(owed_, currency_));
  colour(owedAmount_, money().negative);
  amount_->setPlaceholderText(nk::keyed(s, "khDiscAmount", QStringLiteral("Discount amount")));
  note_->setPlaceholderText(s[Txt::addNote]);
  // The amount caption takes its words from the placeholder, which therefore has to be set before
  // this loop.
  for (auto [name, text] : {std::pair{"discAmountLabel", amount_->placeholderText()}, std::pair{"discNoteLabel", s[Txt::addNote]}})
    if (auto* c = findChild<QLabel*>(QString::fromLatin1(name))) {
      c->setText(text);
      colour(c, sky().muted);
    }
  // The error line takes up room only while it has text, so save() sets the text first and then
  // calls render().
  error_->setVisible(!error_->text().isEmpty());
  colour(error_, sky().bad);
  button_->setText(nk::keyed(s, "khDiscSave", QStringLiteral("Give discount")));
}

void KhataDiscountSheet::finish(bool closeIt) {
  if (closeIt) closeSheet(this, saved_);
}

void KhataDiscountSheet::save() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const qint64 amount = paisaFromText(amount_->text());
  // Both ends are allowed: with 50000 paisa owed, 1 and 50000 pass, while 0 and 50001 are refused
  // before anything is written.
  if (amount < 1 || amount > owed_) {
    error_->setText(fill(nk::keyed(s, "nkhDiscRange", QStringLiteral("Enter an amount between Rs 1 and {r}")),
                         {{QStringLiteral("{r}"), formatPaisa(owed_, currency_)}}));
    render();
    return;
  }
  error_->clear();
  // Blocks a second click while the discount is being written. Success, a changed balance and a
  // failure each turn the button on again, because the sheet can stay open after the last two.
  button_->setEnabled(false);
  ProviderContainer& c = *container_;
  // Messages that follow finish() belong on the opener, since the sheet is on its way out by then.
  // The local pointer does not depend on the sheet's members and turns null if the opener is
  // destroyed.
  QPointer<QWidget> opener = opener_;
  try {
    // owed_ goes along as the balance the user was looking at, beside the amount; a different
    // balance is answered in the first handler below.
    const auto id = settlementOf(c).discountRunning({currentActorId(), amount, nk::deviceId(c), owed_, khataId_, note_->toPlainText()});
    button_->setEnabled(true);
    if (!id) {
      // Closed or trashed meanwhile: nothing was written, and the user is told so.
      finish(true);
      if (opener)
        showSnack(opener, nk::keyed(s, "nkhDiscNotGiven", QStringLiteral("No discount given — this khata was closed or deleted meanwhile")),
                  kSettleErrorSnack);
      return;
    }
    // Has to be set before finish(), which pops this flag as the sheet's result. The
    // closed-meanwhile branch above leaves it unset.
    saved_ = true;
    requestSync(c, &c);
    finish(true);
    if (opener) showSnack(opener, nk::keyed(s, "khDiscDone", s[Txt::discountGiven]));
  } catch (const KhataBalanceChanged& e) {
    button_->setEnabled(true);
    // With nothing left to discount the sheet has no purpose, so it closes and the opener shows
    // why: below zero the customer's money is with the shop, at zero the khata is even.
    if (e.balancePaisa < 1) {
      finish(true);
      if (opener)
        showSnack(opener,
                  e.balancePaisa < 0 ? nk::keyed(s, "nkhMoneyWithYou", QStringLiteral("Customer money is with you — return it before closing"))
                                     : nk::keyed(s, "khDiscNothing", QStringLiteral("Nothing is owed on this khata")),
                  kSettleErrorSnack);
      return;
    }
    // The sheet stays open and the typed amount is kept. If 40000 was typed against 50000 and the
    // balance is now 30000, the next save is stopped by the range check until the amount is
    // lowered.
    owed_ = e.balancePaisa;
    render();
    showSnack(this, nk::keyed(s, "nkhBalanceChanged", QStringLiteral("Balance changed — check the new amount")), kSettleErrorSnack);
  } catch (const std::exception&) {
    button_->setEnabled(true);
    showSnack(this, s[Txt::somethingWentWrong], kSettleErrorSnack);
  }
}

// ---- closing ----

CloseKhataSheet::CloseKhataSheet(ProviderContainer& container, QString khataId, QString partyName, qint64 balancePaisa,
                                 QString currency, QWidget* opener, QWidget* parent)
    : QWidget(parent), container_(&container), khataId_(std::move(khataId)), partyName_(std::move(partyName)),
      balance_(balancePaisa), currency_(std::move(currency)), opener_(opener) {
  setObjectName(QStringLiteral("CloseKhataSheet"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(16, 4, 16, 16);
  title_ = titleLabel(this);
  line_ = new QLabel(this);
  line_->setObjectName(QStringLiteral("closeLine"));
  // The name is also the prefix of the card's labels: "closeDead" gets "closeDeadTitle",
  // "closeDeadSub" and "closeDeadIcon". cardText in render() builds the first two again from the
  // button's object name, so renaming a card later would leave its texts empty.
  const auto card = [this](const char* name, const QString& icon, const QColor& tone) {
    auto* b = new QPushButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setCheckable(true);
    b->setMinimumHeight(92);
    // The width hint is ignored so that the card takes the width of the sheet and its subtitle
    // wraps inside it.
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    b->setProperty("qirvaneButton", QStringLiteral("outlined"));
    // The icon in the card's tone, then a title and a wrapping subtitle; the labels let
    // clicks through to the card.
    auto* h = new QHBoxLayout(b);
    h->setContentsMargins(16, 8, 16, 8);
    h->setSpacing(12);
    auto* mark = new QLabel(b);
    mark->setObjectName(QString::fromLatin1(name) + QStringLiteral("Icon"));
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    mark->setPixmap(IconRegistry::pixmap(icon, 24, tone, devicePixelRatioF()));
    h->addWidget(mark, 0, Qt::AlignVCenter);
    auto* v = new QVBoxLayout;
    v->setContentsMargins(0, 0, 0, 0);
    h->addLayout(v, 1);
    for (int i = 0; i < 2; ++i) {
      auto* t = new QLabel(b);
      t->setObjectName(QString::fromLatin1(name) + (i == 0 ? QStringLiteral("Title") : QStringLiteral("Sub")));
      t->setWordWrap(true);
      t->setAttribute(Qt::WA_TransparentForMouseEvents);
      QFont f = t->font();
      f.setBold(i == 0);
      f.setPixelSize(i == 0 ? 14 : 12);
      t->setFont(f);
      v->addWidget(t);
    }
    return b;
  };
  dead_ = card("closeDead", QStringLiteral("outlined/money_off"), money().negative);
  early_ = card("closeEarly", QStringLiteral("outlined/discount"), money().positive);
  paid_ = card("closePaid", QStringLiteral("outlined/check_circle"), money().positive);
  // "Received now" captions the field, whose amount follows the currency code.
  receivedBox_ = new QWidget(this);
  auto* rv = new QVBoxLayout(receivedBox_);
  rv->setContentsMargins(0, 0, 0, 0);
  rv->setSpacing(4);
  receivedCaption_ = new QLabel(receivedBox_);
  receivedCaption_->setObjectName(QStringLiteral("closeReceivedCaption"));
  rv->addWidget(receivedCaption_);
  auto* rh = new QHBoxLayout;
  rh->setSpacing(6);
  receivedPrefix_ = new QLabel(currency_, receivedBox_);
  receivedPrefix_->setObjectName(QStringLiteral("closeReceivedPrefix"));
  rh->addWidget(receivedPrefix_);
  received_ = new QLineEdit(receivedBox_);
  capMoneyInput(received_);
  received_->setObjectName(QStringLiteral("closeReceived"));
  rh->addWidget(received_, 1);
  rv->addLayout(rh);
  // Starts with empty inputs; render() supplies the real ones once the card is to be shown.
  splitCard_ = new PaymentSplitCard(PaymentSplitCardInputs{}, this);
  splitCard_->setObjectName(QStringLiteral("closeSplit"));
  discountLine_ = new QLabel(this);
  discountLine_->setObjectName(QStringLiteral("closeDiscountLine"));
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("closeMessage"));
  message_->setWordWrap(true);
  button_ = new QPushButton(this);
  button_->setObjectName(QStringLiteral("closeDo"));
  button_->setProperty("qirvaneButton", QStringLiteral("filled"));
  button_->setMinimumHeight(48);
  for (QWidget* w : std::initializer_list<QWidget*>{title_, line_, dead_, early_, paid_, receivedBox_, splitCard_,
                                                   discountLine_, message_, button_})
    l->addWidget(w);
  l->addStretch(1);
  // Read once, as the label does not depend on language or currency, and placed before
  // followLanguage so that the first drawing already has it. If the row is not found, the header
  // line shows no number.
  if (const auto k = Phase1Queries(container.read(dbProvider)).getKhata(khataId_)) khataLabel_ = noLabel(*k);
  connect(dead_, &QPushButton::clicked, this, [this] { choose(Choice::dead); });
  connect(early_, &QPushButton::clicked, this, [this] { choose(Choice::discount); });
  // Nothing is left to choose when nothing is owed, so this card closes the khata directly,
  // without the button below.
  connect(paid_, &QPushButton::clicked, this, &CloseKhataSheet::run);
  connect(received_, &QLineEdit::textEdited, this, [this] { render(); });
  connect(button_, &QPushButton::clicked, this, &CloseKhataSheet::run);
  followShopCurrency(container, this, khataId_, [this](const QString& currency) {
    currency_ = currency;
    render();
  });
  // Drawn again in a new language while it stands.
  kit::followLanguage(this, [this] { render(); });
}

// The cards are checkable, so clicking the chosen one again would uncheck it. render() sets both
// marks back from choice_, which alone decides what is selected.
void CloseKhataSheet::choose(Choice c) {
  choice_ = c;
  message_->clear();
  render();
  // Comes after render(), which has made the field visible by then.
  if (c == Choice::discount) received_->setFocus();
}

// Reached from the split card's onChanged. The new split is stored before render() runs, because
// render() passes split_ back to the card and would otherwise restore the old rows.
void CloseKhataSheet::setSplit(const PaymentSplit& split) {
  split_ = split;
  message_->clear();
  render();
}

void CloseKhataSheet::render() {
  const Strings& s = currentStrings();
  title_->setText(nk::keyed(s, "khCloseTitle", QStringLiteral("Close khata")));
  line_->setText(partyName_ + QStringLiteral(" \u00B7 ") + s[Txt::navKhata] + QStringLiteral(" #") + khataLabel_ +
                 QStringLiteral(" \u00B7 ") + formatPaisa(balance_, currency_));
  // The balance decides which cards exist: dead and early while money is owed, paid at zero. After
  // a balance change the same sheet can switch from one set to the other.
  const bool owed = balance_ > 0;
  dead_->setVisible(owed);
  early_->setVisible(owed);
  paid_->setVisible(!owed);
  // Set before the card texts, since cardText reads isChecked() for the tick and the title colour.
  dead_->setChecked(choice_ == Choice::dead);
  early_->setChecked(choice_ == Choice::discount);
  const auto cardText = [](QPushButton* b, const QString& title, const QString& sub) {
    auto* top = b->findChild<QLabel*>(b->objectName() + QStringLiteral("Title"));
    auto* under = b->findChild<QLabel*>(b->objectName() + QStringLiteral("Sub"));
    if (top && under) {
      top->setText((b->isChecked() ? QStringLiteral("\u2714 ") : QString()) + title);
      under->setText(sub);
      colour(top, b->isChecked() ? sky().accent : sky().ink);
      colour(under, sky().muted);
    }
  };
  cardText(dead_, nk::keyed(s, "nkhDeadTitle", QStringLiteral("Khata dead — loss")),
           fill(nk::keyed(s, "nkhDeadSub", QStringLiteral("Remaining {r} goes to Expenses as a loss, dated today")),
                {{QStringLiteral("{r}"), formatPaisa(balance_, currency_)}}));
  cardText(early_, nk::keyed(s, "nkhEarlyTitle", QStringLiteral("Settled early — discount")),
           nk::keyed(s, "nkhEarlySub", QStringLiteral("Customer pays a part now; the rest is a discount (not an expense)")));
  cardText(paid_, nk::keyed(s, "nkhFullyPaid", QStringLiteral("Fully paid")),
           nk::keyed(s, "nkhNothingLeft", QStringLiteral("Nothing remaining — just close it")));
  // Looks at the balance as well as the choice, so the received field goes away when the balance
  // falls to zero even though choice_ still says discount.
  const bool discount = owed && choice_ == Choice::discount;
  receivedBox_->setVisible(discount);
  receivedCaption_->setText(nk::keyed(s, "nkhReceivedNow", QStringLiteral("Received now")));
  receivedPrefix_->setText(currency_);
  colour(receivedCaption_, sky().muted);
  received_->setPlaceholderText(QStringLiteral("0"));
  const qint64 typed = paisaFromText(received_->text());
  // A split makes sense only for money that really comes in: with wallets off, or with 0 typed,
  // the card stays hidden.
  const bool splitOn = discount && container_ && nk::khataWalletsOn(*container_) && typed > 0;
  splitCard_->setVisible(splitOn);
  if (splitOn) {
    const auto k = Phase1Queries(container_->read(dbProvider)).getKhata(khataId_);
    // The inputs are built anew on each pass, so the card always gets the current total, split,
    // message and language.
    PaymentSplitCardInputs in;
    in.businessId = k ? k->businessId() : QString();
    in.title = s[Txt::moneyReceivedIn];
    in.totalPaisa = typed;
    in.value = split_;
    if (!message_->text().isEmpty()) in.errorText = message_->text();
    fillPaymentInputsFrom(*container_, in);
    in.picker = walletAccountPicker(*container_);
    // The card keeps this callback, so it holds a guarded pointer and does nothing once the sheet
    // is destroyed.
    QPointer<CloseKhataSheet> self(this);
    in.onChanged = [self](const PaymentSplit& split) {
      if (self) self->setSplit(split);
    };
    splitCard_->setInputs(in);
  }
  discountLine_->setVisible(discount);
  // What the customer does not pay becomes the discount: 50000 owed and 30000 typed leaves 20000.
  // Typing 70000 shows 0 and not a negative amount. std::clamp needs balance_ to be at least 0,
  // which holds because the opener refuses a negative balance and run() closes the sheet on one.
  const qint64 rest = std::clamp<qint64>(balance_ - paisaFromText(received_->text()), 0, balance_);
  discountLine_->setText(fill(nk::keyed(s, "nkhDiscountToday", QStringLiteral("Discount: {r} — dated today")),
                              {{QStringLiteral("{r}"), formatPaisa(rest, currency_)}}));
  colour(discountLine_, rest == 0 ? money().positive : money().negative);
  message_->setVisible(!message_->text().isEmpty());
  colour(message_, money().negative);
  button_->setVisible(owed);
  button_->setEnabled(choice_ != Choice::none);
  button_->setText(nk::keyed(s, "khCloseDo", QStringLiteral("Close khata")));
}

void CloseKhataSheet::run() {
  if (!container_) return;
  const Strings& s = currentStrings();
  ProviderContainer& c = *container_;
  QPointer<QWidget> opener = opener_;
  const QString actor = currentActorId();
  KhataSettlement settle = settlementOf(c);
  // A refusal from an earlier try must not stand beside the outcome of this one.
  message_->clear();
  try {
    // The balance is looked at before the choice, so a choice made while money was still owed has
    // no effect once it is zero.
    if (balance_ <= 0) {
      if (!settle.closeAsPaid(actor, khataId_)) return;
    } else if (choice_ == Choice::dead) {
      // The permission does not stop the close here; it is passed along as a flag with the loss,
      // together with the balance on screen.
      const bool expenses = c.read(ledgerPermissionsProvider).has(QStringLiteral("manage_expenses"));
      settle.closeAsLoss({actor, expenses, nk::deviceId(c), khataId_, partyName_, balance_});
    } else if (choice_ == Choice::discount) {
      const qint64 typed = paisaFromText(received_->text());
      // Paying the exact balance is allowed and leaves a discount of 0; only more than the balance
      // is refused.
      if (typed > balance_) {
        message_->setText(fill(s[Txt::partsMustAddUp], {{QStringLiteral("{r}"), formatPaisa(balance_, currency_)}}));
        render();
        return;
      }
      const QList<DraftLeg> parts = nk::draftLegsOf(split_);
      const bool walletsOn = nk::khataWalletsOn(c);
      // Checked before legsFor, which does not compare the parts with the total. With wallets off
      // or nothing received the parts play no role, so they cannot hold up the close.
      if (walletsOn && typed >= 1 && !splitAddsUp(parts, typed)) {
        message_->setText(fill(s[Txt::partsMustAddUp], {{QStringLiteral("{r}"), formatPaisa(typed, currency_)}}));
        render();
        return;
      }
      // The business is needed for the cash wallet and the payment type; without a khata row it is
      // an empty string.
      const auto k = Phase1Queries(c.read(dbProvider)).getKhata(khataId_);
      const QString business = k ? k->businessId() : QString();
      std::optional<QList<WalletLeg>> legs;
      if (walletsOn && typed >= 1) {
        legs = nk::legsFor(c, business, parts, typed);
        // An empty list becomes "no legs", so the calls below get either real legs or none at all.
        if (legs && legs->isEmpty()) legs.reset();
      }
      // With 0 typed there is no payment, so it has no type either and the whole balance becomes
      // the discount. For a received amount "cash" fills in when openingPaymentType has no answer.
      const std::optional<QString> payType = typed > 0 ? std::optional<QString>(openingPaymentType(legs, business).value_or(QStringLiteral("cash")))
                                                       : std::nullopt;
      settle.closeWithDiscount({actor, nk::deviceId(c), khataId_, legs, typed, payType, balance_});
    } else {
      return;
    }
  } catch (const KhataBalanceChanged& e) {
    // Handlers are tried in order, so this one stands before the general one to get at the new
    // balance. Below zero the khata cannot be closed from here: the sheet pops false and the
    // opener tells the user.
    if (e.balancePaisa < 0) {
      closeSheet(this, false);
      if (opener)
        showSnack(opener, nk::keyed(s, "nkhMoneyWithYou", QStringLiteral("Customer money is with you — return it before closing")),
                  kSettleErrorSnack);
      return;
    }
    // A balance of zero or more keeps the sheet open. If it fell from 50000 to 0, render() now
    // offers the paid card in place of the other two; otherwise the user confirms again against
    // the new amount.
    balance_ = e.balancePaisa;
    render();
    showSnack(this, nk::keyed(s, "nkhBalanceChanged", QStringLiteral("Balance changed — check the new amount")), kSettleErrorSnack);
    return;
  } catch (const std::exception&) {
    showSnack(this, s[Txt::somethingWentWrong], kSettleErrorSnack);
    return;
  }
  closed_ = true;
  requestSync(c, &c);
  closeSheet(this, true);
  if (opener) {
    SnackOptions options;
    // The receipt action is offered only when the caller supplied one; otherwise the message has
    // no button.
    if (receipt_) {
      options.actionLabel = s[Txt::receipt];
      options.onAction = receipt_;
    }
    showSnack(opener, nk::keyed(s, "khCloseDone", QStringLiteral("Khata closed")), options);
  }
}

// ---- openers ----

QCoro::Task<bool> showKhataDiscountSheet(QWidget* context, ProviderContainer& container, QString khataId) {
  // The sheet can stay open for long, so its opener is held by a guarded pointer, and the khata id
  // is a copy that lives in the coroutine.
  QPointer<QWidget> ctx(context);
  const auto k = Phase1Queries(container.read(dbProvider)).getKhata(khataId);
  if (!k) co_return false;
  const Strings& s = currentStrings();
  const qint64 owed = k->balancePaisa();
  // Only a positive balance can be discounted. The two refusals differ because a negative balance
  // is money to give back, while zero just means nothing is due.
  if (owed <= 0) {
    showSnack(context,
              owed < 0 ? nk::keyed(s, "nkhMoneyWithYou", QStringLiteral("Customer money is with you — return it before closing"))
                       : nk::keyed(s, "khDiscNothing", QStringLiteral("Nothing is owed on this khata")),
              kSettleErrorSnack);
    co_return false;
  }
  const QString currency = nk::currencyOf(container, k->businessId());
  ProviderContainer* c = &container;
  SheetOptions options;
  options.showDragHandle = true;
  auto sheet = showAppSheet(
      context, [c, khataId, owed, currency, ctx] { return new KhataDiscountSheet(*c, khataId, owed, currency, ctx); },
      options);
  const NavResult r = co_await sheet;
  // A dismissed sheet and a pop without a value both count as false; true needs a value that says
  // so.
  co_return !r.cancelled && r.value && r.value->toBool();
}

QCoro::Task<bool> showCloseKhataSheet(QWidget* context, ProviderContainer& container, QString khataId,
                                      std::function<void()> receipt) {
  QPointer<QWidget> ctx(context);
  AppDb& db = container.read(dbProvider);
  const auto k = Phase1Queries(db).getKhata(khataId);
  if (!k) co_return false;
  // Only a negative balance is turned away. Zero goes on, because the sheet then offers the paid
  // card.
  if (k->balancePaisa() < 0) {
    showSnack(context,
              nk::keyed(currentStrings(), "nkhMoneyWithYou", QStringLiteral("Customer money is with you — return it before closing")),
              kSettleErrorSnack);
    co_return false;
  }
  const auto party = Phase1Queries(db).getParty(k->partyId());
  // A missing party leaves the name empty, both in the sheet's header and in the loss that is
  // recorded from it.
  const QString name = party ? party->name() : QString();
  const QString currency = nk::currencyOf(container, k->businessId());
  const qint64 balance = k->balancePaisa();
  ProviderContainer* c = &container;
  SheetOptions options;
  options.showDragHandle = true;
  auto sheet = showAppSheet(
      context,
      [c, khataId, name, balance, currency, ctx, receipt] {
        auto* sheet = new CloseKhataSheet(*c, khataId, name, balance, currency, ctx);
        sheet->setReceipt(receipt);
        return sheet;
      },
      options);
  const NavResult r = co_await sheet;
  co_return !r.cancelled && r.value && r.value->toBool();
}

QCoro::Task<bool> reopenKhataAsked(QWidget* context, ProviderContainer& container, QString khataId) {
  QPointer<QWidget> ctx(context);
  QPointer<ProviderContainer> c(&container);
  const Strings& s = currentStrings();
  // Copied into a string of its own, because keyed() can return a reference to its fallback, a
  // temporary that ends with this statement.
  const QString title = nk::keyed(s, "khReopen", QStringLiteral("Reopen khata"));
  auto ask = confirmDialog(context,
                           nk::keyed(s, "khReopenBody", QStringLiteral("The closing entries and the loss expense are removed, and the balance comes back.")),
                           title, title);
  const bool yes = co_await ask;
  // Screen and container may both be gone by the time the user answers, so they are checked after
  // the wait and before any use.
  if (!yes || !c || !ctx) co_return false;
  // Read after the answer, so the permission in force now counts and not the one from when the
  // question was asked.
  const bool may = c->read(ledgerPermissionsProvider).has(QStringLiteral("manage_expenses"));
  const bool done = settlementOf(*c).reopen(currentActorId(), may, khataId);
  // Fetched again, as the language can have changed while the question was open.
  const Strings& now = currentStrings();
  if (!done) {
    showSnack(ctx, nk::keyed(now, "khReopenNoPerm", QStringLiteral("Ask the owner to reopen this khata")), kSettleErrorSnack);
    co_return false;
  }
  requestSync(*c, c);
  showSnack(ctx, nk::keyed(now, "khReopenDone", QStringLiteral("Khata reopened")));
  co_return true;
}

}  // namespace qirvane
