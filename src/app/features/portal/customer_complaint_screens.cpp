/*
 * Gives the customer a list of their complaints and a form to open a new one. Both screens follow
 * the customer's party and the shop's visibility keys, and customerComplaintBody() turns those
 * into one of four states that render() shows. The list reads its rows through a watched query
 * into a model, and a delegate paints each row as a card. The form stages photos in photos_,
 * writes the complaint in submit() and then opens its thread. In the form, busy_ locks the fields,
 * the photos and the send button while a complaint is being written.
 */
#include "features/common/kit/turning_spinner.h"
#include "features/common/kit/user_write.h"
#include "features/portal/customer_complaint_screens.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/format/date_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/repos/social_repos.h"
#include "core/repos/repo_base.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/comms/chat_providers.h"
#include "features/common/comms/complaint_pieces.h"
#include "features/common/account/control_seams.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/keyboard_rules.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/watched_list_model.h"
#include "features/portal/pay_customer.h"
#include "features/common/money/money_screen_kit.h"
#include "core/prefs/user_prefs.h"
#include "core/repos/ledger_providers.h"
#include "core/providers/shared_providers.h"

namespace qirvane {

namespace {

// The model's lambda in CustomerComplaintsScreen::follow() answers these roles and the delegate's
// paint() asks for them. They start above Qt::UserRole to stay clear of Qt's own roles.
constexpr int kCcTitle = Qt::UserRole + 1;
constexpr int kCcBody = Qt::UserRole + 2;
constexpr int kCcDate = Qt::UserRole + 3;
constexpr int kCcStatus = Qt::UserRole + 4;
constexpr int kCcThumb = Qt::UserRole + 5;

// The ticket card: first photo, title or body, date, and the status chip at the end.
class CustomerComplaintDelegate : public QStyledItemDelegate {
 public:
  CustomerComplaintDelegate(ProviderContainer* container, QObject* parent)
      : QStyledItemDelegate(parent), container_(container) {}
  // The full slot of a card within its row; the painted box inside it is 10 pixels lower.
  static constexpr int kCardHeight = 86;
  // The list's padding: 16 at the sides, 12 above the first card and 96 below the
  // last one, room for the floating button.
  static constexpr int kSide = 16;
  static constexpr int kListTop = 12;
  static constexpr int kListFoot = 96;
  static bool isFirst(const QModelIndex& index) { return index.row() == 0; }
  static bool isLast(const QModelIndex& index) { return index.row() == index.model()->rowCount() - 1; }
  // The card's own box within its row.
  static QRect cardRect(const QRect& row, const QModelIndex& index) {
    // A row 360 wide gives a card 328 wide starting 16 in. The lower bound of 0 keeps a very
    // narrow list from producing a negative width.
    return QRect(row.left() + kSide, row.top() + (isFirst(index) ? kListTop : 0), std::max(0, row.width() - 2 * kSide), kCardHeight);
  }
  // Three complaints give rows of 98, 86 and 182 pixels. A single one is both first and last, so
  // its row is 12 + 86 + 96 = 194 high.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {option.rect.width(), kCardHeight + (isFirst(index) ? kListTop : 0) + (isLast(index) ? kListFoot : 0)};
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QirvaneTheme& t = ThemeController::instance().theme();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The half pixels put the one-pixel border on pixel centres so it draws sharp. Vertically the
    // box shrinks from 86 to 76, which leaves a gap of 10 between neighbouring cards.
    const QRectF box = QRectF(cardRect(option.rect, index)).adjusted(0.5, 5.5, -0.5, -4.5);
    QPainterPath path;
    path.addRoundedRect(box, 16, 16);
    p->fillPath(path, option.state & QStyle::State_MouseOver ? t.sky.selected : t.sky.card);
    p->setPen(QPen(t.sky.line, 1));
    p->drawPath(path);
    qreal left = box.left() + 14;
    const QString thumb = index.data(kCcThumb).toString();
    if (!thumb.isEmpty()) {
      const QRectF tb(left, box.center().y() - 22, 44, 44);
      QPainterPath clip;
      clip.addRoundedRect(tb, 10, 10);
      // A save of its own for the rounded clip; without the matching restore, the chip and the
      // texts would be cut to the thumbnail's shape.
      p->save();
      p->setClipPath(clip);
      // No container, no peek function, no bytes and bytes that do not decode all leave the image
      // null, and the placeholder is painted for each of them.
      std::optional<QByteArray> bytes;
      if (container_) {
        const ImageSourceSeam& images = container_->read(imageSourceSeamProvider);
        if (images.peekImage) bytes = images.peekImage(thumb, true);
      }
      QImage image;
      if (bytes) image.loadFromData(*bytes);
      if (image.isNull()) paintImagePlaceholder(p, tb);
      else paintImageBytes(p, tb, image, ImageFit::cover);
      p->restore();
      // Moves the text start past the picture: 14 + 44 + 12 = 70 pixels from the box's edge,
      // against 14 without a photo.
      left = tb.right() + 12;
    }
    const QString status = index.data(kCcStatus).toString();
    // The chip is measured first because the texts get only the width it leaves.
    const QSize chip = ComplaintStatusChip::sizeFor(status, 11.5);
    const qreal chipX = box.right() - 14 - chip.width();
    ComplaintStatusChip::paint(p, QPointF(chipX, box.center().y() - chip.height() / 2.0), status, 11.5);
    // With a row 360 wide, no photo and a chip 60 wide, the box spans 16.5 to 343.5, the chip
    // starts at 269.5, and the texts get 269.5 - 10 - 30.5 = 229 pixels.
    const qreal w = chipX - 10 - left;
    const QString title = index.data(kCcTitle).toString();
    const QString body = index.data(kCcBody).toString();
    qreal y = box.top() + 12;
    if (!title.isEmpty()) {
      p->setFont(controls::fontPx(14.5, 700));
      p->setPen(t.sky.ink);
      p->drawText(QRectF(left, y, w, 20), Qt::AlignVCenter | Qt::AlignLeft, p->fontMetrics().elidedText(title, Qt::ElideRight, int(w)));
      p->setFont(controls::fontPx(12.5));
      p->setPen(t.sky.muted);
      p->drawText(QRectF(left, y + 21, w, 18), Qt::AlignVCenter | Qt::AlignLeft,
                  p->fontMetrics().elidedText(body.simplified(), Qt::ElideRight, int(w)));
      y += 41;
    } else {
      // Without a title the body is the main line, at most two lines.
      p->setFont(controls::fontPx(14, 600));
      p->setPen(t.sky.ink);
      const QFontMetrics fm = p->fontMetrics();
      // Folds line breaks and runs of spaces into single spaces, so a body of several paragraphs
      // can be measured and split as one line.
      QString first = body.simplified();
      QString second;
      if (fm.horizontalAdvance(first) > w) {
        // The cut steps back space by space until the front part fits, and letter by letter once
        // no usable space is left. For "aaa bbb ccc" it goes from 11 to 7 ("aaa bbb") and then to
        // 3 ("aaa"), so a single long word is still split.
        int cut = first.size();
        while (cut > 0 && fm.horizontalAdvance(first.left(cut)) > w) cut = first.lastIndexOf(u' ', cut - 1) > 0 ? first.lastIndexOf(u' ', cut - 1) : cut - 1;
        // The cut falls before the space, so the rest starts with one and is trimmed. What still
        // does not fit on the second line is elided when drawn.
        second = first.mid(cut).trimmed();
        first = first.left(cut);
      }
      p->drawText(QRectF(left, y, w, 20), Qt::AlignVCenter | Qt::AlignLeft, fm.elidedText(first, Qt::ElideRight, int(w)));
      if (!second.isEmpty())
        p->drawText(QRectF(left, y + 19, w, 20), Qt::AlignVCenter | Qt::AlignLeft, fm.elidedText(second, Qt::ElideRight, int(w)));
      // Two body lines take the same 41 pixels as a title with its body line, so the date lands at
      // the same height in both; after one line it moves up.
      y += second.isEmpty() ? 22 : 41;
    }
    p->setFont(controls::fontPx(11.5));
    p->setPen(t.sky.muted);
    p->drawText(QRectF(left, y + 2, w, 16), Qt::AlignVCenter | Qt::AlignLeft, index.data(kCcDate).toString());
    p->restore();
  }

