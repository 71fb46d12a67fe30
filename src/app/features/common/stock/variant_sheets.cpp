/*
 * Shows three sheets for existing variants and carries out the writes of two of them. The edit
 * sheet hands its raw texts to applyVariantEdit, which builds one change for the repository. The
 * distribute sheet recomputes what is left on every text change and builds its moves with the same
 * number parsing, so the shown remainder and the written quantities agree. After a successful
 * write both ask for a sync and then close themselves through the navigation stack. The show
 * functions copy the rows into a builder and hold the container weakly until the sheet is made.
 */
#include "features/common/stock/variant_sheets.h"

#include <cmath>

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/responsive/app_sheet.h"
#include "core/repos/variant_repo.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/text/decimal_cap_formatter.h"
#include "features/common/kit/fit_text.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {
QString sheetText(const char* key, const char* english) { return keyedText(currentStrings(), key, english); }

double variantTypedQty(const QString& t) {
  bool ok = false;
  const double v = t.trimmed().toDouble(&ok);
  return ok && std::isfinite(v) && v > 0 ? v : 0;
}

QLineEdit* variantField(QWidget* parent, const QString& name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setMinimumHeight(44);
  return e;
}

QLabel* variantLabel(QWidget* parent, const QString& t, qreal px = 13, int weight = 600) {
  auto* l = new QLabel(t, parent);
  l->setFont(walletFont(px, weight));
  return l;
}

// Pops the sheet from the stack it stands in. A widget outside any stack stays open, as there is
// nothing to pop.
void closeVariantSheet(QWidget* w) {
  if (NavStack* nav = NavStack::of(w)) nav->pop();
}

void variantFailedSnack(QWidget* w) { showSnack(w, sheetText("formSaveFailed", "Could not save. Please try again."), SnackOptions{std::nullopt, true, {}}); }
}  // namespace

VariantEditOutcome applyVariantEdit(VariantRepo& repo, const QString& variantId, const QString& actor,
                                    const QString& name, const QString& rate, const QString& barcode) {
  const QString n = name.trimmed();
  if (n.isEmpty()) return VariantEditOutcome::nameRequired;
  // Each of rate and barcode is sent either as a value or as a clear flag, so an emptied field
  // removes the stored value and does not mean "leave it alone". A name " Red ", rate "" and
  // barcode " 123 " become name Red, clearPrice and barcode 123.
  VariantChange c;
  c.name = n;
  const QString r = rate.trimmed();
  if (r.isEmpty()) c.clearPrice = true;
  else c.pricePaisa = paisaFromText(r);
  const QString b = barcode.trimmed();
  if (b.isEmpty()) c.clearBarcode = true;
  else c.barcode = b;
  // A false from the repository becomes refused. An exception is not caught here, so the caller
  // must handle it.
  return repo.update(variantId, actor, c) ? VariantEditOutcome::saved : VariantEditOutcome::refused;
}

// Sums the fields under the parsing rule above: "2", "", "x" and "1.5" give 3.5.
double distributeTypedTotal(const QStringList& texts) {
  double total = 0;
  for (const QString& t : texts) total += variantTypedQty(t);
  return total;
}

// Pairs variants and texts by position and stops at the end of the shorter list, so both must be
// in the same order. Texts "2", "" and "1.5" give a move of 2 for the first variant and 1.5 for
// the third; the second gets none.
QList<VariantStockMove> distributeMoves(const QList<db::ProductVariant>& variants, const QStringList& texts) {
  QList<VariantStockMove> moves;
  for (qsizetype i = 0; i < variants.size() && i < texts.size(); ++i)
    if (const double q = variantTypedQty(texts[i]); q > 0) moves << VariantStockMove{variants[i].id(), q};
  return moves;
}

// ---- edit -----------------------------------------------------------------------------

