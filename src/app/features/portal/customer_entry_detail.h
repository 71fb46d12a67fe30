#pragma once
// The sheet a customer opens from an entry of their ledger: the entry, and the
// dispute of it (report once; the shop's answer shows when it comes).
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "db/tables/disputes.h"
#include "db/tables/entries.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace qirvane {

class DocFormatBar;
class NavResultSlot;
class ProviderContainer;

class CustomerEntryDetail : public QWidget {
  Q_OBJECT
 public:
  CustomerEntryDetail(ProviderContainer& container, QString currency, QString entryId, QWidget* parent = nullptr);

  bool formOpen() const { return formOpen_; }
  bool busy() const { return busy_; }
  QPlainTextEdit* reasonField() const { return reason_; }
  QPushButton* reportButton() const { return report_; }
  QPushButton* submitButton() const { return submit_; }
  QLabel* disputeBox() const { return disputeText_; }
  QLabel* amountLabel() const { return amount_; }
  QLabel* kindLabel() const { return kind_; }
  // The receipt's or invoice's bar; none for a settled entry or an entry not shown.
  DocFormatBar* docBar() const { return docBar_; }
  QString docTitle() const { return docTitle_; }
  QPushButton* screenshotButton() const { return shot_; }
  std::optional<QString> stagedScreenshot() const { return shotKey_; }
  // Keeps the key of a staged screenshot (a later pick replaces it).
  void setStagedScreenshot(const QString& key);
  // The receipt or invoice of the entry, as a PDF or as page images.
  static QCoro::Task<> shareDocument(QPointer<CustomerEntryDetail> self, bool asPng);
  static QCoro::Task<> pickScreenshot(QPointer<CustomerEntryDetail> self);
  void openForm();
  // Writes the dispute (a blank reason does nothing); true when one was written.
  bool submit();

 protected:
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void render();
  std::optional<db::Entry> readEntry() const;
  // The photo and the document bar, as the entry now read asks for them.
  void placeEntryParts();

  QPointer<ProviderContainer> container_;
  QString currency_;
  QString entryId_;
  std::optional<db::Entry> entry_;
  std::optional<db::Dispute> dispute_;
  std::shared_ptr<Watch<std::optional<db::Dispute>>> disputeWatch_;
  std::shared_ptr<Watch<std::optional<db::Entry>>> entryWatch_;
  bool formOpen_ = false;
  bool busy_ = false;
  bool picking_ = false;
  std::optional<QString> shotKey_;

  QLabel* title_;
  QLabel* amount_;
  QLabel* kind_;
  QLabel* note_;
  QWidget* photo_ = nullptr;
  QString photoKey_;
  DocFormatBar* docBar_ = nullptr;
  QString docTitle_;
  QWidget* disputeBox_;
  QLabel* disputeIcon_;
  QLabel* disputeText_;
  QPushButton* report_;
  QWidget* form_;
  QLabel* reasonLabel_;
  QPlainTextEdit* reason_;
  QLabel* shotCheck_;
  QPushButton* shot_;
  QPushButton* submit_;
};

// Opens the sheet; completes when it closes.
std::shared_ptr<NavResultSlot> showCustomerEntryDetail(QWidget* context, ProviderContainer& container, const QString& currency,
                                                       const QString& entryId);

}  // namespace qirvane
