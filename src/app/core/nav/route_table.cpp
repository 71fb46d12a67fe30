#include "core/nav/route_table.h"

#include <QUrl>

#include "core/util/time_util.h"

namespace qirvane {

namespace {

struct RawRoute {
  const char16_t* path;
  const char* screen;
  RouteArea area;
  int panel;
  // Query values the route reads, "name:kind"; kinds: s plain, d date, i integer,
  // f flag, a every value, F focus, o open section, x the extra object.
  const char* params;
};

// Literal routes come before the parameter routes they overlap with.
const RawRoute kRoutes[] = {
    {u"/splash", "SplashScreen", RouteArea::start, 0, ""},
    {u"/login", "LoginScreen", RouteArea::start, 0, ""},
    {u"/signup", "SignupScreen", RouteArea::start, 0, ""},
    {u"/qr-login", "DesktopQrLoginScreen", RouteArea::start, 0, ""},
    {u"/access-blocked", "DesktopCustomerBlockScreen", RouteArea::start, 0, ""},
    {u"/otp", "OtpScreen", RouteArea::start, 0, "extra:x"},
    {u"/forgot", "ForgotPasswordScreen", RouteArea::start, 0, ""},
    {u"/recover", "RecoveryScreen", RouteArea::start, 0, ""},
    {u"/two-factor", "TwoFactorScreen", RouteArea::start, 0, ""},
    {u"/mfa-verify", "MfaVerifyScreen", RouteArea::start, 0, ""},
    {u"/create-business", "CreateBusinessScreen", RouteArea::start, 0, "more:f"},
    {u"/", "HomeShell", RouteArea::shell, 0, ""},
    {u"/customer", "CustomerShell", RouteArea::shell, 0, ""},
    {u"/home-layout", "HomeLayoutScreen", RouteArea::shell, 0, ""},
    {u"/home-layout/block", "HomeBlockEditScreen", RouteArea::shell, 0, "extra:x"},
    {u"/home-layout/add", "HomeLayoutAddScreen", RouteArea::shell, 0, "extra:x"},
    {u"/khatas", "KhatasScreen", RouteArea::khatas, 0, "discountFrom:d,discountTo:d"},
    {u"/new-khata", "NewKhataScreen", RouteArea::khatas, 0, "party:s,item:s"},
    {u"/khata/:id/edit", "NewKhataScreen", RouteArea::khatas, 0, ""},
    {u"/ledger/:khataId", "LedgerScreen", RouteArea::khatas, 0, "fk:F,open:o"},
    {u"/ledger/:khataId/entry/:entryId", "EntryDetailScreen", RouteArea::khatas, 0, ""},
    {u"/installment-builder/:khataId", "InstallmentPlannerScreen", RouteArea::khatas, 0, "date:d"},
    {u"/duplicates", "DuplicatesScreen", RouteArea::khatas, 0, ""},
    {u"/khata-history/:id", "KhataHistoryScreen", RouteArea::khatas, 0, ""},
    {u"/khata-groups", "KhataGroupsScreen", RouteArea::khatas, 0, ""},
    {u"/khata-group/:id", "KhataGroupDetailScreen", RouteArea::khatas, 0, "fk:F"},
    {u"/party/new", "PartyFormScreen", RouteArea::parties, 560, "kind:s"},
    {u"/party/:id/edit", "PartyFormScreen", RouteArea::parties, 560, "kind:s"},
    {u"/customer/:id", "CustomerDetailScreen", RouteArea::parties, 0, "fk:F,open:o"},
    {u"/guarantors", "GuarantorsScreen", RouteArea::parties, 0, ""},
    {u"/approvals", "ApprovalsScreen", RouteArea::history, 0, ""},
    {u"/approvals-history", "ApprovalsHistoryScreen", RouteArea::history, 0, ""},
    {u"/ready-documents", "ReadyDocumentsScreen", RouteArea::history, 0, ""},
    {u"/trash", "TrashScreen", RouteArea::history, 0, ""},
    {u"/logs", "LogsScreen", RouteArea::history, 0, "period:s,action:s,table:a,from:d,to:d,export:f"},
    {u"/reminders", "RemindersScreen", RouteArea::reminders, 0, ""},
    {u"/reminder/new", "ReminderFormScreen", RouteArea::reminders, 0, ""},
    {u"/reminder/:id", "ReminderDetailScreen", RouteArea::reminders, 0, ""},
    {u"/reminder/:id/edit", "ReminderFormScreen", RouteArea::reminders, 0, ""},
    {u"/roznamcha", "RoznamchaScreen", RouteArea::reminders, 0, "day:d"},
    {u"/tools", "ToolsHubScreen", RouteArea::tools, 0, ""},
    {u"/tools/zakat", "ZakatScreen", RouteArea::tools, 0, ""},
    {u"/tools/investor-profit", "InvestorProfitScreen", RouteArea::tools, 0, ""},
    {u"/tools/investors", "InvestorsScreen", RouteArea::tools, 0, ""},
    {u"/tools/investor/new", "InvestorFormScreen", RouteArea::tools, 0, ""},
    {u"/tools/investor/:id", "InvestorDetailScreen", RouteArea::tools, 0, ""},
    {u"/tools/investor/:id/edit", "InvestorFormScreen", RouteArea::tools, 0, ""},
    {u"/tools/profit-splits", "ProfitSplitsScreen", RouteArea::tools, 0, ""},
    {u"/tools/profit-split/:id", "ProfitSplitDetailScreen", RouteArea::tools, 0, ""},
    {u"/suppliers", "SuppliersScreen", RouteArea::suppliers, 0, "bonusFrom:d,bonusTo:d"},
    {u"/suppliers/bazaar", "BazaarPurchasesScreen", RouteArea::suppliers, 0, ""},
    {u"/suppliers/bazaar/purchase/new", "SupplierPurchaseScreen", RouteArea::suppliers, 0, ""},
    {u"/suppliers/bazaar/purchase/:pid", "SupplierPurchaseScreen", RouteArea::suppliers, 0, ""},
    {u"/suppliers/bazaar/pay", "SupplierPayScreen", RouteArea::suppliers, 0, ""},
    {u"/suppliers/bazaar/receive", "SupplierPayScreen", RouteArea::suppliers, 0, "bill:s"},
    {u"/suppliers/bazaar/return/new", "StockInScreen", RouteArea::suppliers, 0, ""},
    {u"/suppliers/bazaar/payment/:pid", "SupplierPaymentViewScreen", RouteArea::suppliers, 0, ""},
    {u"/supplier/:id", "SupplierDetailScreen", RouteArea::suppliers, 0, "pay:s"},
    {u"/supplier/:id/details", "SupplierDetailsScreen", RouteArea::suppliers, 0, ""},
    {u"/supplier/:id/purchase/new", "SupplierPurchaseScreen", RouteArea::suppliers, 0, ""},
    {u"/supplier/:id/purchase/:pid", "SupplierPurchaseScreen", RouteArea::suppliers, 0, ""},
    {u"/supplier/:id/return/new", "StockInScreen", RouteArea::suppliers, 0, ""},
    {u"/supplier/:id/pay", "SupplierPayScreen", RouteArea::suppliers, 0, "date:d"},
    {u"/supplier/:id/receive", "SupplierPayScreen", RouteArea::suppliers, 0, "bill:s,date:d"},
    {u"/supplier/:id/payment/:pid", "SupplierPaymentViewScreen", RouteArea::suppliers, 0, ""},
    {u"/supplier/:id/payment/:pid/edit", "SupplierPayScreen", RouteArea::suppliers, 0, ""},
    {u"/wallets", "WalletsScreen", RouteArea::wallets, 0, ""},
    {u"/wallets/new", "WalletFormScreen", RouteArea::wallets, 0, "kind:s"},
    {u"/wallets/transfer", "WalletTransferScreen", RouteArea::wallets, 0, "tx:s,date:d"},
    {u"/wallet/:id", "WalletDetailScreen", RouteArea::wallets, 0, "tx:s"},
    {u"/wallet/:id/edit", "WalletFormScreen", RouteArea::wallets, 0, ""},
    {u"/wallet/:id/move", "WalletMoveScreen", RouteArea::wallets, 0, "dir:s,tx:s,date:d"},
    {u"/wallet/:id/tx/:txId", "WalletTxDetailScreen", RouteArea::wallets, 0, ""},
    {u"/wallet/:id/transfer", "WalletTransferScreen", RouteArea::wallets, 0, "tx:s"},
    {u"/expenses", "ExpensesScreen", RouteArea::expenses, 0, "cat:a,from:d,to:d,personal:f,exp:s"},
    {u"/expenses/categories", "ExpenseCategoriesScreen", RouteArea::expenses, 0, ""},
    {u"/expenses/categories/new", "ExpenseCategoryFormScreen", RouteArea::expenses, 0, "parent:s"},
    {u"/expenses/categories/icons", "ExpenseIconPickerScreen", RouteArea::expenses, 0, "icon:s,color:s"},
    {u"/expenses/categories/:id/edit", "ExpenseCategoryFormScreen", RouteArea::expenses, 0, ""},
    {u"/expenses/report", "ExpenseReportScreen", RouteArea::expenses, 0, ""},
    {u"/expenses/templates", "ExpenseTemplatesScreen", RouteArea::expenses, 0, ""},
    {u"/expenses/templates/new", "ExpenseTemplateFormScreen", RouteArea::expenses, 0, ""},
    {u"/expenses/templates/:id/edit", "ExpenseTemplateFormScreen", RouteArea::expenses, 0, ""},
    {u"/expenses/recurring", "ExpenseRecurringScreen", RouteArea::expenses, 0, ""},
    {u"/expenses/recurring/new", "ExpenseRecurringFormScreen", RouteArea::expenses, 0, ""},
    {u"/expenses/recurring/:id/edit", "ExpenseRecurringFormScreen", RouteArea::expenses, 0, ""},
    {u"/expense/new", "ExpenseFormScreen", RouteArea::expenses, 0, "amount:i,cat:s,wallet:s,date:d,note:s"},
    {u"/expense/:id", "ExpenseDetailScreen", RouteArea::expenses, 0, ""},
    {u"/expense/:id/edit", "ExpenseFormScreen", RouteArea::expenses, 0, ""},
    {u"/insights", "InsightsHubScreen", RouteArea::insights, 0, ""},
    {u"/insights/profit", "ProfitInsightScreen", RouteArea::insights, 0, ""},
    {u"/insights/profit/customize", "ProfitCustomizeScreen", RouteArea::insights, 0, ""},
    {u"/insights/worth", "WorthInsightScreen", RouteArea::insights, 0, ""},
    {u"/insights/worth/customize", "WorthCustomizeScreen", RouteArea::insights, 0, ""},
    {u"/insights/products", "TopProductsScreen", RouteArea::insights, 0, "from:d,to:d,rank:s"},
    {u"/products", "ProductsScreen", RouteArea::products, 0, ""},
    {u"/products/folder/:id", "ProductsScreen", RouteArea::products, 0, ""},
    {u"/product/new", "ProductFormScreen", RouteArea::products, 560, "folderId:s,copyOf:s,barcode:s"},
    {u"/product/:id/edit", "ProductFormScreen", RouteArea::products, 560, ""},
    {u"/product/:id", "ProductDetailScreen", RouteArea::products, 0, "fk:F,variant:s"},
    {u"/low-stock", "LowStockScreen", RouteArea::products, 0, ""},
    {u"/products/folders/new", "ProductFolderFormScreen", RouteArea::products, 0, "parent:s"},
    {u"/products/folders/icons", "ProductFolderIconPickerScreen", RouteArea::products, 0, "icon:s,color:s"},
    {u"/products/folders/:id/edit", "ProductFolderFormScreen", RouteArea::products, 0, ""},
    {u"/products/variations", "ProductVariationsManagerScreen", RouteArea::products, 0, ""},
    {u"/products/view", "ProductsViewSettingsScreen", RouteArea::products, 0, ""},
    {u"/products/alerts", "ProductsAlertsScreen", RouteArea::products, 0, ""},
    {u"/products/stock-in", "StockInScreen", RouteArea::products, 0, "extra:x,supplier:s,bazaar:f"},
    {u"/products/stock-in/history", "StockHistoryScreen", RouteArea::products, 0, ""},
    {u"/products/stock-in/edit/:pid", "StockInScreen", RouteArea::products, 0, "item:s"},
    {u"/products/stock-in/movement/:mid", "BareStockInScreen", RouteArea::products, 0, ""},
    {u"/employees", "EmployeesScreen", RouteArea::staff, 0, ""},
    {u"/attendance", "AttendanceScreen", RouteArea::staff, 0, ""},
    {u"/my-khata", "MyKhataScreen", RouteArea::staff, 0, ""},
    {u"/employee/new", "EmployeeProfileFormScreen", RouteArea::staff, 560, ""},
    {u"/employee/:id", "EmployeeDetailScreen", RouteArea::staff, 0, "txn:s"},
    {u"/employee/:id/edit", "EmployeeProfileFormScreen", RouteArea::staff, 560, ""},
    {u"/team", "TeamScreen", RouteArea::staff, 0, "fk:F"},
    {u"/team/new", "EmployeeFormScreen", RouteArea::staff, 560, ""},
    {u"/team/edit", "EmployeeFormScreen", RouteArea::staff, 560, "extra:x"},
    {u"/users", "UsersScreen", RouteArea::staff, 0, ""},
    {u"/customer-permissions", "CustomerSettingsScreen", RouteArea::staff, 0, ""},
    {u"/customer-permissions/alerts", "CustomerAlertSettingsScreen", RouteArea::staff, 0, "scope:s,tag:s"},
    {u"/loans", "LoansScreen", RouteArea::staff, 0, "who:s"},
    {u"/loan/new", "LoanFormScreen", RouteArea::staff, 560, ""},
    {u"/loan/:id", "LoanDetailScreen", RouteArea::staff, 0, ""},
    {u"/loan/:id/edit", "LoanFormScreen", RouteArea::staff, 560, ""},
    {u"/loan/:id/details", "LoanPersonDetailsScreen", RouteArea::staff, 560, ""},
    {u"/loan/:id/money", "LoanMoneyScreen", RouteArea::staff, 560, "kind:s,txn:s"},
    {u"/loan/:id/line/:txn", "LoanEntryViewScreen", RouteArea::staff, 560, ""},
    {u"/loan/:id/dead", "LoanWriteOffScreen", RouteArea::staff, 560, ""},
    {u"/loan/:id/fix", "LoanFixBalanceScreen", RouteArea::staff, 560, "txn:s"},
    {u"/comms", "CommsScreen", RouteArea::comms, 0, ""},
    {u"/tags", "TagsManagerScreen", RouteArea::comms, 0, ""},
    {u"/sections", "SectionsManagerScreen", RouteArea::comms, 0, ""},
    {u"/group/:id", "GroupDetailScreen", RouteArea::comms, 0, "fk:F"},
    {u"/chat", "ChatScreen", RouteArea::comms, 0, "biz:s,party:s"},
    {u"/chat-inbox", "ChatInboxScreen", RouteArea::comms, 0, ""},
    {u"/notifications", "NotificationCenterScreen", RouteArea::comms, 480, ""},
    {u"/alerts", "AlertsScreen", RouteArea::comms, 480, ""},
    {u"/complaints", "ComplaintsScreen", RouteArea::comms, 0, ""},
    {u"/complaint-new", "ComplaintNewScreen", RouteArea::comms, 0, ""},
    {u"/complaint/:id", "ComplaintDetailScreen", RouteArea::comms, 0, ""},
    {u"/disputes", "DisputesScreen", RouteArea::comms, 0, ""},
    {u"/offers", "OffersScreen", RouteArea::comms, 0, ""},
    {u"/offer/new", "OfferFormScreen", RouteArea::comms, 560, ""},
    {u"/offer/:id/edit", "OfferFormScreen", RouteArea::comms, 560, ""},
    {u"/showcase-preview", "ShowcasePreviewScreen", RouteArea::comms, 0, ""},
    {u"/reported-products", "ReportedProductsScreen", RouteArea::comms, 0, ""},
    {u"/confirmations", "ConfirmationsScreen", RouteArea::comms, 0, ""},
    {u"/payment-methods", "PaymentMethodsScreen", RouteArea::comms, 0, ""},
    {u"/customer/ledger/:khataId", "CustomerLedgerScreen", RouteArea::customerPortal, 0, ""},
    {u"/guarantor-khata/:khataId", "GuarantorKhataDetailScreen", RouteArea::customerPortal, 0, ""},
    {u"/customer-pay", "PayScreen", RouteArea::customerPortal, 0, ""},
    {u"/customer-pay-form", "CustomerPayFormScreen", RouteArea::customerPortal, 0, "extra:x"},
    {u"/customer-complaints", "CustomerComplaintsScreen", RouteArea::customerPortal, 0, ""},
    {u"/customer-complaint-new", "CustomerComplaintNewScreen", RouteArea::customerPortal, 0, ""},
    {u"/customer-complaint/:id", "CustomerComplaintDetailScreen", RouteArea::customerPortal, 0, ""},
    {u"/customer-chat", "CustomerChatTab", RouteArea::customerPortal, 0, ""},
    {u"/customer-showcase", "CustomerShopScreen", RouteArea::customerPortal, 0, ""},
    {u"/shop-features", "ShopFeaturesScreen", RouteArea::customerPortal, 0, ""},
    {u"/settings", "SettingsScreen", RouteArea::settings, 0, ""},
    {u"/notification-prefs", "NotificationPrefsScreen", RouteArea::settings, 0, ""},
    {u"/danger-zone", "DangerZoneScreen", RouteArea::settings, 0, ""},
    {u"/profile", "PersonalProfileScreen", RouteArea::settings, 0, ""},
    {u"/business-profile", "BusinessProfileScreen", RouteArea::settings, 0, ""},
    {u"/document-settings", "DocumentSettingsScreen", RouteArea::settings, 0, "type:s"},
    {u"/stamp-maker", "StampMakerScreen", RouteArea::settings, 0, ""},
    {u"/import", "ImportScreen", RouteArea::settings, 0, "kind:s"},
    {u"/export", "ExportScreen", RouteArea::settings, 0, ""},
    {u"/backup", "BackupScreen", RouteArea::settings, 0, ""},
    {u"/computer-setup", "ComputerSetupScreen", RouteArea::settings, 0, ""},
    {u"/documents", "DocumentsHubScreen", RouteArea::settings, 0, ""},
    {u"/more/pending-uploads", "PendingUploadsScreen", RouteArea::settings, 0, ""},
    {u"/referral", "ReferralScreen", RouteArea::settings, 0, ""},
    {u"/coming-soon", "ComingSoonScreen", RouteArea::settings, 0, ""},
    {u"/learn", "LearnScreen", RouteArea::settings, 0, "video:s"},
    {u"/learn/all", "LearnAllVideosScreen", RouteArea::settings, 0, ""},
    {u"/learn/recent", "LearnRecentVideosScreen", RouteArea::settings, 0, ""},
    {u"/learn/articles", "LearnArticlesScreen", RouteArea::settings, 0, ""},
    {u"/learn/tutorials", "LearnTutorialsScreen", RouteArea::settings, 0, ""},
    {u"/learn/playlist/:id", "LearnPlaylistScreen", RouteArea::settings, 0, ""},
};

ParamKind kindOf(char c) {
  switch (c) {
    case 'd': return ParamKind::date;
    case 'i': return ParamKind::integer;
    case 'f': return ParamKind::flag;
    case 'a': return ParamKind::all;
    case 'F': return ParamKind::focus;
    case 'o': return ParamKind::open;
    case 'x': return ParamKind::extra;
    default: return ParamKind::plain;
  }
}

struct CompiledTable {
  std::vector<RouteDef> routes;
  // Route indices by segment count, in table order.
  QHash<int, std::vector<int>> bySegments;
};

const CompiledTable& compiled() {
  static const CompiledTable table = [] {
    CompiledTable t;
    for (const RawRoute& r : kRoutes) {
      RouteDef d;
      d.path = QString::fromUtf16(r.path);
      d.screenId = QString::fromLatin1(r.screen);
      d.area = r.area;
      d.panelWidth = r.panel;
      const QStringList segs = d.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
      for (const QString& s : segs) {
        if (s.startsWith(QLatin1Char(':'))) {
          d.segments.push_back(QString());
          d.paramNames.push_back(s.mid(1));
          d.params.push_back({s.mid(1), ParamKind::path});
        } else {
          d.segments.push_back(s);
          d.paramNames.push_back(QString());
        }
      }
      for (const QString& p : QString::fromLatin1(r.params).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype colon = p.indexOf(QLatin1Char(':'));
        d.params.push_back({p.left(colon), kindOf(p.at(colon + 1).toLatin1())});
      }
      t.bySegments[int(d.segments.size())].push_back(int(t.routes.size()));
      t.routes.push_back(std::move(d));
    }
    return t;
  }();
  return table;
}

std::optional<QDateTime> parseRouteDate(const QString& v) {
  if (v.isEmpty()) return std::nullopt;
  auto dt = parseIsoLenient(v);
  if (!dt || !dt->isValid()) return std::nullopt;
  return dt;
}

QString decodeComponent(QStringView v) {
  QString s = v.toString();
  s.replace(QLatin1Char('+'), QLatin1Char(' '));
  if (!s.contains(QLatin1Char('%'))) return s;
  return QUrl::fromPercentEncoding(s.toUtf8());
}

// In a path a "+" is itself; only percent escapes are decoded.
QString decodePathSegment(QStringView v) {
  if (!v.contains(QLatin1Char('%'))) return v.toString();
  return QUrl::fromPercentEncoding(v.toUtf8());
}

const QStringList kLogPeriods = {QStringLiteral("all"),      QStringLiteral("today"),     QStringLiteral("yesterday"),
                                 QStringLiteral("thisWeek"), QStringLiteral("thisMonth"), QStringLiteral("custom")};

QString loanWhoOf(const std::optional<QString>& v) {
  static const QHash<QString, QString> map = {{QStringLiteral("get"), QStringLiteral("willGet")},
                                              {QStringLiteral("give"), QStringLiteral("willGive")},
                                              {QStringLiteral("overdue"), QStringLiteral("overdue")},
                                              {QStringLiteral("closed"), QStringLiteral("closed")},
                                              {QStringLiteral("dead"), QStringLiteral("dead")}};
  return v ? map.value(*v, QStringLiteral("all")) : QStringLiteral("all");
}

// Values a route derives from what it read: defaults and translated arguments.
void applyRouteRules(const RouteDef& r, RouteArgs& a, const QVariant& extra) {
  const QString& p = r.path;
  auto defaultTo = [&a](const char* name, const char* value) {
    if (!a.has(QLatin1String(name))) a.set(QLatin1String(name), QString::fromLatin1(value));
  };
  if (p == u"/party/new" || p == u"/party/:id/edit") defaultTo("kind", "customer");
  else if (p == u"/customer-permissions/alerts") defaultTo("scope", "all");
  else if (p == u"/wallet/:id/move") defaultTo("dir", "in");
  else if (p == u"/create-business") a.set(QStringLiteral("firstBusiness"), !a.flag(QStringLiteral("more")));
  else if (p == u"/wallets/new") a.set(QStringLiteral("drawer"), a.str(QStringLiteral("kind")) == u"drawer");
  else if (p == u"/supplier/:id/payment/:pid" || p == u"/supplier/:id/payment/:pid/edit") {
    const QString id = a.str(QStringLiteral("id"));
    a.set(QStringLiteral("bazaar"), id == u"bazaar");
    if (id == u"bazaar") a.remove(QStringLiteral("supplierId"));
    else a.set(QStringLiteral("supplierId"), id);
  } else if (p.startsWith(u"/suppliers/bazaar")) a.set(QStringLiteral("bazaar"), true);
  else if (p == u"/insights/products") {
    auto from = a.date(QStringLiteral("from")), to = a.date(QStringLiteral("to"));
    if (from && to) {
      const QString rank = a.str(QStringLiteral("rank"));
      QVariantMap f;
      f[QStringLiteral("period")] = QStringLiteral("custom");
      f[QStringLiteral("from")] = *from;
      f[QStringLiteral("to")] = *to;
      f[QStringLiteral("rank")] = rank == u"profit" ? QStringLiteral("profit") : rank == u"qty" ? QStringLiteral("qty") : QStringLiteral("money");
      f[QStringLiteral("folderIds")] = QStringList();
      f[QStringLiteral("bazaarOnly")] = false;
      f[QStringLiteral("limit")] = 25;
      a.set(QStringLiteral("filter"), f);
    }
  } else if (p == u"/loans") a.set(QStringLiteral("who"), loanWhoOf(a.optStr(QStringLiteral("who"))));
  else if (p == u"/logs") {
    if (!kLogPeriods.contains(a.str(QStringLiteral("period")))) a.remove(QStringLiteral("period"));
    if (a.list(QStringLiteral("table")).isEmpty()) a.remove(QStringLiteral("table"));
  } else if (p == u"/loan/:id/money") {
    a.set(QStringLiteral("lineKind"), a.str(QStringLiteral("kind")) == u"taken" ? QStringLiteral("taken") : QStringLiteral("given"));
  } else if (p == u"/home-layout/block") {
    a.set(QStringLiteral("isNew"), !extra.isValid() || extra.isNull());
  } else if (p == u"/home-layout/add") {
    a.set(QStringLiteral("doorIds"), extra.typeId() == QMetaType::QStringList ? extra.toStringList() : QStringList());
  } else if (p == u"/products/stock-in") {
    QVariantList lines;
    if (extra.typeId() == QMetaType::QVariantList) {
      for (const QVariant& l : extra.toList()) {
        const QVariantMap m = l.toMap();
        if (m.contains(QStringLiteral("productId")) && m.contains(QStringLiteral("qty"))) lines.push_back(m);
      }
    }
    a.set(QStringLiteral("lines"), lines);
  }
}

}  // namespace

QString routeAreaName(RouteArea area) {
  static const char* names[] = {"start",     "shell",    "khatas",   "parties",  "history",  "reminders",
                                "tools",     "suppliers", "wallets", "expenses", "insights", "products",
                                "staff",     "comms",    "customerPortal", "settings"};
  return QString::fromLatin1(names[int(area)]);
}

QString focusLocation(const QString& route, const QString& id, const QString& kind) {
  if (id.isEmpty()) return route;
  const QChar sep = route.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
  return route + sep + QStringLiteral("fk=") + kind + QStringLiteral("&fid=") +
         QString::fromUtf8(QUrl::toPercentEncoding(id, QByteArrayLiteral("!*'()")));
}

Location Location::parse(const QString& location) {
  Location l;
  const qsizetype q = location.indexOf(QLatin1Char('?'));
  QStringView path = q < 0 ? QStringView(location) : QStringView(location).left(q);
  const qsizetype hash = path.indexOf(QLatin1Char('#'));
  if (hash >= 0) path = path.left(hash);
  l.path = path.toString();
  if (q >= 0) {
    QStringView query = QStringView(location).mid(q + 1);
    const qsizetype h = query.indexOf(QLatin1Char('#'));
    if (h >= 0) query = query.left(h);
    for (QStringView pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
      const qsizetype eq = pair.indexOf(QLatin1Char('='));
      if (eq < 0) l.query.push_back({decodeComponent(pair), QString()});
      else l.query.push_back({decodeComponent(pair.left(eq)), decodeComponent(pair.mid(eq + 1))});
    }
  }
  return l;
}

std::optional<QString> Location::value(QStringView key) const {
  for (const auto& [k, v] : query)
    if (k == key) return v;
  return std::nullopt;
}

QStringList Location::values(QStringView key) const {
  QStringList out;
  for (const auto& [k, v] : query)
    if (k == key) out.push_back(v);
  return out;
}

std::optional<FocusTarget> focusTargetFrom(const Location& location) {
  auto fk = location.value(u"fk"), fid = location.value(u"fid");
  if (!fk || !fid || fk->isEmpty() || fid->isEmpty()) return std::nullopt;
  return FocusTarget{*fk, *fid};
}

std::optional<QString> RouteArgs::optStr(const QString& name) const {
  auto it = values_.constFind(name);
  if (it == values_.cend()) return std::nullopt;
  return it->toString();
}

std::optional<QDateTime> RouteArgs::date(const QString& name) const {
  auto it = values_.constFind(name);
  if (it == values_.cend()) return std::nullopt;
  return it->toDateTime();
}

std::optional<qint64> RouteArgs::integer(const QString& name) const {
  auto it = values_.constFind(name);
  if (it == values_.cend()) return std::nullopt;
  return it->toLongLong();
}

std::optional<FocusTarget> RouteArgs::focus() const {
  auto it = values_.constFind(QStringLiteral("focus"));
  if (it == values_.cend()) return std::nullopt;
  return it->value<FocusTarget>();
}

const std::vector<RouteDef>& routeTable() { return compiled().routes; }

std::optional<RouteMatch> resolveLocation(const QString& location, const QVariant& extra) {
  const CompiledTable& t = compiled();
  const qsizetype q = location.indexOf(QLatin1Char('?'));
  QStringView path = q < 0 ? QStringView(location) : QStringView(location).left(q);
  const qsizetype hash = path.indexOf(QLatin1Char('#'));
  if (hash >= 0) path = path.left(hash);
  QStringView segs[16];
  int n = 0;
  for (QStringView s : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (n == 16) return std::nullopt;
    segs[n++] = s;
  }
  auto bucket = t.bySegments.constFind(n);
  if (bucket == t.bySegments.cend()) return std::nullopt;
  for (int idx : *bucket) {
    const RouteDef& r = t.routes[size_t(idx)];
    bool ok = true;
    for (int i = 0; i < n && ok; ++i) {
      const QString& lit = r.segments[i];
      ok = lit.isEmpty() || lit == segs[i];
    }
    if (!ok) continue;
    RouteMatch m;
    m.index = idx;
    m.route = &r;
    m.location = location;
    for (int i = 0; i < n; ++i)
      if (r.segments[i].isEmpty()) m.args.set(r.paramNames[i], decodePathSegment(segs[i]));
    bool needsQuery = false;
    for (const RouteParam& p : r.params) needsQuery = needsQuery || (p.kind != ParamKind::path && p.kind != ParamKind::extra);
    Location loc;
    if (needsQuery && q >= 0) loc = Location::parse(location);
    for (const RouteParam& p : r.params) {
      switch (p.kind) {
        case ParamKind::path: break;
        case ParamKind::plain:
          if (auto v = loc.value(p.name)) m.args.set(p.name, *v);
          break;
        case ParamKind::date:
          if (auto v = loc.value(p.name))
            if (auto d = parseRouteDate(*v)) m.args.set(p.name, *d);
          break;
        case ParamKind::integer:
          if (auto v = loc.value(p.name)) {
            bool okInt = false;
            const qint64 i = v->toLongLong(&okInt);
            if (okInt) m.args.set(p.name, i);
          }
          break;
        case ParamKind::flag: m.args.set(p.name, loc.value(p.name) == QStringLiteral("1")); break;
        case ParamKind::all: m.args.set(p.name, loc.values(p.name)); break;
        case ParamKind::focus:
          if (auto f = focusTargetFrom(loc)) m.args.set(QStringLiteral("focus"), QVariant::fromValue(*f));
          break;
        case ParamKind::open:
          if (auto v = loc.value(u"open"); v && !v->isEmpty()) m.args.set(QStringLiteral("open"), *v);
          break;
        case ParamKind::extra:
          if (extra.isValid()) m.args.set(QStringLiteral("extra"), extra);
          break;
      }
    }
    applyRouteRules(r, m.args, extra);
    return m;
  }
  return std::nullopt;
}

}  // namespace qirvane
