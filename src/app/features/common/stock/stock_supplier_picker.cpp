#include "features/common/stock/stock_supplier_picker.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/account/control_seams.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/list_sheet_keys.h"
#include "features/common/kit/picker_basis.h"
#include "features/common/stock/stock_labels.h"
#include "features/common/stock/stock_move_logic.h"
#include "features/common/stock/stock_sheet_kit.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {
// A row of the picker: its leading sign (an icon, or the supplier's avatar), the bold
// title and, under it when given, a smaller muted line, on the sheet's own background.
// A button as tall and wide as what its own row of parts needs.
class PickerRowButton : public QPushButton {
 public:
  using QPushButton::QPushButton;
  QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QPushButton::sizeHint(); }
  QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QPushButton::minimumSizeHint(); }
};

QPushButton* pickerRow(QWidget* parent, const QString& name, QWidget* lead, const QString& title, const QString& sub) {
  auto* b = new PickerRowButton(parent);
  b->setObjectName(name);
  b->setCursor(Qt::PointingHandCursor);
  b->setAccessibleName(sub.isEmpty() ? title : title + QStringLiteral(", ") + sub);
  b->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"));
  auto* row = new QHBoxLayout(b);
  row->setContentsMargins(4, 8, 4, 8);
  row->setSpacing(12);
  lead->setParent(b);
  lead->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(lead, 0, Qt::AlignVCenter);
  auto* lines = new QVBoxLayout;
  lines->setSpacing(1);
  auto* head = stockSheetText(b, 14, 600);
  head->setObjectName(QStringLiteral("pickerRowTitle"));
  head->setText(title);
  head->setAttribute(Qt::WA_TransparentForMouseEvents);
  lines->addWidget(head);
  if (!sub.isEmpty()) {
    auto* line = stockSheetText(b, 12, 400, true);
    line->setObjectName(QStringLiteral("pickerRowSub"));
    line->setText(sub);
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    lines->addWidget(line);
  }
  row->addLayout(lines, 1);
  return b;
}

QLabel* rowIcon(const QString& icon) {
  auto* l = new QLabel;
  l->setFixedSize(30, 30);
  l->setAlignment(Qt::AlignCenter);
  l->setPixmap(IconRegistry::pixmap(icon, 22, sky().brand));
  return l;
}
}  // namespace

StockSupplierPicker::StockSupplierPicker(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(&container) {
  setObjectName(QStringLiteral("stockSupplierPicker"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(16, 14, 16, 16);
  l->setSpacing(6);
  auto* title = stockSheetText(this, 17, 700);
  title->setText(moveText("moveSupplier", "Choose supplier"));
  l->addWidget(title);
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("supplierSearch"));
  search_->setPlaceholderText(moveText("moveSupplierSearch", "Search supplier name or phone"));
  search_->setFont(walletFont(14));
  search_->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 20, sky().muted, devicePixelRatioF())),
                     QLineEdit::LeadingPosition);
  l->addWidget(search_);
  add_ = pickerRow(this, QStringLiteral("supplierAdd"), rowIcon(QStringLiteral("round/add")),
                   currentStrings()[Txt::addSupplier], QString());
  connect(add_, &QPushButton::clicked, this, &StockSupplierPicker::addSupplier);
  l->addWidget(add_);
  auto* market = pickerRow(this, QStringLiteral("supplierBazaar"), rowIcon(QStringLiteral("outlined/storefront")),
                           moveText("moveBazaar", "From the bazaar \u2014 no supplier"),
                           moveText("moveBazaarSub", "Nothing goes on any supplier account"));
  connect(market, &QPushButton::clicked, this, [this] { choose(StockSupplierChoice{}); });
  market_ = market;
  l->addWidget(market);
  // The open market apart from the saved suppliers.
  auto* rule = new QFrame(this);
  rule->setObjectName(QStringLiteral("supplierDivider"));
  rule->setFrameShape(QFrame::HLine);
  rule->setFixedHeight(1);
  rule->setStyleSheet(QStringLiteral("QFrame{border:none;background:%1;}").arg(sky().line.name()));
  rule_ = rule;
  l->addWidget(rule);
  auto* list = new QWidget(this);
  rows_ = new QVBoxLayout(list);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(0);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(list);
  // The list lies on the sheet's own background (the scroll area would fill it).
  list->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  scroll_ = scroll;
  l->addWidget(scroll, 1);
  none_ = stockSheetText(this, 13, 500, true);
  none_->setAlignment(Qt::AlignCenter);
  none_->setText(moveText("moveNoSupplier", "No supplier saved yet"));
  l->addWidget(none_);
  connect(search_, &QLineEdit::textChanged, this, [this] { searchWait_.restart(); });
  // The rows the keys walk: the open market, then each supplier shown.
  const auto shownRows = [this] {
    QList<QWidget*> rows{market_};
    for (int i = 0; i < rows_->count(); ++i)
      if (QWidget* w = rows_->itemAt(i)->widget()) rows << w;
    return rows;
  };
  keys_ = new ListSheetKeys(this, search_, shownRows, [shownRows](int row) {
    const QList<QWidget*> rows = shownRows();
    if (auto* b = row < rows.size() ? qobject_cast<QPushButton*>(rows[row]) : nullptr) b->click();
  });
  // Enter right after typing picks from the rows of the text typed.
  keys_->setRowsLag([this] {
    searchWait_.flush();
    return mayPick_ && shownQuery_ != query_;
  });
  queries_ = -1;
  query_ = QStringLiteral("\x01");
  applyRights();
  // Rights are watched: one given or taken while the picker is open shows or hides the
  // list, the search and "Add supplier" at once, and the phones with them.
  for (const char* key : {"view_suppliers", "pick_supplier", "manage_suppliers"})
    container.listen(hasPermProvider(QString::fromLatin1(key)), this, [this](bool&) { applyRights(); });
}

