/*
 * Turns one investor record into the widget tree of a tab: a card of rows, then photo tiles, then
 * a button that pushes the edit route. investorDetailRows and investorPhotoFields decode the same
 * extraJson and split it by field type, so a custom field lands in exactly one of the two. The row
 * keys tie the parts together, since rowIcon and the tap handling in investorDetailsTab both
 * choose by them. Everything is built once from the record passed in and nothing here follows
 * later changes, so a changed record needs a new tab.
 */
#include "features/tools/investor_details_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/tools/investor_math.h"
#include "core/util/async.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/outside_links.h"
#include "features/common/kit/stored_image.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {

// A missing value and one of spaces alone both come out empty, so callers need only isEmpty().
QString trimmed(const std::optional<QString>& v) { return v.value_or(QString()).trimmed(); }

// Starts from the label's own palette so that only the text colour changes.
void ink(QLabel* l, const QColor& c, qreal px, int weight = 500) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, c);
  l->setPalette(p);
  l->setFont(walletFont(px, weight));
}

// A tappable box of the tab (a row or a photo tile).
class TapBox : public QWidget {
 public:
  // An empty onTap gives a plain box: no hand cursor, and releases do nothing.
  TapBox(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
    if (onTap_) setCursor(Qt::PointingHandCursor);
  }

 protected:
  // Acts on release, inside the box only, so sliding off before letting go cancels the tap.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (onTap_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

// "note" has no branch and takes the last icon, as would any key added without one.
QString rowIcon(const QString& key) {
  if (key == u"shop") return QStringLiteral("outlined/storefront");
  if (key == u"phone") return QStringLiteral("round/phone");
  if (key == u"whatsapp") return QStringLiteral("round/chat");
  if (key == u"kind") return QStringLiteral("outlined/person_outline");
  if (key == u"work") return QStringLiteral("outlined/handyman");
  if (key == u"field") return QStringLiteral("outlined/label");
  if (key == u"added") return QStringLiteral("outlined/schedule");
  return QStringLiteral("outlined/note_alt");
}

}  // namespace

QList<InvestorDetailRow> investorDetailRows(const Strings& s, const db::Investor& inv, const QString& currency) {
  QList<InvestorDetailRow> rows;
  if (const QString v = trimmed(inv.shopName()); !v.isEmpty()) rows << InvestorDetailRow{"shop", s[Txt::hisShopName], v};
  if (const QString v = trimmed(inv.phone()); !v.isEmpty()) rows << InvestorDetailRow{"phone", s[Txt::phone], v};
  // Unlike the hero card, this row does not fall back to the phone.
  if (const QString v = trimmed(inv.whatsapp()); !v.isEmpty())
    rows << InvestorDetailRow{"whatsapp", s[Txt::whatsappNumber], v};
  // Any stored kind other than "working" is shown as a sleeping partner, and gets no work row.
  const bool working = inv.kind() == u"working";
  rows << InvestorDetailRow{"kind", s[Txt::whatIsHe], working ? s[Txt::shopkeeper] : s[Txt::sleepingPartner]};
  // Only "percent" is printed as a percentage; every other share kind is formatted as an amount in
  // paisa.
  if (working)
    rows << InvestorDetailRow{"work", s[Txt::partForRunningShop],
                              inv.workShareKind() == u"percent" ? percentText(inv.workShareValue()) + QLatin1Char('%')
                                                                : formatPaisa(inv.workShareValue(), currency)};
  for (const InvestorField& f : decodeInvestorFields(inv.extraJson()))
    if (f.type != u"photo") rows << InvestorDetailRow{"field", f.label, f.value};
  rows << InvestorDetailRow{"added", s[Txt::addedOn], formatDate(inv.createdAt())};
  if (const QString v = trimmed(inv.note()); !v.isEmpty()) rows << InvestorDetailRow{"note", s[Txt::note], v};
  return rows;
}

// The type test is the reverse of the one in investorDetailRows; change both together, or a field
// shows twice or not at all.
QList<InvestorField> investorPhotoFields(const db::Investor& inv) {
  QList<InvestorField> out;
  for (const InvestorField& f : decodeInvestorFields(inv.extraJson()))
    if (f.type == u"photo") out << f;
  return out;
}

