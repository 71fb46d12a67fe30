#include "features/learn/referral_screen.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/engage/referral_providers.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/providers/provider_container.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/wallets/wallet_screen_kit.h"

namespace qirvane {

ReferralScreen::ReferralScreen(ProviderContainer& container, QWidget* parent) : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("ReferralScreen"));
  page_ = buildExpensePage(this, QStringLiteral("ref"));
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(referralDoorAllowedProvider, this, [this](bool&) { scheduleRender(); });
  // Switched off, the service answers none at once and sends nothing.
  container.listen(referralStatusProvider, this, [this](AsyncCell<ReferralStatusPtr>&) { scheduleRender(); });
  scheduleRender();
}

QString ReferralScreen::titleText() const { return page_.bar->title(); }

void ReferralScreen::render() {
  if (!container_) return;
  paintCanvas(this);
  page_.bar->retheme();
  page_.message->hide();
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  page_.bar->setTitle(referralDoorTitle(s));
  comingSoon_ = !container_->read(referralDoorAllowedProvider);
  lines_.clear();
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(16, 48, 16, 28);
  col->setSpacing(12);
  const auto line = [&](const QString& text, qreal px, int weight, const QColor& color, const char* name) {
    auto* l = new QLabel(text, body);
    l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignCenter);
    l->setFont(walletFont(px, weight));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    col->addWidget(l);
    lines_ << text;
  };
  if (comingSoon_) {
    auto* gift = new QLabel(body);
    gift->setAlignment(Qt::AlignCenter);
    gift->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/card_giftcard"), 64, t.brand, devicePixelRatioF()));
    col->addWidget(gift);
    line(s[Txt::comingSoon], 18, 800, t.ink, "refComingSoon");
  } else {
    const AsyncValue<ReferralStatusPtr>& v = container_->read(referralStatusProvider).value();
    if (v.isLoading()) {
      line(QStringLiteral("\u2026"), 15, 500, t.muted, "refLoading");
    } else if (!v.hasValue() || !v.value() || !*v.value() || !(*v.value())->enabled) {
      line(keyedText(s, "refUnavailable", "Referral details are not available right now."), 15, 600, t.ink, "refUnavailable");
      auto* again = new QPushButton(keyedText(s, "refTryAgain", "Try again"), body);
      again->setObjectName(QStringLiteral("refTryAgain"));
      connect(again, &QPushButton::clicked, this, [this] {
        if (container_) container_->invalidate(referralStatusProvider.ref());
        scheduleRender();
      });
      col->addWidget(again, 0, Qt::AlignHCenter);
    } else {
      const ReferralStatus& st = **v.value();
      line(st.code.value_or(QString()), 26, 800, t.brand, "refCode");
      line(st.link.value_or(QString()), 13, 500, t.muted, "refLink");
      line(keyedText(s, "refInvited", "Invited") + QStringLiteral(": ") + QString::number(st.referrals.size()), 15, 700, t.ink,
           "refInvited");
      line(keyedText(s, "refBalance", "Balance") + QStringLiteral(": ") + formatPaisa(st.cash.balancePaisa), 15, 700, t.ink,
           "refBalance");
    }
  }
  col->addStretch(1);
  page_.scroll->setWidget(new DeskPage(body, 720));
}

}  // namespace qirvane
