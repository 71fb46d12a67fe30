#pragma once
// "/settings": language, appearance, resuming where the app was left, the active
// business's currency and profit switch, the app lock (PIN, biometric unlock where the
// platform has it, lock delay), two-step verification, account recovery and the app's
// version. The screen writes nothing itself: every row calls one operation of another
// part and, where business data changed, starts a sync without waiting.
#include <QList>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "core/platform/facades.h"
#include "db/tables/businesses.h"
#include "db/tables/profiles.h"
#include "features/settings/settings_page.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qirvane {

class PinPad;
class ProviderContainer;
class Strings;

// The label of a lock delay: "Immediately", "{n} seconds" below a minute, else whole minutes.
QString lockAfterLabel(const Strings& s, int seconds);
// The delays the picker offers, in order.
const QList<int>& lockAfterChoices();
// True only when the settings JSON is a map whose "khata_profit_hidden" is the JSON true.
bool khataProfitHidden(const QString& settingsJson);

class SettingsScreen : public Screen {
  Q_OBJECT
 public:
  // The sheets the rows open; tests replace them. Each answers nothing when dismissed.
  using PinAsker = std::function<QCoro::Task<std::optional<QString>>(QString title)>;
  using DelayPicker = std::function<QCoro::Task<std::optional<int>>(int current)>;
  using CurrencyPicker = std::function<QCoro::Task<std::optional<QString>>(QString current)>;

  explicit SettingsScreen(ProviderContainer& container, QWidget* parent = nullptr);
  void setPinAsker(PinAsker f) { askPin_ = std::move(f); }
  void setDelayPicker(DelayPicker f) { pickDelay_ = std::move(f); }
  void setCurrencyPicker(CurrencyPicker f) { pickCurrency_ = std::move(f); }

  bool pinSet() const { return pinSet_; }
  bool lockLoaded() const { return lockLoaded_; }
  bool resumeOn() const { return resume_; }
  // The names of the rows shown, top to bottom (headings included).
  QStringList visibleRows() const;
  SettingsRow* row(const QString& name) const;

  // The rows' actions.
  QCoro::Task<> toggleLock(bool on);
  QCoro::Task<> pickLockAfter();
  QCoro::Task<> pickCurrency();
  void toggleResume(bool on);
  void toggleKhataProfit(bool show);
  void setBiometric(bool on);
  QCoro::Task<> setupRecovery();

 protected:
  void render() override;

 private:
  void loadLock();
  void loadResume();
  QCoro::Task<> loadAbout();
  void readBusiness();
  void watchProfile();
  bool shopkeeper() const;
  std::optional<db::Business> business() const { return business_; }
  SettingsRow* addRow(const QString& name);
  QLabel* addHeading(const QString& name);
  QCheckBox* switchFor(SettingsRow* row);

  QPointer<ProviderContainer> container_;
  SettingsPageParts page_;
  PinAsker askPin_;
  DelayPicker pickDelay_;
  CurrencyPicker pickCurrency_;

  bool noDatabase_ = false;
  bool pinSet_ = false;
  bool bio_ = false;
  int lockAfter_ = 0;
  bool lockLoaded_ = false;
  bool resume_ = false;
  bool bioAvailable_ = false;
  std::optional<PackageDetails> about_;
  std::optional<db::Business> business_;
  std::optional<db::Profile> profile_;
  std::optional<QString> profileUser_;
  std::shared_ptr<Watch<std::optional<db::Profile>>> profileWatch_;

  QList<std::pair<QString, QWidget*>> rows_;
  QFrame* language_ = nullptr;
  QLabel* languageTitle_ = nullptr;
  QLabel* languageIcon_ = nullptr;
  QList<QPushButton*> languageButtons_;
  QList<QPushButton*> themeButtons_;
};

// The sheets themselves.
QCoro::Task<std::optional<QString>> askPinSheet(QWidget* context, QString title);
QCoro::Task<std::optional<int>> lockAfterSheet(QWidget* context, int current);
QCoro::Task<std::optional<QString>> currencySheet(QWidget* context, QString current);

// The body of the PIN sheet: a title, a dot per digit and the pin pad; the fourth digit
// pops the sheet with the four digits.
class PinAskSheet : public QWidget {
  Q_OBJECT
 public:
  PinAskSheet(QString title, QWidget* parent = nullptr);
  QString typed() const { return typed_; }
  void press(const QString& key);

 private:
  void changed(const QString& value);
  QLabel* dots_;
  PinPad* pad_;
  QString typed_;
};

// The currency picker's body: a search field and the matching catalogue rows.
class CurrencySheet : public QWidget {
  Q_OBJECT
 public:
  CurrencySheet(QString current, QWidget* parent = nullptr);
  QLineEdit* search() const { return search_; }
  QStringList shownCodes() const;
  void choose(const QString& code);

 private:
  void refill();
  QString current_;
  QLineEdit* search_;
  QListWidget* list_;
  QLabel* empty_;
};

void registerSettingsScreen(ProviderContainer& container);

}  // namespace qirvane
