/*
 * Draws and runs the form that adds, edits or deletes one investor. The constructor makes the
 * input fields once, fills them from the stored row and adds the saved extra fields; after that,
 * changes go through scheduleRender(), and render() rebuilds the frame around the same inputs. The
 * typed text therefore lives in those inputs, while the extra fields live in rows_, which the row
 * methods change and save() reads. Dialogs and photo picking are coroutines, so they check that
 * the form still exists after each wait. Writes go through the repositories, followed by a sync
 * request.
 */
#include "features/tools/investor_form_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSet>
#include <QVBoxLayout>

#include <cmath>

#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/prefs/user_prefs.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/providers/provider_container.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/money_providers.h"
#include "core/repos/party_repo.h"
#include "core/repos/repo_base.h"
#include "core/sync/request_sync.h"
#include "core/text/auto_field.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/tools/investor_math.h"
#include "core/util/async.h"
#include "features/common/kit/control_support.h"
#include "features/common/money/extra_field_dialog.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/account/local_media.h"
#include "features/common/kit/outside_links.h"
#include "features/common/kit/snack_bar.h"
#include "core/util/errors.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/calc_formatters.h"
#include "features/common/kit/calc_kit.h"
#include "features/common/kit/user_write.h"
#include "features/common/money/money_screen_kit.h"
#include "features/tools/tools_hub_screen.h"
#include "core/util/typed_text.h"
#include "features/common/people/party_support.h"

namespace qirvane {

// An amount goes through paisaFromText; a percent is reduced to its digits and dots, read as a
// number and turned into hundredths of a percent. "12.5 %" becomes "12.5" and then 1250. Any other
// kind gives 0, so a caller can pass the switch's state without checking it first.
qint64 investorWorkShareValue(bool working, WorkShareKind kind, const QString& text) {
  if (!working) return 0;
  if (kind == WorkShareKind::amount) return paisaFromText(text.trimmed());
  if (kind == WorkShareKind::percent) {
    QString clean;
    for (QChar c : text)
      if (c.isDigit() || c == u'.') clean += c;
    // Text that is empty or isn't one number, such as "1.2.3", is read as 0, which save() then
    // stores as no work share.
    const double v = clean.toDouble();
    // Rounding matters because 0.29 × 100 is slightly below 29 in binary floating point, and a
    // plain cast would store 28. The clamp cuts "150", which gives 15000, down to 10000.
    return std::clamp<qint64>(qint64(std::llround(v * 100)), 0, 10000);
  }
  return 0;
}

QString workSharePercentText(qint64 bp) { return percentText(bp); }

// The order of the steps counts. The inputs and their connections come first, then the currency,
// because load() uses it to group the stored amount. addSavedFieldRows() follows load() so that it
// can skip labels the investor already has. The first render is only scheduled, once all of this
// is in place.
InvestorFormScreen::InvestorFormScreen(ProviderContainer& container, std::optional<QString> id, QWidget* parent)
    : Screen(parent), container_(&container), id_(std::move(id)) {
  setObjectName(QStringLiteral("InvestorFormScreen"));
  // Save stands in a bar under the scrolled body, in the window however long the form grows.
  foot_ = new QWidget(this);
  // render() casts this layout back to QVBoxLayout when it clears the foot, so the type has to
  // stay the same.
  new QVBoxLayout(foot_);
  foot_->layout()->setContentsMargins(0, 0, 0, 0);
  page_ = buildToolsPage(this, QString(), foot_);
  name_ = new AutoFormField(this);
  name_->setObjectName(QStringLiteral("invName"));
  shop_ = new AutoFormField(this);
  shop_->setObjectName(QStringLiteral("invShop"));
  capitaliseWords(name_);
  capitaliseWords(shop_);
  phone_ = new AutoFormField(this);
  phone_->setObjectName(QStringLiteral("invPhone"));
  whatsapp_ = new AutoFormField(this);
  whatsapp_->setObjectName(QStringLiteral("invWhatsapp"));
  start_ = new AutoFormField(this);
  start_->setObjectName(QStringLiteral("invStart"));
  note_ = new AutoFormField(this);
  note_->setObjectName(QStringLiteral("invNote"));
  workValue_ = new AutoFormField(this);
  workValue_->setObjectName(QStringLiteral("invWorkShare"));
  // The screen itself is the parent of the inputs, and no layout holds them yet. They stay hidden
  // until build() puts them in their boxes; otherwise they would show on top of the page.
  for (AutoFormField* f : {name_, shop_, phone_, whatsapp_, start_, note_, workValue_}) f->hide();
  // textEdited fires for typing but not for setText(), so filling the form in load() copies
  // nothing. While the flag is unset, each edit of the phone replaces the whole WhatsApp text.
  connect(phone_, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (!whatsappTyped_) whatsapp_->setText(t);
  });
  // One edit by hand ends the copying for the life of the form, even when the user empties the
  // field again. The copy from the phone uses setText() and so doesn't set the flag.
  connect(whatsapp_, &QLineEdit::textEdited, this, [this] { whatsappTyped_ = true; });
  // "Open" shows exactly while there is a number, also when the phone copied one in.
  connect(whatsapp_, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (waOpen_) waOpen_->setVisible(!t.trimmed().isEmpty());
  });
  // Once a save was refused, the name's error follows the typing.
  connect(name_, &QLineEdit::textChanged, this, [this] {
    // nameBox_ is null before the first build and while the form shows its locked or deleted page.
    if (validateAsTyped_ && nameBox_) nameBox_->validate();
  });
  currency_ = toolsCurrency(container);
  load();
  addSavedFieldRows();
  redrawOnToolsInputs(this, container);
  scheduleRender();
}

