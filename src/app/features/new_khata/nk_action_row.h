#pragma once
// A tappable row of the khata form: a bordered rounded box across the width holding an
// icon, a bold one-line title (cut with "…" when the row is narrow) over a muted subtitle,
// and a chevron at its end. A primary row is tinted with the accent colour.
#include <QPushButton>
#include <QString>

class QLabel;
class QToolButton;

namespace qirvane {

class NkActionRow : public QPushButton {
 public:
  // The title and subtitle labels are named objectName + "Title" and + "Sub".
  NkActionRow(const QString& objectName, QWidget* parent);
  void set(const QString& icon, const QString& title, const QString& subtitle, bool primary = false);
  bool primary() const { return primary_; }
  // A button at the row's end in place of the chevron (a guarantor's remove cross).
  QToolButton* trailingButton(const QString& objectName);
  // As tall as its two lines need (never under kMinHeight); as narrow as its marks allow.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  static constexpr int kRadius = 14;
  static constexpr int kIcon = 22;
  static constexpr int kMinHeight = 56;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void fit();
  void paintMarks();
  QLabel* icon_;
  QLabel* title_;
  QLabel* sub_;
  QLabel* chevron_;
  QToolButton* trailing_ = nullptr;
  QString iconName_, fullTitle_, fullSub_;
  bool primary_ = false;
};

}  // namespace qirvane
