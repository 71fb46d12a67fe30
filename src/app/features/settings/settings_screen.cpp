/*
 * Shows the settings page and the sheets it opens for a PIN, a lock delay and a currency. The
 * constructor creates the rows; listeners and loaders copy state into members and call
 * scheduleRender, and render() sets texts, switches and visibility from those members and the
 * providers. A tap writes through runUserWrite and then re-reads or redraws, so a refused write
 * leaves the page showing stored values. The flows that need an answer are coroutines: they await
 * a sheet, then check that the screen still exists before touching it.
 */
#include "features/settings/settings_screen.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/count_text.h"
#include "core/account/app_mode.h"
#include "core/account/resume_session.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/currencies.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/team_repos.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/errors.h"
#include "core/util/payload.h"
#include "features/common/account/business_form.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/list_sheet_keys.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/home/referral_promo.h"
#include "features/common/account/lock_service.h"
#include "features/common/kit/pin_pad.h"
#include "features/common/kit/user_write.h"
#include "features/settings/recovery_sheet.h"
#include <QScrollArea>

namespace qirvane {

// Zero and below read as "immediately", 15 as seconds, 300 as 5 minutes. The division drops a
// remainder, so 90 would read as 1 minute; the choices from 60 up are whole minutes.
QString lockAfterLabel(const Strings& s, int seconds) {
  if (seconds <= 0) return s[Txt::immediately];
  if (seconds < 60) return countText(s, seconds, Txt::nSecondsOne, Txt::nSeconds);
  return countText(s, seconds / 60, Txt::nMinutesOne, Txt::nMinutes);
}

// The delays in seconds, in the order the sheet lists them; 0 locks at once. The list is built on
// the first call and lives until the program ends, so the reference stays valid.
const QList<int>& lockAfterChoices() {
  static const QList<int> choices{0, 15, 30, 60, 300, 900};
  return choices;
}

// Profit counts as shown unless the flag is exactly the JSON boolean true. Broken JSON, a
// non-object, a missing key or a value such as the string "true" all give false.
bool khataProfitHidden(const QString& settingsJson) {
  const auto p = Payload::tryParse(settingsJson.toUtf8());
  // The contains() test comes before the subscript below, so that reads a key which exists.
  if (!p || !p->isObject() || !p->json().contains("khata_profit_hidden")) return false;
  const auto& v = p->json()["khata_profit_hidden"];
  return v.is_boolean() && v.get<bool>();
}

namespace {

// These arrays are read in pairs by index: a label with its language, a mode with its icon. The
// constructor and render() loop over exactly three entries, so a new one needs both arrays and
// those loops changed.
const char* const kLanguageLabels[] = {"English", "Urdu", "Hinglish"};
const AppLanguage kLanguages[] = {AppLanguage::en, AppLanguage::ur, AppLanguage::hi};
const ThemeMode kModes[] = {ThemeMode::light, ThemeMode::dark, ThemeMode::system};
const char* const kModeIcons[] = {"outlined/light_mode", "outlined/dark_mode", "outlined/brightness_auto"};

QFont sized(const QFont& base, int px, QFont::Weight w = QFont::Normal) {
  QFont f = base;
  f.setPixelSize(px);
  f.setWeight(w);
  return f;
}

QLabel* sheetTitle(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QStringLiteral("sheetTitle"));
  l->setFont(sized(l->font(), 16, QFont::Bold));
  return l;
}

// Closes the sheet that holds w and hands v to the coroutine awaiting it. Without a NavStack
// around w nothing happens.
void popWith(QWidget* w, const QVariant& v) {
  if (NavStack* nav = NavStack::of(w)) nav->pop(v);
}

}  // namespace

// ---- sheets ----

PinAskSheet::PinAskSheet(QString title, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PinAskSheet"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(16, 16, 16, 20);
  l->setSpacing(12);
  l->addWidget(sheetTitle(title, this), 0, Qt::AlignHCenter);
  dots_ = new QLabel(this);
  dots_->setObjectName(QStringLiteral("pinDots"));
  QFont f = sized(font(), 28);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 8);
  dots_->setFont(f);
  dots_->setMinimumHeight(40);
  l->addWidget(dots_, 0, Qt::AlignHCenter);
  // The pad reports its value to changed(), which decides whether to show it or to close the
  // sheet.
  pad_ = new PinPad(QString(), [this](const QString& v) { changed(v); }, this);
  l->addWidget(pad_, 0, Qt::AlignHCenter);
  // Focus given to the sheet goes to the pad, so typed keys arrive there.
  setFocusProxy(pad_);
}

void PinAskSheet::press(const QString& key) { pad_->tap(key); }

// The fourth digit closes the sheet at once; there is no confirm button. "12" shows two dots and
// waits, while "1234" is popped as the answer, and left(4) cuts a longer value to the PIN length.
void PinAskSheet::changed(const QString& value) {
  if (value.size() >= 4) {
    popWith(this, QVariant(value.left(4)));
    return;
  }
  typed_ = value;
  // The value goes back into the pad, so that the pad and the dots agree on what has been typed.
  pad_->setValue(value);
  dots_->setText(QString(value.size(), QChar(0x2022)));
}

