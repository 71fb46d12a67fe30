#pragma once
// The money form of one person of a side ledger (a staff member, an investor): a
// direction switch and kind chips for lines that move money, a card instead of them
// for lines that touch no account, the date, the amount and accounts, the note and
// the save button. The screen built on it keeps its kinds, texts, colours, lock and
// what its save writes; this holds the controls, builds them in one order and draws
// the parts every such form draws alike.
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "core/nav/screen.h"
#include "core/repos/wallet_legs.h"
#include "features/common/money/money_direction.h"
#include "features/common/people/person_money_kit.h"

class QLineEdit;
class QScrollArea;

namespace qirvane {

class MoneyDirectionSwitch;
class MoneyFormBase;
class NavStack;
class ProviderContainer;
class Strings;
class WalletAppBar;
class WalletDateTile;
class WalletSaveButton;
enum class MoneyRefusalPlace;

// What differs between the forms when their controls are built; the controls are
// named by the words' prefix ("emp" gives "empMoneyDirection", "empChip_",
// "empMoneyDate", "empMoneyNote", "empMoneySave", ...).
struct PersonMoneySetup {
  QString personName;
  // What the day picker is for (its log name).
  QString dayWhat;
  MoneyRefusalPlace refusal;
  // The device setting that remembers the last account.
  QString lastWalletSetting;
  // The chips' kinds, in the order shown.
  QList<int> kinds;
  // The direction switch's heights, sides and colour timing on this form.
  MoneyDirectionShape switchShape;
};

// A stored line the form opens on.
struct PersonMoneyStored {
  QDateTime date;
  QString note;
  qint64 amountPaisa = 0;
};

// How a form names its kinds. `prefix` keys its texts ("emp": "empBtnReceived",
// "empBtnGave", "empWhatFor", "empNoAccountWhy"); a kind goes by its number, its key
// by `key`; `direction` is "in" or "out" for a kind that moves money, else none.
struct PersonMoneyWords {
  const char* prefix;
  std::function<QString(int kind)> key;
  std::optional<QString> (*direction)(const QString& key);
  QString (*label)(const Strings& s, const QString& key);
  QString (*sub)(const Strings& s, const QString& key);
  QString (*icon)(const QString& key);
  std::function<QString(const Strings& s, int kind)> category;
  std::function<QList<int>(bool in)> offered;
  // The discard question in the form's own texts (prefix + "DiscardQ", "LoseEntered",
  // "Discard"), else in the shared ones.
  bool ownDiscardTexts = false;
};

// The form's state: what a render draws and who a save writes as.
struct PersonMoneyState {
  bool shown = false;  // the user may write these lines
  QColor fill;
  QColor onFill = Qt::white;
  QString currency;
  bool keepSign = false;  // a typed "-" stays on a figure that moves money
  QString actor;
  std::optional<QString> businessId;  // none: nothing is written
};

// Kind numbers of a list of kinds.
template <typename Kind>
QList<int> personMoneyKinds(const QList<Kind>& kinds) {
  QList<int> out;
  for (const Kind k : kinds) out << int(k);
  return out;
}

// What a save writes, once the amount and the accounts are checked.
struct PersonMoneyWrite {
  QString actor;
  QString businessId;
  qint64 amount = 0;
  QList<WalletLeg> legs;
  std::optional<QString> note;
};

class PersonMoneyScreen : public Screen {
  Q_OBJECT
 public:
  ~PersonMoneyScreen() override;

  // Whether the chosen kind moves money through an account, and which way.
  bool isMoney() const;
  bool isIn() const;
  bool saving() const { return saving_; }
  bool editing() const { return editing_; }
  MoneyFormBase& form() const { return *form_; }
  const QDateTime& date() const { return date_; }
  void setDate(const QDateTime& date);
  void setNote(const QString& text);
  // The amount or the note holds text (a new line only).
  bool dirty() const;
  // The direction switch: the first kind that side offers.
  void setDirection(bool in);
  // Checks the amount and the accounts, then hands the line to `write`; a write that
  // throws leaves the form as it was with the reason in a snack.
  void save();
  // The page around the form that asks before a new line's typed input is thrown away.
  QWidget* guarded(NavStack* stack, const QString& name);

 protected:
  // Paints the canvas and makes the bar; the screen adds its bar actions and its lock
  // before `build`.
  PersonMoneyScreen(ProviderContainer& container, const QString& objectName, int kind, bool editing,
                    PersonMoneyWords words, QWidget* parent);

  // Builds the column and the page around it, under the bar and beside `lock`.
  void build(QWidget* lock, const PersonMoneySetup& setup);
  // Fills the form from a stored line (`hydrate` puts its accounts in), else starts
  // today with the last account for a kind that moves money.
  void start(const std::optional<PersonMoneyStored>& stored, const std::function<void()>& hydrate);

  // A chip: another kind that moves money; the split's refusal goes and the switch
  // follows.
  void pickKind(int kind);

  void render() override;
  virtual PersonMoneyState state() const = 0;
  // The lock shown instead of the form.
  virtual void renderLock(const Strings& s) = 0;
  // After the amount and accounts are drawn.
  virtual void renderAmountHints() {}

  // The typed amount with its sign as it would be written; none without a digit.
  virtual std::optional<qint64> typedAmount() const = 0;
  // Writes the line and closes the page, or shows why it was not written.
  virtual void write(const Strings& s, const PersonMoneyWrite& line) = 0;

  QPointer<ProviderContainer> container_;
  PersonMoneyWords words_;
  int kind_;
  QDateTime date_;
  bool saving_ = false;
  bool editing_ = false;

  WalletAppBar* bar_;
  QWidget* lock_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* body_ = nullptr;
  MoneyDirectionSwitch* switch_ = nullptr;
  PersonKindChips* chips_ = nullptr;
  PersonNoAccountCard* who_ = nullptr;
  WalletDateTile* dateTile_ = nullptr;
  MoneyFormBase* form_ = nullptr;
  QLineEdit* note_ = nullptr;
  WalletSaveButton* save_ = nullptr;
};

// The form of one ledger's kinds (an enum of kind numbers).
template <typename Kind>
class PersonMoneyForm : public PersonMoneyScreen {
 public:
  Kind kind() const { return Kind(kind_); }
  void setKind(Kind kind) { pickKind(int(kind)); }

 protected:
  using PersonMoneyScreen::PersonMoneyScreen;
};

// Pushes the form `make` builds over the page of `context`, inside the page that asks
// before a new line's typed input is thrown away; the page is named `name` + "Screen",
// its guard `name` + "Guard". Answers true when it saved.
QCoro::Task<bool> pushPersonMoneyForm(QPointer<QWidget> context, QString name,
                                      std::function<PersonMoneyScreen*(ProviderContainer&, NavStack*)> make);
// The same for a `Form` made of the container, `args` and the stack.
template <typename Form, typename... Args>
QCoro::Task<bool> pushPersonMoneyFormOf(QPointer<QWidget> context, QString name, Args... args) {
  auto pushing = pushPersonMoneyForm(context, std::move(name), [&](ProviderContainer& c, NavStack* stack) {
    return new Form(c, std::move(args)..., stack);
  });
  co_return co_await pushing;
}

}  // namespace qirvane
