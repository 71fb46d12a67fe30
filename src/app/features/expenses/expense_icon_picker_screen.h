#pragma once
// "/expenses/categories/icons?icon=<key>&color=<hex>": every category icon, grouped by
// theme and searchable in English and Roman Urdu words. A tapped cell closes the page
// with its icon key as the result.
#include <QColor>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/nav/screen.h"
#include "features/common/money/expense_icon_words.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;

namespace qirvane {

class ProviderContainer;
class Strings;
class WalletAppBar;

// The search words of each icon key (lower case, space separated), in catalogue order;
// every key of the catalogue but the two without words (broken_image, money_off).

// Whether an icon answers a (trimmed, lower-cased) query: through its key with "_" read
// as a space, or through its words. An empty query matches every icon.
bool expIconHit(const QString& key, const QString& query);

struct ExpIconPickGroup {
  QString key;
  QString label;
  QStringList icons;
};
// The themed groups in order, then "Other" (key "__other__") of the ungrouped icons,
// each holding its matching icons; groups left without one are dropped.
QList<ExpIconPickGroup> expIconPickerGroups(const Strings& strings, const QString& query);

class ExpenseIconGrid;

class ExpenseIconPickerScreen : public Screen {
  Q_OBJECT
 public:
  ExpenseIconPickerScreen(ProviderContainer& container, std::optional<QString> icon, std::optional<QString> color,
                          QWidget* parent = nullptr);

  bool allowed() const;
  const QList<ExpIconPickGroup>& groups() const { return groups_; }
  QString query() const { return query_; }
  QColor previewColor() const;
  std::optional<QString> currentIcon() const { return icon_; }
  std::optional<QString> chosen() const { return chosen_; }
  QLineEdit* searchField() const { return search_; }
  QToolButton* clearButton() const { return clear_; }
  QLabel* message() const { return message_; }
  ExpenseIconGrid* grid() const { return grid_; }
  QString title() const;

  void setQuery(const QString& text);
  // Closes the page with the key as its result.
  void choose(const QString& key);

 protected:
  void render() override;

 private:
  QPointer<ProviderContainer> container_;
  std::optional<QString> icon_;
  std::optional<QString> color_;
  QString query_;
  QList<ExpIconPickGroup> groups_;
  std::optional<QString> chosen_;

  WalletAppBar* bar_;
  QWidget* header_;
  QWidget* preview_;
  QLineEdit* search_;
  QToolButton* clear_;
  QLabel* message_;
  QScrollArea* scroll_;
  ExpenseIconGrid* grid_;
};

// The painted body: a heading per group, then its cells (at most 64 wide, 8 apart).
class ExpenseIconGrid : public QWidget {
  Q_OBJECT
 public:
  explicit ExpenseIconGrid(QWidget* parent = nullptr);
  void setContent(QList<ExpIconPickGroup> groups, std::optional<QString> selected, QColor tint);
  // The cell rectangle of a key, empty when it is not shown.
  QRect cellRect(const QString& key) const;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 signals:
  void tapped(const QString& key);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  struct Layout {
    QList<QPair<QString, QRect>> headings;
    QList<QPair<QString, QRect>> cells;
    int height = 0;
  };
  Layout layoutFor(int width) const;

  QList<ExpIconPickGroup> groups_;
  std::optional<QString> selected_;
  QColor tint_;
};

void registerExpenseIconPickerScreen(ProviderContainer& container);

}  // namespace qirvane