// Lists the currencies that match the search and answers with the picked code. `current` decides
// which row gets the check and where the unfiltered list starts.
CurrencySheet::CurrencySheet(QString current, QWidget* parent) : QWidget(parent), current_(std::move(current)) {
  setObjectName(QStringLiteral("CurrencySheet"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(16, 12, 16, 12);
  l->addWidget(sheetTitle(QStringLiteral("Currency"), this));
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("currencySearch"));
  search_->setPlaceholderText(QStringLiteral("Search by code or name"));
  search_->setClearButtonEnabled(true);
  search_->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 18, sky().muted, devicePixelRatioF())),
                     QLineEdit::LeadingPosition);
  l->addWidget(search_);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("currencyList"));
  list_->setFrameShape(QFrame::NoFrame);
  l->addWidget(list_, 1);
  empty_ = new QLabel(QStringLiteral("No currency matches your search"), this);
  empty_->setAlignment(Qt::AlignCenter);
  empty_->hide();
  l->addWidget(empty_, 1);
  connect(search_, &QLineEdit::textChanged, this, [this] { refill(); });
  connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* i) { choose(i->data(Qt::UserRole).toString()); });
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { choose(i->data(Qt::UserRole).toString()); });
  // The keys stay in the search; the list's current row is theirs.
  list_->setFocusPolicy(Qt::NoFocus);
  // Created before the first refill(), which looks this object up among the sheet's children to
  // put the current row in place.
  new ListSheetKeys(this, search_, list_, [this](int row) {
    if (QListWidgetItem* i = list_->item(row)) choose(i->data(Qt::UserRole).toString());
  });
  refill();
}

// Reads the codes back from the items, so the result follows the search and the order on screen.
QStringList CurrencySheet::shownCodes() const {
  QStringList out;
  for (int i = 0; i < list_->count(); ++i) out << list_->item(i)->data(Qt::UserRole).toString();
  return out;
}

void CurrencySheet::choose(const QString& code) { popWith(this, QVariant(code)); }

// Rebuilds the whole list for the search text, on each change of the text and once from the
// constructor. Colours and pixmaps are taken from the theme as it is during the rebuild.
void CurrencySheet::refill() {
  list_->clear();
  const auto found = searchCurrencies(search_->text());
  const SkyTokens& t = sky();
  for (const CurrencyOption& o : found) {
    const bool current = o.code == current_;
    // A round badge with the symbol, the name over the code, a check on the current one.
    auto* item = new QListWidgetItem;
    // The code stored here is what a click, an activation or the keys pass to choose(). The
    // visible text sits in a separate row widget.
    item->setData(Qt::UserRole, o.code);
    // The item has no text of its own, so this gives assistive tools the name and the code.
    item->setData(Qt::AccessibleTextRole, o.name + QStringLiteral(", ") + o.code);
    // The item cannot take its height from the row widget. 56 px leaves room for the 36 px badge
    // and its 6 px margins, 48 in all.
    item->setSizeHint(QSize(0, 56));
    list_->addItem(item);
    auto* row = new QWidget(list_);
    row->setObjectName(QStringLiteral("currencyRow"));
    // Clicks fall through to the list underneath, which then reports itemClicked for the row.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(8, 6, 8, 6);
    rl->setSpacing(12);
    auto* badge = new QLabel(o.symbol, row);
    badge->setObjectName(QStringLiteral("currencyBadge"));
    // Half of 36 is the 18 px border radius set below, which makes the badge a circle.
    badge->setFixedSize(36, 36);
    badge->setAlignment(Qt::AlignCenter);
    // The symbol in bold at 12 pixels.
    badge->setStyleSheet((QStringLiteral("background: %1; color: %2; border-radius: 18px; ") + controls::cssFontSize(12) +
                          QStringLiteral(" font-weight: 700;"))
                             .arg(t.selected.name(), t.primary.name()));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = new QLabel(o.name, row);
    name->setFont(sized(name->font(), 15, QFont::DemiBold));
    auto* code = new QLabel(o.code, row);
    code->setStyleSheet(QStringLiteral("color: %1;").arg(t.muted.name()));
    texts->addWidget(name);
    texts->addWidget(code);
    rl->addWidget(badge);
    rl->addLayout(texts, 1);
    if (current) {
      auto* check = new QLabel(row);
      check->setObjectName(QStringLiteral("currencyCurrent"));
      check->setPixmap(IconRegistry::pixmap(QStringLiteral("round/check"), 20, t.primary, devicePixelRatioF()));
      rl->addWidget(check);
    }
    // The item has to be in the list by now, because the widget is attached through the item's
    // position there.
    list_->setItemWidget(item, row);
  }
  // The list and the note have the same stretch and take turns: one of them is hidden after each
  // refill.
  list_->setVisible(!found.isEmpty());
  empty_->setVisible(found.isEmpty());
  // A new list starts on its first row; the whole list on the currency in use.
  if (auto* keys = findChild<ListSheetKeys*>()) {
    keys->rowsChanged();
    if (search_->text().trimmed().isEmpty())
      for (int i = 0; i < found.size(); ++i)
        if (found[i].code == current_) keys->setCurrent(i);
  }
}

