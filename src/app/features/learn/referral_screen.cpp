/*
 * Builds the referral screen as one scrolling column with an invite bar at its foot, and runs the
 * actions behind its buttons. Changes in language, permission, connectivity or referral status
 * schedule a render, which picks the live status or else the saved one and rebuilds the column
 * from it. The button handlers do not keep the status that was drawn: those that need one fetch it
 * again through shownStatus(). Slow actions are coroutines that check the screen still exists
 * after waiting, then report through busy_ and notice_, which the next render draws. The builders
 * also append the main texts they show to lines_, which render() empties first.
 */
#include "features/learn/referral_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QScrollBar>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

#include "core/engage/referral_providers.h"
#include "core/engage/referral_view.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/platform/facades.h"
#include "core/providers/provider_container.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/sync_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/outside_links.h"
#include "features/common/kit/turning_spinner.h"
#include "features/learn/referral_sheets.h"
#include "features/common/home/referral_widgets.h"
#include "features/common/kit/calc_kit.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {

// How long the tick replaces the copy icon, in milliseconds.
constexpr qint64 kCopyMarkMs = 2000;

// The name becomes the card's object name, read as Latin-1, so callers should pass plain ASCII
// literals. The card, not the child, is what they add to their layout.
QWidget* refCard(QWidget* parent, const char* name, QWidget* child) {
  auto* card = new CalcCard(child, QMargins(16, 14, 16, 14), {}, {}, parent);
  card->setObjectName(QString::fromLatin1(name));
  return card;
}

// The hero's blue band.
class HeroBand : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // The gradient runs from the top left to the bottom right corner of the current rect, so it
  // stretches with the band. The pen is switched off because an outline would show around the
  // rounded edge.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, QColor(0x1E, 0x5B, 0xD8));
    g.setColorAt(1, QColor(0x0B, 0x3A, 0x9E));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(rect()), 20, 20);
  }
};

}  // namespace

// The foot and its layout are made first because buildExpensePage() takes the foot as an argument.
// The listeners only schedule a render and ignore the value they are handed, as render() reads the
// providers itself. The closing scheduleRender() gives the first drawing without waiting for a
// change.
ReferralScreen::ReferralScreen(ProviderContainer& container, QWidget* parent) : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("ReferralScreen"));
  foot_ = new QWidget(this);
  footCol_ = new QVBoxLayout(foot_);
  footCol_->setContentsMargins(0, 0, 0, 0);
  page_ = buildExpensePage(this, QStringLiteral("ref"), foot_);
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(referralDoorAllowedProvider, this, [this](bool&) { scheduleRender(); });
  container.listen(connectivityProvider, this, [this](AsyncCell<bool>&) { scheduleRender(); });
  // Switched off, the service answers none at once and sends nothing.
  container.listen(referralStatusProvider, this, [this](AsyncCell<ReferralStatusPtr>&) { scheduleRender(); });
  scheduleRender();
}

// A copy mark may still be counting down when the screen closes. Cancelling it keeps the callback,
// which writes to this object's fields, from outliving the screen.
ReferralScreen::~ReferralScreen() {
  if (copyTimer_) TimerSource::current().cancel(copyTimer_);
}

QString ReferralScreen::titleText() const { return page_.bar->title(); }

// With the container gone the English wording is returned, so late callers such as the end of
// openKyc() still get a usable sentence. The English text is read as UTF-8, which the dashes in
// some of the literals need.
QString ReferralScreen::text(const char* key, const char* english) const {
  return container_ ? keyedText(*container_->read(stringsProvider), key, english) : QString::fromUtf8(english);
}

// A live status wins. The saved one is used when the provider has no value or holds a null
// pointer, and nullopt means there is neither. render() makes the same choice in its own code
// because it also needs the saving time, so a change to the order belongs in both places;
// otherwise the buttons would act on a different status from the one on screen.
std::optional<ReferralStatus> ReferralScreen::shownStatus() const {
  if (!container_) return std::nullopt;
  const AsyncValue<ReferralStatusPtr>& v = container_->read(referralStatusProvider).value();
  if (v.hasValue() && v.value() && *v.value()) return **v.value();
  if (const auto saved = container_->read(referralServiceProvider).cachedStatus()) return saved->status;
  return std::nullopt;
}

// Drops the current status, reads the provider again and finishes only when the new cell has
// stopped loading. Callers can therefore await it to know that the reload has ended, whether or
// not it brought a value.
QCoro::Task<> ReferralScreen::refresh() {
  if (!container_) co_return;
  QPointer<ReferralScreen> self(this);
  container_->invalidate(referralStatusProvider.ref());
  // Both the screen and the cell are held by QPointer, because either may be destroyed while the
  // coroutine is suspended.
  QPointer<AsyncCell<ReferralStatusPtr>> cell(&container_->read(referralStatusProvider));
  scheduleRender();
  // A change signal does not prove that loading is over, so the state is tested again after each
  // one. The loop also ends when the screen or the cell has gone.
  while (self && cell && cell->value().isLoading()) {
    auto changed = qCoro(cell.data(), &NotifierBase::changed);
    co_await std::move(changed);
  }
}

