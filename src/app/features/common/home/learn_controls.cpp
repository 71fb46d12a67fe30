/*
 * Paints the learn pages' thumbnails, chips and panels with QPainter, builds cards and rows from
 * them, and hands their links to the system's launcher. A tap runs from LearnTapArea through the
 * stored callback into a coroutine such as openLearnVideo, which ends in a watched mark, a snack
 * or silence. Pictures come the other way: a card gives its thumbnail a source, the slot requests
 * the address and repaints the thumbnail once that address settles. Thumbnails, titles and
 * category chips let mouse events through, so the card around them gets the release. Paint code
 * reads sky() at every paint, while colours set on labels and titles are read once, when they are
 * built.
 */
#include "features/common/home/learn_controls.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QPushButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/util/animation_speed.h"
#include "core/media/remote_pictures.h"
#include "core/platform/facades.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

// Splits the seconds into hours, minutes and seconds; the leading unit is not padded, the ones
// after it get two digits. 3725 gives h = 1, m = 2, s = 5 and so "1:02:05", while 59 gives "0:59".
QString formatDuration(qint64 seconds) {
  if (seconds <= 0) return {};
  const qint64 h = seconds / 3600;
  const qint64 m = (seconds % 3600) / 60;
  const qint64 s = seconds % 60;
  const auto two = [](qint64 v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
  if (h == 0) return QString::number(m) + QLatin1Char(':') + two(s);
  return QString::number(h) + QLatin1Char(':') + two(m) + QLatin1Char(':') + two(s);
}

namespace {

// true when the launcher reports that something opened; throws what it throws.
QCoro::Task<bool> launchUrl(QString url) {
  // The text is taken by value because the coroutine may still run after the caller's string is
  // gone.
  const QUrl parsed(url, QUrl::StrictMode);
  // A text without a scheme, such as "example/page", still parses as a valid relative address, so
  // validity alone is not enough. The exception reaches the caller at its co_await, like one from
  // the launcher.
  if (!parsed.isValid() || parsed.scheme().isEmpty()) throw AppError::withCode(QStringLiteral("bad_link"));
  // The launcher is a local of the coroutine, so it lives until the awaited launch has ended.
  UrlLauncher launcher(nullptr);
  co_return co_await launcher.launch(parsed);
}

// The pointer is null once the widget has been destroyed, which can happen while a launch is
// awaited; then there is nowhere to show the snack and nothing happens.
void snackNoInternet(const QPointer<QWidget>& from) {
  if (from) showSnack(from, currentStrings()[Txt::noInternetVideo]);
}

}  // namespace

// The parameters are QPointers and a copy of the video because the page may close during the
// await; both pointers are tested again afterwards.
QCoro::Task<> openLearnVideo(QPointer<QWidget> from, QPointer<ProviderContainer> container, LearnVideo video) {
  bool opened = false;
  try {
    opened = co_await launchUrl(video.youtubeUrl());
  } catch (const std::exception&) {
    // An exception counts the same as a launcher that reports false: one snack, and no watched
    // mark.
    opened = false;
  }
  if (!opened) {
    snackNoInternet(from);
    co_return;
  }
  // This depends on the container only, so the video is marked even when the widget that was
  // tapped has gone in the meantime.
  if (container) markWatched(container->read(userPrefsProvider), video.id);
}

// Only an exception earns the second try; a launcher that answers false goes straight to the
// snack. A malformed address throws both times and ends in the same snack.
QCoro::Task<> openArticle(QPointer<QWidget> from, QString url) {
  bool opened = false;
  // C++ does not allow co_await inside a catch handler, so the failure is noted here and the retry
  // runs after the handler has ended.
  bool threw = false;
  try {
    opened = co_await launchUrl(url);
  } catch (const std::exception&) {
    threw = true;
  }
  if (threw) {
    try {
      opened = co_await launchUrl(url);
    } catch (const std::exception&) {
      opened = false;
    }
  }
  if (!opened) snackNoInternet(from);
}

// Both a false answer and an exception are dropped, so the caller cannot tell whether anything
// opened.
QCoro::Task<> openExternal(QString url) {
  try {
    co_await launchUrl(url);
  } catch (const std::exception&) {
  }
}

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// The network key also picks the colour and the drawing in SocialButton: an entry with a key
// unknown there shows as a plain disc in the brand colour.
const QList<LearnFollowLink>& learnFollowLinks() {
  static const QList<LearnFollowLink> links = {
      {"youtube", "https://www.youtube.com/@qirvane"},
      {"facebook", "https://www.facebook.com/qirvane"},
      {"instagram", "https://www.instagram.com/qirvane"},
      {"tiktok", "https://www.tiktok.com/@qirvane"},
      {"whatsapp", "https://whatsapp.com/channel/qirvane"},
  };
  return links;
}

// ---- tap area ----

LearnTapArea::LearnTapArea(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::PointingHandCursor);
  // Tab reaches the area for the keyboard handler below, while a click does not move the focus to
  // it.
  setFocusPolicy(Qt::TabFocus);
}

