#pragma once
// The grouped rows of a record's detail page (a ledger line, a pay record): a rounded card
// per group, each row an icon, a muted label and the value, a hairline between rows, and
// a chevron on a row that opens something.
#include <QColor>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace qirvane {

class WalletAppBar;

// The frame of a record's page: the app bar; a centred message for a record not read
// yet or gone; the body, at most 760 wide, centred in a scroll area; under it the
// outlined Delete and filled Edit buttons side by side. Laid out on `page` in that
// order; the names are the widgets' object names.
struct RecordPageNames {
  QString message, scroll, remove, edit;
};
struct RecordPageFrame {
  WalletAppBar* bar = nullptr;
  QLabel* message = nullptr;
  QScrollArea* scroll = nullptr;
  QWidget* body = nullptr;
  QVBoxLayout* bodyLayout = nullptr;
  QWidget* actions = nullptr;
  QPushButton* remove = nullptr;
  QPushButton* edit = nullptr;
};
RecordPageFrame buildRecordPageFrame(QWidget* page, const RecordPageNames& names);

// A new group card named `name` (its object name), added to `into`.
QWidget* addDetailGroup(QWidget* parent, QVBoxLayout* into, const QString& name);
// Adds a row to a group made by addDetailGroup; `key` names the row. Returns the row's
// text as "label: value".
QString addDetailRow(QWidget* group, const QString& icon, const QString& label, const QString& value,
                     std::function<void()> onTap = {}, const QString& key = {});
// Sets a label's colour and the page's font at a size and weight.
void detailInk(QWidget* w, const QColor& c, qreal px, int weight = 500);

}  // namespace qirvane
