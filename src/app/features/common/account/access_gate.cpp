#include "features/common/account/access_gate.h"

#include <QDesktopServices>
#include <QFontInfo>
#include <QGraphicsProxyWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/qr_code.h"
#include "core/nav/shell_actions.h"
#include "features/common/kit/logo_tile.h"
#include "features/common/account/shell_texts.h"

namespace qirvane {

QUrl productSiteUrl() {
  const QByteArray env = qgetenv("QIRVANE_SITE_URL");
  return QUrl(env.isEmpty() ? QStringLiteral("https://qirvane.app") : QString::fromUtf8(env));
}

namespace {
// A gate text's lines as tall as `lineHeight` times its font size (rich text with a fixed
// line height, set again whenever the font changes); a zero keeps the font's spacing.
void setGateLines(QLabel* l) {
  const double lineHeight = l->property("gateLineHeight").toDouble();
  if (lineHeight <= 0) return;
  const int px = int(std::lround(lineHeight * QFontInfo(l->font()).pixelSize()));
  const QString plain = l->property("gatePlain").toString();
  l->setText(QStringLiteral("<div style=\"line-height:%1px\">%2</div>")
                 .arg(px)
                 .arg(plain.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"))));
}

QLabel* gateText(const QString& text, double pt, bool bold, bool muted, QWidget* parent, double lineHeight = 0) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  l->setProperty("gatePt", pt);  // its full size; a short window shrinks it
  QFont f = l->font();
  f.setPointSizeF(pt * 0.75);
  if (bold) f.setWeight(QFont::ExtraBold);
  l->setFont(f);
  if (muted) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, p.color(QPalette::PlaceholderText));
    l->setPalette(p);
  }
  if (lineHeight > 0) {
    l->setTextFormat(Qt::RichText);
    l->setProperty("gatePlain", text);
    l->setProperty("gateLineHeight", lineHeight);
    l->setAccessibleName(text);
    setGateLines(l);
  }
  return l;
}

// Sizes the QR box for a code `size` pixels wide (with its white margin) and draws the code.
void sizeQrBox(QLabel* box, int size) {
  if (box->width() == size + 20 && !box->pixmap().isNull()) return;
  box->setFixedSize(size + 20, size + 20);
  const qreal dpr = box->devicePixelRatioF();
  QImage code = qrImage(productSiteUrl().toString(), int(size * dpr));
  if (!code.isNull()) {
    code.setDevicePixelRatio(dpr);
    box->setPixmap(QPixmap::fromImage(code));
  }
}

// The framed white box holding the QR code of the product's site; it shrinks with the
// rest of the page (its full size is kept in "qrSize").
QWidget* qrBox(int size, QWidget* parent) {
  auto* box = new QLabel(parent);
  box->setObjectName(QStringLiteral("gateQrBox"));
  box->setProperty("qrSize", size);
  box->setAlignment(Qt::AlignCenter);
  box->setStyleSheet(QStringLiteral("background: white; border: 1px solid #D0D5DD; border-radius: 12px;"));
  sizeQrBox(box, size);
  return box;
}

// One feature's icon: the vendored icon, 20 points, in the brand primary colour.
QWidget* featureIcon(const QString& icon, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(QStringLiteral("gateFeatureIcon"));
  l->setFixedSize(20, 20);
  l->setPixmap(IconRegistry::pixmap(icon, 20, sky().primary, parent->devicePixelRatioF()));
  return l;
}

QWidget* logoBox(int size, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setFixedSize(size, size);
  l->setPixmap(logoTile(size, parent->devicePixelRatioF()));
  return l;
}
}  // namespace

AccessGateScaffold::AccessGateScaffold(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("AccessGateScaffold"));
}

void AccessGateScaffold::setContent(Content content) {
  // The extra controls are the page's: the old ones go unless the new content keeps them.
  for (QWidget* w : std::as_const(content_.extra))
    if (w && !content.extra.contains(w)) delete w;
  content_ = std::move(content);
  rebuild();
}

void AccessGateScaffold::open() {
  const QUrl url = productSiteUrl();
  // Nothing is shown when no browser can open it.
  if (url.isValid()) QDesktopServices::openUrl(url);
}

