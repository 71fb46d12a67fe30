#pragma once
// Form controls the money screens share: the date row, the big amount field, the
// full-width save button, the date picker they open and the bordered text field of
// the account form.
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QAction;
class QDialog;
class QLabel;
class QLineEdit;
class QPainter;
class QPlainTextEdit;
class QRectF;

namespace qirvane {

struct WalletControlsStyle {
  int radius = 14;
  int tileHeight = 56;
  int padding = 14;
  int iconSize = 20;
  qreal captionSize = 13;
  qreal valueSize = 15;
  qreal prefixSize = 18;
  qreal amountSize = 24;
  qreal saveSize = 16;
  int savePadding = 15;
};
const WalletControlsStyle& walletControlsStyle();

// A note input in a box drawn like the forms' other fields: their fill, line border and
// rounding, the border in the primary colour while the note has the focus, and a
// leading mark inside the box at the first line. The note is taken in as it is.
class NoteFieldFrame : public QWidget {
  Q_OBJECT
 public:
  NoteFieldFrame(QPlainTextEdit* note, QString icon, QWidget* parent = nullptr);
  ~NoteFieldFrame() override;
  QLabel* mark() const { return mark_; }
  // Space above and below the note inside the box, and the mark's offset from the
  // note's top (13 at first, for a note with its own inner space).
  void setInsets(int vertical, int markTop);
  // The mark's and the note's colours from the current theme (a theme change calls it).
  void retheme();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void paintEvent(QPaintEvent*) override;

 private:
  QPointer<QPlainTextEdit> note_;
  QString icon_;
  QLabel* mark_;
};

// One bordered row: calendar glyph, caption ("Date" by default), and the date as
// dd/MM/yyyy ("—" without one unless an empty text is given, muted; "Today" for the
// current day when asked).
class WalletDateTile : public QWidget {
  Q_OBJECT
 public:
  explicit WalletDateTile(std::function<void()> onTap, QWidget* parent = nullptr);
  void setDate(std::optional<QDateTime> date);
  void setLabel(std::optional<QString> label);
  void setShowToday(bool on);
  void setEmptyText(std::optional<QString> text);
  QString valueText() const;
  static bool isToday(const QDateTime& date);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  std::function<void()> onTap_;
  std::optional<QDateTime> date_;
  std::optional<QString> label_;
  std::optional<QString> emptyText_;
  bool showToday_ = false;
};

// "Amount" (or the form's own caption) with the currency symbol in front; digits and "."
// only, 12 at most.
class WalletAmountField : public QWidget {
  Q_OBJECT
 public:
  explicit WalletAmountField(std::function<void()> onChanged, QWidget* parent = nullptr);
  QLineEdit* edit() const { return edit_; }
  QString text() const;
  void setText(const QString& text);
  void setColor(const QColor& color);
  void setCurrency(const QString& currency);
  // The caption over the figure; none gives back "Amount".
  void setCaption(std::optional<QString> caption);
  QString caption() const;
  void retranslate();
  // "Rs" for PKR, "₹" for INR, else the code.
  static QString currencySymbol(const QString& currency);

 protected:
  void changeEvent(QEvent* e) override;

 private:
  QLabel* caption_;
  QLabel* prefix_;
  QLineEdit* edit_;
  QColor color_;
  std::optional<QString> captionText_;
};

// The full-width "Save" of a money form after a check mark, filled with the given colour;
// busy, it is disabled and a small turning ring takes the mark's place.
class WalletSaveButton : public QPushButton {
  Q_OBJECT
 public:
  explicit WalletSaveButton(QWidget* parent = nullptr);
  void setFill(const QColor& color);
  void setBusy(bool busy);
  bool busy() const { return busy_; }
  // Another label in place of the check mark and "Save".
  void setLabel(std::optional<QString> label);
  // An icon (a name of the icon set) drawn before the label in the label's colour;
  // empty: none. While busy a small turning ring stands in its place.
  void setIconName(const QString& icon);
  QString iconName() const { return icon_; }
  std::optional<QString> label() const { return label_; }
  // The label's size in px, for a label made smaller to fit; 0: the style's own.
  void setLabelPx(qreal px);
  qreal labelPx() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor fill_;
  bool busy_ = false;
  std::optional<QString> label_;
  QString icon_;
  qreal labelPx_ = 0;
};

// A button drawn inside a dashed rounded outline (radius 14, stroke 1.4, dashes 6 long
// every 10 along the outline) in one colour, its label in the accent colour.
class DashedAddButton : public QPushButton {
  Q_OBJECT
 public:
  explicit DashedAddButton(QWidget* parent = nullptr);
  void setOutline(const QColor& color);
  // The stroke's width, its dashes' length and the step from one dash's start to the next.
  void setDashes(qreal stroke, qreal dash, qreal step) {
    stroke_ = stroke;
    dash_ = dash;
    step_ = step;
    update();
  }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor outline_;
  qreal stroke_ = 1.4;
  qreal dash_ = 6;
  qreal step_ = 10;
};

// A bordered box with a caption above a one-line input; the caption turns into the
// error text (in the error colour) while an error is set.
class WalletTextBox : public QWidget {
  Q_OBJECT
 public:
  explicit WalletTextBox(QWidget* parent = nullptr);
  QLineEdit* edit() const { return edit_; }
  void setCaption(const QString& caption);
  // The field's icon at its start, in the muted colour (none when empty).
  void setIcon(const QString& icon);
  // A text written in the field before the input (a currency code and a space); empty
  // takes it away.
  void setPrefix(const QString& prefix);
  QString prefix() const;
  const QString& icon() const { return icon_; }
  // While an error is set the caption line shows it, and the icon (and a framed box's
  // border, a little thicker) take the error colour.
  void setError(std::optional<QString> error);
  std::optional<QString> error() const { return error_; }
  // A rounded, bordered box around the caption and a borderless input.
  void setFramed(bool framed);
  bool framed() const { return framed_; }
  // The colour the icon is drawn in now.
  QColor iconColor() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void placeEdit();
  void tintIcon();
  QLineEdit* edit_;
  QString caption_;
  QString icon_;
  QAction* iconAction_ = nullptr;
  QLabel* prefix_ = nullptr;
  std::optional<QString> error_;
  bool framed_ = false;
};

// The forms' field box over `rect`: their fill, a line border (in the primary colour and
// a little thicker while focused) and their rounding.
void paintFieldBox(QPainter* p, const QRectF& rect, bool focused);

// A small calendar drawn in one colour.
void paintCalendarGlyph(QPainter* p, const QRectF& rect, const QColor& color);


// Opens a dialog (it deletes itself when closed) and answers whether it was accepted;
// false when it or its opener goes away.
QCoro::Task<bool> awaitWalletDialog(QWidget* context, QDialog* dialog);

// A date picked for a record keeps the time of day it had.
QDateTime withDay(const QDateTime& time, const QDate& day);

}  // namespace qirvane