// Exactly one of the two marks is set, so copying the link takes the tick away from the code and
// the other way round.
void ReferralScreen::copyValue(const QString& value, bool isLink) {
  codeCopied_ = !isLink;
  linkCopied_ = isLink;
  // The earlier countdown has to go, or it would clear the new mark too soon. With the code copied
  // at 0 ms and the link at 1500 ms, the link's tick lasts until 3500 ms instead of vanishing at
  // 2000 ms.
  if (copyTimer_) TimerSource::current().cancel(copyTimer_);
  copyTimer_ = TimerSource::current().start(kCopyMarkMs, this, [this] {
    // The timer has fired, so its id is dropped. Zero means that no timer is running, and both
    // copyValue() and the destructor test for that before cancelling.
    copyTimer_ = 0;
    codeCopied_ = linkCopied_ = false;
    scheduleRender();
  });
  QApplication::clipboard()->setText(value);
  scheduleRender();
}

void ReferralScreen::copyCode() {
  const auto s = shownStatus();
  if (s && s->code) copyValue(*s->code, false);
}

// A status can be present without yielding a link. Nothing is copied then, and no tick appears,
// although the row is still drawn with a dash in place of the link.
void ReferralScreen::copyLink() {
  const auto s = shownStatus();
  if (!s) return;
  if (const auto link = referralInviteLink(*s)) copyValue(*link, true);
}

// Needs a status with a code, the same condition under which render() shows the invite bar. The
// message is put together before the first suspension, so the reference to the strings is not used
// after waiting.
QCoro::Task<> ReferralScreen::share() {
  const auto s = shownStatus();
  if (!s || !s->code || !container_) co_return;
  const Strings& strings = *container_->read(stringsProvider);
  const QString message = referralShareText(*s, [&](const char* k, const char* e) { return keyedText(strings, k, e); });
  try {
    QCoro::Task<> sent = openWhatsApp(QString(), message);
    co_await std::move(sent);
  } catch (const std::exception&) {
    // Nothing is shown when WhatsApp cannot be opened.
  }
}

// Sets both fields together and replaces the old notice each time. Starting an action with an
// empty notice therefore clears the result of the previous one.
void ReferralScreen::setBusy(bool busy, const QString& notice) {
  busy_ = busy;
  notice_ = notice;
  scheduleRender();
}

// Asks for confirmation in a sheet, sends the request, shows the outcome and then reloads the
// status. The balance and account are copied before the sheet opens, so a reload in the meantime
// does not alter what the user is confirming. The request itself carries no amount; the figure is
// only handed to the sheet.
QCoro::Task<> ReferralScreen::withdraw() {
  const auto s = shownStatus();
  if (!s || !container_) co_return;
  QPointer<ReferralScreen> self(this);
  ProviderContainer* c = container_;
  const qint64 amount = s->cash.balancePaisa;
  const auto account = s->payoutAccount;
  SheetOptions options;
  options.intent = SheetIntent::menu;
  SheetBuilder builder = [c, amount, account] { return new WithdrawConfirmSheet(*c, amount, account); };
  QCoro::Task<NavResult> opened = showAppSheet(this, std::move(builder), options);
  const NavResult answer = co_await std::move(opened);
  // Closing the sheet without an answer, or with one that is not true, ends here before anything
  // is sent. The screen itself may also have been closed while the sheet was open.
  if (!self || !answer.value || !answer.value->toBool()) co_return;
  // Busy is set before the request is awaited, so the next render can pass it to the rules that
  // enable the withdraw buttons, and it disables the KYC start button.
  setBusy(true, QString());
  const std::optional<QString> reason = co_await container_->read(referralServiceProvider).requestWithdrawal();
  if (!self || !container_) co_return;
  // The notice is worked out whether or not a reason came back, so success and refusal go through
  // the same path.
  const ReferralText notice = withdrawNoticeText(reason);
  setBusy(false, text(notice.key, notice.english));
  // Busy has already been cleared and the notice set, so the outcome can be read while the new
  // status is still loading.
  co_await refresh();
}

// The sheet starts from a copy of the account in the shown status, which may be empty when none
// has been entered. Only a true answer triggers the reload; closing the sheet leaves the screen as
// it was.
QCoro::Task<> ReferralScreen::editPayoutAccount() {
  const auto s = shownStatus();
  if (!s || !container_) co_return;
  QPointer<ReferralScreen> self(this);
  ProviderContainer* c = container_;
  const auto account = s->payoutAccount;
  SheetBuilder builder = [c, account] { return new PayoutAccountSheet(*c, account); };
  QCoro::Task<NavResult> opened = showAppSheet(this, std::move(builder));
  const NavResult answer = co_await std::move(opened);
  if (self && answer.value && answer.value->toBool()) co_await refresh();
}

