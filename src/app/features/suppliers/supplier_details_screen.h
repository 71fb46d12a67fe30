#pragma once
// "/supplier/:id/details": the contact and identity details saved on a supplier, with
// one tap to call, message on WhatsApp or e-mail, and the way to the party form.
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "core/l10n/strings.h"
#include "core/nav/screen.h"
#include "db/tables/parties.h"
#include "db/tables/party_phones.h"

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;
class WalletAppBar;

struct SupplierDetailRow {
  enum class Action { none, call, whatsApp, email };
  QString key;
  QString label;
  QString icon;
  QString value;
  Action action = Action::none;
};
// The rows in order; a value of only spaces leaves its row out (phones stay, one each).
QList<SupplierDetailRow> supplierDetailRows(const Strings& s, const db::Party& party, const QList<db::PartyPhone>& phones);

// What the page shows of its party, read together.
struct SupplierDetailsRead {
  std::optional<db::Party> party;
  QList<db::PartyPhone> phones;
  friend bool operator==(const SupplierDetailsRead&, const SupplierDetailsRead&) = default;
};

class SupplierDetailsScreen : public Screen {
  Q_OBJECT
 public:
  SupplierDetailsScreen(ProviderContainer& container, QString partyId, QWidget* parent = nullptr);
  ~SupplierDetailsScreen() override;
  const QList<SupplierDetailRow>& rows() const { return rows_; }

 protected:
  void render() override;

 private:
  void act(const SupplierDetailRow& row);

  QPointer<ProviderContainer> container_;
  QString partyId_;
  std::optional<db::Party> party_;
  bool partyRead_ = false;
  QList<db::PartyPhone> phones_;
  QList<SupplierDetailRow> rows_;
  QString shownKey_;
  std::shared_ptr<Watch<SupplierDetailsRead>> partyWatch_;

  WalletAppBar* bar_;
  QToolButton* edit_;
  QWidget* body_;
  QVBoxLayout* list_;
  QLabel* message_;
};

void registerSupplierDetailsScreen(ProviderContainer& container);

}  // namespace qirvane
