/*
 * Builds the page that lists coming features and the sheet through which a user sends an idea.
 * comingSoonProvider loads the list, and ComingSoonScreen::render() rebuilds the page's content
 * from whatever that provider holds at the time. The page's button opens SuggestSheet, whose look
 * follows from category_, sending_, sent_ and replied_; code that changes one of these calls
 * relook() afterwards to bring the widgets into line. send() is a coroutine, so the sheet can be
 * closed while it waits for the server.
 */
#include "features/learn/coming_soon_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include "core/backend/backend_client.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/engage/referral_providers.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/platform/facades.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/async_provider.h"
#include "core/providers/shared_providers.h"
#include "core/repos/team_repos.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/turning_spinner.h"
#include "core/util/async.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/home/learn_controls.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {

// hidden is taken by value because the coroutine can outlive its caller's frame, where a reference
// would dangle. db is a plain pointer, so the database must live until the load ends. The result
// is shared and const: readers hold the same list and none can change it.
QCoro::Task<ComingSoonPtr> loadComingSoonPtr(AppDb* db, QSet<QString> hidden) {
  ComingSoonData d = co_await loadComingSoon(backendClient(), db, std::move(hidden));
  co_return std::make_shared<const ComingSoonData>(std::move(d));
}



}  // namespace

// The hidden set is worked out inside the builder, so each run of it starts from the current
// referral flag rather than from one captured earlier.
const Provider<AsyncCell<ComingSoonPtr>> comingSoonProvider{QStringLiteral("comingSoonProvider"), [](Ref& ref) {
  // The referral item is not announced where the programme already runs.
  QSet<QString> hidden;
  if (ref.watch(referralEnabledProvider)) hidden.insert(QStringLiteral("referral"));
  return futureCell(ref, loadComingSoonPtr(&ref.watch(dbProvider), std::move(hidden)));
}};

// Turns an item's icon name into a drawing name with its style folder. The table is needed because
// no rule links the two: "trending_up" is found under "round", and "inventory" becomes
// "outlined/inventory_2". A new icon name needs a row here, or its item falls back to the default
// drawing. The hash is built once, on the first call.
QString comingSoonIcon(const ComingSoonItem& item) {
  static const QHash<QString, QString> icons = {
      {"local_shipping", "outlined/local_shipping"}, {"trending_up", "round/trending_up"},
      {"inventory", "outlined/inventory_2"},         {"receipt_long", "outlined/receipt_long"},
      {"card_giftcard", "outlined/card_giftcard"},   {"menu_book", "outlined/menu_book"},
      {"today", "outlined/today"},                   {"people", "outlined/people_outline"},
      {"bar_chart", "outlined/bar_chart"},           {"notifications", "outlined/notifications"},
      {"handshake", "outlined/handshake"},           {"badge", "outlined/badge"},
      {"currency_exchange", "outlined/currency_exchange"}, {"pie_chart", "outlined/pie_chart_outline"},
      {"calculate", "outlined/calculate"},           {"lock", "outlined/lock"},
      {"cloud", "outlined/cloud"},                    {"star", "round/star_outline"}};
  // Any other name (the item decodes it to "auto_awesome") shows the sparkle.
  return icons.value(item.iconName(), QStringLiteral("outlined/auto_awesome"));
}

// The page frame is built once here; later changes of language or data only schedule a render(),
// which fills that frame again.
ComingSoonScreen::ComingSoonScreen(ProviderContainer& container, QWidget* parent) : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("ComingSoonScreen"));
  page_ = buildExpensePage(this, QStringLiteral("comingSoon"));
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(comingSoonProvider, this, [this](AsyncCell<ComingSoonPtr>&) { scheduleRender(); });
  scheduleRender();
}

