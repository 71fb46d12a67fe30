#pragma once
// The one period sheet of every filter: preset chips by the kind of period asked for
// (past activity, coming due dates, lateness buckets, calling days), two date fields
// for a custom range, a plain-language summary and "Apply dates". It answers a
// FilterDateResult, or nothing when closed without applying.
#include <QDate>
#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

#include "core/l10n/strings.h"

class QLabel;
class QPushButton;

namespace qirvane {

class FilterChip;

struct FilterDateResult {
  // "all", "today" / "month" (rolling, only when asked for), "custom" (from, to),
  // "bucket" (bucket), or empty: the user cleared the dates.
  QString kind;
  std::optional<QDate> from, to;
  std::optional<QString> bucket;
  friend bool operator==(const FilterDateResult&, const FilterDateResult&) = default;
};

struct FilterDatePreset {
  QString key;  // a preset id, "b:" + bucket, or "c:" + day offset
  QString label;
  std::optional<QDate> from, to;
  std::optional<QString> bucket;
};

// The chips of a mode ("past", "dueAny", "dueWindows", "late", "calls"; anything else
// reads as "past") for the given day.
QList<FilterDatePreset> filterDatePresets(const Strings& s, const QString& mode, QDate today);

struct FilterDateSheetArgs {
  QDate firstDate, lastDate;  // what the date picker offers
  QString mode = QStringLiteral("past");
  QString title, hint;
  std::optional<QString> initialBucket;
  QString initialChoice;  // "all", or with rolling "today" / "month"
  std::optional<QDate> initialFrom, initialTo;
  bool rolling = false;    // "today" and "month" come back as rolling kinds
  bool singleEnd = false;  // only the last day ("Up to")
};

class FilterDateSheet : public QWidget {
  Q_OBJECT
 public:
  FilterDateSheet(const Strings& strings, FilterDateSheetArgs args, QDate today, QWidget* parent = nullptr);

  void pickPreset(const QString& key);
  void clearDates();
  // A day picked for one end: ends any chip choice and keeps the range in order.
  void setBound(bool isFrom, QDate day);
  // The day the picker opens on for one end, inside the allowed range.
  QDate pickerStart(bool isFrom) const;
  QString summary() const;
  FilterDateResult result() const;
  const std::optional<QString>& choice() const { return choice_; }
  std::optional<QDate> from() const { return from_; }
  std::optional<QDate> to() const { return to_; }

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void render();
  QCoro::Task<> pickBound(bool isFrom);
  const Strings* s_;
  FilterDateSheetArgs a_;
  QDate today_;
  std::optional<QString> choice_;
  std::optional<QDate> from_, to_;
  QList<QPointer<FilterChip>> chips_;
  QList<QString> chipKeys_;
  QPushButton* fromField_ = nullptr;
  QPushButton* toField_ = nullptr;
  QLabel* summary_ = nullptr;
  QPushButton* apply_ = nullptr;
};

QCoro::Task<std::optional<FilterDateResult>> showFilterDateSheet(QWidget* context, FilterDateSheetArgs args);

}  // namespace qirvane

Q_DECLARE_METATYPE(qirvane::FilterDateResult)
