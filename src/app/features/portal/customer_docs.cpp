/*
 * Gathers what a customer's document needs and runs the sharing behind a progress display. Each
 * share function reads its rows from the database first, copies them into a closure and hands that
 * to the progress runner, so the rows shared are the ones read at the start. One environment per
 * document supplies the time and language to both the loading and the drawing calls.
 */
#include "features/portal/customer_docs.h"

#include <QDateTime>
#include <functional>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/phase1_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/pdf/pdf_records.h"
#include "core/prefs/user_prefs.h"
#include "core/pdf/pdf_share.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/util/clock.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/documents/ledger_docs.h"

namespace qirvane {

namespace {

// Takes the ledger's environment and then overwrites time, language and sign-in state. The clock
// is read once for both env.now and env.chrome.now; two readings could differ within one document.
pdf::DocEnv customerDocEnv(AppDb& db, const QString& businessId, const QString& currency) {
  pdf::DocEnv env = ledgerDocEnv(db, businessId, currency);
  const QDateTime at = Clock::current().now();
  env.now = at;
  env.language = currentStrings().language();
  env.chrome.now = at;
  env.chrome.signedIn = currentUserId().has_value();
  return env;
}

pdf::DocParty docPartyOf(const db::Party& party) {
  pdf::DocParty out;
  out.id = party.id();
  out.name = party.name();
  return out;
}

}  // namespace

QStringList customerStatementKhataIds(ProviderContainer& container, const QString& partyId) {
  AppDb& db = container.read(dbProvider);
  // The id breaks ties between khatas with the same created_at, so the order stays the same from
  // one statement to the next.
  return query::queryMapped<QString>(db.connection(),
                                     "SELECT id FROM khatas WHERE party_id = ? AND deleted_at IS NULL AND in_hidden_group = 0"
                                     " AND hidden_for_customer = 0 ORDER BY created_at, id",
                                     [](const sqlite::Statement& s) { return s.text(0); }, partyId);
}

// Parameters are taken by value because a coroutine keeps copies in its frame; references to a
// caller's locals could dangle after the first suspension.
QCoro::Task<bool> shareCustomerPartyStatement(QPointer<QWidget> screen, QPointer<ProviderContainer> container, db::Party party,
                                              QString currency, bool asPng, QString title) {
  if (!screen || !container) co_return false;
  AppDb& db = container->read(dbProvider);
  const pdf::DocEnv env = customerDocEnv(db, party.businessId(), currency);
  QList<pdf::KhataDocData> khatas;
  // A party without listed khatas is not stopped here: the empty list goes on to
  // sharePartyStatementPdf, whose bool becomes the result.
  for (const QString& id : customerStatementKhataIds(*container, party.id()))
    khatas << pdf::loadKhataDocData(db.connection(), id, env.now);
  const pdf::DocParty docParty = docPartyOf(party);
  const pdf::PresentContext ctx = ledgerPresentContext(screen);
  // Kept in a named local so the captured copies live in this coroutine's frame until the await
  // below has finished.
  std::function<QCoro::Task<bool>()> work = [ctx, env, khatas, docParty, asPng] {
    return pdf::sharePartyStatementPdf(ctx, env, khatas, docParty, asPng, true, true);
  };
  auto running = runWithProgress<bool>(screen, work, title);
  co_return co_await running;
}

QCoro::Task<> shareCustomerKhataStatement(QPointer<QWidget> screen, QPointer<ProviderContainer> container, QString khataId,
                                          db::Party party, QString currency, bool asPng) {
  if (!screen || !container) co_return;
  AppDb& db = container->read(dbProvider);
  const pdf::DocEnv env = customerDocEnv(db, party.businessId(), currency);
  const pdf::KhataDocData data = pdf::loadKhataDocData(db.connection(), khataId, env.now);
  const pdf::DocParty docParty = docPartyOf(party);
  const pdf::PresentContext ctx = ledgerPresentContext(screen);
  std::function<QCoro::Task<>()> work = [ctx, env, data, docParty, asPng] {
    return pdf::shareStatementPdf(ctx, env, data, docParty, asPng, true, true);
  };
  auto running = runWithProgressVoid(screen, work, currentStrings()[Txt::statement]);
  co_await running;
}

QCoro::Task<> shareCustomerEntryDocument(QPointer<QWidget> screen, QPointer<ProviderContainer> container, db::Entry entry,
                                         QString currency, bool asPng) {
  if (!screen || !container) co_return;
  AppDb& db = container->read(dbProvider);
  // The entry knows just its khata, so the party is reached through the khata row. If either is
  // missing the function ends before any progress display opens.
  const std::optional<db::Khata> khata = Phase1Queries(db).getKhata(entry.khataId());
  if (!khata) co_return;
  const std::optional<db::Party> party = Phase1Queries(db).getParty(khata->partyId());
  if (!party) co_return;
  const pdf::DocEnv env = customerDocEnv(db, entry.businessId(), currency);
  const pdf::KhataDocData data = pdf::loadKhataDocData(db.connection(), khata->id(), env.now);
  const pdf::DocParty docParty = docPartyOf(*party);
  const pdf::DocEntry docEntry = pdf::docEntryOf(entry);
  // This is the khata's balance as read now, not the balance right after the entry, so sharing an
  // old entry again can give another figure.
  const qint64 balance = khata->balancePaisa();
  const pdf::PresentContext ctx = ledgerPresentContext(screen);
  std::function<QCoro::Task<>()> work = [ctx, env, balance, docEntry, data, docParty, asPng] {
    return pdf::shareEntryInvoicePdf(ctx, env, balance, docEntry, data, docParty, asPng, true);
  };
  const Strings& s = currentStrings();
  // Every type other than "received" gets the invoice title, so entries that are neither have to
  // be kept out by the caller. CustomerEntryDetail does this by making no document bar for a
  // settled entry.
  auto running = runWithProgressVoid(screen, work, entry.type() == u"received" ? s[Txt::receipt] : s[Txt::invoice]);
  co_await running;
}

}  // namespace qirvane
