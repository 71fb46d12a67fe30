/*
 * Decides when the referral programme may show itself outside its own page, and draws the two
 * widgets that do so. Three providers combine the programme switch, the sign-in, the app mode and
 * the referral service into yes or no answers. Both widgets listen to them and answer a change by
 * throwing away their children and building new ones from the current state, so what must outlast
 * a rebuild is kept in members and not in child widgets. The code entry sends or stores a typed
 * code through the referral service; the banner keeps its dismissals as a setting for each user.
 */
#include "features/common/home/referral_promo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/engage/referral_providers.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/repos/app_config_repo.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/home/referral_widgets.h"
#include "features/common/kit/shine_sweep.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

namespace {

// Rebuilds the listening widget when a remote switch changes.
void followConfig(QWidget* w, std::function<void()> fn) {
  // The widget is the context object of the connections, so they end with it and fn may safely
  // capture it.
  AppConfigNotifiers& n = AppConfigRepo::notifiers();
  for (NotifierBase* each : std::initializer_list<NotifierBase*>{&n.referralAndroid, &n.referralCashEnabled, &n.referralWindowDays,
                                                                  &n.referralBannerMinDays, &n.referralBannerRepeatDays})
    QObject::connect(each, &NotifierBase::changed, w, fn);
}

// The banner card's gradient in the referral accent colours, with the shine sweeping
// across it.
class PromoCard : public QWidget {
 public:
  explicit PromoCard(QWidget* parent) : QWidget(parent), sweep(new ShineSweep(this, 18)) {}
  ShineSweep* sweep;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, QColor(0x7B, 0x2F, 0xF7));
    g.setColorAt(1, QColor(0x1E, 0x5B, 0xD8));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.drawRoundedRect(box, 18, 18);
    sweep->paintBand(&p, box);
  }
  // A left click on the close button is taken by that child and does not arrive here, so hiding
  // the banner does not also open the page.
  void mouseReleaseEvent(QMouseEvent*) override {
    if (onTap) onTap();
  }

 public:
  std::function<void()> onTap;
};

}  // namespace

// Once the switch is known to be on, the rule itself is left to referralEntryVisible(), which gets
// a literal true for it. With the switch off the function returns before it watches anything else,
// so only the switch can wake it again.
const Provider<bool> referralEntryVisibleProvider{QStringLiteral("referralEntryVisibleProvider"), [](Ref& ref) {
  const bool enabled = ref.watch(referralEnabledProvider);
  if (!enabled) return std::make_shared<bool>(false);
  // Watched for its effect alone: currentUserId() takes no ref, so without this line a sign-in or
  // sign-out would not run the provider again.
  ref.watch(authStateProvider);
  const std::optional<QString> uid = currentUserId();
  ReferralService& service = ref.watch(referralServiceProvider);
  const bool visible = referralEntryVisible(true, uid.has_value(), ref.watch(appModeProvider).value().value_or(QString()), currentUserCreatedAt(),
                                            Clock::current().now(), AppConfigRepo::notifiers().referralWindowDays.value(),
                                            uid && service.isDone(*uid));
  return std::make_shared<bool>(visible);
}};

// False while nobody is signed in; the test of uid comes first because *uid is not valid without a
// user.
const Provider<bool> referralCodeAppliedProvider{QStringLiteral("referralCodeAppliedProvider"), [](Ref& ref) {
  if (!ref.watch(referralEnabledProvider)) return std::make_shared<bool>(false);
  ref.watch(authStateProvider);
  const std::optional<QString> uid = currentUserId();
  return std::make_shared<bool>(uid && ref.watch(referralServiceProvider).isBound(*uid));
}};

// A business that is still loading has no value yet and is handed on as not loaded; the watch runs
// this again when it arrives.
const Provider<bool> referralPromoAllowedProvider{QStringLiteral("referralPromoAllowedProvider"), [](Ref& ref) {
  const bool enabled = ref.watch(referralEnabledProvider);
  if (!enabled) return std::make_shared<bool>(false);
  const bool loaded = ref.watch(activeBusinessProvider).value().hasValue();
  return std::make_shared<bool>(referralPromoAllowed(enabled, ref.watch(appModeProvider).value().value_or(QString()), loaded));
}};

