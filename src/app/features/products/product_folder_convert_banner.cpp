/*
 * Joins four watched facts (the edit right, the stored dismissal, the folder count and the
 * convertible categories) into one yes or no, and builds the card when the answer is yes. The
 * listeners store what they hear and call refresh(), which shows or hides the card, reports a
 * change through offeredChanged and rebuilds the chips. A tap on a chip runs convert(), which
 * marks the category busy, writes through the folder repo and asks for a sync. Neither convert()
 * nor dismiss() hides the card: that follows when the watched data changes.
 */
#include "features/products/product_folder_convert_banner.h"
#include "core/l10n/count_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/l10n/language_notifier.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/folder_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/log.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/kit/user_write.h"
#include "features/common/stock/product_folder_providers.h"

namespace qirvane {

namespace {
// The fallback is empty here, so a caller that must show something tests the result, as convert()
// does.
QString bannerText(const char* key) { return keyedText(currentStrings(), key, ""); }

// A category's chip: its text and, after it, the plus sign, or while the category is
// being converted a small turning ring in the sign's place.
class ConvertChip : public QPushButton {
 public:
  ConvertChip(QWidget* parent, bool busy, const QColor& accent) : QPushButton(parent) {
    setIconSize(QSize(18, 18));
    if (!busy) {
      setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add"), 18, accent, devicePixelRatioF())));
      return;
    }
    // An empty sign of the same size keeps the chip as wide as when idle.
    QPixmap blank(18, 18);
    // Without an icon the button would measure narrower, and the chips after it could shift when a
    // conversion starts.
    blank.fill(Qt::transparent);
    setIcon(QIcon(blank));
    ring_ = new TurningRing(this, 16);
    ring_->setObjectName(QStringLiteral("busyRing"));
    ring_->setColor(accent);
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QPushButton::resizeEvent(e);
    if (!ring_) return;
    // The sign and the text stand together in the middle, the sign at the text's end.
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // Repeats by hand where the button puts its icon, since the ring is a separate child on top.
    // With a chip 120 wide and a text of 60, the group is 18 + 4 + 60 = 82 and starts at 19; with
    // the sign on the right it begins at 19 + 60 + 4 = 83, and a ring 16 wide goes to 84.
    const int group = iconSize().width() + 4 + textWidth;
    const int start = (width() - group) / 2;
    const bool signRight = layoutDirection() == Qt::RightToLeft;  // the chip runs against the page
    const int signX = signRight ? start + textWidth + 4 : start;
    ring_->move(signX + (iconSize().width() - ring_->width()) / 2, (height() - ring_->height()) / 2);
  }

 private:
  // Null on an idle chip, which is why resizeEvent() tests it.
  TurningRing* ring_ = nullptr;
};
}  // namespace

ProductFolderConvertBanner::ProductFolderConvertBanner(ProviderContainer& container, QString businessId, QWidget* parent)
    : QWidget(parent), container_(&container), biz_(std::move(businessId)) {
  setObjectName(QStringLiteral("folderConvertBanner"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(14, 10, 8, 12);
  col->setSpacing(6);
  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  icon_ = new QLabel(this);
  icon_->setFixedSize(22, 22);
  head->addWidget(icon_);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("folderConvertTitle"));
  title_->setWordWrap(true);
  title_->setFont(controls::fontPx(14.5, 700));
  head->addWidget(title_, 1);
  close_ = new QToolButton(this);
  close_->setObjectName(QStringLiteral("folderConvertDismiss"));
  close_->setAutoRaise(true);
  close_->setCursor(Qt::PointingHandCursor);
  connect(close_, &QToolButton::clicked, this, &ProductFolderConvertBanner::dismiss);
  head->addWidget(close_, 0, Qt::AlignTop);
  col->addLayout(head);
  auto* body = new QVBoxLayout;
  // The left margin of 32 is the icon's 22 plus the head's spacing of 10, so the text and the
  // chips line up under the title.
  body->setContentsMargins(32, 0, 6, 0);
  body->setSpacing(8);
  sub_ = new QLabel(this);
  sub_->setWordWrap(true);
  sub_->setFont(controls::fontPx(12.5));
  body->addWidget(sub_);
  chips_ = new ChipFlow(this);
  body->addWidget(chips_);
  col->addLayout(body);

  container.listen(hasPermProvider(QStringLiteral("edit_product")), this, [this](bool& on) {
    mayEdit_ = on;
    refresh();
  }, true);
  // A cell without a value is kept as "unknown", not as "not dismissed". Otherwise the card could
  // flash up before the stored answer has arrived. The folder count below follows the same rule.
  container.listen(folderConvertDismissedProvider(biz_), this, [this](AsyncCell<bool>& cell) {
    dismissed_ = cell.value().hasValue() ? std::optional<bool>(cell.value().value()) : std::nullopt;
    refresh();
  }, true);
  container.listen(productFoldersProvider(biz_), this, [this](AsyncCell<QList<db::ProductFolder>>& cell) {
    folderCount_ = cell.value().hasValue() ? std::optional<int>(int(cell.value().value().size())) : std::nullopt;
    refresh();
  }, true);
  container.listen(productConvertibleCategoriesProvider(biz_), this, [this](AsyncCell<QStringList>& cell) {
    categories_ = cell.value().valueOr({});
    refresh();
  }, true);
  container.listen(stringsProvider, this, [this](AppStrings&) { refresh(); });
  // Settles the visibility before the parent is shown, whatever the listeners have delivered so
  // far.
  refresh();
}

// An unknown dismissal or folder count refuses just as a plain no does, so the card waits until
// both are loaded.
bool ProductFolderConvertBanner::offered() const {
  if (!mayEdit_) return false;
  if (!dismissed_ || *dismissed_) return false;
  if (!folderCount_ || *folderCount_ > 0) return false;
  return !categories_.isEmpty();
}

QString ProductFolderConvertBanner::titleText() const {
  return countKeyed(currentStrings(), categories_.size(), "folderConvertTitle", "{n}", "{n}");
}

void ProductFolderConvertBanner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // A 1 px pen is centred on its path, so the half pixel inset keeps the outline inside the widget
  // and on whole pixels: at a width of 300 the path runs from 0.5 to 299.5.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  p.fillPath(path, sky().card);
  p.setPen(QPen(sky().line, 1));
  p.drawPath(path);
}

void ProductFolderConvertBanner::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // Icons and text colours are copied from the theme in refresh(), so a new palette needs a new
  // pass. The title_ test skips a change that comes before the children exist.
  if (e->type() == QEvent::PaletteChange && title_) refresh();
}

