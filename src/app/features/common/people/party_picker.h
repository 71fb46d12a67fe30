#pragma once
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/providers/provider_container.h"
#include "db/tables/parties.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace qirvane {

class AppDb;
template <typename Row>
class WatchedListModel;
struct PartyListItem;

// The party kind a picker's "Create new" makes: a guarantor in a guarantor picker,
// a supplier in a supplier picker, a customer otherwise.
QString partyKindToCreate(const QString& pickerKind);
// The label of a sort key of the party lists.
QString partySortLabel(const QString& key);

// The sheet that chooses one party, or several customers, of a business: search,
// four sort orders, a hide-settled switch and, in single choice, "Create new".
class RichPartyPicker : public QWidget {
  Q_OBJECT
 public:
  struct Settings {
    QString businessId;
    QString kind = QStringLiteral("customer");
    bool multiple = false;
    QStringList initiallyPicked;
    QSet<QString> excludedIds;
    bool createAllowed = true;
  };
  RichPartyPicker(ProviderContainer& container, Settings settings, QWidget* parent = nullptr);
  ~RichPartyPicker() override;

  QString title() const;
  // 85 % of the window's height: the list has room from the start.
  QSize sizeHint() const override;
  const QString& sortKey() const { return sort_; }
  void setSortKey(const QString& key);
  void setHideSettled(bool on);
  void setSearch(const QString& text);
  // The ids shown, in order (after the exclusion).
  QStringList shownIds() const;
  bool showsCreateRow() const;
  bool showsEmptyText() const;
  // The currency the amounts are shown in: the shop's, followed while the picker is open.
  const QString& currency() const { return currency_; }
  const QStringList& picked() const { return picked_; }
  void toggle(const QString& partyId);
  // Choosing a row: single choice closes with the party's id; multiple toggles it.
  void choose(const QString& partyId);
  void save();
  void pickSort();
  void createNew();

 private:
  void requery();
  void render();
  // Takes the user's rights and member filter as they are now.
  void applyRights();
  QString businessCurrency() const;
  void followCurrency();
  void closeWith(QVariant value);
  friend QCoro::Task<> createPartyFromPicker(QPointer<RichPartyPicker> picker);

  // The boot may close while the picker is open (a sign-out): what runs after that reads nothing.
  QPointer<ProviderContainer> container_;
  Settings settings_;
  QString search_;
  QString sort_ = QStringLiteral("recent");
  bool hideSettled_ = false;
  QStringList picked_;
  QString currency_ = QStringLiteral("PKR");
  QLabel* title_ = nullptr;
  QLineEdit* field_ = nullptr;
  QPushButton* sortChip_ = nullptr;
  QPushButton* settledChip_ = nullptr;
  QPushButton* createRow_ = nullptr;
  QListView* list_ = nullptr;
  QLabel* empty_ = nullptr;
  QPushButton* saveButton_ = nullptr;
  WatchedListModel<PartyListItem>* model_ = nullptr;
  bool gotResult_ = false;
  std::optional<QString> assigned_;
};

// One party of a business, or none when dismissed.
QCoro::Task<std::optional<db::Party>> showRichPartyPickerSingle(QWidget* context, ProviderContainer& container,
                                                                QString businessId, QString kind,
                                                                QSet<QString> excludeIds = {});
QCoro::Task<std::optional<db::Party>> showPartyPicker(QWidget* context, ProviderContainer& container, QString businessId,
                                                      QString kind, QSet<QString> excludeIds = {});
// Several customers: the picked ids on "Save", none when dismissed.
QCoro::Task<std::optional<QStringList>> showRichPartyPickerMulti(QWidget* context, ProviderContainer& container,
                                                                 QString businessId, QStringList picked);

}  // namespace qirvane
