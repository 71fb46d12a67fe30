/*
 * Shows one supplier's page: his name and phones, the balance card, the action buttons, the lens
 * bar and the timeline of bills, payments and corrections. One watch follows the party row and
 * another the page's data; their callbacks store the result in members and schedule a render.
 * Timeline rows are prepared apart from rendering, in rebuildRows, which must run whenever the
 * data, the lens, the language, the currency or a permission changes. render then only copies
 * state into the widgets, and keys of what was last shown keep it from rebuilding buttons and
 * chips needlessly.
 */
#include "features/suppliers/supplier_detail_screen.h"

#include <QFontMetricsF>

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/control_support.h"
#include "features/common/money/correction_sheet.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/outside_links.h"
#include "features/common/stock/stock_paint.h"
#include "features/suppliers/purchase_edit_door.h"
#include "features/suppliers/supplier_detail_menu.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"

namespace qirvane {

namespace {
// Widest the content column grows; on a broader window the rest stays empty.
constexpr int kDetailWidth = 760;

QColor detailTint(QColor c, qreal a) {
  c.setAlphaF(float(a));
  return c;
}
// The counterpart of the tones set in supplierCardTexts: 1 and -1 take the money colours, 2 the
// correction ink, and other values the muted one.
QColor toneInk(int tone) {
  switch (tone) {
    case 1: return money().negative;
    case -1: return money().positive;
    case 2: return correctionInk();
    default: return sky().muted;
  }
}
void setInk(QLabel* l, const QColor& c, qreal px, int weight) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, c);
  l->setPalette(p);
  l->setFont(walletFont(px, weight));
}
// Drawn at a fixed pixel ratio of 2, unlike the chevron in renderHero, which follows the screen's
// own ratio.
QIcon supIcon(const QString& name, int size, const QColor& colour) { return QIcon(IconRegistry::pixmap(name, size, colour, 2.0)); }
// Opens the supplier's details on a tap anywhere but its own buttons.
class HeroTap : public QObject {
 public:
  // Parented to the hero, so it lives as long as the widget it filters and needs no other owner.
  HeroTap(QWidget* hero, QString partyId) : QObject(hero), id_(std::move(partyId)) { hero->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    // A tool button accepts its own mouse events, so they do not travel up to the hero; a click on
    // the labels does, which makes the whole card act as one target.
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
      AppRouter::instance().pushLocation(QStringLiteral("/supplier/") + id_ + QStringLiteral("/details"));
    // The event is only observed and carries on to the widget as usual.
    return false;
  }

 private:
  QString id_;
};

constexpr int kLensWidth = 60, kLensHeight = 44, kLensGap = 8;

// Room under the chips for the chosen one's shadow (its drop and its blur).
int lensShadowRoom() { return FilterChip::style().shadowY + FilterChip::style().shadowBlur; }

// The lens bar: one row of chips that scrolls sideways when the page is narrower than
// the row. The bar is the chips' height and their shadow's room, plus the scroll bar's
// while one is needed.
class LensStrip : public QScrollArea {
 public:
  explicit LensStrip(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("supLenses"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The width is ignored so that a long row of chips cannot widen the page. The height is set by
    // fit alone, which also runs here once before there are chips.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    fit();
  }
  // Puts the chips in, in order; the old ones are deleted later.
  void setChips(const QList<FilterChip*>& chips) {
    // A fresh row is built for each new set of chips, so nothing of the old layout has to be
    // undone.
    auto* row = new QWidget;
    row->setAutoFillBackground(false);
    auto* l = new QHBoxLayout(row);
    // The bottom margin keeps the chosen chip's shadow from being cut off at the edge of the
    // viewport.
    l->setContentsMargins(0, 0, 0, lensShadowRoom());
    l->setSpacing(kLensGap);
    for (FilterChip* c : chips) {
      // Never narrower than the label: the row scrolls instead of cutting it. A short
      // word stands in the middle of the wider chip.
      c->setMinimumSize(c->sizeHint().expandedTo(QSize(kLensWidth, kLensHeight)));
      c->setContentCentred(true);
      l->addWidget(c);
    }
    // Takes up the spare width, so that a few chips stay together at the start of the row.
    l->addStretch(1);
    // setWidget would delete the previous row at once. Taking it out first and deleting it later
    // keeps a chip alive while its own click is still being handled.
    if (QWidget* old = takeWidget()) old->deleteLater();
    setWidget(row);
    fit();
  }
  QList<FilterChip*> chips() const { return widget() ? widget()->findChildren<FilterChip*>(Qt::FindDirectChildrenOnly) : QList<FilterChip*>{}; }
  // Scrolls the row so that the chip is whole in view.
  void reveal(FilterChip* chip) {
    if (!chip || !widget()) return;
    // Freshly added chips have no position until the layout has run, and scrolling to one before
    // that would aim at the wrong place.
    widget()->layout()->activate();
    ensureWidgetVisible(chip, kLensGap * 2, 0);
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QScrollArea::resizeEvent(e);
    // A new width can make the scroll bar appear or vanish, and the height depends on it.
    fit();
  }

 private:
  // Takes 44 for the chips plus the shadow's room, and adds the scroll bar's height only when the
  // row is wider than the strip. Without that addition the bar would cover the lower part of the
  // chips.
  void fit() {
    const int content = widget() ? widget()->sizeHint().width() : 0;
    const int h = kLensHeight + lensShadowRoom() + (content > width() ? horizontalScrollBar()->sizeHint().height() : 0);
    // Touches the height only when it differs, so the resize event this causes finds nothing left
    // to do and the exchange ends.
    if (height() != h || minimumHeight() != h) setFixedHeight(h);
  }
};
}  // namespace