void ProductFolderConvertBanner::refresh() {
  const bool on = offered();
  setVisible(on);
  // The signal goes out on a change alone; refresh() also runs for new texts, palettes and busy
  // chips, which a listener need not hear about.
  if (on != wasOffered_) {
    wasOffered_ = on;
    emit offeredChanged(on);
  }
  // A hidden card keeps its old texts and chips. That does no harm, as the refresh that shows it
  // again sets them anew.
  if (!on) return;
  const SkyTokens& t = sky();
  icon_->setPixmap(IconRegistry::pixmap(QStringLiteral("round/create_new_folder"), 22, t.accent, devicePixelRatioF()));
  title_->setText(titleText());
  close_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18, t.muted, devicePixelRatioF())));
  close_->setToolTip(bannerText("folderConvertDismiss"));
  sub_->setText(bannerText("folderConvertSub"));
  QPalette sp = sub_->palette();
  sp.setColor(QPalette::WindowText, t.muted);
  sub_->setPalette(sp);
  chips_->clear();
  for (const QString& category : categories_) {
    const bool busy = busy_.contains(category);
    auto* chip = new ConvertChip(chips_, busy, t.accent);
    chip->setObjectName(QStringLiteral("folderConvertChip_") + category);
    chip->setProperty("qirvaneButton", QStringLiteral("outlined"));
    chip->setFont(controls::fontPx(13, 700));
    chip->setLayoutDirection(layoutDirection() == Qt::RightToLeft ? Qt::LeftToRight : Qt::RightToLeft);  // icon after the text
    chip->setMaximumWidth(200);
    // The text gets 200 - 56 = 144 px, which leaves room within the 200 px maximum for the sign
    // and the padding. The full name stays in the captured category, so a shortened label does not
    // change what is converted.
    chip->setText(QFontMetrics(chip->font()).elidedText(category, Qt::ElideRight, 200 - 56));
    chip->setEnabled(!busy);
    chip->setCursor(Qt::PointingHandCursor);
    connect(chip, &QPushButton::clicked, this, [this, category] { convert(category); });
    chips_->add(chip);
  }
  update();
}

void ProductFolderConvertBanner::convert(const QString& category) {
  // A category already in progress is refused here too, as convert() is public and can be called
  // without a chip.
  if (!container_ || busy_.contains(category)) return;
  const auto user = currentUserId();
  if (!user) return;
  busy_.insert(category);
  refresh();
  std::optional<QString> made;
  // The messages go to the parent, because this card hides once a folder exists and would take a
  // child message with it.
  QWidget* host = parentWidget() ? parentWidget() : this;
  // A refused write (the folder right gone, the row gone) says why; another failure
  // asks to try again.
  const bool ran = runUserWrite(
      host, [&] { made = container_->read(folderRepoProvider).convertLegacyCategory(biz_, *user, category); },
      QStringLiteral("category conversion"), bannerText("folderConvertLater"));
  // Comes before the outcome is looked at, so a failed write gives the user a chip that can be
  // tapped again.
  busy_.remove(category);
  refresh();
  if (!ran) return;
  // The write went through without an error but gave no folder id, so this is told as a failure
  // and no sync is asked for.
  if (!made) {
    showSnack(host, bannerText("folderConvertLater"), SnackOptions{std::nullopt, true, {}});
    return;
  }
  const QString text = bannerText("folderConverted");
  showSnack(host, text.isEmpty() ? category : fill(text, {{QStringLiteral("{x}"), category}}));
  requestSync(*container_, this);
}

void ProductFolderConvertBanner::dismiss() {
  if (!container_) return;
  QWidget* host = parentWidget() ? parentWidget() : this;
  // On a failed write the card stays, since dismissed_ is set by its listener alone and not here.
  if (!runUserWrite(host, [&] { dismissFolderConvertBanner(*container_, biz_); }, QStringLiteral("folder banner dismissal"))) return;
  requestSync(*container_, this);
}

}  // namespace qirvane