// Runs once, from the constructor. A new investor returns at once and leaves loaded_ empty, which
// later makes save() create instead of update. A missing row, a trashed one and a failed read all
// end in notFound_, and render() then shows the deleted message in place of the form.
void InvestorFormScreen::load() {
  if (!id_ || !container_) return;
  try {
    const auto row = container_->read(investorRepoProvider).getInvestor(*id_);
    if (!row || row->deletedAt()) {
      notFound_ = true;
      return;
    }
    // This snapshot isn't read again while the form is open. build() shows its amount, save()
    // hands it to the repository as the row to update, and deleteInvestor() deletes by it.
    loaded_ = row;
    name_->setText(row->name());
    shop_->setText(row->shopName().value_or(QString()));
    phone_->setText(row->phone().value_or(QString()));
    whatsapp_->setText(row->whatsapp().value_or(QString()));
    // setText() above doesn't raise textEdited, so the flag is set here from the stored data. An
    // investor with a stored WhatsApp number keeps it when his phone is edited; one without gets
    // the phone copied in as it is typed.
    whatsappTyped_ = !row->whatsapp().value_or(QString()).isEmpty();
    note_->setText(row->note().value_or(QString()));
    kind_ = investorKindOf(row->kind());
    // Any other stored kind leaves the switch at its default, a fixed amount, with an empty value.
    // Saved like that, it becomes "none" again.
    if (row->workShareKind() == u"amount") {
      workKind_ = WorkShareKind::amount;
      workValue_->setText(MoneyGroupFormatter::group(rupeesFromPaisa(row->workShareValue()), currency_));
    } else if (row->workShareKind() == u"percent") {
      workKind_ = WorkShareKind::percent;
      workValue_->setText(workSharePercentText(row->workShareValue()));
    }
    // Stored rows carry no defId, so removing one asks nothing and changes this investor alone,
    // once he is saved.
    for (const InvestorField& f : decodeInvestorFields(row->extraJson())) appendRow(f.label, f.type, f.value, std::nullopt);
  } catch (const std::exception&) {
    notFound_ = true;
  }
}

// A photo row gets no input, and the other methods tell the two sorts of row apart by that null
// pointer. A blank photo value leaves photo unset, so the row counts as empty and a tap on it
// starts picking.
void InvestorFormScreen::appendRow(const QString& label, const QString& type, const QString& value, std::optional<QString> defId) {
  FieldRow row{label, type, nullptr, std::nullopt, std::move(defId)};
  if (type == u"photo") {
    if (!value.trimmed().isEmpty()) row.photo = value.trimmed();
  } else {
    row.input = new AutoFormField(this);
    row.input->setObjectName(QStringLiteral("invField%1").arg(rows_.size()));
    row.input->setText(value);
    row.input->hide();
  }
  rows_.append(row);
}

