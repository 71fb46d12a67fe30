/*
 * Lets a business decide what its customers see and which alerts they get, either for all
 * customers or for one group. bind() starts two database watches that fill rules_ and tags_; a
 * delivery asks for a render, and render() rebuilds the page body from the fields. A flipped
 * switch waits in pending_, laid over the saved rules, until save() writes the waiting ones as one
 * action and asks for a sync. Both screens share this through CustomerRulesScreen and must build
 * rows_ and save_ before they call bind(). The alerts screen takes its audience from the route
 * that the settings page's door opens.
 */
#include "features/team/customer_settings_screens.h"

#include "features/common/people/party_alerts.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "core/db/app_db.h"
#include "core/db/queries/social_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/visibility_repo.h"
#include "core/sync/sync_providers.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/sync/request_sync.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/product_page_aids.h"
#include "features/common/kit/thin_divider.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

// The order here is the order of the switches on the page. All customers have ten keys; a group
// has nine, because show_settled_guarantees can only be set for everybody.
const QStringList& customerVisibilityKeys(bool forGroup) {
  static const QStringList all{"show_products",       "show_settled_khatas",   "show_khata_entries", "show_guarantees",
                               "show_settled_guarantees", "show_description", "show_extra_fields",  "show_installment_plan",
                               "show_item",           "show_complaints"};
  // Built once from the full list on the first call, so a key added to that list reaches groups
  // too unless it is also removed here.
  static const QStringList group = [] {
    QStringList g = all;
    g.removeAll(QStringLiteral("show_settled_guarantees"));
    return g;
  }();
  return forGroup ? group : all;
}

// These are short group names, not setting keys: VisibilityRepo::alertKey turns each into the key
// its rule is stored under. Their order is the order of the rows on the alerts page.
const QStringList& customerAlertGroups() {
  static const QStringList groups{"entry_added", "entry_edited", "entry_deleted", "payments", "reminders", "messages"};
  return groups;
}

// Callers that can meet a key without a text must test the result for empty, as the switch rows of
// the settings page do.
QString cvsText(const Strings& s, const QString& key) { return s.customerSettingsTexts().value(key); }

// The value in force when nothing is waiting, looked up from the narrowest rule outward: the exact
// scope and tag, then for a group the rule for all customers, then on. With show_item stored as
// off for "all" and no row for group 7, group 7 gets off; once group 7 has its own row saying on,
// it gets on whatever "all" says.
bool cvsSavedFor(const QList<db::CustomerVisibilitySetting>& rules, const QString& scope,
                 const std::optional<QString>& tagId, const QString& key) {
  for (const auto& r : rules)
    if (r.scope() == scope && r.tagId() == tagId && r.settingKey() == key) return r.value();
  // Only a group has something wider to fall back to. For all customers a missing row already
  // means on.
  if (scope != u"tag") return true;
  // The tag is not compared here, because the rule wanted is the one for everybody and not one of
  // this group.
  for (const auto& r : rules)
    if (r.scope() == u"all" && r.settingKey() == key) return r.value();
  return true;
}

// Tells an own rule from an inherited value, which cvsSavedFor cannot do. A group row counts even
// when it holds the same value as the rule for all customers.
bool cvsHasOwnRule(const QList<db::CustomerVisibilitySetting>& rules, const QString& scope,
                   const std::optional<QString>& tagId, const QString& key) {
  for (const auto& r : rules)
    if (r.scope() == scope && r.tagId() == tagId && r.settingKey() == key) return true;
  return false;
}

// Answers true when the waiting changes may be dropped. A page with nothing waiting gets true
// without a dialog, so callers need no check of their own.
QCoro::Task<bool> confirmCustomerDiscard(QWidget* context, bool dirty) {
  if (!dirty) co_return true;
  const Strings& s = currentStrings();
  auto ask = confirmDialog(context, cvsText(s, QStringLiteral("discardBody")), cvsText(s, QStringLiteral("discardTitle")),
                           cvsText(s, QStringLiteral("discard")), cvsText(s, QStringLiteral("keepEditing")));
  const bool yes = co_await ask;
  co_return yes;
}

