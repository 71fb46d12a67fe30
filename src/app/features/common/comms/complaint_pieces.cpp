#include "features/common/comms/complaint_pieces.h"
#include "features/common/comms/reply_thread_page.h"

#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

#include "core/format/date_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/repo_base.h"
#include "core/repos/social_repos.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/language_follow.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/user_write.h"
#include "features/common/people/party_support.h"

namespace qirvane {

QString complaintStatusKey(const QString& status) {
  if (status == QLatin1String("solving") || status == QLatin1String("solved")) return status;
  return QStringLiteral("pending");
}

QString complaintStatusLabel(const Strings& s, const QString& status) {
  const QString k = complaintStatusKey(status);
  if (k == QLatin1String("solving")) return s[Txt::workingOnIt];
  if (k == QLatin1String("solved")) return s[Txt::cmDone];
  return s[Txt::cmPending];
}

QColor complaintStatusColor(const QirvaneTheme& theme, const QString& status) {
  const QString k = complaintStatusKey(status);
  if (k == QLatin1String("solving")) return theme.sky.primary;
  if (k == QLatin1String("solved")) return theme.money.positive;
  return theme.sky.warn;
}

QColor complaintStatusColor(const QString& status) {
  return complaintStatusColor(ThemeController::instance().theme(), status);
}

QString complaintDayLabel(const Strings& s, const QDateTime& time, const QDateTime& now) {
  const QDate today = now.toLocalTime().date();
  const QDate day = time.toLocalTime().date();
  const qint64 days = day.daysTo(today);
  if (days == 0) return s[Txt::ledToday];
  if (days == 1) return s[Txt::ledYesterday];
  return formatDate(time.toLocalTime());
}

QString complaintDayLabel(const Strings& s, const QDateTime& time) { return complaintDayLabel(s, time, Clock::current().now()); }

QStringList decodeImageKeys(const QString& json) {
  if (json.isEmpty()) return {};
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &err);
  if (err.error != QJsonParseError::NoError || !doc.isArray()) return {};
  QStringList out;
  for (const QJsonValue& v : doc.array())
    if (v.isString()) out.append(v.toString());
  return out;
}

QString encodeImageKeys(const QStringList& keys) {
  return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact));
}

QString complaintClock(const QDateTime& time) { return time.toLocalTime().toString(QStringLiteral("HH:mm")); }

AppDb* commsDb(ProviderContainer& container) {
  try {
    return &container.read(dbProvider);
  } catch (...) {
    return nullptr;
  }
}

QString complaintActor() { return currentUserId().value_or(QStringLiteral("offline")); }

// ---- Status chip ---------------------------------------------------------------------

namespace {
// `size` logical pixels, halves kept (11.5 is not drawn as 12).
QFont chipFont(qreal size) {
  QFont f;
  f.setPointSizeF(size * 0.75);
  f.setWeight(QFont::ExtraBold);
  return f;
}
}  // namespace

ComplaintStatusChip::ComplaintStatusChip(QString status, qreal textSize, QWidget* parent)
    : QWidget(parent), status_(std::move(status)), textSize_(textSize) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ComplaintStatusChip::setStatus(const QString& status) {
  if (status == status_) return;
  status_ = status;
  updateGeometry();
  update();
}

QString ComplaintStatusChip::label() const { return complaintStatusLabel(currentStrings(), status_); }

QSize ComplaintStatusChip::sizeFor(const QString& status, qreal textSize) {
  const QFontMetrics fm(chipFont(textSize));
  return {fm.horizontalAdvance(complaintStatusLabel(currentStrings(), status)) + 18 + 2, fm.height() + 6 + 2};
}

QSize ComplaintStatusChip::sizeHint() const { return sizeFor(status_, textSize_); }

int ComplaintStatusChip::paint(QPainter* p, QPointF at, const QString& status, qreal textSize) {
  const QSize size = sizeFor(status, textSize);
  const QColor c = complaintStatusColor(status);
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const QRectF r(at.x() + 0.5, at.y() + 0.5, size.width() - 1, size.height() - 1);
  QColor fill = c;
  fill.setAlphaF(0.13);
  QColor border = c;
  border.setAlphaF(0.55);
  p->setPen(QPen(border, 1));
  p->setBrush(fill);
  p->drawRoundedRect(r, r.height() / 2, r.height() / 2);
  p->setFont(chipFont(textSize));
  p->setPen(c);
  p->drawText(r, Qt::AlignCenter, complaintStatusLabel(currentStrings(), status));
  p->restore();
  return size.width();
}

void ComplaintStatusChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paint(&p, QPointF(0, 0), status_, textSize_);
}

void ComplaintStatusChip::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LanguageChange || e->type() == QEvent::PaletteChange) {
    updateGeometry();
    update();
  }
  QWidget::changeEvent(e);
}

// ---- Photo strip ---------------------------------------------------------------------

void previewComplaintPhoto(QWidget* context, const QString& key) {
  spawn(showImagePreview(context, std::nullopt, key), context, QStringLiteral("complaint photo"));
}

namespace {
// One framed photo of the strip; a click on the photo opens it.
class ComplaintPhotoTile : public QWidget {
 public:
  ComplaintPhotoTile(ProviderContainer& container, const QString& key, int size, bool removable,
                     std::function<void(const QString&)> onRemove, QWidget* parent)
      : QWidget(parent), key_(key) {
    setObjectName(QStringLiteral("complaintPhotoTile"));
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(1, 1, 1, 1);
    l->setSpacing(0);
    photo_ = new UploadableImage(container, key, ImageFit::cover, true, this);
    photo_->setFixedSize(size, size);
    photo_->setCursor(Qt::PointingHandCursor);
    photo_->installEventFilter(this);
    l->addWidget(photo_);
    if (removable) {
      auto* close = new QToolButton(this);
      close->setObjectName(QStringLiteral("complaintPhotoRemove"));
      close->setFixedSize(48, 48);
      close->setAutoRaise(true);
      close->setCursor(Qt::PointingHandCursor);
      close->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18,
                                                ThemeController::instance().theme().sky.muted)));
      close->setIconSize(QSize(18, 18));
      const QString k = key;
      connect(close, &QToolButton::clicked, this, [onRemove, k] {
        if (onRemove) onRemove(k);
      });
      l->addWidget(close);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override { return layout()->sizeHint(); }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonRelease && o == photo_) {
      previewComplaintPhoto(this, key_);
      return true;
    }
    return QWidget::eventFilter(o, e);
  }
  void paintEvent(QPaintEvent*) override {
    const QirvaneTheme& t = ThemeController::instance().theme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(t.sky.line, 1));
    p.setBrush(t.sky.card);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  }

 private:
  QString key_;
  QWidget* photo_;
};
}  // namespace

