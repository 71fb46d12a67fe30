/*
 * Shows one person's loan record as a single scrolling page and starts the changes made to it from
 * there. Listeners store the person and the lines, then lead to refresh, which derives the late
 * ids and the filtered rows, and on to render, which fills widgets the constructor built once. The
 * line delegate paints from the same model and from a small context holding the currency and the
 * late ids, so both must be current before a repaint. Menu actions that write or share hold one
 * busy flag from begin to end, so two of them cannot overlap.
 */
#include "features/common/kit/thin_divider.h"
#include "features/loans/loan_detail_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/pdf/pdf_present.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/money_providers.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/money/correction_sheet.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/outside_links.h"
#include "features/loans/loan_guarantors_sheet.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/filters/loan_filter_pages.h"
#include "features/common/money/loan_kit.h"
#include "features/common/money/loan_providers.h"
#include "features/loans/loan_statement.h"
#include "features/common/money/wallet_cards.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

using db::LoanTxn;

namespace {
// Shared by the delegate's size hint and by fitLinesHeight. If the two used different heights, the
// list would cut off its last rows or leave a gap below them.
constexpr int kLoanLineHeight = 68;
// Sets both text roles, so one helper colours labels (WindowText) and buttons (ButtonText) alike.
// It starts from the widget's own palette and leaves the other roles as they were.
void loanDetailInk(QWidget* w, const QColor& c, qreal px, int weight = 500) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, c);
  p.setColor(QPalette::ButtonText, c);
  w->setPalette(p);
  w->setFont(walletFont(px, weight));
}
}  // namespace

// Both pointers are borrowed and read at each paint, so they must stay valid for as long as the
// list can paint. A changed currency or late set therefore needs only a viewport update, not a new
// delegate.
LoanLineDelegate::LoanLineDelegate(const LoanLineContext* ctx, const WatchedListModel<LoanTxn>* model, QObject* parent)
    : QStyledItemDelegate(parent), ctx_(ctx), model_(model) {}

// A fixed height keeps the list's total height a plain multiplication. Longer text is cut short in
// paint, it never makes a row taller.
QSize LoanLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return {option.rect.width(), kLoanLineHeight};
}

// Takes the whole line from the model by row number instead of asking for it through item roles.
// The right side is laid out first, because the amount's width decides how much room the label and
// the second row get.
void LoanLineDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const SkyTokens& t = sky();
  const Strings& s = currentStrings();
  const LoanTxn& line = model_->rowAt(index.row());
  // One colour, picked from the kind and the signed amount, is used for the icon, its tile, the
  // label and the amount.
  const QColor color = loanLineColor(line.kind(), line.amountPaisa());
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  // Trims 3 px above and below, so a 68 px row holds a 62 px card and neighbouring cards stand 6
  // px apart.
  const QRect card = option.rect.adjusted(16, 3, -16, -3);
  QPainterPath path;
  path.addRoundedRect(card, 14, 14);
  // A soft shadow under the card in the light theme; the dark one keeps its border alone.
  if (t.brightness == Brightness::light)
    controls::paintShadow(p, QRectF(card).adjusted(1, 1, -1, -1), 14, QColor(15, 23, 42, 18), QPointF(0, 2), 6);
  p->fillPath(path, (option.state & QStyle::State_MouseOver) ? t.selected : t.card);
  p->setPen(QPen(t.line, 1));
  p->drawPath(path);
  const QRectF tile(card.left() + 12, card.center().y() - 18, 36, 36);
  QPainterPath tp;
  tp.addRoundedRect(tile, 10, 10);
  QColor tint = color;
  tint.setAlphaF(0.13);
  p->fillPath(tp, tint);
  IconRegistry::paint(p, tile, loanKindIcon(line.kind()), 20, color);

  // The sign is dropped from the text: -2500 and 2500 paisa are both written as 2500 paisa. The
  // colour has already been chosen with the sign.
  const qint64 a = line.amountPaisa();
  const QString amount = formatPaisa(a < 0 ? -a : a, ctx_->currency);
  p->setFont(walletFont(15, 800));
  // Measured with the font set just above, so the order of these two lines matters.
  const int amountW = p->fontMetrics().horizontalAdvance(amount);
  // The box ends 28 px inside the card's right edge and the chevron starts at 24 px, which leaves
  // 4 px between them.
  const QRect amountBox(card.right() - 28 - amountW, card.top(), amountW, card.height());
  p->setPen(color);
  p->drawText(amountBox, Qt::AlignRight | Qt::AlignVCenter, amount);
  IconRegistry::paint(p, QRectF(card.right() - 24, card.center().y() - 8, 16, 16), QStringLiteral("round/chevron_right"),
                      16, t.muted);

  const int x = int(tile.right()) + 12;
  // What remains between the icon tile and the amount, less an 8 px gap. The floor of 20 keeps the
  // width positive when a long amount meets a narrow card.
  const int room = std::max(20, amountBox.left() - 8 - x);
  // Two text rows, 20 px and 18 px high with the second starting 22 px below the first, make a 40
  // px block that sits about the middle of the card.
  int y = card.center().y() - 19;
  p->setFont(walletFont(14, 700));
  p->setPen(color);
  const QString label = loanKindLabel(s, line.kind());
  const QString shown = p->fontMetrics().elidedText(label, Qt::ElideRight, room);
  p->drawText(QRect(x, y, room, 20), Qt::AlignLeft | Qt::AlignVCenter, shown);
  // The running x position after the label. The late chip moves it on by its own width plus 6, so
  // the attachment mark follows whichever was drawn last.
  qreal after = x + p->fontMetrics().horizontalAdvance(shown) + 6;
  // Lateness is looked up by id and not worked out here. The set is filled in refresh, so painting
  // stays cheap and agrees with the person's whole balance.
  if (ctx_->late.contains(line.id())) {
    const QString late = loanText(s, "loanChipOverdue", "Late");
    QFont f = walletFont(10.5, 700);
    // Measured with the chip's own font, not the painter's current one. The extra 12 gives 6 px of
    // padding on each side.
    const qreal w = QFontMetrics(f).horizontalAdvance(late) + 12;
    const QRectF r(after, y + 2, w, 16);
    QPainterPath lp;
    lp.addRoundedRect(r, 6, 6);
    QColor bg = money().negative;
    bg.setAlphaF(0.13);
    p->fillPath(lp, bg);
    p->setFont(f);
    p->setPen(money().negative);
    p->drawText(r, Qt::AlignCenter, late);
    after += w + 6;
  }
  // An empty JSON list, "[]", is two characters long, so only a longer text means that something
  // is attached.
  if (line.imagesJson().trimmed().size() > 2)
    IconRegistry::paint(p, QRectF(after, y + 2, 16, 16), QStringLiteral("outlined/attach_file"), 14, t.muted);
  y += 22;
  // Date first, then the due date, then the note. The joined text is cut at its right end, so a
  // long note gives way before the dates do.
  QStringList parts{line.txDate().toLocalTime().toString(QStringLiteral("dd/MM/yyyy"))};
  if (line.dueDate())
    parts << fill(loanText(s, "loanDue", "Due {d}"),
                  {{QStringLiteral("{d}"), line.dueDate()->toLocalTime().toString(QStringLiteral("dd/MM/yyyy"))}});
  // A missing note and one made only of spaces are treated alike, so no separator is left dangling
  // at the end.
  const QString note = line.note().value_or(QString()).trimmed();
  if (!note.isEmpty()) parts << note;
  p->setFont(walletFont(12));
  p->setPen(t.muted);
  p->drawText(QRect(x, y, room, 18), Qt::AlignLeft | Qt::AlignVCenter,
              p->fontMetrics().elidedText(parts.join(QStringLiteral(" \u00B7 ")), Qt::ElideRight, room));
  p->restore();
}