namespace {

// The scale multiplies the label's own point size, so a 10 point font at 1.35 becomes 13.5 and
// titles keep their proportion to the font in use.
QLabel* boldLabel(const QString& text, QWidget* parent, qreal scale = 1.0) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setBold(true);
  if (scale != 1.0) f.setPointSizeF(f.pointSizeF() * scale);
  l->setFont(f);
  l->setWordWrap(true);
  return l;
}

// The muted colour is read when the label is made. A theme change shows because render() makes new
// labels, not because old ones are updated.
QLabel* mutedLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, sky().muted);
  l->setPalette(p);
  return l;
}

// The card that holds a screen's switch rows.
QFrame* switchCard(QWidget* parent, const QString& name) {
  // The name is also the style's selector, so the border and background stay on this frame and do
  // not spread to the widgets inside. The layout set below must stay a QVBoxLayout, since both
  // render() methods cast card->layout() to that type.
  auto* card = new QFrame(parent);
  card->setObjectName(name);
  card->setStyleSheet(QStringLiteral("QFrame#%1{background:%2;border:1px solid %3;border-radius:14px;}")
                          .arg(name, sky().card.name(), sky().line.name()));
  auto* rows = new QVBoxLayout(card);
  rows->setContentsMargins(0, 4, 0, 4);
  rows->setSpacing(0);
  return card;
}

// Empties the layout before a rebuild. takeAt hands each item over, so it must be deleted here,
// but the widgets belong to their parent widget and would stay on screen if only the items went.
// They go through deleteLater because the rebuild can stem from a signal of one of them.
void clear(QVBoxLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    // The two audience buttons sit in a nested row, so one level of inner layout is emptied as
    // well. Widgets nested deeper than that would be left behind.
    if (QLayout* l = item->layout()) {
      while (QLayoutItem* inner = l->takeAt(0)) {
        if (QWidget* w = inner->widget()) w->deleteLater();
        delete inner;
      }
    }
    delete item;
  }
}

// Button texts read a single & as a shortcut mark. A group named "A & B" is passed as "A && B" and
// shows as typed.
QString plain(QString t) { return t.replace(QLatin1Char('&'), QStringLiteral("&&")); }

}  // namespace

struct CustomerRulesSteps {
  // Scope and tag are taken by value because the coroutine goes on after the caller has returned,
  // when references to the caller's strings could be dead.
  static QCoro::Task<> switchAudience(QPointer<CustomerSettingsScreen> self, QString scope, std::optional<QString> tagId) {
    if (!self) co_return;
    // Choosing the audience already shown must not ask about changes or throw them away.
    if (scope == self->scope_ && tagId == self->tagId_) co_return;
    auto ask = confirmCustomerDiscard(self, self->dirty());
    const bool yes = co_await ask;
    // The page can be closed while the question is open, so self is tested again before any member
    // is touched.
    if (!yes || !self) co_return;
    self->scope_ = scope;
    self->tagId_ = tagId;
    // The waiting switches were made for the audience being left. Kept, they would be written by
    // the next save() under the new scope and tag.
    self->pending_.clear();
    self->scheduleRender();
  }
};

// ---------------------------------------------------------------------------
CustomerRulesScreen::CustomerRulesScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  container.listen(stringsProvider, this, [this](auto&) { scheduleRender(); });
}

