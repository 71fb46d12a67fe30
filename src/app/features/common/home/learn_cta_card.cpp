/*
 * Draws a card that offers the day's call to action, a recent video once the eligible calls are
 * done, or a fallback widget, and keeps the user's place in the preferences. resolve() is the
 * centre: it waits for the learn content, lets resolveCta() choose from the stored state, writes a
 * changed state back and fills cta_ or newVideo_, which are not set together. relook() has to
 * follow a change of either field, because it derives visibility, picture and height from them.
 * Taps and dismissals act on the same two fields, and painting and measuring share fonts and
 * wrapping so that the height fits the text.
 */
#include "features/common/home/learn_cta_card.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "core/l10n/language_notifier.h"
#include "core/media/remote_pictures.h"
#include "core/nav/app_router.h"
#include "core/providers/clock_step.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/home/insight_widgets.h"
#include "features/common/home/learn_controls.h"
#include "features/common/home/learn_providers.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/kit/user_write.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace qirvane {

namespace {

// Gives a null pointer when the container is gone, the cell disappears during the wait or loading
// ends without a value, so callers must test the result. Both objects are held by QPointer because
// either may be destroyed while this sleeps.
QCoro::Task<LearnDataPtr> awaitLearnData(QPointer<ProviderContainer> c) {
  if (!c) co_return LearnDataPtr();
  QPointer<AsyncCell<LearnDataPtr>> cell = &c->read(learnDataProvider);
  // Polled: an awaited signal with a time limit stays connected after its limit passes
  // and, when the signal comes later, runs on an awaiter that is gone.
  while (cell && cell->value().isLoading()) {
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(50));
    co_await pause;
  }
  if (!cell || !cell->value().hasValue()) co_return LearnDataPtr();
  co_return cell->value().value();
}

// The caller does not wait for the report, and the task gets no owner, unlike the card's other
// tasks, which are given the card.
void sendEvent(const QString& ctaId, const char* kind) {
  spawn(logCtaEvent(backendClient(), ctaId, QString::fromLatin1(kind)), nullptr);
}

QString ctaLanguage(ProviderContainer& c) { return appLanguageName(c.read(languageProvider).value()); }

}  // namespace

