/*
 * Decides where a tapped alert leads. resolveAlertDestination tries its rules in order and the
 * first match wins: an explicit route, then rules by kind, user mode and permission, then the
 * khata named in the data, and last the message alone. It opens nothing itself; it returns a
 * destination, and work that belongs to the opening travels with it as a prepare callback.
 * Behaviour supplied from elsewhere comes through TapRoutingHooks, read from the container, and
 * those callbacks are tested before they are called. openUpdateStore is a separate step that
 * refreshes before it runs the given action.
 */
#include "core/engage/tap_routing.h"

#include <QPointer>
#include <QUrl>
#include <QUrlQuery>


#include "core/account/app_mode.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/nav/route_table.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/reminders/reminder_rules.h"
#include "core/util/log.h"
#include "core/zakat/zakat_reminders.h"

namespace qirvane {

const Provider<TapRoutingHooks> tapRoutingHooksProvider{QStringLiteral("tapRoutingHooksProvider"),
                                                        [](Ref&) { return std::make_shared<TapRoutingHooks>(); }};

namespace {

// One value as one path segment or query value: nothing in it adds a segment or a parameter.
QString tapEnc(const QString& v) { return QString::fromUtf8(QUrl::toPercentEncoding(v)); }

// The user's own note to self (kind "self", no tag, not deleted); any failure reads as not.
bool tapOwnReminder(AppDb& db, const QString& id) {
  // No row, a deleted row or a failed query all answer false, and the caller then goes on to its
  // later rules.
  try {
    auto s = db.connection().prepare(QStringLiteral("SELECT kind, tag, deleted_at FROM reminders WHERE id = ?"));
    s->bind(1, id);
    bool mine = false;
    if (s->step()) {
      // NULL is kept apart from an empty tag, so isMyReminderRow can tell the two cases from each
      // other.
      const std::optional<QString> tag = s->isNull(1) ? std::nullopt : std::optional<QString>(s->text(1));
      mine = s->isNull(2) && isMyReminderRow(s->text(0), tag, std::nullopt);
    }
    // The columns have been read by now; the reset ends the statement so that it does not stay
    // open on its row.
    s->reset();
    return mine;
  } catch (const std::exception&) {
    return false;
  }
}

AlertScreen tapScreen(QString route, bool replace = false, std::function<void(ProviderContainer&)> prepare = {}) {
  return AlertScreen{std::move(route), replace, std::move(prepare)};
}

// The complaint page opens only when the alert names a business and the hooks report complaints as
// visible there. Otherwise a tap in the alert centre shows the message alone, and a tap from
// elsewhere replaces the current screen with the customer home.
AlertDestination tapCustomerComplaint(ProviderContainer& c, const QJsonObject& data, const QString& complaintId, bool fromCentre) {
  const TapRoutingHooks& hooks = c.read(tapRoutingHooksProvider);
  if (const auto biz = alertValue(data, "business_id")) {
    const std::optional<QSet<QString>> keys = hooks.hiddenKeys ? hooks.hiddenKeys(c, *biz) : std::nullopt;
    // Without the hook, complaints count as hidden. When the keys could not be had, the hook
    // receives none and decides for itself.
    const bool hidden = hooks.complaintsHidden ? hooks.complaintsHidden(keys) : true;
    if (!hidden) return tapScreen(QStringLiteral("/customer-complaint/") + tapEnc(complaintId));
  }
  if (fromCentre) return AlertMessageOnly{};
  return tapScreen(QStringLiteral("/customer"), true);
}

}  // namespace

bool isComplaintAlertKind(const QString& kind) {
  return kind == u"complaint_opened" || kind == u"complaint_update" || kind == u"complaint_status";
}

// Accepts non-empty text only: a numeric id such as 12 reads as none, just like a missing key.
std::optional<QString> alertValue(const QJsonObject& data, const char* key) {
  const QJsonValue v = data.value(QLatin1String(key));
  if (!v.isString() || v.toString().isEmpty()) return std::nullopt;
  return v.toString();
}

// Accepts a path inside the app that the route table knows, and gives none for anything else so
// that the caller's other rules apply. The result is rebuilt and may differ in spelling from the
// input; a fragment is dropped.
std::optional<QString> safeAlertRoute(const QJsonObject& data) {
  const QJsonValue v = data.value(QStringLiteral("route"));
  if (!v.isString()) return std::nullopt;
  const QString raw = v.toString();
  // A leading "//" would make the URL parser take the next part as a host name instead of a path.
  if (!raw.startsWith(QLatin1Char('/')) || raw.startsWith(QStringLiteral("//"))) return std::nullopt;
  const QUrl url(raw, QUrl::TolerantMode);
  if (!url.isValid() || !url.scheme().isEmpty() || !url.host().isEmpty()) return std::nullopt;
  // Rebuilt from its parts, so no value can add a parameter.
  QString location = url.path(QUrl::FullyEncoded);
  QStringList parts;
  // Names and values are decoded and then encoded again one by one. For "?a=1%262" the value
  // becomes "1&2" and is written back as "1%262", so its "&" does not start a second parameter.
  const QList<std::pair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
  for (const std::pair<QString, QString>& item : items) parts << tapEnc(item.first) + QLatin1Char('=') + tapEnc(item.second);
  if (!parts.isEmpty()) location += QLatin1Char('?') + parts.join(QLatin1Char('&'));
  // The check runs on the rebuilt location, the same text that is returned. A match without a
  // route is turned down too.
  const std::optional<RouteMatch> match = resolveLocation(location);
  if (!match || !match->route) return std::nullopt;
  return location;
}

// The order of the rules is part of the behaviour: a rule whose condition fails lets the alert
// fall through to later ones. A payment_submitted alert without the confirm_payments permission,
// for example, still opens its khata if it carries khata_id. An unknown mode counts as neither
// customer nor employee, so the shop's rules apply.
AlertDestination resolveAlertDestination(ProviderContainer& c, const QString& kind, const QJsonObject& data, bool fromCentre) {
  const std::optional<QString> mode = c.read(appModeProvider).value();
  const bool customer = mode == appmode::kCustomer;
  const bool employee = mode == appmode::kEmployee;
  const auto perm = [&c](const char* key) { return c.read(hasPermProvider(QString::fromLatin1(key))); };

  // 1. An explicit route, when it names a screen.
  if (const auto route = safeAlertRoute(data)) return tapScreen(*route);
  // 2. A reminder of the shop's side.
  if (!customer && kind == u"reminder") {
    if (const auto id = alertValue(data, "reminder_id")) {
      try {
        AppDb& db = c.read(dbProvider);
        // The zakat test comes before the test for an own reminder, and it applies to employees as
        // well; the reminder page is not offered to them.
        if (isZakatReminder(db, *id)) return tapScreen(QStringLiteral("/tools/zakat"));
        if (!employee && tapOwnReminder(db, *id)) return tapScreen(QStringLiteral("/reminder/") + tapEnc(*id));
      } catch (const std::exception&) {
        // the rules go on
      }
    }
  }
  // 3. A customer's due payment.
  const QJsonValue reminderId = data.value(QStringLiteral("reminder_id"));
  // A reminder counts as a due payment only when reminder_id is absent or JSON null; an empty text
  // does not qualify.
  if (customer && ((kind == u"reminder" && (reminderId.isUndefined() || reminderId.isNull())) || kind == u"installment_due" ||
                   kind == u"installment_overdue"))
    return tapScreen(QStringLiteral("/customer-pay"), false, [](ProviderContainer& pc) { pc.read(pendingPayNowProvider).set(true); });
  if (kind == u"payment_submitted" && perm("confirm_payments")) return tapScreen(QStringLiteral("/confirmations"));
  if (kind == u"approval_pending" && !customer) return tapScreen(QStringLiteral("/approvals"));
  // Any other decision falls through to the khata rule below.
  if (kind == u"approval_decided" && data.value(QStringLiteral("status")).toString() == u"approved")
    return tapScreen(QStringLiteral("/ready-documents"));
  if (kind == u"dispute_raised" && perm("handle_disputes")) return tapScreen(QStringLiteral("/disputes"));
  if (kind == u"product_report" && !customer) return tapScreen(QStringLiteral("/reported-products"));
  bool fallback = false;
  if (isComplaintAlertKind(kind)) {
    if (const auto id = alertValue(data, "complaint_id")) {
      if (customer) return tapCustomerComplaint(c, data, *id, fromCentre);
      if (perm("handle_complaints")) return tapScreen(QStringLiteral("/complaint/") + tapEnc(*id));
    }
    // A complaint without an id, or one the user may not handle, skips the remaining kinds and
    // goes straight to the khata rule.
    fallback = true;
  }
  if (!fallback) {
    if (kind == u"app_update") return AlertStorePage{};
    if (kind == u"learn_new_video") {
      const auto video = alertValue(data, "video_id");
      if (!video) return tapScreen(QStringLiteral("/learn"));
      // Copied so that the callback owns its id, since it can run after this function has
      // returned.
      const QString id = *video;
      return tapScreen(QStringLiteral("/learn?video=") + tapEnc(id), false, [id](ProviderContainer& pc) {
        const TapRoutingHooks& hooks = pc.read(tapRoutingHooksProvider);
        if (hooks.notePushVideo) hooks.notePushVideo(pc, id);
      });
    }
    if (kind == u"new_offer" && customer) return tapScreen(QStringLiteral("/customer-showcase"));
    if (kind == u"guarantor_late" || kind == u"guarantor_added") {
      if (const auto khata = alertValue(data, "khata_id")) return tapScreen(QStringLiteral("/guarantor-khata/") + tapEnc(*khata));
    } else if (kind == u"chat_message") {
      if (customer)
        return tapScreen(QStringLiteral("/customer"), true, [](ProviderContainer& pc) {
          const TapRoutingHooks& hooks = pc.read(tapRoutingHooksProvider);
          if (hooks.openCustomerMessages) hooks.openCustomerMessages(pc);
        });
      const auto biz = alertValue(data, "business_id");
      const auto party = alertValue(data, "party_id");
      // Both ids are needed to name one chat; with either missing, the inbox opens.
      if (biz && party) return tapScreen(QStringLiteral("/chat?biz=") + tapEnc(*biz) + QStringLiteral("&party=") + tapEnc(*party));
      return tapScreen(QStringLiteral("/chat-inbox"));
    }
  }
  // 15. The khata the notice speaks of.
  if (const auto khata = alertValue(data, "khata_id")) {
    if (customer) return tapScreen(QStringLiteral("/customer/ledger/") + tapEnc(*khata));
    return tapScreen(focusLocation(QStringLiteral("/ledger/") + tapEnc(*khata), alertValue(data, "entry_id").value_or(QString()),
                                QStringLiteral("entry")));
  }
  return AlertMessageOnly{};
}

std::optional<QString> alertLocation(const AlertDestination& d) {
  if (const auto* s = std::get_if<AlertScreen>(&d)) return s->route;
  return std::nullopt;
}

// The action waits for the refresh to end and runs even if that fails with a standard exception.
// Either function may be empty. Both are taken by value, so they live in the coroutine while it is
// suspended.
QCoro::Task<> openUpdateStore(std::function<QCoro::Task<>()> refresh, std::function<void()> action) {
  if (refresh) {
    try {
      auto refreshing = refresh();
      co_await refreshing;
    } catch (const std::exception&) {
      // an old configuration still leads to the update
    }
  }
  if (action) action();
}

}  // namespace qirvane
