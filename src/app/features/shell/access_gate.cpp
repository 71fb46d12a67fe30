/*
 * Builds a centred card that points the user to the product's site by QR code and button, beside a
 * title, a text, a feature list and a second action. setContent() stores the content and calls
 * rebuild(), which makes a one-column card or, from 900 px of width on, a two-column one.
 * resizeEvent() then sizes and centres the card, and rebuilds it when the width crosses that
 * limit. Until setContent() is called there is no card to place. DesktopCustomerBlockScreen wraps
 * such a scaffold and fills it from render() with the shell's texts and the sign-out action.
 */
#include "features/shell/access_gate.h"

#include <QDesktopServices>
#include <QGraphicsProxyWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/theme/icons.h"
#include "features/common/qr_code.h"
#include "features/shell/shell_support.h"

namespace qirvane {

// An unset and an empty variable both give the built-in address. The QR code and the open button
// both read it here, so they lead to the same place.
QUrl productSiteUrl() {
  const QByteArray env = qgetenv("QIRVANE_SITE_URL");
  return QUrl(env.isEmpty() ? QStringLiteral("https://qirvane.app") : QString::fromUtf8(env));
}

namespace {
QLabel* gateText(const QString& text, double pt, bool bold, bool muted, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  QFont f = l->font();
  // Maps the nominal size to points: 14 gives 11, 22 gives 17.
  f.setPointSizeF(pt * 0.75 + 0.5);
  if (bold) f.setWeight(QFont::ExtraBold);
  l->setFont(f);
  if (muted) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, p.color(QPalette::PlaceholderText));
    l->setPalette(p);
  }
  return l;
}

// The framed white box holding the QR code of the product's site.
QWidget* qrBox(int size, QWidget* parent) {
  auto* box = new QLabel(parent);
  box->setObjectName(QStringLiteral("gateQrBox"));
  // Leaves 10 px around the code on each side: a size of 118 gives a box of 138.
  box->setFixedSize(size + 20, size + 20);
  box->setAlignment(Qt::AlignCenter);
  box->setStyleSheet(QStringLiteral("background: white; border: 1px solid #D0D5DD; border-radius: 12px;"));
  const qreal dpr = parent->devicePixelRatioF();
  // Drawn in device pixels and then tagged with the ratio, so the code stays sharp: size 118 at a
  // ratio of 2 gives a 236 px image shown 118 px wide. If no image comes back, the white box stays
  // empty but keeps its room in the layout.
  QImage code = qrImage(productSiteUrl().toString(), int(size * dpr));
  if (!code.isNull()) {
    code.setDevicePixelRatio(dpr);
    box->setPixmap(QPixmap::fromImage(code));
  }
  return box;
}

// One feature's icon: the vendored icon in the accent ink on a soft tinted square.
QWidget* featureIcon(const QString& icon, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(QStringLiteral("gateFeatureIcon"));
  l->setFixedSize(32, 32);
  const qreal dpr = parent->devicePixelRatioF();
  // The pixmap is made in physical pixels; once its ratio is set the painter works in logical
  // ones, so the 32 px figures below hold at every screen scale.
  QPixmap pm(QSize(32, 32) * dpr);
  pm.setDevicePixelRatio(dpr);
  // A new pixmap's contents are undefined, so without this the corners outside the rounded square
  // could show stray pixels.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(parent->palette().color(QPalette::Highlight));
  p.drawRoundedRect(QRectF(0, 0, 32, 32), 9, 9);
  IconRegistry::paint(&p, QRectF(6, 6, 20, 20), icon, 20, parent->palette().color(QPalette::Link));
  p.end();
  l->setPixmap(pm);
  return l;
}

QWidget* logoBox(int size, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setFixedSize(size, size);
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(parent->palette().color(QPalette::Highlight));
  // Corners and letter follow the box: 64 gives a radius of 16 and a 32 px letter, 44 gives 11 and
  // 22.
  p.drawRoundedRect(QRectF(0, 0, size, size), size / 4.0, size / 4.0);
  QFont f = parent->font();
  f.setBold(true);
  f.setPixelSize(size / 2);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("Q"));
  l->setPixmap(pm);
  return l;
}
}  // namespace