 private:
  // Guarded because paint() may be called after the container is gone; the thumbnail then falls
  // back to the placeholder.
  QPointer<ProviderContainer> container_;
};

// The turning ring in the middle of the page while its reads come in.
QWidget* ccSpinner(QWidget* parent) {
  auto* ring = new TurningRing(parent, 32);
  ring->setObjectName(QStringLiteral("ccSpinner"));
  ring->setColor(sky().primary);
  return ring;
}

// Shared by the list's two buttons and the form's send button. The last two colours apply while
// the button is disabled.
QString ccFilled(const QirvaneTheme& t) {
  return QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 12px; padding: 10px 18px; "
                        "font-weight: 700; font-size: 14px; } QPushButton:disabled { background: %3; color: %4; }")
      .arg(t.scheme.primary.name(), t.scheme.onPrimary.name(), t.sky.fill.name(), t.sky.muted.name());
}

void ccOpenNew() { AppRouter::instance().pushLocation(QStringLiteral("/customer-complaint-new")); }

}  // namespace

// The checks run in a fixed order: party, then keys, then content. A known party wins over
// partyLoading, so a party that reloads with its value at hand does not bring the ring back. For
// example, no party while loading gives loading, and no party after loading gives noParty whatever
// the keys say.
CustomerComplaintBody customerComplaintBody(bool partyLoading, bool hasParty, bool keysLoading, bool keysFailed,
                                            const std::optional<QSet<QString>>& hiddenKeys) {
  if (!hasParty) return partyLoading ? CustomerComplaintBody::loading : CustomerComplaintBody::noParty;
  if (keysLoading) return CustomerComplaintBody::loading;
  // Keys that cannot be read count as hiding complaints.
  if (keysFailed || complaintsHidden(hiddenKeys)) return CustomerComplaintBody::hidden;
  return CustomerComplaintBody::content;
}