// Fetches a link from the service and hands it to the platform's launcher. No link, a launcher
// that answers false and an exception all end in the same notice, while success leaves the notice
// empty. The status is not reloaded afterwards.
QCoro::Task<> ReferralScreen::openKyc() {
  if (!container_) co_return;
  QPointer<ReferralScreen> self(this);
  setBusy(true, QString());
  const std::optional<QString> link = co_await container_->read(referralServiceProvider).kycLink();
  if (!self || !container_) co_return;
  bool ok = false;
  if (link) {
    // Strict parsing turns a malformed link into an invalid QUrl instead of repairing it, and an
    // invalid URL counts as a failure below.
    const QUrl url(*link, QUrl::StrictMode);
    try {
      UrlLauncher launcher;
      QCoro::Task<bool> launched = launcher.launch(url);
      ok = url.isValid() && co_await std::move(launched);
    } catch (const std::exception&) {
      ok = false;
    }
  }
  // Launching may have suspended the coroutine, so the screen is checked once more. The container
  // needs no check here because text() copes without it.
  if (!self) co_return;
  setBusy(false, ok ? QString() : text("refCodeBusy", "Not working right now. Try again later."));
}

// Uses neither the status nor busy_, so the rules can be opened in the views that have no referral
// content too.
QCoro::Task<> ReferralScreen::openTerms() {
  try {
    UrlLauncher launcher;
    const QUrl url(ReferralService::termsUrl());
    QCoro::Task<bool> launched = launcher.launch(url);
    co_await std::move(launched);
  } catch (const std::exception&) {
    // Opening the rules page never reports an error.
  }
}

// Cash eligibility decides the wording and the number of figures. With cash there are three:
// people, held and earned. Without it there is only the count of people.
QWidget* ReferralScreen::hero(const ReferralStatus& s, QWidget* parent) {
  const bool cash = s.cash.eligible;
  auto* wrap = new QWidget(parent);
  auto* col = new QVBoxLayout(wrap);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto* band = new HeroBand(wrap);
  band->setObjectName(QStringLiteral("refCodeCard"));
  auto* row = new QHBoxLayout(band);
  row->setContentsMargins(20, 20, 16, 40);
  auto* words = new QVBoxLayout;
  words->setSpacing(6);
  const QColor white(Qt::white);
  QColor light(0xBF, 0xD8, 0xFF);
  // The lead, the big part in a lighter colour, and the tail.
  const QString lead = cash ? text("refHeadCashShop", "Invite a shopkeeper, earn") : text("refHeadShopFree", "Invite a shopkeeper, get a free month");
  // The headline is shown as rich text, so each translated piece is escaped before being joined. A
  // translation containing "<" or "&" would otherwise be taken for markup.
  QString head = lead.toHtmlEscaped();
  if (cash) {
    // Only %1 is replaced, here by the colour name #bfd8ff. The percent sign in "20%" is followed
    // by "<" and not by a digit, so QString::arg leaves it alone.
    head += QStringLiteral(" <span style=\"color:%1\">20%</span> ").arg(light.name()) + text("refHeadCashTail", "cash").toHtmlEscaped();
  }
  auto* headline = refLabel(band, head, 22, 800, white, "refHeroLineText");
  headline->setTextFormat(Qt::RichText);
  words->addWidget(headline);
  // QLabel::text() returns the string as it was set, so with cash this entry in lines_ contains
  // the span markup as well as the words.
  lines_ << headline->text();
  const QString sub = cash ? text("refHeroSubCash", "Only a shopkeeper counts: you get 20% of his first payment in cash.")
                           : text("refDoorSubFriend", "Invite a shopkeeper you know and earn from his first payment");
  words->addWidget(refLabel(band, sub, 14, 500, light, "refHeroSubText"));
  auto* rules = refTextButton(band, text("refTermsLink", "Rules of this program"), "refHeroRulesLink");
  QPalette rp = rules->palette();
  rp.setColor(QPalette::ButtonText, white);
  rules->setPalette(rp);
  connect(rules, &QPushButton::clicked, this, [this] { spawn(openTerms(), this); });
  words->addWidget(rules, 0, Qt::AlignLeft);
  row->addLayout(words, 1);
  row->addWidget(new GiftArt(white, band), 0, Qt::AlignTop);
  col->addWidget(band);
  // The stats panel overlaps the hero's lower edge.
  auto* statsBody = new QWidget;
  auto* stats = new QHBoxLayout(statsBody);
  stats->setContentsMargins(0, 0, 0, 0);
  stats->setSpacing(12);
  const SkyTokens& t = sky();
  // Adds one column to the stats panel: a caption above a value. The equal stretch given to each
  // box shares the width evenly, whether there is one figure or three.
  const auto mini = [&](const QString& label, const QString& value, bool strong, const QColor& color, const char* name) {
    auto* box = new QWidget(statsBody);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto* l = refLabel(box, label, 12, 600, t.muted, "refMiniLabel", Qt::AlignCenter);
    // Caps the caption at two lines plus 2 px of slack, so a long translation cannot push its
    // value far below the others. With a line spacing of 15 px the limit is 32 px.
    l->setMaximumHeight(QFontMetrics(l->font()).lineSpacing() * 2 + 2);
    v->addWidget(l);
    auto* value_ = refLabel(box, value, strong ? 20 : 16, 800, color, name, Qt::AlignCenter);
    value_->setWordWrap(false);
    v->addWidget(value_);
    lines_ << label << value;
    stats->addWidget(box, 1);
  };
  // Counts everyone in the list whatever their stage, including people marked as not eligible.
  mini(text("refShopsJoined", "Shopkeepers"), QString::number(s.referrals.size()), true, t.ink, "refFriendsText");
  if (cash) {
    mini(text("refHeld", "Held"), formatPaisa(s.cash.heldPaisa), false, t.ink, "refHeldText");
    mini(text("refEarnedTotal", "Earned"), formatPaisa(s.cash.releasedPaisa), false, t.good, "refEarnedText");
  }
  // The column's own spacing is 0, so these 10 px are the whole gap between the band and the stats
  // panel.
  col->addSpacing(10);
  auto* panel = new CalcCard(statsBody, QMargins(12, 10, 12, 10), {}, {}, wrap);
  panel->setObjectName(QStringLiteral("refStatsPanel"));
  col->addWidget(panel);
  return wrap;
}

