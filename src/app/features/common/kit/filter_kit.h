#pragma once
#include <QBrush>
#include <QColor>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/l10n/strings.h"

class QPushButton;
class QVariantAnimation;
class QVBoxLayout;

class QLineEdit;

namespace qirvane {

class AutoText;

struct FilterChipStyle {
  int radius = 11;
  qreal border = 1.4;
  qreal labelSize = 12.5;
  int labelWeight = 700;
  int iconSize = 14;
  int iconGap = 5;
  int paddingH = 12;
  int paddingV = 8;
  qreal shadowOpacity = 0.30;
  int shadowY = 3;
  int shadowBlur = 10;
  int fadeMs = 240;
  // chip field
  int boxRadius = 8;
  int boxGap = 7;
  qreal fieldWeight = 800;
  int maxDigits = 4;
  qreal cursorWidth = 1.6;
  int cursorHeight = 15;
};

// A selectable chip. It never changes its own selection: the owner rebuilds it.
class FilterChip : public QWidget {
  Q_OBJECT
 public:
  FilterChip(QString label, bool selected, std::function<void()> onTap, QString icon = {}, QString key = {},
             QWidget* parent = nullptr);
  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  QString label() const { return label_; }
  // A tail after the label that always shows whole (an account's "•••• 1234"); the label
  // alone gives way with an ellipsis when the chip is held narrower.
  void setTail(const QString& tail);
  QString tail() const { return tail_; }
  // Held wider than its content, the chip draws icon, label and tail in its middle
  // instead of from its left.
  void setContentCentred(bool centred);
  bool hasIcon() const { return !icon_.isEmpty(); }
  QColor currentFill() const;
  QSize sizeHint() const override;
  static FilterChipStyle& style();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  void updateShadow();
  QString label_, icon_, tail_;
  bool selected_;
  bool centred_ = false;
  qreal t_;
  std::function<void()> onTap_;
  QVariantAnimation* anim_;
};

QWidget* filterChip(const QString& label, bool selected, std::function<void()> onTap, const QString& icon = {},
                    const QString& key = {});

// A text that stays before the typed figure (a currency's "Rs "), in the muted colour;
// the field's text starts after it. Set again, it only changes the text.
void setFieldPrefix(QLineEdit* field, const QString& prefix);

// A chip in the selected look holding a field of at most four digits and a suffix.
// Tapping the chip or the field selects the whole number, so typing replaces it.
class FilterChipField : public QWidget {
  Q_OBJECT
 public:
  FilterChipField(QLineEdit* field, std::function<void(const QString&)> onChanged, QString suffix,
                  QWidget* parent = nullptr);
  QLineEdit* field() const { return field_; }
  QWidget* box() const { return box_; }
  void takeFocus();
  // The field's width: "8888" in its font, plus 4 px.
  int fieldWidth() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  QLineEdit* field_;
  QWidget* box_;
  QString suffix_;
};

struct FilterTileStyle {
  int radius = 16;
  int padding = 13;
  int gapBelow = 10;
  int changeMs = 350;
  qreal gradientStop = 0.65;
  qreal border = 1.4;
  qreal activeBorderOpacity = 0.60;
  qreal glowOpacity = 0.13;
  int glowBlur = 14;
  int glowSpread = 3;
  int iconBox = 30;
  int iconBoxRadius = 10;
  qreal iconBoxActiveOpacity = 0.18;
  int iconSize = 16;
  int iconGap = 9;
  qreal titleSize = 13.5;
  int titleWeight = 800;
  qreal subtitleSize = 10.5;
  int badgeGap = 6;
  int badgeMaxWidth = 116;
  int badgeRadius = 8;
  qreal badgeFillOpacity = 0.15;
  qreal badgeBorderOpacity = 0.30;
  qreal badgeSize = 10;
  int badgeWeight = 800;
  int noteIconSize = 13;
  qreal noteSize = 11;
  int veilMs = 300;
  qreal veilOpacity = 0.38;
  int controlsGap = 10;
};

// What a section card shows that changes with the owner's filter model.
struct FilterTileState {
  bool active = false;
  QString summary;                  // the badge; empty for none
  bool money = false;               // tinted even when not active
  bool veiled = false;              // controls dimmed and locked
  std::optional<QString> veilNote;  // shown under the title while veiled
};

// One section card of a filter sheet. Owners may build a new card on every change
// or update one in place with setState(), which animates the look (350 ms), the
// veil (300 ms) and the note row (300 ms).
class FilterTile : public QWidget {
  Q_OBJECT
 public:
  FilterTile(QString icon, QString title, QString subtitle, bool active, QString summary, bool money, bool veiled,
             std::optional<QString> veilNote, QWidget* child, QWidget* parent = nullptr);
  void setState(const FilterTileState& state);
  const FilterTileState& state() const { return state_; }
  bool isActive() const { return state_.active; }
  bool showsBadge() const { return !state_.summary.isEmpty(); }
  QRectF badgeRect() const;
  bool showsVeilNote() const { return state_.veiled && state_.veilNote.has_value(); }
  QWidget* controls() const { return child_; }
  qreal controlsOpacity() const;
  static FilterTileStyle& style();

