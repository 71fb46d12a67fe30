/*
 * Draws a card for the first fetched announcement whose id is not among the ids dismissed on this
 * device. A provider listener fills all_ and a press on the close button extends hidden_; both
 * then call rebuild(), which picks shown_, refreshes the labels and lets loadPicture() follow the
 * picture address. Network reads run as coroutines that can end after the card has moved on or
 * been destroyed, so their results are checked before use. Failures of the list or picture read
 * leave a smaller card or none, with no message.
 */
#include "features/home/announcement_banner.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/platform/facades.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/remote_content.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/stored_image.h"
#include "l10n/text_fields.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

namespace {

// A value of spaces only counts as absent, so callers need only has_value() to know there is
// something to use. The text comes back untrimmed.
std::optional<QString> nonBlank(const Payload& row, const QString& key) {
  const std::optional<QString> v = row.optStr(key);
  if (!v || v->trimmed().isEmpty()) return std::nullopt;
  return v;
}

QCoro::Task<QList<Announcement>> fetchAnnouncements() {
  QList<Announcement> out;
  BackendClient* client = backendClient();
  if (!client) co_return out;
  try {
    TableQuery q;
    q.table = QStringLiteral("announcements");
    q.columns = QStringLiteral("id, title, body, image_url, link_url, created_at");
    q.order = {QStringLiteral("created_at.desc")};
    q.limit = 10;
    QCoro::Task<QList<Payload>> read = client->select(q);
    const QList<Payload> rows = co_await std::move(read);
    // The cap is applied again to what came back, so the list stays at ten even if the reply holds
    // more rows.
    for (const Payload& row : rows.mid(0, 10)) out << Announcement::fromMap(row);
  } catch (...) {
    out.clear();  // no network, a refusal or a bad row: no announcement
  }
  co_return out;
}

// The address is taken by value: it then lives in the coroutine's own frame and stays valid after
// the caller's string is gone. Text without a scheme opens nothing.
QCoro::Task<> openLink(QString address) {
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid() || url.scheme().isEmpty()) co_return;
  UrlLauncher launcher(nullptr);
  QCoro::Task<bool> open = launcher.launch(url);
  // Waiting here keeps the local launcher alive until the launch has finished.
  co_await std::move(open);
}

// The picture across the card's width at 16 : 9, cropped to fill.
class AnnouncementPictureBox : public QWidget {
 public:
  explicit AnnouncementPictureBox(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("announcementPicture"));
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    // Clicks on the picture fall through to the banner, whose mouseReleaseEvent opens the link.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setImage(QImage image) {
    image_ = std::move(image);
    updateGeometry();
    update();
  }
  bool hasHeightForWidth() const override { return true; }
  // Whole-pixel division: 320 wide gives 180 high, 100 wide gives 56.
  int heightForWidth(int w) const override { return w * 9 / 16; }
  QSize sizeHint() const override { return {320, 180}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (image_.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The card's rounded top corners cut the picture; its lower edge meets the texts.
    QPainterPath clip;
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, 0);
    // The rounded shape reaches 16 below the box, so its lower corners lie outside and the
    // intersection cuts them off. At a height of 180 the shape ends at 196 and the visible bottom
    // edge stays square.
    clip.addRoundedRect(r.adjusted(0, 0, 0, 16), 16, 16);
    p.setClipPath(clip.intersected([&] {
      QPainterPath box;
      box.addRect(r);
      return box;
    }()));
    paintImageBytes(&p, QRectF(rect()), image_, ImageFit::cover);
  }

 private:
  QImage image_;
};

QCoro::Task<std::optional<QByteArray>> fetchAnnouncementPicture(QString address) {
  const QUrl url(address.trimmed(), QUrl::StrictMode);
  // Only a secure address is read; anything else shows no picture.
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) co_return std::nullopt;
  // The shared pointer sits in the coroutine frame, so the fetcher outlives the wait for its
  // reply.
  auto fetcher = std::make_shared<HttpSiteFetcher>(url);
  auto reading = fetcher->get(url.path());
  std::optional<QByteArray> bytes = co_await reading;
  co_return bytes;
}

}  // namespace

const SeamProvider<AnnouncementPictureSeam> announcementPictureSeamProvider{QStringLiteral("announcementPictureSeamProvider")};

// Fills the seam only while it is empty, so a fetch function set earlier stays in place.
void bindAnnouncementPictures(ProviderContainer& container) {
  AnnouncementPictureSeam& seam = container.read(announcementPictureSeamProvider);
  if (!seam.fetch) seam.fetch = fetchAnnouncementPicture;
}

