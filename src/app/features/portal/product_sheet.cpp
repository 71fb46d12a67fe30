#include "features/common/kit/control_support.h"
#include "features/common/kit/user_write.h"
#include "features/common/kit/form_aids.h"
#include "features/portal/product_sheet.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <utility>

#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/product_queries.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/offer_repo.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/comms/comms_kit.h"
#include "features/common/comms/complaint_pieces.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/money/dialog_run.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/outside_links.h"
#include "core/repos/write_result.h"
#include "core/util/errors.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"
#include "features/portal/customer_mode.h"
#include "features/portal/shop_logic.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {
QString psCss(qreal px, int weight, const QColor& c) {
  return (controls::cssFontSize(px) + QStringLiteral(" font-weight: %1; color: %2; background: transparent; border: none;"))
      .arg(weight)
      .arg(c.name());
}

// A small tag: an icon and a text in one colour on a pale box.
QWidget* psTag(const QString& icon, const QString& text, const QColor& ink, const QColor& fill, const QString& name) {
  auto* box = new QWidget;
  box->setObjectName(name);
  box->setAttribute(Qt::WA_StyledBackground);
  box->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }").arg(name, fill.name(QColor::HexArgb)));
  auto* l = new QHBoxLayout(box);
  l->setContentsMargins(8, 4, 10, 4);
  l->setSpacing(5);
  auto* i = new QLabel(box);
  i->setPixmap(IconRegistry::pixmap(icon, 14, ink, box->devicePixelRatioF()));
  auto* t = new QLabel(text, box);
  t->setObjectName(QStringLiteral("psTagText"));
  t->setStyleSheet(psCss(12.5, 600, ink));
  l->addWidget(i);
  l->addWidget(t);
  return box;
}

QString psOutlined(const SkyTokens& t, const QColor& ink) {
  return QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: 12px; "
                        "padding: 10px 16px; font-weight: 700; font-size: 14px; }")
      .arg(ink.name(), t.line.name());
}
}  // namespace

// ---- Picture pager -----------------------------------------------------------------

ProductPhotoPager::ProductPhotoPager(ProviderContainer& container, QStringList keys, QWidget* parent)
    : QWidget(parent), keys_(std::move(keys)) {
  setObjectName(QStringLiteral("psPager"));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  picture_ = new R2Image(container, keys_.value(0), ImageFit::cover, false, this);
  picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Fixed);
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
}

int ProductPhotoPager::heightForWidth(int w) const {
  const int side = std::min(w, 420);
  return side + (showsDots() ? 8 + 6 : 0);
}

QRect ProductPhotoPager::pictureRect() const {
  const int side = std::min(width(), 420);
  return {(width() - side) / 2, 0, side, side};
}

QRectF ProductPhotoPager::dotRect(int i) const {
  // 6 high with 3 on each side; the current one 18 wide.
  qreal total = 0;
  for (int k = 0; k < keys_.size(); ++k) total += (k == page_ ? 18 : 6) + 6;
  qreal x = (width() - total) / 2.0;
  for (int k = 0; k < i; ++k) x += (k == page_ ? 18 : 6) + 6;
  return {x + 3, qreal(pictureRect().bottom() + 9), qreal(i == page_ ? 18 : 6), 6};
}

void ProductPhotoPager::setPage(int page) {
  if (keys_.isEmpty()) return;
  page_ = std::clamp(page, 0, int(keys_.size()) - 1);
  picture_->setRef(keys_.at(page_));
  update();
}

void ProductPhotoPager::openFull() {
  // The customer's full view zooms up to four times.
  GalleryCallbacks look;
  look.maxZoom = 4;
  if (!keys_.isEmpty()) spawn(showImageGallery(this, keys_, page_, std::move(look)), this, QStringLiteral("product photos"));
}

void ProductPhotoPager::resizeEvent(QResizeEvent*) {
  const QRect r = pictureRect();
  picture_->setGeometry(r);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(0, 0, r.width(), r.height()), 16, 16);
  picture_->setMask(QRegion(clip.toFillPolygon().toPolygon()));
}

