#pragma once
// The statement of one account as a document: title, summary cards, the account and
// period card and the table of its entries with an optional running balance; the
// pieces the all-accounts statement shares, and the sharing step with its file name.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/pdf/pdf_chrome.h"
#include "core/pdf/pdf_doc_config.h"
#include "core/pdf/pdf_present.h"
#include "core/repos/wallet_tx_filter.h"
#include "db/tables/wallet_transactions.h"
#include "db/tables/wallets.h"

class QWidget;

namespace qirvane {

class ProviderContainer;

// English labels of entry sources (documents are English in every language).
QString walletSrcLabelEn(const QString& source);
// Provider name (or a word for the kind) and "**" with the last four digits.
QString walletAccountSubEn(const db::Wallet& wallet);
QString stmtNoteCell(const QString& note, const QString& source, bool hideIdentity, bool isPersonal);
// "qirvane-" + the display name in Latin letters and digits + "-statement.pdf".
QString walletStatementFileName(const db::Wallet& wallet, const QString& displayName);

// Everything the document shows, read beforehand.
struct WalletStatementInput {
  db::Wallet wallet;
  QString title;
  QString currency = QStringLiteral("PKR");
  WalletTxFilter filter;
  std::optional<QString> addedByLabel;
  bool balanceAllowed = true;
  QList<db::WalletTransaction> rows;  // oldest first
  qint64 opening = 0;
  QSet<QString> personalIds;
  bool entryScope = false;
  QSet<QString> visibleEntryIds;
  QHash<QString, QString> names;  // user id -> shown name
  QDateTime now;
};

// The table and the figures of a statement under a document layout.
struct WalletStatementTable {
  QStringList headers;
  QSet<int> numberColumns;
  QList<QStringList> rows;  // the opening row first when there is one
  bool openingRow = false;
  bool narrowed = false;
  qint64 totalIn = 0, totalOut = 0, closing = 0;
  QString period;
  QString showing;
};
bool walletStatementNarrowed(const WalletTxFilter& filter);
WalletStatementTable walletStatementTable(const WalletStatementInput& in, const pdf::PdfDocConfig& config);

QByteArray buildWalletStatementPdfBytes(const pdf::ChromeInputs& chrome, const WalletStatementInput& in,
                                        std::optional<pdf::PdfDocConfig> configOverride = std::nullopt);

// ---- All accounts in one document ------------------------------------------------------

struct WalletAccountSlice {
  db::Wallet wallet;
  QString name;
  QList<db::WalletTransaction> rows;  // oldest first
  qint64 opening = 0;                 // 0 when the statement is filtered
  bool balanceAllowed = true;
  qint64 inSum() const;
  qint64 outSum() const;
  qint64 closing() const { return opening + inSum() - outSum(); }
};

struct WalletsStatementInput {
  QList<WalletAccountSlice> slices;
  QString currency = QStringLiteral("PKR");
  WalletTxFilter filter;
  std::optional<QString> addedByLabel;
  QSet<QString> personalIds;
  bool entryScope = false;
  QSet<QString> visibleEntryIds;
  QHash<QString, QString> names;
  QDateTime now;
};

struct WalletsStatementSummary {
  QStringList headers;
  QList<QStringList> rows;  // one per account, then "Total"
  qint64 totalIn = 0, totalOut = 0, totalBalance = 0;
  bool allBalances = true;
  bool filtered = false;
  QString period, showing;
};
// The account's label in the summary: its name, with the provider and last digits.
QString walletStatementAccountLabel(const WalletAccountSlice& slice);
WalletsStatementSummary walletsStatementSummary(const WalletsStatementInput& in);
// One account's section rows (opening row first when shown) under the layout.
QList<QStringList> walletSliceRows(const WalletsStatementInput& in, const WalletAccountSlice& slice,
                                   const pdf::PdfDocConfig& config, QStringList* headers);
QByteArray buildWalletsStatementPdfBytes(const pdf::ChromeInputs& chrome, const WalletsStatementInput& in);
WalletsStatementInput walletsStatementInputFor(ProviderContainer& container, const QList<db::Wallet>& wallets,
                                              const WalletTxFilter& filter, const std::optional<QString>& addedByLabel);
QCoro::Task<> shareWalletsStatement(QPointer<QWidget> screen, QPointer<ProviderContainer> container,
                                    QList<db::Wallet> wallets, WalletTxFilter filter,
                                    std::optional<QString> addedByLabel, bool asPng);

// Reads what a statement of the account needs for the viewer of this boot.
WalletStatementInput walletStatementInputFor(ProviderContainer& container, const db::Wallet& wallet,
                                            const QString& title, const WalletTxFilter& filter,
                                            const std::optional<QString>& addedByLabel);
// The presentation of a finished document from a screen: its ready dialog and snack bar.
pdf::PresentContext walletPresentContext(QWidget* screen);
// Asks for approval when a member needs it, builds the statement under a progress dialog,
// presents it and records it in the edit log. Failures show as an error snack.
QCoro::Task<> shareWalletStatement(QPointer<QWidget> screen, QPointer<ProviderContainer> container, db::Wallet wallet,
                                   WalletTxFilter filter, std::optional<QString> addedByLabel, bool asPng);

// The page chrome's inputs for the active business.
pdf::ChromeInputs walletChromeInputs(ProviderContainer& container);

}  // namespace qirvane
