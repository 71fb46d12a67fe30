#pragma once
// The sheets that settle a khata: a discount on a running khata, and closing it as
// paid, with a discount or as a loss; and reopening a closed one. Each write is one
// action that re-reads the balance and refuses a balance other than the one shown.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qirvane {

class ProviderContainer;

class KhataDiscountSheet : public QWidget {
  Q_OBJECT
 public:
  KhataDiscountSheet(ProviderContainer& container, QString khataId, qint64 owedPaisa, QString currency,
                     QWidget* opener, QWidget* parent = nullptr);
  qint64 owed() const { return owed_; }
  bool saved() const { return saved_; }
  // The button.
  void save();

 private:
  void render();
  void finish(bool closeSheet);

  QPointer<ProviderContainer> container_;
  QString khataId_;
  qint64 owed_;
  QString currency_;
  QPointer<QWidget> opener_;
  bool saved_ = false;
  QLabel* title_;
  QLabel* body_;
  QLabel* owedLine_;
  QLineEdit* amount_;
  QLabel* error_;
  QLineEdit* note_;
  QPushButton* button_;
};

class CloseKhataSheet : public QWidget {
  Q_OBJECT
 public:
  enum class Choice { none, dead, discount };
  CloseKhataSheet(ProviderContainer& container, QString khataId, QString partyName, qint64 balancePaisa,
                  QString currency, QWidget* opener, QWidget* parent = nullptr);
  qint64 balance() const { return balance_; }
  bool closed() const { return closed_; }
  void choose(Choice c);
  // The button (or the "Fully paid" card at a zero balance).
  void run();

 private:
  void render();

  QPointer<ProviderContainer> container_;
  QString khataId_;
  QString partyName_;
  qint64 balance_;
  QString currency_;
  QPointer<QWidget> opener_;
  Choice choice_ = Choice::none;
  bool closed_ = false;
  QLabel* title_;
  QLabel* line_;
  QPushButton* dead_;
  QPushButton* early_;
  QPushButton* paid_;
  QLineEdit* received_;
  QLabel* discountLine_;
  QLabel* message_;
  QPushButton* button_;
};

// Open the sheets; true when a discount was written / the khata was closed.
QCoro::Task<bool> showKhataDiscountSheet(QWidget* context, ProviderContainer& container, QString khataId);
QCoro::Task<bool> showCloseKhataSheet(QWidget* context, ProviderContainer& container, QString khataId);
// Asks, then reopens; tells the user how it went. True when reopened.
QCoro::Task<bool> reopenKhataAsked(QWidget* context, ProviderContainer& container, QString khataId);

}  // namespace qirvane