// Without a code neither row can be offered, so a single card with the "try later" text is
// returned early. With one, the code row and the link row come from the same helper and differ in
// font, elision width and handler.
QWidget* ReferralScreen::invitationMethod(const ReferralStatus& s, QWidget* parent) {
  const SkyTokens& t = sky();
  auto* box = new QWidget(parent);
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  col->addWidget(calcSectionLabel(text("refInviteMethod", "Invitation method"), nullptr, box));
  if (!s.code) {
    auto* l = refLabel(nullptr, text("refCodeBusy", "Not working right now. Try again later."), 14, 600, t.ink, "refNoCodeText");
    lines_ << l->text();
    col->addWidget(refCard(box, "refNoCodeCard", l));
    return box;
  }
  // The mono flag marks the code row: 20 px, heavy and letter-spaced, against 13 px for the link.
  // The handler is passed in separately, so a click copies the value from the status and never the
  // shortened text of the label.
  const auto copyRow = [&](const QString& label, const QString& value, bool copied, bool mono, const char* rowName,
                           const char* valueName, const char* btnName, std::function<void()> onCopy) {
    auto* rowBody = new QWidget;
    auto* row = new QHBoxLayout(rowBody);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(refLabel(rowBody, label, 13, 600, t.muted, "refCopyLabel"));
    auto* v = refLabel(rowBody, value, mono ? 20 : 13, mono ? 900 : 500, t.ink, valueName, Qt::AlignRight | Qt::AlignVCenter);
    v->setWordWrap(false);
    if (mono) {
      QFont f = v->font();
      f.setLetterSpacing(QFont::AbsoluteSpacing, 3);
      v->setFont(f);
    }
    v->setMinimumWidth(40);
    // Must come after the letter spacing is set, because the width is measured with the label's
    // final font. The code may take 400 px and the link 260 px before the end is cut off with an
    // ellipsis; the tooltip and lines_ keep the full value.
    v->setText(QFontMetrics(v->font()).elidedText(value, Qt::ElideRight, mono ? 400 : 260));
    v->setToolTip(value);
    row->addWidget(v, 1);
    auto* btn = new QToolButton(rowBody);
    btn->setObjectName(QString::fromLatin1(btnName));
    btn->setToolTip(label);
    btn->setAutoRaise(true);
    btn->setCursor(Qt::PointingHandCursor);
    btn->setIcon(IconRegistry::pixmap(copied ? QStringLiteral("round/check") : QStringLiteral("round/content_copy"), 22,
                                      copied ? t.good : t.brand, devicePixelRatioF()));
    btn->setIconSize(QSize(22, 22));
    btn->setMinimumSize(40, 40);
    connect(btn, &QToolButton::clicked, this, std::move(onCopy));
    row->addWidget(btn);
    lines_ << value;
    col->addWidget(refCard(box, rowName, rowBody));
  };
  copyRow(text("refYourCode", "Your code"), *s.code, codeCopied_, true, "refCodeRow", "refCodeText", "refCopyBtn", [this] { copyCode(); });
  copyRow(text("refLinkLabel", "Invite link"), referralInviteLink(s).value_or(QStringLiteral("\u2014")), linkCopied_, false, "refLinkRow",
          "refLinkText", "refCopyLinkBtn", [this] { copyLink(); });
  return box;
}

