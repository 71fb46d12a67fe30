/*
 * Keeps a live list of the active business's flagged entries and draws a card for each group of
 * look-alikes. watchBusiness() starts the watch, whose deliveries pass through duplicateGroups()
 * into groups_, and render() rebuilds the page from that. The card buttons call keepOne() or
 * keepAll(), which write to the database and leave groups_ alone; the list changes when the watch
 * delivers the rows again. The listeners for language, currency and membership only schedule a new
 * render, while a change of business starts the watch afresh.
 */
#include "features/ledger/duplicates_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/log.h"
#include "core/util/time_util.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/khata/ledger_texts.h"
#include "features/common/khata/back_mark.h"

namespace qirvane {

// Groups in one pass, with a hash from key to group index, so the order of the input is kept.
// Example: A and C share khata, amount and date, B differs; the input A, B, C gives at = {A's key:
// 0, B's key: 1} and the result [[A, C], [B]]. An empty input gives an empty list.
QList<QList<db::Entry>> duplicateGroups(const QList<db::Entry>& flagged) {
  QList<QList<db::Entry>> groups;
  QHash<QString, int> at;
  for (const auto& e : flagged) {
    // The bars keep the parts apart: without them khata "k1" with 250 and khata "k12" with 50
    // would both start with "k1250". The amount keeps its sign, so 500 and -500 fall into
    // different groups.
    const QString key = e.khataId() + QLatin1Char('|') + QString::number(e.amountPaisa()) + QLatin1Char('|') +
                        isoUtc(e.entryDate());
    auto it = at.constFind(key);
    if (it == at.cend()) {
      // The size is taken before the append, which makes it the index the new group is about to
      // get; the other way round it would point one past it.
      at.insert(key, int(groups.size()));
      groups.append({e});
    } else {
      groups[*it].append(e);
    }
  }
  return groups;
}

DuplicatesScreen::DuplicatesScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("DuplicatesScreen"));
  setAutoFillBackground(true);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(8, 6, 8, 6);
  back_ = new QPushButton(this);
  back_->setObjectName(QStringLiteral("duplicatesBack"));
  back_->setProperty("qirvaneButton", QStringLiteral("text"));
  back_->setFixedWidth(44);
  connect(back_, &QPushButton::clicked, this, [this] {
    if (auto* stack = NavStack::of(this)) stack->maybePop();
  });
  title_ = new QLabel(this);
  bar->addWidget(back_);
  bar->addWidget(title_, 1);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* outer = new QWidget(scroll);
  auto* ol = new QHBoxLayout(outer);
  body_ = new QWidget(outer);
  body_->setMaximumWidth(760);
  bodyLayout_ = new QVBoxLayout(body_);
  bodyLayout_->setSpacing(12);
  ol->addWidget(body_, 1);
  scroll->setWidget(outer);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addLayout(bar);
  l->addWidget(scroll, 1);
  container.listen(activeBusinessIdProvider, this, [this](ActiveBusinessNotifier&) { watchBusiness(); });
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  // The amounts follow the business's currency, changed here or on another computer.
  container.listen(activeBusinessProvider, this, [this](auto&) { scheduleRender(); });
  // The right to trash entries may change on another computer while the list is open.
  container.listen(myMembershipProvider, this, [this](AsyncCell<std::optional<db::BusinessMember>>&) { scheduleRender(); });
  // The listener above is there for later changes; this call starts the watch for the business
  // that is active when the page opens.
  watchBusiness();
}

// Clears the groups and loaded_ and drops the old watch before a new one starts, so entries of the
// former business are not shown under the new one. Without an active business no watch is started
// and the body stays empty.
void DuplicatesScreen::watchBusiness() {
  if (!container_) return;
  businessId_ = container_->read(activeBusinessIdProvider).value();
  groups_.clear();
  loaded_ = false;
  watch_.reset();
  if (businessId_) {
    watch_ = Phase1Queries(container_->read(dbProvider)).watchFlaggedDuplicates(*businessId_);
    // Each delivery replaces the whole list. Group indexes are therefore valid for one delivery
    // only, and the cards are drawn again with new ones.
    watch_->listen(this, [this](const QList<db::Entry>& rows) {
      loaded_ = true;
      groups_ = duplicateGroups(rows);
      scheduleRender();
    });
  }
  scheduleRender();
}