// Reads the profile from the database at each call, after the cheaper checks have passed. No user
// or no profile row counts as no cash reward, so the banner then falls back to its free month
// wording.
bool referralCashLikely(ProviderContainer& container) {
  if (!AppConfigRepo::notifiers().referralCashEnabled.value()) return false;
  const std::optional<QString> uid = currentUserId();
  if (!uid) return false;
  const auto profile = Phase1Queries(container.read(dbProvider)).getProfile(*uid);
  return profile && profile->country() == u"PK";
}

// ---- invite-code entry -------------------------------------------------------------------

InviteCodeEntry::InviteCodeEntry(ProviderContainer& container, Settings settings, QWidget* parent)
    : QWidget(parent), container_(&container), settings_(std::move(settings)) {
  setObjectName(QStringLiteral("inviteCodeEntry"));
  col_ = new QVBoxLayout(this);
  col_->setContentsMargins(settings_.applyNow ? 16 : 0, 0, settings_.applyNow ? 16 : 0, 0);
  col_->setSpacing(8);
  container.listen(referralEntryVisibleProvider, this, [this](bool&) { rebuild(); });
  container.listen(referralCodeAppliedProvider, this, [this](bool&) { rebuild(); });
  container.listen(stringsProvider, this, [this](AppStrings&) { rebuild(); });
  rebuild();
}

// Falls back to the English text when the container is gone, as it can be while the widget still
// lives.
QString InviteCodeEntry::label(const char* key, const char* english) const {
  return container_ ? keyedText(*container_->read(stringsProvider), key, english) : QString::fromUtf8(english);
}

void InviteCodeEntry::openField() {
  open_ = true;
  rebuild();
}

// setText() does not emit textEdited, so the handler on the field does not run here and typed_ has
// to be set by hand. With the field closed, typed_ alone keeps the code until rebuild() fills a
// new field from it.
void InviteCodeEntry::setCode(const QString& typed) {
  typed_ = typed;
  if (field_) field_->setText(typed);
}

// Runs one attempt at a time: running_ is set before the first suspension and turns a second call
// away. The code is either bound at once, with the outcome awaited, or stored for a later sign-in
// without waiting. Both ways end in the same result line and a rebuild.
QCoro::Task<> InviteCodeEntry::apply() {
  if (!container_ || running_) co_return;
  const QString code = normalizeReferralCode(typed_);
  // An empty or malformed code never reaches the service.
  if (code.isEmpty()) {
    result_ = label("refCodeWrong", "This code is not right.");
    success_ = false;
    rebuild();
    co_return;
  }
  running_ = true;
  result_.clear();
  rebuild();
  // The widget can be destroyed while the coroutine waits. This pointer lives in the coroutine's
  // own frame, so it can still be asked afterwards when the members cannot.
  QPointer<InviteCodeEntry> self(this);
  ReferralService& service = container_->read(referralServiceProvider);
  // Holds the answer for the stored code; the branch that binds at once replaces it with the
  // service's outcome.
  CodeOutcomeLine line{{"refCodeSaved", "Saved. It will be added when you sign in."}, true};
  if (settings_.applyNow) {
    QCoro::Task<BindResult> bound = service.applyCodeNow(code);
    const BindResult r = co_await std::move(bound);
    // self is tested first, because container_ is itself a member of the widget that may be gone.
    if (!self || !container_) co_return;
    line = codeOutcomeLine(r.outcome);
    if (line.success) {
      // The code is now bound, so both answers are worked out again: the entry may no longer be
      // offered and the code may count as applied.
      container_->invalidate(referralEntryVisibleProvider.ref());
      container_->invalidate(referralCodeAppliedProvider.ref());
    }
  } else {
    service.savePendingCode(code, QStringLiteral("manual_login"));
  }
  running_ = false;
  result_ = label(line.text.key, line.text.english);
  success_ = line.success;
  // A failure leaves the field open with the typed code in it, ready to be corrected.
  if (success_) open_ = false;
  rebuild();
}

