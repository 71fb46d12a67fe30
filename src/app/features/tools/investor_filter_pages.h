#pragma once
// The investor filter sheets: one investor's ledger lines (dates, kind of entry,
// amount range, order) and the investors list (dates of the figures, kind of partner,
// what is still open with him, order). Every change reaches the owner at once; the
// bottom button closes the sheet, answering yes only when it carries a confirm label.
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/tools/investor_filters.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/people/people_filter_kit.h"

class QLineEdit;
class QVBoxLayout;

namespace qirvane {

class Strings;

// "", "From 5 Mar", "To 5 Mar" or "1 Mar → 5 Mar".
QString investorDateSummary(const Strings& s, const std::optional<QDateTime>& from, const std::optional<QDateTime>& to);
QString investorStatusLabel(const Strings& s, InvestorListStatus status);
QString investorGroupLabel(const Strings& s, InvestorKindGroup group);

class InvestorTxnFilterBody : public PeopleFilterPage<InvestorTxnFilter> {
  Q_OBJECT
 public:
  InvestorTxnFilterBody(QString currency, InvestorTxnFilter filter, std::function<void(const InvestorTxnFilter&)> onChange,
                        std::optional<QString> confirmLabel, QWidget* parent = nullptr);

 private:
  void rebuild() override;
  std::optional<QString> confirmLabel_;
};

class InvestorListFilterBody : public PeopleFilterPage<InvestorListFilter> {
  Q_OBJECT
 public:
  InvestorListFilterBody(InvestorListFilter filter, std::function<void(const InvestorListFilter&)> onChange,
                         std::optional<QString> confirmLabel, QWidget* parent = nullptr);

 private:
  void rebuild() override;
  std::optional<QString> confirmLabel_;
};

// Yes only when the sheet was closed by its confirm button and a confirm label was given.
QCoro::Task<bool> showInvestorTxnFilterPage(QWidget* context, QString currency, InvestorTxnFilter filter,
                                            std::function<void(const InvestorTxnFilter&)> onChange,
                                            std::optional<QString> confirmLabel = std::nullopt);
QCoro::Task<bool> showInvestorListFilterPage(QWidget* context, InvestorListFilter filter,
                                             std::function<void(const InvestorListFilter&)> onChange,
                                             std::optional<QString> confirmLabel = std::nullopt);

}  // namespace qirvane
