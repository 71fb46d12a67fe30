/*
 * Gives the list screens of one business their frame, their card painting and their base class.
 * The BusinessRowsScreen constructor only builds widgets; follow then subscribes, starts the rows'
 * watch and schedules a drawing. The drawing reaches renderFrame, which chooses between message
 * and list through showBusinessListState. The delegate holds a pointer to currency_, so a new
 * currency needs only a repaint.
 */
#include "features/common/comms/business_list_page.h"

#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/theme/qirvane_theme.h"
#include "db/tables/businesses.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/people/party_support.h"
#include "features/common/kit/stored_image.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

BusinessListFrame buildBusinessListFrame(QWidget* screen, QWidget* bar, const BusinessListLook& look) {
  BusinessListFrame f;
  f.message = new QLabel(screen);
  f.message->setObjectName(look.messageName);
  f.message->setAlignment(Qt::AlignCenter);
  f.message->setWordWrap(true);

  auto* column = new QWidget(screen);
  column->setMaximumWidth(look.maxWidth);
  f.list = newPaintedList(column, look.uniformRows, true);
  f.list->setObjectName(look.listName);
  auto* cl = new QVBoxLayout(column);
  cl->setContentsMargins(look.margins);
  cl->addWidget(f.list);

  auto* l = new QVBoxLayout(screen);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar);
  l->addWidget(f.message, 1);
  l->addWidget(centredBody(screen, column), 1);
  return f;
}

void showBusinessListState(const BusinessListFrame& frame, const QirvaneTheme& t, bool allowed, bool empty,
                           bool watching, const QString& noAccess, const QString& emptyText) {
  // With the right, a list not known to be empty and no business watched, message and list are
  // both hidden and only the bar remains.
  frame.message->setVisible(!allowed || empty);
  frame.message->setStyleSheet(QStringLiteral("color: %1;").arg(t.sky.muted.name()));
  frame.message->setText(!allowed ? noAccess : emptyText);
  frame.list->parentWidget()->parentWidget()->setVisible(allowed && !empty && watching);
  // The cards are painted rather than styled, so new theme colours appear only after a repaint.
  frame.list->viewport()->update();
}

AppDb* openAppDb(ProviderContainer& container) {
  try {
    return &container.read(dbProvider);
  } catch (...) {
    return nullptr;
  }
}

// `px` logical pixels, halves kept.
QFont listCardFont(qreal px, int weight) {
  QFont f;
  // Pixel sizes in QFont are whole numbers, so the size is set in points at 96 dpi: 12.5 pixels
  // become 9.375 points.
  f.setPointSizeF(px * 0.75);
  f.setWeight(QFont::Weight(weight));
  return f;
}

void paintListCardFrame(QPainter* p, const QRect& r, const QirvaneTheme& t) {
  p->setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the one-pixel outline on pixel centres. The shorter height leaves
  // the gap to the next card: in a row 100 high starting at 0, the card runs from 0.5 to 88.
  const QRectF card(r.left() + 0.5, r.top() + 0.5, r.width() - 1.0, r.height() - 12.5);
  p->setPen(QPen(t.sky.line, 1));
  p->setBrush(t.sky.card);
  p->drawRoundedRect(card, 14, 14);
}

void paintListCardShot(QPainter* p, ProviderContainer* container, const QRectF& shot, const QString& key) {
  QPainterPath clip;
  clip.addRoundedRect(shot, 12, 12);
  p->save();
  p->setClipPath(clip);
  std::optional<QByteArray> bytes;
  if (container) {
    const ImageSourceSeam& seam = container->read(imageSourceSeamProvider);
    if (seam.peekImage) bytes = seam.peekImage(key, false);
  }
  // Absent bytes and bytes that cannot be decoded both give a null image, and so the placeholder.
  const QImage img = bytes ? QImage::fromData(*bytes) : QImage();
  if (!img.isNull()) paintImageBytes(p, shot, img, ImageFit::cover);
  else paintImagePlaceholder(p, shot);
  p->restore();
}

// The label uses the font already set on the painter, and the pen and brush stay changed
// afterwards, so a caller sets its own before drawing on.
void paintListCardPill(QPainter* p, const QRectF& rect, const QString& label, bool filled, const QColor& colour,
                       const QirvaneTheme& t) {
  if (filled) {
    p->setPen(Qt::NoPen);
    p->setBrush(colour);
    p->drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    p->setPen(t.scheme.onPrimary);
  } else {
    p->setPen(QPen(t.sky.line, 1));
    p->setBrush(Qt::NoBrush);
    p->drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), rect.height() / 2, rect.height() / 2);
    p->setPen(colour);
  }
  p->drawText(rect, Qt::AlignCenter, label);
}

BusinessRowsScreen::BusinessRowsScreen(ProviderContainer& container, const QString& objectName, const QString& perm,
                                       const BusinessListLook& look, QWidget* parent)
    : Screen(parent), container_(&container), perm_(perm) {
  setObjectName(objectName);
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  frame_ = buildBusinessListFrame(this, bar_, look);
  list_ = frame_.list;
}

// Kept out of the constructor because rebuildWatch is pure virtual there. The model must be set
// first, since rebuildWatch may empty it at once.
void BusinessRowsScreen::follow() {
  container_->listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  // The shop's row: a currency changed while the list is open shows on its cards.
  container_->listen(activeBusinessProvider, this, [this](auto&) {
    takeCurrency();
    list_->viewport()->update();
    scheduleRender();
  });
  followBusinessAndRight(*container_, this, perm_, [this] {
    rebuildWatch();
    scheduleRender();
  });
  rebuildWatch();
  scheduleRender();
}

bool BusinessRowsScreen::allowed() const { return container_ && container_->read(hasPermProvider(perm_)); }

// isVisibleTo ignores whether the screen itself is shown, so the text is right even before the
// screen appears.
QString BusinessRowsScreen::messageText() const {
  return frame_.message->isVisibleTo(this) ? frame_.message->text() : QString();
}

// Dereferences container_ untested, so a caller must know that it is still alive. A business with
// an empty currency gets the same default as no business.
void BusinessRowsScreen::takeCurrency() {
  const std::optional<db::Business> business = activeBusinessOf(*container_);
  currency_ = business && !business->currency().isEmpty() ? business->currency() : QStringLiteral("PKR");
}

void BusinessRowsScreen::renderFrame(const QString& title, bool loaded, bool empty, bool watching,
                                     const QString& emptyText) {
  bar_->setTitle(title);
  bar_->retheme();
  const bool ok = allowed();
  // Empty counts only once the rows have loaded, so the empty text does not flash up before the
  // first reading.
  showBusinessListState(frame_, ThemeController::instance().theme(), ok, ok && loaded && empty, watching,
                        currentStrings()[Txt::noAccessToThis], emptyText);
}

}  // namespace qirvane