// Builds the widgets once and only afterwards starts listening, because the callbacks reach the
// model, the list and the context. Texts, colours and visibility are mostly left to render, which
// can run again at any time.
LoanDetailScreen::LoanDetailScreen(ProviderContainer& container, QString personId, QWidget* parent)
    : Screen(parent), container_(&container), personId_(std::move(personId)) {
  setObjectName(QStringLiteral("LoanDetailScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  filterButton_ = new WalletFilterButton(0, [this] {
    // The filter page can outlive this screen, so its answer goes through a guarded pointer and is
    // dropped when the screen is gone.
    QPointer<LoanDetailScreen> self(this);
    spawn(showLoanEntryFilterPage(this, filter_, [self](const LoanEntryFilter& f) {
            if (self) self->setFilter(f);
          }),
          this, QStringLiteral("loan line filter"));
  }, bar_);
  filterButton_->setObjectName(QStringLiteral("loanEntryFilterBtn"));
  bar_->actions()->addWidget(filterButton_);
  more_ = bar_->addAction(QStringLiteral("loanMoreBtn"), QStringLiteral("round/more_vert"), QString());
  connect(more_, &QToolButton::clicked, this, &LoanDetailScreen::openMenu);
  denied_ = loanLockLabel(this, QStringLiteral("loanDetailDenied"));

  page_ = new QWidget(this);
  page_->setMaximumWidth(1100);
  auto* pl = new QVBoxLayout(page_);
  pl->setContentsMargins(16, 8, 16, 0);
  pl->setSpacing(8);
  // The whole card is one button that opens the details. The phone, call and WhatsApp buttons are
  // its children and take their own clicks, so pressing one of them does not open the details too.
  hero_ = new QPushButton(page_);
  hero_->setObjectName(QStringLiteral("loanHeroDetails"));
  hero_->setCursor(Qt::PointingHandCursor);
  hero_->setMinimumHeight(72);
  connect(hero_, &QPushButton::clicked, this,
          [this] { AppRouter::instance().pushLocation(QStringLiteral("/loan/") + personId_ + QStringLiteral("/details")); });
  auto* hl = new QHBoxLayout(hero_);
  heroRow_ = hl;
  hl->setContentsMargins(14, 10, 14, 10);
  hl->setSpacing(12);
  auto* hc = new QVBoxLayout;
  hc->setSpacing(2);
  heroName_ = new QLabel(hero_);
  heroName_->setObjectName(QStringLiteral("loanHeroName"));
  // The number on its own line, which dials it; "Closed" as a word of its own.
  auto* sub = new QHBoxLayout;
  sub->setSpacing(8);
  heroPhone_ = new QPushButton(hero_);
  heroPhone_->setObjectName(QStringLiteral("loanHeroPhone"));
  heroPhone_->setFlat(true);
  heroPhone_->setCursor(Qt::PointingHandCursor);
  connect(heroPhone_, &QPushButton::clicked, this, [this] {
    // The person may not have arrived yet. Render also hides this button while the trimmed number
    // is empty.
    if (person_) spawn(dialPhone(person_->phone().value_or(QString()).trimmed()), this, QStringLiteral("loan call"));
  });
  heroClosed_ = new QLabel(hero_);
  heroClosed_->setObjectName(QStringLiteral("loanHeroClosed"));
  sub->addWidget(heroPhone_);
  sub->addWidget(heroClosed_);
  sub->addStretch(1);
  hc->addWidget(heroName_);
  hc->addLayout(sub);
  hl->addLayout(hc, 1);
  whatsapp_ = new QPushButton(hero_);
  whatsapp_->setObjectName(QStringLiteral("loanHeroWhatsapp"));
  call_ = new QPushButton(hero_);
  call_->setObjectName(QStringLiteral("loanHeroCall"));
  for (QPushButton* b : {whatsapp_, call_}) {
    b->setFixedSize(40, 40);
    b->setIconSize(QSize(20, 20));
    b->setCursor(Qt::PointingHandCursor);
    hl->addWidget(b);
  }
  auto* wl = new QHBoxLayout(whatsapp_);
  wl->setContentsMargins(0, 0, 0, 0);
  // The mark is a child widget in a layout, not the button's icon; render gives this button an
  // empty icon so that the two are not drawn over each other.
  wl->addWidget(new WhatsAppIcon(20, whatsapp_), 0, Qt::AlignCenter);
  auto* chevron = new QLabel(hero_);
  chevron->setObjectName(QStringLiteral("loanHeroChevron"));
  chevron->setPixmap(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 20, sky().muted, 2.0));
  hl->addWidget(chevron);
  connect(call_, &QPushButton::clicked, this, [this] {
    if (person_) spawn(dialPhone(person_->phone().value_or(QString()).trimmed()), this, QStringLiteral("loan call"));
  });
  connect(whatsapp_, &QPushButton::clicked, this, [this] {
    // Uses the person's separate WhatsApp number, which may differ from the phone number or exist
    // without one.
    if (person_) spawn(openWhatsApp(person_->whatsapp().value_or(QString()).trimmed()), this, QStringLiteral("loan whatsapp"));
  });
  pl->addWidget(hero_);

  auto* summary = new QWidget(page_);
  // This name is used again in render, both to find the card and as its style selector, so the
  // three places must change together.
  summary->setObjectName(QStringLiteral("loanSummary"));
  summary->setAttribute(Qt::WA_StyledBackground, true);
  auto* sl = new QVBoxLayout(summary);
  sl->setContentsMargins(14, 12, 14, 12);
  auto* figures = new QHBoxLayout;
  gave_ = new QLabel(summary);
  gave_->setObjectName(QStringLiteral("loanGaveTotal"));
  received_ = new QLabel(summary);
  received_->setObjectName(QStringLiteral("loanReceivedTotal"));
  received_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  figures->addWidget(gave_, 1);
  figures->addWidget(received_, 1);
  sl->addLayout(figures);
  sl->addSpacing(8);
  sl->addWidget(thinDivider(summary, QStringLiteral("loanSummaryDivider")));
  sl->addSpacing(6);
  balanceCaption_ = new QLabel(summary);
  balanceCaption_->setObjectName(QStringLiteral("loanBalanceCaption"));
  balanceCaption_->setAlignment(Qt::AlignCenter);
  sl->addWidget(balanceCaption_);
  // The balance, centred and scaled down as a whole to fit a narrow card.
  balance_ = new ShrinkTitle(QString(), summary);
  balance_->setObjectName(QStringLiteral("loanBalance"));
  side_ = new QLabel(summary);
  side_->setObjectName(QStringLiteral("loanBalanceSide"));
  side_->setAlignment(Qt::AlignCenter);
  auto* balanceRow = new QHBoxLayout;
  balanceRow->setContentsMargins(0, 0, 0, 0);
  balanceRow->addStretch(1);
  balanceRow->addWidget(balance_);
  balanceRow->addStretch(1);
  sl->addLayout(balanceRow);
  sl->addWidget(side_);
  pl->addWidget(summary);
  auto* head = new QHBoxLayout;
  header_ = new QLabel(page_);
  count_ = new QLabel(page_);
  count_->setObjectName(QStringLiteral("loanLinesCount"));
  head->addWidget(header_, 1);
  head->addWidget(count_);
  pl->addLayout(head);

  // One scrolling page: the hero, the summary, the header and every line move together.
  body_ = new QScrollArea(this);
  body_->setObjectName(QStringLiteral("loanDetailBody"));
  body_->setFrameShape(QFrame::NoFrame);
  body_->setWidgetResizable(true);
  body_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  body_->viewport()->setAutoFillBackground(false);
  auto* scrolled = new QWidget;
  scrolled->setAutoFillBackground(false);
  list_ = newPaintedList(scrolled, true, true);
  list_->setObjectName(QStringLiteral("loanLines"));
  // The list is always given the full height of its rows, so the page around it does the
  // scrolling.
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Rows are identified by the line's id. Only the accessible text is served through a role, since
  // the delegate reads the line itself.
  model_ = new WatchedListModel<LoanTxn>(
      nullptr, [](const LoanTxn& t) { return t.id(); },
      [](const LoanTxn& t, int role) { return role == Qt::AccessibleTextRole ? QVariant(t.kind()) : QVariant(); }, this);
  list_->setModel(model_);
  list_->setItemDelegate(new LoanLineDelegate(&ctx_, model_, list_));
  // The id is taken from the model and not from lines_, because under a filter the same row number
  // points at different lines in the two.
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
    if (i.isValid())
      AppRouter::instance().pushLocation(QStringLiteral("/loan/") + personId_ + QStringLiteral("/line/") +
                                         model_->rowAt(i.row()).id());
  });
  emptyIcon_ = new QLabel(scrolled);
  emptyIcon_->setObjectName(QStringLiteral("loanLinesEmptyIcon"));
  emptyIcon_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  empty_ = new QLabel(scrolled);
  empty_->setObjectName(QStringLiteral("loanLinesEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setWordWrap(true);

  // A child of the screen and not of the scrolled page, so the two money buttons stay in view
  // however far the lines are scrolled.
  bottom_ = new QWidget(this);
  auto* bb = new QHBoxLayout(bottom_);
  bb->setContentsMargins(16, 8, 16, 16);
  gaveButton_ = new WalletSaveButton(bottom_);
  gaveButton_->setObjectName(QStringLiteral("loanBtn_given"));
  receivedButton_ = new WalletSaveButton(bottom_);
  receivedButton_->setObjectName(QStringLiteral("loanBtn_taken"));
  for (WalletSaveButton* b : {gaveButton_, receivedButton_}) {
    b->setMinimumHeight(50);
    bb->addWidget(b, 1);
  }
  // Both buttons lead to the same route and differ only in the kind they pass, "given" here and
  // "taken" for the other.
  connect(gaveButton_, &QPushButton::clicked, this, [this] {
    AppRouter::instance().pushLocation(QStringLiteral("/loan/") + personId_ + QStringLiteral("/money?kind=given"));
  });
  connect(receivedButton_, &QPushButton::clicked, this, [this] {
    AppRouter::instance().pushLocation(QStringLiteral("/loan/") + personId_ + QStringLiteral("/money?kind=taken"));
  });

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  // The denied label and the body each have a stretch of 1. Render shows one and hides the other,
  // so whichever is visible fills the space under the bar.
  l->addWidget(denied_, 1);
  // The order here is the order on the page: cards, lines, then the empty icon and its text. The
  // empty text has the stretch, so it takes the height left over when there are no lines.
  auto* sl2 = new QVBoxLayout(scrolled);
  sl2->setContentsMargins(0, 0, 0, 0);
  sl2->setSpacing(0);
  sl2->addWidget(centredBody(scrolled, page_));
  // The lines in the cards' centred column.
  list_->setMaximumWidth(page_->maximumWidth());
  sl2->addWidget(centredBody(scrolled, list_));
  sl2->addWidget(emptyIcon_);
  sl2->addWidget(empty_, 1);
  sl2->addStretch(0);
  // The scroll area takes ownership here; the widget was made without a parent.
  body_->setWidget(scrolled);
  l->addWidget(body_, 1);
  l->addWidget(bottom_);

  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  // A right granted or withdrawn while the page is open changes what is shown without opening it
  // again.
  for (const Provider<bool>* p : {&canSeeLoansProvider, &canMoveLoanMoneyProvider})
    container.listen(*p, this, [this](bool&) { scheduleRender(); });
  container.listen(
      loanPersonProvider(personId_), this,
      [this](AsyncCell<std::optional<db::LoanPerson>>& cell) {
        // A cell with no value is ignored, so the last known person stays on the page. A value
        // that holds no person does get through, and render then hides the page.
        if (!cell.value().hasValue()) return;
        personKnown_ = true;
        person_ = cell.value().valueOr(std::nullopt);
        scheduleRender();
      },
      true);
  container.listen(
      loanTxnsOfProvider(personId_), this,
      [this](AsyncCell<QList<LoanTxn>>& cell) {
        // Unlike the person, lines without a value become an empty list. A full refresh is needed
        // because the rows, the late ids and the totals all come from these lines.
        lines_ = cell.value().valueOr({});
        refresh();
      },
      true);
  // Left open, the page shows the shop's currency changed meanwhile and, past midnight,
  // marks late the lines that fell due the day before.
  followLoanShopAndDay(container, this, [this] { scheduleRender(); }, [this] { refresh(); });
  // Gives the list its height and asks for a first render, whether or not a listener has delivered
  // anything yet.
  refresh();
}

LoanDetailScreen::~LoanDetailScreen() = default;

// Sums all the lines, never just the filtered ones, so choosing a filter does not change what the
// person owes or is owed.
qint64 LoanDetailScreen::balance() const { return loanBalanceOf(loanLinesOf(lines_)); }

void LoanDetailScreen::setFilter(const LoanEntryFilter& f) {
  filter_ = f;
  refresh();
}

// The order matters: the late ids come from all the lines and the full balance, then the filtered
// rows are set, and only then is the height worked out from the row count. A filter therefore
// hides late lines but does not change which ones are late.
void LoanDetailScreen::refresh() {
  ctx_.late.clear();
  // Compared in local time, so a line turns late with the user's own day. The balance is passed in
  // as well, so lateness does not rest on the due date alone.
  for (const auto& d : loanOverdueLines(loanDueLinesOf(lines_), Clock::current().now().toLocalTime(), balance()))
    ctx_.late.insert(d.id);
  model_->setRows(applyLoanEntryFilter(lines_, filter_));
  fitLinesHeight();
  // The late set can change while the rows stay the same, for example at midnight. The model has
  // no change to report then, so the repaint is asked for here.
  list_->viewport()->update();
  scheduleRender();
}

// The list never scrolls on its own: it is as tall as its rows, inside the page's scroll.
void LoanDetailScreen::fitLinesHeight() {
  const int rows = model_->rowCount();
  // Three rows give 3 x 68 = 204 px plus the frame on both sides. With no rows only the frame is
  // left, and render hides the list.
  const int h = rows * kLoanLineHeight + 2 * list_->frameWidth();
  // Checks first, because this runs at each refresh and setting a height makes the page lay itself
  // out again.
  if (list_->minimumHeight() != h || list_->maximumHeight() != h) list_->setFixedHeight(h);
}

// Takes the busy flag and promises the caller that the container and the person are there at that
// moment. That promise does not last across a co_await, so both need checking again afterwards.
// Each call that returns true must be matched by end, or the menu would no longer open.
bool LoanDetailScreen::begin() {
  if (busy_ || !container_ || !person_) return false;
  busy_ = true;
  return true;
}

void LoanDetailScreen::end() { busy_ = false; }

// Asks for the balance as it should be and writes the difference as one "adjust" line. The sheet
// runs the write through the commit callback while this coroutine waits; the messages are shown
// after the sheet has closed.
void LoanDetailScreen::correctBalance() {
  if (!begin()) return;
  // The lambda captures nothing and takes the screen as a parameter. Captures live in the lambda
  // object, which is gone once the coroutine has been suspended, while parameters are kept in the
  // coroutine's own frame.
  spawn([](QPointer<LoanDetailScreen> self) -> QCoro::Task<> {
    const Strings& s = currentStrings();
    const qint64 current = self->balance();
    // A copy, because the listener can replace or clear person_ while the sheet is open.
    const db::LoanPerson person = *self->person_;
    // The write runs from the sheet's Save: a failed one keeps the sheet with what was typed.
    enum class Outcome { none, same, written, gone };
    // Shared between the callback, which sets it, and the code after the wait, which reads it. It
    // stays at none when the sheet is closed without saving, and then no message is shown.
    auto outcome = std::make_shared<Outcome>(Outcome::none);
    QPointer<ProviderContainer> container(self->container_);
    // Returning true lets the sheet close and false keeps it open. The callback can run late, so
    // it checks the screen and the container before using either.
    CorrectionCommit commit = [self, container, current, person, outcome](QWidget* sheet, const CorrectionResult& r) {
      if (!self || !container) return true;
      // The balance the sheet was opened with: a second correction made meanwhile is not doubled.
      if (r.targetPaisa == self->balance() && r.targetPaisa == current) {
        *outcome = Outcome::same;
        return true;
      }
      const auto biz = loanBusinessId(*container);
      if (!biz) return true;
      LoanTxnArgs a;
      a.note = r.note;
      // Two layers of optional tell the cases apart: an empty outer one means the write failed, an
      // empty inner one that no line could be added, an empty string that there was nothing to
      // change, and other text that a line was written.
      std::optional<std::optional<QString>> written = userWriteValue(
          sheet,
          [&]() -> std::optional<QString> {
            // Against the balance now, so a line added while the sheet was open is counted.
            const qint64 change = r.targetPaisa - container->read(loanRepoProvider).balanceOf(person.id());
            if (change == 0) return QString();
            // The line carries the difference and not the target: a target of 5000 against a
            // balance of 8000 adds -3000. Had another line already brought the balance to 5000,
            // the difference would be 0 and nothing would be added.
            return container->read(loanRepoProvider).addTxn(loanActor(), change, *biz, QStringLiteral("adjust"), person,
                                                            r.when, a);
          },
          QStringLiteral("loan person"));
      if (!written) return false;
      if (*written && (*written)->isEmpty()) *outcome = Outcome::same;
      else *outcome = *written ? Outcome::written : Outcome::gone;
      return true;
    };
    auto asking = showCorrectBalanceSheet(self, loanCurrency(*self->container_), current, s,
                                          keyedDirectionLabels("loanSideGive", "Will give", "loanSideGet", "Will get"),
                                          std::nullopt, std::nullopt, {}, {}, commit);
    co_await asking;
    // The screen may have been closed during the wait, so this check comes before any use of it.
    // The busy flag is then released before the container check, so that leaving early cannot keep
    // it set.
    if (!self) co_return;
    self->end();
    if (!self->container_) co_return;
    switch (*outcome) {
      case Outcome::none: break;
      case Outcome::same: showSnack(self, keyedText(s, "balFixNothing", "The balance is already that")); break;
      case Outcome::written:
        // Only a line that was really written asks for a sync; the other outcomes changed nothing.
        requestSync(*self->container_, self);
        showSnack(self, keyedText(s, "balFixSaved", "Balance corrected"));
        break;
      case Outcome::gone:
        // Asks for a message that fits what has gone, and falls back to the general error text
        // when there is none.
        showSnack(self, loanGoneText(*self->container_, s, person.id(), std::nullopt).value_or(s[Txt::somethingWentWrong]),
                  SnackOptions{std::nullopt, true, {}});
        break;
    }
  }(this), this, QStringLiteral("loan correct balance"));
}

// Runs at once, without asking and without waiting. A failure is caught here and shown, so both
// paths reach end.
void LoanDetailScreen::reopen() {
  if (!begin()) return;
  try {
    (void)container_->read(loanRepoProvider).setClosed(*person_, loanActor(), false);
    requestSync(*container_, this);
  } catch (const std::exception& e) {
    showFailure(this, e, QStringLiteral("loan person"));
  }
  end();
}

// Holds the busy flag while the question is on screen, so no other guarded action can start behind
// it. Each way out with the screen still alive releases the flag.
void LoanDetailScreen::deletePerson() {
  if (!begin()) return;
  spawn([](QPointer<LoanDetailScreen> self) -> QCoro::Task<> {
    const Strings& s = currentStrings();
    auto asking = confirmDialog(self, loanText(s, "loanDeleteAsk", "Delete this person and his whole loan record?"),
                                loanText(s, "loanDeletePerson", "Delete person"), s[Txt::deleteAction]);
    const bool yes = co_await asking;
    if (!self) co_return;
    // Checked again after the answer, because the person can vanish or the container can go while
    // the dialog is open. Saying no takes the same way out.
    if (!yes || !self->container_ || !self->person_) {
      self->end();
      co_return;
    }
    try {
      self->container_->read(loanRepoProvider).deletePerson(*self->person_, loanActor());
    } catch (const std::exception& e) {
      // A failed delete is shown and the screen stays.
      self->end();
      showFailure(self, e, QStringLiteral("loan person"));
      co_return;
    }
    // Reached only when the delete did not throw. The sync is requested and the flag released
    // while the screen is still there, and closing the page comes last.
    requestSync(*self->container_, self);
    self->end();
    closeWalletPage(self);
  }(this), this, QStringLiteral("loan delete person"));
}

// Hands over all the lines with only the filter's from and to dates. Its other choices are not
// passed on, so a statement can hold lines that the filtered list hides.
void LoanDetailScreen::statement(bool asImages) {
  if (!begin()) return;
  spawn([](QPointer<LoanDetailScreen> self, bool asImages) -> QCoro::Task<> {
    auto sharing = shareLoanStatement(QPointer<QWidget>(self.data()), self->container_, *self->person_, self->lines_, self->filter_.from,
                                      self->filter_.to, asImages);
    co_await sharing;
    if (self) self->end();
  }(this, asImages), this, QStringLiteral("loan statement"));
}

void LoanDetailScreen::openMenu() {
  // Looks at the busy flag without taking it. The menu's own actions call begin, and they would be
  // refused if the open menu already held the flag.
  if (!container_ || !person_ || busy_) return;
  spawn(showActionSheet(this, menuActions()), this, QStringLiteral("loan menu"));
}

// Built afresh at each opening, so the entries follow the rights and the person's state of that
// moment. Without a person the list is empty.
QList<SheetAction> LoanDetailScreen::menuActions() {
  if (!container_ || !person_) return {};
  const Strings& s = *container_->read(stringsProvider);
  const bool manage = container_->read(canManageLoansProvider);
  QPointer<LoanDetailScreen> self(this);
  // Actions that only navigate copy this path and do not need the screen. Those that call back
  // into the screen go through the guarded pointer instead.
  const QString base = QStringLiteral("/loan/") + personId_;
  QList<SheetAction> actions;
  if (manage)
    actions << SheetAction{QStringLiteral("outlined/handshake"), s[Txt::guarantors], std::nullopt,
                           [self] { if (self) self->openGuarantors(); }, {}, false, QStringLiteral("loanMenuGuarantors")};
  if (container_->read(canMoveLoanMoneyProvider))
    actions << SheetAction{QStringLiteral("round/tune"), keyedText(s, "balFixTitle", "Correct balance"), std::nullopt,
                           [self] { if (self) self->correctBalance(); }, {}, false, QStringLiteral("loanMenuCorrect")};
  // Needs none of the rights checked around it. A tap on the row makes the PDF, the same as its
  // PDF button, and the extra buttons are added in the order they appear.
  SheetAction st{QStringLiteral("outlined/description"), s[Txt::statement], std::nullopt,
                 [self] { if (self) self->statement(false); }, {}, false, QStringLiteral("loanMenuStatement")};
  if (manage)
    st.trailing << SheetTrailing{QStringLiteral("round/tune"),
                                 [] { AppRouter::instance().pushLocation(QStringLiteral("/document-settings?type=statement_loan")); },
                                 s[Txt::customize]};
  st.trailing << SheetTrailing{QStringLiteral("outlined/picture_as_pdf"), [self] { if (self) self->statement(false); }, s[Txt::sendAsPdf]};
  // The image button is offered only where pages can be drawn as PNG.
  if (pdf::docPngSupported())
    st.trailing << SheetTrailing{QStringLiteral("outlined/image"), [self] { if (self) self->statement(true); },
                                 s[Txt::sendAsImage]};
  actions << st;
  if (container_->read(canWriteOffLoanProvider))
    actions << SheetAction{QStringLiteral("outlined/heart_broken"), loanText(s, "loanMarkDead", "Mark dead"), std::nullopt,
                           [base] { AppRouter::instance().pushLocation(base + QStringLiteral("/dead")); }, {}, false,
                           QStringLiteral("loanMenuDead")};
  if (manage) {
    actions << SheetAction{QStringLiteral("round/edit"), loanText(s, "loanEditPerson", "Edit person"), std::nullopt,
                           [base] { AppRouter::instance().pushLocation(base + QStringLiteral("/edit")); }, {}, false,
                           QStringLiteral("loanMenuEdit")};
    // Only a closed person can be opened again, so the entry is left out for the rest.
    if (person_->closedAt())
      actions << SheetAction{QStringLiteral("outlined/lock_open"), loanText(s, "loanReopen", "Open again"), std::nullopt,
                             [self] { if (self) self->reopen(); }, {}, false, QStringLiteral("loanMenuReopen")};
    actions << SheetAction{QStringLiteral("round/delete"), loanText(s, "loanDeletePerson", "Delete person"), std::nullopt,
                           [self] { if (self) self->deletePerson(); }, {}, true, QStringLiteral("loanMenuDelete")};
  }
  return actions;
}

void LoanDetailScreen::openGuarantors() {
  if (!container_ || !person_) return;
  spawn(showLoanGuarantorsSheet(this, *container_, *person_), this, QStringLiteral("loan guarantors"));
}

// Copies the current state into the widgets and writes no loan data, so it can be run as often as
// needed. Several listeners lead here, and nothing in it may depend on which of them it was.
void LoanDetailScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  bar_->setTitle(loanText(s, "loanTitle", "Loans"));
  const bool allowed = container_->read(canSeeLoansProvider);
  // A person marked as deleted is treated like one who is not there, even if the record still
  // arrives.
  const bool shown = allowed && person_ && !person_->deletedAt();
  denied_->setVisible(!shown);
  for (QWidget* w : std::initializer_list<QWidget*>{filterButton_, more_, body_, page_->parentWidget(), list_, empty_, bottom_})
    w->setVisible(shown);
  loanDetailInk(denied_, t.muted, 15);
  // The text appears only when the right is missing. With the right but no person, as before the
  // first value arrives, the page stays blank instead of wrongly speaking of permission.
  denied_->setText(allowed ? QString() : loanText(s, "loanNotAllowed", "You do not have permission to see loans."));
  // Everything below reads the person, so this return must stay ahead of it.
  if (!shown) return;
  // Must come before the figures below, which are formatted with this currency. The lines are
  // repainted too, as the delegate reads it from the same context.
  if (const QString currency = loanCurrency(*container_); currency != ctx_.currency) {
    ctx_.currency = currency;
    list_->viewport()->update();
  }
  filterButton_->setCount(filter_.activeCount());
  more_->setToolTip(s[Txt::navMore]);
  const auto& p = *person_;
  hero_->setStyleSheet(QStringLiteral("#loanHeroDetails { background: %1; border: 1px solid %2; border-radius: 14px; text-align: left; }")
                           .arg(t.card.name(), t.line.name()));
  // The round avatar with his photo, or his initial.
  const QString avatarFor = p.name() + QLatin1Char('|') + p.photoUrl().value_or(QString());
  if (!avatar_ || avatarFor != avatarFor_) {
    if (avatar_) avatar_->deleteLater();
    avatarFor_ = avatarFor;
    // A blank photo address is passed as no photo at all, which leaves the initial to be shown.
    const QString photo = p.photoUrl().value_or(QString()).trimmed();
    avatar_ = new AvatarCircle(p.name(), 22, photo.isEmpty() ? std::nullopt : std::optional<QString>(photo), hero_);
    avatar_->setObjectName(QStringLiteral("loanHeroAvatar"));
    heroRow_->insertWidget(0, avatar_);
  }
  heroName_->setText(p.name());
  loanDetailInk(heroName_, t.ink, 16, 700);
  const QString phone = p.phone().value_or(QString()).trimmed();
  heroPhone_->setVisible(!phone.isEmpty());
  heroPhone_->setText(phone);
  heroPhone_->setStyleSheet((QStringLiteral("QPushButton { color: %1; border: none; padding: 0; text-align: left; ") +
                             controls::cssFontSize(12.5) + QStringLiteral(" }"))
                                .arg(t.muted.name()));
  heroClosed_->setVisible(p.closedAt().has_value());
  heroClosed_->setText(loanText(s, "loanClosedPill", "Closed"));
  loanDetailInk(heroClosed_, t.muted, 11.5, 600);
  // Styles an icon-only button, so the name is also given as tooltip and accessible name. A radius
  // of 20 on a 40 px button makes a circle, and the colour is written with its alpha because the
  // plain form would drop the 14 % tint and fill it solid.
  const auto roundButton = [&](QPushButton* b, const QIcon& icon, const QColor& fill, const QString& name) {
    b->setText(QString());
    b->setIcon(icon);
    b->setAccessibleName(name);
    b->setToolTip(name);
    QColor tint = fill;
    tint.setAlphaF(0.14f);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 20px; }")
                         .arg(tint.name(QColor::HexArgb)));
  };
  call_->setVisible(!phone.isEmpty());
  roundButton(call_, QIcon(IconRegistry::pixmap(QStringLiteral("round/phone"), 20, t.primary, 2.0)), t.primary, s[Txt::call]);
  whatsapp_->setVisible(!p.whatsapp().value_or(QString()).trimmed().isEmpty());
  roundButton(whatsapp_, QIcon(), QColor(0x25, 0xD3, 0x66), QStringLiteral("WhatsApp"));

  // Taken from all the lines, like the balance, so the three figures agree with each other
  // whatever filter is set.
  const auto [gave, got] = loanPersonTotals(loanLinesOf(lines_));
  const qint64 b = balance();
  gave_->setText(QStringLiteral("\u2197 ") + s[Txt::gave] + QStringLiteral("\n") + formatPaisa(gave, ctx_.currency));
  loanDetailInk(gave_, money().negative, 14, 700);
  received_->setText(QStringLiteral("\u2199 ") + s[Txt::received] + QStringLiteral("\n") + formatPaisa(got, ctx_.currency));
  loanDetailInk(received_, money().positive, 14, 700);
  // The card is not kept as a member, so it is looked up by its object name. The result is used
  // without a check, so the name must match the one given in the constructor.
  page_->findChild<QWidget*>(QStringLiteral("loanSummary"))
      ->setStyleSheet(QStringLiteral("#loanSummary { background: %1; border: 1px solid %2; border-radius: 14px; }")
                          .arg(t.card.name(), t.line.name()));
  // Zero shows a word in place of a figure and hides the side line. Otherwise the figure has no
  // sign, and its colour and the side word tell the direction.
  if (b == 0) {
    balance_->setText(loanText(s, "loanSettled", "Settled"));
    loanDetailInk(balance_, money().zero, 20, 700);
  } else {
    balance_->setText(formatPaisa(b < 0 ? -b : b, ctx_.currency));
    loanDetailInk(balance_, b > 0 ? money().positive : money().negative, 26, 800);
  }
  balanceCaption_->setText(s[Txt::colBalance]);
  loanDetailInk(balanceCaption_, t.muted, 12);
  side_->setVisible(b != 0);
  side_->setText(loanSideWord(s, b));
  loanDetailInk(side_, t.muted, 12.5);
  header_->setText(s[Txt::allEntries]);
  loanDetailInk(header_, t.ink, 14, 700);
  // Shown only under a filter: 3 matching lines out of 12 read "3 / 12".
  count_->setVisible(filter_.active());
  count_->setText(QStringLiteral("%1 / %2").arg(model_->rowCount()).arg(lines_.size()));
  loanDetailInk(count_, t.muted, 12.5);
  // Separates a record without lines from a filter that matches nothing. Both hide the list and
  // show the text, but only the first shows the icon and the hint to start.
  const bool none = lines_.isEmpty();
  list_->setVisible(!none && model_->rowCount() > 0);
  empty_->setVisible(none || model_->rowCount() == 0);
  // A receipt over "Nothing yet".
  emptyIcon_->setVisible(none);
  emptyIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/receipt_long"), 48, t.muted, 2.0));
  loanDetailInk(empty_, t.muted, 14);
  // The first text is rich text, so the translated words are escaped; otherwise a "<" or "&" in
  // them would be read as markup.
  empty_->setText(none ? QStringLiteral("<b>") + loanText(s, "loanNoLines", "Nothing yet").toHtmlEscaped() +
                             QStringLiteral("</b><br>") +
                             loanText(s, "loanNoLinesSub", "Give or take money to start his record.").toHtmlEscaped()
                       : s[Txt::noResults]);
  const bool money_ = container_->read(canMoveLoanMoneyProvider);
  // Comes after the general show and hide above and narrows it: someone may see the page without
  // having the right to move money.
  bottom_->setVisible(money_);
  gaveButton_->setLabel(QStringLiteral("\u2212 ") + s[Txt::gave]);
  gaveButton_->setFill(money().negative);
  gaveButton_->setIconName(QStringLiteral("round/north_east"));
  receivedButton_->setLabel(QStringLiteral("+ ") + s[Txt::received]);
  receivedButton_->setFill(money().positive);
  receivedButton_->setIconName(QStringLiteral("round/south_west"));
  // The labels on the lines come from the language and theme, which can change without any change
  // in the model, so the rows are repainted at each render.
  list_->viewport()->update();
}

// Ties the screen's name to a maker that takes the person's id from the route's arguments. The new
// screen belongs to the parent it is given.
void registerLoanDetailScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("LoanDetailScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new LoanDetailScreen(c, m.args.str(QStringLiteral("id")), parent);
                 });
}

}  // namespace qirvane
