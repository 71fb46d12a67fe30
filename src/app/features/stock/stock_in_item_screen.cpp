#include "features/stock/stock_in_item_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/control_support.h"
#include "features/common/snack_bar.h"
#include "features/stock/stock_labels.h"
#include "features/wallets/wallet_screen_kit.h"
#include "features/wallets/wallet_screen_logic.h"

namespace qirvane {

namespace {

constexpr int kItemWidth = 720;

QString iiText(const char* key, const char* fallback) { return keyedText(currentStrings(), key, fallback); }

QLineEdit* iiNumberField(QWidget* parent, const QString& name, const QString& hint) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setPlaceholderText(hint);
  e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), e));
  e->setMinimumHeight(40);
  return e;
}

QLabel* iiCaption(QWidget* parent, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setFont(controls::fontPx(12.5, 700));
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, sky().muted);
  l->setPalette(p);
  return l;
}

}  // namespace

StockInItemScreen::StockInItemScreen(ProviderContainer& container, StockInItemArgs args, QWidget* parent)
    : Screen(parent), container_(&container), args_(std::move(args)), product_(args_.lines.first()->product) {
  setObjectName(QStringLiteral("StockInItemScreen"));
  paintCanvas(this);
  all_ = args_.lines;
  // The shared rate: the first line without a rate of its own (the first line when all have one).
  StockInLinePtr rateFrom = all_.first();
  for (const auto& l : all_)
    if (!l->ownRate) {
      rateFrom = l;
      break;
    }
  const StockInLinePtr& first = all_.first();
  condition_ = first->condition.isEmpty() ? QStringLiteral("new") : first->condition;
  status_ = first->status.isEmpty() ? QStringLiteral("received") : first->status;
  toShelf_ = first->toShelf;
  saleBasePaisa_ = product_.pricePaisa();
  if (args_.isReturn) {
    status_ = QStringLiteral("received");
    toShelf_ = true;
  }
  statuses_ = parseStockInStatuses(container.read(userPrefsProvider).get(stockInStatusesKey(args_.businessId)));

  bar_ = new WalletAppBar(this);
  auto* column = new QWidget;
  column->setMaximumWidth(kItemWidth);
  auto* cl = new QVBoxLayout(column);
  cl->setContentsMargins(16, 8, 16, 16);
  cl->setSpacing(10);
  name_ = new QLabel(product_.name(), column);
  name_->setObjectName(QStringLiteral("siiProductName"));
  name_->setFont(controls::fontPx(18, 700));
  name_->setWordWrap(true);
  cl->addWidget(name_);
  linesBox_ = new QVBoxLayout;
  linesBox_->setSpacing(8);
  cl->addLayout(linesBox_);

  const QString perUnit = iiText("siPerUnit", "per {u}")
                              .replace(QStringLiteral("{u}"), first->packed() ? product_.packUnit().value_or(QString()).trimmed()
                                                                               : product_.unit());
  cl->addWidget(iiCaption(column, iiText("moveCostRate", "Buying rate") + QStringLiteral(" · ") + perUnit));
  rate_ = iiNumberField(column, QStringLiteral("siiRate"), QStringLiteral("0"));
  rate_->setText(rateFrom->rateText);
  connect(rate_, &QLineEdit::textEdited, this, [this] {
    applyRate();
    scheduleRender();
  });
  cl->addWidget(rate_);
  saleLabel_ = iiCaption(column, QString());
  cl->addWidget(saleLabel_);
  sale_ = iiNumberField(column, QStringLiteral("siiSale"), QStringLiteral("0"));
  sale_->setText(rupeesFromPaisa(first->newSalePaisa.value_or(saleBasePaisa_)));
  cl->addWidget(sale_);

  cl->addWidget(iiCaption(column, iiText("siiCondition", "Condition")));
  auto* cond = new QHBoxLayout;
  condNew_ = new QPushButton(column);
  condNew_->setObjectName(QStringLiteral("siiCondNew"));
  condNew_->setCheckable(true);
  condOld_ = new QPushButton(column);
  condOld_->setObjectName(QStringLiteral("siiCondOld"));
  condOld_->setCheckable(true);
  connect(condNew_, &QPushButton::clicked, this, [this] {
    condition_ = QStringLiteral("new");
    scheduleRender();
  });
  connect(condOld_, &QPushButton::clicked, this, [this] {
    condition_ = QStringLiteral("old");
    scheduleRender();
  });
  cond->addWidget(condNew_);
  cond->addWidget(condOld_);
  cond->addStretch(1);
  cl->addLayout(cond);

  auto* statusCaption = iiCaption(column, iiText("siiStatus", "Status"));
  statusBox_ = new QComboBox(column);
  statusBox_->setObjectName(QStringLiteral("siiStatusBox"));
  connect(statusBox_, &QComboBox::activated, this, [this](int i) {
    if (i < 0 || i >= statuses_.size()) return;
    status_ = statuses_[i].key;
    toShelf_ = statuses_[i].intoStock;
    scheduleRender();
  });
  shelf_ = new QCheckBox(column);
  shelf_->setObjectName(QStringLiteral("siiShelfAnyway"));
  connect(shelf_, &QCheckBox::clicked, this, [this](bool on) {
    toShelf_ = on;
    scheduleRender();
  });
  statusNote_ = new QLabel(column);
  statusNote_->setWordWrap(true);
  statusNote_->setFont(controls::fontPx(12.5));
  cl->addWidget(statusCaption);
  cl->addWidget(statusBox_);
  cl->addWidget(shelf_);
  cl->addWidget(statusNote_);
  // A return always puts the goods back through the shelf: no status to choose.
  for (QWidget* w : std::initializer_list<QWidget*>{statusCaption, statusBox_, shelf_, statusNote_}) w->setVisible(!args_.isReturn);
  cl->addStretch(1);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QWidget* body = centredBody(this, column);
  body->setAutoFillBackground(false);
  scroll->setWidget(body);
  scroll->viewport()->setAutoFillBackground(false);

  auto* doneRow = new QWidget;
  doneRow->setMaximumWidth(kItemWidth);
  auto* dr = new QHBoxLayout(doneRow);
  dr->setContentsMargins(16, 8, 16, 12);
  addNext_ = new QPushButton(doneRow);
  addNext_->setObjectName(QStringLiteral("siiDoneAdd"));
  addNext_->setProperty("qirvaneButton", QStringLiteral("outlined"));
  addNext_->setMinimumHeight(46);
  addNext_->setVisible(args_.allowAnother);
  connect(addNext_, &QPushButton::clicked, this, [this] { done(true); });
  done_ = new QPushButton(doneRow);
  done_->setObjectName(QStringLiteral("siiDone"));
  done_->setProperty("qirvaneButton", QStringLiteral("filled"));
  done_->setMinimumHeight(46);
  connect(done_, &QPushButton::clicked, this, [this] { done(false); });
  dr->addWidget(addNext_, 1);
  dr->addWidget(done_, 1);

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(scroll, 1);
  l->addWidget(centredBody(this, doneRow));

  buildLines();
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  scheduleRender();
}