// The colours are written into the style sheet at creation, so a change of theme needs a new
// button; renderButtons sees to that by having the brightness in its key. With its width ignored,
// the button takes whatever share of the row the layout gives it.
QPushButton* supplierFaceButton(const QString& icon, const QString& label, std::function<void()> onTap, QWidget* parent) {
  auto* b = new QPushButton(label, parent);
  b->setCursor(Qt::PointingHandCursor);
  b->setMinimumHeight(46);
  b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  b->setIcon(supIcon(icon, 18, sky().accent));
  b->setIconSize(QSize(18, 18));
  b->setFont(walletFont(13, 600));
  b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 12px; padding: 0 12px; }")
                       .arg(sky().card.name(), sky().ink.name(), sky().line.name()));
  // The button is also the context of the connection, so the handler goes away with it.
  QObject::connect(b, &QPushButton::clicked, b, [onTap = std::move(onTap)] { onTap(); });
  return b;
}

// ---- Balance card ------------------------------------------------------------------------

SupplierBalanceCard::SupplierBalanceCard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("supBalanceCard"));
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Lets the layout ask heightForWidth, whose answer grows with the number of notes.
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
}

void SupplierBalanceCard::setValues(const SupplierTotals& totals, qint64 openingPaisa, qint64 correctionsPaisa, const QString& currency) {
  totals_ = totals;
  opening_ = openingPaisa;
  corr_ = correctionsPaisa;
  currency_ = currency;
  // The values decide how many notes there are and with that the card's height, so a repaint alone
  // would not be enough.
  updateGeometry();
  update();
}

// The labels do not affect the height, hence only a repaint. An empty one falls back to the
// standard wording when the card is painted.
void SupplierBalanceCard::setStatLabels(QString bought, QString paid) {
  bought_ = std::move(bought);
  paid_ = std::move(paid);
  update();
}

void SupplierBalanceCard::setLoading(bool loading) {
  if (loading_ == loading) return;
  loading_ = loading;
  updateGeometry();
  update();
}

// Owed and advance are netted into one figure without a sign: 1000 owed against 2500 in advance
// shows 1500, and signWord adds that it is an advance.
QString SupplierBalanceCard::amountText() const {
  if (loading_) return QStringLiteral("\u2014");
  return formatPaisa(std::llabs(totals_.owedPaisa - totals_.advancePaisa), currency_);
}

// Empty while loading, so that the dash is not followed by a word such as "Settled" that nothing
// supports yet.
QString SupplierBalanceCard::signWord() const {
  if (loading_) return {};
  const Strings& s = currentStrings();
  const qint64 net = totals_.owedPaisa - totals_.advancePaisa;
  return net > 0 ? s[Txt::toPay] : net < 0 ? s[Txt::advanceWord] : keyedText(s, "loanSettled", "Settled");
}

// Worked out afresh on each call, so heightForWidth and paintEvent see the same notes for the same
// values.
QList<SupplierBalanceNote> SupplierBalanceCard::notes() const { return supplierBalanceNotes(currentStrings(), opening_, corr_, currency_); }

// Comes to 147 plus 38 for each note, so 223 with two. paintEvent moves down by 14, 22, 46, 8 and
// 44, which is 134, before the first note and by 38 after each, leaving about 13 at the bottom. A
// step changed there has to be changed here too, or the last note is cut off.
int SupplierBalanceCard::heightForWidth(int) const { return 16 + 20 + 40 + 17 + 40 + int(notes().size()) * 38 + 14; }