// Asks for a PIN once and gives back its four digits, or nullopt when the sheet was dismissed.
// Comparing or checking the PIN is left to the caller, here toggleLock().
QCoro::Task<std::optional<QString>> askPinSheet(QWidget* context, QString title) {
  SheetOptions o;
  o.intent = SheetIntent::picker;
  o.showDragHandle = true;
  auto sheet = showAppSheet(context, [title] { return new PinAskSheet(title); }, o);
  const NavResult r = co_await sheet;
  if (r.cancelled || !r.value) co_return std::nullopt;
  co_return r.value->toString();
}

// Offers the delays of lockAfterChoices() and closes on the first click. Each button carries its
// own number of seconds, so the answer does not depend on the label's language.
QCoro::Task<std::optional<int>> lockAfterSheet(QWidget* context, int current) {
  QPointer<QWidget> ctx(context);
  const Strings& s = currentStrings();
  SheetOptions o;
  o.intent = SheetIntent::picker;
  o.showDragHandle = true;
  auto sheet = showAppSheet(context, [&s, current] {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("LockAfterSheet"));
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(16, 12, 16, 16);
    l->addWidget(sheetTitle(s[Txt::lockAfter], w));
    const SkyTokens& t = sky();
    const qreal dpr = w->devicePixelRatioF();
    for (int seconds : lockAfterChoices()) {
      // A lightning mark for at once, a timer for the others, and a check on the current one.
      auto* b = new QPushButton(w);
      b->setObjectName(QStringLiteral("lockAfter%1").arg(seconds));
      b->setFlat(true);
      b->setMinimumHeight(44);
      // The words are in a child label and the button's own text is empty, so the accessible name
      // is set separately.
      b->setAccessibleName(lockAfterLabel(s, seconds));
      auto* rl = new QHBoxLayout(b);
      rl->setContentsMargins(10, 0, 10, 0);
      rl->setSpacing(14);
      auto* icon = new QLabel(b);
      icon->setPixmap(IconRegistry::pixmap(seconds == 0 ? QStringLiteral("outlined/bolt") : QStringLiteral("outlined/timer"), 22,
                                           t.muted, dpr));
      auto* text = new QLabel(lockAfterLabel(s, seconds), b);
      text->setObjectName(QStringLiteral("lockAfterText"));
      rl->addWidget(icon);
      rl->addWidget(text, 1);
      if (seconds == current) {
        auto* check = new QLabel(b);
        check->setObjectName(QStringLiteral("lockAfterCurrent"));
        check->setPixmap(IconRegistry::pixmap(QStringLiteral("round/check"), 20, t.primary, dpr));
        rl->addWidget(check);
      }
      // The labels cover the button, so they let the mouse through and a click on the icon or text
      // still presses it.
      for (QLabel* part : b->findChildren<QLabel*>()) part->setAttribute(Qt::WA_TransparentForMouseEvents);
      QObject::connect(b, &QPushButton::clicked, w, [w, seconds] { popWith(w, QVariant(seconds)); });
      l->addWidget(b);
    }
    return w;
  }, o);
  const NavResult r = co_await sheet;
  // A dismissed sheet gives nullopt. The "immediately" choice gives 0, which is a real answer, so
  // callers test the optional and not the number.
  if (r.cancelled || !r.value) co_return std::nullopt;
  co_return r.value->toInt();
}

QCoro::Task<std::optional<QString>> currencySheet(QWidget* context, QString current) {
  SheetOptions o;
  o.intent = SheetIntent::picker;
  o.showDragHandle = true;
  auto sheet = showAppSheet(context, [current] {
    auto* w = new CurrencySheet(current);
    // Nearly fills the window: at a height of 1000 px the minimum is 920 - 40 = 880. With no
    // active window the sheet keeps its natural height.
    if (QWidget* win = QApplication::activeWindow()) w->setMinimumHeight(int(win->height() * 0.92) - 40);
    return w;
  }, o);
  const NavResult r = co_await sheet;
  if (r.cancelled || !r.value) co_return std::nullopt;
  co_return r.value->toString();
}

// ---- screen ----

