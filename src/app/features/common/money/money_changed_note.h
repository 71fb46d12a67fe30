#pragma once
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/l10n/strings.h"

class QJsonValue;

namespace qirvane {

class AppDb;
class AutoText;
class ProviderContainer;

// The newest edit of a money record that changed its amount.
struct AmountChange {
  qint64 nowPaisa = 0;
  qint64 wasPaisa = 0;
  QDateTime when;
  bool operator==(const AmountChange&) const = default;
};

// The amount held in an edit-log snapshot: "amount_paisa", else "total_paisa"
// (a fractional number truncated toward zero); nullopt for blank or unreadable text,
// a non-object, or neither key holding a number.
std::optional<qint64> amountOfEditJson(const std::optional<QString>& json);

// Looks through the 12 newest "edit" rows of the record in the edit log for the
// newest one whose amount before and after are both known and differ.
std::optional<AmountChange> findLastAmountChange(AppDb& db, const QString& rowId, const QString& table);
QCoro::Task<std::optional<AmountChange>> lastAmountChange(AppDb& db, QString rowId, QString table);

struct MoneyChangedNoteStyle {
  int topGap = 10;
  int radius = 14;
  int padding = 12;
  int iconSize = 17;
  int iconGap = 10;
  qreal titleSize = 13;
  int titleWeight = 800;
  int lineGap = 3;
  qreal diffSize = 12.5;
};

// The note under a money record that tells that its amount was edited: when, from
// what to what, and (through a single account) how much money that moved. Shows
// nothing for no change.
class MoneyChangedNote : public QWidget {
  Q_OBJECT
 public:
  MoneyChangedNote(std::optional<AmountChange> change, const Strings& strings, QString currency, bool singleAccount,
                   QWidget* parent = nullptr);
  static MoneyChangedNoteStyle& style();
  QString titleText() const;
  QString diffText() const;
  bool isEmpty() const { return !change_.has_value(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::optional<AmountChange> change_;
  QWidget* box_ = nullptr;
  AutoText* title_ = nullptr;
  AutoText* diff_ = nullptr;
};

// Reads the record's last amount change when built and shows its note once found.
class MoneyChangedNoteFor : public QWidget {
  Q_OBJECT
 public:
  MoneyChangedNoteFor(ProviderContainer& container, QString table, QString rowId, const Strings& strings,
                      QString currency, bool singleAccount, QWidget* parent = nullptr);
  // Runs the lookup again (a screen's rebuild).
  void reload();
  MoneyChangedNote* note() const { return note_; }

 private:
  static QCoro::Task<> load(QPointer<MoneyChangedNoteFor> self, QCoro::Task<std::optional<AmountChange>> task,
                            int generation);
  void show(std::optional<AmountChange> change);
  ProviderContainer* container_;
  QString table_, rowId_;
  const Strings* strings_;
  QString currency_;
  bool singleAccount_;
  MoneyChangedNote* note_ = nullptr;
  int generation_ = 0;
};

}  // namespace qirvane
