#include "features/products/product_form_screen.h"
#include "features/products/product_page_aids.h"

#include <QCheckBox>
#include <utility>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/sync/request_sync.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase5_queries.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/product_repo.h"
#include "core/repos/product_save.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/control_support.h"
#include "features/common/snack_bar.h"
#include "features/parties/party_support.h"
#include "features/shell/shell_support.h"

namespace qirvane {

using namespace controls;

namespace {
QString pfText(const char* key, const char* fallback) { return keyedText(currentStrings(), key, fallback); }
std::optional<QString> pfTrimmed(const QString& text) {
  const QString t = text.trimmed();
  return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}
QLabel* pfCaption(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setFont(fontPx(12.5, 700));
  return l;
}
}  // namespace

ProductFormScreen::ProductFormScreen(ProviderContainer& container, ProductFormArgs args, QWidget* parent)
    : Screen(parent), container_(&container), args_(std::move(args)) {
  setObjectName(QStringLiteral("ProductFormScreen"));
  layout_ = isEdit() ? defaultProductFormLayout() : defaultProductFormCreateLayout();
  buildUi();
  if (!db()) {
    scheduleRender();
    return;
  }
  biz_ = container.read(activeBusinessIdProvider).value();
  if (biz_ && biz_->isEmpty()) biz_.reset();
  if (biz_) {
    const ProductFormLayoutKey key{*biz_};
    const auto& provider = isEdit() ? productFormLayoutProvider(key) : productFormCreateLayoutProvider(key);
    container.listen(provider, this, [this](AsyncCell<ProductFormLayout>& cell) {
      if (cell.value().hasValue()) layout_ = cell.value().value();
      scheduleRender();
    }, true);
  }
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  if (isEdit()) {
    load(*args_.id, false);
  } else {
    folderId_ = args_.folderId;
    if (args_.barcode && !args_.barcode->trimmed().isEmpty()) barcode_->setText(args_.barcode->trimmed());
    if (args_.copyOf) load(*args_.copyOf, true);
    loaded_ = true;
  }
  scheduleRender();
}

AppDb* ProductFormScreen::db() const { return productPageDb(container_); }

bool ProductFormScreen::perm(const QString& key) const {
  if (!container_ || !db()) return false;
  return container_->read(hasPermProvider(key));
}

bool ProductFormScreen::sectionOn(const QString& id) const {
  for (const LayoutEntry& e : layout_)
    if (e.id == id) return e.on;
  return false;
}

void ProductFormScreen::buildUi() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  const ProductPageBar pageBar = productPageBar(this, QStringLiteral("productFormBack"));
  QWidget* bar = pageBar.bar;
  pageBar.back->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/arrow_back"), 22, sky().ink)));
  title_ = pageBar.title;
  root->addWidget(bar);

  locked_ = new QLabel(this);
  locked_->setObjectName(QStringLiteral("productFormLocked"));
  locked_->setAlignment(Qt::AlignCenter);
  locked_->setFont(fontPx(15, 600));
  root->addWidget(locked_, 1);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  form_ = scroll;
  auto* inner = new QWidget(scroll);
  inner->setMaximumWidth(720);
  auto* il = new QVBoxLayout(inner);
  il->setContentsMargins(16, 8, 16, 16);
  il->setSpacing(12);
  body_ = new QVBoxLayout;
  body_->setSpacing(12);
  il->addLayout(body_);
  saveBtn_ = new QPushButton(inner);
  saveBtn_->setObjectName(QStringLiteral("productFormSave"));
  saveBtn_->setProperty("qirvaneButton", QStringLiteral("filled"));
  saveBtn_->setMinimumHeight(56);
  connect(saveBtn_, &QPushButton::clicked, this, [this] { save(); });
  il->addWidget(saveBtn_);
  il->addStretch(1);
  scroll->setWidget(inner);
  root->addWidget(scroll, 1);

