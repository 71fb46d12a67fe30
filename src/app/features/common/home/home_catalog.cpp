/*
 * Builds the home's catalog of doors (places to open) and the shortcut actions among them, decides
 * who may see each one, and opens the chosen one. One static table of actions feeds both
 * homeActionCatalog and the larger door list, so an action's id, icon, label and target are
 * written once. Gates are stored as functions and run against a HomeAccess, which combines the
 * account mode, a permission lookup and the feature switches. Saved shortcut ids pass through
 * homeActionIdsFrom on every read, which drops unknown ids and falls back to defaults.
 * openHomeDoor does not check access itself, so callers ask homeDoorAllowed or homeActionAllowed
 * first.
 */
#include "features/common/home/home_catalog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWidget>

#include <algorithm>

#include "core/account/app_mode.h"
#include "core/auth/permission_providers.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/repos/app_config_repo.h"
#include "core/util/errors.h"
#include "features/common/home/learn_providers.h"
#include "l10n/text_fields.h"

namespace qirvane {

// The remote configuration's feature switches and the learn content's own switch, taken
// at once and followed. Without an account's database learning counts as on.
const Provider<HomeFeatureSwitchesNotifier> homeFeatureSwitchesProvider{
    QStringLiteral("homeFeatureSwitchesProvider"), [](Ref& ref) {
      // The raw pointer goes into the callback below instead of the shared one; a shared copy held
      // by the notifier's own connections would keep it alive forever.
      auto n = std::make_shared<HomeFeatureSwitchesNotifier>();
      HomeFeatureSwitchesNotifier* self = n.get();
      ProviderContainer* c = &ref.container();
      // Rereads all five switches on every change instead of patching one, so the order in which
      // signals arrive does not matter.
      const auto follow = [self, c] {
        const AppConfigNotifiers& cfg = AppConfigRepo::notifiers();
        HomeFeatureSwitches on;
        on.wallets = cfg.walletsEnabled.value();
        on.expenses = cfg.expensesEnabled.value();
        on.suppliers = cfg.suppliersEnabled.value();
        on.roznamcha = cfg.roznamchaEnabled.value();
        // The read can throw AppError; on.learn then keeps the default it was constructed with,
        // and the four remote switches are still published.
        try {
          on.learn = c->read(learnEnabledProvider);
        } catch (const AppError&) {
        }
        self->set(on);
      };
      AppConfigNotifiers& cfg = AppConfigRepo::notifiers();
      // Passing self as the context object ends these connections when the notifier is destroyed,
      // so follow never runs with a dangling self.
      for (NotifierBase* remote : std::initializer_list<NotifierBase*>{&cfg.walletsEnabled, &cfg.expensesEnabled,
                                                                      &cfg.suppliersEnabled, &cfg.roznamchaEnabled})
        QObject::connect(remote, &NotifierBase::changed, self, follow);
      // The value handed to the listener is ignored because follow reads it again. A throw here
      // must not escape, or the provider would fail as a whole.
      try {
        c->listen(learnEnabledProvider, self, [follow](bool&) { follow(); });
      } catch (const AppError&) {
      }
      // The first fill comes after the subscriptions, so a reader of the provider finds current
      // values at once instead of waiting for a change.
      follow();
      return n;
    }};

// An unset mode counts as not being an employee. A rule that must also exclude the unset mode has
// to compare the mode itself, as shopkeeperOnly does in buildCatalog.
bool HomeAccess::employee() const { return mode && *mode == appmode::kEmployee; }

// Mode and switches are a snapshot taken now, while hasPerm reads its provider at each call. It
// keeps a raw pointer to the container, so the result must not outlive that container.
HomeAccess homeAccessOf(ProviderContainer& container) {
  HomeAccess a;
  a.mode = container.read(appModeProvider).value();
  ProviderContainer* c = &container;
  a.hasPerm = [c](const QString& key) { return c->read(hasPermProvider(key)); };
  a.on = container.read(homeFeatureSwitchesProvider).value();
  return a;
}

namespace {

using Label = std::function<QString(const Strings&)>;

// Labels are functions so that the text is looked up when drawn, with the Strings of that moment;
// the static tables therefore survive a language change.
Label field(Txt t) {
  return [t](const Strings& s) { return s[t]; };
}
// Gives the same text in every language, as it ignores the Strings it is passed.
Label literal(const char* text) {
  const QString v = QString::fromUtf8(text);
  return [v](const Strings&) { return v; };
}
// For texts found by a string key among the extra texts rather than by a Txt field; the fallback
// is used when the key has no text.
Label keyed(const char* key, const char* fallback) {
  const QString k = QString::fromLatin1(key), f = QString::fromUtf8(fallback);
  return [k, f](const Strings& s) { return textOr(s.extraTexts(), k, f); };
}

// Each row fills either route or pickPrefix and leaves the other empty. A filled pickPrefix means
// a customer is chosen first and the id is appended to it. The perm "__owner__" is a marker
// handled by homeActionAllowed, not a permission key.
struct ActionRow {
  const char* id;
  const char* icon;
  Label label;
  const char* route;
  const char* pickPrefix;
  const char* perm;  // nullptr: none
};

// Row order is the order of homeActionCatalog and of these doors in the door catalog. The ids are
// also saved in user preferences and repeated in actionSection and homeActionDefaultOrder;
// renaming one here alone drops it from saved shortcuts and moves its door to the system section.
const QList<ActionRow>& actionRows() {
  static const QList<ActionRow> rows = {
      {"learn", "outlined/play_circle", field(Txt::learn), "/learn", "", nullptr},
      {"new_khata", "outlined/note_add", field(Txt::newKhata), "/new-khata", "", "add_khata"},
      {"receive", "outlined/payments", field(Txt::receive), "", "/customer/", "add_entry"},
      {"add_entry", "round/edit_square", field(Txt::addEntry), "", "/new-khata?party=", "add_entry"},
      {"new_customer", "outlined/person_add", field(Txt::addCustomer), "/party/new?kind=customer", "", "add_customer"},
      {"guarantors", "outlined/verified_user", field(Txt::guarantors), "/guarantors", "", "manage_guarantors"},
      {"new_guarantor", "outlined/handshake", field(Txt::addGuarantor), "/party/new?kind=guarantor", "", "manage_guarantors"},
      {"team", "outlined/groups", field(Txt::employees), "/team", "", "__owner__"},
      {"users", "outlined/people_outline", literal("Users"), "/users", "", "__owner__"},
      {"new_product", "outlined/add_box", field(Txt::addProduct), "/product/new", "", "add_product"},
      {"offers", "outlined/local_offer", literal("Offers"), "/offers", "", "manage_offers"},
      {"showcase", "outlined/storefront", literal("Showcase preview"), "/showcase-preview", "", "manage_showcase"},
      {"reported", "outlined/report", field(Txt::reportedProducts), "/reported-products", "", "manage_showcase"},
      {"confirmations", "outlined/check_circle", field(Txt::paymentConfirmations), "/confirmations", "", "confirm_payments"},
      {"payment_methods", "outlined/wallet", field(Txt::paymentMethods), "/payment-methods", "", "manage_payment_methods"},
      {"disputes", "outlined/flag", field(Txt::disputes), "/disputes", "", "handle_disputes"},
      {"messages", "outlined/chat_bubble", field(Txt::messages), "/chat-inbox", "", "chat_customers"},
      {"alerts", "round/notifications", literal("Alerts"), "/alerts", "", nullptr},
      {"approvals", "outlined/fact_check", field(Txt::approvals), "/approvals", "", "__owner__"},
      {"broadcast", "outlined/record_voice_over", literal("Broadcast"), "/comms", "", "send_broadcasts"},
      {"import", "outlined/upload_file", field(Txt::importData), "/import", "", "import_data"},
      {"export", "round/download", field(Txt::exportData), "/export", "", "export_data"},
      {"tags", "outlined/groups", field(Txt::toolbarGroups), "/tags", "", "manage_tags"},
      {"sections", "round/dashboard", literal("Sections"), "/sections", "", "manage_sections"},
      {"logs", "outlined/history", field(Txt::history), "/logs", "", "view_logs"},
      {"trash", "outlined/delete", literal("Trash"), "/trash", "", "access_trash"},
      {"tools", "outlined/calculate", literal("Business Tools"), "/tools", "", "__owner__"},
      {"zakat", "outlined/mosque", keyed("zkTitle", "Zakat"), "/tools/zakat", "", "__owner__"},
      {"reminders", "outlined/alarm", keyed("rmTitle", "My reminders"), "/reminders", "", "__owner__"},
      {"settings", "outlined/settings", literal("Settings"), "/settings", "", nullptr},
      {"business_profile", "outlined/storefront", field(Txt::businessProfile), "/business-profile", "", "edit_business"},
      {"notification_prefs", "outlined/notifications_active", field(Txt::notificationPreferences), "/notification-prefs", "", nullptr},
  };
  return rows;
}

// Ids not listed below fall into the system section: learn, settings, business_profile and
// notification_prefs. The lists are split on bare commas without trimming, so a space after a
// comma would become part of the id and the lookup would miss.
HomeDoorSection actionSection(const QString& id) {
  static const QMap<QString, HomeDoorSection> sections = [] {
    QMap<QString, HomeDoorSection> m;
    auto put = [&m](HomeDoorSection s, const char* csv) {
      for (const QString& id : QString::fromLatin1(csv).split(QLatin1Char(','))) m.insert(id, s);
    };
    put(HomeDoorSection::khata, "new_khata,receive,add_entry");
    put(HomeDoorSection::people, "new_customer,guarantors,new_guarantor,team,users,tags,disputes");
    put(HomeDoorSection::stock, "new_product,offers,showcase,reported");
    put(HomeDoorSection::money, "confirmations,payment_methods,tools,zakat");
    put(HomeDoorSection::comms, "messages,alerts,approvals,broadcast,reminders");
    put(HomeDoorSection::data, "import,export,logs,trash,sections");
    return m;
  }();
  return sections.value(id, HomeDoorSection::system);
}

// Stops at the first permission held; an empty list gives false.
bool anyPerm(const HomeAccess& a, std::initializer_list<const char*> keys) {
  return std::any_of(keys.begin(), keys.end(), [&a](const char* k) { return a.perm(QString::fromLatin1(k)); });
}

// The single holder of the installed picker, created empty on first use. openHomeDoor tests it
// before calling, since calling an empty std::function throws.
HomeCustomerPicker& pickerHook() {
  static HomeCustomerPicker picker;
  return picker;
}

// The order of the calls below is the catalog order that homeDoorCatalog and homeDoorIdsInOrder
// hand out.
QList<HomeDoor> buildCatalog() {
  QList<HomeDoor> doors;
  // Returns a reference into the growing list. The next append may move the elements, so a door
  // must be completely filled in before door() is called again; that is why d is reassigned each
  // time.
  auto door = [&doors](const char* id, HomeDoorSection section, Label label, const char* icon) -> HomeDoor& {
    HomeDoor d;
    d.id = QString::fromLatin1(id);
    d.section = section;
    d.label = std::move(label);
    d.icon = QString::fromLatin1(icon);
    doors << d;
    return doors.last();
  };
  using S = HomeDoorSection;
  // Stricter than !employee(): an unset mode is refused here too.
  const auto shopkeeperOnly = [](const HomeAccess& a) { return a.mode && *a.mode == appmode::kShopkeeper; };

  HomeDoor* d = &door("cash", S::money, literal("Cash & Bank"), "outlined/savings");
  d->route = QStringLiteral("/wallets");
  d->perm = QStringLiteral("view_wallets");
  // perm and visibleIf add up: with the wallets switch on but without view_wallets,
  // homeDoorAllowed still refuses the door.
  d->visibleIf = [](const HomeAccess& a) { return a.on.wallets; };
  d = &door("daybook", S::money, field(Txt::dayBook), "outlined/today");
  d->route = QStringLiteral("/roznamcha");
  // The day book needs wallets and its own switch; staff need its permission.
  d->visibleIf = [](const HomeAccess& a) {
    // The permission is asked inside the condition because setting d->perm would make
    // homeDoorAllowed ask it of everyone, not just of employees.
    return a.on.wallets && a.on.roznamcha && (!a.employee() || a.perm(QStringLiteral("view_roznamcha")));
  };
  d = &door("kharche", S::money, field(Txt::expenses), "outlined/receipt_long");
  d->route = QStringLiteral("/expenses");
  d->perm = QStringLiteral("view_expenses");
  d->visibleIf = [](const HomeAccess& a) { return a.on.expenses; };
  d = &door("loans", S::money, keyed("hubLoans", "Loans"), "outlined/currency_exchange");
  d->route = QStringLiteral("/loans");
  d->perm = QStringLiteral("view_loans");
  d = &door("suppliers", S::money, field(Txt::suppliers), "outlined/local_shipping");
  d->route = QStringLiteral("/suppliers");
  d->perm = QStringLiteral("view_suppliers");
  d->visibleIf = [](const HomeAccess& a) { return a.on.suppliers; };
  d = &door("investors", S::money, keyed("hubInvestors", "Investors"), "outlined/handshake");
  d->route = QStringLiteral("/tools/investors");
  d->visibleIf = shopkeeperOnly;
  // The label tries hubEmployees first, then empTitle, and ends at the fixed English word.
  d = &door("staff", S::people,
            [](const Strings& s) {
              return textOr(s.extraTexts(), QStringLiteral("hubEmployees"),
                            textOr(s.extraTexts(), QStringLiteral("empTitle"), QStringLiteral("Employees")));
            },
            "outlined/badge");
  d->route = QStringLiteral("/employees");
  d->perm = QStringLiteral("view_employees");
  d = &door("insights", S::money, literal("Insights"), "outlined/insights");
  d->route = QStringLiteral("/insights");
  d->visibleIf = shopkeeperOnly;
  // Doors with a tab number switch the home's tab and need no route. The number is the value
  // written to homeTabProvider, so it must stay in step with the order of the tabs.
  door("customers", S::people, field(Txt::customers), "outlined/groups").tab = 1;
  door("khatas", S::khata, field(Txt::khatas), "outlined/receipt_long").tab = 2;
  door("products", S::stock,
       [](const Strings& s) { return textOr(s.extraTexts(), QStringLiteral("stockTab"), s[Txt::navProducts]); },
       "outlined/warehouse")
      .tab = 3;
  d = &door("more", S::system, field(Txt::navMore), "round/more_horiz");
  d->tab = 4;
  d->locked = true;

  // Every action becomes a door as well. Its permission is not copied to d->perm, because
  // homeDoorAllowed would look up "__owner__" as if it were a real key; the gate goes through
  // homeActionAllowed instead.
  for (const ActionRow& r : actionRows()) {
    const QString id = QString::fromLatin1(r.id);
    d = &door(r.id, actionSection(id), r.label, r.icon);
    d->route = QString::fromLatin1(r.route);
    d->pickThenPrefix = QString::fromLatin1(r.pickPrefix);
    // The id is captured by value since the function outlives this loop pass.
    d->visibleIf = [id](const HomeAccess& a) { return homeActionAllowed(a, id); };
  }

  // The doors from here on have no row in actionRows, so homeActionIdsFrom would drop their ids
  // from a saved shortcut list.
  d = &door("stock_in", S::stock, keyed("abStockIn", "Stock in"), "round/inventory_2");
  d->route = QStringLiteral("/products/stock-in");
  d->visibleIf = [](const HomeAccess& a) { return anyPerm(a, {"manage_stock", "record_purchase"}); };
  d = &door("new_loan", S::money, keyed("hlAddLoan", "Add loan person"), "outlined/add_card");
  d->route = QStringLiteral("/loan/new");
  d->perm = QStringLiteral("manage_loans");
  d = &door("documents", S::data, keyed("hlDocuments", "Generate documents"), "outlined/description");
  d->route = QStringLiteral("/documents");
  // Anyone who is not an employee passes without a permission being asked; an employee needs at
  // least one of the six.
  d->visibleIf = [](const HomeAccess& a) {
    return !a.employee() || anyPerm(a, {"generate_invoice", "khata_statement", "customer_statement", "export_data",
                                        "view_logs", "view_reports"});
  };
  d = &door("ready_documents", S::data, keyed("hlReadyDocs", "Ready to download"), "round/download");
  d->route = QStringLiteral("/ready-documents");
  // Unlike the documents door, this one is for employees only: others are refused whatever
  // permissions they hold.
  d->visibleIf = [](const HomeAccess& a) {
    return a.employee() &&
           anyPerm(a, {"approve_doc_invoice", "approve_doc_statement", "approve_doc_statement_wallet",
                       "approve_doc_statement_supplier", "approve_doc_statement_loan", "approve_doc_export",
                       "approve_doc_expense_export", "approve_doc_expense_report", "approve_doc_stock_report",
                       "approve_doc_buy_list", "approve_doc_roznamcha", "approve_doc_report", "approve_doc_history"});
  };
  d = &door("backup", S::data, field(Txt::backupRestore), "outlined/backup");
  d->route = QStringLiteral("/backup");
  d->perm = QStringLiteral("export_data");
  d = &door("document_settings", S::data, keyed("docCustomizeTitle", "Customize documents"), "outlined/description");
  d->route = QStringLiteral("/document-settings");
  d->perm = QStringLiteral("edit_business");
  d = &door("complaints", S::people, keyed("hlComplaints", "Complaints"), "outlined/support_agent");
  d->route = QStringLiteral("/complaints");
  d->perm = QStringLiteral("handle_complaints");
  d = &door("computer_setup", S::system, field(Txt::qirvaneOnComputer), "outlined/desktop_windows");
  d->route = QStringLiteral("/computer-setup");
  // Refused for every account, yet the door stays in the catalog, so its id still appears in
  // homeDoorIdsInOrder and homeDoorsById.
  d->visibleIf = [](const HomeAccess&) { return false; };
  return doors;
}

}  // namespace

// The permission is left out of the copies; it is found by id through homeActionPerm.
QList<HomeAction> homeActionCatalog() {
  QList<HomeAction> out;
  for (const ActionRow& r : actionRows())
    out << HomeAction{QString::fromLatin1(r.id), QString::fromLatin1(r.icon), r.label, QString::fromLatin1(r.route),
                      QString::fromLatin1(r.pickPrefix)};
  return out;
}

// No value has two meanings: the row asks for no permission, or the id is not in the table.
std::optional<QString> homeActionPerm(const QString& id) {
  for (const ActionRow& r : actionRows())
    if (id == QLatin1String(r.id)) return r.perm ? std::optional<QString>(QString::fromLatin1(r.perm)) : std::nullopt;
  return std::nullopt;
}

// Examples: "export" asks for export_data, "zakat" is refused to employees only, and "alerts" is
// open to everyone. "learn" has no permission but depends on its feature switch. The owner marker
// is tested before access.perm so that it never reaches the permission lookup.
bool homeActionAllowed(const HomeAccess& access, const QString& id) {
  if (id == u"learn" && !access.on.learn) return false;
  const std::optional<QString> perm = homeActionPerm(id);
  if (!perm) return true;
  if (*perm == u"__owner__") return !access.employee();
  return access.perm(*perm);
}

// Callers take the first n, so the most important come first: with 7 the list ends at reminders.
// It holds 13 ids, so a larger n gives no more than these.
QStringList homeActionDefaultOrder() {
  return QStringLiteral("new_khata,new_customer,tags,logs,learn,zakat,reminders,receive,add_entry,messages,approvals,"
                        "alerts,export")
      .split(QLatin1Char(','));
}

// The division drops the remainder before clamping: width 600 gives 260 / 84 = 3, raised to 8;
// 1180 gives 840 / 84 = 10; from 1348 on the result is 12.
int defaultShortcutCountFor(int windowWidth) {
  if (windowWidth < 600) return 7;
  return std::clamp((windowWidth - 340) / 84, 8, 12);
}

// The upper value equals the cap of 16 in homeActionIdsFrom; raising it here alone would lose the
// extra ids on the next read.
int maxShortcutsFor(int windowWidth) { return windowWidth >= 600 ? 16 : 7; }

// Nothing stored, broken JSON or a value that is not an array gives the defaults. An unknown id is
// skipped, so ["tags","nope","logs"] becomes tags, logs, but one entry that is not a string, as in
// ["tags",5], discards the whole stored list.
QStringList homeActionIdsFrom(const std::optional<QString>& stored, int defaultCount) {
  const int n = std::clamp(defaultCount, 7, 16);
  const QStringList defaults = homeActionDefaultOrder().mid(0, n);
  if (!stored) return defaults;
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8(), &err);
  if (err.error != QJsonParseError::NoError || !doc.isArray()) return defaults;
  QStringList known;
  for (const HomeAction& a : homeActionCatalog()) known << a.id;
  QStringList out;
  for (const QJsonValue& v : doc.array()) {
    if (!v.isString()) return defaults;
    if (known.contains(v.toString()) && out.size() < 16) out << v.toString();
  }
  // An empty stored list, or one with only unknown ids, also ends in the defaults, so saving no
  // shortcuts does not leave the home without any.
  return out.isEmpty() ? defaults : out;
}