// Shown only to users eligible for cash, since its steps promise a payout.
QWidget* ReferralScreen::guideCard(const ReferralStatus& s, QWidget* parent) {
  const SkyTokens& t = sky();
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(10);
  col->addWidget(refLabel(body, text("refGuideCashTitle", "EARN REAL MONEY"), 14, 900, t.good, "refGuideCashTitle"));
  // A minimum below 1 paisa is treated as unknown and shown as a dash, so the step never names a
  // zero or negative amount.
  const QString minimum = s.cash.minPayoutPaisa < 1 ? QStringLiteral("\u2014") : formatPaisa(s.cash.minPayoutPaisa);
  const std::pair<const char*, QString> steps[] = {
      {"round/share", text("refGuideCashShop1", "Send your link to a shopkeeper")},
      {"outlined/shopping_bag", text("refGuideCashShop2", "He opens a new shop account and makes his first payment")},
      {"outlined/account_balance_wallet",
       text("refGuideCash3", "20% of his first payment lands in your balance — take it out from {amount} with your ID")
           .replace(QStringLiteral("{amount}"), minimum)}};
  int index = 0;
  for (const auto& [icon, line] : steps) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* mark = new QLabel(body);
    mark->setPixmap(IconRegistry::pixmap(QString::fromLatin1(icon), 22, t.good, devicePixelRatioF()));
    mark->setAlignment(Qt::AlignTop);
    row->addWidget(mark, 0, Qt::AlignTop);
    // Numbers the step labels from 0, giving refGuideCashStep0 to refGuideCashStep2. The byte
    // array is a named variable so that constData() stays valid during the call below.
    const QByteArray key = "refGuideCashStep" + QByteArray::number(index++);
    row->addWidget(refLabel(body, line, 14, 500, t.ink, key.constData()), 1);
    lines_ << line;
    col->addLayout(row);
  }
  return refCard(parent, "refGuideCashCard", body);
}

// Lists people in the order the status gives them, without sorting or filtering. An empty list
// keeps the card and its title and adds a line saying so.
QWidget* ReferralScreen::peopleCard(const ReferralStatus& s, QWidget* parent) {
  const SkyTokens& t = sky();
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(10);
  col->addWidget(refLabel(body, text("refMyReferralsShop", "Shopkeepers you invited"), 15, 800, t.ink, "refPeopleTitle"));
  if (s.referrals.isEmpty()) {
    const QString none = text("refNoneYetShop", "Nobody yet. Send your code to a shopkeeper.");
    col->addWidget(refLabel(body, none, 14, 500, t.muted, "refPeopleEmpty"));
    lines_ << none;
  }
  for (const ReferralPerson& p : s.referrals) {
    auto* row = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    // A dash stands in for an empty name, so the row does not lose its first line.
    const QString name = p.name.isEmpty() ? QStringLiteral("\u2014") : p.name;
    auto* n = refLabel(body, name, 14, 700, t.ink, "refPersonName");
    n->setWordWrap(false);
    left->addWidget(n);
    lines_ << name;
    if (p.joinedAt) left->addWidget(refLabel(body, formatDate(*p.joinedAt), 12, 500, t.muted, "refPersonDate"));
    row->addLayout(left, 1);
    // These are the values for the joined stage, and the switch below changes only what differs. A
    // completed person gets "Completed ✓" in the good colour, while one who is not eligible gets a
    // new label but keeps the muted colour. With no default case, a newly added stage would read
    // as "Joined" until it is given its own case.
    ReferralText stage{"refStageJoined", "Joined"};
    QColor color = t.muted;
    QString suffix;
    switch (p.stage) {
      case ReferralStage::inProgress: stage = {"refStageProgress", "In progress"}, color = t.accent; break;
      case ReferralStage::completed: stage = {"refStageCompleted", "Completed"}, color = t.good, suffix = QStringLiteral(" \u2713"); break;
      case ReferralStage::notEligible: stage = {"refStageNotEligible", "Not eligible"}; break;
      case ReferralStage::joined: break;
    }
    const QString label = text(stage.key, stage.english) + suffix;
    auto* st = refLabel(body, label, 13, 700, color, "refPersonStage", Qt::AlignRight | Qt::AlignVCenter);
    st->setWordWrap(false);
    row->addWidget(st);
    lines_ << label;
    col->addLayout(row);
  }
  return refCard(parent, "refPeopleCard", body);
}

// Repeats the balance and a withdraw button near the top, so the user need not scroll to the
// earnings card. Both buttons start the same withdraw(), but each has its own rule for being
// enabled.
QWidget* ReferralScreen::readyRow(const ReferralStatus& s, QWidget* parent) {
  const SkyTokens& t = sky();
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("refReadyRow"));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(4, 0, 4, 0);
  auto* left = new QVBoxLayout;
  left->addWidget(refLabel(box, text("refReadyToTake", "Ready to take out"), 13, 600, t.muted, "refReadyLabel"));
  const QString amount = formatPaisa(s.cash.balancePaisa);
  // The balance can fall below zero, and it is then drawn in the bad colour, as the figures in the
  // earnings card are.
  auto* value = refLabel(box, amount, 22, 800, s.cash.balancePaisa < 0 ? t.bad : t.ink, "refBalanceText");
  value->setWordWrap(false);
  left->addWidget(value);
  lines_ << amount;
  row->addLayout(left, 1);
  auto* btn = new QPushButton(QStringLiteral("\u2193 ") + text("refWithdraw", "Withdraw"), box);
  btn->setObjectName(QStringLiteral("refWithdrawTopBtn"));
  btn->setCursor(Qt::PointingHandCursor);
  btn->setMinimumHeight(40);
  btn->setEnabled(topWithdrawEnabled(s, busy_));
  connect(btn, &QPushButton::clicked, this, [this] { spawn(withdraw(), this); });
  row->addWidget(btn);
  return box;
}

