#pragma once
// The calculator kit: the stateless controls the tools screens are made of (cards, a
// gradient hero, pills and chips, a segmented switch, outlined fields, a dashed add
// tile and a tall save button). Other forms reuse the field, card, switch, add tile,
// the two small buttons and the save button. Colours come from the theme's tokens.
#include <QColor>
#include <QDate>
#include <QIcon>
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QLineEdit;
class QValidator;
class QVBoxLayout;

namespace qirvane {

class AutoFormField;
class AutoText;
class ShrinkTitle;

struct CalcStyle {
  int cardRadius = 20;
  int heroRadius = 24;
  int fieldRadius = 14;
  int fieldHeight = 48;
  int fieldGapBelow = 11;
  int segmentGap = 8;
  int segmentRadius = 12;
  int segmentCompactBelow = 90;
  int segmentPadV = 10;
  int dashedMinHeight = 48;
  qreal dashedStroke = 1.5;
  qreal dashLength = 5;
  qreal dashPeriod = 9;
  int saveHeight = 56;
  int saveRadius = 16;
  int smallBtnGap = 8;
  int checkSize = 24;
  int checkMs = 140;
  int toolIconBox = 48;
  qreal toolTintOpacity = 0.13;
  qreal chipFillOpacity = 0.12;
  int emptyIconBox = 62;
  int maxBodyWidth = 1360;
};
const CalcStyle& calcStyle();

// A rounded card on the card surface; with onTap the whole card is one tap target.
class CalcCard : public QWidget {
  Q_OBJECT
 public:
  CalcCard(QWidget* child, QMargins padding, std::function<void()> onTap = {}, QMargins margin = {},
           QWidget* parent = nullptr);
  QWidget* child() const { return child_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  QWidget* child_;
  QMargins margin_;
  std::function<void()> onTap_;
};

// A small upper-cased caption with an optional control on its right.
QWidget* calcSectionLabel(const QString& label, QWidget* trailing = nullptr, QWidget* parent = nullptr);

// A small fully rounded tag tinted with a colour (accent when none).
class CalcChip : public QWidget {
  Q_OBJECT
 public:
  CalcChip(QString label, std::optional<QColor> color = std::nullopt, QString icon = {}, QWidget* parent = nullptr);
  QString label() const { return label_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString label_, icon_;
  std::optional<QColor> color_;
};

// A rounded pill: icon, muted label and a bold value on the right.
class CalcPill : public QWidget {
  Q_OBJECT
 public:
  CalcPill(QString label, QString value, QString icon, std::optional<QColor> valueColor = std::nullopt,
           std::function<void()> onTap = {}, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  // A pill with an action keeps its press, so a tappable card around it does not take the tap.
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  QString label_, value_, icon_;
  std::optional<QColor> valueColor_;
  std::function<void()> onTap_;
};

// A 24-point tick box that animates between its looks; the row around it takes taps.
class CalcCheck : public QWidget {
  Q_OBJECT
 public:
  explicit CalcCheck(bool checked, QWidget* parent = nullptr);
  void setChecked(bool checked);
  bool isChecked() const { return checked_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool checked_;
  qreal t_;
};

// A label (up to two lines) and a bold value on the right; a strong line is larger.
QWidget* calcStatLine(const QString& label, const QString& value, bool strong = false, QWidget* parent = nullptr);

struct SegmentOption {
  QString icon;
  QString label;
  QVariant value;
};

// Equal-width segments 8 px apart; below 90 px a segment stacks its icon over its label.
// A tap reports the segment's value, also when already selected; the owner rebuilds.
class CalcSegmented : public QWidget {
  Q_OBJECT
 public:
  CalcSegmented(QList<SegmentOption> options, QVariant selected, std::function<void(const QVariant&)> onChanged,
                QWidget* parent = nullptr);
  void setSelected(const QVariant& selected);
  QVariant selected() const { return selected_; }
  QStringList labels() const {
    QStringList out;
    for (const SegmentOption& o : options_) out << o.label;
    return out;
  }
  // The width of one segment at a row width (unbounded: infinite).
  static qreal segmentWidth(qreal rowWidth, int count);
  bool compact() const;
  QRectF segmentRect(int i) const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  QList<SegmentOption> options_;
  QVariant selected_;
  std::function<void(const QVariant&)> onChanged_;
};

// An empty-state card: icon box, title, message and an optional add button.
QWidget* calcEmpty(const QString& icon, const QString& title, const QString& message,
                   const QString& actionLabel = {}, std::function<void()> onAction = {}, QWidget* parent = nullptr);

// A bar along the page's foot holding its children in one row.
QWidget* calcBottomBar(const QList<QWidget*>& children, QWidget* parent = nullptr);

// An outlined form field with a floating label, leading icon or prefix and a suffix.
struct CalcFieldSpec {
  QString hint;
  QString icon;
  QIcon leading;  // a ready mark (such as the WhatsApp glyph) in place of `icon`
  QWidget* prefix = nullptr;
  QString label;
  QString prefixText;
  QWidget* suffix = nullptr;
  int maxLines = 1;
  std::function<void(const QString&)> onChanged;
  std::function<QString(const QString&)> validator;
  QValidator* formatter = nullptr;  // taken over by the field
  QString objectName;
};
class CalcField : public QWidget {
  Q_OBJECT
 public:
  CalcField(AutoFormField* field, CalcFieldSpec spec, QWidget* parent = nullptr);
  AutoFormField* field() const { return field_; }
  bool validate();
  QString errorText() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void showError(const QString& error);
  AutoFormField* field_;
  QWidget* box_;
  AutoText* label_ = nullptr;
  AutoText* error_;
  CalcFieldSpec spec_;
};

// A small rounded soft button with an icon and a label ("Open").
QWidget* calcMiniBtn(const QString& label, const QString& icon, std::function<void()> onTap,
                     QWidget* parent = nullptr);
// A small round soft button with an icon (a close mark).
QWidget* calcIconBtn(const QString& icon, std::function<void()> onTap, QWidget* parent = nullptr);

// A tile with a dashed rounded outline, a plus and a label, and an optional hint at the end.
class CalcDashedAdd : public QWidget {
  Q_OBJECT
 public:
  CalcDashedAdd(QString label, std::function<void()> onTap, QString hint = {}, QWidget* parent = nullptr);
  // The dashes along a closed outline: a dash of `dash` every `period`, the last cut at the end.
  static QList<QLineF> dashesAlong(const QPainterPath& outline, qreal dash, qreal period);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  QString label_, hint_;
  std::function<void()> onTap_;
};

// A 56-point filled button with a check icon; while busy a spinner and disabled.
class CalcSaveButton : public QWidget {
  Q_OBJECT
 public:
  CalcSaveButton(QString label, std::function<void()> onPressed, bool busy = false, QWidget* parent = nullptr);
  void setBusy(bool busy);
  bool isBusy() const { return busy_; }
  void setLabel(const QString& label);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void timerEvent(QTimerEvent*) override;