// The business id in the key gives each business its own shortcuts. Watching and saving both build
// the key here, so a change reaches both.
QString homeActionsKey(const QString& businessId) { return QStringLiteral("home_actions:") + businessId; }

// The count is copied to a local so that the callback does not capture this and can run after the
// watch object is gone. Listeners receive the cleaned ids, never the raw stored text.
int HomeActionIdsWatch::listen(QObject* context, std::function<void(const QStringList&)> fn) {
  const int n = defaultCount_;
  return raw_->listen(context, [fn = std::move(fn), n](const std::optional<QString>& v) { fn(homeActionIdsFrom(v, n)); });
}

QStringList HomeActionIdsWatch::value() { return homeActionIdsFrom(raw_->value(), defaultCount_); }

std::shared_ptr<HomeActionIdsWatch> watchHomeActionIds(UserPrefs& prefs, const QString& businessId, int defaultCount) {
  return std::make_shared<HomeActionIdsWatch>(prefs.watch(homeActionsKey(businessId)), defaultCount);
}

// The ids are written as given, for example ["tags","logs"]; filtering and the cap apply only on
// reading.
void saveHomeActionIds(UserPrefs& prefs, const QString& businessId, const QStringList& ids) {
  prefs.set(homeActionsKey(businessId), QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact)));
}