// One row per line: its type, packs and loose units, and its own rate when it has one.
void StockInItemScreen::buildLines() {
  qtyWarnings_.clear();
  for (int i = 0; i < all_.size(); ++i) {
    const StockInLinePtr line = all_[i];
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("siiLine-%1").arg(i));
    auto* rl = new QVBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    if (line->variant) {
      auto* n = new QLabel(line->variant->name(), row);
      n->setFont(controls::fontPx(14, 600));
      rl->addWidget(n);
    }
    auto* units = new QHBoxLayout;
    auto* fields = new QHBoxLayout;
    if (line->packed()) {
      units->addWidget(iiCaption(row, product_.packUnit().value_or(QString()).trimmed()), 1);
      auto* packs = iiNumberField(row, QStringLiteral("siiPacks-%1").arg(i), product_.packUnit().value_or(QString()).trimmed());
      packs->setText(line->packsText);
      connect(packs, &QLineEdit::textEdited, this, [this, line](const QString& t) {
        line->packsText = t;
        tried_ = false;
        scheduleRender();
      });
      fields->addWidget(packs, 1);
    }
    units->addWidget(iiCaption(row, line->packed() ? iiText("siLoose", "Loose") + QStringLiteral(" · ") + product_.unit() : product_.unit()), 1);
    auto* loose = iiNumberField(row, QStringLiteral("siiLoose-%1").arg(i), product_.unit());
    loose->setText(line->looseText);
    connect(loose, &QLineEdit::textEdited, this, [this, line](const QString& t) {
      line->looseText = t;
      tried_ = false;
      scheduleRender();
    });
    fields->addWidget(loose, 1);
    if (line->ownRate) {
      auto* own = iiNumberField(row, QStringLiteral("siiOwnRate-%1").arg(i), iiText("siiOwnRate", "Own rate"));
      own->setText(line->rateText);
      connect(own, &QLineEdit::textEdited, this, [this, line](const QString& t) {
        line->rateText = t;
        scheduleRender();
      });
      fields->addWidget(own, 1);
      units->addWidget(iiCaption(row, iiText("siiOwnRate", "Own rate")), 1);
    }
    rl->addLayout(units);
    rl->addLayout(fields);
    auto* warn = new QLabel(row);
    warn->setObjectName(QStringLiteral("siiNeedQty"));
    warn->setFont(controls::fontPx(12.5, 600));
    rl->addWidget(warn);
    qtyWarnings_ << warn;
    linesBox_->addWidget(row);
  }
}

QString StockInItemScreen::effRateText(const StockInLine& line) const {
  return line.rateText.trimmed().isEmpty() ? rate_->text() : line.rateText;
}

void StockInItemScreen::applyRate() {
  for (const auto& l : all_)
    if (!(l->ownRate && !l->rateText.trimmed().isEmpty())) l->rateText = rate_->text();
}

QList<StockInLinePtr> StockInItemScreen::filledLines() const {
  QList<StockInLinePtr> out;
  for (const auto& l : all_)
    if (l->baseQty() > 0) out << l;
  return out;
}

