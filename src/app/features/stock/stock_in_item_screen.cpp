#include "features/stock/stock_in_item_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QIcon>
#include <QToolButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/money_format.h"
#include "core/prefs/account_notifiers.h"
#include "core/repos/party_repo.h"
#include "core/repos/product_repo.h"
#include "core/theme/icons.h"
#include "core/util/async.h"
#include "features/common/dialog_run.h"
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
  QToolButton* customize = bar_->addAction(QStringLiteral("siiCustomize"), QStringLiteral("round/tune"),
                                           iiText("formCustomize", "Customize this page"));
  connect(customize, &QToolButton::clicked, this, [this] {
    spawn([](QPointer<StockInItemScreen> self) -> QCoro::Task<> {
      if (!self || !self->container_) co_return;
      co_await openStockInItemCustomize(self, *self->container_, self->args_.businessId);
      if (self) self->scheduleRender();
    }(this), this);
  });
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
  saleBox_ = new QWidget(column);
  auto* sb = new QVBoxLayout(saleBox_);
  sb->setContentsMargins(0, 0, 0, 0);
  saleLabel_ = iiCaption(saleBox_, QString());
  sb->addWidget(saleLabel_);
  sale_ = iiNumberField(saleBox_, QStringLiteral("siiSale"), QStringLiteral("0"));
  sale_->setText(rupeesFromPaisa(first->newSalePaisa.value_or(saleBasePaisa_)));
  sb->addWidget(sale_);
  cl->addWidget(saleBox_);

  // The optional sections, placed in the user's order on every render.
  sectionsBox_ = new QVBoxLayout;
  sectionsBox_->setSpacing(10);
  cl->addLayout(sectionsBox_);
  condSec_ = new QWidget(column);
  auto* csl = new QVBoxLayout(condSec_);
  csl->setContentsMargins(0, 0, 0, 0);
  csl->addWidget(iiCaption(condSec_, iiText("siiCondition", "Condition")));
  auto* cond = new QHBoxLayout;
  condNew_ = new QPushButton(condSec_);
  condNew_->setObjectName(QStringLiteral("siiCondNew"));
  condNew_->setCheckable(true);
  condOld_ = new QPushButton(condSec_);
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
  csl->addLayout(cond);

  statusSec_ = new QWidget(column);
  auto* ssl = new QVBoxLayout(statusSec_);
  ssl->setContentsMargins(0, 0, 0, 0);
  ssl->addWidget(iiCaption(statusSec_, iiText("siiStatus", "Status")));
  statusBox_ = new QComboBox(statusSec_);
  statusBox_->setObjectName(QStringLiteral("siiStatusBox"));
  connect(statusBox_, &QComboBox::activated, this, [this](int i) {
    if (i < 0 || i >= statuses_.size()) return;
    status_ = statuses_[i].key;
    toShelf_ = statuses_[i].intoStock;
    scheduleRender();
  });
  shelf_ = new QCheckBox(statusSec_);
  shelf_->setObjectName(QStringLiteral("siiShelfAnyway"));
  connect(shelf_, &QCheckBox::clicked, this, [this](bool on) {
    toShelf_ = on;
    scheduleRender();
  });
  statusNote_ = new QLabel(statusSec_);
  statusNote_->setWordWrap(true);
  statusNote_->setFont(controls::fontPx(12.5));
  ssl->addWidget(statusBox_);
  ssl->addWidget(shelf_);
  ssl->addWidget(statusNote_);
  // Condition directly followed by status: one row of the two.
  merged_ = new QWidget(column);
  merged_->setObjectName(QStringLiteral("siiCondStatus"));
  auto* ml = new QHBoxLayout(merged_);
  ml->setContentsMargins(0, 0, 0, 0);
  ml->setSpacing(16);

  alertSec_ = new QWidget(column);
  auto* asl = new QVBoxLayout(alertSec_);
  asl->setContentsMargins(0, 0, 0, 0);
  asl->addWidget(iiCaption(alertSec_, iiText("stockAlertAt", "Stock alert at")));
  auto* alertRow = new QHBoxLayout;
  alert_ = new QLineEdit(alertSec_);
  alert_->setObjectName(QStringLiteral("siiStockAlert"));
  alert_->setPlaceholderText(QStringLiteral("0"));
  alert_->setMinimumHeight(40);
  alertWas_ = product_.lowStockThreshold();
  alert_->setText(alertWas_ ? formatQty(*alertWas_) : QString());
  alertUnit_ = iiCaption(alertSec_, product_.unit());
  alertRow->addWidget(alert_, 1);
  alertRow->addWidget(alertUnit_);
  asl->addLayout(alertRow);

  moreSec_ = new QWidget(column);
  auto* msl = new QVBoxLayout(moreSec_);
  msl->setContentsMargins(0, 0, 0, 0);
  msl->addWidget(iiCaption(moreSec_, iiText("formMore", "More info")));
  extrasBox_ = new QVBoxLayout;
  extrasBox_->setSpacing(6);
  msl->addLayout(extrasBox_);
  addField_ = new QPushButton(moreSec_);
  addField_->setObjectName(QStringLiteral("siiAddField"));
  addField_->setProperty("qirvaneButton", QStringLiteral("outlined"));
  addField_->setMinimumHeight(40);
  connect(addField_, &QPushButton::clicked, this, [this] { spawn(promptAddField(), this); });
  msl->addWidget(addField_, 0, Qt::AlignLeft);
  for (QWidget* w : {condSec_, statusSec_, merged_, alertSec_, moreSec_}) w->hide();

  // One line without a type brings its extras as the shared fields.
  if (all_.size() == 1 && !all_.first()->variant)
    for (const QVariantMap& m : all_.first()->extras)
      extras_ << Extra{m.value(QStringLiteral("label")).toString(),
                       m.value(QStringLiteral("type"), QStringLiteral("text")).toString(),
                       m.value(QStringLiteral("value")).toString(), std::nullopt, false};
  // Fields the business adds to every item.
  {
    QStringList have;
    for (const Extra& e : extras_) have << e.label.trimmed().toLower();
    for (const db::CustomFieldDef& d : Phase1Queries(container.read(dbProvider)).autoAddFieldDefs(args_.businessId, QStringLiteral("purchase_item"))) {
      const QString key = d.label().trimmed().toLower();
      if (have.contains(key)) continue;
      have << key;
      extras_ << Extra{d.label(), d.type(), QString(), d.id(), true};
    }
  }
  buildExtras();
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