  const auto field = [&](const QString& section, const QString& key, QLineEdit*& edit) {
    QWidget* box = sections_.value(section);
    if (!box) {
      box = new QWidget(inner);
      box->setObjectName(QStringLiteral("pfSection_") + section);
      auto* v = new QVBoxLayout(box);
      v->setContentsMargins(0, 0, 0, 0);
      v->setSpacing(6);
      sections_.insert(section, box);
    }
    auto* cap = pfCaption(box);
    cap->setObjectName(QStringLiteral("cap_") + key);
    box->layout()->addWidget(cap);
    edit = new QLineEdit(box);
    edit->setObjectName(key);
    edit->setMinimumHeight(44);
    box->layout()->addWidget(edit);
  };
  field(QStringLiteral("core"), QStringLiteral("pfName"), name_);
  nameErrorLabel_ = new QLabel(sections_.value(QStringLiteral("core")));
  nameErrorLabel_->setObjectName(QStringLiteral("pfNameError"));
  sections_.value(QStringLiteral("core"))->layout()->addWidget(nameErrorLabel_);
  field(QStringLiteral("core"), QStringLiteral("pfSaleRate"), saleRate_);
  field(QStringLiteral("kharid"), QStringLiteral("pfBuyRate"), buyRate_);
  field(QStringLiteral("unit"), QStringLiteral("pfUnit"), unit_);
  unit_->setText(QStringLiteral("piece"));
  field(QStringLiteral("stock"), QStringLiteral("pfAlert"), alert_);
  field(QStringLiteral("barcode"), QStringLiteral("pfBarcode"), barcode_);
  field(QStringLiteral("description"), QStringLiteral("pfDescription"), description_);
  saleRate_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  buyRate_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  alert_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  auto* showcaseBox = new QWidget(inner);
  showcaseBox->setObjectName(QStringLiteral("pfSection_showcase"));
  auto* sl = new QVBoxLayout(showcaseBox);
  sl->setContentsMargins(0, 0, 0, 0);
  showcaseBox_ = new QCheckBox(showcaseBox);
  showcaseBox_->setObjectName(QStringLiteral("pfShowcase"));
  connect(showcaseBox_, &QCheckBox::toggled, this, [this](bool on) { showcase_ = on; });
  sl->addWidget(showcaseBox_);
  sections_.insert(QStringLiteral("showcase"), showcaseBox);
  connect(name_, &QLineEdit::textEdited, this, [this] {
    if (!nameError_.isEmpty()) {
      nameError_.clear();
      scheduleRender();
    }
  });
}

void ProductFormScreen::load(const QString& id, bool copy) {
  AppDb* d = db();
  if (!d) return;
  const auto p = Phase5Queries(*d).getProduct(id);
  if (!p) return;  // an edit of a missing product stays on its empty page
  name_->setText(copy ? p->name().trimmed() + QLatin1Char(' ') + pfText("copySuffix", "(copy)") : p->name());
  saleRate_->setText(rupeesFromPaisa(p->pricePaisa()));
  buyRate_->setText(p->buyRatePaisa() ? rupeesFromPaisa(*p->buyRatePaisa()) : QString());
  unit_->setText(p->unit());
  description_->setText(p->description().value_or(QString()));
  folderId_ = p->folderId();
  alert_->setText(p->lowStockThreshold() ? formatQty(*p->lowStockThreshold()) : QString());
  if (!copy) {
    product_ = p;
    barcode_->setText(p->barcode().value_or(QString()));
    showcase_ = p->isVisibleInShowcase();
    showcaseBox_->setChecked(showcase_);
    loaded_ = true;
  }
}

bool ProductFormScreen::save() {
  AppDb* d = db();
  if (!d || !biz_ || saving_ || !container_) return false;
  if (!perm(isEdit() ? QStringLiteral("edit_product") : QStringLiteral("add_product"))) return false;
  const QString actor = currentUserId().value_or(QStringLiteral("offline"));
  const QString name = name_->text().trimmed();
  if (name.isEmpty()) {
    nameError_ = pfText("formNameRequired", "Please write the product name");
    scheduleRender();
    return false;
  }
  nameError_.clear();
  saving_ = true;
  const qint64 price = paisaFromText(saleRate_->text());
  QString unit = unit_->text().trimmed();
  if (unit.isEmpty() || (!isEdit() && !sectionOn(QStringLiteral("unit")))) unit = QStringLiteral("piece");
  const std::optional<QString> description = sectionOn(QStringLiteral("description")) ? pfTrimmed(description_->text()) : std::nullopt;
  bool alertOk = false;
  const double alertValue = alert_->text().trimmed().toDouble(&alertOk);
  const std::optional<double> threshold = alertOk ? std::optional<double>(alertValue) : std::nullopt;
  const std::optional<qint64> buyRate = pfTrimmed(buyRate_->text()) ? std::optional<qint64>(paisaFromText(buyRate_->text().trimmed()))
                                                              : std::nullopt;
  const bool mayViewBuy = perm(QStringLiteral("view_buy_rate"));

  ProductSaveRequest r;
  r.isNew = !isEdit();
  r.businessId = *biz_;
  if (r.isNew) {
    NewProduct& c = r.create;
    c.actorUserId = actor;
    c.businessId = *biz_;
    c.name = name;
    c.pricePaisa = price;
    c.unit = unit;
    c.folderId = folderId_;
    c.barcode = pfTrimmed(barcode_->text());
    c.isVisibleInShowcase = showcase_;
    c.lowStockThreshold = threshold;
    c.openingUnitCostPaisa = buyRate;
    c.buyRatePaisa = buyRate;
    c.description = description;
    c.gateApproval = true;
  } else {
    ProductUpdate& u = r.update;
    u.actorUserId = actor;
    u.productId = *args_.id;
    u.name = name;
    u.pricePaisa = price;
    u.unit = unit;
    u.barcode = pfTrimmed(barcode_->text());
    u.category = product_ ? product_->category() : std::nullopt;
    u.folderId = folderId_;
    u.clearFolder = !folderId_;
    u.lowStockThreshold = threshold;
    u.buyRatePaisa = mayViewBuy ? buyRate : std::nullopt;
    u.clearBuyRate = mayViewBuy && !buyRate;
    u.description = description;
    u.clearDescription = sectionOn(QStringLiteral("description")) && !description;
    u.gateApproval = true;
    r.showcase = showcase_;
  }
  ProductRepo repo(*d);
  const ProductSaveResult result = saveProductAsOneAction(*d, repo, r);
  saving_ = false;
  if (!result.ok) {
    showSnack(this, pfText("formSaveFailed", "Could not save. Please try again."), SnackOptions{std::nullopt, true, {}});
    scheduleRender();
    return false;
  }
  savedId_ = result.productId;
  requestSync(*container_, container_);
  AppRouter::instance().pop();
  return true;
}