// Clears the flag of the chosen entry and moves the others of its group to the trash. An index
// outside the list is ignored.
void DuplicatesScreen::keepOne(int group, const QString& entryId) {
  if (!container_ || group < 0 || group >= groups_.size()) return;
  // A copy, so that the loop does not depend on groups_, which a delivery of the watch replaces.
  const QList<db::Entry> entries = groups_[group];
  EntryRepo& repo = container_->read(entryRepoProvider);
  const QString actor = currentActorId();
  // One user action, one transaction. A refused trash (closed khata, settlement) leaves
  // that entry flagged, so its group stays on the list, and the snack bar says why.
  std::optional<LedgerResult> refused;
  try {
    container_->read(dbProvider).asOneAction([&] {
      for (const auto& e : entries) {
        if (e.id() == entryId) {
          repo.clearDuplicateFlag(e.id());
        } else if (const LedgerResult r = repo.moveToTrash(e.id(), actor, false, false); r != LedgerResult::Written) {
          // A refusal is a return value, not an exception, so the loop goes on. Example: in a
          // group A, B, C with B kept, if A is refused and C is written, then B loses its flag, C
          // is in the trash and A stays flagged. With several refusals the first one is reported.
          if (!refused) refused = r;
        }
      }
    });
  } catch (const std::exception& e) {
    writeFailed(e);
    // Nothing was settled by this action, so the refusal message below must not follow the failure
    // message.
    return;
  }
  if (refused) showSnack(this, ledgerRefusalText(currentStrings(), *refused, false), SnackOptions{std::nullopt, true, {}});
}

// Trashes nothing, so there is no refusal to collect: either the flags are cleared or an exception
// ends in writeFailed().
void DuplicatesScreen::keepAll(int group) {
  if (!container_ || group < 0 || group >= groups_.size()) return;
  const QList<db::Entry> entries = groups_[group];
  EntryRepo& repo = container_->read(entryRepoProvider);
  try {
    // One transaction for the group, so a failure halfway does not leave some of its flags cleared
    // and others set.
    container_->read(dbProvider).transaction([&] {
      for (const auto& e : entries) repo.clearDuplicateFlag(e.id());
    });
  } catch (const std::exception& e) {
    writeFailed(e);
  }
}

void DuplicatesScreen::writeFailed(const std::exception& e) {
  // A write the database refuses leaves every group as it was, and says so; an entry that
  // went meanwhile (trashed by a pull, removed for good) is said as such.
  showFailure(this, e, QStringLiteral("duplicates"));
}