SettingsScreen::SettingsScreen(ProviderContainer& container, QWidget* parent) : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("SettingsScreen"));
  page_ = buildSettingsPage(this, QStringLiteral("settings"));
  // The flows further down ask through these three members instead of calling the sheet functions
  // directly. Each takes what the sheet needs to start with: a title, the present delay or the
  // present code.
  askPin_ = [this](QString title) { return askPinSheet(this, std::move(title)); };
  pickDelay_ = [this](int current) { return lockAfterSheet(this, current); };
  pickCurrency_ = [this](QString current) { return currencySheet(this, std::move(current)); };

  // Headings and rows are made here with a name only. render() finds them by that name and gives
  // them their text.
  addHeading(QStringLiteral("headGeneral"));
  // Language: the title over a three-part selector.
  language_ = new QFrame(this);
  language_->setObjectName(QStringLiteral("rowLanguage"));
  auto* ll = new QVBoxLayout(language_);
  ll->setContentsMargins(16, 10, 16, 10);
  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  languageIcon_ = new QLabel(language_);
  languageIcon_->setObjectName(QStringLiteral("languageIcon"));
  head->addWidget(languageIcon_);
  languageTitle_ = new QLabel(language_);
  head->addWidget(languageTitle_, 1);
  ll->addLayout(head);
  auto* seg = new QHBoxLayout;
  seg->setSpacing(0);
  // The position in languageButtons_ matches the index in kLanguages, which render() relies on to
  // check the right button.
  for (int i = 0; i < 3; ++i) {
    auto* b = new QPushButton(QString::fromLatin1(kLanguageLabels[i]), language_);
    b->setObjectName(QStringLiteral("language_") + appLanguageName(kLanguages[i]));
    b->setCheckable(true);
    b->setMinimumHeight(36);
    // Copied so that the handler keeps its own language after the loop has moved on.
    const AppLanguage lang = kLanguages[i];
    connect(b, &QPushButton::clicked, this, [this, lang] {
      if (container_) runUserWrite(this, [&] { container_->read(languageProvider).setValue(lang); }, QStringLiteral("language"));
      scheduleRender();  // a refused write puts the buttons back on the stored language
    });
    seg->addWidget(b, 1);
    languageButtons_ << b;
  }
  ll->addLayout(seg);
  page_.list->addWidget(language_);
  rows_.append({QStringLiteral("rowLanguage"), language_});

  SettingsRow* appearance = addRow(QStringLiteral("rowAppearance"));
  auto* modes = new QWidget(appearance);
  auto* ml = new QHBoxLayout(modes);
  ml->setContentsMargins(0, 0, 0, 0);
  ml->setSpacing(0);
  for (int i = 0; i < 3; ++i) {
    // Icons only, and no check mark on the chosen part.
    auto* b = new QPushButton(modes);
    b->setObjectName(QStringLiteral("theme_") + themeModeName(kModes[i]));
    b->setCheckable(true);
    b->setFixedSize(44, 34);
    b->setIconSize(QSize(20, 20));
    b->setToolTip(themeModeName(kModes[i]));
    const ThemeMode mode = kModes[i];
    connect(b, &QPushButton::clicked, this, [this, mode] {
      if (container_) runUserWrite(this, [&] { container_->read(themeModeProvider).setMode(mode); }, QStringLiteral("theme"));
      // A click has already flipped the checkable button, so the redraw restores the one that
      // matches the stored mode, whether or not the write went through.
      scheduleRender();
    });
    ml->addWidget(b);
    themeButtons_ << b;
  }
  appearance->setTrailing(modes);

  SettingsRow* resume = addRow(QStringLiteral("rowResume"));
  switchFor(resume);
  // The switch takes no input itself. The row asks for the opposite of the value last loaded or
  // saved.
  resume->setAction([this] { toggleResume(!resume_); });
  SettingsRow* currency = addRow(QStringLiteral("rowCurrency"));
  currency->setChevron(true);
  currency->setAction([this] { spawn(pickCurrency(), this, QStringLiteral("pick currency")); });
  SettingsRow* profit = addRow(QStringLiteral("khataProfitSwitch"));
  switchFor(profit);
  profit->setAction([this] {
    // The argument is the wanted "show" state. While profit is hidden the call passes true and
    // shows it; while it is shown the call passes false.
    if (business_) toggleKhataProfit(khataProfitHidden(business_->settingsJson()));
  });

  addHeading(QStringLiteral("headLock"));
  SettingsRow* lock = addRow(QStringLiteral("rowAppLock"));
  switchFor(lock);
  // toggleLock() is a coroutine that waits for sheets, so it is spawned and the tap returns at
  // once.
  lock->setAction([this] { spawn(toggleLock(!pinSet_), this, QStringLiteral("app lock")); });
  SettingsRow* bio = addRow(QStringLiteral("rowBiometric"));
  switchFor(bio);
  bio->setAction([this] { setBiometric(!bio_); });
  SettingsRow* delay = addRow(QStringLiteral("rowLockAfter"));
  delay->setChevron(true);
  delay->setAction([this] { spawn(pickLockAfter(), this, QStringLiteral("lock delay")); });

  addHeading(QStringLiteral("headAccount"));
  SettingsRow* twoFactor = addRow(QStringLiteral("rowTwoFactor"));
  twoFactor->setChevron(true);
  twoFactor->setAction([] { AppRouter::instance().pushLocation(QStringLiteral("/two-factor")); });
  SettingsRow* recovery = addRow(QStringLiteral("rowRecovery"));
  recovery->setChevron(true);
  recovery->setAction([this] { spawn(setupRecovery(), this, QStringLiteral("recovery")); });

  addHeading(QStringLiteral("headAbout"));
  addRow(QStringLiteral("rowAbout"));

  // These two listeners come before the database test, so the title follows a language change even
  // when just the frame is shown.
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(languageProvider, this, [this](LanguageNotifier&) { scheduleRender(); });
  // Without an account database (a shell not booted yet) only the frame shows.
  try {
    // The read is the test: it throws AppError when there is no database. The early return then
    // skips the listeners and loaders below, and render() stops after the title.
    container.read(dbProvider);
  } catch (const AppError&) {
    noDatabase_ = true;
    page_.scroll->hide();
    scheduleRender();
    return;
  }
  container.listen(themeModeProvider, this, [this](ThemeModeNotifier&) { scheduleRender(); });
  container.listen(appModeProvider, this, [this](AppModeNotifier&) { scheduleRender(); });
  // business_ depends on both the active id and the list of businesses, so a change of either one
  // reads it again.
  container.listen(activeBusinessIdProvider, this, [this](ActiveBusinessNotifier&) { readBusiness(); }, true);
  container.listen(businessesProvider, this, [this](AsyncCell<QList<db::Business>>&) { readBusiness(); }, true);
  {
    // The inviter's code, bound at once, just before the "About" heading. It hides
    // itself while it has nothing to offer.
    InviteCodeEntry::Settings applyNow;
    applyNow.applyNow = true;
    applyNow.linkKey = QStringLiteral("refSettingsCodeBtn");
    applyNow.centered = false;
    auto* invite = new InviteCodeEntry(container, applyNow, this);
    invite->setObjectName(QStringLiteral("rowInviteCode"));
    qsizetype at = rows_.size();
    // Finds the index of the "About" heading, 13 in the order built above. The entry goes in front
    // of it on the page and takes index 13 in rows_, so both keep the same order.
    for (qsizetype i = 0; i < rows_.size(); ++i)
      if (rows_[i].first == u"headAbout") at = i;
    page_.list->insertWidget(page_.list->indexOf(rows_.value(at).second), invite);
    rows_.insert(at, {QStringLiteral("rowInviteCode"), invite});
  }
  loadLock();
  loadResume();
  watchProfile();
  spawn(loadAbout(), this, QStringLiteral("about"));
  scheduleRender();
}

