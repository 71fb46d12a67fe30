/*
 * Builds and paints the list rows for khatas and for parties, and gives them their mouse
 * behaviour. Data goes through two stages: a pure step turns an item, the query and the viewer's
 * permissions into a TileView, and paintTile draws that view and answers where its icons landed.
 * The widgets keep both the view and those rectangles: rebuild() renews the view when permissions,
 * language or palette change, painting renews the rectangles, and a mouse release is matched
 * against them. A subclass supplies only makeView() and has to call rebuild() once its own fields
 * are set.
 */
#include "features/common/kit/list_tiles.h"
#include "core/l10n/count_text.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "core/auth/permission_providers.h"
#include "core/format/khata_phone.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/responsive/master_detail_host.h"
#include "core/responsive/window_class.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/animation_speed.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/form_aids.h"

namespace qirvane {

namespace {

// The two permissions a tile's content depends on. Each tile listens to both, and reads them again
// on every rebuild().
const QString kTilesViewBalances = QStringLiteral("view_balances");
const QString kTilesViewContact = QStringLiteral("view_customer_contact");

// Only the field is lowered here, so `q` must already be in lower case. An empty `q` would match
// every field that is set; tileMatchedField returns before that can happen.
bool tilesContains(const std::optional<QString>& field, const QString& q) {
  return field && field->toLower().contains(q);
}

// A key that is absent and a key whose text is empty both give the fallback, so a blank
// translation never leaves a gap on the tile.
QString tilesKeyed(const Strings& s, const QString& key, const QString& fallback) {
  const auto& x = s.extraTexts();
  const auto it = x.constFind(key);
  return it == x.constEnd() || it->isEmpty() ? fallback : *it;
}

// `px` logical pixels, halves kept (16.5 is not drawn as 17).
QFont tilesFont(const QFont& base, qreal px, int weight) {
  // Points are 0.75 of a pixel at 96 dpi, so 16.5 px becomes 12.375 pt. The point size is used
  // because it takes fractions, while setPixelSize takes whole numbers only.
  QFont f = base;
  f.setPointSizeF(px * 0.75);
  f.setWeight(QFont::Weight(weight));
  return f;
}

// Draws a rounded pill of text in `color` on the same colour at 12%, scaled down to
// fit `maxWidth` (never wrapped); answers its width.
int tilesPaintPill(QPainter* p, const QRect& area, const QString& text, const QColor& color, const QFont& font, int y,
                   int height, qreal radius, const QColor& fill, const QString& icon = {}) {
  const int iconW = icon.isEmpty() ? 0 : 16;
  QFont f = font;
  QFontMetrics fm(f);
  // 14 is the text's side padding, 7 px at each end. An icon adds a fixed 16 px, which does not
  // shrink with the text.
  int w = fm.horizontalAdvance(text) + 14 + iconW;
  if (w > area.width() && w > 0) {
    // Only the part beside the icon is scaled, and the size is rounded down to a whole pixel. With
    // no icon, 150 px of room and a pill of 200 px, the scale is 0.75, so an 11 px font gives 8.25
    // and is set at 8 px. It never goes below 6 px.
    const qreal scale = qreal(area.width() - iconW) / (w - iconW);
    f.setPointSizeF(std::max<qreal>(6 * 0.75, std::floor(f.pointSizeF() / 0.75 * scale) * 0.75));
    fm = QFontMetrics(f);
    // The padding does not scale and the font has a lower limit, so the new width can still exceed
    // the room; the box is therefore capped at the area's width.
    w = std::min(area.width(), fm.horizontalAdvance(text) + 14 + iconW);
  }
  // QRect::right() is the last pixel inside, hence the + 1. For an area from 100 to 149 and a pill
  // 30 px wide, the box starts at 120 and ends at 149, flush with the area's end.
  const QRect box(area.right() - w + 1, y, w, height);
  p->setPen(Qt::NoPen);
  p->setBrush(fill);
  p->drawRoundedRect(box, radius, radius);
  if (iconW) IconRegistry::paint(p, QRectF(box.left() + 6, box.top(), 13, box.height()), icon, 13, color);
  p->setFont(f);
  p->setPen(color);
  p->drawText(box.adjusted(iconW, 0, 0, 0), Qt::AlignCenter, text);
  return w;
}

}  // namespace

// Tells why a row was found, as one icon and value: the first field that matches wins, in the
// order written. A match in the name or number is not reported, since the tile shows those
// already. The phone and WhatsApp numbers are considered only with canSeeContacts.
std::optional<TileMatch> tileMatchedField(const QString& query, const db::Party& party,
                                          const std::optional<QString>& matchedPhone, bool canSeeContacts,
                                          const std::optional<QString>& itemNote) {
  const QString q = query.trimmed().toLower();
  if (q.isEmpty()) return std::nullopt;
  // `matchedPhone` is taken as the match it was handed in as; it is not compared with the query
  // again.
  if (matchedPhone && !matchedPhone->isEmpty() && canSeeContacts) return TileMatch{QStringLiteral("round/phone"), *matchedPhone};
  if (canSeeContacts && tilesContains(party.whatsapp(), q)) return TileMatch{QStringLiteral("round/chat"), *party.whatsapp()};
  if (tilesContains(party.email(), q)) return TileMatch{QStringLiteral("round/email"), *party.email()};
  if (tilesContains(party.cnicNumber(), q)) return TileMatch{QStringLiteral("round/badge"), *party.cnicNumber()};
  if (tilesContains(party.profession(), q)) return TileMatch{QStringLiteral("round/work"), *party.profession()};
  if (tilesContains(party.address(), q)) return TileMatch{QStringLiteral("round/location_on"), *party.address()};
  if (tilesContains(itemNote, q)) return TileMatch{QStringLiteral("round/inventory_2"), *itemNote};
  return std::nullopt;
}

QString khataTileSubtitle(const KhataBoardItem& item) {
  QString out = QStringLiteral("#") + noLabel(item.khata);
  // A note that is missing or only spaces adds nothing, not even the separating dot.
  const QString note = item.itemNote.value_or(QString()).trimmed();
  if (!note.isEmpty()) out += QStringLiteral("  \u00B7  ") + note;
  return out;
}

QString partyTileSubtitle(const Strings& s, qint64 khataCount, const std::optional<QString>& khataLabels) {
  // "Khata" for one is the same word in every language.
  QString out = countText(khataCount, s[Txt::nKhatasOne], QStringLiteral("{n} ") + s[Txt::khatas].toLower());
  // The labels arrive in one string, separated by the control character 0x1F. Empty pieces are
  // dropped, so a missing string gives no labels and the subtitle is then the count alone.
  QStringList labels;
  for (const QString& raw : khataLabels.value_or(QString()).split(QChar(0x1F))) {
    const QString l = raw.trimmed();
    if (!l.isEmpty()) labels << l;
  }
  // Sorted by number and not as text, so 7 comes before 12. A label without a number counts as 0
  // and comes first; labels with equal numbers keep the order they came in.
  std::stable_sort(labels.begin(), labels.end(), [](const QString& a, const QString& b) {
    return parseKhataNoInput(a).number.value_or(0) < parseKhataNoInput(b).number.value_or(0);
  });
  if (labels.isEmpty()) return out;
  QStringList shown;
  // At most three labels are named and the rest are counted: 12, 3, 20, 7 and 15 read "#3 #7 #12
  // +2".
  for (int i = 0; i < std::min<qsizetype>(3, labels.size()); ++i) shown << QStringLiteral("#") + labels[i];
  out += QStringLiteral("  \u00B7  ") + shown.join(QLatin1Char(' '));
  if (labels.size() > 3) out += QStringLiteral(" +") + QString::number(labels.size() - 3);
  return out;
}

// One pill per tile, chosen by the first case that holds: recovered, sale, discount, then the due
// date. The first three are amounts of money and are passed over without canSeeBalances, so such a
// viewer still gets the due date, only without its amount.
KhataPill khataTilePill(const Strings& s, const KhataBoardItem& item, bool canSeeBalances, const QDateTime& now,
                        const QString& currency) {
  KhataPill pill;
  if (canSeeBalances && item.recoveredPaisa > 0) {
    pill.kind = KhataPill::recovered;
    pill.text = s[Txt::recovered] + QLatin1Char(' ') + formatPaisa(item.recoveredPaisa, currency);
    pill.detail = s[Txt::onTime] + QLatin1Char(' ') + formatPaisa(item.recoveredNormalPaisa, currency, false) +
                  QStringLiteral("  \u00B7  ") + s[Txt::advanceWord] + QLatin1Char(' ') +
                  formatPaisa(item.recoveredAdvancePaisa, currency, false);
    pill.color = money().positive;
    return pill;
  }
  if (canSeeBalances && item.salePaisa > 0) {
    pill.kind = KhataPill::sale;
    pill.text = s[Txt::saleWord] + QLatin1Char(' ') + formatPaisa(item.salePaisa, currency);
    pill.color = money().positive;
    return pill;
  }
  if (canSeeBalances && item.discountPaisa > 0) {
    pill.kind = KhataPill::discount;
    pill.text = tilesKeyed(s, QStringLiteral("kbDiscPill"), QStringLiteral("Discount")) + QLatin1Char(' ') +
                formatPaisa(item.discountPaisa, currency);
    pill.color = money().negative;
    return pill;
  }
  // No value means there is no due date to speak of; the pill is returned as constructed and
  // paintTile draws none.
  const std::optional<qint64> days = item.daysOverdue(now);
  if (!days) return pill;
  pill.kind = KhataPill::due;
  // Positive days are late, 0 is today and negative days are still to come: -3 is shown as 3 with
  // a "d" after it, in the muted colour.
  if (*days >= 1) {
    pill.text = QString::number(*days) + s[Txt::dLate];
    pill.color = money().negative;
  } else if (*days < 0) {
    pill.text = s[Txt::dueIn] + QLatin1Char(' ') + QString::number(-*days) + QLatin1Char('d');
    pill.color = sky().muted;
  } else {
    pill.text = s[Txt::dueToday];
    pill.color = sky().warn;
  }
  // What is already overdue is named first; the amount due stands in when nothing is. When neither
  // is above 0 the pill keeps only its words.
  const qint64 amount = item.overduePaisa > 0 ? item.overduePaisa : item.dueAmountPaisa;
  if (canSeeBalances && amount > 0) pill.text += QStringLiteral(" \u00B7 ") + formatPaisa(amount, currency);
  return pill;
}

// If the texts are missing, the bare pattern "{n}" is used in their place.
QString notBoughtChipText(const Strings& s, qint64 days) {
  return countText(days, tilesKeyed(s, QStringLiteral("notBoughtChipOne"), QStringLiteral("{n}")),
                   tilesKeyed(s, QStringLiteral("notBoughtChip"), QStringLiteral("{n}")));
}

TileView khataTileView(const Strings& s, const KhataBoardItem& item, const QString& currency, bool canSeeBalances,
                       bool canSeeContacts, const QString& query, const QDateTime& now, bool peek, bool remove) {
  TileView v;
  v.name = item.party.name();
  v.photoKey = item.party.photoUrl();
  v.installment = item.isInstallment;
  v.subtitle = khataTileSubtitle(item);
  v.match = tileMatchedField(query, item.party, item.matchedPhone, canSeeContacts, item.itemNote);
  // Left unset, not set to 0, when balances may not be seen: paintTile draws an amount for 0 but
  // none for a missing value.
  if (canSeeBalances) v.amountPaisa = item.khata.balancePaisa();
  v.pill = khataTilePill(s, item, canSeeBalances, now, currency);
  v.moneyMaxWidth = 150;
  v.peek = peek;
  v.remove = remove;
  v.currency = currency;
  return v;
}

TileView partyTileView(const Strings& s, const PartyListItem& item, const QString& currency, bool canSeeBalances,
                       bool canSeeContacts, const QString& query, bool peek) {
  TileView v;
  v.name = item.party.name();
  v.photoKey = item.party.photoUrl();
  v.subtitle = partyTileSubtitle(s, item.activeKhatas, item.khataLabels);
  v.match = tileMatchedField(query, item.party, item.matchedPhone, canSeeContacts);
  // The money held in hidden khata groups is not part of the shown balance.
  if (canSeeBalances) v.amountPaisa = item.party.balancePaisa() - item.hiddenPaisa;
  // A party tile sets no due pill, so this chip takes the place under the amount. It holds a count
  // of days and no money, and does not depend on canSeeBalances.
  if (const std::optional<qint64> days = item.notBoughtDays()) v.chip = notBoughtChipText(s, *days);
  v.moneyMaxWidth = 170;
  v.peek = peek;
  v.currency = currency;
  return v;
}

// Lays the row out from both ends: the avatar at the left, then from the right edge the icons and
// the money column, and the name and subtitle get what is left between. The order matters because
// each part starts where the one before it stopped. An icon that is not drawn leaves its rectangle
// empty, so no point can hit it.
TileHits paintTile(QPainter* p, const QRect& r, const TileView& v, const QFont& base) {
  const SkyTokens& t = sky();
  const MoneyColors& m = money();
  TileHits hits;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  int x = r.left() + 16;
  // Avatar, radius 22.
  const QRect avatar(x, r.center().y() - 22, 44, 44);
  p->setPen(Qt::NoPen);
  p->setBrush(t.fill);
  p->drawEllipse(avatar);
  p->setFont(tilesFont(base, 17, 700));
  p->setPen(t.brand);
  p->drawText(avatar, Qt::AlignCenter, avatarInitial(v.name));
  x = avatar.right() + 13;

  // Action icons at the end, each with a 32 px target.
  int end = r.right() - 8;
  if (v.remove) {
    // `end` is the last free pixel, so end - 31 makes a target of 32 px that includes it. With
    // `end` at 391 the remove target covers 360 to 391, `end` becomes 358, and the peek target
    // covers 327 to 358, one pixel apart.
    hits.remove = QRect(end - 31, r.center().y() - 16, 32, 32);
    IconRegistry::paint(p, hits.remove, QStringLiteral("round/remove_circle_outline"), 20, m.negative);
    end = hits.remove.left() - 2;
  }
  if (v.peek) {
    hits.peek = QRect(end - 31, r.center().y() - 16, 32, 32);
    IconRegistry::paint(p, hits.peek, QStringLiteral("outlined/visibility"), 20, t.muted);
    end = hits.peek.left() - 2;
  }

  // Money column: the amount above, the pill or chip below.
  const QFont amountFont = tilesFont(base, 15.5, 800);
  const QFont pillFont = tilesFont(base, 11, 700);
  // Stays 0 when there is neither an amount nor a pill; the text column then runs up to the icons.
  int moneyW = 0;
  // The amount is written without its sign; the colour from forAmount() below is what tells the
  // two directions apart. A mask, when set, replaces the figure and is drawn muted so that the
  // colour gives nothing away.
  const QString amountText = !v.amountPaisa ? QString()
                             : v.amountMask ? *v.amountMask
                                            : formatPaisa(std::llabs(*v.amountPaisa), v.currency);
  if (v.amountPaisa) moneyW = QFontMetrics(amountFont).horizontalAdvance(amountText) + 4;
  // A pill goes before the chip: the chip's text is used only when there is no pill.
  QString pillText = v.pill.kind != KhataPill::none ? v.pill.text : v.chip.value_or(QString());
  if (!pillText.isEmpty())
    moneyW = std::max(moneyW, QFontMetrics(pillFont).horizontalAdvance(pillText) + 14 + (v.chip && v.pill.kind == KhataPill::none ? 16 : 0));
  if (v.pill.kind == KhataPill::recovered)
    moneyW = std::max(moneyW, QFontMetrics(tilesFont(base, 10, 600)).horizontalAdvance(v.pill.detail) + 12);
  // Past this limit the amount is elided and the pill's font shrunk, which keeps room for the
  // name.
  moneyW = std::min(moneyW, v.moneyMaxWidth);
  // From here on `money` is this rectangle and hides the function money(); colours have to come
  // from `m`, taken at the top.
  const QRect money(end - moneyW, r.top() + 8, moneyW, r.height() - 16);
  int my = money.top();
  const bool anyPill = !pillText.isEmpty();
  if (v.amountPaisa) {
    const int h = QFontMetrics(amountFont).height();
    // An amount alone is centred in the row. With a pill below it, it starts at the top of the
    // column and the pill follows 4 px under it.
    if (!anyPill) my = r.center().y() - h / 2;
    p->setFont(amountFont);
    p->setPen(v.amountMask ? t.muted : m.forAmount(*v.amountPaisa));
    // Elided at the left, so an amount too wide for the column keeps its last digits.
    p->drawText(QRect(money.left(), my, money.width(), h), Qt::AlignRight | Qt::AlignVCenter,
                QFontMetrics(amountFont).elidedText(amountText, Qt::ElideLeft, money.width()));
    my += h + 4;
  } else if (anyPill) {
    // Without an amount the pill is centred by itself: half of its 20 px, or 18 px for the
    // recovered pair, which is 20 + 2 + 16 = 38 px high.
    my = r.center().y() - (v.pill.kind == KhataPill::recovered ? 18 : 10);
  }
  if (anyPill) {
    if (v.pill.kind != KhataPill::none) {
      QColor fill = v.pill.color;
      fill.setAlphaF(0.12);
      tilesPaintPill(p, money, pillText, v.pill.color, pillFont, my, 20, 7, fill);
      if (v.pill.kind == KhataPill::recovered) {
        tilesPaintPill(p, money, v.pill.detail, t.muted, tilesFont(base, 10, 600), my + 22, 16, 7, t.selected);
      }
    } else {
      // The chip carries an icon, which is why 16 px more were counted for it in the column's
      // width.
      tilesPaintPill(p, money, pillText, m.positive, tilesFont(base, 11, 800), my, 20, 8, m.positiveSoft,
                     QStringLiteral("round/event_busy"));
    }
  }

  // Text column.
  const int textRight = (moneyW > 0 ? money.left() : end) - 10;
  // Never below 20 px, so the elision and the name's layout always get a positive width, however
  // narrow the row.
  const int textW = std::max(20, textRight - x);
  const QFont nameFont = tilesFont(base, 16.5, 700);
  const QFont subFont = tilesFont(base, 12.5, 400);
  const QFont matchFont = tilesFont(base, 12.5, 600);
  const int nameH = QFontMetrics(nameFont).height();
  const int subH = QFontMetrics(subFont).height();
  // The two or three lines are centred as one block. With a name line of 20 px and other lines of
  // 15 px, a row with a match takes 20 + 2 + 15 + 2 + 15 = 54 px and starts 27 px above the
  // centre.
  const int total = nameH + 2 + subH + (v.match ? 2 + subH : 0);
  int y = r.center().y() - total / 2;
  AutoTextContent look;
  look.text = v.name;
  look.style.font = nameFont;
  // An Urdu-script name starts where a Latin one does, at the name's own size.
  look.align = Qt::AlignLeft | Qt::AlignAbsolute;
  look.maxLines = 1;
  look.overflow = TextOverflow::ellipsis;
  look.softWrap = false;
  AutoTextItem name(look);
  name.setSurrounding(nameFont, Qt::LeftToRight);
  // An instalment khata keeps 20 px free for its calendar icon: a 4 px gap and a 16 px box. The
  // icon follows the drawn name, so with 200 px of room and a name 90 px wide it stands at x + 94,
  // and at most at x + 184.
  const int nameRoom = v.installment ? textW - 20 : textW;
  const QSizeF used = name.layout(std::max(10, nameRoom));
  // A tall Nastaliq line is centred on the name line rather than pushing into the subtitle.
  name.draw(p, QPointF(x, y - std::max(0.0, used.height() - nameH) / 2), t.ink);
  if (v.installment)
    IconRegistry::paint(p, QRectF(x + std::min<qreal>(used.width(), nameRoom) + 4, y, 16, nameH), QStringLiteral("round/date_range"),
                        14, t.muted);
  y += nameH + 2;
  p->setFont(subFont);
  p->setPen(t.muted);
  p->drawText(QRect(x, y, textW, subH), Qt::AlignLeft | Qt::AlignVCenter,
              QFontMetrics(subFont).elidedText(v.subtitle, Qt::ElideRight, textW));
  y += subH + 2;
  if (v.match) {
    IconRegistry::paint(p, QRectF(x, y, 13, subH), v.match->icon, 13, t.accent);
    p->setFont(matchFont);
    p->setPen(t.accent);
    // 17 is the 13 px icon and a gap of 4 px.
    p->drawText(QRect(x + 17, y, textW - 17, subH), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(matchFont).elidedText(v.match->value, Qt::ElideRight, textW - 17));
  }
  p->restore();
  return hits;
}

// ---- widgets ----

ListTileBase::ListTileBase(ProviderContainer& container, QString detailRoute, std::function<void()> onTap,
                           std::function<void()> onPeek, std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent),
      container_(&container),
      detailRoute_(std::move(detailRoute)),
      onTap_(std::move(onTap)),
      onPeek_(std::move(onPeek)),
      onRemove_(std::move(onRemove)) {
  // The view is not built in this constructor, because makeView() belongs to the subclass and
  // reads fields that do not exist yet.
  setMinimumHeight(kTileHeight);
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  longPress_ = new QTimer(this);
  longPress_->setSingleShot(true);
  longPress_->setInterval(500);
  connect(longPress_, &QTimer::timeout, this, [this] {
    // Set even when there is no peek handler: a long press then does nothing, and letting go is
    // still not taken for a tap.
    longPressed_ = true;
    if (onPeek_) onPeek_();
  });
  fade_ = new QVariantAnimation(this);
  fade_->setDuration(200);
  connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    // Each step of the fade only stores the colour and asks for a repaint; paintEvent does the
    // filling.
    background_ = v.value<QColor>();
    update();
  });
  background_ = Qt::transparent;
  for (const QString& key : {kTilesViewBalances, kTilesViewContact}) {
    // Inside the loop, so that a failure to listen for one permission does not keep the tile from
    // listening for the other.
    try {
      container.listen(hasPermProvider(key), this, [this](bool&) { rebuild(); });
    } catch (const AppError&) {
      // No account database: the tile shows no money and no contacts.
    }
  }
}