QWidget* investorDetailsTab(ProviderContainer& c, const Strings& s, const db::Investor& inv, const QString& currency,
                            QWidget* parent) {
  // The colours are copied into style sheets and pixmaps below, so a tab already built keeps the
  // ones it started with.
  const SkyTokens& t = sky();
  auto* tab = new QWidget(parent);
  tab->setObjectName(QStringLiteral("invDetailsTab"));
  auto* col = new QVBoxLayout(tab);
  col->setContentsMargins(12, 4, 12, 16);
  col->setSpacing(10);
  auto* card = new QWidget(tab);
  card->setObjectName(QStringLiteral("invDetailsRows"));
  card->setAttribute(Qt::WA_StyledBackground, true);
  // The id selector holds the border and background to the card; a bare rule would reach its child
  // widgets too.
  card->setStyleSheet(QStringLiteral("#invDetailsRows { background: %1; border: 1px solid %2; border-radius: 14px; }")
                          .arg(t.card.name(), t.line.name()));
  auto* cl = new QVBoxLayout(card);
  cl->setContentsMargins(0, 4, 0, 4);
  cl->setSpacing(0);
  // Counts the rows placed so far: 0 means no rule above the first row, and the number also ends
  // each row's object name.
  int n = 0;
  for (const InvestorDetailRow& r : investorDetailRows(s, inv, currency)) {
    if (n > 0) {
      auto* rule = new QWidget(card);
      rule->setFixedHeight(1);
      rule->setAttribute(Qt::WA_StyledBackground, true);
      // The texts start at 14 (margin) + 22 (icon) + 10 (spacing) = 46 px, so a 48 px margin
      // begins the rule just about under them and leaves the icon column clear.
      rule->setStyleSheet(QStringLiteral("background: %1; margin-left: 48px;").arg(t.line.name()));
      cl->addWidget(rule);
    }
    // Stays empty for every key but phone and whatsapp, which makes the TapBox below inert.
    std::function<void()> tap;
    QString end;
    QString tip;
    // The callbacks need their own copy: r belongs to a list that is gone once the loop ends.
    const QString number = r.value;
    if (r.key == u"phone") {
      end = QStringLiteral("round/phone");
      // The bare card pointer is sound here because the row holding this callback is a child of
      // card and is destroyed with it.
      tap = [card, number] { spawn(dialPhone(number), card, QStringLiteral("investor call")); };
    } else if (r.key == u"whatsapp") {
      end = QStringLiteral("round/open_in_new");
      tip = s[Txt::messageOnWhatsapp];
      tap = [card, number] { spawn(openWhatsApp(number), card, QStringLiteral("investor whatsapp")); };
    }
    auto* row = new TapBox(tap, card);
    // The number keeps names apart when several custom fields share the key "field". It follows
    // the visible rows: phone is invDetail_phone_1 after a shop name, but invDetail_phone_0 when
    // that is blank.
    row->setObjectName(QStringLiteral("invDetail_%1_%2").arg(r.key).arg(n++));
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(14, 9, 14, 9);
    rl->setSpacing(10);
    auto* icon = new QLabel(row);
    icon->setPixmap(IconRegistry::pixmap(rowIcon(r.key), 20, t.muted, 2.0));
    icon->setFixedSize(22, 22);
    rl->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* label = new QLabel(r.label, row);
    ink(label, t.muted, 12);
    // Two lines (six for the note), a longer value ending in an ellipsis.
    auto* value = new AutoText(controls::labelContent(r.value, walletFont(14, 600), t.ink, r.key == u"note" ? 6 : 2), row);
    texts->addWidget(label);
    texts->addWidget(value);
    // The stretch gives the texts all spare width, which pushes the end icon to the right edge.
    rl->addLayout(texts, 1);
    if (!end.isEmpty()) {
      auto* e = new QLabel(row);
      e->setPixmap(IconRegistry::pixmap(end, 18, t.accent, 2.0));
      e->setToolTip(tip);
      rl->addWidget(e, 0, Qt::AlignVCenter);
    }
    cl->addWidget(row);
  }
  col->addWidget(card);

  const QList<InvestorField> photos = investorPhotoFields(inv);
  if (!photos.isEmpty()) {
    auto* head = new QLabel(s[Txt::photos], tab);
    ink(head, t.ink, 14, 800);
    col->addWidget(head);
    auto* wrap = new ChipFlow(tab, 10);
    wrap->setObjectName(QStringLiteral("invDetailPhotos"));
    int i = 0;
    for (const InvestorField& f : photos) {
      // A blank key leaves the tile without a tap and with a placeholder picture; its caption
      // still shows.
      const QString key = f.value.trimmed();
      std::function<void()> open;
      if (!key.isEmpty())
        open = [wrap, key] { spawn(showImagePreview(wrap, std::nullopt, key), wrap, QStringLiteral("investor photo")); };
      auto* tile = new TapBox(open, wrap);
      tile->setObjectName(QStringLiteral("invPhotoTile_%1").arg(i++));
      // Tells from outside whether a tap does anything, as the callback itself is private to
      // TapBox.
      tile->setProperty("opens", !key.isEmpty());
      auto* tl = new QVBoxLayout(tile);
      tl->setContentsMargins(0, 0, 0, 0);
      tl->setSpacing(4);
      QWidget* picture;
      if (!key.isEmpty()) {
        auto* image = new R2Image(c, key, ImageFit::cover, std::nullopt, tile);
        // Lets the mouse through to the tile, whose release handler opens the preview.
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        picture = image;
      } else {
        auto* blank = new QLabel(tile);
        blank->setAlignment(Qt::AlignCenter);
        blank->setAttribute(Qt::WA_StyledBackground, true);
        blank->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2; border-radius: 10px;")
                                 .arg(t.card.name(), t.line.name()));
        blank->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/image"), 28, t.muted, 2.0));
        picture = blank;
      }
      // One size for photo and placeholder alike, so the tiles line up; the caption has the same
      // 104 px width and wraps instead of widening its tile.
      picture->setFixedSize(104, 88);
      tl->addWidget(picture);
      auto* caption = new QLabel(f.label, tile);
      caption->setFixedWidth(104);
      caption->setWordWrap(true);
      ink(caption, t.muted, 11.5);
      tl->addWidget(caption);
      wrap->add(tile);
    }
    col->addWidget(wrap);
  }

  auto* edit = new QPushButton(s[Txt::editInvestor], tab);
  edit->setObjectName(QStringLiteral("invDetailsEdit"));
  edit->setProperty("qirvaneButton", QStringLiteral("outlined"));
  edit->setMinimumHeight(46);
  edit->setCursor(Qt::PointingHandCursor);
  // Built now and captured by value, because inv is only a reference and may be gone when the
  // button is clicked.
  const QString route = QStringLiteral("/tools/investor/") + inv.id() + QStringLiteral("/edit");
  QObject::connect(edit, &QPushButton::clicked, tab, [route] { AppRouter::instance().pushLocation(route); });
  col->addWidget(edit);
  // Takes up spare height, so the card, photos and button stay together at the top.
  col->addStretch(1);
  return tab;
}

}  // namespace qirvane