void LearnTapArea::mouseReleaseEvent(QMouseEvent* e) {
  // The tap counts on release and only inside the area, so a press can be called off by dragging
  // out before letting go.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) tap();
}

// Key_Return is the main key and Key_Enter the one on the keypad. Other keys go to QWidget, which
// leaves them unaccepted so that a parent can still handle them.
void LearnTapArea::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) tap();
  else QWidget::keyPressEvent(e);
}

// ---- thumbnails ----

void LearnPictureSlot::follow(QWidget* owner, RemotePictures* source, const QString& url) {
  // Drops the earlier address's connection, or the owner would go on repainting for a picture it
  // no longer shows. On the first call the handle is empty and this does nothing.
  QObject::disconnect(watch_);
  source_ = source;
  url_ = url;
  // Without a source the slot reports failed(), so the thumbnail draws its mark and does not wait
  // for a picture.
  if (!source) return;
  // The connection is made before the picture is requested, so a signal sent during that request
  // is not missed. With the owner as context it ends when the owner is destroyed.
  watch_ = QObject::connect(source, &RemotePictures::settled, owner, [owner, url](const QString& done) {
    // The signal is shared by all addresses of the source; without this test every thumbnail would
    // repaint for every picture.
    if (done == url) owner->update();
  });
  (void)source->picture(url);  // starts the fetch now, not at the first paint
}

// The slot keeps no image of its own but asks the source each time, so the paint after the signal
// finds the new picture.
QImage LearnPictureSlot::image() const { return source_ ? source_->picture(url_) : QImage(); }
// A missing source counts as failed, and so does one destroyed later, because source_ then turns
// null.
bool LearnPictureSlot::failed() const { return !source_ || source_->failed(url_); }

// Scales the picture until it covers the box and centres it, so the surplus sticks out evenly on
// two sides. A 480x360 picture in a 160x90 box becomes 160x120 and starts 15 above the top.
// Nothing is cut here: the caller must set a clip first, and must not pass a null image.
void drawPictureCovering(QPainter& p, const QRectF& box, const QImage& image) {
  const QSizeF scaled = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
  const QRectF target(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2, scaled.width(),
                      scaled.height());
  // Saving and restoring keeps the smoothing hint from leaking into what the caller draws next.
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(target, image);
  p.restore();
}