// Starts with the balance, adds the held money if there is some, and ends with the one closing
// part that earningsTail() selects.
QWidget* ReferralScreen::earningsCard(const ReferralStatus& s, QWidget* parent) {
  const SkyTokens& t = sky();
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(10);
  col->addWidget(refLabel(body, text("refEarnings", "Earnings"), 15, 800, t.ink, "refEarningsTitle"));
  const auto figure = [&](const QString& label, qint64 paisa, const char* name, bool strong) {
    auto* row = new QHBoxLayout;
    row->addWidget(refLabel(body, label, 14, 600, t.ink, "refFigureLabel"), 1);
    auto* v = refLabel(body, formatPaisa(paisa), strong ? 18 : 14, 800, paisa < 0 ? t.bad : t.ink, name, Qt::AlignRight | Qt::AlignVCenter);
    v->setWordWrap(false);
    row->addWidget(v);
    lines_ << label << v->text();
    col->addLayout(row);
  };
  const auto note = [&](const QString& line, const char* name, const QColor& color) {
    col->addWidget(refLabel(body, line, 13, 500, color, name));
    lines_ << line;
  };
  figure(text("refBalance", "Balance"), s.cash.balancePaisa, "refBalanceText", true);
  // Held money may be known, uncounted or both, so either one opens this block. With heldPaisa 0
  // and heldUnknown 2 the card shows a zero held figure, the refund note and "2 more not counted
  // yet".
  if (s.cash.heldPaisa > 0 || s.cash.heldUnknown > 0) {
    figure(text("refHeld", "Held"), s.cash.heldPaisa, "refHeldFigure", false);
    note(text("refHeldNote", "Money is kept aside until the refund window has passed."), "refHeldNoteText", t.muted);
    if (s.cash.heldUnknown > 0)
      note(text("refHeldMore", "{n} more not counted yet").replace(QStringLiteral("{n}"), QString::number(s.cash.heldUnknown)),
           "refHeldUnknownText", t.muted);
  }
  // The three endings exclude one another, so identity, account and withdraw controls appear only
  // in the doors case. The waiting case dereferences openWithdrawalPaisa without testing it, so
  // earningsTail() may return waiting only when that amount is set.
  switch (earningsTail(s)) {
    case EarningsTail::waiting:
      note(text("refWithdrawWaitingAmount", "{amount} asked for. We will pay it by hand.")
               .replace(QStringLiteral("{amount}"), formatPaisa(*s.openWithdrawalPaisa)),
           "refWithdrawWaitingText", t.ink);
      break;
    case EarningsTail::minimumNote:
      note(text("refMinNote", "You can take out {amount} or more").replace(QStringLiteral("{amount}"), formatPaisa(s.cash.minPayoutPaisa)),
           "refMinNoteText", t.muted);
      break;
    case EarningsTail::doors: {
      // The wording for the identity status and whether a start button belongs beside it come from
      // one lookup, which keeps the two in agreement.
      const KycLine kyc = kycLineFor(s.kycStatus);
      auto* kycRow = new QHBoxLayout;
      auto* kycText = new QVBoxLayout;
      const QString kycLine = text(kyc.text.key, kyc.text.english);
      kycText->addWidget(refLabel(body, kycLine, 14, 700, t.ink, "refKycText"));
      lines_ << kycLine;
      // The reason is shown only while the status is "rejected", so one left over from an earlier
      // attempt does not appear beside a later status.
      if (s.kycStatus == u"rejected" && s.kycRejectReason) {
        kycText->addWidget(refLabel(body, *s.kycRejectReason, 12, 500, t.bad, "refKycReason"));
        lines_ << *s.kycRejectReason;
      }
      kycRow->addLayout(kycText, 1);
      if (kyc.start) {
        auto* start = refTextButton(body, text("refKycStart", "Start"), "refKycStartBtn");
        start->setEnabled(!busy_);
        connect(start, &QPushButton::clicked, this, [this] { spawn(openKyc(), this); });
        kycRow->addWidget(start);
      }
      col->addLayout(kycRow);
      // The payout account can be entered only once identity is approved; before that the row is
      // left out altogether. Its button reads "Start" while there is no account and "Change" once
      // there is one.
      if (s.kycStatus == u"approved") {
        auto* accRow = new QHBoxLayout;
        auto* accText = new QVBoxLayout;
        accText->addWidget(refLabel(body, text("refPayoutAccount", "Bank or wallet account"), 14, 700, t.ink, "refPayoutTitle"));
        if (s.payoutAccount) {
          auto* line = refLabel(body, payoutAccountLine(*s.payoutAccount, false), 12, 500, t.muted, "refAccountLine");
          line->setWordWrap(false);
          accText->addWidget(line);
          lines_ << line->text();
        }
        accRow->addLayout(accText, 1);
        auto* change = refTextButton(body, s.payoutAccount ? text("refChange", "Change") : text("refKycStart", "Start"), "refPayoutBtn");
        connect(change, &QPushButton::clicked, this, [this] { spawn(editPayoutAccount(), this); });
        accRow->addWidget(change);
        col->addLayout(accRow);
      }
      // Stands outside the approval test, so the button is visible at every identity stage here
      // and cardWithdrawEnabled() decides whether it can be pressed.
      auto* btn = refFilledButton(body, text("refWithdraw", "Withdraw"), "refWithdrawBtn", cardWithdrawEnabled(s, busy_));
      connect(btn, &QPushButton::clicked, this, [this] { spawn(withdraw(), this); });
      col->addWidget(btn);
      break;
    }
  }
  return refCard(parent, "refEarningsCard", body);
}