// A missing container or a failed read counts as not permitted, so the tile hides balances and
// contacts rather than showing them.
bool ListTileBase::can(const QString& key) const {
  if (!container_) return false;
  try {
    return container_->read(hasPermProvider(key));
  } catch (const AppError&) {
    return false;
  }
}

// Asks for the permissions afresh each time. makeView() passes false for both icons; they are set
// here from the handlers, so an icon is drawn only when there is something for it to call.
void ListTileBase::rebuild() {
  view_ = makeView(can(kTilesViewBalances), can(kTilesViewContact));
  view_.peek = bool(onPeek_);
  view_.remove = bool(onRemove_);
  update();
}

// The selected colour is given only in a wide window, where list and detail stand side by side,
// and only to the tile whose route is the one shown there.
QColor ListTileBase::targetBackground() const {
  const std::optional<QString> shown = selectedDetailRoute(this);
  return isWide(this) && shown && *shown == detailRoute_ ? sky().selected : QColor(Qt::transparent);
}

QList<SheetAction> ListTileBase::menuActions() const {
  QList<SheetAction> out;
  SheetAction open{QStringLiteral("round/open_in_new"), QStringLiteral("Open"), std::nullopt, {}, {}, false, QStringLiteral("tileOpen")};
  // The handler is copied into the action, so choosing it does not need the tile, which a list may
  // have rebuilt while the menu was open.
  open.onSelect = [tap = onTap_] {
    if (tap) tap();
  };
  out << open;
  if (onPeek_) {
    SheetAction details{QStringLiteral("outlined/visibility"), currentStrings()[Txt::details], std::nullopt, {}, {}, false,
                        QStringLiteral("tileDetails")};
    details.onSelect = onPeek_;
    out << details;
  }
  return out;
}

