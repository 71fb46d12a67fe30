/*
 * Shows a scanned code that matched no product and can have a product made from it. The create
 * button runs a coroutine that asks the ScanProductCreator for a product id, reads that product
 * from the database into a slot shared with showScanNotFound, then pops the sheet. The coroutine
 * waiting in showScanNotFound wakes on the pop and reads the slot, so the slot has to be filled
 * first.
 */
#include "features/products/scan_not_found.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase5_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/prefs/user_prefs.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/products/product_form_screen.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

// Opens the product form with the code as its barcode and passes on the id the form gives. The
// business id parameter is left unnamed because the form is opened without it. A context without a
// provider container gives no product.
const Provider<ScanProductCreator> scanProductCreatorProvider{QStringLiteral("scanProductCreatorProvider"), [](Ref&) {
  auto c = std::make_shared<ScanProductCreator>();
  c->create = [](QWidget* context, QString, QString code) -> QCoro::Task<std::optional<QString>> {
    ProviderContainer* container = providerContainerOf(context);
    if (!container) co_return std::nullopt;
    ProductFormArgs args;
    args.barcode = code;
    auto making = openNewProductForm(context, *container, std::move(args));
    co_return co_await making;
  };
  return c;
}};

namespace {

QString notFoundText(const char* key, const char* english) { return keyedText(currentStrings(), key, english); }

// One flag, creating_, locks both buttons while the product form is open. If the form gives no id
// the lock is lifted and the sheet stays, so the user can try again or cancel.
class ScanNotFoundSheet : public Screen {
 public:
  ScanNotFoundSheet(ProviderContainer& container, QString businessId, QString code,
                    std::shared_ptr<std::optional<db::Product>> out)
      : container_(&container), businessId_(std::move(businessId)), code_(std::move(code)), out_(std::move(out)) {
    auto* column = new QWidget(this);
    column->setObjectName(QStringLiteral("scanNotFoundSheet"));
    auto* l = new QVBoxLayout(column);
    l->setContentsMargins(20, 16, 20, 18);
    l->setSpacing(10);
    icon_ = new QLabel(column);
    icon_->setAlignment(Qt::AlignCenter);
    heading_ = new QLabel(column);
    heading_->setObjectName(QStringLiteral("scanNotFoundHeading"));
    heading_->setAlignment(Qt::AlignCenter);
    heading_->setWordWrap(true);
    sub_ = new QLabel(column);
    sub_->setAlignment(Qt::AlignCenter);
    sub_->setWordWrap(true);
    codeBox_ = new QLabel(code_, column);
    codeBox_->setObjectName(QStringLiteral("scanNotFoundCode"));
    codeBox_->setAlignment(Qt::AlignCenter);
    codeBox_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    codeBox_->setWordWrap(true);
    // Making the product is the sheet's main step: the filled button, its plus sign on the brand.
    create_ = new QPushButton(column);
    create_->setObjectName(QStringLiteral("scanNotFoundCreate"));
    create_->setProperty("qirvaneButton", QStringLiteral("filled"));
    cancel_ = new QPushButton(column);
    cancel_->setObjectName(QStringLiteral("scanNotFoundCancel"));
    cancel_->setProperty("qirvaneButton", QStringLiteral("text"));
    cancel_->setFlat(true);
    l->addWidget(icon_);
    l->addWidget(heading_);
    l->addWidget(sub_);
    l->addWidget(codeBox_);
    l->addSpacing(4);
    l->addWidget(create_);
    l->addWidget(cancel_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(column);
    outer->addStretch(1);
    connect(create_, &QPushButton::clicked, this, [this] { spawn(create(), this, QStringLiteral("scan not found: create")); });
    connect(cancel_, &QPushButton::clicked, this, [this] {
      // Cancel does nothing while a product is being made: popping now would end the wait before
      // the new product could be handed back.
      if (creating_) return;
      if (NavStack* nav = NavStack::of(this)) nav->pop();
    });
    // The create button's visibility depends on this permission, so a change to it while the sheet
    // is open redraws the sheet.
    container.listen(hasPermProvider(QStringLiteral("add_product")), this, [this](bool&) { scheduleRender(); });
    // Drawn at once: the sheet takes its height from the finished texts and fonts.
    scheduleRender();
    renderNow();
  }

  bool creating() const { return creating_; }

  // Sets the lock before the first wait, so a second click returns at once. Both the sheet and the
  // container are checked again after the wait, as either may be gone by the time the form closes.
  QCoro::Task<> create() {
    if (creating_ || !container_) co_return;
    creating_ = true;
    // Drawn now and not just scheduled, so the buttons are already disabled when the creator opens
    // its form.
    renderNow();
    scheduleRender();
    QPointer<ScanNotFoundSheet> self(this);
    // Held by value in the coroutine, so the function being run stays alive across the wait.
    const ScanProductCreator creator = container_->read(scanProductCreatorProvider);
    std::optional<QString> id;
    if (creator.create) {
      auto creating = creator.create(this, businessId_, code_);
      id = co_await creating;
    }
    if (!self || !self->container_) co_return;
    if (!id) {
      self->creating_ = false;
      self->scheduleRender();
      co_return;
    }
    *self->out_ = Phase5Queries(self->container_->read(dbProvider)).getProduct(*id);
    // The popped true says no more than that the sheet finished with a product id; the product
    // itself travels in out_, filled just before. Popping first could let the waiting side read an
    // empty slot.
    if (NavStack* nav = NavStack::of(self)) nav->pop(QVariant(true));
  }

 protected:
  void render() override {
    if (!container_) return;
    const Strings& s = currentStrings();
    const SkyTokens& t = sky();
    icon_->setPixmap(IconRegistry::pixmap(QStringLiteral("round/qr_code_scanner"), 40, t.muted, devicePixelRatioF()));
    heading_->setText(notFoundText("scanNotFound", "Not in your shop"));
    heading_->setFont(walletFont(18, 700));
    sub_->setText(notFoundText("scanNotFoundSub", "No product has this code yet."));
    sub_->setFont(walletFont(13, 400));
    QPalette sp = sub_->palette();
    sp.setColor(QPalette::WindowText, t.muted);
    sub_->setPalette(sp);
    // Keeps the wallet font's size and weight but swaps its families for fixed-width ones. The
    // style hint lets Qt choose another fixed-width font when neither family is installed.
    QFont mono = walletFont(17, 700);
    mono.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    mono.setStyleHint(QFont::Monospace);
    codeBox_->setFont(mono);
    codeBox_->setStyleSheet(QStringLiteral("QLabel#scanNotFoundCode { border: 1px solid %1; border-radius: 10px; padding: 10px; color: %2; }")
                                .arg(t.line.name(), t.ink.name()));
    const bool mayAdd = container_->read(hasPermProvider(QStringLiteral("add_product")));
    // Without the permission the sheet still shows the code, with cancel as its one button.
    create_->setVisible(mayAdd);
    create_->setText(s[Txt::createNewProduct]);
    create_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add"), 18, t.onBrand, devicePixelRatioF())));
    create_->setEnabled(!creating_);
    cancel_->setText(s[Txt::cancel]);
    cancel_->setEnabled(!creating_);
  }

 private:
  QPointer<ProviderContainer> container_;
  // Used for nothing but the call to the creator.
  QString businessId_;
  QString code_;
  // Shared with showScanNotFound, so the result outlives the sheet, which may be destroyed before
  // the waiting coroutine reads it.
  std::shared_ptr<std::optional<db::Product>> out_;
  bool creating_ = false;
  QLabel* icon_;
  QLabel* heading_;
  QLabel* sub_;
  QLabel* codeBox_;
  QPushButton* create_;
  QPushButton* cancel_;
};

}  // namespace

QCoro::Task<std::optional<db::Product>> showScanNotFound(QWidget* context, QString businessId, QString code) {
  ProviderContainer* container = context ? providerContainerOf(context) : nullptr;
  if (!container) co_return std::nullopt;
  // The builder may run after the container has gone, so it holds this guarded pointer and falls
  // back to a plain empty widget.
  QPointer<ProviderContainer> c(container);
  auto out = std::make_shared<std::optional<db::Product>>();
  SheetOptions options;
  options.intent = SheetIntent::form;
  options.showDragHandle = true;
  SheetBuilder builder = [c, businessId, code, out]() -> QWidget* {
    return c ? new ScanNotFoundSheet(*c, businessId, code, out) : new QWidget;
  };
  auto sheet = showAppSheet(context, builder, options);
  const NavResult r = co_await sheet;
  // A sheet closed without a value, as by cancel, gives none. With a value the slot is returned as
  // it stands, which is still none if the product could not be read back by its id.
  if (!r.value) co_return std::nullopt;
  co_return *out;
}

}  // namespace qirvane
