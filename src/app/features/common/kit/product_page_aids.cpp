/*
 * Builds the widgets that product pages and filter sheets have in common: a top bar, cards,
 * switches, dividers, a lock message, the filter sheet's frame and a photo row. Most of it is
 * builder functions that create widgets under a given parent and hand back plain pointers; Qt's
 * parent tree owns the widgets, so those pointers are good only while the parent lives. Behaviour
 * comes from outside as callbacks, while going back is done here through the router or the
 * navigation stack. Colours are read from the current theme when a widget is built or painted.
 */
#include "features/common/kit/product_page_aids.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/nav/app_router.h"
#include "core/providers/provider_container.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/language_follow.h"

namespace qirvane {

// Lays out a back button and a title that takes the remaining width. The button's icon and the
// title's content are not set here, so the caller fills them in. Back pops the app's router,
// whatever page the bar is on.
ProductPageBar productPageBar(QWidget* owner, const QString& backName) {
  ProductPageBar out;
  out.bar = new QWidget(owner);
  out.bar->setFixedHeight(56);
  out.row = new QHBoxLayout(out.bar);
  out.row->setContentsMargins(8, 4, 8, 4);
  out.back = new QPushButton(out.bar);
  out.back->setObjectName(backName);
  out.back->setProperty("qirvaneButton", QStringLiteral("text"));
  out.back->setFixedSize(40, 40);
  QObject::connect(out.back, &QPushButton::clicked, out.bar, [] { AppRouter::instance().pop(); });
  out.row->addWidget(out.back);
  out.title = new AutoText(out.bar);
  out.row->addWidget(out.title, 1, Qt::AlignVCenter);
  return out;
}

// Gives null both when the container is gone and when reading the database throws, so callers need
// a single check. The database is borrowed, not handed over.
AppDb* productPageDb(const QPointer<ProviderContainer>& container) {
  if (!container) return nullptr;
  try {
    return &container->read(dbProvider);
  } catch (...) {
    return nullptr;
  }
}

ProductPageCard::ProductPageCard(QWidget* parent) : QWidget(parent) {}

void ProductPageCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // The half-pixel inset puts the 1-pixel outline on pixel centres; on whole coordinates it would
  // blur over two pixels.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  p.fillPath(path, sky().card);
  p.setPen(QPen(sky().line, 1));
  p.drawPath(path);
}

// A check box with only its size and painting replaced: the checked state and its signals stay
// those of QCheckBox.
ProductSwitch::ProductSwitch(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
  setCursor(Qt::PointingHandCursor);
  setFont(controls::fontPx(14, 600));
}

QSize ProductSwitch::sizeHint() const {
  // Must agree with paintEvent(). A 100-pixel label gives 100 + 16 + 44 = 160; the track then
  // starts at 116 and the label gets 116 - 12 = 104, enough for its text.
  const int label = text().isEmpty() ? 0 : int(controls::textWidth(text(), font())) + 16;
  return {label + 44, std::max(32, fontMetrics().height() + 12)};
}