// Called at the end of each screen's constructor. Without a container or an active business no
// watch starts, and the page stays without rows because render() stops on an empty businessId_.
void CustomerRulesScreen::bind() {
  if (!container_) return;
  businessId_ = container_->read(activeBusinessIdProvider).value().value_or(QString());
  if (businessId_.isEmpty()) return;
  watchContext_ = new QObject(this);
  Phase4Queries q(container_->read(dbProvider));
  auto rules = q.watchVisibilitySettings(businessId_);
  auto tags = q.watchTags(businessId_);
  // The local query handles end with this function, so copies are kept on the heap and freed when
  // watchContext_ is destroyed, at the latest together with the screen that is its parent.
  auto* keep = new std::pair<decltype(rules), decltype(tags)>(rules, tags);
  connect(watchContext_, &QObject::destroyed, [keep] { delete keep; });
  rules->listen(watchContext_, [this](const QList<db::CustomerVisibilitySetting>& rows) {
    rules_ = rows;
    scheduleRender();
  });
  tags->listen(watchContext_, [this](const QList<db::Tag>& rows) {
    tags_ = rows;
    tagsLoaded_ = true;
    // The group being set went away, here or on another device: nothing may be stored
    // for it any more, so the page falls back to all customers with nothing waiting.
    const bool groupGone = scope_ == u"tag" && tagId_ &&
                           std::none_of(rows.begin(), rows.end(), [&](const db::Tag& t) { return t.id() == *tagId_; });
    if (groupGone) {
      scope_ = QStringLiteral("all");
      tagId_.reset();
      pending_.clear();
    }
    scheduleRender();
  });
}

// What a switch shows: the waiting value if there is one, otherwise the saved one. The tag is
// passed only for a group, since the rule for all customers is looked up without one.
bool CustomerRulesScreen::shown(const QString& key) const {
  for (const auto& [k, v] : pending_)
    if (k == key) return v;
  return cvsSavedFor(rules_, scope_, scope_ == u"tag" ? tagId_ : std::nullopt, key);
}

// Keeps pending_ at no more than one entry for a key, and only where the value differs from the
// saved one. With a saved value of on, switching off leaves one entry {key, off}; switching on
// again removes it and adds nothing, so there is nothing left to store.
void CustomerRulesScreen::change(const QString& key, bool value) {
  const bool saved = cvsSavedFor(rules_, scope_, scope_ == u"tag" ? tagId_ : std::nullopt, key);
  for (int i = 0; i < pending_.size(); ++i)
    if (pending_[i].first == key) {
      pending_.removeAt(i);
      break;
    }
  if (value != saved) pending_.append({key, value});
  scheduleRender();
}

// Needs a signed-in user, a business and at least one waiting switch, and does nothing otherwise.
// saving_ keeps a second save or followAll() out while one runs.
void CustomerRulesScreen::save() {
  if (!container_ || saving_) return;
  const std::optional<QString> user = currentUserId();
  if (!user || pending_.isEmpty() || businessId_.isEmpty()) return;
  const Strings& s = *container_->read(stringsProvider);
  saving_ = true;
  // Every switch changed is stored, or none: a refused write keeps them all waiting.
  const bool stored = runUserWrite(
      this,
      [&] {
        VisibilityRepo& repo = container_->read(visibilityRepoProvider);
        // Passed empty for all customers, to match the form in which cvsSavedFor looks those rules
        // up.
        const std::optional<QString> tag = scope_ == u"tag" ? tagId_ : std::nullopt;
        container_->read(dbProvider).asOneAction([&] {
          for (const auto& [key, value] : pending_) repo.setVisibility(*user, businessId_, key, scope_, value, std::nullopt, tag);
        });
      },
      QStringLiteral("customer permissions"), cvsText(s, QStringLiteral("saveFail")));
  // pending_ is left as it was, so the switches still show the user's choices and can be saved
  // again. saving_ must be reset on this way out too, or the button would stay disabled.
  if (!stored) {
    saving_ = false;
    scheduleRender();
    return;
  }
  requestSync(*container_, this);
  pending_.clear();
  saving_ = false;
  showSnack(this, cvsText(s, QStringLiteral("saved")));
  scheduleRender();
}