void ProductPhotoPager::paintEvent(QPaintEvent*) {
  if (!showsDots()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const SkyTokens& t = sky();
  for (int i = 0; i < keys_.size(); ++i) {
    QPainterPath d;
    d.addRoundedRect(dotRect(i), 3, 3);
    p.fillPath(d, i == page_ ? t.primary : t.line);
  }
}

void ProductPhotoPager::turn(bool forward) { setPage(page_ + (forward ? 1 : -1)); }

void ProductPhotoPager::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) pressAt_ = e->position();
  QWidget::mousePressEvent(e);
}

void ProductPhotoPager::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPointF at = e->position();
  const std::optional<QPointF> from = std::exchange(pressAt_, std::nullopt);
  // The picture dragged sideways turns the page the way it was pulled, as a swipe does.
  if (from && std::abs(at.x() - from->x()) >= 40 && std::abs(at.x() - from->x()) > std::abs(at.y() - from->y())) {
    const bool pulledLeft = at.x() < from->x();
    turn(pulledLeft != (layoutDirection() == Qt::RightToLeft));
    return;
  }
  for (int i = 0; i < keys_.size() && showsDots(); ++i)
    if (dotRect(i).adjusted(-4, -6, 4, 6).contains(at)) {
      setPage(i);
      return;
    }
  if (pictureRect().contains(at.toPoint())) openFull();
}

void ProductPhotoPager::wheelEvent(QWheelEvent* e) {
  // A touchpad's two-finger swipe arrives as a sideways scroll: a notch's worth turns one page.
  const int dx = e->angleDelta().x();
  if (dx == 0 || keys_.size() < 2) {
    QWidget::wheelEvent(e);
    return;
  }
  sideways_ += dx;
  if (std::abs(sideways_) >= 120) {
    turn((sideways_ < 0) != (layoutDirection() == Qt::RightToLeft));
    sideways_ = 0;
  }
  e->accept();
}

void ProductPhotoPager::keyPressEvent(QKeyEvent* e) {
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  if (e->key() == Qt::Key_Right) setPage(page_ + (rtl ? -1 : 1));
  else if (e->key() == Qt::Key_Left) setPage(page_ + (rtl ? 1 : -1));
  else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) openFull();
  else QWidget::keyPressEvent(e);
}

// ---- The sheet -----------------------------------------------------------------------