// Copies what it needs from the video and keeps no reference to it. The picture is not requested
// here; until showPicture is called the slot has no source and the video mark is drawn.
LearnThumb::LearnThumb(const LearnVideo& video, double aspect, bool watched, bool isNew, QWidget* parent)
    : QWidget(parent), aspect_(aspect), watched_(watched), new_(isNew), durationSeconds_(video.durationSeconds) {
  setObjectName(QStringLiteral("learnThumb"));
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // The height follows from the width through heightForWidth: at 9:16 a width of 135 gives 135 /
  // 0.5625 = 240.
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Paints in layers from back to front: fill, picture or mark, veil, play button, labels. The
// rounded clip stays on for all of them and also cuts the overhang of drawPictureCovering.
void LearnThumb::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const SkyTokens& t = sky();
  const QRectF r = rect();
  QPainterPath clip;
  clip.addRoundedRect(r, 10, 10);
  p.setClipPath(clip);
  p.fillRect(r, t.fill);
  const qreal dpr = devicePixelRatioF();
  // The picture once it is here; while it comes the placeholder stays plain. When it
  // cannot come, a video screen in the middle, large enough to frame the play button.
  if (const QImage picture = picture_.image(); !picture.isNull()) {
    drawPictureCovering(p, r, picture);
  } else if (picture_.failed()) {
    // In a 120x68 thumbnail the shorter side decides: 68 * 0.62 = 42.16, so the mark is 42 wide;
    // tiny boxes still get 28.
    const int mark = std::max(28, int(std::min(r.width(), r.height()) * 0.62));
    p.drawPixmap(QPointF(r.center().x() - mark / 2.0, r.center().y() - mark / 2.0),
                 IconRegistry::pixmap(QStringLiteral("outlined/tv"), mark, t.muted, dpr));
  }
  // Drawn after the picture but before the play button and the labels, so only the picture is
  // darkened.
  if (watched_) p.fillRect(r, QColor(0, 0, 0, 110));
  // Bounded so the button stays visible in small rows and modest in large ones: 68 * 0.3 gives 20
  // and is raised to 22, a side of 135 gives 40.
  const int play = std::clamp(int(std::min(r.width(), r.height()) * 0.3), 22, 64);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 140));
  p.drawEllipse(r.center(), play * 0.42, play * 0.42);
  p.drawPixmap(QPointF(r.center().x() - play / 2.0, r.center().y() - play / 2.0),
               IconRegistry::pixmap(QStringLiteral("filled/play_circle"), play, Qt::white, dpr));
  QFont f = walletFont(10, 700);
  p.setFont(f);
  const QFontMetrics fm(f);
  // A length of zero or less would format to an empty text, so no dark box is drawn for it.
  if (durationSeconds_ > 0) {
    const QString d = formatDuration(durationSeconds_);
    // The box is 8 wider than the text and ends 6 from the right and bottom edges: it starts at
    // text width + 14 from the right and is text width + 8 wide.
    const QRectF box(r.right() - fm.horizontalAdvance(d) - 14, r.bottom() - fm.height() - 8, fm.horizontalAdvance(d) + 8,
                     fm.height() + 2);
    p.setBrush(QColor(0, 0, 0, 190));
    p.drawRoundedRect(box, 4, 4);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, d);
  }
  if (new_) {
    const QString n = currentStrings()[Txt::newBadge];
    const QRectF box(6, 6, fm.horizontalAdvance(n) + 10, fm.height() + 2);
    // The duration label may have left a white pen behind, which would outline the badge.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xDC, 0x26, 0x26));
    p.drawRoundedRect(box, 4, 4);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, n);
  }
}

BlogArticleThumb::BlogArticleThumb(int radius, QWidget* parent) : QWidget(parent), radius_(radius) {
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Three outcomes: the picture, the bare fill while it is still on its way, or the book mark once
// the fetch has failed or there is no source.
void BlogArticleThumb::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const SkyTokens& t = sky();
  QPainterPath clip;
  clip.addRoundedRect(rect(), radius_, radius_);
  p.fillPath(clip, t.fill);
  if (const QImage picture = picture_.image(); !picture.isNull()) {
    p.setClipPath(clip);
    drawPictureCovering(p, rect(), picture);
    return;
  }
  if (!picture_.failed()) return;  // still coming
  const int mark = std::max(16, int(std::min(width(), height()) * 0.34));
  p.drawPixmap(QPointF(width() / 2.0 - mark / 2.0, height() / 2.0 - mark / 2.0),
               IconRegistry::pixmap(QStringLiteral("outlined/menu_book"), mark, t.muted, devicePixelRatioF()));
}

// ---- dot ----

LearnPulseDot::LearnPulseDot(QWidget* parent) : QWidget(parent) {
  setFixedSize(12, 12);
  anim_ = new QVariantAnimation(this);
  anim_->setStartValue(0.55);
  anim_->setEndValue(1.0);
  anim_->setDuration(1100);
  anim_->setEasingCurve(QEasingCurve::InOutQuad);
  connect(anim_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  // It breathes back and forth while it is shown; at once (reduced motion) it rests whole.
  connect(anim_, &QVariantAnimation::finished, this, [this] {
    if (!isVisible() || AnimationSpeed::instant()) return;
    anim_->setDirection(anim_->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                          : QAbstractAnimation::Forward);
    anim_->start();
  });
}

void LearnPulseDot::showEvent(QShowEvent*) {
  if (anim_->state() == QAbstractAnimation::Running) return;
  // The last hide may have stopped the dot on a backward sweep, so the direction is reset to begin
  // again at the faint end.
  anim_->setDirection(QAbstractAnimation::Forward);
  AnimationSpeed::start(anim_);
}

// Without the stop, the animation would keep ticking for a dot nobody sees; showEvent starts it
// again.
void LearnPulseDot::hideEvent(QHideEvent*) { anim_->stop(); }

void LearnPulseDot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // When the animation is not running its last value could be any point of the sweep, so the
  // resting dot is painted at full opacity instead.
  p.setOpacity(anim_->state() == QAbstractAnimation::Running ? anim_->currentValue().toDouble() : 1.0);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xDC, 0x26, 0x26, 70));
  p.drawEllipse(rect());
  p.setBrush(QColor(0xDC, 0x26, 0x26));
  // The solid core is 12 - 2 * 2.5 = 7 across, inside the translucent halo that fills the widget.
  p.drawEllipse(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5));
}

