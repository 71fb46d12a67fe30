#pragma once
// A small card on the products board that offers a shop still grouping products by a
// free-text category to turn each category into a folder with one tap. Shown only to
// users who may edit products, only while the business has no folder and some unfiled
// product carries a category, and only until the user says no thanks.
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;

namespace qirvane {

class ChipFlow;
class ProviderContainer;

class ProductFolderConvertBanner : public QWidget {
  Q_OBJECT
 public:
  ProductFolderConvertBanner(ProviderContainer& container, QString businessId, QWidget* parent = nullptr);

  // Whether the card is drawn, and the categories it offers.
  bool offered() const;
  const QStringList& categories() const { return categories_; }
  const QSet<QString>& busy() const { return busy_; }
  QString titleText() const;
  void convert(const QString& category);
  void dismiss();

 signals:
  void offeredChanged(bool offered);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void refresh();

  QPointer<ProviderContainer> container_;
  QString biz_;
  bool mayEdit_ = false;
  std::optional<bool> dismissed_;
  std::optional<int> folderCount_;
  QStringList categories_;
  QSet<QString> busy_;
  bool wasOffered_ = false;

  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QToolButton* close_ = nullptr;
  QLabel* sub_ = nullptr;
  ChipFlow* chips_ = nullptr;
};

}  // namespace qirvane