bool StockInItemScreen::canEdit() const { return container_ && stockPerm(*container_, "edit_product"); }

// The layout's entries in order, each only when on; the sale box by its own switch.
void StockInItemScreen::placeSections() {
  const StockInItemLayout layout = stockInItemLayoutOf(*container_, args_.businessId);
  saleBox_->setVisible(canEdit() && !args_.isReturn && stockInSectionOn(layout, QStringLiteral("saleRate")));
  while (QLayoutItem* it = sectionsBox_->takeAt(0)) delete it;
  auto* mergedRow = static_cast<QHBoxLayout*>(merged_->layout());
  while (QLayoutItem* it = mergedRow->takeAt(0)) delete it;
  for (QWidget* w : {condSec_, statusSec_, merged_, alertSec_, moreSec_}) w->hide();
  shown_.clear();
  auto place = [this](QWidget* w, const QString& id) {
    if (w->parentWidget() != sectionsBox_->parentWidget()) w->setParent(sectionsBox_->parentWidget());
    sectionsBox_->addWidget(w);
    w->show();
    shown_ << id;
  };
  for (int i = 0; i < layout.size(); ++i) {
    const StockInItemSection& e = layout[i];
    if (!e.on) continue;
    const bool nextStatusOn = i + 1 < layout.size() && layout[i + 1].id == u"status" && layout[i + 1].on;
    if (e.id == u"condition") {
      if (!args_.isReturn && nextStatusOn) {
        condSec_->setParent(merged_);
        statusSec_->setParent(merged_);
        mergedRow->addWidget(condSec_, 0, Qt::AlignTop);
        mergedRow->addWidget(statusSec_, 1, Qt::AlignTop);
        condSec_->show();
        statusSec_->show();
        place(merged_, QStringLiteral("condition+status"));
      } else {
        place(condSec_, e.id);
      }
    } else if (e.id == u"status") {
      // On a return the goods go back through the shelf: no status to choose.
      const bool merged = i > 0 && layout[i - 1].id == u"condition" && layout[i - 1].on;
      if (!args_.isReturn && !merged) place(statusSec_, e.id);
    } else if (e.id == u"stockAlert") {
      if (canEdit()) place(alertSec_, e.id);
    } else if (e.id == u"moreInfo") {
      place(moreSec_, e.id);
    }
  }
}