ComplaintPhotoStrip::ComplaintPhotoStrip(ProviderContainer& container, QStringList keys,
                                         std::function<void(const QString&)> onRemove, int tileSize, QWidget* parent)
    : QWidget(parent), container_(&container), keys_(std::move(keys)) {
  setObjectName(QStringLiteral("complaintPhotoStrip"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  flow_ = new ChipFlow(this, 8);
  l->addWidget(flow_);
  for (const QString& k : keys_)
    flow_->add(new ComplaintPhotoTile(container, k, tileSize, bool(onRemove), onRemove, flow_));
  setVisible(!keys_.isEmpty());
  if (keys_.isEmpty()) setFixedHeight(0);
}

int ComplaintPhotoStrip::closeTargetCount() const {
  return int(findChildren<QToolButton*>(QStringLiteral("complaintPhotoRemove")).size());
}

QWidget* ComplaintPhotoStrip::tile(int i) const {
  return i >= 0 && i < flow_->items().size() ? flow_->items().at(i) : nullptr;
}

void refillComplaintPhotos(QLayout* layout, QWidget* host, ProviderContainer& container, const QStringList& keys,
                           bool busy, const std::function<void(const QString&)>& onRemove, int tileSize) {
  while (QLayoutItem* it = layout->takeAt(0)) {
    if (QWidget* w = it->widget()) {
      // Out of sight at once; deleted once the events that may still name it are done.
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete it;
  }
  if (keys.isEmpty()) return;
  layout->addWidget(new ComplaintPhotoStrip(container, keys, busy ? std::function<void(const QString&)>() : onRemove,
                                            tileSize, host));
}

// ---- Staging -----------------------------------------------------------------------

bool complaintPhotosAvailable(ProviderContainer& container) {
  return bool(container.read(partyImageSeamProvider).pick);
}

QCoro::Task<std::optional<QString>> stageComplaintPhoto(QWidget* context, ProviderContainer& container,
                                                        QString businessId) {
  QPointer<QWidget> self(context);
  const auto pick = container.read(partyImageSeamProvider).pick;
  if (!pick || !self) co_return std::nullopt;
  const std::optional<PartyImagePick> got = co_await pick(context, businessId, QStringLiteral("complaint_photo"));
  if (!self || !got || got->key.isEmpty()) co_return std::nullopt;
  co_return got->key;
}

// ---- Status sheet ------------------------------------------------------------------

ComplaintStatusSheet::ComplaintStatusSheet(QString currentStatus, QWidget* parent)
    : QWidget(parent), current_(std::move(currentStatus)) {
  setObjectName(QStringLiteral("complaintStatusSheet"));
  if (kComplaintStatuses.contains(current_)) selected_ = current_;
  const QirvaneTheme& t = ThemeController::instance().theme();
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(16, 12, 16, 16);
  l->setSpacing(4);
  auto* title = new QLabel(this);
  kit::setTextFollowing(title, Txt::changeStatus);
  title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 800; color: %1;").arg(t.sky.ink.name()));
  l->addWidget(title);
  // Shown in place of the rows, the note and Save once Save found the complaint gone.
  goneText_ = new QLabel(this);
  goneText_->setObjectName(QStringLiteral("complaintStatusGone"));
  goneText_->setAlignment(Qt::AlignCenter);
  goneText_->setWordWrap(true);
  goneText_->setMinimumHeight(96);
  goneText_->hide();
  l->addWidget(goneText_);
  for (const QString& st : kComplaintStatuses) {
    auto* row = new QPushButton(this);
    row->setObjectName(QStringLiteral("complaintStatusRow_") + st);
    row->setFlat(true);
    row->setMinimumHeight(44);
    row->setCursor(Qt::PointingHandCursor);
    connect(row, &QPushButton::clicked, this, [this, st] { choose(st); });
    rows_.append(row);
    l->addWidget(row);
  }
  // "Note (optional)", one to three lines, growing with its text.
  l->addSpacing(6);
  auto* noteLabel = new QLabel(this);
  noteLabel->setObjectName(QStringLiteral("complaintStatusNoteLabel"));
  kit::setTextFollowing(noteLabel, Txt::noteOptional);
  l->addWidget(noteLabel);
  noteLabel_ = noteLabel;
  note_ = new ReplyBox(1, 3, this);
  note_->setObjectName(QStringLiteral("complaintStatusNote"));
  l->addWidget(note_);
  save_ = new QPushButton(this);
  save_->setObjectName(QStringLiteral("complaintStatusSave"));
  kit::setTextFollowing(save_, Txt::save);
  save_->setMinimumHeight(48);
  save_->setCursor(Qt::PointingHandCursor);
  connect(save_, &QPushButton::clicked, this, &ComplaintStatusSheet::save);
  l->addSpacing(8);
  l->addWidget(save_);
  // The status rows read their words at every render.
  kit::followLanguage(this, [this] { render(); });
}

QWidget* ComplaintStatusSheet::row(const QString& status) const {
  const int i = int(kComplaintStatuses.indexOf(status));
  return i >= 0 ? rows_.value(i) : nullptr;
}

void ComplaintStatusSheet::choose(const QString& status) {
  selected_ = status;
  render();
}

QVariant ComplaintStatusSheet::result() const {
  return QVariantList{selected_.value_or(QString()), note_->toPlainText().trimmed()};
}

void ComplaintStatusSheet::save() {
  if (gone_ || !save_->isEnabled()) return;
  const QVariant chosen = result();
  bool went = false;
  if (write_ && !runUserWrite(this, [&] {
        try {
          write_(chosen);
        } catch (const RowGone&) {
          went = true;  // deleted here or on another device while the sheet was open
        }
      }, QStringLiteral("complaint status")))
    return;
  if (went) {
    // Nothing was written: the sheet stays and says what the complaint's page says.
    gone_ = true;
    render();
    return;
  }
  if (NavStack* stack = NavStack::of(this)) stack->pop(chosen);
}

void ComplaintStatusSheet::render() {
  const Strings& s = currentStrings();
  const QirvaneTheme& t = ThemeController::instance().theme();
  for (int i = 0; i < rows_.size(); ++i) {
    const QString st = kComplaintStatuses.at(i);
    const bool on = selected_ == st;
    const QColor c = complaintStatusColor(t, st);
    rows_[i]->setIcon(QIcon(IconRegistry::pixmap(
        on ? QStringLiteral("round/radio_button_checked") : QStringLiteral("round/radio_button_unchecked"), 22,
        on ? c : t.sky.muted)));
    rows_[i]->setIconSize(QSize(22, 22));
    rows_[i]->setText(QStringLiteral("  ") + complaintStatusLabel(s, st));
    rows_[i]->setProperty("selected", on);
    rows_[i]->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; color: %1; font-weight: 700; "
                                           "font-size: 14px; padding: 0 6px; }")
                                .arg(c.name()));
  }
  for (QPushButton* row : rows_) row->setVisible(!gone_);
  noteLabel_->setVisible(!gone_);
  note_->setVisible(!gone_);
  save_->setVisible(!gone_);
  goneText_->setVisible(gone_);
  goneText_->setText(s[Txt::noResults]);
  goneText_->setStyleSheet(QStringLiteral("font-size: 14px; color: %1;").arg(t.sky.muted.name()));
  const bool can = !gone_ && selected_ && *selected_ != current_;
  save_->setEnabled(can);
  save_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 12px; "
                                      "font-weight: 700; font-size: 15px; } QPushButton:disabled { background: %3; color: %4; }")
                           .arg(t.scheme.primary.name(), t.scheme.onPrimary.name(), t.sky.fill.name(), t.sky.muted.name()));
  note_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 12px; color: %3; }")
                           .arg(t.sky.card.name(), t.sky.line.name(), t.sky.ink.name()));
  noteLabel_->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 700; color: %1;").arg(t.sky.muted.name()));
}