void SupplierBalanceCard::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  const Strings& s = currentStrings();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Zero while loading gives the card its neutral colours until real totals are in.
  const qint64 net = loading_ ? 0 : totals_.owedPaisa - totals_.advancePaisa;
  const QColor colour = net > 0 ? money().negative : net < 0 ? money().positive : t.muted;
  // Half a pixel inwards, so that the one-pixel border lies on whole pixels and is not halved by
  // the widget's edge.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  path.addRoundedRect(r, 16, 16);
  QColor fill = t.card;
  // The tint is twice as strong on a dark theme, 16 against 8 percent; a settled balance keeps the
  // plain card colour.
  if (net != 0) fill = lerpColor(t.card, colour, t.brightness == Brightness::dark ? 0.16 : 0.08);
  p.fillPath(path, fill);
  p.setPen(QPen(net != 0 ? detailTint(colour, 0.3) : t.line, 1));
  p.drawPath(path);
  const qreal x = r.left() + 16, w = r.width() - 32;
  qreal y = r.top() + 14;
  p.setPen(t.muted);
  p.setFont(walletFont(12.5, 600));
  p.drawText(QRectF(x, y, w, 20), Qt::AlignLeft | Qt::AlignVCenter, s[Txt::stillToPay] + QLatin1Char(' ') + s[Txt::tillToday]);
  y += 22;
  const QString amount = amountText();
  const QString word = signWord();
  qreal size = 26;
  p.setFont(walletFont(14, 700));
  // The word's width is measured first and includes its gap of 10, because the amount may only use
  // what is left beside it.
  const int wordW = p.fontMetrics().horizontalAdvance(word) + 10;
  // Tries 26, 25 and so on until the amount fits beside the word. At 14 the loop ends without
  // measuring, so that size is used however long the figure is.
  for (; size > 14; size -= 1) {
    p.setFont(walletFont(size, 800));
    if (p.fontMetrics().horizontalAdvance(amount) <= w - wordW) break;
  }
  p.setPen(colour);
  // Set once more because a loop that ran to its end leaves the painter at 15 while `size` is
  // already 14.
  p.setFont(walletFont(size, 800));
  const int amountW = p.fontMetrics().horizontalAdvance(amount);
  p.drawText(QRectF(x, y, amountW + 2, 38), Qt::AlignLeft | Qt::AlignVCenter, amount);
  p.setFont(walletFont(14, 700));
  p.drawText(QRectF(x + amountW + 10, y, wordW, 38), Qt::AlignLeft | Qt::AlignVCenter, word);
  y += 46;
  p.setPen(QPen(t.line, 1));
  p.drawLine(QPointF(x, y), QPointF(x + w, y));
  y += 8;
  // Two columns as a rule. A third joins only when goods were returned, and the width is then
  // shared by three, which is why the figures below may have to shrink.
  QList<std::pair<QString, qint64>> stats{{bought_.isEmpty() ? s[Txt::totalPurchased] : bought_, totals_.purchasedPaisa},
                                          {paid_.isEmpty() ? s[Txt::spTotalPaid] : paid_, totals_.paidPaisa}};
  if (!loading_ && totals_.returnedPaisa > 0) stats.append({s[Txt::totalReturned], totals_.returnedPaisa});
  const qreal colW = w / stats.size();
  for (int i = 0; i < stats.size(); ++i) {
    const QRectF cell(x + i * colW, y, colW - 6, 40);
    p.setPen(t.muted);
    p.setFont(walletFont(11.5, 500));
    p.drawText(QRectF(cell.left(), cell.top(), cell.width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(stats[i].first, Qt::ElideRight, int(cell.width())));
    // The figure shrinks to fit its share of the row.
    const QString figure = loading_ ? QStringLiteral("\u2014") : formatPaisa(stats[i].second, currency_);
    // Starts at 15 and goes down by halves. It stops at 8 even if the figure is still too wide,
    // since anything smaller would be unreadable.
    qreal size = 15;
    while (size > 8 && QFontMetricsF(walletFont(size, 700)).horizontalAdvance(figure) > cell.width()) size -= 0.5;
    p.setPen(t.ink);
    p.setFont(walletFont(size, 700));
    p.drawText(QRectF(cell.left(), cell.top() + 17, cell.width(), 22), Qt::AlignLeft | Qt::AlignVCenter, figure);
  }
  y += 44;
  for (const SupplierBalanceNote& n : notes()) {
    IconRegistry::paint(&p, QRectF(x, y + 2, 16, 16), n.icon, 15, correctionInk());
    // Two lines at most; a longer note ends in an ellipsis.
    AutoTextItem note(controls::labelContent(n.text, walletFont(12, 500), t.muted, 2));
    note.setSurrounding(walletFont(12, 500), layoutDirection());
    // The 22 are the icon's 16 and a gap of 6; the text is drawn at the same offset below.
    note.layout(w - 22);
    note.draw(&p, QPointF(x + 22, y), t.muted);
    // The same 38 that heightForWidth reserves for each note, whether it fills one line or two.
    y += 38;
  }
}

// ---- Timeline rows -----------------------------------------------------------------------

SupplierTimelineDelegate::SupplierTimelineDelegate(const WatchedListModel<SupplierTimelineRow>* model, const QString* focusKey,
                                                   QObject* parent)
    : QStyledItemDelegate(parent), model_(model), focusKey_(focusKey) {}

// A constant height lets rebuildRows work out the list's full height and a card's position by
// multiplication.
QSize SupplierTimelineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return {option.rect.width(), kRowHeight};
}

// Takes the whole row from the model by its number instead of asking for data roles, which this
// model answers with empty values.
void SupplierTimelineDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const SkyTokens& tk = sky();
  const SupplierTimelineRow& row = model_->rowAt(index.row());
  const SupplierCardTexts& t = row.texts;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  // The 8 taken off at the bottom are the gap between two cards; it is part of the row's height,
  // so the list needs no spacing of its own.
  const QRectF card = QRectF(option.rect.adjusted(0, 0, 0, -8)).adjusted(0.5, 0.5, -0.5, -0.5);
  // Only a row that reacts to a tap lights up under the pointer.
  const bool hover = row.tappable && (option.state & QStyle::State_MouseOver);
  const QColor ink = toneInk(t.tone);
  QPainterPath path;
  path.addRoundedRect(card, 14, 14);
  p->fillPath(path, t.start ? lerpColor(tk.card, correctionInk(), 0.08) : hover ? tk.selected : tk.card);
  // The key is read through a pointer into the screen, so a card marked later shows on the next
  // paint without telling the delegate.
  const bool focused = focusKey_ && !focusKey_->isEmpty() && row.card.key == *focusKey_;
  // The mark of a linked record goes before the starting balance's border, which goes before the
  // plain line.
  p->setPen(QPen(focused ? tk.accent : t.start ? correctionInk() : tk.line, focused ? 2 : t.start ? 1.3 : 1));
  p->drawPath(path);
  const QRectF in = card.adjusted(14, 10, -14, -10);
  IconRegistry::paint(p, QRectF(in.left(), in.center().y() - 10, 20, 20), t.icon, 20, t.tone == 0 ? tk.muted : ink);
  // The amount is measured and drawn first because the title and subtitle get only the width it
  // leaves. With no amount this stays 0 and they reach to the edge.
  int endW = 0;
  if (!t.amount.isEmpty()) {
    p->setFont(walletFont(15, 800));
    endW = p->fontMetrics().horizontalAdvance(t.amount) + 4;
    p->setPen(ink);
    p->drawText(QRectF(in.right() - endW, in.top(), endW, in.height()), Qt::AlignRight | Qt::AlignVCenter, t.amount);
  }
  const qreal x = in.left() + 32;
  // At least 40, so that a long amount in a narrow window never leaves a negative width for the
  // text.
  const qreal w = std::max<qreal>(40, in.right() - endW - 10 - x);
  p->setPen(tk.ink);
  p->setFont(walletFont(14.5, t.start ? 800 : 700));
  p->drawText(QRectF(x, in.top(), w, 22), Qt::AlignLeft | Qt::AlignVCenter, p->fontMetrics().elidedText(t.title, Qt::ElideRight, int(w)));
  p->setPen(tk.muted);
  p->setFont(walletFont(11.5, 500));
  // Two lines at most; what does not fit ends in an ellipsis.
  const QFontMetrics fm = p->fontMetrics();
  QString sub = t.subtitle;
  const QRect box(0, 0, int(w), 1000);
  while (sub.size() > 1 && fm.boundingRect(box, Qt::TextWordWrap, sub).height() > 2 * fm.lineSpacing())
    sub = sub.left(sub.size() - std::max<qsizetype>(1, sub.size() / 10)).trimmed() + QChar(0x2026);
  p->drawText(QRectF(x, in.top() + 23, w, 2 * fm.lineSpacing() + 2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, sub);
  p->restore();
}

