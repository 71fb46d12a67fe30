/*
 * Lists the sections of the active business and lets those with the manage_sections right add,
 * rename, delete and fill them. A watch copies the stored sections into sections_ and schedules a
 * render, which rebuilds the rows from that copy. Row clicks and menu entries hand over just a
 * section id; the public methods look it up again, test the right and start a coroutine. Each
 * coroutine asks the user, tests again what may have vanished meanwhile, writes through
 * runUserWrite and requests a sync after a successful write. The list itself changes when the
 * watch reports the new rows.
 */
#include "features/comms/sections_manager_screen.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/social_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/repo_base.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/people/party_picker.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/khata/khata_sheets.h"
#include "features/common/money/money_screen_kit.h"
#include "core/nav/app_router.h"

namespace qirvane {

// With current [A, B] and picked [B, C] the result is C into the section, then A out of it
// (nullopt); B is in both lists and gets no move. Equal lists give an empty result, so nothing is
// written.
QList<SectionMove> sectionMoves(const QString& sectionId, const QStringList& current, const QStringList& picked) {
  QList<SectionMove> out;
  for (const auto& id : picked)
    if (!current.contains(id)) out << SectionMove{id, sectionId};
  for (const auto& id : current)
    if (!picked.contains(id)) out << SectionMove{id, std::nullopt};
  return out;
}

namespace {

// One section's card. It holds no section data beyond the id, and its name label and manage flag
// are fixed when it is built, so a change shows once the screen's rebuild replaces the row.
class SectionRow : public QFrame {
 public:
  SectionRow(SectionsManagerScreen* screen, const db::Section& section, bool manage, QWidget* parent)
      : QFrame(parent), screen_(screen), id_(section.id()), manage_(manage) {
    const SkyTokens& t = sky();
    setObjectName(QStringLiteral("sectionRow-") + section.id());
    if (manage) setCursor(Qt::PointingHandCursor);
    setMinimumHeight(58);
    // The selector names this one object: QLabel is a QFrame too, so a plain QFrame rule would
    // also draw the border and background around the icon and the name.
    setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                      .arg(objectName(), t.card.name(), t.line.name()));
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(14, 6, 8, 6);
    l->setSpacing(12);
    auto* icon = new QLabel(this);
    icon->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/dashboard_customize"), 22, t.primary, devicePixelRatioF()));
    l->addWidget(icon);
    auto* name = new QLabel(section.name(), this);
    name->setObjectName(QStringLiteral("sectionName"));
    name->setFont(walletFont(15, 600));
    // Ignored keeps a long name from widening the row: the label takes the width that is left, and
    // the menu button stays in view.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l->addWidget(name, 1);
    if (manage) {
      auto* menu = new QToolButton(this);
      menu->setObjectName(QStringLiteral("sectionMenu"));
      menu->setAutoRaise(true);
      menu->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/more_vert"), 20, t.muted, devicePixelRatioF())));
      // The click handler holds a guarded screen pointer and its own copy of the id, so it relies
      // on neither the section passed in nor the screen still being there.
      QPointer<SectionsManagerScreen> self(screen);
      const QString id = id_;
      connect(menu, &QToolButton::clicked, this, [self, id] {
        if (self) self->openMenu(id);
      });
      l->addWidget(menu);
    }
  }

 protected:
  // Acts on release, and just when the pointer is still over the row, so dragging off it cancels.
  // A left click on the menu button is taken by the button and does not open the members as well.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (manage_ && screen_ && rect().contains(e->position().toPoint())) screen_->editMembers(id_);
  }

 private:
  QPointer<SectionsManagerScreen> screen_;
  QString id_;
  bool manage_;
};

}  // namespace