// The saved fields of investors that every form starts with, each once (by label,
// whatever its case), empty.
void InvestorFormScreen::addSavedFieldRows() {
  if (!container_ || notFound_) return;
  const auto biz = toolsBusinessOf(*container_);
  if (!biz) return;
  // Starts with the labels of the rows load() made, so a stored value wins over an empty saved
  // field of the same name. Each label added goes in as well: of two saved fields "Email" and
  // "email", the first one gets the row.
  QSet<QString> have;
  for (const FieldRow& r : rows_) have.insert(r.label.toLower());
  try {
    for (const db::CustomFieldDef& d : Phase1Queries(container_->read(dbProvider)).autoAddFieldDefs(*biz, QStringLiteral("investor"))) {
      if (have.contains(d.label().toLower())) continue;
      have.insert(d.label().toLower());
      // The defId makes removeRow() ask first and stop the saved field, which it doesn't do for a
      // row without one.
      appendRow(d.label(), d.type(), QString(), d.id());
    }
  } catch (const std::exception&) {
    // No saved fields to offer: the form stands without them.
  }
}

// The discard guard asks this before the form is left. It is true just for a new, unsaved investor
// with a name or phone entered; spaces alone don't count. save() sets saved_ before it goes back,
// so a finished save raises no question.
bool InvestorFormScreen::dirty() const {
  return !id_ && !saved_ && (!name_->text().trimmed().isEmpty() || !phone_->text().trimmed().isEmpty());
}

// The typed work share stays in its hidden input, so switching to sleeping and back brings it up
// again. While he is sleeping, save() stores 0 whatever that input holds.
void InvestorFormScreen::setWorking(bool working) {
  kind_ = working ? InvestorKind::working : InvestorKind::sleeping;
  scheduleRender();
}

void InvestorFormScreen::setWorkShareKind(WorkShareKind kind) {
  // The same digits mean different things in the two kinds: "25" as a percent would turn into an
  // amount of 25. Choosing the kind that is already set keeps the text.
  if (kind != workKind_) workValue_->clear();
  workKind_ = kind;
  scheduleRender();
}

// Rebuilds the page from the current state: first the inputs are taken out, then both columns are
// cleared, then one of three bodies is drawn. Locked comes before not found, and the form itself
// comes last. The first two return with an empty foot, so they have no Save button.
void InvestorFormScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  page_.bar->retheme();
  page_.bar->setTitle(id_ ? s[Txt::editInvestor] : s[Txt::addInvestor]);
  // The fields live on across renders; only the frame around them is rebuilt.
  for (AutoFormField* f : {name_, shop_, phone_, whatsapp_, start_, note_, workValue_}) {
    // Qt deletes children together with their parent. An input still inside its old box would go
    // with it when the column is cleared, taking the typed text along and leaving the member
    // pointer dangling.
    f->setParent(this);
    f->hide();
  }
  for (const FieldRow& r : rows_) {
    if (!r.input) continue;
    r.input->setParent(this);
    r.input->hide();
  }
  clearColumn(page_.column);
  clearColumn(static_cast<QVBoxLayout*>(foot_->layout()));
  // This is a plain pointer, unlike waOpen_, which clears itself when its button is destroyed.
  // Reset here, it can't lead the name handler or save() to the box of an earlier render.
  nameBox_ = nullptr;
  locked_ = !toolsAllowed(*container_);
  if (locked_) {
    page_.column->addWidget(toolsNotAllowedBody(s, page_.body));
    return;
  }
  if (notFound_) {
    auto c = controls::labelContent(s[Txt::apDeleted], controls::fontPx(15, 600), sky().muted, 2);
    c.align = Qt::AlignCenter;
    auto* t = new AutoText(c, page_.body);
    t->setObjectName(QStringLiteral("invFormDeleted"));
    page_.column->addWidget(t);
    page_.column->addStretch(1);
    return;
  }
  build();
}