// ---- Screen ------------------------------------------------------------------------------

SupplierDetailScreen::SupplierDetailScreen(ProviderContainer& container, QString partyId, std::optional<QString> pay, QWidget* parent)
    : Screen(parent), container_(&container), partyId_(std::move(partyId)), pay_(std::move(pay)) {
  setObjectName(QStringLiteral("SupplierDetailScreen"));
  // A blank link target counts as none; otherwise rebuildRows would go on looking for a record
  // with an empty id.
  if (pay_ && pay_->trimmed().isEmpty()) pay_.reset();
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  QToolButton* more = bar_->addAction(QStringLiteral("supMore"), QStringLiteral("round/more_vert"), QString());
  connect(more, &QToolButton::clicked, this, [this] {
    // The party and the right are looked up at the moment of the click, so the menu opens with the
    // latest row and not at all for a supplier in the trash.
    if (container_ && party_ && !party_->deletedAt()) openSupplierMenu(this, *container_, *party_, perm("manage_suppliers"));
  });

  column_ = new QWidget;
  column_->setMaximumWidth(kDetailWidth);
  auto* cl = new QVBoxLayout(column_);
  cl->setContentsMargins(16, 8, 16, 24);
  cl->setSpacing(12);

  hero_ = new QWidget(column_);
  hero_->setObjectName(QStringLiteral("supHeroDetails"));
  hero_->setCursor(Qt::PointingHandCursor);
  // A plain QWidget does not paint a style sheet's background unless this is set, and renderHero
  // gives the card its look through one.
  hero_->setAttribute(Qt::WA_StyledBackground);
  new HeroTap(hero_, partyId_);
  heroRow_ = new QHBoxLayout(hero_);
  heroRow_->setContentsMargins(14, 12, 10, 12);
  heroRow_->setSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  heroName_ = new QLabel(hero_);
  heroName_->setObjectName(QStringLiteral("supHeroName"));
  heroShop_ = new QLabel(hero_);
  heroPhone_ = new QLabel(hero_);
  heroPhone_->setObjectName(QStringLiteral("supHeroPhone"));
  for (QLabel* l : {heroName_, heroShop_, heroPhone_}) {
    // Names and numbers are user text; as plain text, anything resembling markup is shown
    // literally.
    l->setTextFormat(Qt::PlainText);
    // Long names give way to the narrow window instead of widening the page.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(l);
  }
  heroRow_->addLayout(texts, 1);
  whatsApp_ = new QToolButton(hero_);
  whatsApp_->setObjectName(QStringLiteral("supWhatsApp"));
  call_ = new QToolButton(hero_);
  call_->setObjectName(QStringLiteral("supCall"));
  for (QToolButton* b : {whatsApp_, call_}) {
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    heroRow_->addWidget(b);
  }
  connect(whatsApp_, &QToolButton::clicked, this, [this] {
    // The supplier's own WhatsApp number comes first, then his first phone. renderHero shows the
    // button under the same condition, and the two have to stay in step.
    QString number = party_ ? party_->whatsapp().value_or(QString()).trimmed() : QString();
    if (number.isEmpty() && !phones_.isEmpty()) number = phones_.first().phone();
    if (!number.isEmpty()) spawn(openWhatsApp(number), this, QStringLiteral("supplier whatsapp"));
  });
  connect(call_, &QToolButton::clicked, this, [this] {
    if (!phones_.isEmpty()) spawn(dialPhone(phones_.first().phone()), this, QStringLiteral("supplier call"));
  });
  auto* chevron = new QLabel(hero_);
  chevron->setObjectName(QStringLiteral("supHeroChevron"));
  heroRow_->addWidget(chevron);

  balance_ = new SupplierBalanceCard(column_);
  buttons_ = new QWidget(column_);
  // The empty layout must exist from the start, because fillSupplierButtons casts the holder's
  // layout without testing it.
  new QVBoxLayout(buttons_);
  buttons_->layout()->setContentsMargins(0, 0, 0, 0);
  buttons_->layout()->setSpacing(8);
  lenses_ = new LensStrip(column_);

  list_ = newPaintedList(column_, true, true);
  list_->setObjectName(QStringLiteral("supTimeline"));
  // The list is always made as tall as all its rows, so the page scrolls and the list itself never
  // has to.
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The key tells the model which row is which across updates. The second function returns nothing
  // because the delegate draws from the row itself.
  rows_ = new WatchedListModel<SupplierTimelineRow>(nullptr, [](const SupplierTimelineRow& r) { return r.card.key; },
                                                    [](const SupplierTimelineRow&, int) { return QVariant(); }, this);
  list_->setModel(rows_);
  list_->setItemDelegate(new SupplierTimelineDelegate(rows_, &focusKey_, list_));
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
    if (i.isValid()) tapRow(i.row());
  });
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  new StockLongPress(list_);
  connect(list_, &QListView::customContextMenuRequested, this, [this](const QPoint& pos) {
    const QModelIndex i = list_->indexAt(pos);
    // A press beside the rows gives an invalid index and opens nothing.
    if (i.isValid()) openRowMenu(i.row());
  });
  empty_ = new QLabel(column_);
  empty_->setObjectName(QStringLiteral("supTimelineEmpty"));
  empty_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  empty_->setContentsMargins(0, 24, 0, 0);

  cl->addWidget(hero_);
  cl->addWidget(balance_);
  cl->addWidget(buttons_);
  cl->addWidget(lenses_);
  cl->addWidget(list_);
  cl->addWidget(empty_);
  cl->addStretch(1);

  scroll_ = centredScroll(this, column_, QStringLiteral("supScroll"));

  // Shares the space below the bar with the scroll area; render shows exactly one of the two.
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("supMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(scroll_, 1);
  l->addWidget(message_, 1);

  partyWatch_ = Phase1Queries(container.read(dbProvider)).watchParty(partyId_);
  partyWatch_->listen(this, [this](const std::optional<db::Party>& p) {
    party_ = p;
    // Tells "not read yet" from "read and not found": render keeps the message blank for the first
    // and says so for the second.
    partyRead_ = true;
    // The numbers are read once per version of the party row.
    const QString key = p ? p->id() + QLatin1Char(':') + QString::number(p->updatedAt().toMSecsSinceEpoch()) : QString();
    // A missing party gives an empty key, which differs from the one last stored and so clears the
    // phones of a row that has gone.
    if (key != phonesKey_ && container_) {
      phonesKey_ = key;
      phones_ = p ? Phase1Queries(container_->read(dbProvider)).phonesOfParty(p->id()) : QList<db::PartyPhone>{};
    }
    scheduleRender();
  });
  container.listen(stringsProvider, this, [this](AppStrings&) {
    // The rows hold finished, translated text, so a new language needs them built again and not
    // just painted.
    rebuildRows();
    scheduleRender();
  });
  // The watches come first, since a changed business empties data_ and the rows must not be built
  // from the old one. The parameter is generic because the three providers deliver different
  // types.
  const auto again = [this](auto&) {
    rebuildWatches();
    rebuildRows();
    scheduleRender();
  };
  container.listen(myMembershipProvider, this, again);
  container.listen(activeBusinessIdProvider, this, again);
  container.listen(suppliersEnabledProvider, this, again);
  // The shop's row: a currency changed elsewhere shows on every amount at once.
  container.listen(activeBusinessProvider, this, [this](auto&) {
    rebuildRows();
    scheduleRender();
  });
  rebuildWatches();
  scheduleRender();
}

