/*
 * Shows a customer at a glance in a sheet: name, balance, rating, ways to get in touch and the
 * khatas that still carry a balance. showCustomerQuickView reads the hidden total once and gives
 * showAppSheet a builder, which calls buildQuickView to lay out the page. The figures in the head
 * stay as they were when the sheet was opened, while the khata cards are rebuilt at each delivery
 * of a watched query. Without the view_balances permission the amounts are replaced by a dash or
 * left out, and without view_customer_contact the call and WhatsApp tiles are missing. Taps that
 * lead to another page pop the sheet first.
 */
#include "features/common/people/customer_quick_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/format/khata_phone.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/user_prefs.h"
#include "core/responsive/app_sheet.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/widget_tint.h"
#include "features/common/kit/outside_links.h"
#include "features/common/kit/language_follow.h"
#include "features/common/people/party_support.h"

namespace qirvane {

MoneyText::MoneyText(qint64 amountPaisa, QString currency, QWidget* parent)
    : QWidget(parent), amount_(amountPaisa), currency_(std::move(currency)) {
  setObjectName(QStringLiteral("MoneyText"));
}

// The sign is dropped here and is carried by color() alone, which gets the signed amount: -150000
// and 150000 give the same text.
QString MoneyText::text() const { return formatPaisa(std::abs(amount_), currency_); }
QColor MoneyText::color() const { return money().forAmount(amount_); }

// Measured in the same bold font that paintEvent draws with; measuring the plain font would give a
// width too small for the text. The 4 is slack in the width.
QSize MoneyText::sizeHint() const {
  QFont f = font();
  f.setBold(true);
  return QSize(QFontMetrics(f).horizontalAdvance(text()) + 4, QFontMetrics(f).height());
}

// Right-aligned, so that a widget given more width than its hint still ends its amount at the
// right edge.
void MoneyText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QFont f = font();
  f.setBold(true);
  p.setFont(f);
  p.setPen(color());
  p.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, text());
}

// Takes the balance with the hidden part already subtracted. A balance of 50000 with 20000 hidden
// arrives as 30000 and gives "to receive" with sign 1; 20000 with 50000 hidden arrives as -30000
// and gives "to pay", sign -1, with the amount written without a minus. Zero reads as settled.
QuickViewHeader quickViewHeader(qint64 visiblePaisa, const QString& currency, bool viewBalances) {
  const Strings& s = currentStrings();
  // The sign is 0 here as well, so neither the label nor the sign tells which side owes when
  // balances may not be seen.
  if (!viewBalances) return {s[Txt::colBalance], QStringLiteral("\u2014"), 0};
  const int sign = visiblePaisa > 0 ? 1 : visiblePaisa < 0 ? -1 : 0;
  const QString label = sign > 0 ? s[Txt::toReceive] : sign < 0 ? s[Txt::toPay] : s[Txt::navSettled];
  return {label, formatPaisa(std::abs(visiblePaisa), currency), sign};
}

namespace {

// The sheet opens at its share of the window's height however little it holds, and
// follows the window when it is resized. The sheet adds 40 around its page.
class QuickViewSheet : public QWidget {
 public:
  // The zero width leaves the layout's own width alone; only the height is raised.
  QSize sizeHint() const override { return QWidget::sizeHint().expandedTo(QSize(0, openHeight())); }
  // A layout with wrapping text is asked for its height by width and not by sizeHint, so the
  // minimum has to be kept in both. QWidget answers -1 when there is no such dependence, and the
  // maximum covers that too.
  int heightForWidth(int width) const override { return std::max(QWidget::heightForWidth(width), openHeight()); }