// The button gets its text, colours and enabled state in paintBase(), not here. It is added to the
// outer layout and not to rows_, so clear() never takes it away.
void CustomerRulesScreen::saveBar(QVBoxLayout* layout) {
  save_ = new QPushButton(this);
  save_->setObjectName(QStringLiteral("cvsSave"));
  save_->setMinimumHeight(44);
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
  layout->addWidget(save_);
}

// Runs first in each render, before the rows are cleared, so a changed theme, language or set of
// waiting switches also reaches the parts that are not rebuilt: the page itself and the save
// button.
void CustomerRulesScreen::paintBase() {
  const SkyTokens& t = sky();
  QPalette p = palette();
  p.setColor(QPalette::Window, t.canvas);
  p.setColor(QPalette::WindowText, t.ink);
  setPalette(p);
  setAutoFillBackground(true);
  if (save_ && container_) {
    save_->setText((*container_->read(stringsProvider))[Txt::save]);
    save_->setEnabled(dirty() && !saving_);
    save_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:14px;font-weight:700;}"
                                        "QPushButton:disabled{background:%2;}")
                             .arg(t.brand.name(), t.muted.name()));
  }
}

QWidget* CustomerRulesScreen::switchRow(const QString& key, const QString& title, const QString& sub, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("cvsRow_") + key);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(12, 8, 12, 8);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(boldLabel(title, row));
  if (!sub.isEmpty()) {
    QLabel* l = mutedLabel(sub, row);
    l->setObjectName(QStringLiteral("cvsRowSub"));
    texts->addWidget(l);
  }
  h->addLayout(texts, 1);
  // The switch has no text of its own because the title is a separate label, so the title is also
  // given as its accessible name.
  auto* box = new ProductSwitch(QString(), row);
  box->setObjectName(QStringLiteral("cvsSwitch_") + key);
  box->setAccessibleName(title);
  box->setChecked(shown(key));
  // Connected after setChecked on purpose: the starting state must not count as a change by the
  // user, which would call change() and ask for another render on each rebuild.
  connect(box, &QCheckBox::toggled, this, [this, key](bool on) { change(key, on); });
  h->addWidget(box);
  return row;
}

// ---------------------------------------------------------------------------
CustomerSettingsScreen::CustomerSettingsScreen(ProviderContainer& container, QWidget* parent)
    : CustomerRulesScreen(container, parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 12, 16, 12);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* holder = new QWidget(scroll);
  auto* hl = new QHBoxLayout(holder);
  hl->addStretch(1);
  body_ = new QWidget(holder);
  body_->setMaximumWidth(720);
  // The large stretch gives the body nearly the whole width until it reaches its 720 maximum;
  // beyond that the two side stretches share the rest and keep it centred.
  hl->addWidget(body_, 100);
  hl->addStretch(1);
  rows_ = new QVBoxLayout(body_);
  rows_->setAlignment(Qt::AlignTop);
  scroll->setWidget(holder);
  outer->addWidget(scroll, 1);
  saveBar(outer);
  // Comes after the layouts, because the first render uses rows_ without a null test.
  bind();
  scheduleRender();
}

// Only starts the switch. With changes waiting, scope_ and tagId_ are still the old ones when this
// returns, and they change only if the user agrees to discard.
void CustomerSettingsScreen::switchAudience(const QString& scope, const std::optional<QString>& tagId) {
  spawn(CustomerRulesSteps::switchAudience(this, scope, tagId), this, QStringLiteral("customer audience"));
}

// Removes the group's own rules so that it inherits those for all customers. It needs a chosen
// group, so it does nothing for all customers. Success also drops the switches still waiting,
// while a refused write keeps them.
void CustomerSettingsScreen::followAll() {
  if (!container_ || saving_) return;
  const std::optional<QString> user = currentUserId();
  if (!user || !tagId_ || businessId_.isEmpty()) return;
  const Strings& s = *container_->read(stringsProvider);
  saving_ = true;
  if (!runUserWrite(this, [&] { container_->read(visibilityRepoProvider).clearTagOverrides(businessId_, *tagId_, *user); },
                    QStringLiteral("group follows all"), cvsText(s, QStringLiteral("saveFail")))) {
    saving_ = false;
    scheduleRender();
    return;
  }
  requestSync(*container_, this);
  pending_.clear();
  saving_ = false;
  showSnack(this, cvsText(s, QStringLiteral("followedAll")));
  scheduleRender();
}