// The name is both the widget's object name and its key in rows_, where row(), visibleRows() and
// render() look it up.
SettingsRow* SettingsScreen::addRow(const QString& name) {
  auto* r = new SettingsRow(name, this);
  page_.list->addWidget(r);
  rows_.append({name, r});
  return r;
}

QLabel* SettingsScreen::addHeading(const QString& name) {
  auto* h = new QLabel(this);
  h->setObjectName(name);
  page_.list->addWidget(h);
  rows_.append({name, h});
  return h;
}

// Makes a check box that just displays a state: it lets the mouse through and takes no focus, so
// the row's action does the switching. Its name is the row's plus "Switch", which turns
// khataProfitSwitch into khataProfitSwitchSwitch.
QCheckBox* SettingsScreen::switchFor(SettingsRow* row) {
  auto* c = new QCheckBox(row);
  c->setObjectName(row->objectName() + QStringLiteral("Switch"));
  c->setAttribute(Qt::WA_TransparentForMouseEvents);
  c->setFocusPolicy(Qt::NoFocus);
  row->setTrailing(c);
  return c;
}

// Gives nullptr for an unknown name, and also for headings, the language frame and the invite
// entry, which are in rows_ but are not SettingsRow objects.
SettingsRow* SettingsScreen::row(const QString& name) const {
  for (const auto& [n, w] : rows_)
    if (n == name) return qobject_cast<SettingsRow*>(w);
  return nullptr;
}

QStringList SettingsScreen::visibleRows() const {
  QStringList out;
  for (const auto& [n, w] : rows_)
    if (!w->isHidden()) out << n;
  return out;
}

bool SettingsScreen::shopkeeper() const {
  return container_ && container_->read(appModeProvider).value() == QStringLiteral("shopkeeper");
}

// Without an account database (a shell not booted yet) the values keep their defaults.
void SettingsScreen::loadLock() {
  if (!container_) return;
  try {
    // The three values are read again after each lock write, successful or not, so the rows show
    // what the service holds.
    LockService& lock = container_->read(lockServiceProvider);
    pinSet_ = lock.pinIsSet();
    bio_ = lock.biometricEnabled();
    lockAfter_ = lock.lockAfterSeconds();
    lockLoaded_ = true;
  } catch (const AppError&) {
  }
  scheduleRender();
}

void SettingsScreen::loadResume() {
  if (!container_) return;
  try {
    // "1" alone means on. A missing value or any other text reads as off.
    resume_ = container_->read(userPrefsProvider).get(QStringLiteral("resume_last_screen")) == QStringLiteral("1");
  } catch (const AppError&) {
  }
  scheduleRender();
}