// Called by render() alone, with the columns empty and the inputs back under the screen. The
// boxes, switches and buttons are new each time, while the inputs inside them are the lasting
// ones, and each must be shown again because render() hid it.
void InvestorFormScreen::build() {
  const Strings& s = *container_->read(stringsProvider);
  QWidget* body = page_.body;
  auto* col = page_.column;
  const QString optional = QStringLiteral(" (") + s[Txt::optional].toLower() + QStringLiteral(")");
  CalcFieldSpec nameSpec;
  nameSpec.label = s[Txt::investorName];
  nameSpec.icon = QStringLiteral("filled/person");
  nameSpec.validator = [&s](const QString& t) { return t.trimmed().isEmpty() ? s[Txt::nameRequired] : QString(); };
  nameBox_ = new CalcField(name_, nameSpec, body);
  col->addWidget(nameBox_);
  name_->show();
  CalcFieldSpec shopSpec;
  shopSpec.label = s[Txt::hisShopName] + optional;
  shopSpec.icon = QStringLiteral("outlined/storefront");
  col->addWidget(new CalcField(shop_, shopSpec, body));
  CalcFieldSpec phoneSpec;
  phoneSpec.label = s[Txt::phone];
  phoneSpec.icon = QStringLiteral("round/phone");
  col->addWidget(new CalcField(phone_, phoneSpec, body));
  CalcFieldSpec waSpec;
  waSpec.label = s[Txt::whatsappNumber];
  waSpec.icon = QStringLiteral("round/chat");
  {
    QPointer<InvestorFormScreen> self(this);
    // "Open", "Sleeping partner" and "Percent" read the same in every language on this form.
    waSpec.suffix = calcMiniBtn(QStringLiteral("Open"), QStringLiteral("round/open_in_new"), [self] {
      // The number is read at the click, so the button opens what the field holds then and not
      // what it held at the last render.
      const QString number = self ? self->whatsapp_->text().trimmed() : QString();
      if (!number.isEmpty()) spawn(openWhatsApp(number), self, QStringLiteral("investor whatsapp"));
    });
    waSpec.suffix->setObjectName(QStringLiteral("invWhatsappOpen"));
    waOpen_ = waSpec.suffix;
  }
  col->addWidget(new CalcField(whatsapp_, waSpec, body));
  // The textChanged handler only follows later changes, so a freshly built button needs its first
  // state set here.
  waOpen_->setVisible(!whatsapp_->text().trimmed().isEmpty());
  // Only a new investor can enter starting money. An edit shows the loaded amount as plain text,
  // and start_ stays hidden.
  if (!id_) {
    CalcFieldSpec startSpec;
    startSpec.label = keyedText(s, "invKindOpening", "Starting money");
    startSpec.icon = QStringLiteral("outlined/flag");
    // Takes the part of a formatted zero before the first space as the currency mark: if zero
    // reads "Rs 0", the prefix is "Rs ".
    startSpec.prefixText = formatPaisa(0, currency_).section(u' ', 0, 0) + u' ';
    startSpec.formatter = new MoneyGroupFormatter(currency_, false);  // saved without a sign
    col->addWidget(new CalcField(start_, startSpec, body));
  } else if (loaded_) {
    col->addWidget(calcStatLine(s[Txt::investmentAmount], formatPaisa(loaded_->amountPaisa(), currency_), true, body));
    col->addSpacing(10);
  }
  for (AutoFormField* f : {shop_, phone_, whatsapp_}) f->show();
  start_->setVisible(!id_);

  // What is he?
  auto* kindBox = new QWidget;
  auto* kl = new QVBoxLayout(kindBox);
  kl->setContentsMargins(0, 0, 0, 0);
  kl->setSpacing(8);
  kl->addWidget(calcSectionLabel(s[Txt::whatIsHe], nullptr, kindBox));
  QPointer<InvestorFormScreen> self(this);
  const bool working = kind_ == InvestorKind::working;
  auto* kindSwitch = new CalcSegmented({{QStringLiteral("outlined/savings"), QStringLiteral("Sleeping partner"), false},
                                        {QStringLiteral("outlined/storefront"), s[Txt::shopkeeper], true}},
                                       working, [self](const QVariant& v) {
                                         if (self) self->setWorking(v.toBool());
                                       },
                                       kindBox);
  kindSwitch->setObjectName(QStringLiteral("invKindSwitch"));
  kl->addWidget(kindSwitch);
  kl->addWidget(new AutoText(controls::labelContent(working ? s[Txt::shopkeeperSub] : s[Txt::sleepingPartnerSub],
                                                   controls::fontPx(12.5), sky().muted, 2),
                             kindBox));
  if (working) {
    kl->addSpacing(6);
    kl->addWidget(new AutoText(controls::labelContent(s[Txt::partForRunningShop], controls::fontPx(14, 800), sky().ink, 2),
                               kindBox));
    kl->addWidget(new AutoText(controls::labelContent(s[Txt::takenFirst], controls::fontPx(12), sky().muted, 2), kindBox));
    // The enum travels through the switch's QVariant as an int and is cast back in the handler, so
    // the values given here and the selected one must use the same cast.
    auto* shareSwitch = new CalcSegmented(
        {{QStringLiteral("outlined/payments"), s[Txt::fixedAmount], int(WorkShareKind::amount)},
         {QStringLiteral("outlined/percent"), QStringLiteral("Percent"), int(WorkShareKind::percent)}},
        int(workKind_), [self](const QVariant& v) {
          if (self) self->setWorkShareKind(WorkShareKind(v.toInt()));
        },
        kindBox);
    shareSwitch->setObjectName(QStringLiteral("invWorkShareSwitch"));
    kl->addWidget(shareSwitch);
    CalcFieldSpec ws;
    ws.hint = QStringLiteral("0");
    if (workKind_ == WorkShareKind::amount) {
      ws.prefixText = formatPaisa(0, currency_).section(u' ', 0, 0) + u' ';
      ws.formatter = new MoneyGroupFormatter(currency_, false);  // saved without a sign
    } else {
      ws.formatter = new PercentInputFormatter;
      auto* pct = new QLabel(QStringLiteral("%"));
      pct->setFont(controls::fontPx(15, 800));
      ws.suffix = pct;
    }
    // The input outlives the render, so the validator of the other kind would still be on it after
    // a switch between amount and percent. It is taken off before the new box is made.
    workValue_->setValidator(nullptr);
    kl->addWidget(new CalcField(workValue_, ws, kindBox));
    workValue_->show();
  }
  col->addWidget(new CalcCard(kindBox, QMargins(14, 12, 14, 6), {}, QMargins(0, 0, 0, 12), body));

  CalcFieldSpec noteSpec;
  noteSpec.label = s[Txt::note] + optional;
  noteSpec.icon = QStringLiteral("outlined/note_alt");
  noteSpec.maxLines = 3;
  col->addWidget(new CalcField(note_, noteSpec, body));
  note_->show();

  buildFieldRows();

  auto* saveBtn = new CalcSaveButton(s[Txt::save], [self] {
    if (self) self->save();
  }, saving_, body);
  foot_->layout()->addWidget(calcBottomBar({saveBtn}, foot_));
  if (id_ && loaded_) {
    col->addSpacing(18);
    auto* del = new QPushButton(s[Txt::deleteAction], body);
    del->setObjectName(QStringLiteral("invDelete"));
    del->setProperty("qirvaneButton", QStringLiteral("outlined"));
    del->setMinimumHeight(48);
    del->setEnabled(!saving_);
    QPalette p = del->palette();
    p.setColor(QPalette::ButtonText, money().negative);
    del->setPalette(p);
    connect(del, &QPushButton::clicked, this, [self] {
      if (self) spawn(self->deleteInvestor(), self, QStringLiteral("delete investor"));
    });
    col->addWidget(del);
  }
  col->addStretch(1);
}

