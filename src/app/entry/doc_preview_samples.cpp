/*
 * Builds a sample PDF for one document type from a business's own records, or answers none when a
 * right, the app mode or a record is lacking. A list of type names says which types are handled
 * here, and one coroutine branches on the same names to gather data and call the matching PDF
 * builder. A branch tests what can refuse the type before it loads records, and hands the config
 * being edited on to the builder. Two branches wait on other coroutines, so the container is held
 * by a weak pointer throughout. The binding function puts the list test and the builder into the
 * container's hook object.
 */
#include "entry/doc_preview_samples.h"

#include "features/common/documents/doc_preview_hooks.h"

#include "core/account/app_mode.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/supplier_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/media/upload_service.h"
#include "core/pdf/pdf_stock.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/expense_category_repo.h"
#include "core/repos/expense_repo.h"
#include "core/repos/app_config_repo.h"
#include "core/repos/investor_repo.h"
#include "core/repos/loan_repo.h"
#include "core/repos/money_providers.h"
#include "core/repos/roznamcha_repo.h"
#include "core/repos/wallet_repo.h"
#include "core/util/clock.h"
#include "features/common/money/expense_category_vocab.h"
#include "features/common/money/journal_access.h"
#include "features/common/documents/journal_pdf.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/documents/supplier_statement_pdf.h"
#include "features/common/money/wallet_providers.h"
#include "features/common/documents/wallet_statement_pdf.h"
#include "features/expenses/expense_report_pdf.h"
#include "features/stock/buy_list_photos.h"
#include "features/loans/loan_statement.h"
#include "features/tools/investor_statement.h"
#include "features/wallets/wallet_details.h"