qint64 StockInItemScreen::typedTotal() const {
  qint64 sum = 0;
  for (const auto& l : filledLines()) sum += l->toPurchaseLine(effRateText(*l)).amountPaisa();
  return sum;
}

void StockInItemScreen::done(bool another) {
  applyRate();
  const QList<StockInLinePtr> filled = filledLines();
  if (filled.isEmpty()) {
    tried_ = true;
    scheduleRender();
    showSnack(this, iiText("siNeedQty", "Write how many"), SnackOptions{std::nullopt, true, {}});
    return;
  }
  std::optional<qint64> saleOverride;
  if (!sale_->text().trimmed().isEmpty() && paisaFromText(sale_->text()) != saleBasePaisa_)
    saleOverride = paisaFromText(sale_->text());
  for (const auto& l : filled) {
    l->condition = condition_;
    l->status = status_;
    l->toShelf = toShelf_;
    l->newSalePaisa = saleOverride;
    if (l->stored && !l->wasOnShelf) l->shelvedNow = toShelf_;
    l->needsQty = false;
  }
  if (NavStack* nav = NavStack::of(this))
    nav->popPage(this, QVariant::fromValue(StockInItemResult{another, filled}));
}

void StockInItemScreen::render() {
  if (!container_) return;
  const SkyTokens& t = sky();
  const QString title = args_.seeded ? (args_.isReturn ? iiText("siiTitleReturn", "Return item") : iiText("siAddItem", "Add item"))
                                     : (args_.isReturn ? iiText("siiTitleReturnEdit", "Edit return item")
                                                       : iiText("siiTitleEdit", "Edit item"));
  bar_->setTitle(title);
  bar_->retheme();
  saleLabel_->setText(iiText("siiSaleRateSub", "What you sell one for"));
  for (int i = 0; i < qtyWarnings_.size(); ++i) {
    const bool show = tried_ && !(all_[i]->baseQty() > 0);
    qtyWarnings_[i]->setVisible(show);
    qtyWarnings_[i]->setText(iiText("siNeedQty", "Write how many"));
    QPalette p = qtyWarnings_[i]->palette();
    p.setColor(QPalette::WindowText, money().negative);
    qtyWarnings_[i]->setPalette(p);
  }
  bool allOwn = true;
  for (const auto& l : all_) allOwn = allOwn && l->ownRate;
  rate_->setEnabled(!allOwn || all_.size() == 1);
  condNew_->setText(iiText("siiCondNew", "New"));
  condOld_->setText(iiText("siiCondOld", "Old"));
  for (QPushButton* b : {condNew_, condOld_}) {
    const bool on = (b == condNew_) == (condition_ == u"new");
    b->setChecked(on);
    b->setProperty("qirvaneButton", on ? QStringLiteral("filled") : QStringLiteral("outlined"));
    b->style()->unpolish(b);
    b->style()->polish(b);
  }
  statusBox_->clear();
  int current = -1;
  for (int i = 0; i < statuses_.size(); ++i) {
    statusBox_->addItem(stockInStatusLabelFor(currentStrings(), statuses_[i].key, statuses_));
    if (statuses_[i].key == status_) current = i;
  }
  if (current < 0) {
    statusBox_->addItem(stockInStatusLabelFor(currentStrings(), status_, statuses_));
    current = statusBox_->count() - 1;
  }
  statusBox_->setCurrentIndex(current);
  const auto chosen = stockInStatusFor(statuses_, status_);
  const bool statusHolds = chosen && !chosen->intoStock;
  shelf_->setVisible(!args_.isReturn && statusHolds);
  shelf_->setText(iiText("siiShelfAnyway", "Add to stock now"));
  shelf_->setChecked(toShelf_);
  statusNote_->setText(toShelf_ ? QString() : iiText("siiStatusHint", "Pending goods are added to stock when they arrive."));
  QPalette np = statusNote_->palette();
  np.setColor(QPalette::WindowText, t.muted);
  statusNote_->setPalette(np);
  addNext_->setText(iiText("siiDoneAdd", "Add next item"));
  const qint64 total = typedTotal();
  done_->setText(total < 1 ? currentStrings()[Txt::done]
                           : iiText("siiDoneTotal", "Done · {r}")
                                 .replace(QStringLiteral("{r}"), formatPaisa(total, walletCurrencyOf(container_->read(dbProvider), args_.businessId))));
}

QCoro::Task<std::optional<StockInItemResult>> openStockInItem(QWidget* context, ProviderContainer& container,
                                                              StockInItemArgs args) {
  NavStack* nav = context ? NavStack::of(context) : nullptr;
  if (!nav || args.lines.isEmpty()) co_return std::nullopt;
  auto* page = new StockInItemScreen(container, std::move(args));
  const NavResult r = co_await nav->push(page, QStringLiteral("StockInItemScreen"));
  if (r.cancelled || !r.value || !r.value->canConvert<StockInItemResult>()) co_return std::nullopt;
  co_return r.value->value<StockInItemResult>();
}

}  // namespace qirvane