void ProductSwitch::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // The track stands at the trailing end, 2 pixels from the edge: on the right, or on the left in
  // a right-to-left layout.
  const QRectF track(rtl ? 2 : width() - 44, height() / 2.0 - 12, 42, 24);
  if (!text().isEmpty()) {
    const QRectF label = rtl ? QRectF(track.right() + 12, 0, width() - track.right() - 12, height())
                             : QRectF(0, 0, track.left() - 12, height());
    controls::drawText(&p, label, text(), font(), isEnabled() ? t.ink : t.muted, 2);
  }
  // On: the accent track with a white knob. Off: outlined, the track in the card colour
  // with its edge and knob in the text colour, so it reads on a card in either theme.
  const bool on = isChecked();
  QColor fill = on ? t.accent : t.card;
  QColor edge = on ? t.accent : t.ink;
  QColor knobColour = on ? QColor(Qt::white) : t.ink;
  if (!isEnabled()) {
    fill = controls::withAlpha(fill, 0.45);
    edge = controls::withAlpha(edge, 0.45);
    knobColour = controls::withAlpha(knobColour, 0.45);
  }
  const qreal edgeWidth = on ? 1 : 1.5;
  p.setPen(QPen(edge, edgeWidth));
  p.setBrush(fill);
  // Pulled in by half the edge's width, so the thicker outline of the off state does not make the
  // track look larger.
  p.drawRoundedRect(track.adjusted(edgeWidth / 2, edgeWidth / 2, -edgeWidth / 2, -edgeWidth / 2), 12, 12);
  const qreal d = on ? 18 : 14;
  // The inset equals the gap above and below the knob in the 24-pixel track: (24 - 18) / 2 = 3
  // when on, (24 - 14) / 2 = 5 when off.
  const qreal inset = on ? 3 : 5;
  // On means the trailing side: right in a left-to-right layout, left in a right-to-left one. Off
  // is the opposite.
  const bool knobRight = on != rtl;
  const QRectF knob(knobRight ? track.right() - d - inset : track.left() + inset, track.center().y() - d / 2, d, d);
  p.setPen(Qt::NoPen);
  if (on) {
    // A faint shadow one pixel lower, drawn first so that the knob covers all but its lower rim.
    p.setBrush(controls::withAlpha(QColor(Qt::black), 0.18));
    p.drawEllipse(knob.translated(0, 1));
  }
  p.setBrush(knobColour);
  p.drawEllipse(knob);
  if (hasFocus()) {
    p.setPen(QPen(controls::withAlpha(t.accent, 0.5), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(track.adjusted(-2, -2, 2, 2), 14, 14);
  }
}

QWidget* productPageDivider(QWidget* parent) {
  auto* d = new QWidget(parent);
  d->setFixedHeight(1);
  // Without this the Window colour set below would not be painted.
  d->setAutoFillBackground(true);
  QPalette p = d->palette();
  p.setColor(QPalette::Window, sky().line);
  d->setPalette(p);
  return d;
}

// Adds both labels with equal stretch, the icon at the bottom of its half and the message at the
// top of its own, so the two meet in the middle of the space they share. They start hidden.
ProductLockView productLockView(QWidget* parent, QVBoxLayout* column, const QString& iconName, const QString& messageName) {
  ProductLockView v;
  v.icon = new QLabel(parent);
  v.icon->setObjectName(iconName);
  v.icon->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  v.icon->setContentsMargins(0, 0, 0, 12);
  column->addWidget(v.icon, 1);
  v.message = new QLabel(parent);
  v.message->setObjectName(messageName);
  v.message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  v.message->setWordWrap(true);
  v.message->setFont(controls::fontPx(15, 600));
  v.message->setContentsMargins(24, 0, 24, 24);
  column->addWidget(v.message, 1);
  v.hide();
  return v;
}

// Makes the icon and the text colour anew at each call, so a call after a theme change brings both
// up to date. It is const because it changes the labels, not the pointers held here.
void ProductLockView::show(const QString& text) const {
  const SkyTokens& t = sky();
  icon->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/lock"), 44, t.muted, icon->devicePixelRatioF()));
  icon->show();
  QPalette p = message->palette();
  p.setColor(QPalette::WindowText, t.muted);
  message->setPalette(p);
  message->setText(text);
  message->show();
}

// For a message without the lock. The palette is left alone, so the text may still have the muted
// colour from an earlier show().
void ProductLockView::showText(const QString& text) const {
  icon->hide();
  message->setText(text);
  message->show();
}

void ProductLockView::hide() const {
  icon->hide();
  message->hide();
}

// Stacks a header, a scrolling area for the tiles and a footer. The caller fills the tiles and the
// count label through the returned frame. Back and Done run the same close, so neither applies or
// drops a choice. onClear must hold a callable, because it is connected without a check. The
// prefix starts the object names of the parts.
FilterSheetFrame buildFilterSheetFrame(QWidget* page, const QString& prefix, std::function<void()> onClear) {
  const Strings& s = currentStrings();
  FilterSheetFrame f;
  const auto close = [page] {
    // A page outside a navigation stack has nothing to pop, so the press does nothing.
    if (NavStack* st = NavStack::of(page)) st->pop();
  };
  auto* col = new QVBoxLayout(page);
  col->setContentsMargins(16, 12, 16, 12);
  col->setSpacing(10);
  auto* header = new QHBoxLayout;
  auto* back = new QPushButton(page);
  back->setObjectName(prefix + QStringLiteral("Back"));
  back->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/arrow_back"), 20, sky().ink)));
  back->setProperty("qirvaneButton", QStringLiteral("text"));
  back->setFixedSize(40, 40);
  QObject::connect(back, &QPushButton::clicked, page, close);
  header->addWidget(back);
  auto* title = new QLabel(QStringLiteral("Filters"), page);
  title->setFont(controls::fontPx(17, 800));
  header->addWidget(title, 1);
  f.clear = new QPushButton(s[Txt::clear], page);
  f.clear->setObjectName(prefix + QStringLiteral("Clear"));
  kit::setTextFollowing(f.clear, Txt::clear);
  f.clear->setProperty("qirvaneButton", QStringLiteral("text"));
  QObject::connect(f.clear, &QPushButton::clicked, page, std::move(onClear));
  header->addWidget(f.clear);
  col->addLayout(header);

  auto* area = new QScrollArea(page);
  area->setObjectName(prefix + QStringLiteral("Tiles"));
  area->setFrameShape(QFrame::NoFrame);
  // The host takes the area's width, so with the sideways scroll bar off the tiles are laid out to
  // fit it and scroll only up and down.
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  f.tilesHost = new QWidget(area);
  f.tiles = new QVBoxLayout(f.tilesHost);
  f.tiles->setContentsMargins(0, 0, 0, 0);
  f.tiles->setSpacing(0);
  area->setWidget(f.tilesHost);
  new SheetPullToClose(area);
  col->addWidget(area, 1);

  auto* bottom = new QHBoxLayout;
  f.footer = new QLabel(page);
  f.footer->setObjectName(prefix + QStringLiteral("Count"));
  f.footer->setFont(controls::fontPx(14, 800));
  bottom->addWidget(f.footer, 1);
  auto* done = new QPushButton(s[Txt::done], page);
  done->setObjectName(prefix + QStringLiteral("Done"));
  kit::setTextFollowing(done, Txt::done);
  done->setProperty("qirvaneButton", QStringLiteral("filled"));
  done->setMinimumSize(120, 48);
  QObject::connect(done, &QPushButton::clicked, page, close);
  bottom->addWidget(done);
  col->addLayout(bottom);
  return f;
}

// Empties the layout so that it can be filled again. Tiles have to be widgets added directly:
// those inside a nested layout would not be deleted here.
void clearFilterTiles(QVBoxLayout* tiles) {
  // Taking an item moves the rest down, so index 0 is right until none is left.
  while (QLayoutItem* it = tiles->takeAt(0)) {
    // Deleted later, not at once, because the call may come from a signal of one of these very
    // tiles. The layout item is no QObject in use by a signal and goes immediately.
    if (QWidget* w = it->widget()) w->deleteLater();
    delete it;
  }
}

QWidget* filterChipFlow(QWidget* parent, const QList<QWidget*>& chips) {
  const FilterChipStyle& st = FilterChip::style();
  auto* w = new ChipFlow(parent);
  for (QWidget* c : chips) {
    auto* chip = qobject_cast<FilterChip*>(c);
    const bool icon = chip && chip->hasIcon();
    // The cap is on the whole chip, so padding and icon are added to leave the label the same room
    // with or without an icon. A widget that is not a FilterChip is capped as one without an icon.
    c->setMaximumWidth(kFilterChipLabelMax + 2 * st.paddingH + (icon ? st.iconSize + st.iconGap : 0));
    w->add(c);
  }
  return w;
}

// Builds a row with a thumbnail, a label and a remove button. Either callback may be empty; its
// press then does nothing. The theme's colours are fixed in the style sheet and icons at this
// point, so a new theme needs a new row.
QPushButton* photoFieldRow(ProviderContainer* container, QWidget* parent, const QString& name, const QString& thumbName,
                           const QString& removeName, const QString& label, const QString& value,
                           std::function<void()> onTap, std::function<void()> onRemove, int side) {
  const SkyTokens& t = sky();
  // The whole row is the tap target; the thumbnail (a square of `side`) and label let presses through.
  auto* row = new QPushButton(parent);
  row->setObjectName(name);
  row->setFlat(true);
  // Room for the thumbnail and the 8-pixel margins above and below: a side of 48 gives 64.
  row->setMinimumHeight(side + 16);
  row->setCursor(Qt::PointingHandCursor);
  // The selector names this one button, since a plain QPushButton rule would also put the border
  // on the remove button inside. The name must therefore be usable as a style sheet id, without
  // spaces or dots.
  row->setStyleSheet(QStringLiteral("QPushButton#%1 { border: 1px solid %2; border-radius: 12px; text-align: left; }")
                         .arg(name, t.line.name()));
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(8, 8, 6, 8);
  h->setSpacing(12);
  QWidget* thumb = nullptr;
  // A blank value counts as no photo. Trimming is only for this test; the image gets the value as
  // it was given.
  if (!value.trimmed().isEmpty() && container) {
    auto* frame = new QWidget(row);
    auto* img = new UploadableImage(*container, value, ImageFit::cover, true, frame);
    img->setGeometry(0, 0, side, side);
    thumb = frame;
  } else {
    auto* empty = new QLabel(row);
    empty->setAlignment(Qt::AlignCenter);
    empty->setPixmap(IconRegistry::pixmap(QStringLiteral("round/add_a_photo"), 22, t.accent, row->devicePixelRatioF()));
    empty->setStyleSheet(QStringLiteral("border: 1px dashed %1; border-radius: 10px;").arg(t.line.name()));
    thumb = empty;
  }
  thumb->setObjectName(thumbName);
  thumb->setFixedSize(side, side);
  // This covers the children too, so the image inside the frame also lets presses through.
  thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
  h->addWidget(thumb);
  // The label in bold, at most two lines, the second cut with an ellipsis.
  auto* text = new AutoText(row);
  text->setObjectName(name + QStringLiteral("_label"));
  text->setContent(controls::labelContent(label, controls::fontPx(14, 700), t.ink, 2));
  text->setAttribute(Qt::WA_TransparentForMouseEvents);
  h->addWidget(text, 1);
  // Made even when there is no photo. Being a button of its own, it takes its press, so removing
  // does not also run onTap.
  auto* remove = new QPushButton(row);
  remove->setObjectName(removeName);
  remove->setProperty("qirvaneButton", QStringLiteral("text"));
  remove->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18, t.muted)));
  remove->setFixedSize(32, 32);
  QObject::connect(remove, &QPushButton::clicked, row, [onRemove] {
    if (onRemove) onRemove();
  });
  h->addWidget(remove);
  QObject::connect(row, &QPushButton::clicked, row, [onTap] {
    if (onTap) onTap();
  });
  return row;
}

}  // namespace qirvane