void AccessGateScaffold::rebuild() {
  // The extra controls outlive the card they were placed on.
  for (QWidget* w : std::as_const(content_.extra))
    if (w) w->setParent(this);
  delete card_;
  wide_ = width() >= 900;
  card_ = new QWidget(this);
  card_->setObjectName(wide_ ? QStringLiteral("gateWideCard") : QStringLiteral("gateColumn"));
  auto features = [this](QWidget* parent, QVBoxLayout* l) {
    for (const auto& f : content_.features) {
      auto* row = new QHBoxLayout;
      row->addWidget(featureIcon(f.icon, parent), 0, Qt::AlignTop);
      auto* text = gateText(f.text, 13.5, false, false, parent, 1.3);
      text->setObjectName(QStringLiteral("gateFeatureText"));
      row->addWidget(text, 1, Qt::AlignTop);
      l->addLayout(row);
    }
  };
  auto secondary = [this](QWidget* parent) {
    auto* b = new QPushButton(content_.secondaryLabel, parent);
    b->setObjectName(QStringLiteral("gateSecondary"));
    b->setFlat(true);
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
    b->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/phone_iphone"), 18, sky().onBrand, b->devicePixelRatioF())));
    b->setIconSize(QSize(18, 18));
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
    auto* b = gateText(content_.body, 14, false, true, card_, 1.45);
    b->setObjectName(QStringLiteral("gateBody"));
    b->setAlignment(Qt::AlignCenter);
    l->addWidget(b);
    features(card_, l);
    l->addWidget(qrBox(118, card_), 0, Qt::AlignHCenter);
    auto* cap = gateText(content_.qrCaption, 12, false, true, card_);
    cap->setAlignment(Qt::AlignCenter);
    l->addWidget(cap);
    l->addWidget(openButton(card_, 240), 0, Qt::AlignHCenter);
    for (QWidget* w : content_.extra) {
      l->addWidget(w);
      w->show();
    }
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
    auto* body = gateText(content_.body, 14, false, true, card_, 1.45);
    body->setObjectName(QStringLiteral("gateBody"));
    left->addWidget(body);
    features(card_, left);
    for (QWidget* w : content_.extra) {
      left->addWidget(w);
      w->show();
    }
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
    // At least 186 wide and wider when the phone icon and the label need it, so the
    // label always reads whole on its one line.
    auto* ob = openButton(card_, 186);
    right->addWidget(ob, 0, Qt::AlignHCenter);
    right->addStretch();
    row->addLayout(right);
    card_->setFixedWidth(860);
  }
  card_->adjustSize();
  card_->show();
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
  // Texts and the QR code shrink together (never grow), so the code never runs over its
  // caption and button; the laid-out height is measured again after each step.
  auto* qr = card_->findChild<QLabel*>(QStringLiteral("gateQrBox"));
  const int qrSize = qr ? qr->property("qrSize").toInt() : 0;
  const QList<QLabel*> texts = card_->findChildren<QLabel*>();
  auto apply = [&](double k) {
    for (QLabel* l : texts) {
      const QVariant pt = l->property("gatePt");
      if (!pt.isValid()) continue;
      QFont f = l->font();
      f.setPointSizeF(std::max(6.0, pt.toDouble() * k * 0.75));
      l->setFont(f);
      setGateLines(l);
    }
    if (qr) sizeQrBox(qr, std::max(48, int(qrSize * k)));
  };
  auto measure = [&] {
    QSize hint = card_->sizeHint().expandedTo(QSize(card_->width(), 1));
    if (card_->layout() && card_->layout()->hasHeightForWidth())
      hint.setHeight(std::max(hint.height(), card_->layout()->totalHeightForWidth(card_->width())));
    return hint;
  };
  scale_ = 1.0;
  apply(scale_);
  QSize hint = measure();
  for (int step = 0; step < 6 && (hint.height() > height() || hint.width() > width()) && scale_ > 0.4; ++step) {
    scale_ = std::max(0.4, scale_ * std::min(double(height()) / hint.height(), double(width()) / hint.width()));
    apply(scale_);
    hint = measure();
  }
  const int w = std::min(hint.width(), width()), h = std::min(hint.height(), height());
  card_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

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

void DesktopCustomerBlockScreen::render() {
  AccessGateScaffold::Content c;
  c.title = shellText(ShellText::blockTitle);
  c.body = shellText(ShellText::blockBody);
  c.features = {{QStringLiteral("outlined/receipt_long"), shellText(ShellText::blockFeatureKhatas)},
                {QStringLiteral("outlined/chat_bubble"), shellText(ShellText::blockFeatureChat)},
                {QStringLiteral("outlined/payments"), shellText(ShellText::blockFeaturePay)}};
  c.qrCaption = shellText(ShellText::blockQrCaption);
  c.openLabel = shellText(ShellText::getMobileApp);
  c.secondaryLabel = shellText(ShellText::signOut);
  c.onSecondary = [this] {
    if (shellActions().signOut) shellActions().signOut(this);
  };
  scaffold_->setContent(std::move(c));
}

}  // namespace qirvane