// A change of highlight is noticed here and not announced: whoever changes the selection only has
// to call update(), and the next paint starts the fade.
void ListTileBase::paintEvent(QPaintEvent*) {
  const QColor target = targetBackground();
  const bool nowHighlighted = target != QColor(Qt::transparent);
  // Compared with the last known state, so the fade starts once per change and not again on each
  // repaint it causes itself.
  if (nowHighlighted != highlighted_) {
    highlighted_ = nowHighlighted;
    fade_->stop();
    // Starts from the colour on screen, so a fade turned round halfway does not jump.
    fade_->setStartValue(background_.isValid() ? background_ : QColor(Qt::transparent));
    fade_->setEndValue(target);
    AnimationSpeed::start(fade_);
  }
  QPainter p(this);
  // The highlight, also while it fades out, goes before the hover colour.
  if (background_.alpha() > 0) p.fillRect(rect(), background_);
  else if (underMouse()) p.fillRect(rect(), sky().fill);
  // Kept for mouseReleaseEvent, so clicks are matched against the icons as they were last drawn.
  hits_ = paintTile(&p, rect(), view_, font());
}

void ListTileBase::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  longPressed_ = false;
  longPress_->start();
}

void ListTileBase::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
  // The timer runs from the press for 500 ms. If it is no longer active, either the long press has
  // fired or no left press began on this tile, and in both cases the release is no tap.
  const bool wasLong = longPressed_ || !longPress_->isActive();
  longPress_->stop();
  if (wasLong || !rect().contains(e->position().toPoint())) return;
  const QPoint at = e->position().toPoint();
  // The icons are tried before the row, as they lie inside it; a click anywhere else on the tile
  // is a tap.
  if (onRemove_ && hits_.remove.contains(at)) return onRemove_();
  if (onPeek_ && hits_.peek.contains(at)) return onPeek_();
  if (onTap_) onTap_();
}