// The section's numeric value is the index, so the pairs must follow the order of the
// HomeDoorSection enumerators, and a new section needs its pair here or the lookup reads past the
// end.
QString homeDoorSectionTitle(HomeDoorSection section, const Strings& s) {
  static const char* const keys[][2] = {{"hlSecMoney", "Money"},   {"hlSecKhata", "Khata"},
                                        {"hlSecPeople", "People"}, {"hlSecStock", "Stock"},
                                        {"hlSecComms", "Messages"}, {"hlSecData", "Papers & data"},
                                        {"hlSecSystem", "App"}};
  const auto* k = keys[int(section)];
  return textOr(s.extraTexts(), QString::fromLatin1(k[0]), QString::fromUtf8(k[1]));
}

// Built once, at the first call. One list can serve every account and language because labels and
// gates are functions evaluated later.
const QList<HomeDoor>& homeDoorCatalog() {
  static const QList<HomeDoor> catalog = buildCatalog();
  return catalog;
}

// The map is sorted by id, so the catalog order is lost; homeDoorIdsInOrder supplies it.
QMap<QString, HomeDoor> homeDoorsById() {
  QMap<QString, HomeDoor> m;
  for (const HomeDoor& d : homeDoorCatalog()) m.insert(d.id, d);
  return m;
}

