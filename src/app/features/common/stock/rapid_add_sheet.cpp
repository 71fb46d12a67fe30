/*
 * Makes a new product from a handful of prefilled fields and hands it to whoever opened the sheet.
 * The constructor builds the widgets, binds the repository when a database is open, and remembers
 * the opening texts, which later decide whether leaving needs a question. State changes such as a
 * missing name, a chosen folder or a running save are kept in members and shown by render().
 * save() turns the texts into a NewProduct, and its result travels through the saved() signal into
 * a value that showRapidAddSheet returns after the sheet closes.
 */
#include "features/common/stock/rapid_add_sheet.h"
#include "core/nav/page_in_focus.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase5_queries.h"
#include "core/format/money_format.h"
#include "core/format/quantity.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/folder_repo.h"
#include "features/common/stock/product_folder_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/product_repo.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/log.h"
#include "core/text/decimal_cap_formatter.h"
#include "features/common/kit/calc_kit.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/stock/product_hooks.h"
#include "features/common/kit/product_page_aids.h"
#include "features/common/kit/language_follow.h"

namespace qirvane {

using namespace controls;

namespace {
QString raText(const char* key, const char* fallback) { return keyedText(currentStrings(), key, fallback); }

// A labelled field: the caption above, the outlined field below.
QLineEdit* raField(QWidget* parent, const QString& key, const QString& label, QLayout* into) {
  auto* box = new QWidget(parent);
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(4);
  auto* cap = new QLabel(label, box);
  cap->setObjectName(QStringLiteral("cap_") + key);
  kit::followShownText(cap);
  cap->setFont(fontPx(12.5, 700));
  v->addWidget(cap);
  auto* e = new QLineEdit(box);
  e->setObjectName(key);
  e->setMinimumHeight(46);
  v->addWidget(e);
  // The caller chooses the layout, so the price and quantity boxes can share one row while the
  // name takes a full line.
  into->addWidget(box);
  return e;
}
}  // namespace

// The opening quantity keeps a minus sign: a sold line's quantity comes here as it is,
// a returned one below zero. The digits are bounded as in every quantity box.
double rapidAddQuantity(const QString& text) {
  const QStringView t = QStringView(text).trimmed();
  // The sign is cut off before parsing and put back on the result: " -2.5 " is trimmed to "-2.5",
  // "2.5" is parsed, and -2.5 is returned.
  if (t.startsWith(u'-')) return -qtyFromText(t.mid(1));
  return qtyFromText(t);
}

RapidAddSheet::RapidAddSheet(ProviderContainer& container, RapidAddArgs args, QWidget* parent)
    : QWidget(parent), container_(&container), args_(std::move(args)) {
  setObjectName(QStringLiteral("RapidAddSheet"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget(scroll);
  scroll->setWidget(body);
  outer->addWidget(scroll);
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(18, 14, 18, 18);
  col->setSpacing(10);
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();

  auto* head = new QHBoxLayout;
  auto* bolt = new QLabel(body);
  bolt->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/bolt"), 24, t.accent));
  head->addWidget(bolt);
  auto* title = new QLabel(raText("rapidAddTitle", "New product — quick add"), body);
  title->setObjectName(QStringLiteral("rapidAddTitle"));
  kit::followShownText(title);
  title->setFont(fontPx(18, 800));
  title->setWordWrap(true);
  head->addWidget(title, 1);
  col->addLayout(head);

  barcode_ = new QLabel(body);
  barcode_->setObjectName(QStringLiteral("rapidAddBarcode"));
  barcode_->setFont(fontPx(12.5, 500));
  col->addWidget(barcode_);

  name_ = raField(body, QStringLiteral("rapidAddName"), s[Txt::productName], col);
  name_->setText(args_.name);
  nameError_ = new QLabel(raText("rapidAddNameNeeded", "Write the name"), body);
  nameError_->setObjectName(QStringLiteral("rapidAddNameError"));
  col->addWidget(nameError_);
  // Typing clears the missing-name message. The check on nameNeeded_ keeps render() from running
  // on every keystroke when no message is up.
  connect(name_, &QLineEdit::textChanged, this, [this] {
    if (nameNeeded_) {
      nameNeeded_ = false;
      render();
    }
  });

  auto* pair = new QHBoxLayout;
  pair->setSpacing(10);
  rate_ = raField(body, QStringLiteral("rapidAddRate"), s[Txt::price], pair);
  rate_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  capMoneyInput(rate_);
  // A price of zero or below leaves the box empty instead of showing a number to delete first.
  rate_->setText(args_.pricePaisa > 0 ? rupeesFromPaisa(args_.pricePaisa) : QString());
  qty_ = raField(body, QStringLiteral("rapidAddQty"), raText("rapidAddQty", "Quantity"), pair);
  qty_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  capQtyInput(qty_);
  // Only a missing quantity becomes "1"; a given 0 or negative quantity is a value too and is
  // shown as given.
  qty_->setText(args_.qty ? formatQty(*args_.qty) : QStringLiteral("1"));
  col->addLayout(pair);

  // The buying rate and its hint share one box, so render() hides or shows both with a single
  // call.
  kharidBox_ = new QWidget(body);
  auto* kb = new QVBoxLayout(kharidBox_);
  kb->setContentsMargins(0, 0, 0, 0);
  kb->setSpacing(4);
  kharid_ = raField(kharidBox_, QStringLiteral("rapidAddKharid"), raText("rapidAddKharid", "Buying rate (optional)"), kb);
  kharid_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  capMoneyInput(kharid_);
  if (args_.kharidPaisa && *args_.kharidPaisa > 0) kharid_->setText(rupeesFromPaisa(*args_.kharidPaisa));
  auto* hint = new QLabel(raText("rapidAddKharidHint", "Empty = profit will not be counted"), kharidBox_);
  kit::followShownText(hint);
  hint->setFont(fontPx(12, 500));
  QPalette hp = hint->palette();
  hp.setColor(QPalette::WindowText, t.muted);
  hint->setPalette(hp);
  kb->addWidget(hint);
  col->addWidget(kharidBox_);

  folderBtn_ = new QPushButton(body);
  folderBtn_->setObjectName(QStringLiteral("rapidAddFolder"));
  folderBtn_->setProperty("qirvaneButton", QStringLiteral("outlined"));
  folderBtn_->setMinimumHeight(46);
  folderBtn_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/folder"), 20, t.accent)));
  connect(folderBtn_, &QPushButton::clicked, this, [this] { spawn(pickFolder(), this, QStringLiteral("rapid folder")); });
  col->addWidget(folderBtn_);

  // Save stands in a bar under the scrolled body, in the sheet at any height of the window.
  saveBtn_ = new QPushButton(this);
  saveBtn_->setObjectName(QStringLiteral("rapidAddSave"));
  saveBtn_->setProperty("qirvaneButton", QStringLiteral("filled"));
  saveBtn_->setMinimumHeight(50);
  saveBtn_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/check"), 20, QColor(Qt::white))));
  // A button reads "&" as a shortcut mark: doubled it shows as written.
  kit::followLanguage(saveBtn_, [this] {
    // "Save & next" is set as "Save && next"; with a single "&" the button would swallow the sign
    // and make a shortcut of the character after it.
    saveBtn_->setText(raText("rapidAddSaveNext", "Save & next").replace(u'&', QStringLiteral("&&")));
  });
  connect(saveBtn_, &QPushButton::clicked, this, [this] { save(); });
  outer->addWidget(calcBottomBar({saveBtn_}, this));
  auto* sub = new QLabel(raText("rapidAddSub", "Saved — the camera is ready for the next one."), body);
  kit::followShownText(sub);
  sub->setAlignment(Qt::AlignCenter);
  sub->setWordWrap(true);
  sub->setFont(fontPx(12, 500));
  QPalette sp = sub->palette();
  sp.setColor(QPalette::WindowText, t.muted);
  sub->setPalette(sp);
  col->addWidget(sub);
  col->addStretch(1);

  // Without an open database saver_ stays null, and save() then returns without doing anything.
  if (AppDb* d = productPageDb(container_)) {
    repo_ = &container_->read(productRepoProvider);
    AppDb* dbp = d;
    // The saver reads the product back by id through this function. It outlives this block, so it
    // captures the database pointer by value.
    saver_ = std::make_unique<RapidAddSaver>(*d, *repo_, [dbp](const QString& id) { return Phase5Queries(*dbp).getProduct(id); });
    // Followed while the sheet is open: a folder made or renamed meanwhile (from the
    // picker's own new-folder row, or another device) is named as it now stands.
    container_->listen(productFoldersProvider(args_.businessId), this, [this](AsyncCell<QList<db::ProductFolder>>& cell) {
      // While the cell has no value, the folders already held stay in place, and so does the name
      // on the folder button.
      if (!cell.value().hasValue()) return;
      folders_ = cell.value().value();
      render();
    }, true);
  }
  // The buying rate follows the right to see costs, given or taken while the sheet is open.
  container_->listen(hasPermProvider(QStringLiteral("view_cost")), this, [this](bool&) { render(); });
  render();
  // Taken only after every field has its starting text, so prefilled values and the default
  // quantity "1" do not count as changes. The order must match the list built in
  // holdsUnsavedInput().
  openedWith_ = {name_->text(), rate_->text(), qty_->text(), kharid_->text()};
}

RapidAddSheet::~RapidAddSheet() = default;

// Nothing counts as unsaved once a product has been made. Before that, a chosen folder counts by
// itself, because the sheet opens without one; going back to "no folder" removes that reason to
// ask.
bool RapidAddSheet::holdsUnsavedInput() {
  if (result_) return false;
  return folderId_ || QStringList{name_->text(), rate_->text(), qty_->text(), kharid_->text()} != openedWith_;
}

bool RapidAddSheet::canPop() {
  if (!holdsUnsavedInput()) return true;
  const Strings& s = currentStrings();
  // The back request is refused here whatever the user answers; asking_ is handed over as the
  // state of the question between requests.
  askBeforeLeaving(this, asking_, s[Txt::discardQ], s[Txt::loseWhatEntered], s[Txt::discard], s[Txt::cancel]);
  return false;
}

void RapidAddSheet::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // A widget can be shown more than once. Focus goes to the name only the first time, so a later
  // show does not pull it from the field in use.
  if (focused_) return;
  focused_ = true;
  focusWhenPageIn(name_);
}

bool RapidAddSheet::mayViewCost() const {
  // With no container or no open database the answer is no, so the cost box stays hidden.
  if (!container_ || !productPageDb(container_)) return false;
  return container_->read(hasPermProvider(QStringLiteral("view_cost")));
}

QString RapidAddSheet::folderText() const {
  // An id that is not among the followed folders also reads as "No folder", while folderId_ keeps
  // its value.
  if (folderId_)
    for (const auto& f : folders_)
      if (f.id() == *folderId_) return f.name();
  return raText("folderNone", "No folder");
}

QString RapidAddSheet::barcodeLine() const {
  const QString code = args_.barcode.value_or(QString()).trimmed();
  return code.isEmpty() ? QString() : currentStrings()[Txt::barcode] + QStringLiteral(": ") + code;
}

void RapidAddSheet::setFolderId(std::optional<QString> id) {
  folderId_ = std::move(id);
  render();
}

// Brings the widgets in line with the members and the current permission. It leaves the input
// fields' texts alone, so it can run at any moment without losing what was typed.
void RapidAddSheet::render() {
  const SkyTokens& t = sky();
  barcode_->setText(barcodeLine());
  barcode_->setVisible(!barcode_->text().isEmpty());
  QPalette bp = barcode_->palette();
  bp.setColor(QPalette::WindowText, t.muted);
  barcode_->setPalette(bp);
  nameError_->setVisible(nameNeeded_);
  QPalette ep = nameError_->palette();
  ep.setColor(QPalette::WindowText, money().negative);
  nameError_->setPalette(ep);
  kharidBox_->setVisible(mayViewCost());
  folderBtn_->setText(folderText() + QStringLiteral("  \u203A"));
  // Without the picker the folder stays as given.
  const bool picker = container_ && productPageDb(container_) && bool(container_->read(productHooksProvider).pickFolder);
  folderBtn_->setEnabled(picker);
  saveBtn_->setEnabled(!saving_);
}

QCoro::Task<> RapidAddSheet::pickFolder() {
  // The sheet may be destroyed while the picker is open, so this guarded pointer is checked after
  // the wait before any member is touched.
  QPointer<RapidAddSheet> self(this);
  if (!container_ || !productPageDb(container_)) co_return;
  const ProductHooks hooks = container_->read(productHooksProvider);
  if (!hooks.pickFolder) co_return;
  QHash<QString, qint64> counts;
  if (AppDb* d = productPageDb(container_)) {
    try {
      // The counts are read once for this opening of the picker. If reading them throws, the
      // picker still opens, just with an empty count table.
      counts = FolderRepo(*d).watchFolderCounts(args_.businessId)->value();
    } catch (const std::exception&) {
    }
  }
  auto picking = hooks.pickFolder(this, folders_, counts, folderId_, raText("folders", "Folders"));
  const std::optional<PickedFolder> picked = co_await picking;
  // Two levels of "none" meet here: an empty outer value means the picker was dismissed and the
  // folder stays, while an empty inner value means "no folder" was chosen and clears it.
  if (!self || !picked) co_return;
  setFolderId(*picked);
}

void RapidAddSheet::save() {
  // A second press during a save, or after one that worked, is dropped: saving_ is reset only on
  // failure.
  if (saving_ || !saver_) return;
  const QString name = name_->text().trimmed();
  if (name.isEmpty()) {
    nameNeeded_ = true;
    render();
    return;
  }
  const bool seesCost = mayViewCost();
  saving_ = true;
  render();
  NewProduct p;
  p.actorUserId = currentUserId().value_or(QStringLiteral("offline"));
  p.businessId = args_.businessId;
  p.name = name;
  p.pricePaisa = paisaFromText(rate_->text());
  p.folderId = folderId_;
  const QString code = args_.barcode.value_or(QString()).trimmed();
  if (!code.isEmpty()) p.barcode = code;
  p.openingStock = rapidAddQuantity(qty_->text());
  // The cost is written only if the user may see it. The caller can have filled the hidden box,
  // and that figure must not be stored unseen. An empty box leaves the cost unset instead of
  // making it 0.
  if (seesCost && !kharid_->text().trimmed().isEmpty()) p.openingUnitCostPaisa = paisaFromText(kharid_->text().trimmed());
  p.gateApproval = true;
  RapidAddSaver::Outcome out;
  // A throw leaves out.product empty, so it takes the same failure path below as a save that
  // returns no product.
  try {
    out = saver_->save(p);
  } catch (const std::exception& e) {
    logLine("[products] ", QStringLiteral("quick add failed: %1").arg(QString::fromUtf8(e.what())));
  }
  if (!out.product) {
    saving_ = false;
    render();
    showSnack(this, raText("formSaveFailed", "Could not save. Please try again."), SnackOptions{.error = true});
    return;
  }
  // The order matters: result_ must be set before saved() is emitted, because the listener reads
  // result(), and the listener must have its copy before the page is popped.
  result_ = out.product;
  emit saved();
  if (NavStack* nav = NavStack::of(this)) nav->popPage(this, QVariant(true));
}

QCoro::Task<std::optional<db::Product>> showRapidAddSheet(QWidget* context, ProviderContainer& container, RapidAddArgs args) {
  QPointer<ProviderContainer> c(&container);
  // The page result only tells that the sheet closed with a save. The product itself goes into
  // this shared value, which both the builder and this coroutine hold, so it outlives the sheet.
  auto made = std::make_shared<std::optional<db::Product>>();
  SheetBuilder build = [c, args, made]() -> QWidget* {
    // The container is watched by a guarded pointer; if it is gone when the sheet is built, an
    // empty widget stands in.
    if (!c) return new QWidget;
    auto* sheet = new RapidAddSheet(*c, args);
    QObject::connect(sheet, &RapidAddSheet::saved, sheet, [sheet, made] { *made = sheet->result(); });
    return sheet;
  };
  SheetOptions options;
  options.intent = SheetIntent::form;
  options.showDragHandle = true;
  const NavResult result = co_await showAppSheet(context, build, options);
  if (!result.value) co_return std::nullopt;
  co_return *made;
}

}  // namespace qirvane
