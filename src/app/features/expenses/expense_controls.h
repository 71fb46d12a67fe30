#pragma once
// Controls the expense forms share: the tappable label/value row of a chosen
// category, the category row drawn in pickers and lists, and the category picker
// (one category, or a set of them) with the rule for which categories it offers.
#include <QColor>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "db/tables/expense_categories.h"

class QLabel;
class QLineEdit;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace qirvane {

class Strings;
class ListSheetKeys;

// A right-pointing chevron, centred in rect.
void paintExpenseChevron(QPainter* p, const QRectF& rect, const QColor& color);

// A rounded, bordered row: icon, muted label, value ("—" muted when absent) and a
// chevron. The label and value share the width by their flexes; one-line values are
// cut with an ellipsis, others shrink to fit.
class ExpenseFormTile : public QWidget {
  Q_OBJECT
 public:
  explicit ExpenseFormTile(std::function<void()> onTap, QWidget* parent = nullptr);
  void setContent(const QString& icon, const QColor& iconColor, const QString& label,
                  const std::optional<QString>& value, bool oneLine = true, int labelFlex = 2, int valueFlex = 3);
  std::optional<QString> value() const { return value_; }
  QString label() const { return label_; }
  QSize sizeHint() const override;
  // The value's font in a box `width` wide: the plain size, or, when not held to one line,
  // as much smaller as the whole text needs to fit.
  static QFont valueFont(const QString& text, int width, bool oneLine);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  std::function<void()> onTap_;
  QString icon_;
  QColor iconColor_;
  QString label_;
  std::optional<QString> value_;
  bool oneLine_ = true;
  int labelFlex_ = 2;
  int valueFlex_ = 3;
};

// A note field as the expense forms show it: a rounded, bordered box with the notes icon
// before the text, which starts one line high and grows with its text up to four lines
// (more scroll inside it). The text area stays the owner's.
class ExpenseNoteBox : public QWidget {
  Q_OBJECT
 public:
  ExpenseNoteBox(QPlainTextEdit* note, QWidget* parent = nullptr);
  int shownLines() const { return lines_; }
  static constexpr int kMaxLines = 4;

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void fit();
  QPlainTextEdit* note_;
  QLabel* icon_;
  int lines_ = 1;
};

// One category row: a tinted icon tile, the label (bold when selected), a person mark
// for a personal category and a crossed eye for a hidden one, then a check mark when
// selected. Sub-category rows start further in.
void paintExpenseCategoryRow(QPainter* p, const QRect& rect, const Strings& strings,
                             const db::ExpenseCategory& category, bool isChild, bool selected, bool personal);

// The categories a picker may offer, in the given order: hidden ones only when asked
// for; personal ones and children of a personal parent (in the same list) only with the
// personal right.
QList<db::ExpenseCategory> pickableCategories(const QList<db::ExpenseCategory>& categories, bool canSeePersonal,
                                              bool includeHidden = false);

// One row of the picker: the category and, for a sub-category, its root.
struct CategoryPickerRow {
  db::ExpenseCategory category;
  std::optional<db::ExpenseCategory> parent;
};
// Roots in order, each followed by its children; a query (trimmed, lower-cased) keeps a
// root whose label or a child's label holds it, and under it the matching children (all
// of them when only the root matches).
QList<CategoryPickerRow> categoryPickerRows(const Strings& strings, const QList<db::ExpenseCategory>& offered,
                                            const QString& query);

struct CategoryPickerInputs {
  QList<db::ExpenseCategory> offered;
  std::optional<QString> selectedId;  // single mode
  bool allowCreate = false;           // single mode: "New category"
  QString title;                      // empty: "Choose category"
  QSet<QString> selection;            // multi mode
  // Present: multi mode; called with the whole selection after every change.
  std::function<void(const QSet<QString>&)> onChange;
  // Multi mode: the ids one tap selects (a main category with its children).
  std::function<QSet<QString>(const db::ExpenseCategory&)> familyOf;
};

class ExpenseCategoryPickerSheet : public QDialog {
  Q_OBJECT
 public:
  ExpenseCategoryPickerSheet(CategoryPickerInputs inputs, QWidget* parent = nullptr);
  std::optional<QString> chosen() const { return chosen_; }
  const QList<CategoryPickerRow>& rows() const { return rows_; }
  const QSet<QString>& selection() const { return in_.selection; }
  bool multi() const { return bool(in_.onChange); }
  void setQuery(const QString& text);
  // A tap on row i.
  void tapRow(int i);
  // The current row the keys move; Enter or Space taps it.
  ListSheetKeys* keys() const { return keys_; }
  void choose(const QString& id);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void rebuild();
  static QCoro::Task<> create(QPointer<ExpenseCategoryPickerSheet> self);

  CategoryPickerInputs in_;
  QString query_;
  QList<CategoryPickerRow> rows_;
  std::optional<QString> chosen_;
  QLineEdit* search_;
  QPushButton* clear_;
  QPushButton* create_;
  QWidget* listHost_;
  QVBoxLayout* list_;
  QLabel* empty_;
  QLabel* count_;
  QWidget* foot_;
  ListSheetKeys* keys_ = nullptr;
  QString keysQuery_;  // the search the current row was set for
};

// One category (the id), or none when the sheet is dismissed.
QCoro::Task<std::optional<QString>> showExpenseCategoryPicker(QWidget* context, bool canSeePersonal,
                                                              QList<db::ExpenseCategory> categories,
                                                              std::optional<QString> selectedId,
                                                              bool allowCreate = false, QString title = {});
// A set of categories; every change goes to onChange; completes when the sheet closes.
QCoro::Task<> showExpenseCategoryMultiPicker(QWidget* context, QList<db::ExpenseCategory> categories,
                                             std::function<QSet<QString>(const db::ExpenseCategory&)> familyOf,
                                             std::function<void(const QSet<QString>&)> onChange,
                                             QSet<QString> selection, QString title = {});

}  // namespace qirvane