void ListTileBase::contextMenuEvent(QContextMenuEvent* e) {
  openActionMenuAt(this, e->globalPos(), menuActions());
  // Accepted, so the event does not go on to the parent and open a second menu there.
  e->accept();
}

bool ListTileBase::event(QEvent* e) {
  // The view holds finished texts and colours, so a repaint alone would show the old language or
  // theme.
  if (e->type() == QEvent::LanguageChange || e->type() == QEvent::PaletteChange) rebuild();
  if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) update();
  if (e->type() == QEvent::Show || e->type() == QEvent::ParentChange) {
    // Another row chosen in the split takes the highlight from this one at once.
    MasterDetailHost* host = MasterDetailHost::maybeOf(this);
    // Show and ParentChange can come many times; remembering the host keeps the tile from
    // connecting to the same one again.
    if (host && host != followedHost_) {
      followedHost_ = host;
      connect(host, &MasterDetailHost::selectionChanged, this, [this] { update(); });
    }
  }
  return QWidget::event(e);
}

// The base is initialised before the members, so item.khata.id() is read while `item` is still
// whole. After that it has been moved from, and the body must use item_.
KhataTile::KhataTile(ProviderContainer& container, KhataBoardItem item, QString currency, std::function<void()> onTap,
                     std::function<void()> onPeek, std::function<void()> onRemove, QString query, QWidget* parent)
    : ListTileBase(container, QStringLiteral("/ledger/") + item.khata.id(), std::move(onTap), std::move(onPeek),
                   std::move(onRemove), parent),
      item_(std::move(item)),
      currency_(std::move(currency)),
      query_(std::move(query)) {
  setObjectName(QStringLiteral("khataTile_") + item_.khata.id());
  // Has to come last, when every field makeView() reads is set.
  rebuild();
}

TileView KhataTile::makeView(bool canSeeBalances, bool canSeeContacts) const {
  // The time is read at each rebuild, so the days late or left are counted from that moment.
  return khataTileView(currentStrings(), item_, currency_, canSeeBalances, canSeeContacts, query_, Clock::current().now(), false,
                       false);
}

// The empty argument to the base is the remove handler: a party tile never shows that icon.
PartyTile::PartyTile(ProviderContainer& container, PartyListItem item, QString currency, std::function<void()> onTap,
                     std::function<void()> onPeek, QString query, QWidget* parent)
    : ListTileBase(container, QStringLiteral("/customer/") + item.party.id(), std::move(onTap), std::move(onPeek), {}, parent),
      item_(std::move(item)),
      currency_(std::move(currency)),
      query_(std::move(query)) {
  setObjectName(QStringLiteral("partyTile_") + item_.party.id());
  rebuild();
}

TileView PartyTile::makeView(bool canSeeBalances, bool canSeeContacts) const {
  return partyTileView(currentStrings(), item_, currency_, canSeeBalances, canSeeContacts, query_, false);
}

}  // namespace qirvane