  QSize sizeHint() const override;
  // Narrower than its natural width on a small window: the title wraps and the
  // controls take the height they need at that width.
  QSize minimumSizeHint() const override { return {240, sizeHint().height()}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  qreal headerHeight(int w) const;
  QRectF cardRect() const;
  // The card's surface, at the given opacity.
  QBrush surface(qreal alpha) const;
  void updateShield();
  void animate(QVariantAnimation* anim, qreal from, qreal to);
  QString icon_, title_, subtitle_;
  FilterTileState state_;
  QWidget* child_;
  QWidget* shield_ = nullptr;
  qreal look_ = 0;  // 0 plain .. 1 active
  qreal veil_ = 0;  // 0 clear .. 1 veiled
  qreal note_ = 0;  // share of the note row shown
  std::optional<QString> shownNote_;
  QVariantAnimation* lookAnim_;
  QVariantAnimation* veilAnim_;
  QVariantAnimation* noteAnim_;
};

// Makes its child blink once (750 ms) whenever the trigger changes to a non-zero value.
class FilterPulse : public QWidget {
  Q_OBJECT
 public:
  FilterPulse(int trigger, QWidget* child, QWidget* parent = nullptr);
  void setTrigger(int trigger);
  int pulses() const { return pulses_; }
  double value() const { return t_; }
  QWidget* child() const { return child_; }
  // Pulse strength at animation value t: a quick rise to 0.3, a slower fall.
  static double strength(double t);
  static constexpr int kMs = 750;
  QSize sizeHint() const override { return child_->sizeHint(); }
  bool hasHeightForWidth() const override { return child_->hasHeightForWidth(); }
  int heightForWidth(int w) const override { return child_->heightForWidth(w); }

 protected:
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  int trigger_;
  QWidget* child_;
  QWidget* veil_;
  QVariantAnimation* anim_ = nullptr;
  double t_ = 0;
  int pulses_ = 0;
};

struct FilterUndoPillStyle {
  int radius = 14;
  QColor lightBackground{0x0F, 0x24, 0x36};
  QColor lightText{Qt::white};
  QColor darkBackground{0xE9, 0xF3, 0xFA};
  QColor darkText{0x0D, 0x1F, 0x2D};
  qreal shadowOpacity = 0.35;
  int shadowY = 12;
  int shadowBlur = 30;
  int padding = 12;
  qreal titleSize = 12.5;
  int titleWeight = 700;
  qreal subtitleSize = 10.5;
  qreal subtitleOpacity = 0.70;
  int gap = 8;
  qreal buttonSize = 12.5;
  int buttonWeight = 800;
  int buttonMinHeight = 32;
  int barHeight = 3;
  qint64 barMs = 5000;
  int sideInset = 14;
  int bottomInset = 78;
  int slideMs = 350;
  int fadeMs = 250;
  qreal hiddenDrop = 0.4;
};

// A floating pill with a message and one action, over a 5 s countdown bar. The
// bar only counts down: the owner decides when the pill goes.
class FilterUndoPill : public QWidget {
  Q_OBJECT
 public:
  FilterUndoPill(QString title, std::optional<QString> subtitle, QString actionLabel, std::function<void()> onAction,
                 QWidget* parent = nullptr);
  // The bar's share of the pill's width now (1 when built, 0 after 5 s).
  double barFraction() const;
  QPushButton* actionButton() const { return button_; }
  // The deep shadow under the pill, a sibling just beneath it in the owner.
  QWidget* shadow() const { return shadow_; }
  bool hasSubtitle() const { return subtitle_.has_value(); }
  // Places the pill in its owner (14 px from the sides, 78 px above the bottom);
  // a hidden pill sinks by 40 % of its height, fades and ignores input.
  void setShown(bool shown);
  bool isShown() const { return shown_; }
  QSize sizeHint() const override;
  static FilterUndoPillStyle& style();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void place();
  QString title_;
  std::optional<QString> subtitle_;
  QPushButton* button_;
  QWidget* shadow_ = nullptr;
  qint64 startMs_;
  bool shown_ = true;
  qreal slide_ = 1;  // 0 moved down (hidden) .. 1 in place; overshoots a little
  qreal fade_ = 1;   // opacity
  QVariantAnimation* anim_;
  QVariantAnimation* fadeAnim_;
};

// The pill's texts after an action turned filters off: "{name} turned off" for one,
// "{n} filters turned off" with the labels joined by " · " for several; nothing
// when none was turned off.
struct FiltersTurnedOffText {
  QString title;
  std::optional<QString> subtitle;
};
std::optional<FiltersTurnedOffText> filtersTurnedOffText(const Strings& strings, const QStringList& labels);

struct FilterShellStyle {
  double maxHeight = 0.86;
  int backIconSize = 18;
  qreal titleSize = 17;
  int titleWeight = 800;
  qreal countSize = 12;
  int applyMinWidth = 120;
  int applyMinHeight = 48;
  int padding = 16;
};

// The frame of a filter sheet: back arrow, "Filters" and the reset button; the
// sections in a scrolling column that closes when pulled down; the count of
// active filters and the apply button. Results: none (arrow or pull), false (the
// default "Done"), true (the default apply with the owner's label); with onApply
// the sheet closes only as that action decides.
class FilterShell : public QWidget {
  Q_OBJECT
 public:
  FilterShell(const Strings& strings, QList<QWidget*> children, int activeCount, bool active,
              std::function<void()> onReset, std::optional<QString> applyLabel = std::nullopt,
              std::function<void()> onApply = {}, QWidget* parent = nullptr);
  QString countText() const;
  QPushButton* resetButton() const { return reset_; }
  QPushButton* applyButton() const { return apply_; }
  QWidget* body() const { return body_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  int activeCount_;
  QPushButton* reset_ = nullptr;
  QPushButton* apply_;
  QWidget* body_;
  FilterShellStyle style_;
};

}  // namespace qirvane