SupplierDetailScreen::~SupplierDetailScreen() = default;

bool SupplierDetailScreen::perm(const char* key) const {
  // Without a container every right counts as refused.
  return container_ && container_->read(hasPermProvider(QString::fromLatin1(key)));
}

void SupplierDetailScreen::rebuildWatches() {
  if (!container_) return;
  const QString biz = container_->read(activeBusinessIdProvider).value().value_or(QString());
  // Another business makes the stored data wrong at once. It is dropped together with its watch,
  // so the old shop's figures do not stay visible until the new ones arrive.
  if (biz != lastBiz_) {
    lastBiz_ = biz;
    data_.reset();
    pageWatch_.reset();
  }
  // Without access no query is left running; render shows the refusal in place of the page.
  if (!suppliersAllowed(*container_)) {
    pageWatch_.reset();
    return;
  }
  // A watch that still fits is kept. Permissions are applied in rebuildRows, so a change of rights
  // needs no new query.
  if (pageWatch_) return;
  // The listener is tied to this object, so replacing it keeps a late result of the previous watch
  // from being stored as the current data.
  if (pageScope_) pageScope_->deleteLater();
  pageScope_ = new QObject(this);
  // The query runs in the background on the connection it is given, so it captures copies of both
  // ids and never touches the screen.
  pageWatch_ = container_->read(dbProvider).watchInBackground<SupplierPageData>(
      [biz, id = partyId_](sqlite::Connection& c) { return readSupplierPage(c, biz, id); });
  pageWatch_->listen(pageScope_, [this](const SupplierPageData& d) {
    data_ = d;
    rebuildRows();
    scheduleRender();
  });
}

void SupplierDetailScreen::setLens(const QString& lens) {
  // Pressing the chosen lens again does nothing, which saves a rebuild of the whole list.
  if (lens == lens_) return;
  lens_ = lens;
  rebuildRows();
  scheduleRender();
}

