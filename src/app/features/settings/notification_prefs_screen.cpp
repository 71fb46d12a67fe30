/*
 * Shows one switch per kind of alert, plus a master switch, and stores the choices as a JSON
 * object in the user's profile. The table kRows drives the screen: the constructor builds rows and
 * headings from it, and render() fills in texts and states. A tap does not flip a switch directly.
 * It writes a new object through store(), and the watched profile brings the stored value back
 * into profile_ for the next render. An alert counts as on unless it has been turned off
 * explicitly.
 */
#include "features/settings/notification_prefs_screen.h"

#include "features/common/kit/user_write.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/route_table.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/team_repos.h"
#include "core/sync/request_sync.h"
#include "core/theme/qirvane_theme.h"
#include <QScrollArea>
#include "core/nav/app_router.h"

namespace qirvane {

namespace {
// One switch row: key, section, title, subtitle (a text of the table or a literal).
struct PrefRow {
  // key is the name in the stored JSON and also part of the widgets' object names. For the
  // section, title and subtitle, a set Txt field wins over the literal beside it, and the literal
  // may then be null.
  const char* key;
  const char* section;
  std::optional<Txt> sectionText;
  const char* title;
  std::optional<Txt> titleText;
  const char* subtitle;
  std::optional<Txt> subtitleText;
};

// Row order is display order. Rows of one section must stand next to each other, because the
// constructor compares each row only with the one before it.
const PrefRow kRows[] = {
    {"notify_payments", "Payments", {}, "Payments & confirmations", {}, "Customer payment submissions and confirmation requests", {}},
    {"notify_chat", "Messages", {}, "New chat messages", {}, "Messages from your customers", {}},
    {"notify_activity", "Activity & approvals", {}, "Activity & approvals", {}, "Employee approval requests and customer ledger activity", {}},
    {"installment_reminders", "Reminders", {}, nullptr, Txt::installmentReminders, "Installment due-date reminders", {}},
    {"promise_reminders", "Reminders", {}, nullptr, Txt::remindersPromises, "Your own reminders, and promise-to-pay reminders", {}},
    {"guarantor_alerts", "Reminders", {}, nullptr, Txt::guarantorLateAlerts, "Guarantor alerts", {}},
    {"notify_learn", nullptr, Txt::learnQirvane, nullptr, Txt::tipsVideos, nullptr, Txt::newVideoAlerts},
};

QString textOf(const Strings& s, const char* literal, const std::optional<Txt>& field) {
  return field ? s[*field] : QString::fromUtf8(literal);
}
}  // namespace

// Built once from kRows, so a row added to the table is included in setAll() and in the master
// switch without further work.
const QStringList& notificationPrefKeys() {
  static const QStringList keys = [] {
    QStringList k;
    for (const PrefRow& r : kRows) k << QString::fromLatin1(r.key);
    return k;
  }();
  return keys;
}

// A missing profile, text that does not parse and JSON that is not an object all give an empty
// payload, which notificationOn() then reads as everything on.
Payload notificationPrefsOf(const std::optional<db::Profile>& profile) {
  const QString text = profile ? profile->notificationPrefs() : QStringLiteral("{}");
  const auto p = Payload::tryParse(text.toUtf8());
  return p && p->isObject() ? *p : Payload();
}

// Only a JSON false turns an alert off. A missing key, null, 0 or the string "false" all count as
// on, so an alert added later starts on for existing users.
bool notificationOn(const Payload& prefs, const QString& key) {
  const std::string k = key.toStdString();
  if (!prefs.json().contains(k)) return true;
  const auto& v = prefs.json()[k];
  return !(v.is_boolean() && !v.get<bool>());
}

NotificationPrefsScreen::NotificationPrefsScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("NotificationPrefsScreen"));
  page_ = buildSettingsPage(this, QStringLiteral("notifPrefs"));
  userId_ = currentUserId();
  body_ = page_.scroll;
  intro_ = new QLabel(this);
  intro_->setObjectName(QStringLiteral("notifIntro"));
  intro_->setWordWrap(true);
  intro_->setContentsMargins(16, 4, 16, 8);
  page_.list->addWidget(intro_);
  // Builds a row whose checkbox is only a display. Mouse and focus are taken away from it so that
  // the tap reaches the row, and its action asks for the opposite of the state shown.
  auto addSwitch = [this](const QString& key) {
    auto* row = new SettingsRow(QStringLiteral("pref_") + key, this);
    auto* c = new QCheckBox(row);
    c->setObjectName(QStringLiteral("prefSwitch_") + key);
    c->setAttribute(Qt::WA_TransparentForMouseEvents);
    c->setFocusPolicy(Qt::NoFocus);
    row->setTrailing(c);
    row->setAction([this, key, c] {
      if (key == QLatin1String("all")) setAll(!c->isChecked());
      else set(key, !c->isChecked());
    });
    page_.list->addWidget(row);
  };
  addSwitch(QStringLiteral("all"));
  const char* lastSection = "";
  for (const PrefRow& r : kRows) {
    // Neighbouring rows with equal section literals share one heading. The three Reminders rows
    // get a single one, named prefSection_installment_reminders after the first of them. A row
    // with a sectionText, or with no literal, starts a new heading.
    const bool same = r.section && lastSection && qstrcmp(r.section, lastSection) == 0 && !r.sectionText;
    if (!same) {
      auto* h = new QLabel(this);
      h->setObjectName(QStringLiteral("prefSection_") + QString::fromLatin1(r.key));
      // The heading keeps its text source as properties, either the literal or the number of the
      // Txt, so that render() can look the text up again when the language changes.
      h->setProperty("literal", r.section ? QString::fromUtf8(r.section) : QString());
      if (r.sectionText) h->setProperty("field", int(*r.sectionText));
      headings_ << h;
      page_.list->addWidget(h);
    }
    lastSection = r.section;
    addSwitch(QString::fromLatin1(r.key));
  }
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(appModeProvider, this, [this](AppModeNotifier&) { scheduleRender(); });
  // Without a signed-in user there is nothing to watch, profile_ stays empty and render() hides
  // the list.
  if (userId_) {
    watch_ = Phase1Queries(container.read(dbProvider)).watchProfile(*userId_);
    watch_->listen(this, [this](const std::optional<db::Profile>& p) {
      profile_ = p;
      scheduleRender();
    });
  }
  scheduleRender();
}