// ---- The list ------------------------------------------------------------------

CustomerComplaintsScreen::CustomerComplaintsScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("CustomerComplaintsScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  loading_ = ccSpinner(this);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("ccMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  empty_ = new QWidget(this);
  auto* el = new QVBoxLayout(empty_);
  emptyIcon_ = new QLabel(empty_);
  emptyIcon_->setAlignment(Qt::AlignCenter);
  emptyText_ = new QLabel(empty_);
  emptyText_->setAlignment(Qt::AlignCenter);
  emptyText_->setWordWrap(true);
  emptyButton_ = new QPushButton(empty_);
  emptyButton_->setObjectName(QStringLiteral("ccEmptyNew"));
  emptyButton_->setCursor(Qt::PointingHandCursor);
  connect(emptyButton_, &QPushButton::clicked, this, [] { ccOpenNew(); });
  el->addStretch(1);
  el->addWidget(emptyIcon_);
  el->addSpacing(14);
  el->addWidget(emptyText_);
  el->addSpacing(18);
  el->addWidget(emptyButton_, 0, Qt::AlignHCenter);
  el->addStretch(2);
  // Not uniform: the last row carries the room for the floating button.
  list_ = newPaintedList(this, false, true);
  list_->setObjectName(QStringLiteral("ccList"));
  list_->setItemDelegate(new CustomerComplaintDelegate(&container, list_));
  onRowClick(list_, this, [this](const QModelIndex& index, QPoint at) {
    // The room under the last card is no part of it; a row opened by the keys is its card.
    if (!rowOpenedByKeys() && !CustomerComplaintDelegate::cardRect(list_->visualRect(index), index).contains(at)) return;
    // A row without a key opens nothing.
    const QString id = index.data(WatchedListModel<db::Complaint>::keyRole()).toString();
    if (!id.isEmpty())
      AppRouter::instance().pushLocation(QStringLiteral("/customer-complaint/") + QString::fromUtf8(QUrl::toPercentEncoding(id)));
  });
  // Kept out of the layout so it can float over the list; resizeEvent() and render() place it by
  // hand.
  fab_ = new QPushButton(this);
  fab_->setObjectName(QStringLiteral("ccFab"));
  fab_->setCursor(Qt::PointingHandCursor);
  connect(fab_, &QPushButton::clicked, this, [] { ccOpenNew(); });

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  root->addWidget(bar_);
  root->addStretch(1);
  root->addWidget(loading_, 0, Qt::AlignHCenter);
  root->addWidget(message_);
  root->addWidget(empty_, 1);
  // The large factor gives a visible list nearly all the height, while the stretches of 1 centre
  // the ring or the message when the list is hidden.
  root->addWidget(list_, 100);
  root->addStretch(1);
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(myPartyProvider, this, [this](auto&) { follow(); }, true);
}

