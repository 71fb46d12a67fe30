#pragma once
// The history's filter sheet: period chips and two date tiles, the action, "what
// changed", the employee and the customer. It edits a draft; every way of closing the
// sheet applies the draft.
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "features/history/logs_logic.h"

class QLabel;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;

// A section heading of the history sheets, in capitals.
QLabel* historySheetHeading(QWidget* parent, const QString& text);
// A date tile: icon, label ": " date (or "—"), and a close mark when a date is set.
QWidget* historyDateTile(QWidget* parent, const QString& name, const QString& label, const std::optional<QDate>& date,
                         std::function<void()> onPick, std::function<void()> onClear);

class LogsFilterSheet : public QWidget {
  Q_OBJECT
 public:
  LogsFilterSheet(ProviderContainer& container, QString businessId, LogsFilters draft,
                  QList<std::pair<QString, QString>> members, std::shared_ptr<LogsFilters> out = nullptr,
                  QWidget* parent = nullptr);
  const LogsFilters& draft() const { return draft_; }

  // What the controls do, for the chips and for tests.
  void choosePeriod(LogPeriod p);
  void setStart(const std::optional<QDate>& d);
  void setEnd(const std::optional<QDate>& d);
  void chooseAction(const std::optional<QString>& action);
  void chooseRateCorrections(bool on);
  void chooseActor(const std::optional<QString>& userId);
  void chooseParty(const std::optional<db::Party>& party, const QStringList& entryIds);
  void clear();
  // The labels of the chips shown, in order (tests).
  QStringList chipLabels() const;

 private:
  void rebuild();
  void pickDay(bool start);
  void pickParty();

  QPointer<ProviderContainer> container_;
  QString businessId_;
  LogsFilters draft_;
  QList<std::pair<QString, QString>> members_;  // user id, name; employees oldest first
  QVBoxLayout* column_;
  QWidget* content_ = nullptr;
  std::shared_ptr<LogsFilters> out_;  // follows the draft, read once the sheet has closed
};

// Opens the sheet over the current filters and hands the draft to `apply` when the
// sheet has closed (if the opener is still there).
QCoro::Task<> showLogsFilterSheet(QWidget* context, ProviderContainer& container, QString businessId,
                                  LogsFilters current, std::function<void(const LogsFilters&)> apply);

}  // namespace qirvane