// ---- chip ----

LearnChip::LearnChip(const QString& label, bool selectable, QWidget* parent)
    : LearnTapArea(parent), label_(label), selectable_(selectable) {
  // Undoes what LearnTapArea set up: a plain category pill takes neither focus nor clicks, so a
  // click on it reaches the article view behind it.
  if (!selectable) {
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Only changes the look. It does not run the tap callback, and a tap does not select the chip by
// itself; whoever sets the callback has to call this.
void LearnChip::setSelected(bool on) {
  selected_ = on;
  update();
}

// With the fixed size policy this hint is the chip's size. The font must match the one in
// paintEvent, or the label no longer fits; the extra 28 or 16 is shared by both sides, so a 50
// wide label makes a 78x32 filter chip or a 66x20 pill.
QSize LearnChip::sizeHint() const {
  const QFontMetrics fm(walletFont(selectable_ ? 13 : 11, 700));
  return {fm.horizontalAdvance(label_) + (selectable_ ? 28 : 16), selectable_ ? 32 : 20};
}

void LearnChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const SkyTokens& t = sky();
  // The half-pixel inset keeps the whole of the 1 wide outline inside the widget.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor ink = t.brand;
  if (!selectable_) {
    QColor tint = t.brand;
    tint.setAlpha(30);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
  } else if (selected_) {
    p.setPen(Qt::NoPen);
    p.setBrush(t.brand);
    ink = t.onBrand;
  } else {
    p.setPen(QPen(t.line, 1));
    p.setBrush(Qt::NoBrush);
    ink = t.ink;
  }
  // Half the height as radius makes full round ends: a 32 high chip leaves 31 after the inset, so
  // 15.5.
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  p.setPen(ink);
  p.setFont(walletFont(selectable_ ? 13 : 11, 700));
  p.drawText(r, Qt::AlignCenter, label_);
}

// ---- cards and rows ----

namespace {

AutoText* learnTitleText(const QString& text, qreal px, int lines, QWidget* parent) {
  AutoTextContent c;
  c.text = text;
  c.style.font = walletFont(px, 600);
  c.style.color = sky().ink;
  c.maxLines = lines;
  c.overflow = TextOverflow::ellipsis;
  return new AutoText(c, parent);
}

}  // namespace

// Builds the thumbnail over a title of at most two lines. A positive width fixes the card's size
// across; zero or less leaves the width to the surrounding layout and the thumbnail's height to
// its aspect.
LearnVideoCard::LearnVideoCard(const LearnVideo& video, int width, bool isShort, const LearnFlags& flags,
                               QPointer<ProviderContainer> container, QWidget* parent)
    : LearnTapArea(parent), video_(video) {
  setObjectName(QStringLiteral("learnVideo_") + video.id);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(6);
  thumb_ = new LearnThumb(video, isShort ? 9.0 / 16.0 : 16.0 / 9.0, flags.watched.contains(video.id),
                          flags.fresh.contains(video.id), this);
  // Reading the container here starts the fetch as the card is built. Without a container the
  // thumbnail shows its video mark.
  if (container) thumb_->showPicture(&container->read(remotePicturesProvider), video.thumbnailUrl());
  if (width > 0) {
    setFixedWidth(width);
    // Dividing by width / height gives the height: a short 135 wide becomes 240 high.
    thumb_->setFixedHeight(int(width / (isShort ? 9.0 / 16.0 : 16.0 / 9.0)));
  }
  l->addWidget(thumb_);
  auto* title = learnTitleText(video.title, isShort ? 12 : 13.5, 2, this);
  title->setAttribute(Qt::WA_TransparentForMouseEvents);
  l->addWidget(title);
  l->addStretch(1);
  // The callback is stored in the card itself, so `this` is valid whenever it runs. The container
  // is held weakly and the video is passed as a copy, so the coroutine does not lean on the card's
  // members.
  setOnTap([this, container] { spawn(openLearnVideo(this, container, video_), this); });
}

LearnVideoTile::LearnVideoTile(const LearnVideo& video, std::optional<int> number, const LearnFlags& flags,
                               QPointer<ProviderContainer> container, QWidget* parent)
    : LearnTapArea(parent), video_(video) {
  setObjectName(QStringLiteral("learnTile_") + video.id);
  const SkyTokens& t = sky();
  const bool watched = flags.watched.contains(video.id);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(12);
  if (number) {
    number_ = new QLabel(QString::number(*number), this);
    // One fixed width for all numbers keeps the thumbnails of a list in line, whether the number
    // has one digit or two.
    number_->setFixedWidth(22);
    number_->setAlignment(Qt::AlignCenter);
    number_->setFont(walletFont(14, 800));
    QPalette pal = number_->palette();
    pal.setColor(QPalette::WindowText, watched ? t.good : t.muted);
    number_->setPalette(pal);
    row->addWidget(number_);
  }
  auto* thumb = new LearnThumb(video, 16.0 / 9.0, watched, flags.fresh.contains(video.id), this);
  thumb->setFixedSize(120, 68);
  if (container) thumb->showPicture(&container->read(remotePicturesProvider), video.thumbnailUrl());
  row->addWidget(thumb);
  auto* col = new QVBoxLayout;
  col->setSpacing(4);
  auto* title = learnTitleText(video.title, 14, 2, this);
  title->setAttribute(Qt::WA_TransparentForMouseEvents);
  col->addWidget(title);
  // Watched wins over the duration, even when that is known. An unwatched video of 725 seconds
  // shows "12:05"; one with no known length gives an empty text, and then no status line is added
  // and status_ stays null.
  const QString status = watched ? currentStrings()[Txt::watched] : formatDuration(video.durationSeconds);
  if (!status.isEmpty()) {
    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    if (watched) {
      auto* tick = new QLabel(this);
      tick->setPixmap(IconRegistry::pixmap(QStringLiteral("filled/check_circle"), 14, t.good, devicePixelRatioF()));
      line->addWidget(tick);
    }
    status_ = new QLabel(status, this);
    status_->setFont(walletFont(12, watched ? 700 : 500));
    QPalette pal = status_->palette();
    pal.setColor(QPalette::WindowText, watched ? t.good : t.muted);
    status_->setPalette(pal);
    line->addWidget(status_);
    line->addStretch(1);
    col->addLayout(line);
  }
  col->addStretch(1);
  row->addLayout(col, 1);
  setOnTap([this, container] { spawn(openLearnVideo(this, container, video_), this); });
}

// The label exists only when a number was given, so a row without one answers with an empty text.
QString LearnVideoTile::numberText() const { return number_ ? number_->text() : QString(); }
QString LearnVideoTile::statusText() const { return status_ ? status_->text() : QString(); }

// The language picks the thumbnail, the title and the address once, here; a view does not follow a
// later change of language and has to be built anew.
BlogArticleView::BlogArticleView(const BlogPost& post, bool row, const QString& language,
                                 QPointer<ProviderContainer> container, QWidget* parent)
    : LearnTapArea(parent), post_(post) {
  setObjectName(QStringLiteral("learnArticle"));
  // The cast gives both branches one common type, which the conditional operator needs: the two
  // layouts are siblings and do not convert to each other.
  QBoxLayout* l = row ? static_cast<QBoxLayout*>(new QHBoxLayout(this)) : new QVBoxLayout(this);
  l->setContentsMargins(row ? 12 : 0, row ? 8 : 0, row ? 12 : 0, row ? 8 : 0);
  l->setSpacing(row ? 12 : 6);
  auto* thumb = thumb_ = new BlogArticleThumb(10, this);
  if (container) thumb->showPicture(&container->read(remotePicturesProvider), post.thumbUrl(language));
  // Both sizes keep the 1200:630 shape of the preview: 120 * 630 / 1200 = 63 and 240 * 630 / 1200
  // = 126.
  if (row) thumb->setFixedSize(120, 63);
  else {
    setFixedWidth(240);
    thumb->setFixedHeight(126);
  }
  // In a row the text column can be taller than the thumbnail, which then stays at the top and is
  // not centred.
  l->addWidget(thumb, 0, row ? Qt::AlignLeft | Qt::AlignTop : Qt::Alignment());
  auto* col = new QVBoxLayout;
  col->setSpacing(6);
  title_ = learnTitleText(post.title(language), 13.5, 2, this);
  title_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  title_->setAttribute(Qt::WA_TransparentForMouseEvents);
  col->addWidget(title_);
  // A post without a category gets no chip, since an empty one would still paint a small tinted
  // pill.
  if (!post.categoryLabel().isEmpty()) col->addWidget(new LearnChip(post.categoryLabel(), false, this), 0, Qt::AlignLeft);
  col->addStretch(1);
  l->addLayout(col, 1);
  if (row) l->setStretch(0, 0);
  // The callback keeps this copy of the address and does not need the post.
  const QString url = post.url(language);
  setOnTap([this, url] { spawn(openArticle(this, url), this); });
}

QString BlogArticleView::titleText() const { return title_->text(); }

QWidget* learnSectionHeader(const QString& title, const QString& actionLabel, std::function<void()> action,
                            QWidget* parent) {
  auto* w = new QWidget(parent);
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 8, 0, 0);
  auto* t = new QLabel(title, w);
  t->setObjectName(QStringLiteral("learnSectionTitle"));
  t->setFont(walletFont(17, 800));
  l->addWidget(t, 1);
  // An empty action means no button at all, and actionLabel is then ignored.
  if (action) {
    auto* b = new QPushButton(actionLabel + QStringLiteral("  \u203A"), w);
    b->setObjectName(QStringLiteral("learnSectionAction"));
    b->setProperty("qirvaneButton", QStringLiteral("text"));
    b->setCursor(Qt::PointingHandCursor);
    // The header is the connection's context, so the stored action is dropped together with it.
    QObject::connect(b, &QPushButton::clicked, w, std::move(action));
    l->addWidget(b);
  }
  return w;
}