AccessGateScaffold::AccessGateScaffold(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("AccessGateScaffold"));
}

void AccessGateScaffold::setContent(Content content) {
  content_ = std::move(content);
  rebuild();
}

void AccessGateScaffold::open() {
  const QUrl url = productSiteUrl();
  // Nothing is shown when no browser can open it.
  if (url.isValid()) QDesktopServices::openUrl(url);
}

void AccessGateScaffold::rebuild() {
  delete card_;
  // resizeEvent() tests the same 900 px limit against this stored result. Change both together:
  // for a width between two different limits, rebuild() and resizeEvent() would call each other
  // without end.
  wide_ = width() >= 900;
  card_ = new QWidget(this);
  card_->setObjectName(wide_ ? QStringLiteral("gateWideCard") : QStringLiteral("gateColumn"));
  auto features = [this](QWidget* parent, QVBoxLayout* l) {
    for (const auto& f : content_.features) {
      auto* row = new QHBoxLayout;
      row->addWidget(featureIcon(f.icon, parent), 0, Qt::AlignTop);
      row->addWidget(gateText(f.text, 13.5, false, false, parent), 1, Qt::AlignTop);
      l->addLayout(row);
    }
  };
  auto secondary = [this](QWidget* parent) {
    auto* b = new QPushButton(content_.secondaryLabel, parent);
    b->setObjectName(QStringLiteral("gateSecondary"));
    b->setFlat(true);
    // The action is copied into the connection, so the button keeps the one it was built with. An
    // empty action makes the click do nothing.
    auto fn = content_.onSecondary;
    connect(b, &QPushButton::clicked, this, [fn] {
      if (fn) fn();
    });
    return b;
  };
  auto openButton = [this](QWidget* parent, int width) {
    auto* b = new QPushButton(content_.openLabel, parent);
    b->setObjectName(QStringLiteral("gateOpen"));
    b->setProperty("qirvaneButton", QStringLiteral("filled"));
    b->setMinimumWidth(width);
    connect(b, &QPushButton::clicked, this, &AccessGateScaffold::open);
    return b;
  };
  if (!wide_) {
    auto* l = new QVBoxLayout(card_);
    l->setAlignment(Qt::AlignHCenter);
    l->addWidget(logoBox(64, card_), 0, Qt::AlignHCenter);
    auto* t = gateText(content_.title, 22, true, false, card_);
    t->setAlignment(Qt::AlignCenter);
    l->addWidget(t);
    auto* b = gateText(content_.body, 14, false, true, card_);
    b->setAlignment(Qt::AlignCenter);
    l->addWidget(b);
    features(card_, l);
    l->addWidget(qrBox(118, card_), 0, Qt::AlignHCenter);
    auto* cap = gateText(content_.qrCaption, 12, false, true, card_);
    cap->setAlignment(Qt::AlignCenter);
    l->addWidget(cap);
    l->addWidget(openButton(card_, 240), 0, Qt::AlignHCenter);
    for (QWidget* w : content_.extra) l->addWidget(w);
    l->addWidget(secondary(card_), 0, Qt::AlignHCenter);
    card_->setFixedWidth(narrowWidth());
  } else {
    card_->setAutoFillBackground(true);
    card_->setStyleSheet(QStringLiteral("#gateWideCard { border: 1px solid palette(mid); border-radius: 16px; background: palette(base); }"));
    auto* row = new QHBoxLayout(card_);
    row->setContentsMargins(32, 32, 32, 32);
    auto* left = new QVBoxLayout;
    auto* head = new QHBoxLayout;
    head->addWidget(logoBox(44, card_));
    head->addWidget(gateText(content_.title, 22, true, false, card_), 1);
    left->addLayout(head);
    left->addWidget(gateText(content_.body, 14, false, true, card_));
    features(card_, left);
    for (QWidget* w : content_.extra) left->addWidget(w);
    left->addWidget(secondary(card_), 0, Qt::AlignLeft);
    left->addStretch();
    row->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(qrBox(128, card_), 0, Qt::AlignHCenter);
    auto* cap = gateText(content_.qrCaption, 11.5, false, true, card_);
    cap->setAlignment(Qt::AlignCenter);
    cap->setFixedWidth(168);
    // Placed by alignment, the label gets its one-line hint: room for every line it wraps to.
    cap->setMinimumHeight(cap->heightForWidth(168));
    right->addWidget(cap, 0, Qt::AlignHCenter);
    auto* ob = openButton(card_, 186);
    ob->setFixedWidth(186);
    right->addWidget(ob, 0, Qt::AlignHCenter);
    right->addStretch();
    row->addLayout(right);
    // The wide layout starts at 900 px, so a card of 860 leaves at least 20 px on either side.
    card_->setFixedWidth(860);
  }
  card_->adjustSize();
  card_->show();
  // Places the new card. The event argument is never read, so null will do, and wide_ was just set
  // from this same width, so no second rebuild follows.
  resizeEvent(nullptr);
}