// Counts the alert groups whose saved value is off, including values a group inherits from all
// customers. Two of six off gives "2" followed by the word for off; none off gives the "all on"
// text.
QString CustomerSettingsScreen::alertsSummary() const {
  int off = 0;
  for (const QString& g : customerAlertGroups())
    if (!cvsSavedFor(rules_, scope_, scope_ == u"tag" ? tagId_ : std::nullopt, VisibilityRepo::alertKey(g))) ++off;
  const Strings& s = container_ ? *container_->read(stringsProvider) : currentStrings();
  return off == 0 ? s[Txt::allOn] : QString::number(off) + QLatin1Char(' ') + s[Txt::offLower];
}

// Rebuilds the whole body from scope_, tagId_, rules_, tags_ and pending_. The widgets hold no
// state worth keeping, so anything that must survive a render belongs in those fields.
void CustomerSettingsScreen::render() {
  paintBase();
  if (!container_) return;
  clear(rows_);
  if (businessId_.isEmpty()) return;
  const Strings& s = *container_->read(stringsProvider);
  const bool group = scope_ == u"tag";
  rows_->addWidget(boldLabel(cvsText(s, QStringLiteral("title")), body_, 1.35));
  rows_->addWidget(boldLabel(cvsText(s, QStringLiteral("applyTo")).toUpper(), body_));
  auto* choice = new QHBoxLayout;
  auto* all = new QRadioButton(cvsText(s, QStringLiteral("allCustomers")), body_);
  all->setObjectName(QStringLiteral("cvsAll"));
  all->setChecked(!group);
  auto* grp = new QRadioButton(cvsText(s, QStringLiteral("aGroup")), body_);
  grp->setObjectName(QStringLiteral("cvsGroup"));
  grp->setChecked(group);
  grp->setEnabled(!tags_.isEmpty());
  grp->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("filled/groups"), 18, sky().ink, devicePixelRatioF())));
  grp->setProperty("icon", QStringLiteral("filled/groups"));
  // The state decides which choices are marked; the audience and the group rows are two choices.
  all->setAutoExclusive(false);
  grp->setAutoExclusive(false);
  choice->addWidget(all);
  choice->addWidget(grp);
  choice->addStretch(1);
  rows_->addLayout(choice);
  connect(all, &QRadioButton::clicked, this, [this] {
    switchAudience(QStringLiteral("all"), std::nullopt);
    // The click has already flipped this button's mark, and auto-exclusion is off. Drawing again
    // from scope_ puts the marks right when the audience did not change or the user keeps editing.
    scheduleRender();
  });
  connect(grp, &QRadioButton::clicked, this, [this] {
    if (tags_.isEmpty()) return;
    // Clicking this while a group is already chosen keeps that group; coming from all customers,
    // where no tag is set, it picks the first one.
    switchAudience(QStringLiteral("tag"), tagId_ ? tagId_ : std::optional<QString>(tags_.first().id()));
    scheduleRender();
  });
  if (group) {
    // The groups wrap onto as many lines as they need.
    auto* tagRow = new ChipFlow(body_, 12);
    tagRow->setObjectName(QStringLiteral("cvsTags"));
    for (const db::Tag& t : tags_) {
      auto* b = new QRadioButton(plain(t.name()), tagRow);
      b->setObjectName(QStringLiteral("cvsTag_") + t.id());
      b->setAutoExclusive(false);
      b->setChecked(tagId_ == t.id());
      // Copied because t refers to an entry of tags_, which the next delivery replaces, while the
      // click comes later.
      const QString id = t.id();
      connect(b, &QRadioButton::clicked, this, [this, id] {
        switchAudience(QStringLiteral("tag"), id);
        scheduleRender();
      });
      tagRow->add(b);
    }
    rows_->addWidget(tagRow);
  }
  if (tags_.isEmpty()) {
    QLabel* none = mutedLabel(cvsText(s, QStringLiteral("noGroups")), body_);
    none->setObjectName(QStringLiteral("cvsNoGroups"));
    rows_->addWidget(none);
  }
  rows_->addWidget(mutedLabel(cvsText(s, QStringLiteral("priority")), body_));
  rows_->addWidget(boldLabel(cvsText(s, QStringLiteral("secSee")).toUpper(), body_));
  const std::optional<QString> tag = group ? tagId_ : std::nullopt;
  // One card holds the switches, a thin line between each two.
  auto* card = switchCard(body_, QStringLiteral("cvsSeeCard"));
  auto* cardRows = static_cast<QVBoxLayout*>(card->layout());
  bool first = true;
  for (const QString& key : customerVisibilityKeys(group)) {
    QString label = cvsText(s, key);
    if (label.isEmpty()) label = key;
    // Says where the saved value comes from, and only for a group. It reads rules_ and not
    // pending_, so a switch just flipped keeps its old line until the change is stored.
    const QString sub = !group ? QString()
                        : cvsHasOwnRule(rules_, scope_, tag, key) ? cvsText(s, QStringLiteral("setForGroup"))
                                                                  : cvsText(s, QStringLiteral("sameAsAll"));
    if (!first) cardRows->addWidget(thinDivider(card, QStringLiteral("cvsSeeDivider")));
    first = false;
    cardRows->addWidget(switchRow(key, label, sub, card));
  }
  rows_->addWidget(card);
  // The alerts door: the bold title over the muted summary, a chevron at the end.
  const SkyTokens& t = sky();
  auto* door = new QPushButton(body_);
  door->setObjectName(QStringLiteral("cvsAlertsDoor"));
  door->setCursor(Qt::PointingHandCursor);
  door->setMinimumHeight(60);
  door->setAccessibleName(cvsText(s, QStringLiteral("secAlerts")) + QLatin1Char(' ') + alertsSummary());
  door->setStyleSheet(QStringLiteral("QPushButton#cvsAlertsDoor{background:%1;border:1px solid %2;border-radius:14px;}"
                                     "QPushButton#cvsAlertsDoor:hover{background:%3;}")
                          .arg(t.card.name(), t.line.name(), t.fill.name()));
  auto* doorRow = new QHBoxLayout(door);
  doorRow->setContentsMargins(14, 10, 12, 10);
  auto* doorTexts = new QVBoxLayout;
  doorTexts->setSpacing(2);
  QLabel* doorTitle = boldLabel(cvsText(s, QStringLiteral("secAlerts")), door);
  doorTitle->setObjectName(QStringLiteral("cvsAlertsTitle"));
  QLabel* doorSummary = mutedLabel(alertsSummary(), door);
  doorSummary->setObjectName(QStringLiteral("cvsAlertsSummary"));
  doorTexts->addWidget(doorTitle);
  doorTexts->addWidget(doorSummary);
  doorRow->addLayout(doorTexts, 1);
  auto* chevron = new QLabel(door);
  chevron->setPixmap(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 22, t.muted, door->devicePixelRatioF()));
  doorRow->addWidget(chevron);
  // The labels lie on top of the button. Letting the mouse pass through them makes a click on the
  // title, the summary or the chevron a click on the door.
  for (QLabel* l : door->findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Fixed at the time of drawing and copied into the click handler. It stays right because a
  // change of audience draws the page again: for tag 7 it ends in "scope=tag&tag=7".
  const QString location = group ? QStringLiteral("/customer-permissions/alerts?scope=tag&tag=") + tagId_.value_or(QString())
                                 : QStringLiteral("/customer-permissions/alerts?scope=all");
  connect(door, &QPushButton::clicked, this, [location] { AppRouter::instance().pushLocation(location); });
  rows_->addWidget(door);
  if (group) {
    bool own = false;
    // Uses the full list and not the group's, so a stored group rule for show_settled_guarantees
    // still brings up the button although that key has no switch here.
    for (const QString& key : customerVisibilityKeys(false)) own = own || cvsHasOwnRule(rules_, scope_, tag, key);
    for (const QString& g : customerAlertGroups()) own = own || cvsHasOwnRule(rules_, scope_, tag, VisibilityRepo::alertKey(g));
    if (own) {
      auto* follow = new QPushButton(cvsText(s, QStringLiteral("followAll")), body_);
      follow->setObjectName(QStringLiteral("cvsFollowAll"));
      follow->setFlat(true);
      follow->setEnabled(!saving_);
      connect(follow, &QPushButton::clicked, this, [this] { followAll(); });
      rows_->addWidget(follow);
    }
  }
}