// Runs to its end without waiting. It returns false with nothing written when a save or delete is
// under way, the name is blank or no business is found. A failure during the write also gives
// false, and the form stays open with its text. On success it asks for a sync, shows the snack and
// leaves the form.
bool InvestorFormScreen::save() {
  if (!container_ || saving_) return false;
  // The second test covers the time when no name box exists, such as before the first render.
  if ((nameBox_ && !nameBox_->validate()) || name_->text().trimmed().isEmpty()) {
    validateAsTyped_ = true;
    return false;
  }
  const Strings& s = *container_->read(stringsProvider);
  const auto biz = toolsBusinessOf(*container_);
  if (!biz) {
    showSnack(this, s[Txt::somethingWentWrong], SnackOptions{{}, true});
    return false;
  }
  saving_ = true;
  bool ok = false;
  try {
    InvestorDetails d;
    d.name = name_->text().trimmed();
    d.shopName = trimmedOrNone(shop_->text());
    d.phone = trimmedOrNone(phone_->text());
    d.whatsapp = trimmedOrNone(whatsapp_->text());
    d.note = trimmedOrNone(note_->text());
    d.kind = kind_;
    const bool working = kind_ == InvestorKind::working;
    d.workShareValue = investorWorkShareValue(working, workKind_, workValue_->text());
    // Only a working partner with a value above 0 keeps his kind. Percent with "25" is stored as
    // percent and 2500; percent with an empty field gives 0 and is stored as none. The next line
    // keeps the pair consistent, so none always goes with 0.
    d.workShareKind = working && d.workShareValue > 0 ? workKind_ : WorkShareKind::none;
    if (d.workShareKind == WorkShareKind::none) d.workShareValue = 0;
    // Rows are stored in the order of the screen, including those left empty. A photo row stores
    // its key, or an empty text when it has no photo.
    for (const FieldRow& r : rows_)
      d.fields.append({r.label, r.type, r.input ? r.input->text().trimmed() : r.photo.value_or(QString())});
    InvestorRepo& repo = container_->read(investorRepoProvider);
    if (loaded_) {
      d.amountPaisa = loaded_->amountPaisa();  // not written: the ledger keeps the capital
      repo.updateInvestor(*loaded_, d);
    } else {
      d.amountPaisa = paisaFromText(start_->text());
      repo.createInvestor(toolsActor(), *biz, d);
    }
    requestSync(*container_, this);
    // Has to be set before back(), because the guard asks dirty() when the form is left.
    saved_ = true;
    ok = true;
    showSnack(this, s[Txt::done]);
    AppRouter::instance().back();
  } catch (const RowGone&) {
    notFound_ = true;  // trashed since the form opened: the page says so, nothing was written
  } catch (const std::exception& e) {
    showFailure(this, e, QStringLiteral("investor save"));  // the database's words go to the log only
  }
  saving_ = false;
  scheduleRender();
  return ok;
}

