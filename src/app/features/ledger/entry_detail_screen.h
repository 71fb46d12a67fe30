#pragma once
// One entry of a khata, live: its amount and kind, date, accounts, note, who added it,
// its private note, the products it sold, its edit history, a receipt or invoice as
// PDF or PNG, and Edit / Delete as far as the khata's state and the rights allow.
#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "db/tables/edit_logs.h"
#include "db/tables/entries.h"
#include "db/tables/entry_private_notes.h"
#include "db/tables/khatas.h"
#include "db/tables/wallet_transactions.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;
class Strings;

// One line of the edit history: "05/03/2025 · From Rs 1,000 → To Rs 1,200", plus
// " · Gave → Received" when the side changed.
QString describeEntryEdit(const db::EditLog& log, const Strings& s, const QString& currency);

// The kind of an entry as its detail names it.
QString entryKindLabel(const db::Entry& e, const Strings& s, bool closed, bool principal, bool advance);

class EntryDetailScreen : public Screen {
  Q_OBJECT
 public:
  EntryDetailScreen(ProviderContainer& container, QString entryId, QWidget* parent = nullptr);
  ~EntryDetailScreen() override;

  bool editAllowed() const { return editAllowed_; }
  bool deleteAllowed() const { return deleteAllowed_; }
  bool deleting() const { return deleting_; }
  bool isDeletedPage() const { return deletedPage_; }
  QString amountText() const;
  QString kindText() const;
  QStringList rowTexts() const;   // "label: value" of the rows card
  QStringList historyLines() const;

  void edit();
  void remove();

 protected:
  void render() override;

 private:
  static QCoro::Task<> runDelete(QPointer<EntryDetailScreen> self, db::Entry entry);
  static QCoro::Task<> runGenerate(QPointer<EntryDetailScreen> self, db::Entry entry, bool asPng);
  void clearBody();
  QString currency() const;

  QPointer<ProviderContainer> container_;
  QString entryId_;
  std::shared_ptr<Watch<std::optional<db::Entry>>> entryWatch_;
  std::shared_ptr<Watch<std::optional<db::Khata>>> khataWatch_;
  std::shared_ptr<Watch<QList<db::WalletTransaction>>> legsWatch_;
  std::shared_ptr<Watch<QList<db::EditLog>>> logsWatch_;
  std::shared_ptr<Watch<std::optional<db::EntryPrivateNote>>> noteWatch_;  // while the right holds
  std::optional<db::Entry> entry_;
  std::optional<db::Khata> khata_;
  QList<db::WalletTransaction> legs_;
  QList<db::EditLog> logs_;
  bool delivered_ = false;
  std::optional<QString> principalId_;  // read once
  qint64 markup_ = 0;
  bool extrasRead_ = false;
  bool deleting_ = false;
  bool editAllowed_ = false;
  bool deleteAllowed_ = false;
  bool deletedPage_ = false;

  QLabel* title_;
  QPushButton* back_;
  QWidget* body_;
  QVBoxLayout* bodyLayout_;
  QWidget* bottom_;
  QPushButton* delete_;
  QPushButton* edit_;
  QLabel* amount_ = nullptr;
  QLabel* kind_ = nullptr;
  QStringList rows_;
  QStringList history_;
};

}  // namespace qirvane