void StockSupplierPicker::applyRights() {
  if (!container_) return;
  ProviderContainer& c = *container_;
  const bool phones = stockPerm(c, "view_suppliers");
  const bool mayPick = activeBizOf(c) && (phones || stockPerm(c, "pick_supplier"));
  search_->setVisible(mayPick);
  add_->setVisible(mayPick && stockPerm(c, "manage_suppliers"));
  rule_->setVisible(mayPick);
  scroll_->setVisible(mayPick);
  const bool changed = mayPick != mayPick_ || phones != phones_;
  mayPick_ = mayPick;
  phones_ = phones;
  if (!mayPick_) {
    // Nothing of the list stays on show once the right to see it is gone.
    searchWait_.cancel();
    delete scope_.data();
    watch_.reset();
    fillRows({});
    none_->hide();
    query_ = QStringLiteral("\x01");
    return;
  }
  if (changed && query_ != QStringLiteral("\x01") && watch_) {
    fillRows(watch_->value());
    return;
  }
  applySearch();
}

void StockSupplierPicker::applySearch() {
  searchWait_.cancel();
  const QString q = search_->text().trimmed();
  if (q == query_ || !container_ || !mayPick_) return;
  query_ = q;
  ++queries_;
  delete scope_.data();
  scope_ = new QObject(this);
  watch_ = Phase1Queries(container_->read(dbProvider)).watchSuppliers(*activeBizOf(*container_), q);
  watch_->listen(scope_, [this](const QList<db::Party>& rows) { fillRows(rows); });
}

void StockSupplierPicker::fillRows(const QList<db::Party>& suppliers) {
  while (QLayoutItem* it = rows_->takeAt(0)) {
    delete it->widget();
    delete it;
  }
  const bool phones = phones_;
  for (const db::Party& p : suppliers) {
    const QString wa = phones ? p.whatsapp().value_or(QString()) : QString();
    // The supplier's own avatar: the photo when one is stored, else the initial.
    const QString photo = p.photoUrl().value_or(QString()).trimmed();
    auto* avatar = new AvatarCircle(p.name(), 15, photo.isEmpty() ? std::nullopt : std::optional<QString>(photo));
    avatar->setObjectName(QStringLiteral("supplierAvatar"));
    auto* row = pickerRow(rows_->parentWidget(), QStringLiteral("supplier-") + p.id(), avatar, p.name(), wa);
    const StockSupplierChoice choice{p.name(), p.id()};
    connect(row, &QPushButton::clicked, this, [this, choice] { choose(choice); });
    rows_->addWidget(row);
  }
  rows_->addStretch(1);
  none_->setVisible(suppliers.isEmpty());
  if (keys_) {
    keys_->rowsChanged();
    // A search starts on its first match, past the open market; one that matches no
    // supplier leaves no row current, so Enter after a name never means the bazaar.
    if (mayPick_ && !query_.isEmpty()) keys_->setCurrent(suppliers.isEmpty() ? -1 : 1);
  }
  shownQuery_ = query_;
  if (keys_) keys_->rowsRead();
}

QStringList StockSupplierPicker::rowNames() const {
  QStringList out;
  for (int i = 0; i < rows_->count(); ++i)
    if (QWidget* w = rows_->itemAt(i)->widget()) out << w->objectName();
  return out;
}

void StockSupplierPicker::choose(const StockSupplierChoice& choice) {
  QVariantMap v;
  if (choice.partyId) v.insert(QStringLiteral("partyId"), *choice.partyId);
  if (choice.name) v.insert(QStringLiteral("name"), *choice.name);
  closeWalletPage(this, v);
}

void StockSupplierPicker::addSupplier() {
  if (!container_) return;
  spawn([](QPointer<StockSupplierPicker> self, QPointer<ProviderContainer> c) -> QCoro::Task<> {
    if (!self || !c) co_return;
    const PartyCreateSeam seam = c->read(partyCreateSeamProvider);
    if (!seam.openForm) co_return;
    // The new supplier is the answer only while the picker, its boot and its shop stand.
    const PickerBasis basis(self, *c);
    auto opening = seam.openForm(self, QStringLiteral("supplier"));
    const std::optional<QString> id = co_await opening;
    if (!id || !basis.stands()) co_return;
    const auto party = Phase1Queries(basis.boot()->read(dbProvider)).getParty(*id);
    if (self && party) self->choose(StockSupplierChoice{party->name(), party->id()});
  }(this, container_), this, QStringLiteral("new supplier"));
}

QCoro::Task<std::optional<StockSupplierChoice>> showStockSupplierPicker(QWidget* context, ProviderContainer& container) {
  QPointer<ProviderContainer> c(&container);
  SheetBuilder builder = [c]() -> QWidget* {
    if (!c) return new QWidget();
    return new StockSupplierPicker(*c);
  };
  SheetOptions o;
  o.intent = SheetIntent::picker;
  o.showDragHandle = true;
  const PickerBasis basis(context, container);
  const NavResult r = co_await showAppSheet(context, builder, o);
  // The page, the boot or the shop gone meanwhile: a supplier of the shop left behind is no answer.
  if (!r.value || !basis.stands()) co_return std::nullopt;
  const QVariantMap m = r.value->toMap();
  StockSupplierChoice out;
  if (m.contains(QStringLiteral("partyId"))) out.partyId = m.value(QStringLiteral("partyId")).toString();
  if (m.contains(QStringLiteral("name"))) out.name = m.value(QStringLiteral("name")).toString();
  co_return out;
}

}  // namespace qirvane