QCheckBox* NotificationPrefsScreen::switchOf(const QString& key) const {
  return findChild<QCheckBox*>(QStringLiteral("prefSwitch_") + key);
}

// isHidden() reports an explicit hide, so the answer is also right while the screen itself is not
// yet on display, when isVisible() would be false.
bool NotificationPrefsScreen::rowShown(const QString& key) const {
  auto* row = findChild<SettingsRow*>(QStringLiteral("pref_") + key);
  return row && !row->isHidden() && !page_.scroll->isHidden();
}

// A sync is requested only after the local write has succeeded, so a failed write does not trigger
// one.
void NotificationPrefsScreen::store(const Payload& prefs) {
  if (!container_ || !userId_) return;
  // A failed write leaves the switches showing what is stored.
  if (!runUserWrite(this, [&] { ProfileRepo(container_->read(dbProvider)).setNotificationPrefs(*userId_, prefs); },
                    QStringLiteral("notification switch"))) {
    scheduleRender();
    return;
  }
  requestSync(*container_, this);
}

// Starts from the stored object and changes one entry, so keys this screen does not know are
// written back unchanged.
void NotificationPrefsScreen::set(const QString& key, bool value) {
  Payload map = notificationPrefsOf(profile_);
  map.set(key, value);
  store(map);
}

// Writes each key of the table in a single store, including notify_learn when its row is hidden.
void NotificationPrefsScreen::setAll(bool value) {
  Payload map = notificationPrefsOf(profile_);
  for (const QString& key : notificationPrefKeys()) map.set(key, value);
  store(map);
}

void NotificationPrefsScreen::render() {
  if (!container_) return;
  const AppStrings& s = container_->read(stringsProvider);
  styleSettingsTitle(page_, s[Txt::notificationPreferences]);
  page_.scroll->setVisible(userId_.has_value());
  const bool shop = container_->read(appModeProvider).value() == QStringLiteral("shopkeeper");
  const Payload prefs = notificationPrefsOf(profile_);
  QFont f = intro_->font();
  f.setPixelSize(13);
  intro_->setFont(f);
  intro_->setText(keyedText(*s, "notifPrefsAllDevices",
                            "Choose which alerts pop up on all your devices. Messages from the Qirvane team are always shown."));
  QPalette p = intro_->palette();
  p.setColor(QPalette::WindowText, sky().muted);
  intro_->setPalette(p);
  // The master switch is on as soon as one alert is on. With one of the seven on, a tap turns them
  // all off, and the next tap turns them all on.
  bool anyOn = false;
  for (const QString& key : notificationPrefKeys()) anyOn = anyOn || notificationOn(prefs, key);
  auto* all = findChild<SettingsRow*>(QStringLiteral("pref_all"));
  all->setTexts(s[Txt::allAlerts], s[Txt::turnEveryAlert]);
  switchOf(QStringLiteral("all"))->setChecked(anyOn);
  for (const PrefRow& r : kRows) {
    const QString key = QString::fromLatin1(r.key);
    auto* row = findChild<SettingsRow*>(QStringLiteral("pref_") + key);
    row->setTexts(textOf(*s, r.title, r.titleText), textOf(*s, r.subtitle, r.subtitleText));
    const bool shown = key != QLatin1String("notify_learn") || shop;
    row->setVisible(shown);
    // Setting the checkbox here does not write anything back, because storing is tied to the row's
    // action and not to the checkbox's own signals.
    switchOf(key)->setChecked(notificationOn(prefs, key));
  }
  for (QLabel* h : headings_) {
    const QVariant field = h->property("field");
    styleSectionHeading(h, field.isValid() ? s[Txt(field.toInt())] : h->property("literal").toString());
    // The learn section has a single row, so its heading is hidden by the same shopkeeper test as
    // the row. Another row in that section would need this condition looked at again.
    h->setVisible(h->objectName() != QLatin1String("prefSection_notify_learn") || shop);
  }
}

void registerNotificationPrefsScreen(ProviderContainer& container) {
  // Registers a factory under the route name, so a screen is built when the factory is called and
  // not at registration.
  registerScreen(container, QStringLiteral("NotificationPrefsScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new NotificationPrefsScreen(c, parent);
                 });
}

}  // namespace qirvane