// Joins data, lens and rights into the list's rows. It reads data_, lens_ and lastBiz_, so
// whatever changes one of them has to call it before the next render.
void SupplierDetailScreen::rebuildRows() {
  if (!container_ || !data_) {
    rows_->setRows({});
    return;
  }
  const Strings& s = *container_->read(stringsProvider);
  const bool balances = perm("view_supplier_balances");
  // The cards index this filtered list, and tapRow filters again in the same way to find the entry
  // behind a card.
  const QList<SupplierEntry> entries = entriesOfLens(data_->entries, lens_);
  const qint64 opening = balances && data_->account ? data_->account->openingOwedPaisa() : 0;
  // Corrections belong to no lens, so they appear only under "all", and only for a member who may
  // see balances. An empty list also makes their sum 0 below.
  const QList<db::SupplierCorrection> corrections = lens_ == u"all" && balances ? data_->corrections : QList<db::SupplierCorrection>{};
  const qint64 corr = correctionsSum(corrections);
  // The two differ exactly when the starting balance is not zero: 5000 stored with corrections of
  // 5000 means a start of 0 and no card. Without the right to balances both are 0, so the card is
  // left out then too.
  const bool showOpening = lens_ == u"all" && opening != corr;
  const std::optional<QDateTime> asOf = data_->account ? data_->account->openingAsOf() : std::nullopt;
  SupplierCardContext ctx;
  ctx.currency = walletCurrencyOf(container_->read(dbProvider), lastBiz_.isEmpty() ? std::nullopt : std::optional<QString>(lastBiz_));
  ctx.showBalances = balances;
  ctx.startPaisa = opening - corr;
  ctx.openingAsOf = asOf;
  const bool record = perm("record_purchase"), pay = perm("pay_suppliers"), manage = perm("manage_suppliers");
  QList<SupplierTimelineRow> rows;
  for (const SupplierTimelineCard& c : placeSupplierTimeline(entries, corrections, showOpening, asOf)) {
    SupplierTimelineRow r{c, supplierCardTexts(s, c, entries, corrections, ctx), false};
    // Whether a card reacts to a tap depends on the right its target needs. A correction needs no
    // further test, since it is listed only for members who see balances.
    switch (c.kind) {
      case SupplierTimelineCard::Kind::bill: r.tappable = record; break;
      case SupplierTimelineCard::Kind::payment: r.tappable = pay; break;
      case SupplierTimelineCard::Kind::correction: r.tappable = true; break;
      case SupplierTimelineCard::Kind::opening: r.tappable = manage; break;
    }
    rows.append(r);
  }
  // The record a link points at, once per page: its card is marked and scrolled to. The
  // mark stays; the scroll is not replayed when the timeline changes later.
  bool land = false;
  // While the record is not among the rows, for instance before it has synced, nothing is armed
  // and the next rebuild looks again.
  if (pay_ && !focusArmed_) {
    for (const SupplierTimelineRow& r : rows) {
      // The kind is tested first because only bills and payments index the entries; the starting
      // balance has index -1.
      if ((r.card.kind == SupplierTimelineCard::Kind::bill || r.card.kind == SupplierTimelineCard::Kind::payment) &&
          entries[r.card.index].answersFor(*pay_)) {
        focusArmed_ = true;
        focusKey_ = r.card.key;
        land = true;
        break;
      }
    }
  }
  rows_->setRows(rows);
  // Full height for all rows, since the page around the list does the scrolling.
  list_->setFixedHeight(int(rows.size()) * SupplierTimelineDelegate::kRowHeight);
  list_->doItemsLayout();
  if (land) {
    for (int i = 0; i < rows.size(); ++i) {
      if (rows[i].card.key != focusKey_) continue;
      QPointer<SupplierDetailScreen> self(this);
      const int y = i * SupplierTimelineDelegate::kRowHeight;
      // The step reschedules itself and so needs a handle to itself. It holds a weak one, because
      // a strong one would form a cycle and never be freed; the queued calls keep it alive in the
      // meantime.
      auto step = std::make_shared<std::function<void(int)>>();
      *step = [self, y, weak = std::weak_ptr<std::function<void(int)>>(step)](int tries) {
        if (!self) return;
        QScrollBar* bar = self->scroll_->verticalScrollBar();
        // The row's offset is turned into the scrolled page's coordinates, which include
        // everything above the list.
        const int at = self->list_->mapTo(self->scroll_->widget(), QPoint(0, y)).y();
        // Until the page is laid out its scroll range is still empty: ask again shortly.
        if (tries > 0 && at + SupplierTimelineDelegate::kRowHeight > self->scroll_->viewport()->height() && bar->maximum() == 0) {
          // At most 20 repeats, 30 ms apart, so about 0.6 seconds; after that it scrolls with
          // whatever range there is.
          if (auto again = weak.lock()) QTimer::singleShot(30, self, [again, tries] { (*again)(tries - 1); });
          return;
        }
        // The vertical margin of 160 keeps the card off the edge, so its neighbours are visible
        // too.
        self->scroll_->ensureVisible(0, at, 0, 160);
      };
      // Queued, so the first attempt runs only after this rebuild has returned to the event loop.
      QMetaObject::invokeMethod(this, [step] { (*step)(20); }, Qt::QueuedConnection);
      break;
    }
  }
}

void SupplierDetailScreen::tapRow(int row) {
  if (!container_ || row < 0 || row >= rows_->rowCount() || !data_) return;
  const SupplierTimelineRow& r = rows_->rowAt(row);
  if (!r.tappable) return;
  // Filtered with the current lens just as in rebuildRows. The indexes match because the rows are
  // rebuilt each time the data or the lens changes.
  const QList<SupplierEntry> entries = entriesOfLens(data_->entries, lens_);
  switch (r.card.kind) {
    case SupplierTimelineCard::Kind::bill:
      // Returns come this way too, since they are stored as purchases of another kind.
      openPurchaseView(entries[r.card.index].purchase->id(), partyId_);
      break;
    case SupplierTimelineCard::Kind::payment:
      AppRouter::instance().pushLocation(QStringLiteral("/supplier/") + partyId_ + QStringLiteral("/payment/") +
                                         entries[r.card.index].payment->id());
      break;
    case SupplierTimelineCard::Kind::correction:
      // The unfiltered list is right here: correction cards exist only when rebuildRows used
      // exactly that list.
      openCorrectionMenu(data_->corrections[r.card.index]);
      break;
    case SupplierTimelineCard::Kind::opening:
      openOpeningMenu();
      break;
  }
}