// Adds a box or photo tile for each row, then the button for a new one. The callbacks hold the
// row's index by value. It fits as long as the tiles match rows_, so code that adds or removes
// rows must schedule a render afterwards.
void InvestorFormScreen::buildFieldRows() {
  const Strings& s = *container_->read(stringsProvider);
  QWidget* body = page_.body;
  auto* col = page_.column;
  QPointer<InvestorFormScreen> self(this);
  for (int i = 0; i < rows_.size(); ++i) {
    const FieldRow& r = rows_.at(i);
    auto remove = [self, i] {
      if (self) spawn(self->removeRow(i), self, QStringLiteral("investor remove field"));
    };
    if (!r.input) {
      col->addWidget(photoRowTile(r, i, remove));
      continue;
    }
    CalcFieldSpec fs;
    fs.label = r.label;
    fs.hint = r.label;
    fs.icon = r.type == u"number" ? QStringLiteral("round/tag") : QStringLiteral("outlined/label");
    // Limits which characters can be typed, not their order: "-1,250.50" and "0300-1234567" both
    // pass, letters don't, and the length ends at 40. The value is kept as text.
    if (r.type == u"number") fs.formatter = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,\\-]{0,40}")));
    fs.suffix = calcIconBtn(QStringLiteral("round/close"), remove);
    fs.suffix->setObjectName(QStringLiteral("invFieldRemove%1").arg(i));
    fs.suffix->setToolTip(s[Txt::remove]);
    col->addWidget(new CalcField(r.input, fs, body));
    r.input->show();
  }
  auto* add = new CalcDashedAdd(keyedText(s, "invAddField", "Add field"), [self] {
    if (self) spawn(self->addFieldRow(), self, QStringLiteral("investor add field"));
  }, QStringLiteral("text \u00B7 number \u00B7 photo"), body);
  add->setObjectName(QStringLiteral("invAddField"));
  col->addWidget(add);
  col->addSpacing(4);
}

// A photo field: its thumbnail (or a camera), the label and "Add photo" while empty; a
// tap picks a photo, or opens the one it holds, the close mark removes the row.
QWidget* InvestorFormScreen::photoRowTile(const FieldRow& r, int index, std::function<void()> remove) {
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  QPointer<InvestorFormScreen> self(this);
  auto* inner = new QWidget;
  auto* l = new QHBoxLayout(inner);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(12);
  // A placeholder of an older version names no image: it shows the camera, as an empty row.
  if (r.photo && !r.photo->startsWith(QLatin1String("local://"))) {
    auto* thumb = new UploadableImage(*container_, *r.photo, ImageFit::cover, true, inner);
    thumb->setFixedSize(40, 40);
    l->addWidget(thumb);
  } else {
    auto* icon = new QLabel(inner);
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(IconRegistry::pixmap(QStringLiteral("round/add_a_photo"), 22, t.primary));
    l->addWidget(icon);
  }
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(new AutoText(controls::labelContent(r.label, controls::fontPx(13, 700), t.ink, 1), inner));
  texts->addWidget(new AutoText(
      controls::labelContent(r.photo ? s[Txt::change] : s[Txt::addPhoto], controls::fontPx(12), t.muted, 1),
      inner));
  l->addLayout(texts, 1);
  QWidget* x = calcIconBtn(QStringLiteral("round/close"), std::move(remove), inner);
  x->setObjectName(QStringLiteral("invFieldRemove%1").arg(index));
  x->setToolTip(s[Txt::remove]);
  l->addWidget(x);
  auto* tile = new CalcCard(inner, QMargins(12, 10, 8, 10), [self, index] {
    if (self) self->tapRowPhoto(index);
  }, QMargins(0, 0, 0, 10), page_.body);
  tile->setObjectName(QStringLiteral("invFieldPhoto%1").arg(index));
  return tile;
}