 private:
  QString label_;
  std::function<void()> onPressed_;
  bool busy_ = false;
  int spinTimer_ = 0;
  int spinAngle_ = 0;
};

// A tool's entry card: a tinted icon box, title, subtitle and a chevron; coming-soon mutes it.
QWidget* toolCard(const QString& icon, const QColor& color, const QString& title, const QString& subtitle,
                  std::function<void()> onTap, bool comingSoon = false, QWidget* parent = nullptr);

struct HeroStat {
  QString label;
  QString value;
  QColor fill = {};  // the pill's own colour (white text on it); none: the hero's soft white
};
// The gradient block with the main figure, stats as pills and a footnote.
class CalcHero : public QWidget {
  Q_OBJECT
 public:
  CalcHero(QString label, std::optional<qint64> amountPaisa, QWidget* valueView, QString currency,
           QList<HeroStat> stats = {}, QString footnote = {}, bool negative = false, QWidget* parent = nullptr);
  QString amountText() const;
  // Whether the block wears the accent's gradient (on by default); off, it is muted.
  void setTinted(bool tinted);
  bool tinted() const { return tinted_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString currency_;
  std::optional<qint64> amount_;
  bool tinted_ = true;
  ShrinkTitle* amountLabel_ = nullptr;
};

// The hero's amount input: the currency symbol and a large white field grouping as typed.
class CalcHeroInput : public QWidget {
  Q_OBJECT
 public:
  CalcHeroInput(QLineEdit* field, const QString& hint, const QString& currency,
                std::function<void(const QString&)> onChanged, QWidget* parent = nullptr);
  QLineEdit* field() const { return field_; }

 private:
  QLineEdit* field_;
};

// A badge: the day of the month over the month's short name.
QWidget* calcDateBadge(const QDate& date, QWidget* parent = nullptr);
// A 38-point soft button with an icon and a label.
QWidget* calcTextButton(const QString& icon, const QString& label, std::function<void()> onTap,
                        QWidget* parent = nullptr);
// The lists' search box: a search icon in front and a clear button while it holds text.
// Made once and kept by its owner (hidden while out of the page), so what is typed and
// the focus outlive the page's rebuilds; each change redraws the owner.
class Screen;
QLineEdit* calcSearchBox(Screen* owner, const QString& objectName);

}  // namespace qirvane