CustomerProductSheet::CustomerProductSheet(ProviderContainer& container, db::Product product,
                                           std::optional<db::Offer> offer, QString businessId, QString currency,
                                           QWidget* parent)
    : QWidget(parent),
      container_(&container),
      product_(std::move(product)),
      offer_(std::move(offer)),
      businessId_(std::move(businessId)),
      currency_(std::move(currency)) {
  setObjectName(QStringLiteral("CustomerProductSheet"));
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  details_ = customerVisibleExtras(product_.extraJson());
  auto* column = new QWidget;
  auto* l = new QVBoxLayout(column);
  l->setContentsMargins(16, 12, 16, 16);
  l->setSpacing(0);
  const QStringList keys = showcaseImageKeys(product_);
  if (!keys.isEmpty()) {
    pager_ = new ProductPhotoPager(container, keys, column);
    l->addWidget(pager_);
    l->addSpacing(14);
  }
  auto* name = new QLabel(product_.name(), column);
  name->setObjectName(QStringLiteral("psName"));
  name->setWordWrap(true);
  name->setStyleSheet(psCss(20, 800, t.ink));
  l->addWidget(name);
  l->addSpacing(6);
  price_ = new QLabel(column);
  price_->setObjectName(QStringLiteral("psPrice"));
  price_->setTextFormat(Qt::RichText);
  const QString unit = product_.unit().trimmed();
  QString priceHtml = QStringLiteral("<span style=\"font-size:20px; font-weight:800; color:%1\">%2</span>")
                          .arg(t.primary.name(), formatPaisa(product_.pricePaisa(), currency_).toHtmlEscaped());
  if (!unit.isEmpty())
    priceHtml += QStringLiteral("<span style=\"font-size:13px; color:%1\"> / %2</span>").arg(t.muted.name(), unit.toHtmlEscaped());
  price_->setText(priceHtml);
  price_->setStyleSheet(QStringLiteral("background: transparent;"));
  l->addWidget(price_);
  if (offer_) {
    offerBox_ = new QWidget(column);
    offerBox_->setObjectName(QStringLiteral("psOffer"));
    offerBox_->setAttribute(Qt::WA_StyledBackground);
    const QColor blue = t.brightness == Brightness::dark ? QColor(0x0C, 0x3A, 0x5C) : QColor(0xE3, 0xF1, 0xFC);
    offerBox_->setStyleSheet(QStringLiteral("#psOffer { background: %1; border-radius: 12px; }").arg(blue.name()));
    auto* ol = new QHBoxLayout(offerBox_);
    ol->setContentsMargins(12, 10, 12, 10);
    ol->setSpacing(10);
    auto* icon = new QLabel(offerBox_);
    icon->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/local_offer"), 20, t.primary, devicePixelRatioF()));
    ol->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(offer_->title(), offerBox_);
    title->setWordWrap(true);
    title->setStyleSheet(psCss(14, 700, t.ink));
    texts->addWidget(title);
    const QString discount = offer_->discount().value_or(QString()).trimmed();
    if (!discount.isEmpty()) {
      auto* d = new QLabel(discount, offerBox_);
      d->setWordWrap(true);
      d->setStyleSheet(psCss(13, 500, t.primary));
      texts->addWidget(d);
    }
    ol->addLayout(texts, 1);
    l->addSpacing(12);
    l->addWidget(offerBox_);
  }
  tags_ = new ChipFlow(column, 8);
  tags_->setObjectName(QStringLiteral("psTags"));
  const QString category = product_.category().value_or(QString()).trimmed();
  const bool dark = t.brightness == Brightness::dark;
  if (!category.isEmpty()) {
    QColor pale = t.primary;
    pale.setAlphaF(dark ? 0.22 : 0.12);
    tags_->add(psTag(QStringLiteral("outlined/category"), category, t.primary, pale, QStringLiteral("psCategory")));
  }
  switch (shopStockTag(product_.stockCached(), product_.lowStockThreshold())) {
    case ShopStockTag::none: break;
    case ShopStockTag::fewLeft: {
      const QColor amber(0xB4, 0x53, 0x09);
      QColor pale(0xF5, 0x9E, 0x0B);
      pale.setAlphaF(dark ? 0.25 : 0.14);
      tags_->add(psTag(QStringLiteral("outlined/timer"), s[Txt::fewLeft], dark ? QColor(0xFB, 0xBF, 0x24) : amber, pale,
                       QStringLiteral("psStock")));
      break;
    }
    case ShopStockTag::inStock: {
      QColor pale = t.good;
      pale.setAlphaF(dark ? 0.22 : 0.12);
      tags_->add(psTag(QStringLiteral("outlined/check_circle"), s[Txt::inStock], t.good, pale,
                       QStringLiteral("psStock")));
      break;
    }
  }
  if (!tags_->items().isEmpty()) {
    l->addSpacing(12);
    l->addWidget(tags_);
  } else {
    tags_->hide();
  }
  typesHost_ = new QWidget(column);
  typesLayout_ = new QVBoxLayout(typesHost_);
  typesLayout_->setContentsMargins(0, 14, 0, 0);
  typesLayout_->setSpacing(8);
  typesHost_->hide();
  l->addWidget(typesHost_);
  if (!details_.isEmpty()) {
    auto* heading = new QLabel(s[Txt::details], column);
    heading->setStyleSheet(psCss(15, 800, t.ink));
    l->addSpacing(16);
    l->addWidget(heading);
    l->addSpacing(6);
    for (const auto& [label, value] : details_) {
      auto* row = new QHBoxLayout;
      row->setSpacing(8);
      auto* k = new QLabel(label, column);
      k->setFixedWidth(120);
      k->setWordWrap(true);
      k->setStyleSheet(psCss(13.5, 400, t.muted));
      auto* v = new QLabel(value, column);
      v->setWordWrap(true);
      v->setStyleSheet(psCss(13.5, 500, t.ink));
      row->addWidget(k, 0, Qt::AlignTop);
      row->addWidget(v, 1, Qt::AlignTop);
      l->addLayout(row);
      l->addSpacing(6);
    }
  }
  l->addSpacing(18);
  contact_ = new QPushButton(s[Txt::contactShop], column);
  contact_->setObjectName(QStringLiteral("psContact"));
  contact_->setMinimumHeight(48);
  contact_->setCursor(Qt::PointingHandCursor);
  const ColorSchemeRoles& scheme = ThemeController::instance().theme().scheme;
  contact_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/storefront"), 20, scheme.onPrimary, devicePixelRatioF())));
  contact_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 12px; "
                                         "font-weight: 700; font-size: 15px; }")
                              .arg(scheme.primary.name(), scheme.onPrimary.name()));
  connect(contact_, &QPushButton::clicked, this, &CustomerProductSheet::contact);
  report_ = new QPushButton(s[Txt::report], column);
  report_->setObjectName(QStringLiteral("psReport"));
  report_->setMinimumHeight(44);
  report_->setCursor(Qt::PointingHandCursor);
  report_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/flag"), 18, t.muted, devicePixelRatioF())));
  report_->setStyleSheet(psOutlined(t, t.muted));
  connect(report_, &QPushButton::clicked, this, &CustomerProductSheet::report);
  l->addWidget(contact_);
  l->addSpacing(8);
  l->addWidget(report_);
  l->addStretch(1);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("psScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(column);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->addWidget(scroll);
  setStyleSheet(QStringLiteral("#CustomerProductSheet, #psScroll, #psScroll > QWidget > QWidget { background: %1; }")
                    .arg(t.card.name()));

  // The types follow the shop's changes while the sheet is open.
  AppDb* dbp = commsDb(container);
  if (dbp) {
    variants_ = ProductVariantQueries(*dbp).watchVariants(product_.id());
    variants_->listen(this, [this](const QList<db::ProductVariant>& rows) { rebuildTypes(rows); });
  }
}