// Runs again for each scheduled change, so it must not rely on widgets from an earlier run: the
// body is built from nothing and handed to the scroll area at the end.
void ComingSoonScreen::render() {
  if (!container_) return;
  paintCanvas(this);
  page_.bar->retheme();
  page_.message->hide();
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  const qreal dpr = devicePixelRatioF();
  page_.bar->setTitle(s[Txt::comingSoon]);
  const AsyncValue<ComingSoonPtr>& v = container_->read(comingSoonProvider).value();
  // Both tests are needed, since the cell can have no value yet and the pointer inside it can be
  // null. In either case, such as during the first load, the built-in list is shown instead of a
  // spinner or an error.
  const ComingSoonData data = v.hasValue() && v.value() ? *v.value() : ComingSoonData::builtIn();
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(16, 16, 16, 28);
  col->setSpacing(14);
  auto* hero = new LearnPanel(body, true);
  auto* hl = new QHBoxLayout(hero);
  hl->setContentsMargins(18, 18, 18, 18);
  hl->setSpacing(14);
  auto* rocket = new QLabel(hero);
  rocket->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/rocket_launch"), 40, Qt::white, dpr));
  hl->addWidget(rocket, 0, Qt::AlignTop);
  auto* ht = new QVBoxLayout;
  ht->addWidget(learnTextLabel(s[Txt::qirvaneKeepsGrowing], hero, 18, 800, Qt::white));
  ht->addWidget(learnTextLabel(s[Txt::rmIntro], hero, 13, 500, QColor(255, 255, 255, 220)));
  hl->addLayout(ht, 1);
  col->addWidget(hero);
  auto* list = new LearnPanel(body, false);
  list->setObjectName(QStringLiteral("comingSoonItems"));
  auto* ll = new QVBoxLayout(list);
  ll->setContentsMargins(16, 12, 16, 12);
  ll->setSpacing(14);
  // Filled again below; without the clear, each render would add the same titles once more.
  titles_.clear();
  for (const ComingSoonItem& item : data.items) {
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    auto* icon = new QLabel(list);
    icon->setObjectName(QStringLiteral("comingSoonIcon_") + item.key);
    // A pixmap does not tell which icon it came from, so the chosen name is kept as a property
    // beside it.
    icon->setProperty("iconName", comingSoonIcon(item));
    icon->setPixmap(IconRegistry::pixmap(comingSoonIcon(item), 26, t.brand, dpr));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(learnTextLabel(item.title, list, 15, 800, t.ink));
    // An item without a subtitle gets no second label, so no empty line is left under its title.
    if (!item.sub.isEmpty()) texts->addWidget(learnTextLabel(item.sub, list, 13, 500, t.muted));
    row->addLayout(texts, 1);
    ll->addLayout(row);
    titles_ << item.title;
  }
  col->addWidget(list);
  // The previous button belongs to the page being replaced. The pointer stays null when
  // suggestions are off, so its users must check it.
  suggest_ = nullptr;
  if (data.suggestionsEnabled) {
    suggest_ = new QPushButton(s[Txt::suggestFeature], body);
    suggest_->setObjectName(QStringLiteral("comingSoonSuggest"));
    suggest_->setProperty("qirvaneButton", QStringLiteral("filled"));
    suggest_->setMinimumHeight(50);
    suggest_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/lightbulb"), 20, t.onBrand, dpr)));
    connect(suggest_, &QPushButton::clicked, this, [this] { spawn(showSuggestSheet(this), this); });
    col->addWidget(suggest_);
    auto* intro = learnTextLabel(s[Txt::suggestIntro], body, 12, 500, t.muted, true);
    intro->setObjectName(QStringLiteral("comingSoonSuggestIntro"));
    col->addWidget(intro);
  }
  auto* closing = learnTextLabel(s[Txt::rmNoDates], body, 12, 500, t.muted, true);
  closing->setObjectName(QStringLiteral("comingSoonNoDates"));
  col->addWidget(closing);
  col->addStretch(1);
  // QScrollArea deletes the widget it held before, and the earlier page's children go with it. No
  // pointer into an old page may be used after this.
  page_.scroll->setWidget(new DeskPage(body, 720));
}

// ---- suggestion sheet ----