namespace qirvane {

namespace {

// The right is read once, at the time of the call, with no subscription: a right that changes
// later shows only in the next picture built.
bool previewMay(ProviderContainer& c, const char* key) { return c.read(hasPermProvider(QString::fromLatin1(key))); }

// The live accounts the viewer may see, by position.
QList<db::Wallet> previewWallets(ProviderContainer& c, const QString& businessId) {
  const WalletViewer viewer = c.read(walletViewerProvider).value();
  // The repo is asked by business alone, so the viewer's limits come in only through
  // visibleWallets. The account branches below rely on this and make no visibility test of their
  // own.
  return visibleWallets(c.read(walletRepoProvider).listWallets(businessId), businessId, viewer);
}

// The expense report of the last 90 days, none without an expense in them.
QCoro::Task<std::optional<QByteArray>> expensePreviewPdf(QPointer<ProviderContainer> container, QString businessId,
                                                         QString currency, pdf::PdfDocConfig config) {
  ProviderContainer& c = *container;
  ExpenseReportInput in;
  in.businessId = businessId;
  in.currency = currency;
  in.categories = c.read(expenseCategoryRepoProvider).watchCategories(businessId)->value();
  in.personalIds = personalCategoryIds(in.categories);
  // The hidden ids go to the probe below and to the report alike. A viewer without this right
  // whose business has only personal expenses in the window therefore gets none, not an empty
  // report.
  if (!previewMay(c, "view_personal_expenses")) in.hideIds = in.personalIds;
  const QDateTime now = Clock::current().now();
  // 90 days of 86,400 seconds make 7,776,000. Both ends come from the one reading of the clock, so
  // a picture built on 30 June at 10:00 UTC covers from 1 April at 10:00 UTC.
  in.filter.from = now.addSecs(-7'776'000);
  in.filter.to = now;
  // A limit of one row is enough to learn whether there is anything to report, before the costlier
  // build starts.
  if (c.read(expenseRepoProvider).watchExpenses(businessId, in.filter, 1, in.hideIds)->value().isEmpty()) co_return std::nullopt;
  auto building = buildExpenseReportPdfBytes(container, in, config);
  const ExpenseReportPdf pdf = co_await building;
  // A build that yields no bytes counts as no sample, so the caller never gets an empty PDF from
  // here.
  if (pdf.bytes.isEmpty()) co_return std::nullopt;
  co_return pdf.bytes;
}

}  // namespace

bool isAreaDocPreviewType(const QString& docType) {
  // Built once and matched by exact, case-sensitive name. Each entry has its branch in
  // areaDocPreviewPdf; a name added only here would be claimed and then answered with none.
  static const QStringList types{QStringLiteral("wallet_details"),   QStringLiteral("statement_wallet"),
                                 QStringLiteral("statement_supplier"), QStringLiteral("statement_loan"),
                                 QStringLiteral("expense_report"),     QStringLiteral("roznamcha"),
                                 QStringLiteral("statement_investor"), QStringLiteral("buy_list")};
  return types.contains(docType);
}

QCoro::Task<std::optional<QByteArray>> areaDocPreviewPdf(QPointer<ProviderContainer> container, QString businessId,
                                                         QString docType, pdf::ChromeInputs chrome, QString currency,
                                                         pdf::PdfDocConfig config) {
  // The pointer is tested before it is dereferenced, since a picture can be asked for while the
  // container is going away.
  if (!container || businessId.isEmpty()) co_return std::nullopt;
  ProviderContainer& c = *container;
  const Strings& strings = currentStrings();
  if (docType == u"buy_list") {
    // The list's own rows, with the photos the device holds beside its lines (no download:
    // the picture follows each setting at once).
    if (!previewMay(c, "view_products") || !previewMay(c, "view_buy_list")) co_return std::nullopt;
    pdf::BuyListInput in;
    in.rows = pdf::loadReorderRows(c.read(dbProvider).connection(), businessId);
    if (in.rows.isEmpty()) co_return std::nullopt;
    // These two rights do not refuse the document as the two above do: the list is still drawn,
    // and the builder is told what the viewer may see.
    in.showSuppliers = previewMay(c, "view_suppliers");
    in.canViewCost = previewMay(c, "view_cost");
    in.currency = currency;
    in.configOverride = config;
    in.today = Clock::current().now().toLocalTime().date();
    in.language = c.read(languageProvider).value();
    // Photos are looked up only when the edited settings show them; otherwise the thumbnails stay
    // at their default.
    if (config.buyShowPhotos) in.thumbnails = localBuyListPhotos(c.read(uploadServiceProvider), in.rows);
    co_return pdf::buildBuyListPdfBytes(chrome, in);
  }
  if (docType == u"wallet_details") {
    if (!previewMay(c, "view_wallets")) co_return std::nullopt;
    // The test for emptiness comes after this narrowing, so a business with visible accounts but
    // none that qualify still gets none.
    const QList<db::Wallet> accounts = walletShareCandidates(previewWallets(c, businessId), strings);
    if (accounts.isEmpty()) co_return std::nullopt;
    co_return buildWalletDetailsPdfBytes(chrome, strings, accounts, config);
  }
  if (docType == u"statement_wallet") {
    // As the account screens offer statements: the right to them, with the entries and
    // their amounts.
    if (!previewMay(c, "view_wallets") || !previewMay(c, "wallet_statements") || !previewMay(c, "view_wallet_entries") ||
        !previewMay(c, "view_wallet_entry_amounts"))
      co_return std::nullopt;
    const WalletGroupPerms balances = c.read(walletBalancePermsProvider);
    for (const db::Wallet& w : previewWallets(c, businessId)) {
      // Takes the first account whose balance the viewer may see. With three accounts and only the
      // first one's balance withheld, the second is drawn and the third is not looked at.
      if (!walletBalanceAllowed(w, businessId, balances)) continue;
      const WalletStatementInput in = walletStatementInputFor(c, w, walletDisplayName(strings, w), WalletTxFilter{}, std::nullopt);
      co_return buildWalletStatementPdfBytes(chrome, in, config);
    }
    co_return std::nullopt;
  }
  if (docType == u"statement_supplier") {
    if (!previewMay(c, "view_suppliers") || !previewMay(c, "view_supplier_balances")) co_return std::nullopt;
    SupplierListArgs args;
    // One supplier is all the sample needs, so the query is cut to the top row of the "recent"
    // order.
    args.limit = 1;
    args.sort = QStringLiteral("recent");
    AppDb& db = c.read(dbProvider);
    const QList<SupplierListItem> first = SupplierQueries(db).supplierList(businessId, args);
    if (first.isEmpty()) co_return std::nullopt;
    co_return buildSupplierStatementPdfBytes(db, chrome, currency, first.first().party, std::nullopt, std::nullopt, config);
  }
  if (docType == u"statement_loan") {
    if (!previewMay(c, "view_loans")) co_return std::nullopt;
    LoanRepo& loans = c.read(loanRepoProvider);
    const QList<db::LoanPerson> people = loans.watchPeople(businessId)->value();
    if (people.isEmpty()) co_return std::nullopt;
    // Only the first person in the repo's order is drawn. A person without live entries is not
    // skipped in favour of the next one.
    co_return buildLoanStatementPdfBytes(chrome, currency, loans.liveTxnsOf(people.first().id()), people.first(), std::nullopt,
                                         std::nullopt, config);
  }
  if (docType == u"expense_report") {
    if (!previewMay(c, "view_expenses")) co_return std::nullopt;
    auto building = expensePreviewPdf(container, businessId, currency, config);
    co_return co_await building;
  }
  if (docType == u"roznamcha") {
    // Only for a viewer who may download the Day Book.
    const RozGates gates = rozGatesOf(walletViewerOf(c), walletsFeatureOn(), AppConfigRepo::notifiers().roznamchaEnabled.value());
    if (!gates.download) co_return std::nullopt;
    const std::optional<QDateTime> day = c.read(roznamchaRepoProvider).lastDayWithMoney(businessId);
    if (!day) co_return std::nullopt;
    // The day is taken in local time: money recorded at 20:30 UTC on 3 March belongs to 4 March on
    // a device five hours ahead, and that day's page is drawn.
    const RoznamchaPdfInput in = roznamchaPdfInputFor(c, businessId, currency, day->toLocalTime().date());
    co_return buildRoznamchaPdfBytes(chrome, in, config);
  }
  if (docType == u"statement_investor") {
    if (c.read(appModeProvider).value() != appmode::kShopkeeper) co_return std::nullopt;
    const QList<db::Investor> investors = c.read(investorRepoProvider).watchInvestors(businessId)->value();
    if (investors.isEmpty()) co_return std::nullopt;
    auto reading = readInvestorSheetRows(container, businessId, investors, InvestorListFilter{});
    const QList<InvestorSheetRow> rows = co_await reading;
    // The container may have been destroyed during the wait, which leaves the pointer null and the
    // reference c dangling. From here on only the rows and this coroutine's own arguments are
    // used.
    if (!container) co_return std::nullopt;
    co_return buildAllInvestorsStatementPdfBytes(chrome, currency, rows, InvestorListFilter{}, {}, {}, config);
  }
  // Reached by a name that has no branch above, so an unknown type reads as having no sample.
  co_return std::nullopt;
}

void bindDocPreviewHooks(ProviderContainer& container) {
  DocPreviewHooks& hooks = container.read(docPreviewHooksProvider);
  // Each half is filled only when empty, so a hook set earlier, such as by an override, stays, and
  // binding again changes nothing.
  if (!hooks.handles) hooks.handles = isAreaDocPreviewType;
  if (!hooks.build) hooks.build = areaDocPreviewPdf;
}

}  // namespace qirvane