// Fetches two things that arrive late: whether biometrics can be used and the app's version
// details. Either one failing does not stop the other.
QCoro::Task<> SettingsScreen::loadAbout() {
  // The screen can be deleted while a call is awaited. The pointer turns null then, and it is
  // tested after both awaits before a member is written.
  QPointer<SettingsScreen> self(this);
  // A facade that cannot answer leaves the row hidden and "About" without a version.
  bool available = false;
  try {
    auto bio = Biometrics().isAvailable();
    available = co_await bio;
  } catch (const std::exception&) {
  }
  if (!self) co_return;
  bioAvailable_ = available;
  std::optional<PackageDetails> details;
  try {
    auto info = PackageInfo().get();
    details = co_await info;
  } catch (const std::exception&) {
  }
  if (!self) co_return;
  about_ = details;
  scheduleRender();
}

// Copies the active business out of the list. The reset comes first, so with no active id, no
// loaded list or no match business_ stays empty and its rows are hidden.
void SettingsScreen::readBusiness() {
  if (!container_) return;
  business_.reset();
  const auto id = container_->read(activeBusinessIdProvider).value();
  auto& cell = container_->read(businessesProvider);
  if (id && cell.value().hasValue())
    for (const db::Business& b : cell.value().value())
      if (b.id() == *id) business_ = b;
  scheduleRender();
}

// Follows the signed-in user's profile for the recovery row. With no user or no database
// profileUser_ stays empty, and render() keeps that row hidden.
void SettingsScreen::watchProfile() {
  const auto uid = currentUserId();
  if (!container_ || !uid) return;
  try {
    // Kept in a member, because the watch has to outlive this call to go on reporting changes.
    profileWatch_ = Phase1Queries(container_->read(dbProvider)).watchProfile(*uid);
  } catch (const AppError&) {
    return;
  }
  // Set once the watch exists, so a failure above leaves the recovery row hidden.
  profileUser_ = uid;
  profileWatch_->listen(this, [this](const std::optional<db::Profile>& p) {
    profile_ = p;
    scheduleRender();
  });
}

// Switching off also clears the saved session, within the same guarded write as the preference.
// resume_ and the provider change after that write has succeeded.
void SettingsScreen::toggleResume(bool on) {
  if (!container_) return;
  // A write that fails leaves the switch as it was.
  if (runUserWrite(this, [&] {
        container_->read(userPrefsProvider).set(QStringLiteral("resume_last_screen"), on ? QStringLiteral("1") : QStringLiteral("0"));
        if (!on) ResumeSession::clear(container_->read(dbProvider));
      }, QStringLiteral("resume switch"))) {
    resume_ = on;
    container_->read(resumeEnabledProvider).set(on);
  }
  scheduleRender();
}

// Switching on asks for a new PIN twice; switching off asks for the present one and checks it.
// Both ways finish with loadLock(), so the switch follows the service and not the tap.
QCoro::Task<> SettingsScreen::toggleLock(bool on) {
  QPointer<SettingsScreen> self(this);
  if (!container_) co_return;
  const AppStrings& s = container_->read(stringsProvider);
  if (on) {
    auto first = askPin_(s[Txt::setPin4]);
    const auto pin = co_await first;
    // Dismissing the first sheet ends the flow with the lock unchanged.
    if (!pin || !self) co_return;
    auto second = askPin_(s[Txt::enterPinAgain]);
    const auto again = co_await second;
    if (!self || !container_) co_return;
    // Both sides are optionals. A dismissed second sheet is empty and so differs from the first
    // PIN, which ends here like a mistyped one, with nothing saved.
    if (again != pin) {
      showSnack(this, container_->read(stringsProvider)[Txt::pinsDoNotMatch]);
      co_return;
    }
    const bool set = runUserWrite(this, [&] { container_->read(lockServiceProvider).setPin(*pin); }, QStringLiteral("app lock"));
    if (set) showSnack(this, container_->read(stringsProvider)[Txt::appLockOn]);
    loadLock();
    co_return;
  }
  auto asking = askPin_(s[Txt::enterPin]);
  const auto pin = co_await asking;
  if (!pin || !self || !container_) co_return;
  LockService& lock = container_->read(lockServiceProvider);
  // The check comes before disable(), so a wrong PIN leaves the lock on.
  if (!lock.verifyPin(*pin)) {
    showSnack(this, container_->read(stringsProvider)[Txt::wrongPin]);
    co_return;
  }
  const bool off = runUserWrite(this, [&] { lock.disable(); }, QStringLiteral("app lock"));
  if (off) showSnack(this, container_->read(stringsProvider)[Txt::appLockOff]);
  loadLock();
}

// The outcome of the write is not needed, since loadLock() reads the stored value either way.
void SettingsScreen::setBiometric(bool on) {
  if (!container_) return;
  (void)runUserWrite(this, [&] { container_->read(lockServiceProvider).setBiometric(on); }, QStringLiteral("biometric switch"));
  loadLock();
}

QCoro::Task<> SettingsScreen::pickLockAfter() {
  QPointer<SettingsScreen> self(this);
  auto picking = pickDelay_(lockAfter_);
  const auto seconds = co_await picking;
  // This tests whether there is an answer, not its value, so 0 seconds passes and is saved.
  if (!seconds || !self || !container_) co_return;
  (void)runUserWrite(this, [&] { container_->read(lockServiceProvider).setLockAfter(*seconds); }, QStringLiteral("lock delay"));
  loadLock();
}

