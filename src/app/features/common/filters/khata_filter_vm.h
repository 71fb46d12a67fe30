#pragma once
// The editable form of the khata board's filter and the rules that keep its
// settings consistent: money reports (received, sold, discount) work alone, every
// other filter narrows and combines freely, and the hide-settled switch is put
// aside while a money report or the full-payment type forces it off.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace qirvane {

// A text that several views edit: the board's typed bounds (khata number, days
// without payment) are these, shared by the board and every filter model it makes.
class BoundText : public QObject {
  Q_OBJECT
 public:
  explicit BoundText(QObject* parent = nullptr) : QObject(parent) {}
  const QString& text() const { return text_; }
  void setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    emit changed(text_);
  }
  void clear() { setText(QString()); }

 signals:
  void changed(const QString& text);

 private:
  QString text_;
};

// Every filter setting of the board except the four typed bounds.
struct KhataFilterValues {
  QString status = QStringLiteral("all");
  QString due = QStringLiteral("any");
  QString type = QStringLiteral("any");
  bool hideSettled = true;
  std::optional<QString> createdBy;
  std::optional<QDateTime> dueFrom, dueTo;
  std::optional<QDateTime> openedFrom, openedTo;
  QString npChoice;
  QString recChoice;
  std::optional<QDateTime> recFrom, recTo;
  QString saleChoice;
  std::optional<QDateTime> saleFrom, saleTo;
  QString discChoice;
  std::optional<QDateTime> discFrom, discTo;
  std::optional<QString> groupId, groupName;
  std::optional<QDateTime> callsThrough;
  bool callsIncludeNoDue = true;
  bool callsLaterOnly = false;
  bool callsHideLate = false;
  std::optional<bool> savedHideSettled;
  friend bool operator==(const KhataFilterValues&, const KhataFilterValues&) = default;
};

// The four typed bounds; they belong to the board and are only borrowed here.
struct KhataFilterFields {
  BoundText* khataNoFrom = nullptr;
  BoundText* khataNoTo = nullptr;
  BoundText* npFrom = nullptr;
  BoundText* npTo = nullptr;
};

struct KhataFilterSnap {
  KhataFilterValues values;
  QString khataNoFrom, khataNoTo, npFrom, npTo;
  friend bool operator==(const KhataFilterSnap&, const KhataFilterSnap&) = default;
};

// The filter keys in their fixed order.
const QStringList& khataFilterKeys();

// The typed day bounds of the custom no-payment choice, trimmed and read as whole
// numbers: nothing when the lower one is no number, ordered otherwise.
std::pair<std::optional<qint64>, std::optional<qint64>> npRangeOf(const QString& from, const QString& to);
// The number part of a typed khata number, or nothing.
std::optional<qint64> khataNoOf(const QString& typed);

class KhataFilterVm : public KhataFilterValues {
 public:
  // `today` is the local midnight the calling list compares against.
  KhataFilterVm(const KhataFilterValues& values, KhataFilterFields fields, QDateTime today);

  KhataFilterValues values() const { return *this; }
  const KhataFilterFields& fields() const { return fields_; }

  bool recActive() const { return reportActive(recChoice, recFrom, recTo); }
  bool saleActive() const { return reportActive(saleChoice, saleFrom, saleTo); }
  bool discActive() const { return reportActive(discChoice, discFrom, discTo); }
  bool balanceBlocksDue() const { return status == u"settled" || status == u"advance"; }
  bool callsOn() const { return due == u"calls"; }
  std::optional<qint64> khataNoFrom() const;
  std::optional<qint64> khataNoTo() const;
  std::pair<std::optional<qint64>, std::optional<qint64>> npCustomRange() const;
  std::optional<qint64> noPaymentDays() const;
  std::optional<qint64> noPaymentDaysMax() const;
  bool filtersActive() const;
  bool isNeutral(const QString& key) const;

  void pickStatus(const QString& value);
  void setHideSettled(bool on);
  void pickType(const QString& value);
  void pickNoPay(const QString& choice);
  void touchNoPayCustom();
  void applyOpenedRange(std::optional<QDateTime> from, std::optional<QDateTime> to);
  void pickCreatedBy(const std::optional<QString>& userId);
  void pickGroup(const std::optional<QString>& id, const std::optional<QString>& name);
  void pickDueBucket(const QString& bucket);
  void applyDueRange(std::optional<QDateTime> from, std::optional<QDateTime> to);
  void applyDueSheet(const QString& bucket, std::optional<QDateTime> from, std::optional<QDateTime> to);
  void pickCalls(std::optional<QDateTime> through, std::optional<bool> hideLate = std::nullopt);
  void clearDueAll();
  void applyRec(const QString& choice, std::optional<QDateTime> from, std::optional<QDateTime> to);
  void applySale(const QString& choice, std::optional<QDateTime> from, std::optional<QDateTime> to);
  void applyDisc(const QString& choice, std::optional<QDateTime> from, std::optional<QDateTime> to);
  void clearRec();
  void clearSale();
  void clearDisc();
  void bothMoneyOff();
  void recExclusive();
  void saleExclusive();
  void discExclusive();
  void otherFiltersOff();
  void clearAll();

  KhataFilterSnap snapshot() const;
  void restore(const KhataFilterSnap& snap);
  QStringList displacedSince(const KhataFilterSnap& snap, const QString& except) const;

 private:
  static bool reportActive(const QString& choice, const std::optional<QDateTime>& from,
                           const std::optional<QDateTime>& to);
  QString textOf(BoundText* f) const { return f ? f->text() : QString(); }
  void setTextOf(BoundText* f, const QString& text) {
    if (f) f->setText(text);
  }
  void putAsideHideSettled();
  void restoreHideSettled();
  void resetCallOptions();

  KhataFilterFields fields_;
  QDateTime today_;
};

}  // namespace qirvane