void AccessGateScaffold::resizeEvent(QResizeEvent*) {
  if (!card_ || (width() >= 900) != wide_) {
    if (card_ || !content_.title.isEmpty()) {
      rebuild();
      return;
    }
    return;
  }
  // The column is 440 px wide, narrower in a window that has not that room.
  if (!wide_ && card_->width() != narrowWidth()) card_->setFixedWidth(narrowWidth());
  // The scale below divides by both sides of the hint, so neither may be zero. The tighter side
  // decides: a hint of 860 x 640 in a 1000 x 500 window gives the least of 1, 1.16 and 0.78, so
  // 0.78.
  QSize hint = card_->sizeHint().expandedTo(QSize(card_->width(), 1));
  // Wrapped labels need more height the narrower they are, so the height is asked for at the
  // column's real width instead of taken from the plain size hint.
  if (!wide_ && card_->layout() && card_->layout()->hasHeightForWidth())
    hint.setHeight(card_->layout()->totalHeightForWidth(card_->width()));
  // Shrink to fit, never grow.
  scale_ = std::min({1.0, double(width()) / hint.width(), double(height()) / hint.height()});
  if (scale_ < 1.0) {
    QFont f = font();
    f.setPointSizeF(std::max(6.0, font().pointSizeF() * scale_));
    card_->setFont(f);
  }
  const int w = int(hint.width() * scale_), h = int(hint.height() * scale_);
  card_->setGeometry((width() - w) / 2, (height() - h) / 2, std::min(w, width()), std::min(h, height()));
}

// Keeps 16 px free on either side where it can: a width of 400 gives 368, 600 stops at 440 and 300
// stops at 280.
int AccessGateScaffold::narrowWidth() const { return std::clamp(width() - 32, 280, 440); }

void AccessGateScaffold::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), palette().color(QPalette::Window)); }

DesktopCustomerBlockScreen::DesktopCustomerBlockScreen(QWidget* parent) : Screen(parent) {
  setObjectName(QStringLiteral("DesktopCustomerBlockScreen"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  scaffold_ = new AccessGateScaffold(this);
  l->addWidget(scaffold_);
  scheduleRender();
  renderNow();
}

// Hands the scaffold a whole new content each time, which rebuilds the card, so the texts of a
// changed language replace the old ones.
void DesktopCustomerBlockScreen::render() {
  AccessGateScaffold::Content c;
  c.title = shellText(ShellText::blockTitle);
  c.body = shellText(ShellText::blockBody);
  c.features = {{QStringLiteral("outlined/receipt_long"), shellText(ShellText::blockFeatureKhatas)},
                {QStringLiteral("outlined/chat_bubble"), shellText(ShellText::blockFeatureChat)},
                {QStringLiteral("outlined/wallet"), shellText(ShellText::blockFeaturePay)}};
  c.qrCaption = shellText(ShellText::blockQrCaption);
  c.openLabel = shellText(ShellText::getMobileApp);
  c.secondaryLabel = shellText(ShellText::signOut);
  c.onSecondary = [this] {
    // The action is looked up at the click, not at render time, so one installed later still
    // works.
    if (shellActions().signOut) shellActions().signOut(this);
  };
  scaffold_->setContent(std::move(c));
}

}  // namespace qirvane