void CustomerProductSheet::rebuildTypes(const QList<db::ProductVariant>& variants) {
  while (QLayoutItem* it = typesLayout_->takeAt(0)) {
    if (QWidget* w = it->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete it;
  }
  typesHost_->setVisible(!variants.isEmpty());
  if (variants.isEmpty()) return;
  const SkyTokens& t = sky();
  auto* heading = new QLabel(keyedText(currentStrings(), "formTypes", ""), typesHost_);
  heading->setStyleSheet(psCss(15, 800, t.ink));
  typesLayout_->addWidget(heading);
  auto* flow = new ChipFlow(typesHost_, 8);
  flow->setObjectName(QStringLiteral("psTypes"));
  for (const db::ProductVariant& v : variants) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("psType"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#psType { background: %1; border: 1px solid %2; border-radius: 10px; }")
                           .arg(t.fill.name(), t.line.name()));
    auto* bl = new QVBoxLayout(box);
    bl->setContentsMargins(10, 6, 10, 6);
    bl->setSpacing(1);
    auto* n = new QLabel(v.name(), box);
    n->setObjectName(QStringLiteral("psTypeName"));
    n->setStyleSheet(psCss(13, 600, t.ink));
    // A type without its own price sells at the product's.
    auto* p = new QLabel(formatPaisa(v.pricePaisa().value_or(product_.pricePaisa()), currency_), box);
    p->setObjectName(QStringLiteral("psTypePrice"));
    p->setStyleSheet(psCss(12.5, 500, t.muted));
    bl->addWidget(n);
    bl->addWidget(p);
    flow->add(box);
  }
  typesLayout_->addWidget(flow);
}

