#pragma once
// The strip on the entry screens that names a document and offers it as a PDF, as page
// images (only where pages can be rendered) and, optionally, to customise it.
#include <QWidget>

#include <functional>

class QToolButton;

namespace qirvane {
class Strings;

struct DocFormatBarStyle {
  int radius = 18;
  int marginLeft = 14;
  int margin = 9;
  qreal titleSize = 15.5;
  int buttonWidth = 50;
  int buttonHeight = 48;
  int buttonRadius = 14;
  int iconSize = 23;
  int gapAfterTitle = 8;
  int gapBetweenButtons = 7;
};

class DocFormatBar : public QWidget {
  Q_OBJECT
 public:
  DocFormatBar(QString title, const Strings& strings, std::function<void()> onPdf, std::function<void()> onImage,
               std::function<void()> onCustomize = {}, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  bool imageButtonShown() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QToolButton* makeButton(const QString& icon, const QString& tip, std::function<void()> action);
  void arrange();
  void recolour();
  QString title_;
  DocFormatBarStyle style_;
  QToolButton* pdf_ = nullptr;
  QToolButton* image_ = nullptr;
  QToolButton* customize_ = nullptr;
};

}  // namespace qirvane
