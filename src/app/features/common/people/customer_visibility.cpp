/*
 * Works out what one customer may see in their app from stored visibility rows, and builds the
 * sheet where the shop edits those choices and the customer's alert choices. The opener loads
 * groups, group names, alert rules and own alert choices into one shared SheetState, and fillSheet
 * draws the switches from it. Visibility rows arrive through a watch whose listener redraws the
 * sheet. Alert choices sit in the state as plain data, so their handlers must update the state and
 * redraw themselves. When a switch's write is refused, the switch goes back to its earlier
 * position.
 */
#include "features/common/people/customer_visibility.h"

#include <QCheckBox>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/social_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/sync/request_sync.h"
#include "features/common/people/party_alerts.h"
#include "features/common/people/party_support.h"
#include "features/common/kit/thin_divider.h"
#include "features/common/kit/product_page_aids.h"
#include "features/common/kit/user_write.h"
#include "features/common/kit/language_follow.h"

namespace qirvane {

// The order here is the order of the switches on the sheet. These strings are also the keys
// compared with the stored rows, so renaming one detaches it from the rows already saved under it.
QStringList customerVisibilityKeys() {
  return {QStringLiteral("show_settled_khatas"), QStringLiteral("show_khata_entries"), QStringLiteral("show_guarantees"),
          QStringLiteral("show_description"),    QStringLiteral("show_extra_fields"),  QStringLiteral("show_installment_plan"),
          QStringLiteral("show_item"),           QStringLiteral("show_complaints")};
}

QString customerVisibilityLabel(const QString& key) {
  static const QHash<QString, QString> labels{
      {QStringLiteral("show_settled_khatas"), QStringLiteral("Settled (zero-balance) khatas")},
      {QStringLiteral("show_khata_entries"), QStringLiteral("Transaction history inside a khata")},
      {QStringLiteral("show_guarantees"), QStringLiteral("Khatas they guarantee for (in this shop)")},
      {QStringLiteral("show_description"), QStringLiteral("Khata description")},
      {QStringLiteral("show_extra_fields"), QStringLiteral("Extra (custom) fields")},
      {QStringLiteral("show_installment_plan"), QStringLiteral("Installment plan & schedule")},
      {QStringLiteral("show_item"), QStringLiteral("Item name(s) bought")},
      {QStringLiteral("show_complaints"), QStringLiteral("Complaints (send you a complaint)")},
  };
  // A key without a label comes back as itself, so a key added to customerVisibilityKeys but not
  // to this table shows its raw name on the switch.
  return labels.value(key, key);
}

// An override is a live party row whatever its value. A row that says "show" while the shop also
// shows the item still counts as custom.
bool hasPartyOverride(const QList<db::CustomerVisibilitySetting>& rows, const QString& partyId, const QString& key) {
  for (const auto& r : rows)
    if (!r.deletedAt() && r.settingKey() == key && r.scope() == QLatin1String("party") && r.partyId() == partyId) return true;
  return false;
}

bool visibleFor(const QList<db::CustomerVisibilitySetting>& rows, const QString& partyId, const QSet<QString>& groups,
                const QString& key) {
  // Optionals keep "no rule at this level" apart from "a rule that hides"; with plain bools a
  // missing rule could not fall through to the next level.
  std::optional<bool> own, group, all;
  for (const auto& r : rows) {
    if (r.deletedAt() || r.settingKey() != key) continue;
    if (r.scope() == QLatin1String("party") && r.partyId() == partyId) {
      // The first live row for this customer decides; a later duplicate is ignored.
      if (!own) own = r.value();
    } else if (r.scope() == QLatin1String("tag") && r.tagId() && groups.contains(*r.tagId())) {
      // Hiding wins among the customer's groups, whatever the row order. With rows true, false,
      // true: the first sets group to true, the second makes it true && false = false, and the
      // third is skipped because group is set and the row does not hide.
      if (!group || !r.value()) group = group.value_or(true) && r.value();
    } else if (r.scope() == QLatin1String("all")) {
      if (!all) all = r.value();
    }
  }
  // The narrowest level that has a rule wins outright and the levels are not combined. With own =
  // true, group = false and all = false the item is shown.
  if (own) return *own;
  if (group) return *group;
  if (all) return *all;
  return true;
}

// Tests the levels in the same order as visibleFor, so the subtitle names the level that decided
// the switch. A change to the order in one must be made in the other.
QString visibilitySource(const QList<db::CustomerVisibilitySetting>& rows, const QString& partyId,
                         const QSet<QString>& groups, const QHash<QString, QString>& groupNames, const QString& key) {
  if (hasPartyOverride(rows, partyId, key)) return QStringLiteral("Custom for this customer");
  for (const auto& r : rows) {
    if (r.deletedAt() || r.settingKey() != key || r.scope() != QLatin1String("tag") || !r.tagId() || !groups.contains(*r.tagId()))
      continue;
    // If the group's name is not in groupNames the lookup gives an empty string, and trimming
    // removes the space left at the end.
    return (QStringLiteral("Following group ") + groupNames.value(*r.tagId())).trimmed();
  }
  // Also the answer when no rule exists at any level, where visibleFor falls back to showing the
  // item.
  return QStringLiteral("Following All customers");
}

namespace {

// What the sheet works on while it is open. The builder and the signal handlers share it through a
// shared_ptr, so it outlives the opener's local variables. The container is held by a QPointer,
// and the handlers test it before use.
struct SheetState {
  explicit SheetState(db::Party p) : party(std::move(p)) {}
  QPointer<ProviderContainer> container;
  db::Party party;
  QSet<QString> groups;
  QHash<QString, QString> groupNames;
  PartyAlertRules rules;
  // Alert choices made for this customer, by kind. A kind missing from the map follows the shop,
  // so absence and false mean different things.
  QMap<QString, bool> own;
  // Holding the watch here keeps it alive for as long as the sheet's state is.
  std::shared_ptr<Watch<QList<db::CustomerVisibilitySetting>>> rows;
};

// A switch with its title, and beneath it the subtitle: "Custom for this customer" in
// the accent colour, any other in the muted one.
void addVisibilitySwitch(QWidget* w, QVBoxLayout* l, QCheckBox* sw, const QString& subtitle, const QString& subName) {
  // The subtitle text doubles as the flag for the accent colour. The same wording is written in
  // visibilitySource and fillSheet, and all three places must change together.
  const bool custom = subtitle == QLatin1String("Custom for this customer");
  auto* sub = new QLabel(subtitle, w);
  sub->setObjectName(subName);
  QFont f = sub->font();
  f.setPixelSize(12);
  sub->setFont(f);
  QPalette p = sub->palette();
  p.setColor(QPalette::WindowText, custom ? sky().primary : sky().muted);
  sub->setPalette(p);
  sub->setContentsMargins(0, 0, 56, 4);
  l->addWidget(sw);
  l->addWidget(sub);
}

// Draws the whole sheet afresh from the state and can be called any number of times, since it
// empties the layout first. The widget and its layout stay; what is inside them is replaced.
void fillSheet(QWidget* w, QVBoxLayout* l, const std::shared_ptr<SheetState>& st) {
  while (QLayoutItem* it = l->takeAt(0)) {
    // Taking an item out of the layout does not delete its widget. Deletion is deferred because a
    // redraw can start inside a signal of one of these widgets: the follow button's click handler
    // calls fillSheet directly, and deleting the button at once would destroy it while its signal
    // is still running.
    if (it->widget()) it->widget()->deleteLater();
    delete it;
  }
  const Strings& s = currentStrings();
  auto* title = new QLabel(QStringLiteral("What this customer sees"), w);
  QFont tf = title->font();
  tf.setBold(true);
  tf.setPixelSize(18);
  title->setFont(tf);
  l->addWidget(title);
  auto* note = new QLabel(QStringLiteral("Turn off to hide it in THIS customer's app. This wins over the all-customers / group settings."), w);
  note->setWordWrap(true);
  l->addWidget(note);
  const QList<db::CustomerVisibilitySetting> rows = st->rows->value();
  const QString actor = currentUserId().value_or(QString());
  for (const QString& key : customerVisibilityKeys()) {
    auto* sw = new ProductSwitch(customerVisibilityLabel(key), w);
    sw->setObjectName(QStringLiteral("custVis_") + key);
    // The state is set before the handler is connected, so drawing the sheet does not trigger a
    // write.
    sw->setChecked(visibleFor(rows, st->party.id(), st->groups, key));
    QObject::connect(sw, &QCheckBox::toggled, w, [st, key, actor, sw](bool on) {
      if (!st->container) return;
      VisibilityRepo& repo = st->container->read(visibilityRepoProvider);
      // A toggle is stored with the party scope even when the new value equals the group's or the
      // shop's, so the customer no longer follows those rules for this key.
      if (!runUserWrite(sw, [&] { repo.setVisibility(actor, st->party.businessId(), key, QStringLiteral("party"), on, st->party.id()); },
                        QStringLiteral("customer visibility"))) {
        // The switch shows what is stored.
        const QSignalBlocker quiet(sw);
        // Without the blocker, setting the switch back would emit toggled again and run the same
        // handler for the opposite value.
        sw->setChecked(!on);
        return;
      }
      // Reached after a successful write. There is no redraw here: the subtitle changes when the
      // watched rows do, through the listener set in the opener.
      requestSync(*st->container, st->container);
    });
    addVisibilitySwitch(w, l, sw, visibilitySource(rows, st->party.id(), st->groups, st->groupNames, key),
                        QStringLiteral("custVisSub_") + key);
  }
  l->addWidget(thinDivider(w, QStringLiteral("custVisDivider")));
  auto* heading = new QLabel(s[Txt::customerAlerts], w);
  kit::setTextFollowing(heading, Txt::customerAlerts);
  heading->setFont(tf);
  l->addWidget(heading);
  auto* help = new QLabel(s[Txt::customerAlertsHelp], w);
  kit::setTextFollowing(help, Txt::customerAlertsHelp);
  help->setWordWrap(true);
  l->addWidget(help);
  for (const QString& kind : partyAlertKinds()) {
    const bool custom = st->own.contains(kind);
    auto* sw = new ProductSwitch(partyAlertLabel(s, kind), w);
    sw->setObjectName(QStringLiteral("custVisAlert_") + kind);
    // Alert titles are translated, so each switch takes its text again when the language changes.
    kit::followLanguage(sw, [sw, kind] { sw->setText(partyAlertLabel(currentStrings(), kind)); });
    sw->setChecked(effectiveAlert(st->rules, st->own, st->party.id(), kind));
    QPointer<QWidget> wp(w);
    QObject::connect(sw, &QCheckBox::toggled, w, [st, kind, wp, l, sw](bool on) {
      if (!st->container) return;
      PartyRepo& parties = st->container->read(partyRepoProvider);
      AppDb& db = st->container->read(dbProvider);
      // Filled inside the write but copied into the sheet's state only after it succeeds, so a
      // refused write leaves st->own as it was.
      QMap<QString, bool> chosen;
      if (!runUserWrite(sw, [&] {
            db.asOneAction([&] {
              // This switch on the choices as they stand, not as the sheet read them: another
              // device may have changed another kind meanwhile.
              const std::optional<db::Party> stored = Phase1Queries(db).getParty(st->party.id());
              // If the customer's row can't be found, the choices held by the sheet are the
              // starting point instead.
              chosen = withAlertChoice(stored ? decodePartyAlertPrefs(stored->alertPrefs()) : st->own, st->rules, st->party.id(), kind, on);
              QList<std::pair<QString, bool>> prefs;
              for (auto it = chosen.constBegin(); it != chosen.constEnd(); ++it) prefs.append({it.key(), it.value()});
              parties.setAlertPrefs(st->party.id(), prefs);
            });
          }, QStringLiteral("customer alerts"))) {
        // The switch shows what is stored.
        const QSignalBlocker quiet(sw);
        sw->setChecked(!on);
        return;
      }
      st->own = chosen;
      requestSync(*st->container, st->container);
      // The redraw is queued so that this switch finishes its toggled signal before fillSheet
      // takes it out of the layout. The sheet may close in between, so wp is tested when queueing
      // and again when the call runs.
      if (wp) QMetaObject::invokeMethod(wp, [wp, l, st] { if (wp) fillSheet(wp, l, st); }, Qt::QueuedConnection);
    });
    addVisibilitySwitch(w, l, sw, custom ? QStringLiteral("Custom for this customer") : QStringLiteral("Following shop settings"),
                        QStringLiteral("custVisAlertSub_") + kind);
  }
  auto* follow = new QPushButton(QStringLiteral("Follow shop settings"), w);
  follow->setObjectName(QStringLiteral("custVisFollowShop"));
  follow->setProperty("qirvaneButton", QStringLiteral("text"));
  follow->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/restart_alt"), 18, sky().brand)));
  QPointer<QWidget> wp(w);
  QObject::connect(follow, &QPushButton::clicked, w, [st, wp, l, actor] {
    if (!st->container) return;
    ProviderContainer& c = *st->container;
    // Both kinds of choice go together or neither does.
    if (!runUserWrite(wp, [&] {
          c.read(dbProvider).asOneAction([&] {
            c.read(visibilityRepoProvider).clearPartyOverrides(st->party.businessId(), st->party.id(), actor);
            c.read(partyRepoProvider).setAlertPrefs(st->party.id(), {});
          });
        }, QStringLiteral("follow shop settings"))) {
      // The switches go back to what is stored.
      if (wp) QMetaObject::invokeMethod(wp, [wp, l, st] { if (wp) fillSheet(wp, l, st); }, Qt::QueuedConnection);
      return;
    }
    // Must come before the redraw: fillSheet reads st->own, and with the old entries the alert
    // switches would still be labelled as custom.
    st->own.clear();
    requestSync(*st->container, st->container);
    if (wp) fillSheet(wp, l, st);
  });
  l->addWidget(follow);
  l->addStretch(1);
}

}  // namespace

// The customer is taken by value because a coroutine keeps its parameters in its own frame, and a
// reference could dangle once it is suspended. The container reference is used before the wait;
// the sheet's handlers go through the QPointer in the state.
QCoro::Task<> openCustomerVisibilitySheet(QWidget* context, ProviderContainer& container, db::Party party) {
  QPointer<QWidget> ctx(context);
  auto st = std::make_shared<SheetState>(party);
  st->container = &container;
  AppDb& db = container.read(dbProvider);
  for (const db::PartyTag& t : Phase4Queries(db).partyTagsOf(party.id())) st->groups.insert(t.tagId());
  st->rules = loadPartyAlertRules(db, party.businessId());
  std::optional<db::Party> fresh = Phase1Queries(db).getParty(party.id());
  st->own = decodePartyAlertPrefs(fresh && fresh->alertPrefs() ? fresh->alertPrefs() : party.alertPrefs());
  const QList<db::Tag> tagRows = Phase4Queries(db).watchTags(party.businessId())->value();  // a copy: the watch goes with this statement
  // Names are kept just for the customer's own groups, the ones visibilitySource can ask for.
  for (const db::Tag& t : tagRows)
    if (st->groups.contains(t.id())) st->groupNames.insert(t.id(), t.name());
  st->rows = Phase4Queries(db).watchVisibilitySettings(party.businessId());
  if (!ctx) co_return;
  SheetBuilder builder = [st]() -> QWidget* {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("custVisibilitySheet"));
    auto* l = new QVBoxLayout(w);
    // This listener fills a new sheet as well as redrawing it after changes; the builder itself
    // leaves the layout empty.
    st->rows->listen(w, [w, l, st](const QList<db::CustomerVisibilitySetting>&) { fillSheet(w, l, st); });
    return w;
  };
  SheetOptions opts;
  opts.intent = SheetIntent::picker;
  opts.showDragHandle = true;
  auto sheet = showAppSheet(ctx, builder, opts);
  co_await sheet;
}

}  // namespace qirvane