// Copies the party's state on every change, but starts the query and the key subscription only
// when the party's id is a new one.
void CustomerComplaintsScreen::follow() {
  if (!container_) return;
  const auto& party = container_->read(myPartyProvider).value();
  partyLoading_ = party.isLoading();
  party_ = party.hasValue() ? party.value() : std::nullopt;
  // Without this comparison, each report of the same party would build another query and model and
  // throw away the list's scroll position.
  if (party_ && party_->id() != watchedParty_) {
    watchedParty_ = party_->id();
    // Keeps the "no complaints" page from showing on the strength of an earlier party's result.
    loaded_ = false;
    keysLoading_ = true;
    // Copied so that the query's lambda holds its own id and does not reach into party_, which can
    // change while the query is watched.
    const QString partyId = party_->id();
    auto watch = container_->read(dbProvider).watchInBackground<QList<db::Complaint>>([partyId](sqlite::Connection& c) {
      // The id as second sort key gives complaints with the same creation time a fixed order from
      // one result to the next.
      return query::queryList<db::ComplaintsTable>(
          c, QStringLiteral("SELECT * FROM complaints WHERE party_id = ? AND deleted_at IS NULL ORDER BY created_at DESC, id DESC"),
          partyId);
    });
    model_ = new WatchedListModel<db::Complaint>(
        watch,
        [](const db::Complaint& r) { return r.id(); },
        [](const db::Complaint& r, int role) -> QVariant {
          switch (role) {
            case kCcTitle: return r.title().value_or(QString()).trimmed();
            case kCcBody: return r.body();
            case kCcDate: return formatDate(r.createdAt());
            case kCcStatus: return r.status();
            // value(0) yields an empty key when there are no photos, and the delegate then draws
            // no thumbnail and starts the text at the edge.
            case kCcThumb: return decodeImageKeys(r.imagesJson()).value(0);
            default: return {};
          }
        },
        list_);
    // A view does not delete the model it is taken off, so the replaced one is retired here; as a
    // child of list_ it would otherwise stay until the list goes. The new model is set first, so
    // the view never points at a dying one.
    QAbstractItemModel* old = list_->model();
    list_->setModel(model_);
    if (old && old != model_) old->deleteLater();
    // Every result, the first (even an empty one) included, shows on the next render.
    watch->listen(model_, [this](const QList<db::Complaint>&) {
      loaded_ = true;
      scheduleRender();
    });
    // Until this reports, keysLoading_ stays true and the page shows the ring even if the rows are
    // already in.
    container_->listen(hiddenVisibilityKeysProvider(party_->businessId()), this, [this](AsyncCell<QSet<QString>>& cell) {
      keysLoading_ = cell.value().isLoading();
      keysFailed_ = cell.value().hasError();
      hiddenKeys_ = cell.value().hasValue() ? std::optional<QSet<QString>>(cell.value().value()) : std::nullopt;
      scheduleRender();
    }, true);
  }
  scheduleRender();
}

int CustomerComplaintsScreen::complaintCount() const { return model_ ? model_->rowCount() : 0; }

// Reports whichever text the page would show, and nothing while the list or the ring is up.
QString CustomerComplaintsScreen::messageText() const {
  if (message_->isVisibleTo(this)) return message_->text();
  if (empty_->isVisibleTo(this)) return emptyText_->text();
  return {};
}