LearnCtaCard::LearnCtaCard(ProviderContainer& container, QWidget* fallback, QWidget* parent)
    : QWidget(parent), container_(&container), fallback_(fallback) {
  setObjectName(QStringLiteral("learnCtaCard"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  if (fallback) {
    fallback->setParent(this);
    l->addWidget(fallback);
  }
  setCursor(Qt::PointingHandCursor);
  relook();
  // Runs from the event loop after the constructor has returned. With the card as context object,
  // the timer does nothing if the card is deleted first.
  QTimer::singleShot(0, this, [this] { spawn(resolve(), this); });
  onApplicationState(this, [this](Qt::ApplicationState s) {
    if (s == Qt::ApplicationActive) spawn(resolve(), this);
  });
  // Left open past midnight the card moves on as a new start would: the next call to
  // action, and one closed yesterday comes back.
  onNewDay(container, this, [this](const QDate&) { spawn(resolve(), this); });
}

// Started by the timer, by the app becoming active and by a new day, which may overlap; busy_ lets
// the first run finish and drops the others.
QCoro::Task<> LearnCtaCard::resolve() {
  if (busy_ || !container_) co_return;
  busy_ = true;
  QPointer<LearnCtaCard> self(this);
  QPointer<ProviderContainer> c = container_;
  try {
    // The value is dropped; when this read builds the notifier, its constructor starts loading the
    // blog posts.
    c->read(blogPostsProvider);
    const LearnDataPtr data = co_await awaitLearnData(c);
    // The card and the container are checked once here because nothing below suspends again.
    // Without content the card stays as it is, and busy_ is released so that a later trigger can
    // try again.
    if (!self || !c || !data) {
      if (self) busy_ = false;
      co_return;
    }
    UserPrefs& prefs = c->read(userPrefsProvider);
    const LearnCtaState stored = LearnCtaState::parse(prefs.get(QString::fromLatin1(kLearnCtaStateKey)));
    const bool staff = c->read(learnIsEmployeeProvider);
    const QString today = learnToday();
    const bool closedToday = stored.dismissedDay == today;
    const QList<LearnCta> eligible = eligibleCtas(*data, staff);
    const LearnCtaResolution r = resolveCta(eligible, stored, today);
    // An unchanged state is not written again, so returning to the app several times a day does
    // not rewrite the preference.
    if (!r.state.sameAs(stored)) prefs.set(QString::fromLatin1(kLearnCtaStateKey), QString::fromStdString(r.state.toJson().dump()));
    // Sent for a fresh pick, not when a later run on the same state finds the same call again.
    if (r.newlyPicked && r.cta) sendEvent(r.cta->id, "shown");
    state_ = r.state;
    cta_ = r.cta;
    newVideo_.reset();
    // The check for an empty list matters: allDone starts true and would stay so with nothing
    // done. With calls a and b eligible and just a done, allDone turns false and no video is
    // offered.
    if (!cta_ && !staff && !closedToday && !eligible.isEmpty()) {
      bool allDone = true;
      for (const LearnCta& e : eligible) allDone = allDone && r.state.done.contains(e.id);
      if (allDone)
        if (std::optional<LearnVideo> v = freshNewVideo(*data); v && !r.state.nvDismissed.contains(v->id)) newVideo_ = v;
    }
    relook();
  } catch (const std::exception&) {
    // The card keeps what it showed.
  }
  // Also reached after a caught exception; if busy_ stayed true, each later resolve() would return
  // at once.
  if (self) busy_ = false;
}

// The member is replaced before the container check, so the card carries on with the new state
// even when there is nowhere left to write it.
void LearnCtaCard::persist(LearnCtaState next) {
  state_ = std::move(next);
  if (!container_) return;
  UserPrefs& prefs = container_->read(userPrefsProvider);
  runUserWrite(this, [&] { prefs.set(QString::fromLatin1(kLearnCtaStateKey), QString::fromStdString(state_.toJson().dump())); },
               QStringLiteral("learn card"));
}

void LearnCtaCard::tapCta() {
  if (!cta_ || preview_) return;
  // Copied because resolve() may replace cta_ while the task below waits for the content.
  const LearnCta cta = *cta_;
  sendEvent(cta.id, "clicked");
  QPointer<LearnCtaCard> self(this);
  // The lambda captures nothing on purpose: parameters are copied into the coroutine's frame,
  // while captures would live in a temporary that is destroyed at the end of this statement.
  spawn([](QPointer<LearnCtaCard> me, QPointer<ProviderContainer> c, LearnCta cta) -> QCoro::Task<> {
    const LearnDataPtr data = co_await awaitLearnData(c);
    if (!me || !data) co_return;
    const QString target = cta.targetId.value_or(QString());
    const auto playlist = [&] {
      // A call without a target leads to the configured course playlist. Percent-encoding keeps
      // the id within one path segment: a/b becomes a%2Fb.
      const QString id = target.isEmpty() ? data->config.coursePlaylist : target;
      return QStringLiteral("/learn/playlist/") + QString::fromUtf8(QUrl::toPercentEncoding(id));
    };
    if (cta.targetKind == u"video") {
      if (!target.isEmpty()) {
        LearnVideo v;
        v.id = target;
        co_await openExternal(v.youtubeUrl());
      } else {
        AppRouter::instance().pushLocation(QStringLiteral("/learn"));
      }
    } else if (cta.targetKind == u"intro") {
      if (data->config.introVideoId && !data->config.introVideoId->isEmpty()) {
        LearnVideo v;
        v.id = *data->config.introVideoId;
        co_await openExternal(v.youtubeUrl());
      } else {
        AppRouter::instance().pushLocation(playlist());
      }
    } else if (cta.targetKind == u"playlist") {
      AppRouter::instance().pushLocation(playlist());
    } else {
      AppRouter::instance().pushLocation(QStringLiteral("/learn"));
    }
  }(self, container_, cta), this);
}

// The id is reported and the state stored before cta_ is cleared. The fallback, if there is one,
// then takes the place; resolve() offers no new video on a day that was closed.
void LearnCtaCard::dismissCta() {
  if (!cta_ || preview_) return;
  sendEvent(cta_->id, "dismissed");
  persist(state_.copyWith(learnToday()));
  cta_.reset();
  relook();
}

void LearnCtaCard::tapNewVideo() {
  if (!newVideo_ || preview_) return;
  spawn(openLearnVideo(this, container_, *newVideo_), this);
}

void LearnCtaCard::dismissNewVideo() {
  if (!newVideo_ || preview_) return;
  // The id is stored next to today's date, so this video stays away on later days while a
  // different one can still appear.
  QSet<QString> nv = state_.nvDismissed;
  nv.insert(newVideo_->id);
  persist(state_.copyWith(learnToday(), nv));
  newVideo_.reset();
  relook();
}

// Brings the widget in line with cta_ and newVideo_. With neither of them and no fallback the card
// hides itself, so a layout gives it no room.
void LearnCtaCard::relook() {
  const bool own = cta_ || newVideo_;
  if (fallback_) fallback_->setVisible(!own);
  setVisible(own || fallback_);
  // The call to action's own picture over its gradient, or the new video's thumbnail.
  const QString address = newVideo_ ? newVideo_->thumb16x9Url()
                          : cta_ && cta_->imageUrl ? cta_->imageUrl->trimmed()
                                                   : QString();
  // Followed again just when the address changes, so a repeated resolve() does not restart a
  // picture that is already there. An empty address passes no source.
  if (container_ && address != picture_.url())
    picture_.follow(this, address.isEmpty() ? nullptr : &container_->read(remotePicturesProvider), address);
  if (newVideo_) {
    setFixedHeight(newVideoHeight());
  } else if (cta_) {
    // 16:9 of the drawn width, which stops at 560: 400 wide gives 225 high, 560 and wider give
    // 315.
    setFixedHeight(std::min(width(), 560) * 9 / 16);
  } else {
    // setFixedHeight() sets both limits, so both must be lifted before the fallback can decide the
    // height again.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
  }
  updateGeometry();
  update();
}

namespace {

// The thumbnail starts at 12 and is 128 wide; another 12 of space brings the text column to 152.
constexpr qreal kNewVideoTextLeft = 152;
QFont newVideoTitleFont() { return walletFont(14, 700); }

}  // namespace

QStringList LearnCtaCard::newVideoTitleLines() const {
  if (!newVideo_) return {};
  // The width counts as at least 420 and at most 560, so the text gets 220 to 360. The 48 on the
  // right keeps the title clear of the close button, which starts 36 from the edge.
  const qreal w = std::min(std::max(width(), 420), 560) - kNewVideoTextLeft - 48;
  return wrapTextIntoLines(newVideo_->title, newVideoTitleFont(), std::max<qreal>(40, w), 2);
}

// The badge, up to two title lines and the pill, beside a 16:9 thumbnail.
int LearnCtaCard::newVideoHeight() const {
  // An empty title still reserves one line. With a line spacing of 18, two lines put the pill at
  // 34 + 36 + 6 = 76 and the height at 76 + 32 + 12 = 120. The floor of 96 is the 72 high
  // thumbnail with 12 above and below.
  const int lines = std::max<int>(1, int(newVideoTitleLines().size()));
  const int pillTop = 34 + int(std::ceil(QFontMetricsF(newVideoTitleFont()).lineSpacing() * lines)) + 6;
  return std::max(96, pillTop + 32 + 12);
}

QSize LearnCtaCard::sizeHint() const {
  if (newVideo_) return {420, newVideoHeight()};
  if (cta_) return {420, 420 * 9 / 16};
  return fallback_ ? fallback_->sizeHint() : QSize(0, 0);
}

// The heights depend on the width alone, so the resize caused by setting one arrives at the same
// value and the sequence ends.
void LearnCtaCard::resizeEvent(QResizeEvent*) {
  if (cta_) setFixedHeight(std::min(width(), 560) * 9 / 16);
  else if (newVideo_) setFixedHeight(newVideoHeight());
  else {
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
  }
}

// Measured from the drawn box, not the widget: at 560 or wider it spans 524 to 552. Painting and
// hit testing both use it, so the cross stays where it can be hit.
QRect LearnCtaCard::closeRect() const { return QRect(std::min(width(), 560) - 36, 8, 28, 28); }

void LearnCtaCard::mouseReleaseEvent(QMouseEvent* e) {
  if (preview_ || e->button() != Qt::LeftButton) return;
  const bool onClose = closeRect().contains(e->position().toPoint());
  if (cta_) onClose ? dismissCta() : tapCta();
  else if (newVideo_) onClose ? dismissNewVideo() : tapNewVideo();
}

void LearnCtaCard::paintEvent(QPaintEvent*) {
  if (!cta_ && !newVideo_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const SkyTokens& t = sky();
  const Strings& s = currentStrings();
  const QRectF box(0, 0, std::min(width(), 560), height());
  const qreal dpr = devicePixelRatioF();
  const auto pill = [&](QPointF at, const QColor& bg, const QColor& ink) {
    p.setFont(walletFont(13, 800));
    const QString text = s[Txt::watch];
    // The 44 covers the icon's column of 32 on the left and the margin on the right. The icon of
    // 20 starts at 8 and ends at 28, 4 before the text.
    const QRectF r(at, QSizeF(QFontMetrics(p.font()).horizontalAdvance(text) + 44, 32));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(r, 16, 16);
    p.drawPixmap(QPointF(r.left() + 8, r.top() + 6), IconRegistry::pixmap(QStringLiteral("filled/play_circle"), 20, ink, dpr));
    p.setPen(ink);
    p.drawText(r.adjusted(32, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
  };
  const auto cross = [&](const QColor& ink) {
    p.drawPixmap(closeRect().adjusted(4, 4, -4, -4).topLeft(), IconRegistry::pixmap(QStringLiteral("round/close"), 20, ink, dpr));
  };
  if (cta_) {
    QPainterPath clip;
    clip.addRoundedRect(box, 18, 18);
    p.setClipPath(clip);
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0, t.heroStart);
    g.setColorAt(1, t.heroEnd);
    p.fillRect(box, g);
    // The picture once it has come; while it comes, or when it cannot, the gradient alone.
    if (const QImage picture = picture_.image(); !picture.isNull()) drawPictureCovering(p, box, picture);
    // Darkens the left side, where the hook stands, so that white text stays readable on a bright
    // picture.
    QLinearGradient shade(box.topLeft(), box.topRight());
    shade.setColorAt(0, QColor(0, 0, 0, 120));
    shade.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(box, shade);
    const QString lang = container_ ? ctaLanguage(*container_) : QStringLiteral("en");
    // The font grows with the box: 560 gives about 25, and from 330 downwards it stays at 15.
    QFont f = walletFont(std::max<qreal>(15, box.width() / 22), 800);
    p.setFont(f);
    p.setPen(Qt::white);
    // The 80 left out of the height keeps the text off the pill: in a box 315 high the text area
    // ends at 255 and the pill starts at 263.
    const QRectF text(box.left() + 20, box.top() + 20, box.width() * 0.62, box.height() - 80);
    const QFontMetrics fm(f);
    const QString hook = hookFor(*cta_, lang);
    // At most four lines, the last cut with an ellipsis when the hook runs on.
    const QStringList lines = wrapTextIntoLines(hook, f, text.width(), 4);
    // Short hooks are centred in the space of four lines. With a spacing of 30, one line moves
    // down by (120 - 30) / 2 = 45, if the text area is at least 120 high.
    const qreal blockH = std::min<qreal>(text.height(), fm.lineSpacing() * lines.size());
    p.drawText(QRectF(QPointF(text.left(), text.top() + std::max<qreal>(0, (std::min<qreal>(text.height(), fm.lineSpacing() * 4) - blockH) / 2)),
                      QSizeF(text.width(), blockH)),
               Qt::AlignLeft | Qt::AlignTop, lines.join(QLatin1Char('\n')));
    pill(QPointF(box.left() + 20, box.bottom() - 52), Qt::white, t.brandDeep);
    cross(Qt::white);
    return;
  }
  QPainterPath frame;
  // The half-pixel inset puts the 1 wide outline on whole pixels and keeps it from being cut at
  // the widget's edge.
  frame.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  p.fillPath(frame, t.card);
  p.setPen(QPen(t.line, 1));
  p.drawPath(frame);
  // The video's medium thumbnail, its placeholder while it comes, a video mark when it cannot.
  const QRectF thumb(12, (box.height() - 72) / 2, 128, 72);
  p.setPen(Qt::NoPen);
  p.setBrush(t.fill);
  p.drawRoundedRect(thumb, 8, 8);
  if (const QImage picture = picture_.image(); !picture.isNull()) {
    // The rounded clip is for the thumbnail alone; without the restore, the badge, title and pill
    // outside it would not be drawn.
    p.save();
    QPainterPath round;
    round.addRoundedRect(thumb, 8, 8);
    p.setClipPath(round);
    drawPictureCovering(p, thumb, picture);
    p.restore();
  } else if (picture_.failed()) {
    p.drawPixmap(QPointF(thumb.center().x() - 14, thumb.center().y() - 14),
                 IconRegistry::pixmap(QStringLiteral("outlined/videocam"), 28, t.muted, dpr));
  }
  p.setFont(walletFont(10, 800));
  const QString badge = s[Txt::newBadge];
  const QRectF b(kNewVideoTextLeft, 12, QFontMetrics(p.font()).horizontalAdvance(badge) + 10, 18);
  p.setBrush(QColor(0xDC, 0x26, 0x26));
  p.drawRoundedRect(b, 4, 4);
  p.setPen(Qt::white);
  p.drawText(b, Qt::AlignCenter, badge);
  // The title on at most two lines, the rest cut with an ellipsis.
  p.setPen(t.ink);
  p.setFont(newVideoTitleFont());
  const QStringList lines = newVideoTitleLines();
  const qreal lineH = QFontMetricsF(p.font()).lineSpacing();
  for (int i = 0; i < lines.size(); ++i)
    p.drawText(QRectF(kNewVideoTextLeft, 34 + i * lineH, box.width() - kNewVideoTextLeft - 48, lineH),
               Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
  // The same sum as pillTop in newVideoHeight(); the two must change together or the pill leaves
  // its place above the bottom margin.
  pill(QPointF(kNewVideoTextLeft, 34 + std::ceil(lineH * std::max<qsizetype>(1, lines.size())) + 6), t.brand, t.onBrand);
  cross(t.muted);
}

namespace {

// The preview's own banner: "Learn Qirvane", "Videos, course & tips" and "Watch".
class LearnPreviewBanner : public QWidget {
 public:
  explicit LearnPreviewBanner(QWidget* parent = nullptr) : QWidget(parent) {
    setObjectName(QStringLiteral("learnPreviewBanner"));
    setMinimumHeight(140);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Tells layouts that the height follows from the width, so that they ask heightForWidth().
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  // 16 : 9 like the call to action's panel.
  bool hasHeightForWidth() const override { return true; }
  // Never so short that the texts reach the pill.
  int heightForWidth(int w) const override {
    const qreal texts = titleLines(w).size() * QFontMetricsF(titleFont()).lineSpacing() + 4 +
                        subtitleLines(w).size() * QFontMetricsF(subtitleFont()).lineSpacing();
    // The fixed part is 80: 16 above the texts, 16 between them and the pill, 32 for the pill and
    // 16 below. At 400 wide the ratio gives 225, while at 200 it gives 112 and the minimum of 140
    // or the texts decide.
    return std::max({140, std::min(w, 560) * 9 / 16, int(std::ceil(16 + texts + 16 + 32 + 16))});
  }
  QSize sizeHint() const override { return {420, heightForWidth(420)}; }
  // The two texts as drawn: at most two lines each.
  QStringList titleLines(int w) const { return wrapTextIntoLines(currentStrings()[Txt::learnQirvane], titleFont(), textWidth(w), 2); }
  QStringList subtitleLines(int w) const {
    return wrapTextIntoLines(currentStrings()[Txt::videosCourseTips], subtitleFont(), textWidth(w), 2);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const SkyTokens& t = sky();
    const Strings& s = currentStrings();
    const QRectF box(0, 0, std::min(width(), 560), height());
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0, t.heroStart);
    g.setColorAt(1, t.heroEnd);
    QPainterPath clip;
    clip.addRoundedRect(box, 18, 18);
    p.fillPath(clip, g);
    p.setPen(Qt::white);
    qreal y = box.top() + 16;
    // Moves the shared y down line by line, so the subtitle starts right after however many lines
    // the title took, plus the 4 that heightForWidth() also counts.
    const auto lines = [&](const QStringList& texts, const QFont& font) {
      p.setFont(font);
      const qreal h = QFontMetricsF(font).lineSpacing();
      for (const QString& line : texts) {
        p.drawText(QRectF(box.left() + 20, y, textWidth(width()), h), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += h;
      }
    };
    lines(titleLines(width()), titleFont());
    y += 4;
    lines(subtitleLines(width()), subtitleFont());
    p.setFont(walletFont(13, 800));
    const QRectF pill(box.left() + 20, box.bottom() - 48, QFontMetrics(p.font()).horizontalAdvance(s[Txt::watch]) + 44, 32);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(pill, 16, 16);
    p.drawPixmap(QPointF(pill.left() + 8, pill.top() + 6),
                 IconRegistry::pixmap(QStringLiteral("filled/play_circle"), 20, t.brandDeep, devicePixelRatioF()));
    p.setPen(t.brandDeep);
    p.drawText(pill.adjusted(32, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft, s[Txt::watch]);
  }

 private:
  static QFont titleFont() { return walletFont(18, 800); }
  static QFont subtitleFont() { return walletFont(13, 500); }
  // Leaves 20 on each side, so 560 gives 520; the floor of 40 keeps the wrapping width positive in
  // a very narrow widget.
  static qreal textWidth(int w) { return std::max<qreal>(40, std::min(w, 560) - 40); }
};

}  // namespace

LearnCtaCard* newHomeLearnPreview(ProviderContainer& container, QWidget* parent) {
  // The banner is created without a parent because the card's constructor adopts it.
  auto* card = new LearnCtaCard(container, new LearnPreviewBanner, parent);
  card->setPreview(true);
  // Mouse events pass to what lies beneath the preview, while the preview flag also stops direct
  // calls to the tap and dismiss methods.
  card->setAttribute(Qt::WA_TransparentForMouseEvents);
  card->setCursor(Qt::ArrowCursor);
  return card;
}

}  // namespace qirvane
