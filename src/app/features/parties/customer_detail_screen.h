#pragma once
// One party's page: the hero card with the quick actions (app login, reminder,
// chat, WhatsApp), the balance card, "New khata", and the khatas, guarantees and
// details tabs; the menu edits, moves or copies, and trashes the party.
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/db/queries/customer_home_queries.h"
#include "core/db/queries/phase1_queries.h"
#include "core/nav/screen.h"
#include "core/providers/provider_container.h"
#include "core/providers/service_seam.h"
#include "core/util/clock.h"
#include "db/tables/khata_groups.h"
#include "db/tables/khatas.h"
#include "db/tables/parties.h"
#include "db/tables/party_tags.h"
#include "db/tables/tags.h"
#include "features/common/kit/delayed_input.h"
#include "features/parties/customer_detail_logic.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class Strings;

// Moving or copying a customer with their khatas to another business; bound by the
// transfer service. Unbound, the menu offers neither.
struct CustomerTransferSeam : ServiceSeam {
  std::function<void(QString userId, QString fromBusinessId, bool move, QString partyId, QString toBusinessId)> transfer;
  bool bound() const override { return bool(transfer); }
};
extern const SeamProvider<CustomerTransferSeam> customerTransferSeamProvider;
// Binds the seam to CustomerTransferService over the container's database and repositories.
void bindCustomerTransferSeam(ProviderContainer& container);

class CustomerDetailScreen : public Screen {
  Q_OBJECT
 public:
  CustomerDetailScreen(ProviderContainer& container, QString id, std::optional<QString> focusKind,
                       std::optional<QString> openSection, QWidget* parent = nullptr);
  ~CustomerDetailScreen() override;

  int tab() const { return tab_; }
  int effectiveTab() const;
  void setTab(int t);
  bool givenUp() const { return givenUp_; }
  bool hasParty() const { return party_.has_value(); }
  const std::optional<db::Party>& party() const { return party_; }
  bool busy() const { return busy_; }
  void checkAgain();
  QCoro::Task<> remind();
  QCoro::Task<> openMenu();
  QCoro::Task<> statement(bool asPng);
  QCoro::Task<> deleteParty();
  QCoro::Task<> moveOrCopy(bool move);
  QCoro::Task<> openAlertsSheet();
  QCoro::Task<> openAppLoginSheet();
  QCoro::Task<> promptCreateLogin();
  // The customer's pictures ("photo", "cnic_front", "cnic_back"): a tap shows the one
  // stored, offering change and delete with "edit_customer"; with the right and no
  // picture it picks one at once. A delete is asked first.
  QCoro::Task<> openPartyImage(QString slot);
  QCoro::Task<> changePartyImage(QString slot);
  QCoro::Task<> removePartyImage(QString slot);
  // False when the write was refused (the user has been told).
  bool toggleGroup(const QString& tagId, bool add);
  int khataFilter() const { return filter_; }
  void setKhataFilter(int f);
  void onKhataSearch(const QString& text);
  void applyKhataSearch();
  const QString& khataQuery() const { return query_; }

 protected:
  void render() override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void rebuild();
  void rebuildBody();
  QWidget* heroCard(QWidget* parent);
  QWidget* tabsAndBody(QWidget* parent);
  QWidget* khatasTab(QWidget* parent);
  QWidget* guaranteesTab(QWidget* parent);
  QWidget* detailsTab(QWidget* parent);
  QWidget* missingBody(QWidget* parent);
  void startGiveUpTimer();
  QString currency() const;

  QPointer<ProviderContainer> container_;
  QString id_;
  std::optional<QString> focusKind_;
  int tab_ = 0;
  int filter_ = 0;
  QString query_;
  QString searchText_;
  QList<db::Khata> searched_;
  bool searchedDelivered_ = false;
  std::shared_ptr<Watch<QList<db::Khata>>> searchWatch_;
  QPointer<QObject> searchCtx_;
  PartyHiddenTotal hidden_;
  QList<db::KhataGroup> hiddenGroups_;
  std::shared_ptr<Watch<PartyHiddenTotal>> hiddenWatch_;
  std::shared_ptr<Watch<QList<db::KhataGroup>>> hiddenGroupsWatch_;
  QWidget* hiddenNotice(QWidget* parent);
  void watchSearch();
  bool busy_ = false;
  bool givenUp_ = false;
  bool cnicShown_ = false;
  TimerId giveUpTimer_ = 0;
  std::optional<db::Party> party_;
  bool partyDelivered_ = false;
  QList<db::Khata> khatas_;
  QList<GuaranteedKhata> guarantees_;
  bool guaranteesDelivered_ = false;
  std::shared_ptr<Watch<std::optional<db::Party>>> partyWatch_;
  std::shared_ptr<Watch<QList<db::Khata>>> khatasWatch_;
  std::shared_ptr<Watch<QList<GuaranteedKhata>>> guaranteesWatch_;
  std::shared_ptr<Watch<QList<db::PartyTag>>> tagsWatch_;
  std::shared_ptr<Watch<QList<db::Tag>>> groupsWatch_;
  QList<db::Tag> groups_;
  // The hero card sits in a holder that outlives the rebuilt body, so a deep link's
  // highlight plays once and is not restarted by later changes.
  QPointer<QWidget> heroPulse_;
  QPointer<QWidget> heroSlot_;
  QVBoxLayout* layout_ = nullptr;
  QWidget* bar_ = nullptr;
  QToolButton* back_ = nullptr;
  QLabel* barTitle_ = nullptr;
  QToolButton* menu_ = nullptr;
  QWidget* body_ = nullptr;
  bool twoColumns_ = false;
  // The khata search, applied 220 ms after the last key.
  DelayedInput searchWait_{220, [this] { applyKhataSearch(); }};
};

}  // namespace qirvane