// The business is read once here and kept for the life of the screen. Without one no watch is
// made, loaded_ stays false and render shows neither the list nor the empty text.
SectionsManagerScreen::SectionsManagerScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container), biz_(container.read(activeBusinessIdProvider).value()) {
  setObjectName(QStringLiteral("SectionsManagerScreen"));
  page_ = buildCommsPage(this, QStringLiteral("sections"));
  auto* host = new QWidget(this);
  // The scroll area, the empty text and the add button's strip all go into cell 0,0 and so lie on
  // top of one another. The strip is created last, which puts it above the list.
  auto* grid = new QGridLayout(host);
  grid->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(host);
  scroll_->setObjectName(QStringLiteral("sectionsScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  grid->addWidget(scroll_, 0, 0);
  empty_ = new QLabel(host);
  empty_->setObjectName(QStringLiteral("sectionsEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setFont(walletFont(15, 600));
  grid->addWidget(empty_, 0, 0);
  add_ = new QPushButton(host);
  add_->setObjectName(QStringLiteral("sectionsAdd"));
  connect(add_, &QPushButton::clicked, this, &SectionsManagerScreen::addSection);
  auto* fab = new QWidget(host);
  auto* fl = new QHBoxLayout(fab);
  fl->setContentsMargins(16, 0, 16, 16);
  fl->addStretch(1);
  fl->addWidget(add_);
  grid->addWidget(fab, 0, 0, Qt::AlignBottom);
  page_.layout->addWidget(host, 1);

  commsRedrawOn(this, container, {QStringLiteral("manage_sections")});
  if (biz_) {
    watch_ = Phase4Queries(container.read(dbProvider)).watchSections(*biz_);
    watch_->listen(this, [this](const QList<db::Section>& rows) {
      sections_ = rows;
      // Set with the first result, even an empty one, so that render can tell "no sections" from
      // "not read yet".
      loaded_ = true;
      scheduleRender();
    });
  }
  scheduleRender();
}

bool SectionsManagerScreen::manage() const { return commsPerm(container_, QStringLiteral("manage_sections")); }

// Searches the last watched rows and returns a copy. An id that has left the list gives nullopt,
// which makes the calls below do nothing.
std::optional<db::Section> SectionsManagerScreen::sectionOf(const QString& id) const {
  for (const auto& s : sections_)
    if (s.id() == id) return s;
  return std::nullopt;
}

void SectionsManagerScreen::addSection() {
  if (manage()) spawn(nameTask(this, std::nullopt), this, QStringLiteral("add section"));
}

void SectionsManagerScreen::renameSection(const QString& id) {
  // The section and the right are both looked up at the moment of the call, since either can have
  // changed while the menu stood open.
  if (const auto s = sectionOf(id); s && manage()) spawn(nameTask(this, s), this, QStringLiteral("rename section"));
}

void SectionsManagerScreen::deleteSection(const QString& id) {
  if (const auto s = sectionOf(id); s && manage()) spawn(deleteTask(this, *s), this, QStringLiteral("delete section"));
}

void SectionsManagerScreen::editMembers(const QString& id) {
  if (const auto s = sectionOf(id); s && manage()) spawn(membersTask(this, *s), this, QStringLiteral("section members"));
}

void SectionsManagerScreen::openMenu(const QString& id) {
  if (!manage()) return;
  const Strings& s = currentStrings();
  QPointer<SectionsManagerScreen> self(this);
  // Each action captures the id rather than the section, so choosing Rename after the section has
  // vanished ends quietly in sectionOf.
  QList<SheetAction> rows;
  rows << SheetAction{QStringLiteral("round/edit"), s[Txt::rename], std::nullopt, [self, id] {
    if (self) self->renameSection(id);
  }, {}, false, QStringLiteral("sectionMenuRename")};
  rows << SheetAction{QStringLiteral("round/delete"), s[Txt::deleteAction], std::nullopt, [self, id] {
    if (self) self->deleteSection(id);
  }, {}, true, QStringLiteral("sectionMenuDelete")};
  spawn(showActionSheet(this, rows), this, QStringLiteral("section menu"));
}

// Serves both adding (nullopt) and renaming (a section). The loop ends on a stored name, on cancel
// or a blank name, or when the screen, user or section is gone; a refused write goes round again.
QCoro::Task<> SectionsManagerScreen::nameTask(QPointer<SectionsManagerScreen> self, std::optional<db::Section> section) {
  if (!self) co_return;
  QString typed = section ? section->name() : QString();
  // A name the database refuses to store shows the error and is asked again as typed.
  for (;;) {
    const Strings& s = currentStrings();
    auto asked = askName(self, section ? s[Txt::rename] : s[Txt::addSection], s[Txt::pFullName], typed);
    const std::optional<QString> name = co_await asked;
    // Everything behind self is tested anew after the wait, as the screen may have closed under
    // the dialog. A name of spaces alone is empty once trimmed and ends the task like a cancel.
    if (!self || !self->container_ || !self->biz_ || !name || name->trimmed().isEmpty()) co_return;
    const std::optional<QString> user = currentUserId();
    if (!user) co_return;
    SectionRepo& repo = self->container_->read(sectionRepoProvider);
    const QString biz = *self->biz_;
    // runUserWrite answers just true or false, which cannot tell a refused name from a deleted
    // section. This flag carries the difference out of the lambda.
    bool gone = false;  // the section was deleted meanwhile: said once, never asked again
    if (runUserWrite(self, [&] {
          try {
            if (section) repo.rename(*section, name->trimmed());
            else repo.create(biz, *user, name->trimmed());
          } catch (const RowGone&) {
            gone = true;
            // Rethrown so that runUserWrite still sees the failure; swallowed here, the write
            // would count as done and a sync would follow.
            throw;
          }
        }, section ? QStringLiteral("rename section") : QStringLiteral("add section")))
      break;
    if (gone || !self) co_return;
    // Keeps the text as typed, spaces included; trimming is applied just to what is stored.
    typed = *name;
  }
  requestSync(*self->container_, self);
}

// Owns its copy of the section, so the dialog's title and the later delete name the same one even
// if the list changes while the question stands.
QCoro::Task<> SectionsManagerScreen::deleteTask(QPointer<SectionsManagerScreen> self, db::Section section) {
  if (!self) co_return;
  const Strings& s = currentStrings();
  auto asking = confirmDialog(self, section.name(), s[Txt::deleteAction], s[Txt::deleteAction], QStringLiteral("Cancel"));
  const bool yes = co_await asking;
  if (!yes || !self || !self->container_) co_return;
  const std::optional<QString> user = currentUserId();
  if (!user) co_return;
  SectionRepo& repo = self->container_->read(sectionRepoProvider);
  // A failed delete ends the task here, so no sync is requested for it.
  if (!runUserWrite(self, [&] { repo.deleteSection(section, *user); }, QStringLiteral("delete section"))) co_return;
  requestSync(*self->container_, self);
}

QCoro::Task<> SectionsManagerScreen::membersTask(QPointer<SectionsManagerScreen> self, db::Section section) {
  if (!self || !self->container_ || !self->biz_) co_return;
  const std::optional<QString> user = currentUserId();
  if (!user) co_return;
  // The members as they stood on opening serve both as the picker's preselection and as the base
  // of the comparison. If they were A and B, and D joins from elsewhere while the picker is open,
  // D is in neither list and is left alone.
  QStringList current;
  for (const auto& p : Phase4Queries(self->container_->read(dbProvider)).partiesInSection(*self->biz_, section.id()))
    current << p.id();
  auto picking = showRichPartyPickerMulti(self, *self->container_, *self->biz_, current);
  const std::optional<QStringList> picked = co_await picking;
  // A cancelled picker gives nullopt and changes nothing. An empty list is a real answer: it takes
  // out every member read above.
  if (!self || !self->container_ || !picked) co_return;
  PartyRepo& parties = self->container_->read(partyRepoProvider);
  AppDb& db = self->container_->read(dbProvider);
  // The picker's changes, written all or none onto the section as it stands: one deleted
  // while the picker stood takes nobody in and lets nobody out, and a customer another
  // device moved to another section meanwhile is not taken out of that one.
  const bool written = runUserWrite(self, [&] {
    db.asOneAction([&] {
      OutboxTx(db).requireLive<db::SectionsTable>(section.id());
      for (const SectionMove& move : sectionMoves(section.id(), current, *picked)) {
        if (!move.sectionId) {
          // Just the leaving moves need this fresh read. If A was in this section on opening but
          // is now in another one or in none, the ids differ and A is skipped. A joining customer
          // is moved in from wherever it stands.
          const auto party = Phase1Queries(db).getParty(move.partyId);
          if (!party || party->sectionId() != section.id()) continue;
        }
        parties.setSection(move.partyId, *user, move.sectionId);
      }
    });
  }, QStringLiteral("section members"));
  if (!written || !self) co_return;
  requestSync(*self->container_, self);
}

// Makes a new row for every section and swaps the whole body. QScrollArea deletes the widget it
// held, so no pointer to a row may be kept past a render.
void SectionsManagerScreen::rebuild() {
  auto* body = new QWidget;
  body->setMaximumWidth(720);
  auto* l = new QVBoxLayout(body);
  // The 88 px at the bottom let the last row scroll clear of the add button, which covers at least
  // 52 px plus its 16 px margin, 68 in all.
  l->setContentsMargins(16, 8, 16, 88);
  l->setSpacing(8);
  const bool m = manage();
  for (const auto& s : sections_) l->addWidget(new SectionRow(this, s, m, body));
  l->addStretch(1);
  // Has to be read before the swap, because setWidget puts the scroll bar back to 0. Setting it
  // again afterwards is clamped to the new range if the list has become shorter.
  const int at = scroll_->verticalScrollBar()->value();
  scroll_->setWidget(centredBody(scroll_, body));
  scroll_->verticalScrollBar()->setValue(at);
}

void SectionsManagerScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  paintCanvas(this);
  page_.bar->retheme();
  page_.bar->setTitle(QStringLiteral("Sections"));
  add_->setVisible(manage());
  add_->setText(s[Txt::addSection]);
  commsStyleButton(add_, true, QStringLiteral("round/add"));
  add_->setMinimumHeight(52);
  // Until the first result arrives this is false, so the still empty list stands there rather than
  // the text that there are no sections.
  const bool none = biz_ && loaded_ && sections_.isEmpty();
  empty_->setText(s[Txt::noSectionsYet]);
  commsMuted(empty_);
  empty_->setVisible(none);
  scroll_->setVisible(biz_ && !none);
  rebuild();
}

void registerSectionsManagerScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("SectionsManagerScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new SectionsManagerScreen(c, parent);
                 });
}

}  // namespace qirvane
