#pragma once
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "core/nav/nav_stack.h"

class QPainter;

namespace qirvane {

class R2Image;

// ---- Type picker of custom fields ----------------------------------------------------

struct FieldTypeRowStyle {
  qreal captionSize = 12;
  int captionWeight = 600;
  int gap = 8;
  int radius = 12;
  int paddingV = 12;
  int iconSize = 20;
  int iconGap = 4;
  qreal labelSize = 12;
  int labelWeight = 700;
};

// A caption over three equal chips: "text" (the given label), "number" and "photo".
// Tapping a chip reports its key, also when it is already selected.
class FieldTypeRow : public QWidget {
  Q_OBJECT
 public:
  FieldTypeRow(std::function<void(const QString&)> onPick, QString selected, QString firstLabel, QString caption,
               QWidget* parent = nullptr);
  static QStringList keys() { return {QStringLiteral("text"), QStringLiteral("number"), QStringLiteral("photo")}; }
  QRectF chipRect(int i) const;
  QString selected() const { return selected_; }
  void setSelected(const QString& key);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  qreal captionHeight() const;
  std::function<void(const QString&)> onPick_;
  QString selected_, firstLabel_, caption_;
  FieldTypeRowStyle style_;
};

QWidget* fieldTypeRow(std::function<void(const QString&)> onPick, const QString& selected, const QString& firstLabel,
                      const QString& caption);

// The type picker of an add-field dialog: `type` holds the chosen key, starts the
// selection and follows each tapped chip, which then shows selected.
FieldTypeRow* fieldTypePicker(std::shared_ptr<QString> type, const QString& firstLabel, const QString& caption,
                              QWidget* parent = nullptr);

// ---- Form row tap target --------------------------------------------------------------

// A tap anywhere on the row (its label, padding or icon) puts the cursor in the
// row's first field that can take focus. The area itself never takes focus.
class FieldTapArea : public QWidget {
  Q_OBJECT
 public:
  explicit FieldTapArea(QWidget* child, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }

 protected:
  void mousePressEvent(QMouseEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 public:
  QSize sizeHint() const override { return child_->sizeHint(); }

 private:
  QWidget* child_;
};

// ---- Leaving a half-filled form --------------------------------------------------------

// The discard question of a page with unsaved input, asked over `page` unless `asking`
// (the page's own flag, set while the question is open) says it is open already; on
// the confirming answer the page is popped from its stack, only while it still exists.
void askBeforeLeaving(QWidget* page, bool& asking, QString title, QString message, QString confirmLabel,
                      QString cancelLabel);

// A form page that asks before a back request leaves unsaved input. Enabled and
// dirty, a back request (Escape, the back button, the app bar's arrow) opens the
// discard question; leaving pops the page, and only while it still exists.
class DiscardGuard : public QWidget, public PopGuard {
  Q_OBJECT
 public:
  DiscardGuard(bool enabled, std::function<bool()> dirty, QWidget* child, QString title, QString message,
               QString confirmLabel, QString cancelLabel, QWidget* parent = nullptr);
  void setEnabledGuard(bool enabled) { enabled_ = enabled; }
  bool canPop() override;
  bool holdsUnsavedInput() override { return enabled_ && dirty_ && dirty_(); }
  bool asking() const { return asking_; }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  bool enabled_;
  std::function<bool()> dirty_;
  QWidget* child_;
  QString title_, message_, confirm_, cancel_;
  bool asking_ = false;
};

// ---- Outlined note field ----------------------------------------------------------------

// A dense multi-line note input drawn as an outlined field whose label sits in a gap of
// the outline's top edge; the outline and the label take the accent colour while the
// note has the focus. As tall as `lines` lines of text.
class OutlinedNoteField : public QWidget {
  Q_OBJECT
 public:
  OutlinedNoteField(QString label, int lines, QWidget* parent = nullptr);
  QPlainTextEdit* edit() const { return edit_; }
  QString label() const { return label_; }
  int lines() const { return lines_; }
  bool focusedLook() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent*) override;

 private:
  QFont labelFont() const;
  QString label_;
  int lines_;
  QPlainTextEdit* edit_;
};

// ---- Text that shrinks to fit ----------------------------------------------------------

// The font size at which the text fits in two lines of `width`: from the base size
// (the font's, or 14) down in steps of 0.5, never below 0.62 of the base.
qreal shrinkTextSize(const QString& text, const QFont& font, std::optional<qreal> baseSize, qreal width,
                     double textScale = 1.0);

class ShrinkText : public QWidget {
  Q_OBJECT
 public:
  ShrinkText(QString text, QFont font, std::optional<qreal> size = std::nullopt, QColor color = {},
             QWidget* parent = nullptr);
  qreal usedSize() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
  QFont font_;
  std::optional<qreal> size_;
  QColor color_;
};

// Paints one line of `text` in `box`, scaled down as a whole (never up) when it is
// wider than the box, at the box's left, right (`Qt::AlignRight`) or, for right-to-left
// text, its right edge, and centred in height. Answers the scale used.
qreal paintShrunkLine(QPainter* p, const QRectF& box, const QString& text, const QFont& font, const QColor& color,
                      Qt::Alignment horizontal = Qt::AlignLeft, Qt::LayoutDirection direction = Qt::LeftToRight);

// One line that scales down as a whole (never up) to fit; for app bar titles and
// amounts that must never lose a digit.
class ShrinkTitle : public QWidget {
  Q_OBJECT
 public:
  explicit ShrinkTitle(QString text, QWidget* parent = nullptr);
  QString text() const { return text_; }
  void setText(const QString& text);
  qreal scale() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
};

// ---- Avatars and brand glyph ----------------------------------------------------------

// The initial of a name: its first character, "?" for a blank name, upper-cased
// unless it is right-to-left script.
QString avatarInitial(const QString& name);

class AvatarCircle : public QWidget {
  Q_OBJECT
 public:
  AvatarCircle(QString name, qreal radius, std::optional<QString> photoKey = std::nullopt, QWidget* parent = nullptr);
  QString initial() const { return avatarInitial(name_); }
  QFont initialFont() const;
  // The stored photo's key when one is set (drawn by the stored-image view cut to the
  // circle, once the avatar is shown under a provider container; the initial stands
  // in until the photo is there).
  std::optional<QString> photoKey() const { return photoKey_; }
  // The view of the photo, or none while the avatar draws only the initial.
  R2Image* photo() const { return photo_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent* e) override;

 private:
  void paintInitial(QPainter* p) const;

  QString name_;
  qreal radius_;
  std::optional<QString> photoKey_;
  R2Image* photo_ = nullptr;
};

// The WhatsApp logo glyph in WhatsApp green.
class WhatsAppIcon : public QWidget {
  Q_OBJECT
 public:
  explicit WhatsAppIcon(qreal size, QWidget* parent = nullptr);
  static QFont glyphFont(qreal size);
  static constexpr char32_t kGlyph = 0xF232;
  static constexpr QRgb kGreen = 0xFF25D366;
  // The mark as a picture of `size` points, for a button's icon.
  static QPixmap mark(qreal size, qreal devicePixelRatio);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  qreal size_;
};

}  // namespace qirvane
