#pragma once
// What the supplier bill and payment forms share: the row that shows and changes whom
// the form is for, choosing and staging a photo, the reference a save stores, and the
// photo row (add, show, remove).
#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace qirvane {

class ProviderContainer;

// Lets the user choose one picture (and edit it when an editor is bound), stages it for
// upload in the background and answers its final key; none when a step is abandoned,
// the picture cannot be read, nothing can stage it or the form went away.
QCoro::Task<std::optional<QString>> pickSupplierPhoto(QPointer<QWidget> context, QPointer<ProviderContainer> container, QString businessId);
// The reference a save stores: a staged key is final already, so the trimmed text, or
// none for an empty one.
std::optional<QString> resolveSupplierPhoto(const std::optional<QString>& photo);

// A text field's leading mark: `icon` in the muted colour of the current theme; called
// again on each render it only redraws the one mark.
void supplierFieldMark(QLineEdit* field, const QString& icon);

// Whom a bill or payment is for: a delivery truck and the supplier's name, or a shop
// front and the muted "From the bazaar — no supplier" when the name is none or blank;
// a chevron at the end. A click, Space or Enter runs the tap; without one (a form that
// is saving) the row is inert. text() is the shown text.
class SupplierPickRow : public QAbstractButton {
  Q_OBJECT
 public:
  explicit SupplierPickRow(QWidget* parent = nullptr);
  void setSupplier(const std::optional<QString>& name);
  void setOnTap(std::function<void()> onTap);
  bool bazaar() const { return bazaar_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  std::function<void()> onTap_;
  bool bazaar_ = true;
};

// Without a photo an outlined button with the label that picks one; with a photo its
// thumbnail, "Photo added" and a button that clears it.
class SupplierPhotoRow : public QWidget {
  Q_OBJECT
 public:
  SupplierPhotoRow(ProviderContainer& container, const QString& namePrefix, QWidget* parent = nullptr);
  // label: the add button's text; added: the caption beside a photo.
  void setValues(const QString& label, const QString& added, const std::optional<QString>& photo, bool enabled);
  void onPick(std::function<void()> f) { pick_ = std::move(f); }
  void onClear(std::function<void()> f) { clear_ = std::move(f); }
  QPushButton* addButton() const { return add_; }
  QToolButton* removeButton() const { return remove_; }
  QLabel* caption() const { return caption_; }

 private:
  QPointer<ProviderContainer> container_;
  std::optional<QString> shown_;
  std::function<void()> pick_;
  std::function<void()> clear_;
  QPushButton* add_;
  QWidget* filled_;
  QWidget* thumbHost_;
  QWidget* thumb_ = nullptr;
  QLabel* caption_;
  QToolButton* remove_;
};

}  // namespace qirvane