void CustomerComplaintsScreen::resizeEvent(QResizeEvent* e) {
  Screen::resizeEvent(e);
  // The size is settled before the move, because the position is worked out from it: a button of
  // 150 by 44 on a page of 400 by 700 goes to 230, 636, which leaves 20 on each side.
  fab_->adjustSize();
  fab_->move(width() - fab_->width() - 20, height() - fab_->height() - 20);
}

void CustomerComplaintsScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const QirvaneTheme& t = ThemeController::instance().theme();
  bar_->setTitle(s[Txt::complaints]);
  bar_->retheme();
  body_ = customerComplaintBody(partyLoading_, party_.has_value(), keysLoading_, keysFailed_, hiddenKeys_);
  // Before the first result the body stays empty.
  const bool content = body_ == CustomerComplaintBody::content;
  // The floating button appears only together with the list, since the empty page has a button of
  // its own.
  const bool any = content && complaintCount() > 0;
  loading_->setVisible(body_ == CustomerComplaintBody::loading);
  message_->setVisible(body_ == CustomerComplaintBody::noParty || body_ == CustomerComplaintBody::hidden);
  message_->setText(body_ == CustomerComplaintBody::hidden ? s[Txt::noResults] : s[Txt::noComplaintsTellShop]);
  message_->setContentsMargins(28, 28, 28, 28);
  message_->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(t.sky.muted.name()));
  // Waits for loaded_, so a list that is still being read is not announced as empty.
  empty_->setVisible(content && loaded_ && !any);
  list_->setVisible(any);
  fab_->setVisible(any);
  emptyIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/support_agent"), 56, t.sky.muted));
  emptyText_->setText(s[Txt::noComplaintsTellShop]);
  emptyText_->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(t.sky.muted.name()));
  for (QPushButton* b : {emptyButton_, fab_}) {
    b->setText(s[Txt::newComplaint]);
    b->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add"), 18, t.scheme.onPrimary)));
    b->setStyleSheet(ccFilled(t));
  }
  // New text or styling can change the button's size without any resize of the page, so it is
  // measured and placed again here.
  fab_->adjustSize();
  fab_->move(width() - fab_->width() - 20, height() - fab_->height() - 20);
  fab_->raise();
  // The delegate reads the theme and the pictures at paint time, and a change of those alone does
  // not alter the model, so a repaint is asked for.
  list_->viewport()->update();
}

// ---- The new-complaint form ------------------------------------------------------