QString CustomerProductSheet::priceText() const { return QTextDocumentFragment::fromHtml(price_->text()).toPlainText(); }

QStringList CustomerProductSheet::tagTexts() const {
  QStringList out;
  for (QWidget* w : tags_->items())
    if (auto* l = w->findChild<QLabel*>(QStringLiteral("psTagText"))) out << l->text();
  return out;
}

QStringList CustomerProductSheet::typeTexts() const {
  QStringList out;
  if (!typesHost_->isVisibleTo(this)) return out;
  const QList<QLabel*> names = typesHost_->findChildren<QLabel*>(QStringLiteral("psTypeName"));
  const QList<QLabel*> prices = typesHost_->findChildren<QLabel*>(QStringLiteral("psTypePrice"));
  for (int i = 0; i < names.size() && i < prices.size(); ++i)
    if (names[i]->isVisibleTo(this)) out << names[i]->text() + QLatin1Char(' ') + prices[i]->text();
  return out;
}

bool CustomerProductSheet::showsOffer() const { return offerBox_ != nullptr; }

std::optional<QString> CustomerProductSheet::contactPhone() const {
  if (!container_) return std::nullopt;
  AppDb* dbp = commsDb(*container_);
  if (!dbp) return std::nullopt;
  const std::optional<db::Business> b = Phase1Queries(*dbp).getBusiness(businessId_);
  const QStringList phones = shopPhones(b ? std::optional<QString>(b->phonesJson()) : std::nullopt);
  if (phones.isEmpty() || phones.first().trimmed().isEmpty()) return std::nullopt;
  return phones.first();
}

void CustomerProductSheet::contact() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const std::optional<QString> phone = contactPhone();
  QPointer<CustomerProductSheet> self = this;
  const QString productName = product_.name();
  SheetBuilder build = [self, phone, productName, s = &s]() -> QWidget* {
    const SkyTokens& t = sky();
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("psContactPicker"));
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(16, 14, 16, 16);
    l->setSpacing(4);
    auto* head = new QLabel((*s)[Txt::contactShop] + QStringLiteral(" · ") + productName, w);
    head->setWordWrap(true);
    head->setStyleSheet(psCss(15.5, 800, t.ink));
    l->addWidget(head);
    l->addSpacing(8);
    auto row = [w, l, &t](const QString& name, const QString& icon, const QColor& tint, const QString& text,
                          std::function<void()> tap) {
      auto* b = new QPushButton(text, w);
      b->setObjectName(name);
      b->setMinimumHeight(48);
      b->setCursor(Qt::PointingHandCursor);
      b->setIcon(QIcon(IconRegistry::pixmap(icon, 22, tint, w->devicePixelRatioF())));
      b->setIconSize(QSize(22, 22));
      b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0 12px; background: transparent; border: none; "
                                      "border-radius: 12px; color: %1; font-size: 15px; font-weight: 600; } "
                                      "QPushButton:hover { background: %2; }")
                           .arg(t.ink.name(), t.selected.name()));
      QObject::connect(b, &QPushButton::clicked, w, std::move(tap));
      l->addWidget(b);
    };
    if (phone) {
      const QString number = *phone;
      // Both stay open: the call and the chat happen in other programs.
      row(QStringLiteral("psCall"), QStringLiteral("round/phone"), t.good, number,
          [w, number] { spawn(dialPhone(number), w, QStringLiteral("shop call")); });
      const QString text = productName + QStringLiteral(" — ") + currentStrings()[Txt::buy] + QStringLiteral("?");
      row(QStringLiteral("psWhatsApp"), QStringLiteral("outlined/chat_bubble"), QColor(0x25, 0xD3, 0x66),
          QStringLiteral("WhatsApp"), [w, number, text] {
            auto open = [](QString n, QString m) -> QCoro::Task<> {
              try {
                co_await openWhatsApp(n, m);
              } catch (const std::exception&) {
                // No program took the link: nothing else to do here.
              }
            };
            spawn(open(number, text), w, QStringLiteral("shop whatsapp"));
          });
      // The WhatsApp mark itself, in its green.
      if (auto* wa = w->findChild<QPushButton*>(QStringLiteral("psWhatsApp")))
        wa->setIcon(QIcon(WhatsAppIcon::mark(22, w->devicePixelRatioF())));
    }
    row(QStringLiteral("psChat"), QStringLiteral("round/chat"), t.primary, (*s)[Txt::chatWithShop], [self] {
      if (self) self->chatWithShop();
    });
    l->addStretch(1);
    if (self) self->picker_ = w;
    return w;
  };
  SheetOptions options;
  options.intent = SheetIntent::picker;
  openAppSheet(this, build, options);
}