// Expects party_ to be set; render returns before this call when there is no live party.
void SupplierDetailScreen::renderHero(const Strings& s) {
  const SkyTokens& t = sky();
  hero_->setStyleSheet(QStringLiteral("#supHeroDetails { background: %1; border: 1px solid %2; border-radius: 16px; }")
                           .arg(t.card.name(), t.line.name()));
  const QString avatarKey = party_->name() + QLatin1Char('|') + party_->photoUrl().value_or(QString());
  // The avatar is replaced only when the name or the photo changes, so an ordinary render does not
  // create it anew and make it flicker.
  if (avatarKey != avatarKey_) {
    avatarKey_ = avatarKey;
    if (heroAvatar_) heroAvatar_->deleteLater();
    heroAvatar_ = new AvatarCircle(party_->name(), 24, party_->photoUrl(), hero_);
    heroRow_->insertWidget(0, heroAvatar_);
  }
  heroName_->setText(party_->name());
  setInk(heroName_, t.ink, 16, 800);
  const QString shop = party_->shopName().value_or(QString()).trimmed();
  heroShop_->setVisible(!shop.isEmpty());
  heroShop_->setText(shop);
  setInk(heroShop_, t.muted, 13, 500);
  const QString phone = phones_.isEmpty() ? QString() : phones_.first().phone();
  heroPhone_->setVisible(!phone.isEmpty());
  heroPhone_->setText(phone);
  setInk(heroPhone_, t.ink, 13.5, 700);
  // Any phone number is enough, because the click falls back to the first one when no WhatsApp
  // number is stored.
  const bool wa = !party_->whatsapp().value_or(QString()).trimmed().isEmpty() || !phone.isEmpty();
  whatsApp_->setVisible(wa);
  whatsApp_->setText(QStringLiteral("WhatsApp"));
  whatsApp_->setIcon(supIcon(QStringLiteral("round/chat"), 20, money().positive));
  call_->setVisible(!phone.isEmpty());
  call_->setText(s[Txt::call]);
  call_->setIcon(supIcon(QStringLiteral("round/phone"), 20, t.accent));
  // Narrow windows keep the room for the name: the two buttons show their icons only.
  const bool narrow = width() < 600;
  for (QToolButton* b : {whatsApp_, call_}) {
    b->setFont(walletFont(11, 600));
    b->setToolButtonStyle(narrow ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
    b->setToolTip(b->text());
    b->setIconSize(QSize(narrow ? 22 : 20, narrow ? 22 : 20));
  }
  // The width is the one from the last layout, which may still be tiny on the first render, hence
  // the floor of 60. resizeEvent schedules another render, so the cut is worked out again for the
  // new width.
  const int room = std::max(60, heroName_->width());
  // Elided with the label's own metrics, so the font set by setInk above has to be in place first.
  heroName_->setText(heroName_->fontMetrics().elidedText(party_->name(), Qt::ElideRight, room));
  heroShop_->setText(heroShop_->fontMetrics().elidedText(shop, Qt::ElideRight, room));
  if (auto* chevron = hero_->findChild<QLabel*>(QStringLiteral("supHeroChevron")))
    chevron->setPixmap(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 22, t.muted, devicePixelRatioF()));
}

// An empty route means no button, so the caller expresses rights by leaving routes out. Two rows
// are possible, and a row with neither of its buttons is not created.
void fillSupplierButtons(QWidget* holder, const Strings& s, const SupplierButtonRoutes& r) {
  auto* l = static_cast<QVBoxLayout*>(holder->layout());
  // takeAt hands over the layout item, which must be deleted here. The widget is deleted later, as
  // it may be the very button whose click led to this call.
  while (QLayoutItem* item = l->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  // Copies the location into the handler, so the routes passed in need not outlive this call.
  const auto push = [](QString loc) { return [loc] { AppRouter::instance().pushLocation(loc); }; };
  if (!r.purchase.isEmpty() || !r.pay.isEmpty()) {
    auto* row = new QWidget(holder);
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(8);
    const auto fat = [&](const QString& name, const QString& icon, const QString& label, const QColor& fill, const QString& loc) {
      auto* b = new QPushButton(label, row);
      b->setObjectName(name);
      b->setCursor(Qt::PointingHandCursor);
      b->setMinimumHeight(52);
      b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
      b->setFont(walletFont(15, 800));
      b->setIcon(supIcon(icon, 20, Qt::white));
      b->setIconSize(QSize(20, 20));
      b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 14px; }").arg(fill.name()));
      QObject::connect(b, &QPushButton::clicked, b, push(loc));
      // Equal stretch and an ignored width give two buttons half the row each and a single one all
      // of it.
      rl->addWidget(b, 1);
    };
    if (!r.purchase.isEmpty()) fat(QStringLiteral("supPurchase"), QStringLiteral("outlined/shopping_cart"), s[Txt::purchase], sky().accent, r.purchase);
    if (!r.pay.isEmpty()) fat(QStringLiteral("supPay"), QStringLiteral("outlined/payments"), s[Txt::pay], money().negative, r.pay);
    l->addWidget(row);
  }
  if (!r.returns.isEmpty() || !r.receive.isEmpty()) {
    auto* row = new QWidget(holder);
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(8);
    if (!r.returns.isEmpty()) {
      auto* b = supplierFaceButton(QStringLiteral("round/undo"), s[Txt::spReturn], push(r.returns), row);
      b->setObjectName(QStringLiteral("supReturn"));
      rl->addWidget(b, 1);
    }
    if (!r.receive.isEmpty()) {
      auto* b = supplierFaceButton(QStringLiteral("round/south_west"), s[Txt::moneyCameBack], push(r.receive), row);
      b->setObjectName(QStringLiteral("supReceive"));
      rl->addWidget(b, 1);
    }
    l->addWidget(row);
  }
  // With no button left the holder is hidden, so the column does not keep an empty gap for it.
  holder->setVisible(l->count() > 0);
}

void SupplierDetailScreen::renderButtons(const Strings& s) {
  const bool pay = perm("pay_suppliers"), record = perm("record_purchase"), returns = perm("supplier_returns");
  // The language in the key, not one of its words: two languages may share a word.
  const QString key =
      QStringLiteral("%1%2%3|%4|%5").arg(pay).arg(record).arg(returns).arg(appLanguageName(s.language())).arg(int(sky().brightness));
  // A member who may pay and record but not return has a key starting with "110|". While the key
  // stays the same the buttons are kept, so a render does not take away keyboard focus or a press
  // in progress.
  if (key == buttonsShown_) return;
  buttonsShown_ = key;
  const QString base = QStringLiteral("/supplier/") + partyId_;
  SupplierButtonRoutes r;
  if (record) r.purchase = QStringLiteral("/products/stock-in?supplier=") + partyId_;
  if (pay) r.pay = base + QStringLiteral("/pay");
  if (returns) r.returns = base + QStringLiteral("/return/new");
  // Taking money back needs the same right as paying, so the two buttons come and go together.
  if (pay) r.receive = base + QStringLiteral("/receive");
  fillSupplierButtons(buttons_, s, r);
}

