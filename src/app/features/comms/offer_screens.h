/*
 * Declares the offer list and the offer form, two Screen subclasses that start their longer work
 * as coroutines. Public calls such as notify, pickDay and save stand beside private static tasks
 * that take the screen as a QPointer, so a task can notice after a suspension that its screen is
 * gone. The form keeps the product, days and audience as plain members beside its widgets, and
 * getters expose both.
 */
#pragma once
// "/offers": every offer of the business, newest first, with notifying customers of
// one; "/offer/new" and "/offer/:id/edit": the offer form (title, discount, product,
// dates, the active switch and an optional notification to all customers or groups).
#include <QDate>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "db/tables/offers.h"
#include "db/tables/tags.h"
#include "features/common/comms/comms_kit.h"
#include "features/common/kit/watched_list_model.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QScrollArea;

namespace qirvane {

class ChipFlow;
class ProviderContainer;

// The tooltip over a point of an offer's row: "Notify customers" on the trailing
// campaign mark (shown only to those who manage offers), else none.
QString offerRowTip(const QRect& row, const QPoint& pos, bool manage);

class OffersScreen : public Screen {
  Q_OBJECT
 public:
  explicit OffersScreen(ProviderContainer& container, QWidget* parent = nullptr);

  // Returned by value, so the caller's list does not follow later changes of the model.
  QList<db::Offer> shownOffers() const { return model_->rows(); }
  QPushButton* addButton() const { return add_; }
  QLabel* emptyLabel() const { return empty_; }
  QListView* list() const { return list_; }
  bool canManage() const;
  // The first read of the list has come back from its worker.
  bool listRead() const { return listRead_; }
  void notify(const QString& offerId);
  void edit(const QString& offerId);

 protected:
  void render() override;

 private:
  // Takes the offer by value: the coroutine owns its copy, which stays valid while the list
  // changes during a suspension. As a static function it has no raw this that could dangle.
  static QCoro::Task<> notifyTask(QPointer<OffersScreen> self, db::Offer offer);

  // Turns null when the container is destroyed, so it has to be tested before use, above all after
  // a co_await.
  QPointer<ProviderContainer> container_;
  std::optional<QString> biz_;
  bool loaded_ = false;
  // Tells a list that is really empty from one that has not been read yet.
  bool listRead_ = false;
  QPoint pressAt_;
  CommsPage page_;
  QWidget* body_;
  QLabel* empty_;
  QListView* list_;
  WatchedListModel<db::Offer>* model_;
  QPushButton* add_;
};

class OfferFormScreen : public Screen {
  Q_OBJECT
 public:
  // An id opens that offer for editing; nullopt means a new offer. editing() tests nothing else.
  OfferFormScreen(ProviderContainer& container, std::optional<QString> offerId, QWidget* parent = nullptr);

  bool allowed() const;
  bool editing() const { return offerId_.has_value(); }
  bool loaded() const { return loaded_; }
  bool missing() const { return missing_; }
  bool saving() const { return saving_; }
  QLineEdit* titleField() const { return title_; }
  QLineEdit* discountField() const { return discount_; }
  QPushButton* productButton() const { return product_; }
  QPushButton* clearProductButton() const { return clearProduct_; }
  QPushButton* startButton() const { return start_; }
  QPushButton* endButton() const { return end_; }
  QCheckBox* activeSwitch() const { return active_; }
  QCheckBox* notifySwitch() const { return notify_; }
  QPushButton* saveButton() const { return save_; }
  QLabel* stateLabel() const { return state_; }
  const std::optional<QString>& productId() const { return productId_; }
  const std::optional<QDate>& startDay() const { return startDay_; }
  const std::optional<QDate>& endDay() const { return endDay_; }
  bool allCustomers() const { return allCustomers_; }
  const QStringList& chosenGroups() const { return groups_; }

  // nullopt is a valid argument here and in the setters for the end day and the product: it leaves
  // the value unset.
  void setStartDay(std::optional<QDate> day);
  void setEndDay(std::optional<QDate> day);
  void setProduct(std::optional<QString> id, std::optional<QString> name);
  void setAllCustomers(bool all);
  void toggleGroup(const QString& tagId);
  void pickDay(bool end);
  void pickProduct();
  void save();

 protected:
  void render() override;

 private:
  static QCoro::Task<> saveTask(QPointer<OfferFormScreen> self);
  static QCoro::Task<> pickDayTask(QPointer<OfferFormScreen> self, bool end);
  static QCoro::Task<> pickProductTask(QPointer<OfferFormScreen> self);
  void load();
  void rebuildGroups();

  QPointer<ProviderContainer> container_;
  std::optional<QString> offerId_;
  // Kept apart from offerId_: editing() looks at that one alone, so filling this does not turn a
  // new form into an edit form.
  std::optional<QString> createdId_;  // the new offer once stored by this form
  std::optional<QString> biz_;
  bool loaded_ = false;
  bool missing_ = false;
  bool saving_ = false;
  std::optional<QString> productId_;
  std::optional<QString> productName_;
  std::optional<QDate> startDay_;
  std::optional<QDate> endDay_;
  // A fresh form addresses all customers, with no group chosen in groups_.
  bool allCustomers_ = true;
  QStringList groups_;
  QList<db::Tag> tags_;
  std::shared_ptr<Watch<QList<db::Tag>>> tagWatch_;

  CommsPage page_;
  // The widget pointers from here on have no default value: nothing may read them before the
  // constructor has set them.
  QScrollArea* scroll_;
  QLabel* state_;
  QLabel* titleLabel_;
  QLineEdit* title_;
  QLabel* discountLabel_;
  QLineEdit* discount_;
  QPushButton* product_;
  QPushButton* clearProduct_;
  QPushButton* start_;
  QPushButton* end_;
  QCheckBox* active_;
  QCheckBox* notify_;
  QWidget* audience_;
  QPushButton* allButton_;
  QPushButton* groupButton_;
  ChipFlow* groupChips_;
  QLabel* noGroups_;
  QPushButton* save_;
};

void registerOfferScreens(ProviderContainer& container);

}  // namespace qirvane