namespace {

class SocialButton : public LearnTapArea {
 public:
  SocialButton(const LearnFollowLink& link, QWidget* parent) : LearnTapArea(parent), link_(link) {
    setObjectName(QStringLiteral("learnFollow_") + QString::fromLatin1(link.network));
    setFixedSize(44, 44);
    setToolTip(QString::fromLatin1(link.network));
    // Only the address is captured and no widget is passed on, because openExternal reports
    // nothing back.
    setOnTap([url = QString::fromLatin1(link.url)] { spawn(openExternal(url), nullptr); });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    struct Brand {
      const char* key;
      QColor color;
    };
    static const Brand brands[] = {{"youtube", QColor(0xFF, 0x00, 0x00)},
                                   {"facebook", QColor(0x18, 0x77, 0xF2)},
                                   {"instagram", QColor(0xE1, 0x30, 0x6C)},
                                   {"tiktok", QColor(0x11, 0x11, 0x11)},
                                   {"whatsapp", QColor(0x25, 0xD3, 0x66)}};
    // Stays in use when no key in the table matches the link's network.
    QColor color = sky().brand;
    for (const Brand& b : brands)
      if (qstrcmp(b.key, link_.network) == 0) color = b.color;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF disc = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(disc);
    const QPointF c = disc.center();
    // Compares the characters and not the pointers, as equal literals need not share one address.
    const auto is = [this](const char* key) { return qstrcmp(link_.network, key) == 0; };
    if (is("youtube")) {
      // The white rounded screen with the play triangle cut in the network's red.
      p.setBrush(Qt::white);
      p.drawRoundedRect(QRectF(c.x() - 12, c.y() - 8.5, 24, 17), 5, 5);
      p.setBrush(color);
      p.drawPolygon(QPolygonF{QPointF(c.x() - 3.5, c.y() - 4.8), QPointF(c.x() - 3.5, c.y() + 4.8), QPointF(c.x() + 5, c.y())});
    } else if (is("facebook")) {
      p.setPen(Qt::white);
      p.setFont(walletFont(26, 900));
      p.drawText(QRectF(rect()).translated(1, 3), Qt::AlignCenter, QStringLiteral("f"));
    } else if (is("instagram")) {
      // The camera: a rounded square, the lens and the small flash dot.
      p.setPen(QPen(Qt::white, 2.2));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF(c.x() - 10, c.y() - 10, 20, 20), 6, 6);
      p.drawEllipse(c, 4.6, 4.6);
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::white);
      p.drawEllipse(QPointF(c.x() + 5.4, c.y() - 5.4), 1.4, 1.4);
    } else if (is("tiktok")) {
      // The black disc would sink into a dark page: a light rim keeps it round there.
      if (sky().canvas.lightness() < 128) {
        // The rim is inset by half its 1.5 pen width, so its outer edge meets the edge of the
        // disc.
        p.setPen(QPen(QColor(255, 255, 255, 150), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(disc.adjusted(0.75, 0.75, -0.75, -0.75));
      }
      // The note: a round head, its stem and the flag, with the network's cyan and red offsets.
      const auto note = [&](QPointF at, const QColor& ink) {
        QPainterPath path;
        path.addEllipse(QPointF(at.x() - 3.5, at.y() + 4.5), 4.2, 4.2);
        QPainterPath stroke;
        stroke.moveTo(at.x() + 0.7, at.y() + 4.5);
        stroke.lineTo(at.x() + 0.7, at.y() - 9.5);
        stroke.cubicTo(at.x() + 1.5, at.y() - 6, at.x() + 4, at.y() - 4.5, at.x() + 7.5, at.y() - 4.2);
        p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(stroke);
        p.setPen(QPen(ink, 2.6));
        p.drawPath(path);
      };
      note(c + QPointF(-1.2, -1.2), QColor(0x25, 0xF4, 0xEE));
      note(c + QPointF(1.2, 1.2), QColor(0xFE, 0x2C, 0x55));
      // White goes last and covers the middle, leaving the two colours as 1.2 wide fringes at the
      // upper left and lower right.
      note(c, Qt::white);
    } else if (is("whatsapp")) {
      // The round speech bubble with its tail, and the handset inside it.
      QPainterPath bubble;
      bubble.addEllipse(c, 10, 10);
      QPainterPath tail;
      tail.moveTo(c.x() - 6.5, c.y() + 6);
      tail.lineTo(c.x() - 11, c.y() + 11);
      tail.lineTo(c.x() - 2.5, c.y() + 9);
      tail.closeSubpath();
      p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      // Uniting the shapes drops the lines where they overlap, so one outline runs round the
      // bubble and its tail. The tail's two base points lie inside the circle of radius 10, which
      // leaves no gap between them.
      p.drawPath(bubble.united(tail));
      p.drawPixmap(QPointF(c.x() - 6, c.y() - 6), IconRegistry::pixmap(QStringLiteral("round/phone"), 12, Qt::white, devicePixelRatioF()));
    }
  }

 private:
  LearnFollowLink link_;
};

}  // namespace

