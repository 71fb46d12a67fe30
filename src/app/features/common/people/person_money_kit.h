#pragma once
// What the money forms of the side ledgers (staff, investors, loans) build alike
// around the amount and account controls of MoneyFormBase: the column and the page
// that holds it, the kind chips, the card of a line that touches no account, the day
// picker behind a date tile, the note, and the save button's look. Each form keeps
// its own texts, colours, kinds and rules; these only draw and lay out.
#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qirvane {

class AvatarCircle;
class NavStack;
class ReplyBox;
class WalletSaveButton;

// The colour (of text and of button text) and the font of a control on these forms.
void personMoneyInk(QWidget* w, const QColor& c, qreal px, int weight = 500);

// The column of a form, at most 720 wide, with `spacing` between its controls.
QVBoxLayout* personMoneyColumn(QWidget* body, int spacing);

// The page around the column: the bar, the lock shown instead of the form, the
// scrolled column and the save button at the foot.
struct PersonMoneyPage {
  QScrollArea* scroll = nullptr;
  WalletSaveButton* save = nullptr;
};
PersonMoneyPage buildPersonMoneyPage(QWidget* screen, QWidget* bar, QWidget* lock, QWidget* body,
                                     const QString& saveName);

// Opens the day picker (from 2000 to five years ahead) on `initial`; `picked` gets
// the day while `owner` still stands.
void pickPersonMoneyDay(QWidget* owner, QDate initial, std::function<void(QDate)> picked, const QString& what);

// Adds the note line and the stretch under it to the column.
QLineEdit* addPersonMoneyNote(QWidget* body, QVBoxLayout* column, const QString& name, std::function<void()> changed);

// The note of one line that grows to a second with a longer text (then it scrolls),
// and the stretch under it.
ReplyBox* addPersonMoneyNoteBox(QWidget* body, QVBoxLayout* column, const QString& name, std::function<void()> changed);
// A note box of one line growing to `maxLines` (then it scrolls), drawn like the
// form's other fields: as tall as they are for one line, rounded, on the card colour
// with the line colour's border.
ReplyBox* newPersonNoteBox(QWidget* parent, int maxLines = 2);
// Its colours, again on each render so a theme change reaches it.
void paintPersonNoteBox(ReplyBox* note);

// The note and the save button as the state has them.
void renderPersonMoneyFoot(QLineEdit* note, WalletSaveButton* save, const QString& placeholder, const QColor& fill,
                           bool saving);
void renderPersonMoneyFoot(ReplyBox* note, WalletSaveButton* save, const QString& placeholder, const QColor& fill,
                           bool saving);

// A stored amount as the field shows it: blank for 0, a leading "-" below 0.
QString personSignedAmountText(qint64 paisa);

// Pushes `page` under `name` and answers true when it closed with a true result.
QCoro::Task<bool> pushPersonMoneyPage(NavStack* stack, QWidget* page, const QString& name);

// "What for?": one chip per kind the form offers, named prefix + the kind's key, and a
// line about the chosen kind under them.
class PersonKindChips : public QWidget {
 public:
  // `kinds` pairs a kind's number with its key; a tap hands the number to `tapped`.
  PersonKindChips(const QString& namePrefix, const QList<std::pair<int, QString>>& kinds,
                  std::function<void(int)> tapped, QWidget* parent);

  struct Look {
    QString caption;
    QString sub;
    QList<int> offered;
    int current = 0;
    QColor colour;
    bool enabled = true;
    std::function<QString(int)> label;
    std::function<QString(int)> icon;
  };
  void render(const Look& look);
  const QList<QPushButton*>& chips() const { return chips_; }

 private:
  QLabel* caption_;
  QList<QPushButton*> chips_;
  QLabel* sub_;
};

// The card a line that moves no money shows instead of the chips: the person, what
// the kind does, why no account is asked for, and the kind's tile. Named prefix +
// "Who", its name line prefix + "WhoName", the reason prefix + "NoAccount".
class PersonNoAccountCard : public QWidget {
 public:
  PersonNoAccountCard(const QString& personName, const QString& namePrefix, QWidget* parent);
  void render(const QString& sub, const QString& why, const QColor& colour, const QString& icon);

 private:
  QString personName_;
  AvatarCircle* avatar_;
  QLabel* name_;
  QLabel* sub_;
  QLabel* why_;
  QLabel* tile_;
};

}  // namespace qirvane