void ProductFormScreen::render() {
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  title_->setContent(labelContent(isEdit() ? s[Txt::editProduct] : s[Txt::addProduct], fontPx(19, 800), t.ink));
  const bool allowed = perm(isEdit() ? QStringLiteral("edit_product") : QStringLiteral("add_product"));
  locked_->setVisible(!allowed || !loaded_);
  locked_->setText(!allowed ? QStringLiteral("You don't have access to this") : QString());
  form_->setVisible(allowed && loaded_);
  if (!allowed || !loaded_) return;

  findChild<QLabel*>(QStringLiteral("cap_pfName"))->setText(s[Txt::productName]);
  findChild<QLabel*>(QStringLiteral("cap_pfSaleRate"))->setText(pfText("saleRate", "Sale rate"));
  findChild<QLabel*>(QStringLiteral("cap_pfBuyRate"))->setText(pfText("kharidRate", "Buying rate"));
  findChild<QLabel*>(QStringLiteral("cap_pfUnit"))->setText(s[Txt::unit]);
  findChild<QLabel*>(QStringLiteral("cap_pfAlert"))->setText(s[Txt::lowStockAlertAt]);
  findChild<QLabel*>(QStringLiteral("cap_pfBarcode"))->setText(QStringLiteral("Barcode"));
  findChild<QLabel*>(QStringLiteral("cap_pfDescription"))->setText(s[Txt::description]);
  showcaseBox_->setText(s[Txt::prShowToCustomers]);
  nameErrorLabel_->setText(nameError_);
  nameErrorLabel_->setVisible(!nameError_.isEmpty());
  QPalette ep = nameErrorLabel_->palette();
  ep.setColor(QPalette::WindowText, money().negative);
  nameErrorLabel_->setPalette(ep);

  // The sections in the layout's order; the buying rate only for those who may see it.
  // The low-stock alert rides with the stock section of an edit and with the basics
  // of a new product.
  for (QWidget* w : std::as_const(sections_)) {
    body_->removeWidget(w);
    w->hide();
  }
  for (const LayoutEntry& e : layout_) {
    QWidget* w = sections_.value(e.id);
    if (e.id == u"stock" && !isEdit()) continue;
    if (!w || !e.on) continue;
    if (e.id == u"kharid" && !perm(QStringLiteral("view_buy_rate"))) continue;
    body_->addWidget(w);
    w->show();
  }
  if (!isEdit() && sections_.contains(QStringLiteral("stock"))) {
    QWidget* w = sections_.value(QStringLiteral("stock"));
    body_->addWidget(w);
    w->show();
  }
  if (!isEdit() && perm(QStringLiteral("view_buy_rate")) && !sectionOn(QStringLiteral("kharid"))) {
    QWidget* w = sections_.value(QStringLiteral("kharid"));
    body_->insertWidget(1, w);
    w->show();
  }
  saveBtn_->setText(isEdit() ? s[Txt::save] : s[Txt::addProduct]);
  saveBtn_->setEnabled(!saving_);
}

void registerProductFormScreens(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ProductFormScreen"),
                 [](const RouteMatch& match, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   ProductFormArgs a;
                   a.id = match.args.optStr(QStringLiteral("id"));
                   a.folderId = match.args.optStr(QStringLiteral("folderId"));
                   a.copyOf = match.args.optStr(QStringLiteral("copyOf"));
                   a.barcode = match.args.optStr(QStringLiteral("barcode"));
                   return new ProductFormScreen(c, a, parent);
                 });
}

}  // namespace qirvane