// Waits for the dialog, then adds an empty row at the end. A field meant for all investors is
// first stored as a saved field, and the row carries its id. A field for this one alone gets no id
// and reaches the database only with save().
QCoro::Task<> InvestorFormScreen::addFieldRow() {
  QPointer<InvestorFormScreen> self(this);
  if (!container_) co_return;
  const Strings& s = *container_->read(stringsProvider);
  // The investors' dialog has words of its own; its "Cancel" reads the same in every language.
  ExtraFieldTexts words = extraFieldTexts(s, s[Txt::saveForAllInvestors]);
  words.title = keyedText(s, "invAddExtraField", "Add extra field");
  words.nameHint = keyedText(s, "invFieldName", "Field name");
  words.cancel = QStringLiteral("Cancel");
  auto asking = askExtraField(this, std::move(words), QStringLiteral("inv"));
  const std::optional<ExtraFieldChoice> choice = co_await asking;
  // The form may have been closed while the dialog was open, so from here on members are reached
  // through self, and only after this check.
  if (!self || !choice || !self->container_) co_return;
  std::optional<QString> defId;
  if (choice->forAll) {
    if (const auto biz = toolsBusinessOf(*self->container_)) {
      ProviderContainer& c = *self->container_;
      defId = userWriteValue(self, [&] {
        return c.read(partyRepoProvider)
            .createFieldDef(toolsActor(), *biz, choice->label, choice->type, true, 0, QStringLiteral("investor"));
      }, QStringLiteral("investor field for all"));
      // Nothing was saved for the future investors: the snack says so and no row is added.
      if (!defId) co_return;
    }
  }
  self->appendRow(choice->label, choice->type, QString(), defId);
  self->scheduleRender();
}

QCoro::Task<> InvestorFormScreen::removeRow(int index) {
  QPointer<InvestorFormScreen> self(this);
  if (!container_ || index < 0 || index >= rows_.size()) co_return;
  // A copy, not a reference: rows_ can change while the question is open, and the copy is what the
  // search below compares with.
  const FieldRow row = rows_.at(index);
  if (row.defId) {
    const Strings& s = *container_->read(stringsProvider);
    auto asking = confirmDialog(this, s[Txt::savedFieldRemoveHelp], s[Txt::removeSavedFieldQ], s[Txt::remove], s[Txt::cancel]);
    const bool yes = co_await asking;
    if (!yes || !self || !self->container_) co_return;
    // Not stopped: the row stays, as the saved field does.
    ProviderContainer& c = *self->container_;
    if (!runUserWrite(self, [&] { c.read(partyRepoProvider).stopAutoAddField(*row.defId); },
                      QStringLiteral("investor saved field")))
      co_return;
    requestSync(c, self);
  }
  // The row may have moved while the question was open.
  for (int i = 0; i < self->rows_.size(); ++i) {
    // Photo rows all have a null input, so for them the label and the defId decide. The first
    // match is removed and the loop ends there, since the indexes after it have shifted.
    if (self->rows_[i].input != row.input || self->rows_[i].label != row.label || self->rows_[i].defId != row.defId) continue;
    // This can run inside the click of the close button in the input's own box. Deleting later
    // lets that click finish before the input goes.
    if (row.input) row.input->deleteLater();
    self->rows_.removeAt(i);
    break;
  }
  self->scheduleRender();
}

// Fills the row's photo, replacing one it already holds. The key reaches the investor only through
// save().
QCoro::Task<> InvestorFormScreen::pickRowPhoto(int index) {
  QPointer<InvestorFormScreen> self(this);
  if (!container_ || index < 0 || index >= rows_.size()) co_return;
  const auto biz = toolsBusinessOf(*container_);
  if (!biz) co_return;
  const QString label = rows_.at(index).label;
  auto picking = pickAndStagePhoto(container_, this, *biz, QStringLiteral("party_photo"), label);
  const std::optional<StagedPhoto> staged = co_await picking;
  // The index alone may point to another row by now. If row 2 was removed while the picker was
  // open, index 2 has a different label or is past the end, and the picked photo is dropped.
  if (!self || !staged || index >= self->rows_.size() || self->rows_[index].label != label) co_return;
  self->rows_[index].photo = staged->key;
  self->rows_[index].photoBytes = staged->bytes;
  self->scheduleRender();
}