Announcement Announcement::fromMap(const Payload& row) {
  Announcement a;
  const auto& j = row.json();
  auto it = j.find("id");
  // Ids are compared as text with the stored list, so an id that is not a JSON string is written
  // out as its JSON text: the number 42 becomes "42". A missing id stays empty.
  if (it != j.end()) a.id = it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
  a.title = row.str(QStringLiteral("title"));
  a.body = row.str(QStringLiteral("body"));
  a.imageUrl = nonBlank(row, QStringLiteral("image_url"));
  a.linkUrl = nonBlank(row, QStringLiteral("link_url"));
  return a;
}

const FutureProvider<QList<Announcement>> announcementsProvider{
    QStringLiteral("announcementsProvider"), [](Ref& ref) { return futureCell<QList<Announcement>>(ref, fetchAnnouncements()); }};

QStringList dismissedAnnouncements(AppDb& db) {
  const std::optional<QString> v = db.getSetting(kDismissedAnnouncementsKey);
  if (!v) return {};
  const QJsonDocument doc = QJsonDocument::fromJson(v->toUtf8());
  if (!doc.isArray()) return {};
  QStringList out;
  // Going through a variant keeps numeric entries: 7 is read as "7", where a direct string read of
  // the JSON value would give an empty string.
  for (const QJsonValue& e : doc.array()) out << e.toVariant().toString();
  return out;
}

// The order of the list decides. With ids 9, 8, 7 and 9 hidden the result is 8; with all three
// hidden there is none and the card disappears.
std::optional<Announcement> firstShownAnnouncement(const QList<Announcement>& all, const QStringList& hidden) {
  for (const Announcement& a : all)
    if (!hidden.contains(a.id)) return a;
  return std::nullopt;
}

AnnouncementBanner::AnnouncementBanner(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(&container) {
  setObjectName(QStringLiteral("AnnouncementBanner"));
  // The picture runs across the whole card at its top; the texts and the close button
  // sit under it, 14 in from the left, 8 from the right and 12 from top and bottom.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 4, 0, 4);
  outer->setSpacing(0);
  pictureBox_ = new AnnouncementPictureBox(this);
  pictureBox_->hide();
  outer->addWidget(pictureBox_);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(14, 12, 8, 12);
  outer->addLayout(row);
  auto* col = new QVBoxLayout;
  col->setSpacing(0);
  title_ = new QLabel(this);
  title_->setFont(controls::fontPx(15, QFont::ExtraBold));
  title_->setWordWrap(true);
  body_ = new QLabel(this);
  body_->setWordWrap(true);
  body_->setFont(controls::fontPx(13, QFont::Normal));
  // The body is set as markup to get its line height, so rebuild() must escape the text first.
  body_->setTextFormat(Qt::RichText);
  // "Open" and a forward arrow.
  openRow_ = new QWidget(this);
  auto* ol = new QHBoxLayout(openRow_);
  ol->setContentsMargins(0, 6, 0, 0);
  ol->setSpacing(2);
  open_ = new QLabel(openRow_);
  open_->setObjectName(QStringLiteral("announcementOpen"));
  open_->setFont(controls::fontPx(13, QFont::Bold));
  openArrow_ = new QLabel(openRow_);
  ol->addWidget(open_);
  ol->addWidget(openArrow_);
  ol->addStretch(1);
  col->addWidget(title_);
  col->addWidget(body_);
  col->addWidget(openRow_);
  row->addLayout(col, 1);
  close_ = new QToolButton(this);
  close_->setObjectName(QStringLiteral("announcementHide"));
  close_->setAutoRaise(true);
  close_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18, sky().muted, devicePixelRatioF())));
  row->addWidget(close_, 0, Qt::AlignTop);
  // Read before listening starts, so a rebuild run by the listener already leaves out the
  // dismissed ids.
  hidden_ = dismissedAnnouncements(container.read(dbProvider));
  container.listen(announcementsProvider, this, [this](AsyncCell<QList<Announcement>>& c) {
    // A cell without a value, be it loading or failed, counts as an empty list, which hides the
    // card.
    all_ = c.value().hasValue() ? c.value().value() : QList<Announcement>{};
    rebuild();
  }, true);
  rebuild();
}