// Adds one button for each entry of learnFollowLinks, in that order. The stretches on both sides
// keep the group centred; five buttons of 44 with four gaps of 14 take 276 in width.
QWidget* learnFollowRow(const QString& title, QWidget* parent) {
  auto* w = new QWidget(parent);
  w->setObjectName(QStringLiteral("learnFollowRow"));
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 16, 0, 8);
  l->setSpacing(10);
  auto* t = new QLabel(title, w);
  t->setAlignment(Qt::AlignCenter);
  t->setFont(walletFont(15, 800));
  l->addWidget(t);
  auto* row = new QHBoxLayout;
  row->setSpacing(14);
  row->addStretch(1);
  for (const LearnFollowLink& link : learnFollowLinks()) row->addWidget(new SocialButton(link, w));
  row->addStretch(1);
  l->addLayout(row);
  return w;
}

void LearnPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const SkyTokens& t = sky();
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (hero_) {
    // The gradient is laid corner to corner from the current size at every paint, so it fits after
    // a resize.
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, t.heroStart);
    g.setColorAt(1, t.heroEnd);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
  } else {
    p.setPen(QPen(t.line, 1));
    p.setBrush(t.card);
  }
  p.drawRoundedRect(r, 18, 18);
}

QLabel* learnTextLabel(const QString& text, QWidget* parent, qreal px, int weight, const QColor& color, bool centred) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  l->setFont(walletFont(px, weight));
  if (centred) l->setAlignment(Qt::AlignCenter);
  QPalette pal = l->palette();
  // A palette is changed as a copy and set back. The colour is fixed at this point, so a caller
  // that wants another one later has to set it on the label.
  pal.setColor(QPalette::WindowText, color);
  l->setPalette(pal);
  return l;
}

}  // namespace qirvane