SuggestSheet::SuggestSheet(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(&container) {
  setObjectName(QStringLiteral("suggestSheet"));
  const Strings& s = *container.read(stringsProvider);
  const SkyTokens& t = sky();
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(18, 2, 18, 18);
  l->setSpacing(12);
  auto* head = new QHBoxLayout;
  auto* bulb = new QLabel(this);
  bulb->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/lightbulb"), 24, t.brand, devicePixelRatioF()));
  head->addWidget(bulb);
  head->addWidget(learnTextLabel(s[Txt::suggestFeature], this, 18, 800, t.ink), 1);
  l->addLayout(head);
  l->addWidget(learnTextLabel(s[Txt::suggestIntro], this, 13, 500, t.muted));
  // form_ and done_ are both built now and sit in the same layout; relook() shows one or the other
  // according to sent_.
  form_ = new QWidget(this);
  auto* fl = new QVBoxLayout(form_);
  fl->setContentsMargins(0, 0, 0, 0);
  fl->setSpacing(10);
  fl->addWidget(learnTextLabel(s[Txt::whatIsThisAbout], form_, 13, 700, t.ink));
  auto* chips = new QGridLayout;
  chips->setSpacing(8);
  // The first part is the key sent to the server as the category and used in the chip's object
  // name; only the second part is translated. Changing a key therefore changes what the server
  // receives.
  const std::pair<const char*, Txt> cats[] = {{"feature", Txt::newFeature},
                                              {"improve", Txt::makeSomethingBetter},
                                              {"problem", Txt::somethingIsWrong},
                                              {"other", Txt::rmOther}};
  int i = 0;
  for (const auto& [key, label] : cats) {
    auto* chip = new LearnChip(s[label], true, form_);
    chip->setObjectName(QStringLiteral("suggestCat_") + QString::fromLatin1(key));
    // The key is copied into the lambda as a QString, because the tap comes long after this loop
    // has ended.
    chip->setOnTap([this, k = QString::fromLatin1(key)] { setCategory(k); });
    // Two chips a row: indexes 0 to 3 land in cells (0,0), (0,1), (1,0) and (1,1).
    chips->addWidget(chip, i / 2, i % 2, Qt::AlignLeft);
    chips_ << chip;
    ++i;
  }
  fl->addLayout(chips);
  text_ = new QPlainTextEdit(form_);
  text_->setObjectName(QStringLiteral("suggestText"));
  text_->setPlaceholderText(s[Txt::writeYourIdea]);
  text_->setMinimumHeight(80);
  text_->setMaximumHeight(140);
  connect(text_, &QPlainTextEdit::textChanged, this, [this] {
    const QString t = text_->toPlainText();
    // QPlainTextEdit has no length limit of its own, so the text is cut after the change: a paste
    // of 1200 characters keeps the first 1000. The signals are blocked so that setPlainText() does
    // not call this handler again, and the cursor is moved because setPlainText() puts it at the
    // start.
    if (t.size() > 1000) {
      QSignalBlocker block(text_);
      text_->setPlainText(t.left(1000));
      text_->moveCursor(QTextCursor::End);
    }
  });
  fl->addWidget(text_);
  send_ = new QPushButton(s[Txt::sendSuggestion], form_);
  send_->setObjectName(QStringLiteral("suggestSend"));
  send_->setProperty("qirvaneButton", QStringLiteral("filled"));
  send_->setMinimumHeight(50);
  send_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/north_east"), 18, t.onBrand, devicePixelRatioF())));
  connect(send_, &QPushButton::clicked, this, [this] { spawn(send(), this); });
  fl->addWidget(send_);
  l->addWidget(form_);
  done_ = new QWidget(this);
  auto* dl = new QVBoxLayout(done_);
  dl->setContentsMargins(0, 8, 0, 0);
  auto* tick = new QLabel(done_);
  tick->setAlignment(Qt::AlignCenter);
  tick->setPixmap(IconRegistry::pixmap(QStringLiteral("filled/check_circle"), 48, t.good, devicePixelRatioF()));
  dl->addWidget(tick);
  thanks_ = learnTextLabel(QString(), done_, 15, 700, t.ink, true);
  thanks_->setObjectName(QStringLiteral("suggestThanks"));
  dl->addWidget(thanks_);
  auto* close = new QPushButton(s[Txt::done], done_);
  close->setObjectName(QStringLiteral("suggestDone"));
  close->setProperty("qirvaneButton", QStringLiteral("filled"));
  close->setMinimumHeight(48);
  connect(close, &QPushButton::clicked, this, [this] {
    // The sheet closes by popping the navigation stack that holds it; if none is found, the tap
    // does nothing.
    if (NavStack* stack = NavStack::of(this)) stack->pop();
  });
  dl->addWidget(close);
  l->addWidget(done_);
  l->addStretch(1);
  // Must come last, since relook() uses the chips, both panels, the send button and the thanks
  // label without null checks.
  relook();
}

// The key is not checked against the four chips: an unknown one would leave all chips unselected
// and still be sent.
void SuggestSheet::setCategory(const QString& key) {
  category_ = key;
  relook();
}

// Goes through the same textChanged handler as typing, so the 1000 character limit holds here too.
void SuggestSheet::setText(const QString& text) { text_->setPlainText(text); }

QString SuggestSheet::thanksText() const { return thanks_->text(); }

// Derives the whole look from the state fields and changes none of them, so it can be called at
// any time after construction and as often as needed.
void SuggestSheet::relook() {
  // Chips are matched by object name: with category_ "improve" only "suggestCat_improve" is
  // selected.
  for (QWidget* w : chips_)
    if (auto* chip = qobject_cast<LearnChip*>(w))
      chip->setSelected(chip->objectName() == QStringLiteral("suggestCat_") + category_);
  form_->setVisible(!sent_);
  done_->setVisible(sent_);
  send_->setEnabled(!sending_);
  // While it sends, the button shows a small turning ring in place of its words and arrow.
  send_->setText(sending_ ? QString() : currentStrings()[Txt::sendSuggestion]);
  send_->setIcon(sending_ ? QIcon()
                          : QIcon(IconRegistry::pixmap(QStringLiteral("round/north_east"), 18, sky().onBrand, devicePixelRatioF())));
  showButtonRing(send_, sending_, sky().onBrand);
  // Set even while the panel is hidden, so the right wording is already there when sent_ reveals
  // it.
  thanks_->setText(replied_ ? currentStrings()[Txt::ideaThanksEmailed] : currentStrings()[Txt::ideaThanks]);
}

// Sends the idea at most once: sending_ turns away a second tap during a call, and sent_ turns
// away further ones after success. A failure leaves the text in place and lets the user try again.
QCoro::Task<> SuggestSheet::send() {
  if (sending_ || sent_ || !container_) co_return;
  const QString text = text_->toPlainText().trimmed();
  // Counted after trimming, so "  ok  " has 2 characters and is refused, while "Hello" just
  // passes. No state has changed yet, so there is nothing to undo.
  if (text.size() < 5) {
    showSnack(this, currentStrings()[Txt::writeALittleMore]);
    co_return;
  }
  // Set before the first co_await; otherwise a second tap during that wait would start another
  // send.
  sending_ = true;
  relook();
  // Made while the sheet surely exists, so that its destruction during a wait can be noticed
  // afterwards.
  QPointer<SuggestSheet> self(this);
  // This plain reference is used only before the first co_await, as the container could be gone
  // after it.
  ProviderContainer& c = *container_;
  // Contact details are optional: without an active business or a session the strings stay empty
  // and the idea is still sent.
  QString businessName, phone;
  if (const std::optional<QString> biz = c.read(activeBusinessIdProvider).value())
    if (const std::optional<db::Business> b = Phase1Queries(c.read(dbProvider)).getBusiness(*biz)) {
      businessName = b->name();
      phone = BusinessRepo::whatsappOf(*b).value_or(QString());
    }
  QString name, email;
  BackendClient* client = backendClient();
  if (client)
    if (const std::optional<BackendSession> session = client->currentSession()) {
      email = session->user.email;
      name = session->user.metadata.str(QStringLiteral("full_name"));
    }
  QString version;
  // Version "2.3.0" with build "45" gives "2.3.0+45", and without a build number just "2.3.0". If
  // the lookup throws, the version stays empty and sending goes on.
  try {
    const PackageDetails d = co_await PackageInfo(nullptr).get();
    if (!d.version.isEmpty()) version = d.buildNumber.isEmpty() ? d.version : d.version + QLatin1Char('+') + d.buildNumber;
  } catch (const std::exception&) {
  }
  bool ok = false, replied = false;
  try {
    // Thrown inside the try so that having no backend ends in the same message as a failed call.
    if (!client) throw AppError::withCode(QStringLiteral("unavailable"));
    Payload body;
    body.set(QStringLiteral("text"), text)
        .set(QStringLiteral("category"), category_)
        .set(QStringLiteral("name"), name)
        .set(QStringLiteral("email"), email)
        .set(QStringLiteral("phone"), phone)
        .set(QStringLiteral("business"), businessName)
        .set(QStringLiteral("platform"), "desktop")
        .set(QStringLiteral("version"), version);
    const Payload answer = co_await client->invokeFunction(QStringLiteral("feature-suggestion"), QString(), body);
    const auto& j = answer.json();
    // A field counts only when it is a JSON boolean and true; a missing field, the string "true"
    // or the number 1 gives false. The order matters: the type is tested before get<bool>(), which
    // throws on other types, and contains() comes before the lookup, because a const object must
    // not be indexed by a missing key.
    const auto at = [&](const char* key) { return j.is_object() && j.contains(key) && j[key].is_boolean() && j[key].get<bool>(); };
    ok = at("ok");
    replied = at("replied");
  } catch (const std::exception&) {
    ok = false;
  }
  // If the sheet was closed in the meantime, the answer is dropped and no member or widget is
  // touched.
  if (!self) co_return;
  if (ok) {
    replied_ = replied;
    sent_ = true;
    // Cleared only after success, so a failed attempt never costs the user what they wrote.
    text_->clear();
  } else {
    showSnack(this, currentStrings()[Txt::couldNotSendCheckInternet]);
  }
  // Reset on both outcomes: after a failure relook() brings the button back, and after success the
  // form is hidden by sent_.
  sending_ = false;
  relook();
}

// The context is a QPointer held by value, since the coroutine may run on after the widget that
// started it is gone.
QCoro::Task<> showSuggestSheet(QPointer<QWidget> context) {
  if (!context) co_return;
  ProviderContainer* c = providerContainerOf(context);
  if (!c) co_return;
  QPointer<ProviderContainer> container(c);
  SheetOptions options;
  options.showDragHandle = true;
  // The builder may run after the container has gone, so it checks the QPointer and returns an
  // empty widget in that case instead of null.
  co_await showAppSheet(context, [container]() -> QWidget* { return container ? new SuggestSheet(*container) : new QWidget; },
                        options);
}

}  // namespace qirvane