void StockInItemScreen::writeStockAlert() {
  if (!container_ || !canEdit()) return;
  if (!stockInSectionOn(stockInItemLayoutOf(*container_, args_.businessId), QStringLiteral("stockAlert"))) return;
  const QString text = alert_->text().trimmed();
  std::optional<double> value;
  if (!text.isEmpty()) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return;
    value = v;
  }
  if (value == alertWas_) return;
  ProductRepo(container_->read(dbProvider)).setLowStockThreshold(product_.id(), currentUserId().value_or(QStringLiteral("offline")), value);
  alertWas_ = value;
}

void StockInItemScreen::buildExtras() {
  while (QLayoutItem* it = extrasBox_->takeAt(0)) {
    if (QWidget* w = it->widget()) w->deleteLater();
    delete it;
  }
  for (int i = 0; i < extras_.size(); ++i) {
    const Extra& e = extras_[i];
    auto* row = new QWidget;
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    auto* box = new QVBoxLayout;
    box->addWidget(iiCaption(row, e.label));
    auto* field = new QLineEdit(row);
    field->setObjectName(QStringLiteral("siiExtra-%1").arg(i));
    field->setMinimumHeight(40);
    field->setText(e.value);
    if (e.type == u"number")
      field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), field));
    connect(field, &QLineEdit::textEdited, this, [this, i](const QString& t) {
      if (i < extras_.size()) extras_[i].value = t;
    });
    box->addWidget(field);
    rl->addLayout(box, 1);
    auto* remove = new QToolButton(row);
    remove->setObjectName(QStringLiteral("siiExtraDel-%1").arg(i));
    remove->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 16, sky().muted)));
    remove->setAutoRaise(true);
    connect(remove, &QToolButton::clicked, this, [this, i] { spawn(removeExtra(i), this); });
    rl->addWidget(remove, 0, Qt::AlignBottom);
    extrasBox_->addWidget(row);
  }
}

void StockInItemScreen::addExtra(const QString& label, const QString& type, bool forEveryItem) {
  const QString name = label.trimmed();
  if (name.isEmpty() || !container_) return;
  Extra e{name, type, QString(), std::nullopt, false};
  if (forEveryItem && canEdit()) {
    PartyRepo repo(container_->read(dbProvider));
    e.defId = repo.createFieldDef(currentUserId().value_or(QStringLiteral("offline")), args_.businessId, name, type, true, 0,
                                  QStringLiteral("purchase_item"));
    e.autoAdd = e.defId && !e.defId->isEmpty();
  }
  extras_ << e;
  buildExtras();
  scheduleRender();
}

