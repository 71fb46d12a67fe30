#pragma once
// A saved profit split handed out: the search of the saved list, the receipt on an
// 80 mm roll (PDF, and a picture of it), its file name, the plain text form, and the
// signature that tells the on-screen picture when to be drawn again.
#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

#include "core/pdf/pdf_chrome.h"
#include "db/tables/profit_split_shares.h"
#include "db/tables/profit_splits.h"

class QWidget;

namespace qirvane {

class ProviderContainer;
class Strings;

// The splits whose note, date ("dd/MM/yyyy") or an investor's name or shop name holds
// the query (any case); all of them for a blank query; the given order kept.
QList<db::ProfitSplit> filterSplits(const QList<db::ProfitSplit>& splits,
                                    const QHash<QString, QList<db::ProfitSplitShare>>& sharesBySplit,
                                    const QString& query);
// "12.50%", "25%": a share's part of the profit.
QString splitSharePercent(qint64 shareBp);
// "profit-split-05-03-2025.pdf".
QString profitSplitFilename(const db::ProfitSplit& split);
// The plain text for chat apps (labels in the user's language).
QString receiptText(const QString& currency, const Strings& s, const QList<db::ProfitSplitShare>& shares,
                    const QString& businessName, const db::ProfitSplit& split, const QString& webAddress);
// The roll receipt as PDF bytes.
QByteArray buildProfitSplitPdfBytes(const pdf::ChromeInputs& chrome, const QString& currency, const Strings& s,
                                    const QList<db::ProfitSplitShare>& shares, const db::ProfitSplit& split);
// What the picture of a split is drawn from: split, its time, currency, business row and shares.
QString profitSplitSignature(const db::ProfitSplit& split, const QList<db::ProfitSplitShare>& shares,
                             const QString& currency, const std::optional<QString>& businessId,
                             const std::optional<QDateTime>& businessUpdatedAt);
// Dots per inch of the picture: half for more than 8 shares.
double profitSplitPreviewDpi(int shareCount);

// The sheet of the three ways to hand a split out (PDF, image where pictures can be made, text).
QCoro::Task<> showProfitSplitShareSheet(QPointer<QWidget> context, QPointer<ProviderContainer> container,
                                        QList<db::ProfitSplitShare> shares, db::ProfitSplit split);
// Builds the receipt under a progress dialog and presents it as PDF or picture.
QCoro::Task<> shareProfitSplitDoc(QPointer<QWidget> context, QPointer<ProviderContainer> container, bool asPng,
                                  QList<db::ProfitSplitShare> shares, db::ProfitSplit split);

}  // namespace qirvane