VariantEditSheet::VariantEditSheet(ProviderContainer& container, db::Product product, db::ProductVariant variant,
                                   QWidget* parent)
    : QWidget(parent), container_(&container), product_(std::move(product)), variant_(std::move(variant)) {
  setObjectName(QStringLiteral("variantEditSheet"));
  const SkyTokens& t = sky();
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(16, 12, 16, 16);
  l->setSpacing(8);
  auto* title = variantLabel(this, product_.name(), 13, 500);
  QPalette mp = title->palette();
  mp.setColor(QPalette::WindowText, t.muted);
  title->setPalette(mp);
  l->addWidget(title);
  l->addWidget(variantLabel(this, sheetText("typeName", "Name")));
  name_ = variantField(this, QStringLiteral("typeEditName"));
  name_->setText(variant_.name());
  l->addWidget(name_);
  nameError_ = variantLabel(this, QString(), 12.5);
  nameError_->setObjectName(QStringLiteral("typeEditNameError"));
  QPalette ep = nameError_->palette();
  ep.setColor(QPalette::WindowText, money().negative);
  nameError_->setPalette(ep);
  // Hidden until save finds an empty name, and hidden again on the next save that gets past the
  // checks.
  nameError_->hide();
  l->addWidget(nameError_);
  l->addWidget(variantLabel(this, sheetText("typeRate", "Rate")));
  rate_ = variantField(this, QStringLiteral("typeEditRate"));
  rate_->setPlaceholderText(sheetText("typeSameRate", "Same as the product"));
  rate_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  // The field is filled only when the variant has its own price. Otherwise it stays empty, the
  // placeholder says that the product's rate applies, and saving it unchanged keeps the variant
  // without a price of its own.
  if (variant_.pricePaisa()) rate_->setText(rupeesFromPaisa(*variant_.pricePaisa()));
  l->addWidget(rate_);
  l->addWidget(variantLabel(this, sheetText("typeBarcodeLabel", "Barcode")));
  barcode_ = variantField(this, QStringLiteral("typeEditBarcode"));
  barcode_->setText(variant_.barcode().value_or(QString()));
  l->addWidget(barcode_);
  saveButton_ = new WalletSaveButton(this);
  saveButton_->setObjectName(QStringLiteral("typeEditSave"));
  saveButton_->setFill(t.brand);
  l->addSpacing(6);
  l->addWidget(saveButton_);
  connect(saveButton_, &QPushButton::clicked, this, &VariantEditSheet::save);
}

// Does nothing while a save is running or after the container has gone. From there it checks the
// name and the user, writes, and only then decides whether the sheet closes.
void VariantEditSheet::save() {
  if (saving_ || !container_) return;
  // Checked here as well as in applyVariantEdit so that the message appears beside the field; the
  // outcome from there would show only the general failure snack.
  if (name_->text().trimmed().isEmpty()) {
    nameError_->setText(sheetText("formNameRequired", "Please write the product name"));
    nameError_->show();
    return;
  }
  // The write needs an actor. With nobody signed in the tap ends here, before the busy state is
  // set.
  const auto user = currentUserId();
  if (!user) return;
  nameError_->hide();
  saving_ = true;
  saveButton_->setBusy(true);
  // Starts as refused, so an exception during the write takes the same path as a refusal by the
  // repository.
  VariantEditOutcome outcome = VariantEditOutcome::refused;
  try {
    VariantRepo repo(container_->read(dbProvider));
    outcome = applyVariantEdit(repo, variant_.id(), *user, name_->text(), rate_->text(), barcode_->text());
  } catch (const std::exception& e) {
    qWarning().noquote() << "variant edit failed:" << e.what();
  }
  // Reset before the outcome is looked at, so that a refused edit can be corrected and saved again
  // on the same sheet.
  saving_ = false;
  saveButton_->setBusy(false);
  // A refused write (the type is gone, trashed or odd) keeps the sheet and says so.
  if (outcome != VariantEditOutcome::saved) return variantFailedSnack(this);
  // Asked for while the sheet is still open, because the sheet itself is passed along with the
  // request.
  requestSync(*container_, this);
  closeVariantSheet(this);
}

// ---- distribute -----------------------------------------------------------------------