CustomerComplaintNewScreen::CustomerComplaintNewScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("CustomerComplaintNewScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  loading_ = ccSpinner(this);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("ccNewMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);

  auto* form = new QWidget;
  form->setMaximumWidth(640);
  auto* l = new QVBoxLayout(form);
  l->setContentsMargins(16, 14, 16, 24);
  l->setSpacing(0);
  heading_ = new QLabel(form);
  titleLabel_ = new QLabel(form);
  titleLabel_->setObjectName(QStringLiteral("ccTitleLabel"));
  title_ = new QLineEdit(form);
  title_->setObjectName(QStringLiteral("ccTitle"));
  // Ties the label to the field, so assistive tools can name the field by it.
  titleLabel_->setBuddy(title_);
  title_->setMinimumHeight(42);
  bodyLabel_ = new QLabel(form);
  text_ = new QTextEdit(form);
  text_->setObjectName(QStringLiteral("ccBody"));
  // Pasted formatting is dropped on entry, which matches submit() reading plain text only.
  text_->setAcceptRichText(false);
  text_->setMinimumHeight(96);
  text_->setMaximumHeight(180);
  // The first edit after a refused send clears the error mark. The early return spares a render on
  // each further keystroke.
  connect(text_, &QTextEdit::textChanged, this, [this] {
    if (!bodyError_) return;
    bodyError_ = false;
    scheduleRender();
  });
  bodyErrorText_ = new QLabel(form);
  bodyErrorText_->setObjectName(QStringLiteral("ccBodyError"));
  photosHost_ = new QWidget(form);
  photosLayout_ = new QVBoxLayout(photosHost_);
  photosLayout_->setContentsMargins(0, 0, 0, 0);
  photosLayout_->setSpacing(10);
  l->addWidget(heading_);
  // The title keeps its label over it, as the problem does.
  l->addSpacing(12);
  l->addWidget(titleLabel_);
  l->addSpacing(4);
  l->addWidget(title_);
  l->addSpacing(12);
  l->addWidget(bodyLabel_);
  l->addSpacing(4);
  l->addWidget(text_);
  l->addWidget(bodyErrorText_);
  l->addSpacing(16);
  l->addWidget(photosHost_);
  l->addStretch(1);
  scroll_ = centredScroll(this, form, QStringLiteral("ccNewScroll"));

  // The send button sits below the scroll area and not in it, so it stays in view however long the
  // form grows.
  bottom_ = new QWidget(this);
  auto* bl = new QVBoxLayout(bottom_);
  bl->setContentsMargins(16, 6, 16, 12);
  send_ = new QPushButton(bottom_);
  send_->setObjectName(QStringLiteral("ccSend"));
  send_->setMinimumHeight(48);
  send_->setCursor(Qt::PointingHandCursor);
  connect(send_, &QPushButton::clicked, this, [this] { submit(); });
  bl->addWidget(send_);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  root->addWidget(bar_);
  root->addStretch(1);
  root->addWidget(loading_, 0, Qt::AlignHCenter);
  root->addWidget(message_);
  root->addWidget(scroll_, 100);
  root->addStretch(1);
  root->addWidget(bottom_);
  // The add button gets its text when it is built and not in render(), so a change of language has
  // to rebuild the photo row too.
  container.listen(stringsProvider, this, [this](AppStrings&) {
    rebuildPhotos();
    scheduleRender();
  });
  container.listen(activeCustomerBusinessProvider, this, [this](auto&) { follow(); });
  container.listen(myPartyProvider, this, [this](auto&) { follow(); }, true);
  rebuildPhotos();
}

// Updates the party and business state, and listens to the visibility keys once for each shop it
// meets in turn.
void CustomerComplaintNewScreen::follow() {
  if (!container_) return;
  const auto& party = container_->read(myPartyProvider).value();
  const auto& business = container_->read(activeCustomerBusinessProvider).value();
  partyLoading_ = party.isLoading();
  party_ = party.hasValue() ? party.value() : std::nullopt;
  // Two things are asked: that the read has a value, and that this value holds a business, since a
  // finished read can also say there is none.
  hasBusiness_ = business.hasValue() && business.value().has_value();
  if (party_ && party_->businessId() != watchedBusiness_) {
    watchedBusiness_ = party_->businessId();
    keysLoading_ = true;
    container_->listen(hiddenVisibilityKeysProvider(party_->businessId()), this, [this](AsyncCell<QSet<QString>>& cell) {
      keysLoading_ = cell.value().isLoading();
      keysFailed_ = cell.value().hasError();
      hiddenKeys_ = cell.value().hasValue() ? std::optional<QSet<QString>>(cell.value().value()) : std::nullopt;
      scheduleRender();
    }, true);
  }
  // The add button's enabled state is fixed when it is built, so it is judged anew here.
  rebuildPhotos();
  scheduleRender();
}

QString CustomerComplaintNewScreen::messageText() const { return message_->isVisibleTo(this) ? message_->text() : QString(); }

// Ignores an empty key and anything beyond kMaxPhotos, so photos_ cannot grow past the limit by
// this way.
void CustomerComplaintNewScreen::addStagedPhoto(const QString& key) {
  if (photos_.size() >= kMaxPhotos || key.isEmpty()) return;
  photos_.append(key);
  rebuildPhotos();
}

// Does nothing during a send, so the shown photos stay those being sent. If a key was staged
// twice, both entries go.
void CustomerComplaintNewScreen::removePhoto(const QString& key) {
  if (busy_) return;
  photos_.removeAll(key);
  rebuildPhotos();
}

