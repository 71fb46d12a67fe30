#pragma once
// The khatas the signed-in user stands guarantor for, across every shop on the device,
// and the guarantor's read-only view of one of them.
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "core/db/queries/phase1_queries.h"
#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "core/providers/provider_container.h"
#include "db/tables/businesses.h"
#include "db/tables/entries.h"
#include "db/tables/khatas.h"
#include "db/tables/parties.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qirvane {

class WalletAppBar;

// Rows kept: a settled khata goes only when its known shop hides settled guarantees.
QList<KhataIGuarantee> keptGuarantees(const QList<KhataIGuarantee>& rows, const QSet<QString>& settledHiddenBusinessIds);
// The distinct currencies of the rows' shops ("PKR" for an unknown one), ascending.
QStringList guaranteeCurrencies(const QList<KhataIGuarantee>& rows);
// The late chip's text or the next due date's, or empty.
QString guaranteeChipText(qint64 overduePaisa, const std::optional<QDateTime>& nextDue, const QString& currency);

class GuaranteesList : public QWidget {
  Q_OBJECT
 public:
  GuaranteesList(ProviderContainer& container, QString greetingName = {}, QWidget* parent = nullptr);
  const QList<KhataIGuarantee>& kept() const { return kept_; }
  bool showsEmpty() const;
  QStringList summaryCurrencies() const { return currencies_; }
  void open(const QString& khataId);

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void rebuild();

  QPointer<ProviderContainer> container_;
  QString greeting_;
  std::shared_ptr<Watch<QList<KhataIGuarantee>>> watch_;
  bool answered_ = false;
  QList<KhataIGuarantee> rows_;
  QList<KhataIGuarantee> kept_;
  QSet<QString> hiddenKeysFollowed_;  // the shops whose hidden keys redraw the list
  QStringList currencies_;
  QScrollArea* scroll_;
  QVBoxLayout* column_;
  QWidget* emptyHost_;
  QLabel* empty_;
};

class GuaranteesTabScreen : public Screen {
  Q_OBJECT
 public:
  GuaranteesTabScreen(ProviderContainer& container, QWidget* parent = nullptr);
  GuaranteesList* list() const { return list_; }
  // Runs a sync, the desktop's stand-in for pulling the list down.
  QPushButton* refreshButton() const { return refresh_; }

 protected:
  void render() override;

 private:
  WalletAppBar* bar_;
  QPushButton* refresh_;
  GuaranteesList* list_;
};

class GuarantorKhataDetailScreen : public Screen {
  Q_OBJECT
 public:
  GuarantorKhataDetailScreen(ProviderContainer& container, QString khataId, QWidget* parent = nullptr);
  QString titleText() const;
  bool loading() const;
  bool refused() const;
  // The call and chat links of the contact card (empty when there is none).
  QUrl callLink() const;
  QUrl chatLink() const;
  QWidget* body() const { return body_; }

 protected:
  void render() override;

 private:
  QSet<QString> hiddenKeys(bool* loading) const;

  QPointer<ProviderContainer> container_;
  QString khataId_;
  std::shared_ptr<Watch<std::optional<db::Khata>>> khataWatch_;
  std::shared_ptr<Watch<std::optional<db::Business>>> bizWatch_;
  std::shared_ptr<Watch<std::optional<db::Party>>> partyWatch_;
  std::shared_ptr<Watch<KhataTotals>> totalsWatch_;
  std::shared_ptr<Watch<QList<KhataFieldEntry>>> fieldsWatch_;
  std::shared_ptr<Watch<QList<db::Entry>>> entriesWatch_;
  QString watchedBiz_, watchedParty_;
  struct State {
    std::optional<db::Khata> khata;
    std::optional<db::Business> business;
    std::optional<db::Party> debtor;
    KhataTotals totals;
    QList<KhataFieldEntry> fields;
    bool entriesAnswered = false;
    QList<db::Entry> entries;
  } state_;
  QString phone_;
  QString whatsApp_;
  WalletAppBar* bar_;
  QLabel* message_;
  QWidget* spinner_;  // the turning ring while the khata or the shop's hidden keys load
  QScrollArea* scroll_;
  QWidget* body_;
  QVBoxLayout* column_;
};

void registerGuaranteeScreens(ProviderContainer& container);

}  // namespace qirvane
