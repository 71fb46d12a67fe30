/*
 * Shows one line of a person's loan account as a page, with edit and delete in the bar. Provider
 * listeners keep the person's lines in lines_ and schedule a render, which finds the line by
 * txnId_, empties the column and builds its cards afresh. Each card also appends its wording to
 * texts_, which bodyText() joins, so the two must be filled together. Deleting runs apart from
 * rendering: a confirm dialog guarded by busy_, then the write, a sync request and the closing of
 * the page.
 */
#include "features/loans/loan_entry_view_screen.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "core/prefs/account_notifiers.h"
#include "core/l10n/language_notifier.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/loans/loan_ledger.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/money_providers.h"
#include "core/repos/wallet_ops.h"
#include "core/repos/wallet_repo.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "features/common/money/correction_sheet.h"
#include "features/common/money/detail_rows.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/user_write.h"
#include "features/common/money/loan_kit.h"
#include "features/common/money/loan_providers.h"
#include "features/common/money/loan_reads.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {

// A tappable row of the line view: icon or thumbnail first, a chevron last.
class LoanLineRow : public QWidget {
 public:
  // The row has no signal; whoever builds it passes the action, which runs on mouse release. The
  // callback outlives the code that made the row, so it must capture by value or through a guarded
  // pointer.
  LoanLineRow(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(52);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Acts on a left release inside the row, so pressing and then sliding off cancels the tap.
    if (onTap_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

// The amount on one line: drawn at its size, smaller when the column is too narrow.
class LoanLineFigure : public QLabel {
 public:
  LoanLineFigure(const QString& text, const QColor& colour, QWidget* parent) : QLabel(text, parent), colour_(colour) {
    setMinimumHeight(40);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    qreal px = 30;
    const qreal w = QFontMetricsF(walletFont(px, 800)).horizontalAdvance(text());
    // The width is measured at 30 px and scaled in proportion: a figure 400 px wide in a 300 px
    // column is drawn at 30 * 300 / 400 = 22.5 px. At 1000 px wide the result would be 9, so the
    // floor of 10 applies and the end may be cut off.
    if (w > width() && w > 0) px = std::max<qreal>(10, px * width() / w);
    const QFont f = walletFont(px, 800);
    p.setFont(f);
    p.setPen(colour_);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
  }

 private:
  QColor colour_;
};

QLabel* loanLineIcon(QWidget* parent, const QString& icon, const QColor& colour, int size = 18) {
  auto* l = new QLabel(parent);
  l->setPixmap(IconRegistry::pixmap(icon, size, colour, 2.0));
  // The label is 2 px larger than the pixmap each way, so the default 18 px icon sits in a 20 px
  // box.
  l->setFixedSize(size + 2, size + 2);
  return l;
}

// A card of the page's column (the detail pages' rounded group) with room around its content.
QWidget* loanLineCard(QWidget* parent, QVBoxLayout* column, const QString& name) {
  QWidget* card = addDetailGroup(parent, column, name);
  // The cast is unchecked: it relies on addDetailGroup giving the card a QVBoxLayout. render()
  // makes the same cast on the returned card to add its rows.
  auto* l = static_cast<QVBoxLayout*>(card->layout());
  l->setContentsMargins(16, 14, 16, 14);
  l->setSpacing(8);
  return card;
}

// This view's side colour: the money's way first, then a correction, then whether the
// line moves the balance at all.
QColor loanLineViewColour(const QString& kind, qint64 amountPaisa) {
  // The first match wins, so the order matters: a kind with a wallet direction takes the green or
  // red ink before the correction test is reached. A line that touches no wallet and has no effect
  // on the balance ends up muted.
  const auto dir = loanWalletDirectionOf(kind);
  if (dir == u"in") return money().positive;
  if (dir == u"out") return money().negative;
  if (kind == u"opening" || kind == u"adjust") return correctionInk();
  return loanEffectOf(kind, amountPaisa) != 0 ? sky().ink : sky().muted;
}

}  // namespace

// Gives the person's balance just before one line, by adding the effects of the lines sorted ahead
// of it. With effects of +500, -200 and +100 in date order, the balance before the third is 300.
// The first line gives 0, and an id that is not in the list gives the sum of all lines, since the
// loop never breaks. Lines are sorted in a copy, so the caller's list keeps its order.
qint64 loanBalanceBefore(const QList<db::LoanTxn>& lines, const QString& lineId) {
  QList<db::LoanTxn> sorted = lines;
  std::sort(sorted.begin(), sorted.end(), [](const db::LoanTxn& a, const db::LoanTxn& b) {
    if (a.txDate() != b.txDate()) return a.txDate() < b.txDate();
    // Lines with the same date fall back to the id, which gives them one fixed order; otherwise
    // the balance before a line could change with the order of the input.
    return a.id() < b.id();
  });
  qint64 sum = 0;
  for (const db::LoanTxn& l : sorted) {
    if (l.id() == lineId) break;
    sum += loanEffectOf(l.kind(), l.amountPaisa());
  }
  return sum;
}

// Builds the fixed parts once: bar, message and scroll area. The message and the scroll area both
// sit in the layout with the same stretch, and render() shows one of them at a time. The listeners
// only schedule a render, so the page's content is made in one place.
LoanEntryViewScreen::LoanEntryViewScreen(ProviderContainer& container, QString personId, QString txnId, QWidget* parent)
    : Screen(parent), container_(&container), personId_(std::move(personId)), txnId_(std::move(txnId)) {
  setObjectName(QStringLiteral("LoanEntryViewScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  edit_ = bar_->addAction(QStringLiteral("loanLineEdit"), QStringLiteral("round/edit"), QString());
  delete_ = bar_->addAction(QStringLiteral("loanLineDelete"), QStringLiteral("round/delete"), QString());
  connect(edit_, &QToolButton::clicked, this, [this] {
    // The line is looked up at click time, so its kind is the current one, and a line that has
    // gone opens nothing. Corrections have their own form: for person p1 and line t9, an "adjust"
    // goes to /loan/p1/fix?txn=t9, while other kinds go to /loan/p1/money with the kind and txn in
    // the query.
    for (const auto& t : lines_)
      if (t.id() == txnId_) {
        const bool fix = t.kind() == u"opening" || t.kind() == u"adjust";
        AppRouter::instance().pushLocation(QStringLiteral("/loan/") + personId_ +
                                           (fix ? QStringLiteral("/fix?txn=") + t.id()
                                                : QStringLiteral("/money?kind=") + t.kind() + QStringLiteral("&txn=") + t.id()));
      }
  });
  connect(delete_, &QToolButton::clicked, this, &LoanEntryViewScreen::remove);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("loanLineMessage"));
  message_->setWordWrap(true);
  message_->setAlignment(Qt::AlignCenter);
  body_ = new QWidget;
  body_->setObjectName(QStringLiteral("loanLineBody"));
  body_->setMaximumWidth(1100);
  column_ = new QVBoxLayout(body_);
  column_->setContentsMargins(16, 12, 16, 16);
  column_->setSpacing(12);
  scroll_ = centredScroll(this, body_, QStringLiteral("loanLineScroll"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(message_, 1);
  l->addWidget(scroll_, 1);
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(canEditLoanMoneyProvider, this, [this](bool&) { scheduleRender(); });
  container.listen(canSeeLoansProvider, this, [this](bool&) { scheduleRender(); });
  // Left open, the line shows the shop's currency changed meanwhile and, past midnight,
  // its due day turns late.
  followLoanShopAndDay(container, this, [this] { scheduleRender(); }, [this] { scheduleRender(); });
  // This must use the member personId_, because the parameter of nearly the same name was already
  // moved from. A cell without a value leaves lines_ empty, and render() then shows the no-results
  // message.
  container.listen(
      loanTxnsOfProvider(personId_), this,
      [this](AsyncCell<QList<db::LoanTxn>>& cell) {
        lines_ = cell.value().valueOr({});
        scheduleRender();
      },
      true);
  scheduleRender();
}

QString LoanEntryViewScreen::bodyText() const {
  // isVisibleTo(this) asks whether the scroll area would show if the screen did, so the answer is
  // right even while the screen itself is hidden.
  return scroll_->isVisibleTo(this) ? texts_.join(QLatin1Char('\n')) : message_->text();
}

void LoanEntryViewScreen::remove() {
  if (busy_ || !container_) return;
  // Set before the dialog opens, so a second click on delete cannot open another one. It is
  // cleared once the dialog is answered, whether yes or no.
  busy_ = true;
  // The screen is passed as an argument, not captured: a coroutine keeps its parameters in its own
  // frame, while the captures would die with this temporary lambda.
  spawn([](QPointer<LoanEntryViewScreen> self) -> QCoro::Task<> {
    const Strings& s = currentStrings();
    auto asking = confirmDialog(self, loanText(s, "loanDeleteLineAsk", "Delete this line? The money it moved goes back too."),
                                s[Txt::deleteAction], s[Txt::deleteAction]);
    const bool yes = co_await asking;
    // The page may have been destroyed while the dialog was open; self is then null and no member
    // may be touched.
    if (!self) co_return;
    self->busy_ = false;
    if (yes) self->removeNow();
  }(this), this, QStringLiteral("loan line delete"));
}

void LoanEntryViewScreen::removeNow() {
  if (!container_) return;
  LoanRepo& repo = container_->read(loanRepoProvider);
  // The row is read again from the repo because it may have changed or gone while the dialog was
  // open. If it is gone, nothing is written and the page stays.
  const auto row = repo.getTxn(txnId_);
  if (!row) return;
  // A failed delete says so and the page stays.
  if (!runUserWrite(this, [&] { repo.deleteTxn(*row, loanActor()); }, QStringLiteral("loan line delete"))) return;
  // Reached after a successful write, so a failed delete asks for no sync. Closing the page comes
  // last because the sync request still uses this screen.
  requestSync(*container_, this);
  closeWalletPage(this);
}

void LoanEntryViewScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  bar_->setTitle(loanText(s, "loanEntryTitle", "Entry"));
  QPalette mp = message_->palette();
  mp.setColor(QPalette::WindowText, t.muted);
  message_->setPalette(mp);
  message_->setFont(walletFont(15));
  // Both buttons are hidden before the early returns below, so the message states never offer edit
  // or delete.
  edit_->hide();
  delete_->hide();
  // takeAt() hands over the layout item but leaves its widget a child of body_, so each needs its
  // own deletion. Widgets go through deleteLater(), which lets events in progress finish first.
  // The closing stretch is an item with no widget.
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  texts_.clear();
  const auto it = std::find_if(lines_.begin(), lines_.end(), [this](const db::LoanTxn& l) { return l.id() == txnId_; });
  const bool allowed = container_->read(canSeeLoansProvider);
  // Permission is tested first for the message: without it the text speaks of rights, whether or
  // not the line exists. With it, a line missing from lines_ shows the no-results text.
  const bool shown = allowed && it != lines_.end();
  message_->setVisible(!shown);
  scroll_->setVisible(shown);
  if (!allowed) {
    message_->setText(loanText(s, "loanNotAllowed", "You do not have permission to see loans."));
    return;
  }
  if (!shown) {
    message_->setText(s[Txt::noResults]);
    return;
  }
  const db::LoanTxn& line = *it;
  const bool canEdit = container_->read(canEditLoanMoneyProvider);
  // Editing needs a kind that loanTxnKindOf recognises and that is not "dead". Deleting depends on
  // the edit right alone, so a line of an unrecognised kind can still be removed.
  edit_->setVisible(canEdit && loanTxnKindOf(line.kind()) && line.kind() != u"dead");
  delete_->setVisible(canEdit);
  edit_->setToolTip(s[Txt::editEntry]);
  delete_->setToolTip(s[Txt::deleteAction]);
  delete_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/delete"), 22, money().negative, 2.0)));
  const QString cur = loanCurrency(*container_);
  const QColor colour = loanLineViewColour(line.kind(), line.amountPaisa());
  const qint64 balance = loanBalanceOf(loanLinesOf(lines_));
  // The check is given this line's due entry alone, but the balance of all the person's lines. A
  // non-empty result means late, which turns the due row red and bold.
  const bool late = !loanOverdueLines(loanDueLinesOf({line}), Clock::current().now().toLocalTime(), balance).isEmpty();
  const qint64 a = line.amountPaisa();
  const auto text = [](QWidget* parent, const QString& value, const QColor& c, qreal px, int weight = 500) {
    auto* l = new QLabel(value, parent);
    l->setWordWrap(true);
    detailInk(l, c, px, weight);
    return l;
  };

  // The hero: the kind, its day, the amount; the give-back day and the note under it.
  QWidget* hero = loanLineCard(body_, column_, QStringLiteral("loanLineHero"));
  auto* hl = static_cast<QVBoxLayout*>(hero->layout());
  auto* head = new QHBoxLayout;
  head->setSpacing(12);
  auto* tile = new QLabel(hero);
  tile->setFixedSize(40, 40);
  tile->setAlignment(Qt::AlignCenter);
  QColor tileFill = colour;
  tileFill.setAlphaF(0.14f);
  // HexArgb keeps the 14 % alpha in the colour string; the default name() would drop it and fill
  // the tile solid.
  tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(tileFill.name(QColor::HexArgb)));
  tile->setPixmap(IconRegistry::pixmap(loanKindIcon(line.kind()), 22, colour, 2.0));
  head->addWidget(tile, 0, Qt::AlignTop);
  auto* words = new QVBoxLayout;
  words->setSpacing(2);
  const QString kindLabel = loanKindLabel(s, line.kind());
  words->addWidget(text(hero, kindLabel, t.ink, 16, 800));
  auto* dateRow = new QHBoxLayout;
  dateRow->setSpacing(6);
  dateRow->addWidget(loanLineIcon(hero, QStringLiteral("outlined/event"), t.muted, 14));
  const QString day = formatDate(line.txDate());
  dateRow->addWidget(text(hero, day, t.muted, 13), 1);
  words->addLayout(dateRow);
  head->addLayout(words, 1);
  hl->addLayout(head);
  auto* rule = new QWidget(hero);
  rule->setFixedHeight(1);
  rule->setAttribute(Qt::WA_StyledBackground, true);
  rule->setStyleSheet(QStringLiteral("background: %1;").arg(t.line.name()));
  hl->addWidget(rule);
  hl->addWidget(text(hero, s[Txt::colAmount], t.muted, 12.5, 600));
  // The sign is dropped here, so -2500 reads the same as 2500. For a correction, the facts card
  // below shows which way the balance went.
  const QString figure = formatPaisa(a < 0 ? -a : a, cur);
  auto* amount = new LoanLineFigure(figure, colour, hero);
  amount->setObjectName(QStringLiteral("loanLineAmount"));
  hl->addWidget(amount);
  texts_ << kindLabel << day << figure;
  if (line.dueDate()) {
    auto* due = new QHBoxLayout;
    due->setSpacing(6);
    const QColor dueInk = late ? money().negative : t.muted;
    due->addWidget(loanLineIcon(hero, QStringLiteral("outlined/today"), dueInk, 16));
    const QString dueText = loanText(s, "loanDueDate", "Give back by") + QStringLiteral(": ") + formatDate(*line.dueDate());
    QLabel* dueLabel = text(hero, dueText, dueInk, 13.5, late ? 700 : 400);
    dueLabel->setObjectName(QStringLiteral("loanLineDue"));
    due->addWidget(dueLabel, 1);
    hl->addLayout(due);
    texts_ << dueText;
  }
  // A missing note and one of blanks both become empty here, so neither gets a row, and the facts
  // card receives nullopt for both.
  const QString note = line.note().value_or(QString()).trimmed();
  if (!note.isEmpty()) {
    auto* n = new QHBoxLayout;
    n->setSpacing(6);
    n->addWidget(loanLineIcon(hero, QStringLiteral("outlined/note_alt"), t.muted, 16), 0, Qt::AlignTop);
    n->addWidget(text(hero, note, t.ink, 14), 1);
    hl->addLayout(n);
    texts_ << note;
  }

  // A correction explains itself: the balance before it and the one it made.
  if (line.kind() == u"opening" || line.kind() == u"adjust") {
    // All the lines are needed, not just this one, to find the starting balance. The signed amount
    // is then added: 30000 before and an amount of -5000 give 25000 after.
    const qint64 before = loanBalanceBefore(lines_, line.id());
    auto* facts = new CorrectionFactsCard(
        s, cur, DirectionLabels{loanText(s, "loanSideGive", "Will give"), loanText(s, "loanSideGet", "Will get")}, before,
        before + a, line.txDate(), note.isEmpty() ? std::nullopt : std::optional<QString>(note), false, body_);
    facts->setObjectName(QStringLiteral("loanLineFacts"));
    column_->addWidget(facts);
    for (const auto& f : facts->facts()) texts_ << f.caption + QStringLiteral(": ") + f.value;
  }

  // The accounts the money went through, each opening the wallet at its leg.
  const auto dir = loanWalletDirectionOf(line.kind());
  // There are three outcomes: a kind with no wallet direction gets the note that Cash & Bank is
  // untouched, a kind with live legs gets the accounts card, and a kind with a direction but no
  // live legs gets neither.
  if (!dir) {
    QWidget* info = loanLineCard(body_, column_, QStringLiteral("loanLineNoAccount"));
    auto* il = new QHBoxLayout;
    il->addWidget(loanLineIcon(info, QStringLiteral("outlined/info"), t.muted), 0, Qt::AlignTop);
    const QString why = loanText(s, "loanNoAccountWhy", "This does not touch Cash & Bank");
    il->addWidget(text(info, why, t.muted, 13.5), 1);
    static_cast<QVBoxLayout*>(info->layout())->addLayout(il);
    texts_ << why;
  } else {
    const auto legs = WalletOps(container_->read(dbProvider)).liveLegsFor(QStringLiteral("loan"), line.id());
    if (!legs.isEmpty()) {
      QWidget* card = loanLineCard(body_, column_, QStringLiteral("loanLineAccounts"));
      auto* cl = static_cast<QVBoxLayout*>(card->layout());
      const QString heading = dir == u"in" ? s[Txt::moneyReceivedIn] : s[Txt::paidFrom];
      cl->addWidget(text(card, heading, t.ink, 14, 700));
      texts_ << heading;
      WalletRepo& wallets = container_->read(walletRepoProvider);
      for (const auto& leg : legs) {
        const auto w = wallets.getWallet(leg.walletId());
        // A leg whose wallet cannot be found still gets its row, under the general loan label, so
        // its amount is not left out.
        const QString name = w ? w->name() : keyedText(s, "walletSrcLoan", "Loan");
        const qint64 la = leg.amountPaisa();
        // The ids are copied into the callback because leg and legs are gone by the time the row
        // is tapped.
        auto* row = new LoanLineRow([walletId = leg.walletId(), legId = leg.id()] {
          AppRouter::instance().pushLocation(QStringLiteral("/wallet/") + walletId + QStringLiteral("?tx=") + legId);
        }, card);
        row->setObjectName(QStringLiteral("loanLineLeg_") + leg.id());
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(0, 4, 0, 4);
        rl->setSpacing(10);
        rl->addWidget(loanLineIcon(row, QStringLiteral("outlined/account_balance_wallet"), t.muted, 20));
        rl->addWidget(text(row, name, t.ink, 14), 1);
        const QString legAmount = formatPaisa(la < 0 ? -la : la, cur);
        // The colour follows the leg's own direction, not the line's, and the amount beside it is
        // shown without a sign.
        rl->addWidget(text(row, legAmount, leg.direction() == u"in" ? money().positive : money().negative, 14, 700));
        rl->addWidget(loanLineIcon(row, QStringLiteral("round/chevron_right"), t.muted));
        cl->addWidget(row);
        texts_ << name + QStringLiteral(" ") + legAmount;
      }
    }
  }

  // The paper's photos, each opening its preview.
  const QStringList photos = decodeLoanPhotos(line.imagesJson());
  if (!photos.isEmpty()) {
    QWidget* card = loanLineCard(body_, column_, QStringLiteral("loanLinePhotos"));
    auto* cl = static_cast<QVBoxLayout*>(card->layout());
    const QString label = loanText(s, "loanPaperRow", "Photo (paper / receipt)");
    for (int i = 0; i < photos.size(); ++i) {
      const QString key = photos[i];
      // The preview runs as a spawned task tied to the screen, so the callback holds a guarded
      // pointer and does nothing once the screen is gone. The key is copied for the same reason as
      // the ids above.
      QPointer<LoanEntryViewScreen> self(this);
      auto* row = new LoanLineRow([self, key] {
        if (!self) return;
        spawn(showImagePreview(self, std::nullopt, key), self, QStringLiteral("loan line photo"));
      }, card);
      // Photo rows share one label, so the index is what tells their object names apart: two
      // photos give loanLinePhoto_0 and loanLinePhoto_1.
      row->setObjectName(QStringLiteral("loanLinePhoto_") + QString::number(i));
      auto* rl = new QHBoxLayout(row);
      rl->setContentsMargins(0, 4, 0, 4);
      rl->setSpacing(12);
      auto* thumb = new UploadableImage(*container_, key, ImageFit::cover, true, row);
      thumb->setFixedSize(44, 44);
      rl->addWidget(thumb);
      rl->addWidget(text(row, label, t.ink, 14), 1);
      rl->addWidget(loanLineIcon(row, QStringLiteral("round/chevron_right"), t.muted));
      cl->addWidget(row);
      texts_ << label;
    }
  }
  // Takes up the spare height, so a short page keeps its cards at the top instead of spreading
  // them out.
  column_->addStretch(1);
}

void registerLoanEntryViewScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("LoanEntryViewScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   // The route must supply both arguments: "id" is the person whose lines are
                   // loaded, and "txn" is the line picked out of them.
                   return new LoanEntryViewScreen(c, m.args.str(QStringLiteral("id")), m.args.str(QStringLiteral("txn")),
                                                  parent);
                 });
}

}  // namespace qirvane