void CustomerProductSheet::chatWithShop() {
  QPointer<CustomerProductSheet> self = this;
  ProviderContainer* c = container_;
  if (picker_) closeWalletPage(picker_);
  if (self) closeWalletPage(self);
  if (c) c->read(customerShellIndexProvider).goToMessages();
}

bool CustomerProductSheet::sendReport(const QString& reason) {
  const QString text = reason.trimmed();
  if (text.isEmpty() || !container_) return false;
  const std::optional<QString> user = currentUserId();
  if (!user || user->isEmpty()) return false;
  try {
    (void)container_->read(productReportRepoProvider).report(businessId_, product_.id(), text, *user);
  } catch (const AppError& e) {
    // The shop took the product out of its window meanwhile: said, and the sheet stays.
    showRefusal(window(), WriteResult::refused(e.code()));
    return false;
  } catch (const std::exception& e) {
    // A report that could not be stored says so; nothing was sent.
    showFailure(window(), e, QStringLiteral("product report"));
    return false;
  }
  requestSync(*container_);
  showSnack(window(), currentStrings()[Txt::reportSent]);
  return true;
}

void CustomerProductSheet::report() { spawn(reportTask(this), this, QStringLiteral("product report")); }

QCoro::Task<> CustomerProductSheet::reportTask(QPointer<CustomerProductSheet> self) {
  if (!self) co_return;
  const Strings& s = currentStrings();
  auto* dlg = new QDialog(self->window());
  dlg->setObjectName(QStringLiteral("psReportDialog"));
  dlg->setWindowTitle(s[Txt::report]);
  dlg->setAttribute(Qt::WA_DeleteOnClose, false);
  auto* l = new QVBoxLayout(dlg);
  auto* title = new QLabel(s[Txt::report], dlg);
  title->setStyleSheet(psCss(17, 800, sky().ink));
  auto* field = new QTextEdit(dlg);
  field->setObjectName(QStringLiteral("psReason"));
  field->setAcceptRichText(false);
  field->setPlaceholderText(s[Txt::reason]);
  field->setFixedHeight(field->fontMetrics().lineSpacing() * 3 + 18);
  auto* buttons = new QDialogButtonBox(dlg);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);  // the same in every language here
  buttons->addButton(s[Txt::report], QDialogButtonBox::AcceptRole);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
  l->addWidget(title);
  l->addWidget(field);
  l->addWidget(buttons);
  dlg->resize(380, dlg->sizeHint().height());
  field->setFocus();
  QPointer<QDialog> guard(dlg);
  const int result = co_await runDialog(dlg);
  const QString reason = guard ? field->toPlainText().trimmed() : QString();
  if (guard) guard->deleteLater();
  if (!self || result != QDialog::Accepted || reason.isEmpty()) co_return;
  self->sendReport(reason);
}

void openCustomerProductSheet(QWidget* context, ProviderContainer& container, const db::Product& product,
                              const std::optional<db::Offer>& offer, const QString& businessId, const QString& currency) {
  QPointer<ProviderContainer> c(&container);
  SheetBuilder build = [c, product, offer, businessId, currency]() -> QWidget* {
    if (!c) return new QWidget;
    return new CustomerProductSheet(*c, product, offer, businessId, currency);
  };
  SheetOptions options;
  options.intent = SheetIntent::form;
  options.showDragHandle = true;
  openAppSheet(context, build, options);
}

}  // namespace qirvane