void AnnouncementBanner::rebuild() {
  shown_ = firstShownAnnouncement(all_, hidden_);
  setVisible(shown_.has_value());
  // Runs before the early return so that a card with nothing to show also drops its old picture.
  loadPicture();
  if (!shown_ || !container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  const QColor ink = t.brightness == Brightness::dark ? t.ink : t.brandDeep;
  for (QLabel* l : {title_, body_}) {
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, ink);
    l->setPalette(pal);
  }
  title_->setText(shown_->title);
  // The body 3 under the title, its lines 1.3 apart.
  body_->setText(QStringLiteral("<div style='margin-top:3px; line-height:130%'>%1</div>")
                     .arg(shown_->body.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
  body_->setVisible(!shown_->body.isEmpty());
  openRow_->setVisible(shown_->linkUrl.has_value());
  open_->setText(s[Txt::pOpen2]);
  QPalette op = open_->palette();
  op.setColor(QPalette::WindowText, t.accent);
  open_->setPalette(op);
  openArrow_->setPixmap(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 15, t.accent, devicePixelRatioF()));
  close_->setToolTip(s[Txt::hide]);
  setCursor(shown_->linkUrl ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // rebuild() runs many times on the same button. Without this, older handlers would stay
  // connected and one press would also dismiss the ids of earlier announcements.
  disconnect(close_, nullptr, this, nullptr);
  const QString id = shown_->id;
  connect(close_, &QToolButton::clicked, this, [this, id] { dismiss(id); });
  update();
}

void AnnouncementBanner::loadPicture() {
  const std::optional<QString> address = shown_ ? shown_->imageUrl : std::nullopt;
  // A rebuild that leaves the address unchanged keeps the picture and starts no second read. This
  // also means a failed read is not repeated until the address changes.
  if (address == pictureFor_) return;
  // Set before the read starts, because the reply is matched against it. If A is dismissed while
  // its picture loads and B has another address, this holds B's address when A's bytes arrive, and
  // they are dropped.
  pictureFor_ = address;
  picture_ = QImage();
  static_cast<AnnouncementPictureBox*>(pictureBox_)->setImage(QImage());
  pictureBox_->hide();
  if (!address || !container_) return;
  const AnnouncementPictureSeam seam = container_->read(announcementPictureSeamProvider);
  if (!seam.fetch) return;
  QPointer<AnnouncementBanner> self(this);
  // The coroutine gets what it needs as parameters, which are kept in its frame. Captures would
  // belong to the temporary lambda and be gone once this statement ends, while the read may still
  // be waiting.
  spawn(
      [](QPointer<AnnouncementBanner> me, QCoro::Task<std::optional<QByteArray>> reading, QString asked) -> QCoro::Task<> {
        const std::optional<QByteArray> bytes = co_await reading;
        // A picture that cannot be had, or arrives for an announcement no longer shown, is left out.
        if (!me || !bytes || me->pictureFor_ != asked) co_return;
        QImage image;
        // Bytes that do not decode as an image leave the box hidden, as a failed read does.
        if (!image.loadFromData(*bytes) || image.isNull()) co_return;
        me->picture_ = image;
        static_cast<AnnouncementPictureBox*>(me->pictureBox_)->setImage(image);
        me->pictureBox_->show();
      }(self, seam.fetch(*address), *address),
      this, QStringLiteral("announcement picture"));
}

// Memory and screen change first, so the next announcement appears without waiting for the write.
// If the container is gone, the id stays hidden only as long as this widget lives.
void AnnouncementBanner::dismiss(const QString& id) {
  if (!hidden_.contains(id)) hidden_ << id;
  rebuild();
  if (!container_) return;
  AppDb& db = container_->read(dbProvider);
  // The whole list is rewritten each time, as the JSON array that dismissedAnnouncements() reads
  // back.
  const QString kept = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(hidden_)).toJson(QJsonDocument::Compact));
  runUserWrite(this, [&] { db.setSetting(kDismissedAnnouncementsKey, kept); }, QStringLiteral("announcement dismiss"));
}

void AnnouncementBanner::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && shown_ && shown_->linkUrl) spawn(openLink(*shown_->linkUrl), this, QStringLiteral("announcement link"));
  QWidget::mouseReleaseEvent(e);
}

void AnnouncementBanner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor border = sky().accent;
  border.setAlphaF(0.18);
  p.setPen(QPen(border, 1));
  p.setBrush(sky().fill);
  // The 4 above and below matches the outer layout margin. The extra half pixel centres the 1 wide
  // border on a pixel row, so it stays sharp, and matches the inset of the picture's clip.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 4.5, -0.5, -4.5), 16, 16);
}

}  // namespace qirvane