void SupplierDetailScreen::renderLenses(const Strings& s) {
  const QStringList lenses = data_ ? supplierLenses(data_->entries) : QStringList{QStringLiteral("all")};
  // Two lenses would be "all" and a single kind, and both would show the same list.
  lenses_->setVisible(lenses.size() >= 3);
  const QString key = lenses.join(QLatin1Char(',')) + QLatin1Char('|') + lens_ + QLatin1Char('|') + appLanguageName(s.language()) +
                      QString::number(int(sky().brightness));
  if (key == lensesShown_) return;
  auto* strip = static_cast<LensStrip*>(lenses_);
  // Returns null when the current lens has no chip, for example after its last entry was deleted;
  // reveal accepts that.
  const auto chosen = [this](const QList<FilterChip*>& chips) {
    for (FilterChip* c : chips)
      if (c->objectName() == QStringLiteral("supLens-") + lens_) return c;
    return static_cast<FilterChip*>(nullptr);
  };
  // Only the current lens moved: the chips stay (and the keyboard on the one pressed).
  const QString same = key.section(QLatin1Char('|'), 0, 0) + key.section(QLatin1Char('|'), 2);
  // The key is lenses|current|language and brightness. Leaving out the middle part makes
  // "all,purchase,payment|all|x" and "all,purchase,payment|payment|x" equal, which means only the
  // selection moved. The first build has no earlier key and never counts as such.
  const bool inPlace = !lensesShown_.isEmpty() &&
                       lensesShown_.section(QLatin1Char('|'), 0, 0) + lensesShown_.section(QLatin1Char('|'), 2) == same;
  lensesShown_ = key;
  if (inPlace) {
    for (FilterChip* c : strip->chips()) c->setSelected(c->objectName() == QStringLiteral("supLens-") + lens_);
    strip->reveal(chosen(strip->chips()));
    return;
  }
  // The chips' handlers hold a weak pointer, as a chip's deferred deletion may come after the
  // screen has gone.
  QPointer<SupplierDetailScreen> self(this);
  QList<FilterChip*> chips;
  for (const QString& lens : lenses)
    chips << new FilterChip(supplierLensWord(s, lens), lens == lens_, [self, lens] {
      if (self) self->setLens(lens);
    }, {}, QStringLiteral("supLens-") + lens);
  strip->setChips(chips);
  QPointer<FilterChip> current = chosen(chips);
  // Put off until the event loop runs, when the strip has its real width. By then the chip may
  // have been replaced, so it is held weakly; the strip as context drops the call if it goes
  // first.
  QTimer::singleShot(0, strip, [strip, current] { strip->reveal(current); });
}

void SupplierDetailScreen::resizeEvent(QResizeEvent* e) {
  Screen::resizeEvent(e);
  // The narrow form of the hero's buttons and the cut of the names both depend on the width.
  scheduleRender();
}

// Copies the current state into the widgets and may run any number of times. It relies on
// rebuildRows having run after the last change, since it reads the row count but builds no rows.
void SupplierDetailScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  setInk(message_, t.muted, 15, 500);
  const bool ok = suppliersAllowed(*container_);
  const bool live = party_ && !party_->deletedAt();
  // The refusal outranks all else, so a member without access does not learn whether the supplier
  // exists. A party not read yet leaves the message blank, and one that is missing or in the trash
  // gives the no-results text.
  if (!ok || !live) {
    bar_->setTitle(ok ? QString() : s[Txt::suppliers]);
    scroll_->hide();
    message_->show();
    message_->setText(!ok ? s[Txt::noAccessToThis] : partyRead_ ? s[Txt::noResults] : QString());
    return;
  }
  message_->hide();
  scroll_->show();
  bar_->setTitle(party_->name());
  renderHero(s);
  const bool balances = perm("view_supplier_balances");
  // Hidden until the first data arrives, so the card does not show a settled balance that nobody
  // has read yet.
  balance_->setVisible(balances && data_.has_value());
  if (data_) {
    // Uses all corrections whatever the lens, unlike the rows, so the card's figures stay put
    // while the timeline is filtered.
    balance_->setValues(data_->totals, data_->account ? data_->account->openingOwedPaisa() : 0, correctionsSum(data_->corrections),
                        walletCurrencyOf(container_->read(dbProvider), lastBiz_.isEmpty() ? std::nullopt : std::optional<QString>(lastBiz_)));
  }
  renderButtons(s);
  renderLenses(s);
  const int n = rows_->rowCount();
  list_->setVisible(n > 0);
  empty_->setVisible(n == 0);
  setInk(empty_, t.muted, 14, 500);
  // Before the first read the text is empty, so the page does not claim there are no purchases. A
  // lens without entries gets the no-results text instead.
  empty_->setText(!data_ ? QString() : lens_ == u"all" ? s[Txt::noPurchaseYet] : s[Txt::noResults]);
  // The delegate takes its colours from the theme while painting, so a theme change needs this
  // repaint even though no row has changed.
  list_->viewport()->update();
}

void registerSupplierDetailScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("SupplierDetailScreen"), [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
    // The "pay" argument is optional and names the record to mark and scroll to; without it the
    // page opens at the top.
    return new SupplierDetailScreen(c, m.args.str(QStringLiteral("id")), m.args.optStr(QStringLiteral("pay")), parent);
  });
}

}  // namespace qirvane