bool applyComplaintStatusChoice(ProviderContainer& container, const db::Complaint& complaint, const QVariant& choice) {
  const QVariantList pair = choice.toList();
  if (pair.size() != 2) return false;
  const QString status = pair.at(0).toString();
  if (!kComplaintStatuses.contains(status) || status == complaint.status()) return false;
  const QString note = pair.at(1).toString().trimmed();
  container.read(complaintRepoProvider)
      .setStatus(complaintActor(), complaint, note.isEmpty() ? std::nullopt : std::optional<QString>(note), status);
  requestSync(container);
  return true;
}

QCoro::Task<bool> showComplaintStatusSheet(QWidget* context, ProviderContainer& container, db::Complaint complaint) {
  QPointer<QWidget> self(context);
  QPointer<ProviderContainer> c(&container);
  const QString current = complaint.status();
  // The sheet writes on its own Save, so that a write refused keeps it open.
  auto written = std::make_shared<bool>(false);
  SheetBuilder build = [current, c, complaint, written]() -> QWidget* {
    auto* sheet = new ComplaintStatusSheet(current);
    sheet->writeOnSave([c, complaint, written](const QVariant& choice) {
      if (c) *written = applyComplaintStatusChoice(*c, complaint, choice);
    });
    return sheet;
  };
  SheetOptions options;
  options.intent = SheetIntent::form;
  options.showDragHandle = true;
  const NavResult r = co_await showAppSheet(context, build, options);
  co_return r.value && *written;
}

// ---- Filter ------------------------------------------------------------------------

ComplaintListFilter ComplaintListFilter::copyWith(const ComplaintFilterChange& c) const {
  ComplaintListFilter f = *this;
  if (c.clearStatus) f.status.reset();
  else if (c.status) f.status = c.status;
  if (c.query) f.query = *c.query;
  if (c.clearDates) {
    f.from.reset();
    f.to.reset();
  } else {
    if (c.from) f.from = c.from;
    if (c.to) f.to = c.to;
  }
  return f;
}

QList<db::Complaint> applyComplaintFilter(const QList<db::Complaint>& complaints, const ComplaintListFilter& filter,
                                          const PartySearchText& partyText) {
  const QString needle = filter.query.trimmed().toLower();
  std::optional<QDateTime> lower, upper;
  if (filter.from) lower = QDateTime(*filter.from, QTime(0, 0), Qt::LocalTime);
  if (filter.to) upper = QDateTime(*filter.to, QTime(0, 0), Qt::LocalTime).addSecs(86400);
  QList<db::Complaint> out;
  for (const db::Complaint& c : complaints) {
    if (filter.status && c.status() != *filter.status) continue;
    if (lower && c.createdAt() < *lower) continue;
    if (upper && c.createdAt() >= *upper) continue;
    if (!needle.isEmpty()) {
      const QString own = (c.title().value_or(QString()) + QLatin1Char('\n') + c.body()).toLower();
      if (!own.contains(needle) && !(partyText && partyText(c.partyId()).contains(needle))) continue;
    }
    out.append(c);
  }
  return out;
}

bool complaintsHidden(const std::optional<QSet<QString>>& hiddenKeys) {
  return !hiddenKeys || hiddenKeys->contains(QStringLiteral("show_complaints"));
}

}  // namespace qirvane