// ---------------------------------------------------------------------------
CustomerAlertSettingsScreen::CustomerAlertSettingsScreen(ProviderContainer& container, const QString& scope,
                                                         const std::optional<QString>& tagId, QWidget* parent)
    : CustomerRulesScreen(container, parent) {
  // Any scope other than "tag" is taken as all customers, and a tag that came with it is dropped.
  // Both must be set before bind(), whose tags listener checks them against the groups that exist.
  scope_ = scope == u"tag" ? QStringLiteral("tag") : QStringLiteral("all");
  tagId_ = scope_ == u"tag" ? tagId : std::nullopt;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 12, 16, 12);
  auto* holder = new QWidget(this);
  auto* hl = new QHBoxLayout(holder);
  hl->setContentsMargins(0, 0, 0, 0);
  hl->addStretch(1);
  auto* body = new QWidget(holder);
  body->setMaximumWidth(720);
  hl->addWidget(body, 100);
  hl->addStretch(1);
  rows_ = new QVBoxLayout(body);
  rows_->setAlignment(Qt::AlignTop);
  outer->addWidget(holder, 1);
  saveBar(outer);
  bind();
  scheduleRender();
}

// For a group this gives the general "a group" text until tags_ holds the chosen id, then the
// group's name.
QString CustomerAlertSettingsScreen::audienceLine() const {
  const Strings& s = container_ ? *container_->read(stringsProvider) : currentStrings();
  QString name = cvsText(s, QStringLiteral("allCustomers"));
  if (scope_ == u"tag") {
    name = cvsText(s, QStringLiteral("aGroup"));
    for (const db::Tag& t : tags_)
      if (tagId_ == t.id()) name = t.name();
  }
  return cvsText(s, QStringLiteral("applyTo")) + QStringLiteral(": ") + name;
}