// Rebuilds the body from the current state. The checks run in order: no business, no right to
// delete, nothing delivered yet, no groups left, and only then the cards. The right comes before
// the groups because keeping one entry trashes the others.
void DuplicatesScreen::render() {
  if (!container_) return;
  showBackMark(back_);
  const AppStrings& s = container_->read(stringsProvider);
  const SkyTokens& t = sky();
  const MoneyColors& m = money();
  QPalette p = palette();
  p.setColor(QPalette::Window, t.canvas);
  setPalette(p);
  title_->setText(s[Txt::alerts]);
  QFont tf = title_->font();
  tf.setPixelSize(20);
  tf.setBold(true);
  title_->setFont(tf);
  // takeAt() hands over the layout item, which has to be deleted here, but not its widget. The
  // widget goes through deleteLater(), so a button whose click is still being handled is not
  // destroyed under it.
  while (QLayoutItem* item = bodyLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  if (!businessId_) return;
  auto centred = [&](const QString& text, const QString& name) {
    auto* l = new QLabel(text, body_);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    bodyLayout_->addWidget(l, 1);
  };
  if (!container_->read(hasPermProvider(QStringLiteral("delete_entry")))) {
    centred(s[Txt::noAccessToThis], QStringLiteral("duplicatesNoAccess"));
    return;
  }
  // An empty groups_ before the first delivery would otherwise be taken for a finished list and
  // show "done".
  if (!loaded_) return;
  if (groups_.isEmpty()) {
    centred(s[Txt::done], QStringLiteral("duplicatesDone"));
    return;
  }
  const auto& business = container_->read(activeBusinessProvider).value();
  // The business row may still be loading or be absent; amounts are then shown in PKR, and the
  // listener on the business draws them again when it arrives.
  const QString cur = business.hasValue() && business.value() ? business.value()->currency() : QStringLiteral("PKR");
  for (int g = 0; g < groups_.size(); ++g) {
    const QList<db::Entry>& group = groups_[g];
    auto* card = new QWidget(body_);
    card->setObjectName(QStringLiteral("duplicateGroup-%1").arg(g));
    card->setAutoFillBackground(true);
    QPalette cp = card->palette();
    cp.setColor(QPalette::Window, t.card);
    card->setPalette(cp);
    auto* cl = new QVBoxLayout(card);
    cl->setContentsMargins(16, 14, 16, 14);
    // The heading: the copy mark and its words, both in red.
    auto* headRow = new QHBoxLayout;
    headRow->setSpacing(8);
    auto* mark = new QLabel(card);
    mark->setObjectName(QStringLiteral("duplicateMark"));
    mark->setPixmap(IconRegistry::pixmap(QStringLiteral("round/content_copy"), 20, m.negative, devicePixelRatioF()));
    mark->setFixedSize(20, 20);
    auto* head = new QLabel(s[Txt::possibleDuplicates], card);
    QPalette hp = head->palette();
    hp.setColor(QPalette::WindowText, m.negative);
    head->setPalette(hp);
    headRow->addWidget(mark);
    headRow->addWidget(head, 1);
    cl->addLayout(headRow);
    // Amount and date are part of the grouping key, so the first entry can speak for the whole
    // group in the card's sum line.
    const db::Entry& first = group.first();
    // The amount is shown without its sign; the colour of the line tells the direction.
    auto* sum = new QLabel(formatPaisa(qAbs(first.amountPaisa()), cur) + QStringLiteral(" \u00B7 ") +
                               formatDate(first.entryDate()),
                           card);
    sum->setObjectName(QStringLiteral("duplicateSum-%1").arg(g));
    QPalette sp = sum->palette();
    sp.setColor(QPalette::WindowText, first.type() == QStringLiteral("received") ? m.positive : m.negative);
    sum->setPalette(sp);
    QFont sf = sum->font();
    sf.setBold(true);
    sum->setFont(sf);
    cl->addWidget(sum);
    for (const auto& e : group) {
      auto* row = new QHBoxLayout;
      // A note of blanks only counts as no note, and the row is then titled with the entry's side.
      const QString note = e.note().value_or(QString());
      const QString title = !note.trimmed().isEmpty() ? note
                            : e.type() == QStringLiteral("received") ? s[Txt::received]
                                                                      : s[Txt::gave];
      // The entry's title over the day it was made on its device, muted.
      auto* texts = new QVBoxLayout;
      texts->setSpacing(2);
      auto* text = new QLabel(title, card);
      text->setObjectName(QStringLiteral("duplicateTitle-") + e.id());
      // The entries of a card share amount and date, so the day of making, beside the note, is
      // what helps the user tell them apart.
      auto* made = new QLabel(s[Txt::date] + QStringLiteral(": ") + formatDate(e.clientCreatedAt()), card);
      made->setObjectName(QStringLiteral("duplicateMade-") + e.id());
      QPalette mp = made->palette();
      mp.setColor(QPalette::WindowText, t.muted);
      made->setPalette(mp);
      texts->addWidget(text);
      texts->addWidget(made);
      row->addLayout(texts, 1);
      auto* keep = new QPushButton(s[Txt::keepThisOne], card);
      keep->setObjectName(QStringLiteral("keepThisOne-") + e.id());
      keep->setProperty("qirvaneButton", QStringLiteral("text"));
      // The id is copied into the handler, because e is a reference that ends with this loop.
      connect(keep, &QPushButton::clicked, this, [this, g, id = e.id()] { keepOne(g, id); });
      row->addWidget(keep);
      cl->addLayout(row);
    }
    auto* all = new QPushButton(s[Txt::keepBoth], card);
    all->setObjectName(QStringLiteral("keepBoth-%1").arg(g));
    connect(all, &QPushButton::clicked, this, [this, g] { keepAll(g); });
    cl->addWidget(all, 0, Qt::AlignRight);
    bodyLayout_->addWidget(card);
  }
  bodyLayout_->addStretch(1);
}

}  // namespace qirvane