// Changes one key in the business settings and keeps the rest. Showing profit removes the key and
// hiding it stores true, which matches how khataProfitHidden() reads it.
void SettingsScreen::toggleKhataProfit(bool show) {
  if (!container_ || !business_) return;
  AppDb& db = container_->read(dbProvider);
  // Reads the row again, since business_ may be older than the stored settings and its JSON would
  // overwrite newer keys. The copy serves if the row is not found.
  const db::Business b = Phase1Queries(db).getBusiness(business_->id()).value_or(*business_);
  Payload map = [&] {
    const auto p = Payload::tryParse(b.settingsJson().toUtf8());
    // Settings that do not parse to an object are replaced by an empty payload, to which the flag
    // is then added.
    return p && p->isObject() ? *p : Payload();
  }();
  if (show) {
    // With no key there is nothing to remove, so neither a write nor a sync follows.
    if (!map.json().contains("khata_profit_hidden")) return;
    map.json().erase("khata_profit_hidden");
  } else {
    map.set(QStringLiteral("khata_profit_hidden"), true);
  }
  if (!runUserWrite(this, [&] { BusinessRepo(db).setBusinessSettings(b.id(), map); }, QStringLiteral("khata profit switch"))) {
    scheduleRender();  // the switch goes back to what is stored
    return;
  }
  requestSync(*container_, this);
}

// Changes the currency of the business that was active when the picker opened. A dismissed picker
// or the code already in use ends it without a write.
QCoro::Task<> SettingsScreen::pickCurrency() {
  QPointer<SettingsScreen> self(this);
  if (!business_) co_return;
  // A copy, because readBusiness() may reset or replace business_ while the picker is open. The
  // write still goes to the business the user was looking at.
  const db::Business shown = *business_;
  auto picking = pickCurrency_(shown.currency());
  const auto code = co_await picking;
  if (!code || !self || !container_ || *code == shown.currency()) co_return;
  const auto write = [&] {
    AppDb& db = container_->read(dbProvider);
    // The read and the update share one transaction, so no other write can land between them and
    // be overwritten.
    db.transaction([&] {
      // The profile as it stands at the write: a name, phone or logo another device gave
      // the business while the picker was open is kept; only the currency is the user's.
      const std::optional<db::Business> stored =
          query::queryOne<db::BusinessesTable>(db.connection(), QStringLiteral("SELECT * FROM businesses WHERE id = ?"), shown.id());
      // If the row is not found, the copy taken before the picker opened fills the profile
      // instead.
      const db::Business& b = stored ? *stored : shown;
      // The profile is handed over whole, so the stored values are carried across field by field.
      // A field left out here would reach updateBusiness() with its default value.
      BusinessProfile p;
      p.name = b.name();
      p.kind = b.type();
      p.address = b.address();
      p.taxNumber = b.taxNumber();
      p.email = b.email();
      p.phones = bizform::phonesOf(b.phonesJson());
      p.logoUrl = b.logoUrl();
      p.signatureUrl = b.signatureUrl();
      p.whatsapp = BusinessRepo::whatsappOf(b);
      p.currency = *code;
      BusinessRepo(db).updateBusiness(shown.id(), p);
    });
  };
  // A refused write ends here, before the sync request and the message that the currency has
  // changed.
  if (!runUserWrite(this, write, QStringLiteral("currency"))) {
    scheduleRender();
    co_return;
  }
  requestSync(*container_, this);
  showSnack(this, QStringLiteral("Currency changed to ") + *code);
}

// Passes the latest profile seen by the watch, which is empty if none has arrived.
QCoro::Task<> SettingsScreen::setupRecovery() {
  QPointer<SettingsScreen> self(this);
  if (!container_) co_return;
  auto opening = openRecoverySheet(this, *container_, profile_);
  const QString message = co_await opening;
  if (self && !message.isEmpty()) showSnack(this, message);
}