QStringList homeDoorIdsInOrder() {
  QStringList out;
  for (const HomeDoor& d : homeDoorCatalog()) out << d.id;
  return out;
}

// Every gate that is set must pass, and a door with none is open to all. The feature switches act
// through visibleIf, so a held permission cannot bring back a door whose switch is off.
bool homeDoorAllowed(const HomeAccess& access, const HomeDoor& door) {
  if (door.visibleIf && !door.visibleIf(access)) return false;
  if (door.ownerOnly && access.employee()) return false;
  if (door.perm) return access.perm(*door.perm);
  return true;
}

void setHomeCustomerPicker(HomeCustomerPicker picker) { pickerHook() = std::move(picker); }

// The first target that is set wins: tab, then customer picker, then route. A door with none of
// them does nothing.
void openHomeDoor(const HomeDoor& door, QWidget* from, ProviderContainer& container) {
  if (door.tab >= 0) {
    // Takes the focus from the field last used under from before the tab changes; from may be
    // null.
    if (QWidget* focus = from ? from->focusWidget() : nullptr) focus->clearFocus();
    container.read(homeTabProvider).set(door.tab);
    return;
  }
  if (!door.pickThenPrefix.isEmpty()) {
    // Without an installed picker or an active business nothing opens; the route is not tried
    // instead.
    if (!pickerHook() || !container.read(activeBusinessIdProvider).value()) return;
    // Copied because the picker may answer after the door reference has expired. For "/customer/"
    // and the id p7 it opens /customer/p7; an empty id opens nothing.
    const QString prefix = door.pickThenPrefix;
    pickerHook()(from, [prefix](const QString& partyId) {
      if (!partyId.isEmpty()) AppRouter::instance().pushLocation(prefix + partyId);
    });
    return;
  }
  if (!door.route.isEmpty()) AppRouter::instance().pushLocation(door.route);
}

}  // namespace qirvane
