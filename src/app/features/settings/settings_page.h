#pragma once
// The frame the settings-area pages share: a back button and a title over one
// scrolling list at most 720 px wide, section headings and tappable rows with a title,
// a subtitle and a trailing control.
#include <QFrame>
#include <QString>

#include <functional>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class Screen;

struct SettingsPageParts {
  QToolButton* back = nullptr;
  QLabel* title = nullptr;
  QVBoxLayout* list = nullptr;    // the rows, top to bottom
  QVBoxLayout* footer = nullptr;  // under the scrolling list (a save bar)
  QScrollArea* scroll = nullptr;
};

// Builds the frame into the screen; the back button goes one page back.
SettingsPageParts buildSettingsPage(Screen* screen, const QString& namePrefix);
// Restyles the title (20 px bold) and the back button for the current theme.
void styleSettingsTitle(const SettingsPageParts& parts, const QString& title);

// An upper-cased section heading: 12 px, heavy, muted.
QLabel* newSectionHeading(const QString& text, QWidget* parent);
void styleSectionHeading(QLabel* heading, const QString& text);

// A row: title and an optional subtitle on the left, the trailing widget on the right.
// A row with an action is tappable (mouse or Enter/Space with the focus).
class SettingsRow : public QFrame {
  Q_OBJECT
 public:
  SettingsRow(const QString& name, QWidget* parent);
  void setTexts(const QString& title, const QString& subtitle, const QColor& titleColor = {});
  void setTrailing(QWidget* w);
  // A mark before the texts, in `color` (the ink when none is given).
  void setLeading(const QString& icon, const QColor& color = {});
  void setAction(std::function<void()> action);
  void setChevron(bool on);
  QString title() const;
  QString subtitle() const;
  void tap();

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  QLabel* leading_ = nullptr;
  QLabel* title_;
  QLabel* subtitle_;
  QLabel* chevron_;
  QWidget* trailing_ = nullptr;
  std::function<void()> action_;
};

}  // namespace qirvane
