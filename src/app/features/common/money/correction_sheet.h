#pragma once
#include <QDateTime>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/l10n/strings.h"

class QLabel;
class QPushButton;

namespace qirvane {

class AutoDirectionField;
class AutoField;
class AutoText;

// The two sides of a balance, named for the kind of account ("Advance" / "To pay",
// "Will give" / "Will get").
struct DirectionLabels {
  QString negativeLabel;
  QString positiveLabel;
  // The two labels as another language reads them, when the opener knows their texts
  // (words alike in English may stand for two texts that read otherwise); without it an
  // open sheet reads each label back through the text table.
  std::function<DirectionLabels(const Strings&)> readIn;
};

// The labels of two fields of the text table, read again in each new language.
DirectionLabels directionLabels(Txt negative, Txt positive);
// The labels of two keyed texts (with their English stand-ins), read again likewise.
DirectionLabels keyedDirectionLabels(const char* negativeKey, const char* negativeEnglish, const char* positiveKey,
                                     const char* positiveEnglish);

// What the user typed into the correction sheet: the balance it should have (signed:
// above 0 on the positive side), when, and why.
struct CorrectionResult {
  std::optional<QString> note;
  qint64 targetPaisa = 0;
  QDateTime when;
  bool operator==(const CorrectionResult&) const = default;
};

// The colour of every correction figure, border and icon (the brand colour).
QColor correctionInk();
QString correctionTitle(const Strings& strings);
QString correctionNoMoney(const Strings& strings);
// formatPaisa(0) for 0, else the absolute amount, " · " and the label of its side.
QString correctionSigned(qint64 paisa, const QString& currency, const DirectionLabels& labels);

// Writes the typed result from inside the sheet: true closes it, false keeps it open
// with what was typed (the write has already said why).
using CorrectionCommit = std::function<bool(QWidget* sheet, const CorrectionResult& result)>;

// The form in which the user types the right balance. Without a commit it writes
// nothing: "Save" closes it with the result.
class CorrectBalanceSheet : public QWidget {
  Q_OBJECT
 public:
  struct Input {
    QString currency;
    qint64 currentPaisa = 0;
    DirectionLabels labels;
    std::optional<QDateTime> date;
    std::optional<QString> note;
    QString subtitle;
    QString title;
    CorrectionCommit commit;
  };
  CorrectBalanceSheet(Input input, const Strings& strings, QWidget* parent = nullptr);

  bool positive() const { return positive_; }
  QDateTime chosenDate() const { return when_; }
  QString nowText() const;
  AutoField* amountField() const { return amount_; }
  AutoDirectionField* noteField() const { return note_; }
  // What "Save" closes the sheet with.
  CorrectionResult result() const;
  void flipDirection();
  void setChosenDate(const QDateTime& when);
  void save();
  void pickDate();

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void render();
  void applyColors();
  // The sheet's words in the language of `strings_` (after a change of language).
  void applyTexts(AppLanguage shownIn);
  bool applying_ = false;
  QLabel* title_ = nullptr;
  QLabel* sub_ = nullptr;
  QLabel* nowCaption_ = nullptr;
  QLabel* info_ = nullptr;
  Input in_;
  const Strings* strings_;
  bool positive_ = true;
  QDateTime when_;
  QLabel* nowValue_ = nullptr;
  AutoField* amount_ = nullptr;
  QPushButton* chip_ = nullptr;
  QPushButton* dateRow_ = nullptr;
  AutoDirectionField* note_ = nullptr;
};

// Opens the sheet; completes with what was typed, or nothing when dismissed.
QCoro::Task<std::optional<CorrectionResult>> showCorrectBalanceSheet(QWidget* context, QString currency,
                                                                     qint64 currentPaisa, const Strings& strings,
                                                                     DirectionLabels labels,
                                                                     std::optional<QDateTime> date = {},
                                                                     std::optional<QString> note = {},
                                                                     QString subtitle = {}, QString title = {},
                                                                     CorrectionCommit commit = {});

// The card that explains a stored correction: what the balance was, what it is now,
// the change, the date, the reason, and that no money moved.
class CorrectionFactsCard : public QWidget {
  Q_OBJECT
 public:
  struct Fact {
    QString caption, value;
    bool ink = false;  // drawn in the correction colour
  };
  CorrectionFactsCard(const Strings& strings, QString currency, DirectionLabels labels, std::optional<qint64> wasPaisa,
                      qint64 nowPaisa, std::optional<QDateTime> when, std::optional<QString> note, bool showTitle,
                      QWidget* parent = nullptr);
  QList<Fact> facts() const { return facts_; }
  bool hasTitle() const { return showTitle_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QList<Fact> facts_;
  bool showTitle_;
  QString title_;
  QString info_;
};

// A sheet holding the facts card with its heading.
QCoro::Task<> showCorrectionDetails(QWidget* context, QString currency, qint64 nowPaisa, const Strings& strings,
                                    std::optional<QDateTime> when, DirectionLabels labels,
                                    std::optional<QString> note = {}, std::optional<qint64> wasPaisa = {});

}  // namespace qirvane
