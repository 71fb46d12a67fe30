#pragma once
// "/products/variations": the shop's saved variation kinds with their values: search,
// a new kind, and for each kind its values page, hide or show, delete. Hidden kinds sit
// on a second page reached from the counter in the bar. The kind's page
// (ProductVariationTypeFormScreen) makes a new kind with its first values or edits a
// kind's name and values.
#include <QPointer>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "features/products/variation_library.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class OptionLibraryRepo;
class ProviderContainer;
class WalletAppBar;
class WalletSaveButton;

class ProductVariationsManagerScreen : public Screen {
  Q_OBJECT
 public:
  // `hiddenOnly`: the hidden kinds' page.
  ProductVariationsManagerScreen(ProviderContainer& container, bool hiddenOnly = false, QWidget* parent = nullptr);

  QString title() const;
  QLabel* message() const { return message_; }
  QLineEdit* search() const { return search_; }
  QStringList rowNames() const;  // "name|values" per listed kind
  QToolButton* hiddenDoor() const { return door_; }
  void setHidden(const QString& typeId, bool hidden);
  // A row dropped by its handle: only the visible kinds are numbered again.
  void dropKind(int from, int to);
  QCoro::Task<> remove(db::VariationType type);
  QCoro::Task<> rename(db::VariationType type);

 protected:
  void render() override;

 private:
  bool allowed() const;
  QList<db::VariationType> listed() const;
  void seed();
  void openMenu(const db::VariationType& type);
  void openForm(std::optional<QString> typeId);

  QPointer<ProviderContainer> container_;
  bool hiddenOnly_;
  QString biz_;
  QString query_;
  bool seeded_ = false;
  QList<db::VariationType> types_;
  VariationValuesByType values_;
  std::shared_ptr<OptionLibraryRepo> repo_;  // the watches read through it
  std::shared_ptr<Watch<QList<db::VariationType>>> typesWatch_;
  std::shared_ptr<Watch<VariationValuesByType>> valuesWatch_;
  QString rowsSig_;

  WalletAppBar* bar_ = nullptr;
  QToolButton* door_ = nullptr;
  QLabel* message_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* body_ = nullptr;
  QWidget* searchBox_ = nullptr;
  QLineEdit* search_ = nullptr;
  QLabel* note_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  QLabel* empty_ = nullptr;
  QPushButton* add_ = nullptr;
};

class ProductVariationTypeFormScreen : public Screen {
  Q_OBJECT
 public:
  ProductVariationTypeFormScreen(ProviderContainer& container, std::optional<QString> typeId, QWidget* parent = nullptr);

  QString title() const;
  QLineEdit* name() const { return name_; }
  QLineEdit* valueInput() const { return value_; }
  const QStringList& drafts() const { return drafts_; }
  QStringList shownValues() const;
  void addValue();
  // A value dropped by its handle (existing kinds: written at once).
  void dropValue(int from, int to);
  void save();

 protected:
  void render() override;

 private:
  const db::VariationType* kind() const;

  QPointer<ProviderContainer> container_;
  std::optional<QString> typeId_;
  QString biz_;
  QStringList drafts_;
  bool loaded_ = false;
  bool saving_ = false;
  QList<db::VariationType> types_;
  bool typesLoaded_ = false;
  QList<db::VariationValue> values_;
  std::shared_ptr<OptionLibraryRepo> repo_;  // the watches read through it
  std::shared_ptr<Watch<QList<db::VariationType>>> typesWatch_;
  std::shared_ptr<Watch<QList<db::VariationValue>>> valuesWatch_;
  QString listSig_;

  WalletAppBar* bar_ = nullptr;
  QLabel* message_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QLabel* nameCaption_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLabel* valuesCaption_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  QLineEdit* value_ = nullptr;
  QPushButton* addButton_ = nullptr;
  WalletSaveButton* saveButton_ = nullptr;
};

void registerProductVariationsManagerScreen(ProviderContainer& container);

}  // namespace qirvane
