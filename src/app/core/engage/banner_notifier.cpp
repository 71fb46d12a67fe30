/*
 * Publishes in-app banners through a notifier that holds the latest one, and chooses an icon and
 * colour for each notification kind.
 */
#include "core/engage/banner_notifier.h"

namespace qirvane {

const Provider<InAppBannerNotifier> inAppBannerProvider{QStringLiteral("inAppBannerProvider"),
                                                        [](Ref&) { return std::make_shared<InAppBannerNotifier>(); }};

void InAppBannerNotifier::show(const QString& title, const std::optional<QString>& body, const QString& kind,
                               const QJsonObject& data) {
  // The number goes into the banner, so the same title and body shown twice still make two
  // different values.
  ++counter_;
  set(InAppBanner{counter_, title, body, kind, data});
}

// The first match wins, so the order matters: a kind containing "overdue" gets the error look even
// if it starts with "approval". Only the green and red looks change with dark; unmatched kinds
// such as "entry_added" get the bell.
BannerLook bannerLook(const QString& kind, bool dark) {
  const QColor blue(0x03, 0x69, 0xA1);
  if (kind == u"chat_message" || kind == u"broadcast") return {QStringLiteral("outlined/chat_bubble"), blue};
  if (kind == u"payment_confirmed" || kind == u"payment_submitted")
    return {QStringLiteral("outlined/account_balance_wallet"), dark ? QColor(0x3B, 0xD8, 0x9C) : QColor(0x15, 0x80, 0x3D)};
  if (kind == u"payment_rejected" || kind.contains(QStringLiteral("overdue")) || kind == u"guarantor_late")
    return {QStringLiteral("outlined/error"), dark ? QColor(0xFF, 0x83, 0x8B) : QColor(0xDC, 0x26, 0x26)};
  if (kind == u"new_offer") return {QStringLiteral("outlined/local_offer"), QColor(0x0E, 0xA5, 0xE9)};
  if (kind.startsWith(QStringLiteral("approval"))) return {QStringLiteral("outlined/fact_check"), blue};
  return {QStringLiteral("outlined/notifications"), blue};
}

}  // namespace qirvane