// Builds one of four forms: nothing, the "Code applied" row, the link, or the open field, the last
// two with the result line below when there is one. Old children are hidden at once but deleted
// later, since a rebuild can start from the click of a button that is being removed.
void InviteCodeEntry::rebuild() {
  if (!container_) return;
  while (QLayoutItem* item = col_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // The old field is about to be deleted; null tells setCode() that there is none.
  field_ = nullptr;
  const SkyTokens& t = sky();
  const bool visible = container_->read(referralEntryVisibleProvider);
  const bool applied = settings_.applyNow && container_->read(referralCodeAppliedProvider);
  const Qt::Alignment align = settings_.centered ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter;
  // A result line keeps the widget visible even when the entry is no longer offered, so the answer
  // to the user's own attempt is not lost.
  nothing_ = !visible && result_.isEmpty() && !applied;
  setVisible(!nothing_);
  if (nothing_) return;
  // The check above has passed with neither an offer nor a result, so applied must be true here.
  if (!visible && result_.isEmpty()) {
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("refCodeAppliedRow"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(row);
    icon->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/check_circle"), 20, t.good, devicePixelRatioF()));
    h->addWidget(icon);
    h->addWidget(refLabel(row, label("refCodeApplied", "Code applied"), 14, 600, t.good, "refCodeAppliedText"), 1);
    col_->addWidget(row);
    return;
  }
  if (visible && !open_) {
    auto* link = new QPushButton(label("refHaveCode", "Have an invite code? Enter it here"), this);
    link->setObjectName(settings_.linkKey);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setIcon(IconRegistry::pixmap(QStringLiteral("outlined/card_giftcard"), 20, t.brand, devicePixelRatioF()));
    link->setFont(walletFont(14, 600));
    QPalette pal = link->palette();
    pal.setColor(QPalette::ButtonText, t.brand);
    link->setPalette(pal);
    connect(link, &QPushButton::clicked, this, [this] { openField(); });
    col_->addWidget(link, 0, settings_.centered ? Qt::AlignHCenter : Qt::AlignLeft);
  } else if (visible) {
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    field_ = new QLineEdit(row);
    field_->setObjectName(QStringLiteral("refCodeField"));
    field_->setPlaceholderText(label("refEnterCode", "Invite code"));
    field_->setText(typed_);
    field_->setMinimumHeight(44);
    field_->setFont(walletFont(15, 600));
    // Every typed letter shows as a capital.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& s) {
      // setText() moves the cursor to the end, so its place is put back. Typing b between A and C
      // gives "AbC" with the cursor at 2; the text becomes "ABC" and the cursor returns to 2. The
      // call does not emit textEdited, so the handler does not call itself.
      typed_ = s;
      if (field_ && s != s.toUpper()) {
        const int at = field_->cursorPosition();
        field_->setText(s.toUpper());
        field_->setCursorPosition(at);
      }
    });
    h->addWidget(field_, 1);
    auto* applyBtn = refTextButton(row, label("refApply", "Apply"), "refApplyBtn");
    applyBtn->setEnabled(!running_);
    // While the code is on its way a small ring stands where the label was, the button
    // keeping its width.
    if (running_) {
      // The width is taken before the text is cleared; afterwards the size hint would be that of
      // an empty button.
      applyBtn->setMinimumWidth(applyBtn->sizeHint().width());
      applyBtn->setText(QString());
    }
    if (TurningRing* ring = showButtonRing(applyBtn, running_, t.brand)) ring->setFixedSize(16, 16);
    connect(applyBtn, &QPushButton::clicked, this, [this] { spawn(apply(), this); });
    h->addWidget(applyBtn);
    col_->addWidget(row);
  }
  // After a code is bound and the entry is no longer offered, this line stands alone, without link
  // or field.
  if (!result_.isEmpty())
    col_->addWidget(refLabel(this, result_, 12, 600, success_ ? t.good : t.bad, "refCodeMsg", align));
}

// ---- home banner ----------------------------------------------------------------------

ReferralHomeBanner::ReferralHomeBanner(ProviderContainer& container, std::function<void()> open, QWidget* parent)
    : QWidget(parent), container_(&container), open_(std::move(open)) {
  setObjectName(QStringLiteral("referralHomeBanner"));
  col_ = new QVBoxLayout(this);
  col_->setContentsMargins(0, 0, 0, 0);
  container.listen(referralPromoAllowedProvider, this, [this](bool&) { rebuild(); });
  container.listen(authStateProvider, this, [this](AsyncCell<AuthState>&) { rebuild(); });
  container.listen(stringsProvider, this, [this](AppStrings&) { rebuild(); });
  // The day limits and the cash switch are read straight from the notifiers in rebuild(), so they
  // need these connections beside the providers above.
  followConfig(this, [this] { rebuild(); });
  rebuild();
}