 private:
  // With a share of 0.62, a window 1000 high gives 620 - 40 = 580. The builder creates the widget
  // without a parent, so at first it is its own window; it then returns 0 instead of deriving its
  // height from itself.
  int openHeight() const {
    const QWidget* top = window();
    return top == this ? 0 : std::max(0, int(top->height() * kQuickViewHeightShare) - 40);
  }
};

// The button is the context of its own connection, so the tap handler is dropped together with it.
// The returned widget is always a QToolButton, which the WhatsApp tile relies on for its cast.
QWidget* actionTile(QWidget* parent, const QString& key, const QString& icon, const QString& label, std::function<void()> onTap) {
  auto* b = new QToolButton(parent);
  b->setObjectName(key);
  b->setIcon(QIcon(IconRegistry::pixmap(icon, 22, sky().accent)));
  b->setIconSize(QSize(22, 22));
  b->setText(label);
  kit::followShownText(b);
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  b->setAutoRaise(true);
  b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  QObject::connect(b, &QToolButton::clicked, b, [onTap] { onTap(); });
  return b;
}

// Fills the sheet from the given copy of the party; phones and khatas are read from the database
// here. The permissions are read once, so a change to them shows only when the sheet is opened
// again.
QWidget* buildQuickView(QWidget* parent, ProviderContainer& c, const db::Party& party, const QString& currency,
                        qint64 hidden) {
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  const bool balances = partyHasPerm(c, QStringLiteral("view_balances"));
  const bool contact = partyHasPerm(c, QStringLiteral("view_customer_contact"));
  AppDb& db = c.read(dbProvider);
  auto* w = new QuickViewSheet;
  w->setParent(parent);
  w->setObjectName(QStringLiteral("customerQuickView"));
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(16, 12, 16, 16);
  auto* head = new QHBoxLayout;
  head->addWidget(new AvatarCircle(party.name(), 24, party.photoUrl(), w));
  auto* col = new QVBoxLayout;
  // The name takes at most two lines and ends in an ellipsis.
  QFont nf = w->font();
  nf.setBold(true);
  nf.setPixelSize(18);
  auto* name = new AutoText(controls::labelContent(party.name(), nf, t.ink, 2), w);
  name->setObjectName(QStringLiteral("qvName"));
  col->addWidget(name);
  const QuickViewHeader h = quickViewHeader(party.balancePaisa() - hidden, currency, balances);
  auto* label = new QLabel(h.label, w);
  label->setObjectName(QStringLiteral("qvLabel"));
  // The side's word is read again from the table (two sides share a word in English).
  kit::followLanguage(label, [label, paisa = party.balancePaisa() - hidden, currency, balances] {
    label->setText(quickViewHeader(paisa, currency, balances).label);
  });
  auto* amount = new QLabel(h.amount, w);
  amount->setObjectName(QStringLiteral("qvAmount"));
  QPalette ap = amount->palette();
  // The colour is chosen from the sign (1, 0 or -1), which is enough to pick a side; without the
  // permission the dash is muted.
  ap.setColor(QPalette::WindowText, balances ? money().forAmount(h.sign) : t.muted);
  amount->setPalette(ap);
  QPalette lp = label->palette();
  lp.setColor(QPalette::WindowText, t.muted);
  label->setPalette(lp);
  QFont af = amount->font();
  af.setBold(true);
  af.setPixelSize(16);
  amount->setFont(af);
  col->addWidget(label);
  col->addWidget(amount);
  head->addLayout(col, 1);
  l->addLayout(head);
  const qint64 rating = party.rating().value_or(0);
  const QString note = party.ratingNote().value_or(QString()).trimmed();
  // A missing rating counts as 0. A note without a rating still gets the row, with five outlined
  // stars before it; a rating of 3 fills the first three and names them "qvStar1on" to
  // "qvStar3on", followed by "qvStar4off".
  if (rating >= 1 || !note.isEmpty()) {
    auto* row = new QHBoxLayout;
    for (int i = 1; i <= 5; ++i) {
      auto* star = new QLabel(w);
      star->setObjectName(QStringLiteral("qvStar") + QString::number(i) + (i <= rating ? QStringLiteral("on") : QStringLiteral("off")));
      star->setPixmap(IconRegistry::pixmap(i <= rating ? QStringLiteral("round/star") : QStringLiteral("round/star_outline"), 18, t.gold));
      row->addWidget(star);
    }
    if (!note.isEmpty()) {
      // The rating note: at most two lines.
      auto* n = new AutoText(controls::labelContent(note, w->font(), t.ink, 2), w);
      n->setObjectName(QStringLiteral("qvNote"));
      row->addWidget(n, 1);
    } else {
      row->addStretch(1);
    }
    l->addLayout(row);
  }
  const QList<db::PartyPhone> phones = Phase1Queries(db).phonesOfParty(party.id());
  const std::optional<QString> first = phones.isEmpty() ? std::nullopt : std::optional<QString>(phones.first().phone());
  const QString ownWa = party.whatsapp().value_or(QString()).trimmed();
  // The customer's own WhatsApp number wins over the first phone. One who has only a WhatsApp
  // number therefore gets that tile but no call tile.
  const std::optional<QString> wa = !ownWa.isEmpty() ? std::optional<QString>(ownWa) : first;
  auto* actions = new QHBoxLayout;
  if (first && contact)
    actions->addWidget(actionTile(w, QStringLiteral("qvCall"), QStringLiteral("round/phone"), s[Txt::call],
                                  [w, p = *first] { spawn(dialPhone(p), w, QStringLiteral("dial")); }));
  if (wa && contact) {
    auto* tile = static_cast<QToolButton*>(actionTile(w, QStringLiteral("qvWhatsApp"), QStringLiteral("outlined/chat_bubble"),
                                                      QStringLiteral("WhatsApp"),
                                                      [w, p = *wa] { spawn(openWhatsApp(p), w, QStringLiteral("whatsapp")); }));
    // Replaces the registry icon that actionTile has just set, drawn for the screen's pixel ratio.
    tile->setIcon(QIcon(WhatsAppIcon::mark(22, w->devicePixelRatioF())));
    actions->addWidget(tile);
  }
  const QString id = party.id();
  // The sheet is popped before the page is pushed, so it is not left standing over the page. The
  // id is copied because party is only a reference to the caller's object.
  actions->addWidget(actionTile(w, QStringLiteral("qvDetails"), QStringLiteral("filled/person"), s[Txt::details], [w, id] {
    if (NavStack* nav = NavStack::of(w)) nav->pop();
    AppRouter::instance().pushLocation(QStringLiteral("/customer/") + id);
  }));
  l->addLayout(actions);
  auto* heading = new QLabel(s[Txt::khatas], w);
  kit::setTextFollowing(heading, Txt::khatas);
  QFont hf = heading->font();
  hf.setBold(true);
  heading->setFont(hf);
  l->addWidget(heading);
  auto* list = new QVBoxLayout;
  l->addLayout(list);
  l->addStretch(1);
  // The handle is captured again by the empty lambda connected to destroyed below; that copy keeps
  // the watch alive after this function returns and lets it go with the sheet.
  auto watch = Phase1Queries(db).watchKhatasOfParty(party.id());
  QPointer<ProviderContainer> cp(&c);
  // Runs once for each delivery, with w as its context, and builds the whole list anew.
  watch->listen(w, [w, list, currency, balances, cp](const QList<db::Khata>& khatas) {
    // takeAt hands over the layout item but not its widget, which is still a child of w. Both are
    // deleted, or old cards would stay on the sheet beneath the new ones.
    while (QLayoutItem* it = list->takeAt(0)) {
      delete it->widget();
      delete it;
    }
    int shown = 0;
    for (const db::Khata& k : khatas) {
      // Only active khatas with a balance other than zero get a card; a negative balance counts
      // too.
      if (k.status() != QLatin1String("active") || k.balancePaisa() == 0) continue;
      ++shown;
      auto* card = new QPushButton(w);
      card->setObjectName(QStringLiteral("qvKhata_") + k.id());
      card->setProperty("qirvaneButton", QStringLiteral("outlined"));
      QString items;
      if (cp) {
        // At most the first two items are named: "Rice, Sugar, Oil" becomes "Rice, Sugar". Without
        // items, or with the container gone, the description takes their place.
        const QStringList names = RedesignHomeQueries(cp->read(dbProvider)).khataItems(k.id());
        items = names.mid(0, 2).join(QStringLiteral(", "));
      }
      if (items.isEmpty()) items = k.description().value_or(QString()).trimmed();
      // A book, the number over the items, the balance in its colour, a chevron; the
      // parts let clicks through to the card.
      card->setMinimumHeight(items.isEmpty() ? 48 : 62);
      auto* row = new QHBoxLayout(card);
      row->setContentsMargins(12, 6, 12, 6);
      row->setSpacing(10);
      const auto passive = [](QWidget* part) {
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        return part;
      };
      auto* book = new QLabel(card);
      book->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/menu_book"), 20, sky().brand, card->devicePixelRatioF()));
      row->addWidget(passive(book));
      auto* texts = new QVBoxLayout;
      texts->setSpacing(2);
      auto* title = new QLabel(currentStrings()[Txt::navKhata] + QStringLiteral(" #") +
                                   khataNoLabel(k.khataNoPrefix(), k.khataNo(), k.khataNoSuffix()),
                               card);
      title->setObjectName(QStringLiteral("qvKhataTitle"));
      QFont bold = title->font();
      bold.setBold(true);
      title->setFont(bold);
      texts->addWidget(passive(title));
      if (!items.isEmpty()) {
        // The items (or the description) on one line, ending in an ellipsis.
        auto* sub = new AutoText(controls::labelContent(items, card->font(), sky().muted, 1), card);
        sub->setObjectName(QStringLiteral("qvKhataItems"));
        texts->addWidget(passive(sub));
      }
      row->addLayout(texts, 1);
      // Without the permission the card still appears and opens its khata, only without the
      // amount.
      if (balances) row->addWidget(passive(new MoneyText(k.balancePaisa(), currency, card)));
      auto* chevron = new QLabel(card);
      chevron->setPixmap(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 20, sky().muted, card->devicePixelRatioF()));
      row->addWidget(passive(chevron));
      // Tall enough for its lines (an Urdu line stands taller than a Latin one).
      card->setMinimumHeight(std::max(card->minimumHeight(), row->totalMinimumSize().height()));
      // The id is copied because k belongs to the delivered list, which may be gone by the time
      // the card is clicked.
      const QString kid = k.id();
      QObject::connect(card, &QPushButton::clicked, card, [card, kid] {
        if (NavStack* nav = NavStack::of(card)) nav->pop();
        AppRouter::instance().pushLocation(QStringLiteral("/ledger/") + kid);
      });
      list->addWidget(card);
    }
    // Counts the cards and not the khatas, so a customer whose khatas are all settled or inactive
    // gets this line as well.
    if (shown == 0) {
      auto* none = new QLabel(currentStrings()[Txt::noKhatasYet], w);
      none->setObjectName(QStringLiteral("qvNoKhatas"));
      tint(none, QPalette::WindowText, sky().muted);
      list->addWidget(none);
    }
  });
  // The watched read lives as long as the sheet.
  QObject::connect(w, &QObject::destroyed, [watch] {});
  return w;
}

}  // namespace

QCoro::Task<> showCustomerQuickView(QWidget* context, ProviderContainer& container, db::Party party, QString currency) {
  QPointer<QWidget> ctx(context);
  QPointer<ProviderContainer> c(&container);
  // Read once for the whole sheet: a later change of the hidden total does not reach the header
  // while it is open.
  const qint64 hidden = Phase1Queries(container.read(dbProvider)).watchPartyHiddenTotal(party.id())->value().paisa;
  if (!ctx || !c) co_return;
  // Everything is captured by value, so the builder does not depend on this function's parameters.
  // It has to return a widget in every case, so a container that has gone gives an empty one.
  SheetBuilder builder = [c, party, currency, hidden]() -> QWidget* {
    QWidget* parent = nullptr;
    if (!c) return new QWidget(parent);
    return buildQuickView(parent, *c, party, currency, hidden);
  };
  SheetOptions opts;
  opts.showDragHandle = true;
  // On a narrow window the sheet opens at 62 % of the window's height; dragging it
  // taller or shorter is a touch gesture the desktop has no use for.
  opts.maxHeight = kQuickViewHeightShare;
  auto sheet = showAppSheet(ctx, builder, opts);
  co_await sheet;
}

}  // namespace qirvane