VariantDistributeSheet::VariantDistributeSheet(ProviderContainer& container, db::Product product,
                                               QList<db::ProductVariant> variants, double looseQty, QWidget* parent)
    : QWidget(parent), container_(&container), product_(std::move(product)), variants_(std::move(variants)),
      loose_(looseQty) {
  setObjectName(QStringLiteral("variantDistributeSheet"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(16, 12, 16, 16);
  l->setSpacing(8);
  auto* head = new QHBoxLayout;
  auto* title = variantLabel(this, sheetText("typeDistribute", "Give this stock to the types"), 15, 700);
  title->setWordWrap(true);
  head->addWidget(title, 1);
  remaining_ = variantLabel(this, QString(), 14, 700);
  remaining_->setObjectName(QStringLiteral("typeDistributeLeft"));
  head->addWidget(remaining_);
  l->addLayout(head);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Created without a parent; setWidget below hands it to the scroll area, which then owns it
  // together with the rows.
  auto* rows = new QWidget;
  auto* rl = new QVBoxLayout(rows);
  rl->setContentsMargins(0, 0, 0, 0);
  for (const auto& v : variants_) {
    auto* row = new QHBoxLayout;
    auto* name = variantLabel(rows, v.name(), 14, 500);
    name->setObjectName(QStringLiteral("typeDistributeName_") + v.id());
    new ElideLabelText(name, v.name());
    row->addWidget(name, 1);
    auto* q = variantField(rows, QStringLiteral("typeDistributeQty_") + v.id());
    q->setFixedWidth(96);
    q->setAlignment(Qt::AlignCenter);
    q->setPlaceholderText(QStringLiteral("0"));
    q->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The field is the validator's parent, so the two are deleted together.
    q->setValidator(new DecimalCapFormatter(DecimalCapFormatter::kMoneyDigits, 3, q));
    // refresh uses saveButton_, which is created only after this loop. No text may therefore be
    // set on a field while the rows are being built.
    connect(q, &QLineEdit::textChanged, this, &VariantDistributeSheet::refresh);
    row->addWidget(q);
    rl->addLayout(row);
    // fields_ grows in the order of variants_, and distributeMoves matches them by index. Skipping
    // or reordering a row here would send the stock to the wrong variant.
    fields_ << q;
  }
  rl->addStretch(1);
  scroll->setWidget(rows);
  l->addWidget(scroll, 1);
  saveButton_ = new WalletSaveButton(this);
  saveButton_->setObjectName(QStringLiteral("typeDistributeSave"));
  saveButton_->setFill(sky().brand);
  l->addWidget(saveButton_);
  connect(saveButton_, &QPushButton::clicked, this, &VariantDistributeSheet::save);
  // Shows the whole loose stock as left and disables the save button, since the typed total is
  // still 0.
  refresh();
}

QStringList VariantDistributeSheet::texts() const {
  QStringList out;
  for (auto* f : fields_) out << f->text();
  return out;
}

// Something must be typed and it may not exceed the loose stock. With 5 loose, 2 and 3 leave 0 and
// can be saved; 2 and 4 leave -1 and cannot.
bool VariantDistributeSheet::canSave() const {
  const double total = distributeTypedTotal(texts());
  return !busy_ && loose_ - total >= 0 && total > 0;
}

// Redraws the remainder and the button from the current texts. The remainder is not cut off at 0:
// with 5 loose and 6 typed it shows -1 in the warning colour.
void VariantDistributeSheet::refresh() {
  const double left = loose_ - distributeTypedTotal(texts());
  remaining_->setText(formatQty(left) + QLatin1Char(' ') + product_.unit());
  QPalette p = remaining_->palette();
  p.setColor(QPalette::WindowText, left < 0 ? sky().warn : sky().muted);
  remaining_->setPalette(p);
  saveButton_->setEnabled(canSave());
}

void VariantDistributeSheet::save() {
  // save is public and can be called without the button, so the rule is checked again here and not
  // left to the button's enabled state.
  if (!canSave() || !container_) return;
  const auto user = currentUserId();
  if (!user) return;
  busy_ = true;
  saveButton_->setBusy(true);
  // Stays -1 when the write throws, which keeps a failure apart from a move that ran but touched
  // nothing, counted as 0.
  int moved = -1;
  try {
    VariantRepo repo(container_->read(dbProvider));
    moved = repo.distributeStock(*user, distributeMoves(variants_, texts()), product_.id());
  } catch (const std::exception& e) {
    qWarning().noquote() << "variant distribute failed:" << e.what();
  }
  busy_ = false;
  saveButton_->setBusy(false);
  // Must follow the reset of busy_, because canSave reads that flag when the button's state is
  // worked out again.
  refresh();
  if (moved < 0) return variantFailedSnack(this);
  // Nothing moved (the product is gone, or its pieces are tracked one by one): the
  // sheet stays and says so instead of claiming the stock moved.
  if (moved == 0)
    return showSnack(this, sheetText("typeDistributeNone", "Nothing was moved. Check the product and the types."),
                     SnackOptions{std::nullopt, true, {}});
  requestSync(*container_, this);
  // The window is fetched before the sheet closes, so the success message can stand on something
  // that outlasts it. Without a parent the sheet is its own window, and no message is shown.
  QWidget* host = parentWidget() ? window() : nullptr;
  closeVariantSheet(this);
  if (host) showSnack(host, sheetText("typeDistributeDone", "Stock moved"));
}

// ---- sheets -----------------------------------------------------------------------------

QCoro::Task<> showVariantEditSheet(QWidget* context, ProviderContainer& container, db::Product product,
                                   db::ProductVariant variant) {
  SheetOptions options;
  options.intent = SheetIntent::form;
  options.showDragHandle = true;
  // The container can go before the builder runs. The builder must still return a widget, so an
  // empty one then takes the sheet's place.
  QPointer<ProviderContainer> c(&container);
  // A named builder: a lambda made inside the awaited call would be destroyed twice.
  SheetBuilder build = [c, product, variant]() -> QWidget* { return c ? new VariantEditSheet(*c, product, variant) : new QWidget; };
  co_await showAppSheet(context, build, options);
}

QCoro::Task<> showVariantDistributeSheet(QWidget* context, ProviderContainer& container, db::Product product,
                                         QList<db::ProductVariant> variants, double looseQty) {
  SheetOptions options;
  options.intent = SheetIntent::form;
  options.showDragHandle = true;
  options.maxHeight = 0.8;  // a long list of types scrolls inside it
  QPointer<ProviderContainer> c(&container);
  SheetBuilder build = [c, product, variants, looseQty]() -> QWidget* {
        return c ? new VariantDistributeSheet(*c, product, variants, looseQty) : new QWidget;
      };
  co_await showAppSheet(context, build, options);
}

// Only explains and offers a button to close; it reads and writes nothing, so it needs no
// container.
QCoro::Task<> showVariantTrashBlockedSheet(QWidget* context, db::ProductVariant variant) {
  SheetOptions options;
  options.intent = SheetIntent::menu;
  SheetBuilder build = [variant]() -> QWidget* {
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("variantTrashBlockedSheet"));
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(16, 14, 16, 16);
        l->setSpacing(8);
        auto* head = new QHBoxLayout;
        auto* glyph = new QLabel(w);
        glyph->setPixmap(IconRegistry::pixmap(QStringLiteral("round/inventory_2"), 22, sky().warn));
        head->addWidget(glyph);
        head->addWidget(variantLabel(w, sheetText("typeDeleteBlocked", "Make its stock zero first"), 15, 700), 1);
        l->addLayout(head);
        // Name and stock come from the row passed in, not from a fresh read, so they show the
        // stock as it stood when the sheet was asked for.
        l->addWidget(variantLabel(w, variant.name() + QStringLiteral(" \u00B7 ") + formatQty(variant.stockCached()), 14, 600));
        auto* sub = variantLabel(w, sheetText("typeDeleteBlockedSub", "This type still has stock. Sell it, or take it out with "
                                                          "Stock out, and then remove the type."),
                          13, 400);
        sub->setWordWrap(true);
        l->addWidget(sub);
        auto* done = new WalletSaveButton(w);
        done->setObjectName(QStringLiteral("typeBlockedDone"));
        done->setLabel(currentStrings()[Txt::done]);
        done->setFill(sky().brand);
        // The sheet widget is both captured and the context of the connection, so the handler
        // cannot run after the widget has been destroyed.
        QObject::connect(done, &QPushButton::clicked, w, [w] { closeVariantSheet(w); });
        l->addWidget(done);
        return w;
  };
  co_await showAppSheet(context, build, options);
}

void openVariantDistribute(QWidget* context, db::Product product, double looseQty) {
  ProviderContainer* container = context ? providerContainerOf(context) : nullptr;
  if (!container) return;
  AppDb& db = container->read(dbProvider);
  // The product's id is used here, before the product is moved into the task below. With no live
  // variants there would be no row to type in, so no sheet opens.
  QList<db::ProductVariant> variants = VariantRepo(db).liveVariants(product.id());
  if (variants.isEmpty()) return;
  spawn(showVariantDistributeSheet(context, *container, std::move(product), std::move(variants), looseQty), context,
        QStringLiteral("distribute to variants"));
}

}  // namespace qirvane