void CustomerAlertSettingsScreen::render() {
  paintBase();
  if (!container_) return;
  clear(rows_);
  if (businessId_.isEmpty()) return;
  const Strings& s = *container_->read(stringsProvider);
  QWidget* body = rows_->parentWidget();
  rows_->addWidget(boldLabel(cvsText(s, QStringLiteral("secAlerts")), body, 1.35));
  // The audience on one line: a group mark, "Apply to: " and the name in bold, cut
  // with an ellipsis when it does not fit.
  auto* audienceRow = new QWidget(body);
  audienceRow->setObjectName(QStringLiteral("cvsAudienceRow"));
  auto* ah = new QHBoxLayout(audienceRow);
  ah->setContentsMargins(0, 0, 0, 0);
  ah->setSpacing(8);
  auto* mark = new QLabel(audienceRow);
  mark->setObjectName(QStringLiteral("cvsAudienceIcon"));
  mark->setPixmap(IconRegistry::pixmap(QStringLiteral("filled/groups"), 18, sky().muted, devicePixelRatioF()));
  ah->addWidget(mark);
  const QString line = audienceLine();
  // Splits after the first ": ", so the label and the name can have different looks. In "Apply to:
  // Shops" the colon is at 8 and cut is 10, leaving "Apply to:" and "Shops". A ": " inside the
  // group's name does no harm, because the separator comes first.
  const int cut = line.indexOf(QStringLiteral(": ")) + 2;
  auto* audience = new QLabel(line.left(cut).trimmed(), audienceRow);
  audience->setObjectName(QStringLiteral("cvsAudience"));
  audience->setWordWrap(false);
  audience->setTextFormat(Qt::PlainText);
  ah->addWidget(audience);
  ah->addSpacing(-4);  // a word's space after "Apply to:", not the row's whole gap
  // The name gives way at the row's width, whatever width the row takes later.
  QFont bold = audience->font();
  bold.setBold(true);
  AutoTextContent nameLook = controls::labelContent(line.mid(cut), bold, sky().ink, 1);
  nameLook.style.color.reset();  // the same colour as "Apply to:" beside it
  auto* audienceName = new AutoText(nameLook, audienceRow);
  audienceName->setObjectName(QStringLiteral("cvsAudienceName"));
  ah->addWidget(audienceName, 1, Qt::AlignVCenter);
  rows_->addWidget(audienceRow);
  rows_->addWidget(mutedLabel(cvsText(s, QStringLiteral("secAlertsSub")), body));
  const bool group = scope_ == u"tag";
  // One card holds the six switches, a thin line between each two.
  auto* card = switchCard(body, QStringLiteral("cvsAlertsCard"));
  auto* cardRows = static_cast<QVBoxLayout*>(card->layout());
  for (const QString& g : customerAlertGroups()) {
    const QString key = VisibilityRepo::alertKey(g);
    // The on or off wording follows shown(), so it turns with the switch before saving. The part
    // added for a group follows the saved rules and changes only after a save.
    QString sub = shown(key) ? cvsText(s, QStringLiteral("alertOn")) : cvsText(s, QStringLiteral("alertOff"));
    if (group)
      sub += QStringLiteral(" · ") + (cvsHasOwnRule(rules_, scope_, tagId_, key) ? cvsText(s, QStringLiteral("setForGroup"))
                                                                                  : cvsText(s, QStringLiteral("sameAsAll")));
    if (cardRows->count() > 0) cardRows->addWidget(thinDivider(card, QStringLiteral("cvsAlertsDivider")));
    cardRows->addWidget(switchRow(key, partyAlertLabel(s, g), sub, card));
  }
  rows_->addWidget(card);
  rows_->addWidget(mutedLabel(cvsText(s, QStringLiteral("priority")), body));
}