void InvestorFormScreen::tapRowPhoto(int index) {
  if (index < 0 || index >= rows_.size()) return;
  const FieldRow& row = rows_.at(index);
  if (!row.photo) {
    spawn(pickRowPhoto(index), this, QStringLiteral("investor field photo"));
    return;
  }
  // The row is found again by its label and photo: it may have moved while the preview was open.
  QPointer<InvestorFormScreen> self(this);
  const QString label = row.label;
  const QString key = *row.photo;
  // Gives -1 when the form is closed, the row is gone or its photo has changed meanwhile. A result
  // of 0 or more therefore also tells the callers that self is still valid.
  auto at = [self, label, key]() -> int {
    if (!self) return -1;
    for (int i = 0; i < self->rows_.size(); ++i)
      if (self->rows_[i].label == label && self->rows_[i].photo == key) return i;
    return -1;
  };
  std::function<void()> change = [self, at] {
    if (const int i = at(); i >= 0) spawn(self->pickRowPhoto(i), self, QStringLiteral("investor field photo"));
  };
  std::function<void()> remove = [self, at] {
    const int i = at();
    if (i < 0) return;
    self->rows_[i].photo.reset();
    self->rows_[i].photoBytes.clear();
    self->scheduleRender();
  };
  std::optional<QByteArray> bytes;
  // Only a photo picked in this form has bytes here. One that came from load() has just its key,
  // and the preview gets no bytes for it.
  if (!row.photoBytes.isEmpty()) bytes = row.photoBytes;
  spawn(showImagePreview(this, bytes, key, change, remove), this, QStringLiteral("investor field preview"));
}

// Asks first, then deletes the loaded investor; on a new form it does nothing. saving_ is set only
// after the "yes", and it keeps save() from starting and greys out the delete button if the form
// is drawn meanwhile.
QCoro::Task<> InvestorFormScreen::deleteInvestor() {
  QPointer<InvestorFormScreen> self(this);
  if (!container_ || !loaded_) co_return;
  const Strings& s = *container_->read(stringsProvider);
  const QString message = s[Txt::pastCalcsKeepName] + QStringLiteral("\n\n") +
                          keyedText(s, "invDeleteWarnLines",
                                    "His khata goes to Trash with him, and the money it moved in Cash & Bank goes back.");
  const bool yes = co_await confirmDialog(this, message, s[Txt::deleteInvestorQ], s[Txt::deleteAction]);
  if (!self || !yes || !self->container_) co_return;
  self->saving_ = true;
  ProviderContainer& c = *self->container_;
  const db::Investor investor = *self->loaded_;
  // Refused, the form stays as it was, with what was typed; the detail goes to the log.
  // Trashed since the form opened: the page says so, nothing was written.
  bool gone = false;
  const bool written = runUserWrite(
      self,
      [&] {
        // Caught inside the write, so runUserWrite doesn't meet it as a failure. That is why
        // success below needs both flags: written alone would also be true for an investor who was
        // already trashed.
        try {
          c.read(investorRepoProvider).deleteInvestor(investor, toolsActor());
        } catch (const RowGone&) {
          gone = true;
        }
      },
      QStringLiteral("delete investor"));
  if (gone && self) self->notFound_ = true;
  if (written && !gone) {
    requestSync(c, self);
    self->saved_ = true;
    showSnack(self, s[Txt::apDeleted]);
    AppRouter::instance().back();
  }
  // Checked once more because going back may already have closed the form.
  if (self) {
    self->saving_ = false;
    self->scheduleRender();
  }
}

// Registers the factory that builds the form for a route. An empty id argument opens a form for a
// new investor, any other id an edit. The factory returns the discard guard with the form inside
// it, not the form itself.
void registerInvestorFormScreen(ProviderContainer& container) {
  auto factory = [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
    const QString id = m.args.str(QStringLiteral("id"));
    auto* screen = new InvestorFormScreen(c, id.isEmpty() ? std::nullopt : std::optional<QString>(id), parent);
    const Strings& s = *c.read(stringsProvider);
    // The guard's question can come after the form is destroyed; the guarded pointer is then null
    // and the answer is "not dirty".
    QPointer<InvestorFormScreen> guarded = screen;
    auto* guard = new DiscardGuard(
        true, [guarded] { return guarded && guarded->dirty(); }, screen, s[Txt::discardQ], s[Txt::loseWhatEntered],
        s[Txt::discard], s[Txt::cancel], parent);
    guard->setObjectName(QStringLiteral("InvestorFormGuard"));
    return guard;
  };
  registerOwnerToolScreen(container, QStringLiteral("InvestorFormScreen"), factory);
}

}  // namespace qirvane