QCoro::Task<> StockInItemScreen::removeExtra(int index) {
  QPointer<StockInItemScreen> self = this;
  if (index < 0 || index >= extras_.size()) co_return;
  const Extra e = extras_[index];
  if (e.autoAdd && e.defId && !e.hasValue() && canEdit()) {
    const bool ok = co_await confirmDialog(this, iiText("siiStopFieldSub", "Items that already have it keep their answer."),
                                           iiText("siiStopFieldQ", "Stop showing this field on every item?"),
                                           currentStrings()[Txt::remove]);
    if (!self || !ok || !container_) co_return;
    PartyRepo(container_->read(dbProvider)).stopAutoAddField(*e.defId);
  }
  // Found again: the list may have changed while the question was open.
  for (int i = 0; i < extras_.size(); ++i)
    if (extras_[i].label == e.label && extras_[i].defId == e.defId && extras_[i].type == e.type) {
      extras_.removeAt(i);
      break;
    }
  buildExtras();
  scheduleRender();
}

QCoro::Task<> StockInItemScreen::promptAddField() {
  QPointer<StockInItemScreen> self = this;
  auto* d = new QDialog(window());
  d->setObjectName(QStringLiteral("siiAddFieldDialog"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->setWindowTitle(currentStrings()[Txt::addExtraField]);
  auto* l = new QVBoxLayout(d);
  l->setContentsMargins(20, 16, 20, 16);
  auto* title = new QLabel(currentStrings()[Txt::addExtraField], d);
  title->setFont(controls::fontPx(17, 700));
  l->addWidget(title);
  auto* name = new QLineEdit(d);
  name->setObjectName(QStringLiteral("siiFieldLabel"));
  name->setPlaceholderText(currentStrings()[Txt::fieldName]);
  l->addWidget(name);
  l->addWidget(iiCaption(d, currentStrings()[Txt::pType]));
  auto* type = new QComboBox(d);
  type->setObjectName(QStringLiteral("siiFieldType"));
  type->addItem(currentStrings()[Txt::text], QStringLiteral("text"));
  type->addItem(currentStrings()[Txt::number], QStringLiteral("number"));
  l->addWidget(type);
  auto* save = new QCheckBox(iiText("siiSaveField", "Save for every item"), d);
  save->setObjectName(QStringLiteral("siiSaveField"));
  save->setVisible(canEdit());
  l->addWidget(save);
  auto* row = new QHBoxLayout;
  auto* cancel = new QPushButton(currentStrings()[Txt::cancel], d);
  auto* ok = new QPushButton(currentStrings()[Txt::save], d);
  ok->setObjectName(QStringLiteral("siiFieldSave"));
  ok->setProperty("qirvaneButton", QStringLiteral("filled"));
  connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
  struct Answer {
    QString label, type;
    bool every = false;
  };
  auto answer = std::make_shared<Answer>();
  connect(ok, &QPushButton::clicked, d, [d, answer, name, type, save] {
    *answer = Answer{name->text(), type->currentData().toString(), save->isVisible() && save->isChecked()};
    d->accept();
  });
  row->addStretch(1);
  row->addWidget(cancel);
  row->addWidget(ok);
  l->addLayout(row);
  d->resize(360, d->sizeHint().height());
  name->setFocus();
  const int code = co_await runDialog(d);
  if (!self || code != QDialog::Accepted) co_return;
  addExtra(answer->label, answer->type, answer->every);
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
  writeStockAlert();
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
  QList<QVariantMap> packed;
  for (const Extra& e : extras_)
    if (e.hasValue())
      packed << QVariantMap{{QStringLiteral("label"), e.label}, {QStringLiteral("type"), e.type}, {QStringLiteral("value"), e.value.trimmed()}};
  const bool sharedExtras = all_.size() == 1 && !all_.first()->variant;
  for (const auto& l : filled) {
    if (sharedExtras || !packed.isEmpty()) l->extras = packed;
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
  placeSections();
  for (QLabel* c : captions_) c->deleteLater();
  captions_.clear();
  alertUnit_->setText(product_.unit());
  addField_->setText(QStringLiteral("+ ") + currentStrings()[Txt::addExtraField]);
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