void ReferralHomeBanner::tap() {
  if (showing_ && open_) open_();
}

// Works only when state_ belongs to the signed-in user; otherwise another user's count would be
// raised and stored under the wrong key. The new state is in memory before the rebuild, which
// therefore judges by it without waiting for the write.
void ReferralHomeBanner::dismiss() {
  const std::optional<QString> uid = currentUserId();
  if (!container_ || !uid || loadedFor_ != uid) return;
  state_ = ReferralBannerState{Clock::current().now(), state_.n + 1};
  rebuild();
  AppDb& db = container_->read(dbProvider);
  runUserWrite(this, [&] { db.setSetting(referralBannerKey(*uid), state_.encode()); }, QStringLiteral("referral dismiss"));
}

// Starts from the hidden state, so each early return leaves an empty, invisible banner with no
// title; showing_ turns true only after the card is complete.
void ReferralHomeBanner::rebuild() {
  if (!container_) return;
  while (QLayoutItem* item = col_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  showing_ = false;
  title_.clear();
  setVisible(false);
  if (!container_->read(referralPromoAllowedProvider)) return;
  const std::optional<QString> uid = currentUserId();
  if (!uid) return;
  // Another user's record is loaded afresh before anything shows.
  if (loadedFor_ != uid) {
    state_ = ReferralBannerState::parse(container_->read(dbProvider).getSetting(referralBannerKey(*uid)));
    loadedFor_ = uid;
  }
  AppConfigNotifiers& n = AppConfigRepo::notifiers();
  // Remote values are held to a usable range: a first wait of -3 days counts as 0, and a repeat of
  // 0 days counts as 1.
  if (!referralBannerDue(currentUserCreatedAt(), state_.at, std::max<qint64>(0, n.referralBannerMinDays.value()), Clock::current().now(),
                         std::max<qint64>(1, n.referralBannerRepeatDays.value())))
    return;
  const Strings& s = *container_->read(stringsProvider);
  const bool cash = referralCashLikely(*container_);
  title_ = cash ? keyedText(s, "refBannerCash", "EARN 20% CASH") : keyedText(s, "refBannerFree", "Get a free month");
  const QString line = cash ? keyedText(s, "refBannerCashSub", "You get 20% of what the shopkeeper you invite pays.")
                            : keyedText(s, "refBannerSub", "Invite a friend to Qirvane");
  auto* card = new PromoCard(this);
  card->setObjectName(QStringLiteral("refHomeBanner"));
  card->setCursor(Qt::PointingHandCursor);
  card->onTap = [this] { tap(); };
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(14, 12, 6, 12);
  row->setSpacing(12);
  const QColor white(Qt::white);
  auto* mark = new QLabel(card);
  mark->setObjectName(QStringLiteral("refHomeBannerMark"));
  mark->setFixedSize(46, 46);
  mark->setAlignment(Qt::AlignCenter);
  mark->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.18); border-radius: 12px; color: white;"));
  if (cash) {
    mark->setText(QStringLiteral("20%"));
    mark->setFont(walletFont(16, 900));
  } else {
    mark->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/card_giftcard"), 23, white, devicePixelRatioF()));
  }
  row->addWidget(mark);
  auto* words = new QVBoxLayout;
  words->setSpacing(2);
  words->addWidget(refLabel(card, title_, 15, 900, white, "refHomeBannerTitle"));
  words->addWidget(refLabel(card, line, 12, 500, white, "refHomeBannerSub"));
  row->addLayout(words, 1);
  row->addWidget(card->sweep->nudging(refLabel(card, QStringLiteral("\u2192"), 18, 800, white, "refHomeBannerArrow")));
  auto* close = new QToolButton(card);
  close->setObjectName(QStringLiteral("refHomeBannerClose"));
  close->setToolTip(QStringLiteral("Hide"));
  close->setAutoRaise(true);
  close->setText(QStringLiteral("\u2715"));
  close->setMinimumSize(48, 48);
  close->setStyleSheet(QStringLiteral("color: white;"));
  connect(close, &QToolButton::clicked, this, [this] { dismiss(); });
  row->addWidget(close);
  col_->addWidget(card);
  showing_ = true;
  setVisible(true);
}

}  // namespace qirvane