// Can run any number of times: it creates no rows and takes all it shows from members, providers
// and the theme.
void SettingsScreen::render() {
  if (!container_) return;
  const AppStrings& s = container_->read(stringsProvider);
  const SkyTokens& t = sky();
  styleSettingsTitle(page_, s[Txt::settings]);
  if (noDatabase_) return;
  const bool shop = shopkeeper();
  // The rows of a business need shopkeeper mode and a loaded business. The uses of business_ below
  // rest on this test.
  const bool biz = shop && business_.has_value();
  const auto heading = [&](const QString& name, const QString& text, bool shown) {
    for (const auto& [n, w] : rows_)
      if (n == name) {
        // The names passed in belong to addHeading(), which makes plain QLabels, so the cast
        // holds.
        styleSectionHeading(static_cast<QLabel*>(w), text);
        w->setVisible(shown);
      }
  };
  heading(QStringLiteral("headGeneral"), QStringLiteral("General"), true);
  heading(QStringLiteral("headLock"), QStringLiteral("App lock"), true);
  heading(QStringLiteral("headAccount"), QStringLiteral("Account & security"), shop);
  heading(QStringLiteral("headAbout"), QStringLiteral("About"), true);

  languageTitle_->setText(s[Txt::language]);
  languageTitle_->setFont(sized(font(), 15, QFont::DemiBold));
  languageIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/translate"), 22, sky().ink, devicePixelRatioF()));
  const AppLanguage lang = container_->read(languageProvider).value();
  // setChecked() does not emit clicked(), so drawing the state does not start a write.
  for (int i = 0; i < 3; ++i) languageButtons_[i]->setChecked(kLanguages[i] == lang);
  const ThemeMode mode = container_->read(themeModeProvider).value();
  for (int i = 0; i < 3; ++i) {
    themeButtons_[i]->setChecked(kModes[i] == mode);
    // The buttons have no text, so the chosen mode also gets its icon in the primary colour.
    themeButtons_[i]->setIcon(QIcon(IconRegistry::pixmap(QString::fromLatin1(kModeIcons[i]), 20,
                                                         kModes[i] == mode ? t.primary : t.muted, devicePixelRatioF())));
  }
  row(QStringLiteral("rowAppearance"))->setTexts(s[Txt::appearance], {});

  auto setSwitch = [&](const QString& name, bool on) {
    // The box is found by the name switchFor() gave it; a row without a switch is passed over.
    if (auto* c = findChild<QCheckBox*>(name + QStringLiteral("Switch"))) c->setChecked(on);
  };
  row(QStringLiteral("rowResume"))->setTexts(s[Txt::openWhereLeft], s[Txt::openWhereLeftHelp]);
  setSwitch(QStringLiteral("rowResume"), resume_);

  SettingsRow* currency = row(QStringLiteral("rowCurrency"));
  currency->setVisible(biz);
  if (biz) currency->setTexts(QStringLiteral("Currency"), currencyLabel(business_->currency()));
  SettingsRow* profit = row(QStringLiteral("khataProfitSwitch"));
  profit->setVisible(biz);
  profit->setTexts(keyedText(*s, "khProfitSwitch", "Show purchase & profit on khata"), keyedText(*s, "khProfitSwitchSub", ""));
  // The switch says "show" while the setting says "hidden", hence the negation. Testing biz first
  // avoids reading an empty business_.
  setSwitch(QStringLiteral("khataProfitSwitch"), biz && !khataProfitHidden(business_->settingsJson()));

  row(QStringLiteral("rowAppLock"))->setTexts(QStringLiteral("App lock"), QStringLiteral("4-digit PIN when you open the app"));
  setSwitch(QStringLiteral("rowAppLock"), pinSet_);
  SettingsRow* bio = row(QStringLiteral("rowBiometric"));
  // The PIN is the fallback for the fingerprint, so this row needs a PIN as well as a device that
  // can do it.
  bio->setVisible(pinSet_ && bioAvailable_);
  bio->setTexts(s[Txt::useFingerprint], QStringLiteral("PIN stays as the backup"));
  setSwitch(QStringLiteral("rowBiometric"), bio_);
  SettingsRow* delay = row(QStringLiteral("rowLockAfter"));
  delay->setVisible(pinSet_);
  delay->setTexts(s[Txt::lockAfter], lockAfterLabel(*s, lockAfter_));

  SettingsRow* twoFactor = row(QStringLiteral("rowTwoFactor"));
  twoFactor->setVisible(shop);
  twoFactor->setTexts(QStringLiteral("Two-step verification"), QStringLiteral("Extra lock at login with Google Authenticator"));
  SettingsRow* recovery = row(QStringLiteral("rowRecovery"));
  recovery->setVisible(shop && profileUser_.has_value());
  QString sub = QStringLiteral("Recover if you forget your password or lose email");
  // An empty address counts as none and keeps the help text. With an address and a PIN hash the
  // line shows the address, then "PIN set", then "tap to change"; without a hash the middle part
  // is left out.
  if (profile_ && profile_->recoveryEmail() && !profile_->recoveryEmail()->isEmpty()) {
    sub = QStringLiteral("Email: ") + *profile_->recoveryEmail();
    if (profile_->backupPinHash() && !profile_->backupPinHash()->isEmpty()) sub += QStringLiteral(" \u00B7 PIN set");
    sub += QStringLiteral(" \u00B7 tap to change");
  }
  recovery->setTexts(QStringLiteral("Set up recovery (email + PIN)"), sub);
  for (const auto& [n, w] : rows_)
    if (auto* invite = qobject_cast<InviteCodeEntry*>(w)) invite->setVisible(shop && !invite->showsNothing());

  // The name stands alone until loadAbout() has stored the version details, or for good if that
  // call failed.
  row(QStringLiteral("rowAbout"))
      ->setTexts(s[Txt::about], about_ ? QStringLiteral("Qirvane %1 (%2)").arg(about_->version, about_->buildNumber)
                                       : QStringLiteral("Qirvane"));
}

void registerSettingsScreen(ProviderContainer& container) {
  // The factory builds a new screen for each call and gives it the parent it was handed, which
  // then owns it.
  registerScreen(container, QStringLiteral("SettingsScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* { return new SettingsScreen(c, parent); });
}

}  // namespace qirvane