// Each screen is wrapped in a DiscardGuard that is given the dirty test and the same four texts as
// confirmCustomerDiscard, so leaving the page and switching the audience ask alike.
void registerCustomerSettingsScreens(ProviderContainer& container) {
  const auto guard = [](CustomerRulesScreen* screen, QWidget* parent) -> QWidget* {
    const Strings& s = currentStrings();
    // The guard's test can run after the screen is gone. The QPointer is then null and the test
    // answers that nothing is waiting.
    QPointer<CustomerRulesScreen> guarded = screen;
    return new DiscardGuard(
        true, [guarded] { return guarded && guarded->dirty(); }, screen, cvsText(s, QStringLiteral("discardTitle")),
        cvsText(s, QStringLiteral("discardBody")), cvsText(s, QStringLiteral("discard")), cvsText(s, QStringLiteral("keepEditing")),
        parent);
  };
  registerScreen(container, QStringLiteral("CustomerSettingsScreen"),
                 [guard](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return guard(new CustomerSettingsScreen(c, parent), parent);
                 });
  registerScreen(container, QStringLiteral("CustomerAlertSettingsScreen"),
                 [guard](const RouteMatch& match, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return guard(new CustomerAlertSettingsScreen(c, match.args.str(QStringLiteral("scope")),
                                                                match.args.optStr(QStringLiteral("tag")), parent),
                                parent);
                 });
}

}  // namespace qirvane