void CustomerComplaintNewScreen::rebuildPhotos() {
  // Cleared before the early return, so it stays null when the container is gone or the photo
  // limit is reached.
  addPhoto_ = nullptr;
  if (!container_) return;
  // The callbacks hold a guarded pointer and test it, so one that runs after the page is gone does
  // nothing.
  QPointer<CustomerComplaintNewScreen> self = this;
  refillComplaintPhotos(photosLayout_, photosHost_, *container_, photos_, busy_, [self](const QString& key) {
    if (self) self->removePhoto(key);
  }, 72);
  // At the limit no add button is built; removing a photo rebuilds the row and brings it back.
  if (photos_.size() < kMaxPhotos) {
    const QirvaneTheme& t = ThemeController::instance().theme();
    auto* add = new QPushButton(currentStrings()[Txt::addPhotos], photosHost_);
    add->setObjectName(QStringLiteral("ccAddPhoto"));
    add->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add_photo_alternate"), 18, t.sky.primary)));
    add->setEnabled(!busy_ && complaintPhotosAvailable(*container_));
    add->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: 1px solid %1; border-radius: 12px; "
                                      "padding: 8px 14px; color: %2; font-weight: 600; } QPushButton:disabled { color: %3; }")
                           .arg(t.sky.line.name(), t.sky.primary.name(), t.sky.muted.name()));
    connect(add, &QPushButton::clicked, this, [self] {
      if (self && !self->busy_) spawn(addPhotoTask(self), self, QStringLiteral("customer complaint photo"));
    });
    addPhoto_ = add;
    photosLayout_->addWidget(add, 0, Qt::AlignLeft);
  }
}

// The page is passed as a QPointer by value, so the coroutine keeps its own guard and can tell
// after the wait whether the page still exists.
QCoro::Task<> CustomerComplaintNewScreen::addPhotoTask(QPointer<CustomerComplaintNewScreen> self) {
  if (!self || !self->container_) co_return;
  const std::optional<QString> biz = self->container_->read(activeCustomerBusinessIdProvider).value();
  if (!biz) co_return;
  const std::optional<QString> key = co_await stageComplaintPhoto(self, *self->container_, *biz);
  // The page may have closed during the wait, or no photo may have come of it.
  if (!self || !key) co_return;
  self->addStagedPhoto(*key);
}

// Checks, writes and then moves on to the new thread. It returns the new id, or nothing when the
// send is refused or fails.
std::optional<QString> CustomerComplaintNewScreen::submit() {
  // body_ is the state worked out by the latest render(), so a complaint is sent only from a page
  // that was showing the form. The busy_ test stops a second click from opening a second
  // complaint.
  if (busy_ || !container_ || body_ != CustomerComplaintBody::content || !party_ || !hasBusiness_) return std::nullopt;
  const QString body = text_->toPlainText().trimmed();
  // The text is trimmed first, so spaces and line breaks alone count as empty.
  if (body.isEmpty()) {
    bodyError_ = true;
    scheduleRender();
    return std::nullopt;
  }
  // hasBusiness_ only says that there was a business; the row itself is read here because its id
  // goes into the complaint.
  const std::optional<db::Business> business = container_->read(activeCustomerBusinessProvider).value().valueOr(std::nullopt);
  if (!business) return std::nullopt;
  // Set before the two calls below, as both the photo row and render() read it to disable their
  // controls.
  busy_ = true;
  rebuildPhotos();
  // Drawn at once: open() runs straight after in the same call, so a scheduled render would come
  // only when the write is over.
  renderNow();
  // A blank title is passed on as no title, and the list and the thread then use their untitled
  // layout.
  const QString title = title_->text().trimmed();
  QString id;
  try {
    // Always "pending", and not written as staff.
    id = container_->read(complaintRepoProvider)
             .open(currentActorId(), body, business->id(), photos_, party_->id(),
                   title.isEmpty() ? std::nullopt : std::optional<QString>(title));
  } catch (const RowGone&) {
    // The shop removed this customer meanwhile: nothing was written, and the page turns
    // to what it shows with no customer here, keeping what was typed in its fields.
    party_.reset();
    // Released on the failure paths as well; left set, it would keep the form disabled and make
    // submit() refuse each later try.
    busy_ = false;
    rebuildPhotos();
    scheduleRender();
    return std::nullopt;
  } catch (const std::exception& e) {
    // The error snack says it did not go; the form keeps what was typed and attached.
    showFailure(this, e, QStringLiteral("customer complaint"));
    busy_ = false;
    rebuildPhotos();
    scheduleRender();
    return std::nullopt;
  }
  // Both pointers are taken before the page closes. The snack is shown on the window, which can
  // outlive the page, and self tells whether there is still a form to unlock.
  QPointer<CustomerComplaintNewScreen> self = this;
  QPointer<QWidget> win = window();
  // The thread takes the form's place, so going back leaves the form behind.
  closeWalletPage(this);
  AppRouter::instance().pushLocation(QStringLiteral("/customer-complaint/") + QString::fromUtf8(QUrl::toPercentEncoding(id)));
  if (win) showSnack(win, keyedText(currentStrings(), "hlAdded", "Added"));
  if (self) {
    self->busy_ = false;
    self->rebuildPhotos();
    self->scheduleRender();
  }
  return id;
}

void CustomerComplaintNewScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const QirvaneTheme& t = ThemeController::instance().theme();
  bar_->setTitle(s[Txt::newComplaint]);
  bar_->retheme();
  // A party without a business counts as no party once its read is done. With party known,
  // hasBusiness_ false and partyLoading_ false, hasParty is false and the result is noParty; while
  // the party still loads, the keys decide.
  body_ = customerComplaintBody(partyLoading_, party_.has_value() && (hasBusiness_ || partyLoading_), keysLoading_,
                                keysFailed_, hiddenKeys_);
  if (party_ && !hasBusiness_ && !partyLoading_) body_ = CustomerComplaintBody::noParty;
  const bool content = body_ == CustomerComplaintBody::content;
  loading_->setVisible(body_ == CustomerComplaintBody::loading);
  message_->setVisible(body_ == CustomerComplaintBody::noParty || body_ == CustomerComplaintBody::hidden);
  message_->setText(body_ == CustomerComplaintBody::hidden ? s[Txt::noResults] : s[Txt::noEntriesTapButton]);
  message_->setContentsMargins(24, 24, 24, 24);
  message_->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(t.sky.muted.name()));
  scroll_->setVisible(content);
  bottom_->setVisible(content);
  // The form's texts and styles are set only while it is visible; each later render() that shows
  // it sets them again.
  if (!content) return;
  heading_->setText(s[Txt::tellTheShop]);
  heading_->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; font-size: 14px;").arg(t.sky.muted.name()));
  // One style for both inputs; the second colour is the border, which turns red on the problem
  // field when bodyError_ is set.
  const QString field = QStringLiteral("background: %1; border: 1px solid %2; border-radius: 12px; padding: 6px 10px; color: %3; font-size: 14px;");
  titleLabel_->setText(s[Txt::shortTitleOptional]);
  titleLabel_->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: 600;").arg(t.sky.muted.name()));
  title_->setStyleSheet(QStringLiteral("QLineEdit { ") + field.arg(t.sky.card.name(), t.sky.line.name(), t.sky.ink.name()) + QStringLiteral(" }"));
  const QString red = t.money.negative.name();
  bodyLabel_->setText(s[Txt::writeTheProblem] + QStringLiteral(" *"));
  bodyLabel_->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: 600;").arg(bodyError_ ? red : t.sky.muted.name()));
  text_->setStyleSheet(QStringLiteral("QTextEdit { ") + field.arg(t.sky.card.name(), bodyError_ ? red : t.sky.line.name(), t.sky.ink.name()) + QStringLiteral(" }"));
  bodyErrorText_->setVisible(bodyError_);
  bodyErrorText_->setText(s[Txt::writeTheProblem]);
  bodyErrorText_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(red));
  // What was typed stays fixed while it is being written, and is still there if the write fails.
  title_->setEnabled(!busy_);
  text_->setEnabled(!busy_);
  bottom_->setStyleSheet(QStringLiteral("background: %1;").arg(t.sky.canvas.name()));
  send_->setText(s[Txt::newComplaint]);
  send_->setEnabled(!busy_);
  send_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/send"), 18, t.scheme.onPrimary)));
  send_->setStyleSheet(ccFilled(t));
}

}  // namespace qirvane
