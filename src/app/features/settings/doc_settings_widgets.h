#pragma once
// Small controls of the document settings form and the stamp maker: a setting card,
// a switch row, a choice chip and a colour swatch.
#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace qirvane {

// A card: the icon in a tinted square, the title and the subtitle, then its rows.
class DocCardFrame : public QWidget {
  Q_OBJECT
 public:
  DocCardFrame(const QString& title, const QString& subtitle, const QString& icon, QColor tint, QWidget* parent = nullptr);
  QVBoxLayout* rows() const { return rows_; }
  QString title() const { return title_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString title_;
  QString icon_;
  QColor tint_;
  QLabel* titleLabel_;
  QLabel* subtitleLabel_;
  QVBoxLayout* rows_;
};

// A dense switch row (the whole row toggles).
class DocSwitch : public QAbstractButton {
  Q_OBJECT
 public:
  DocSwitch(const QString& label, bool inset, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  // Sets the state without reporting a change.
  void setQuietly(bool on);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool inset_;
};

// A choice chip: filled in the accent colour when selected.
class DocChip : public QAbstractButton {
  Q_OBJECT
 public:
  DocChip(const QString& label, const QString& icon = {}, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString icon_;
};

// A round colour swatch with an optional caption below; the selected one has a thick
// ring and a white check.
class DocSwatch : public QAbstractButton {
  Q_OBJECT
 public:
  DocSwatch(QColor color, const QString& caption, int diameter, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QColor color() const { return color_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor color_;
  int diameter_;
};

QLabel* docNoteLabel(const QString& text, QWidget* parent);

}  // namespace qirvane