// Redraws everything from the current state instead of patching widgets. One of four views is
// chosen: coming soon, loading, unreachable or content. Anything that must survive a redraw, such
// as the copy marks, the busy flag and the notice, therefore has to live in a field and not in a
// widget.
void ReferralScreen::render() {
  if (!container_) return;
  paintCanvas(this);
  page_.bar->retheme();
  page_.message->hide();
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  page_.bar->setTitle(referralDoorTitle(s));
  lines_.clear();
  fromSaved_ = false;
  // A layout item does not own its widget, so both are deleted. Skipping this would add another
  // invite button on each render.
  while (QLayoutItem* item = footCol_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // Hidden by default and shown again only at the end when there is a code, so the early return
  // below leaves no empty bar behind.
  foot_->hide();
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(16, 16, 16, 28);
  col->setSpacing(14);
  const auto centred = [&](const QString& line, qreal px, int weight, const QColor& color, const char* name) {
    col->addWidget(refLabel(body, line, px, weight, color, name, Qt::AlignCenter));
    lines_ << line;
  };
  // Permission is tested before the status is read, so this view does not depend on the service.
  // It returns early and thus has neither the notice nor the rules link.
  if (!container_->read(referralDoorAllowedProvider)) {
    view_ = View::comingSoon;
    col->addSpacing(32);
    auto* gift = new QLabel(body);
    gift->setAlignment(Qt::AlignCenter);
    gift->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/card_giftcard"), 64, t.brand, devicePixelRatioF()));
    col->addWidget(gift);
    centred(s[Txt::comingSoon], 18, 800, t.ink, "refComingSoon");
    col->addStretch(1);
    // QScrollArea deletes its previous widget when a new one is set, which disposes of the whole
    // column from the last render.
    page_.scroll->setWidget(new DeskPage(body, 720));
    return;
  }
  // savedAt is filled only when the saved copy is used, and the content view relies on that to
  // decide whether to show the age chip.
  const AsyncValue<ReferralStatusPtr>& v = container_->read(referralStatusProvider).value();
  std::optional<ReferralStatus> shown;
  std::optional<QDateTime> savedAt;
  if (v.hasValue() && v.value() && *v.value()) {
    shown = **v.value();
  } else if (const auto saved = container_->read(referralServiceProvider).cachedStatus()) {
    shown = saved->status;
    savedAt = saved->savedAt;
  }
  // The ring appears only when there is nothing to show. During a reload a value still held by the
  // provider, or the saved copy, stays on screen instead.
  if (!shown && v.isLoading()) {
    view_ = View::loading;
    auto* ring = new TurningRing(body, 32);
    ring->setObjectName(QStringLiteral("refLoading"));
    ring->setColor(t.brand);
    col->addSpacing(48);
    col->addWidget(ring, 0, Qt::AlignHCenter);
  } else if (!shown || !shown->enabled || !shown->mayInvite) {
    // Covers more than a failed load: a status that is switched off, or whose user may not invite,
    // ends here with the same wording and retry button.
    view_ = View::unreachable;
    auto* cardBody = new QWidget;
    auto* cc = new QVBoxLayout(cardBody);
    cc->setContentsMargins(0, 0, 0, 0);
    const QString busyText = text("refCodeBusy", "Not working right now. Try again later.");
    cc->addWidget(refLabel(cardBody, busyText, 15, 600, t.ink, "refOfflineText", Qt::AlignCenter));
    lines_ << busyText;
    auto* again = refTextButton(cardBody, text("refRetry", "Try again"), "refRetryBtn");
    connect(again, &QPushButton::clicked, this, [this] { spawn(refresh(), this); });
    cc->addWidget(again, 0, Qt::AlignHCenter);
    col->addWidget(refCard(body, "refOfflineCard", cardBody));
  } else {
    view_ = View::content;
    const ReferralStatus& st = *shown;
    if (savedAt) {
      fromSaved_ = true;
      const AsyncValue<bool>& online = container_->read(connectivityProvider).value();
      // Connectivity that is not yet known counts as online. The chip then says that the page
      // could not be updated, and blames the internet only when the provider has actually reported
      // false.
      const bool isOnline = !online.hasValue() || online.value();
      const QString ago = referralAgoText(*savedAt, Clock::current().now(), [&](const char* k, const char* e) { return keyedText(s, k, e); });
      const QString chipText = (isOnline ? text("refStaleSaved", "Could not update — saved page, {ago}")
                                         : text("refOfflineSaved", "No internet — saved page, {ago}"))
                                   .replace(QStringLiteral("{ago}"), ago);
      auto* chipBody = new QWidget;
      auto* chipRow = new QHBoxLayout(chipBody);
      chipRow->setContentsMargins(0, 0, 0, 0);
      auto* icon = new QLabel(chipBody);
      icon->setPixmap(IconRegistry::pixmap(isOnline ? QStringLiteral("outlined/history") : QStringLiteral("outlined/wifi"), 20, t.muted,
                                           devicePixelRatioF()));
      chipRow->addWidget(icon, 0, Qt::AlignTop);
      auto* chipLabel = refLabel(chipBody, chipText, 13, 600, t.muted, "refStaleText");
      // Limits the chip to two lines of text plus 4 px, so a long translation cannot push the page
      // down.
      chipLabel->setMaximumHeight(QFontMetrics(chipLabel->font()).lineSpacing() * 2 + 4);
      chipRow->addWidget(chipLabel, 1);
      lines_ << chipText;
      auto* chip = new CalcCard(chipBody, QMargins(12, 8, 12, 8), {}, {}, body);
      chip->setObjectName(QStringLiteral("refStaleChip"));
      col->addWidget(chip);
    }
    col->addWidget(hero(st, body));
    auto* whoBody = new QWidget;
    auto* who = new QHBoxLayout(whoBody);
    who->setContentsMargins(0, 0, 0, 0);
    who->setSpacing(12);
    auto* shop = new QLabel(whoBody);
    shop->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/storefront"), 28, t.brand, devicePixelRatioF()));
    who->addWidget(shop, 0, Qt::AlignTop);
    auto* whoText = new QVBoxLayout;
    const QString whoTitle = text("refWhoTitle", "Who to invite");
    const QString whoNote = text("refWhoNote",
                                 "Only shop owners. He must be NEW to Qirvane and open a shopkeeper account with your code — a customer or staff "
                                 "account earns you nothing.");
    whoText->addWidget(refLabel(whoBody, whoTitle, 15, 800, t.ink, "refWhoTitleText"));
    whoText->addWidget(refLabel(whoBody, whoNote, 13, 500, t.muted, "refWhoNoteText"));
    lines_ << whoTitle << whoNote;
    who->addLayout(whoText, 1);
    col->addWidget(refCard(body, "refWhoCard", whoBody));
    // This one flag governs the ready row with its dashed rule, the guide and the earnings card,
    // so a user without cash sees no payout controls. The invitation rows and the list of people
    // are shown to both kinds of user.
    const bool cash = st.cash.eligible;
    if (cash) {
      col->addWidget(readyRow(st, body));
      auto* rule = new QFrame(body);
      rule->setObjectName(QStringLiteral("refDashRule"));
      rule->setFixedHeight(2);
      rule->setStyleSheet(QStringLiteral("border-top: 2px dashed %1;").arg(t.line.name()));
      col->addWidget(rule);
    }
    col->addWidget(invitationMethod(st, body));
    if (cash) col->addWidget(guideCard(st, body));
    col->addWidget(peopleCard(st, body));
    if (cash) col->addWidget(earningsCard(st, body));
  }
  // Placed after the view is chosen, so the result of an action stays visible even if the reload
  // that follows ends in the loading or unreachable view.
  if (!notice_.isEmpty()) centred(notice_, 14, 700, t.ink, "refNoticeText");
  auto* terms = refTextButton(body, text("refTermsLink", "Rules of this program"), "refTermsBtn");
  terms->setFont(walletFont(12, 600));
  connect(terms, &QPushButton::clicked, this, [this] { spawn(openTerms(), this); });
  col->addWidget(terms, 0, Qt::AlignHCenter);
  col->addStretch(1);
  // The invite bar stands whenever the shown status has a code.
  if (shown && shown->code) {
    const ReferralStatus st = *shown;
    auto* btn = refFilledButton(foot_, QStringLiteral("\u2706  ") + text("refInviteNow", "Invite now"), "refShareBtn");
    btn->setFill(QColor(0x1F, 0xA8, 0x55));
    connect(btn, &QPushButton::clicked, this, [this] { spawn(share(), this); });
    footCol_->addWidget(btn);
    foot_->show();
  }
  // The position has to be read before setWidget() replaces the old column, and put back
  // afterwards. Without this, a redraw caused by something as small as a copy tick could lose the
  // user's place. If the new column is shorter, setValue() limits the position to the new range.
  const int scrollY = page_.scroll->verticalScrollBar() ? page_.scroll->verticalScrollBar()->value() : 0;
  page_.scroll->setWidget(new DeskPage(body, 720));
  if (page_.scroll->verticalScrollBar()) page_.scroll->verticalScrollBar()->setValue(scrollY);
}

}  // namespace qirvane
