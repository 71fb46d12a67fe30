// The product form's rendering: the more-info fields and the whole form.
#include "features/products/product_form_screen.h"

#include "features/products/product_form_parts.h"
#include "features/common/stock/product_board_logic.h"
#include "core/nav/page_in_focus.h"

#include <cmath>

#include <QAction>

#include "features/products/unit_sheet.h"
#include "features/products/product_note_box.h"
#include "features/common/kit/product_page_aids.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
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
#include "core/repos/party_repo.h"
#include "core/repos/variant_repo.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/khata_phone.h"
#include "core/util/async.h"
#include "core/util/log.h"
#include "features/common/kit/button_text_align.h"
#include "features/common/kit/form_aids.h"
#include "features/common/stock/product_folder_icons.h"
#include "features/common/stock/product_folder_providers.h"
#include "features/common/stock/product_hooks.h"
#include "features/common/stock/product_detail_logic.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/account/control_seams.h"
#include "features/common/kit/drop_paste_image.h"
#include "features/common/kit/image_picking.h"
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <qcoro/qcorosignal.h>
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/text/decimal_cap_formatter.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/people/party_support.h"


namespace qirvane {

using namespace controls;

// Builds one row for each entry of extras_ and keeps extraEdits_ in step with it index by index,
// which syncExtraValues() and removeExtra() rely on. A rebuild throws the boxes away together with
// cursor and focus, so it is skipped while the fields still match the signature of the last build.
void ProductFormScreen::renderExtras() {
  QString sig;
  // Holds what a row is built from: label, type, definition id and, for a photo, its value. A
  // typed value is left out on purpose, so typing in a text or number field causes no rebuild. A
  // field "Size" of type text without a definition id gives "Size|text||" and a line end.
  for (const ProdExtra& f : extras_)
    sig += f.label + u'|' + f.type + u'|' + f.defId.value_or(QString()) + u'|' + (f.isPhoto() ? f.value : QString()) + u'\n';
  if (sig == extrasSig_ && extraEdits_.size() == extras_.size()) return;
  // Text typed since the last sync is only in the boxes. It goes into extras_ before they are
  // dropped, because the new boxes are filled from f.value.
  syncExtraValues();
  extrasSig_ = sig;
  auto* l = extrasBox_->layout();
  // takeAt() hands over the layout item but not its widget, so both are released here.
  // deleteLater() keeps the row until control is back in the event loop, so a row whose button is
  // still delivering its click is not destroyed in the middle of it.
  while (QLayoutItem* item = l->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  extraEdits_.clear();
  for (int i = 0; i < extras_.size(); ++i) {
    const ProdExtra& f = extras_[i];
    if (f.isPhoto()) {
      // A photo has no text box, but the null entry keeps the positions equal: text, photo, number
      // gives box, null, box. Without it the number's box would be read into the photo field.
      extraEdits_ << nullptr;
      l->addWidget(photoExtraRow(i));
      continue;
    }
    auto* row = new QWidget(extrasBox_);
    auto* v = new QVBoxLayout(row);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto* head = new QHBoxLayout;
    auto* cap = pfCaption(row);
    cap->setText(f.label);
    head->addWidget(cap, 1);
    auto* remove = new QPushButton(row);
    remove->setObjectName(QStringLiteral("pfExtraRemove_") + QString::number(i));
    remove->setProperty("qirvaneButton", QStringLiteral("text"));
    remove->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18, sky().muted)));
    remove->setFixedSize(32, 32);
    // The position is fixed when the row is built. removeExtra() turns it into the field's uid
    // before it waits for any answer.
    connect(remove, &QPushButton::clicked, this, [this, i] { spawn(removeExtra(i), this, QStringLiteral("remove field")); });
    head->addWidget(remove);
    v->addLayout(head);
    if (f.type == u"text") {
      // A text field takes two to five lines, as the description does.
      auto* note = new ProductNoteBox(row);
      note->setObjectName(QStringLiteral("pfExtra_") + QString::number(i));
      note->setText(f.value);
      note->setLeadingIcon(IconRegistry::pixmap(QStringLiteral("outlined/label"), 16, sky().accent, devicePixelRatioF()));
      v->addWidget(note);
      // The list mixes note boxes and line edits; extraNote() and extraField() tell them apart by
      // cast, and pfBoxText() reads either.
      extraEdits_ << note;
    } else {
      auto* edit = new QLineEdit(row);
      edit->setObjectName(QStringLiteral("pfExtra_") + QString::number(i));
      edit->setMinimumHeight(44);
      edit->setText(f.value);
      edit->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/label"), 20, sky().accent)), QLineEdit::LeadingPosition)
          ->setObjectName(QStringLiteral("pfIcon"));
      // This only guides on-screen keyboards. It checks nothing, so the value of a number field is
      // still free text.
      if (f.type == u"number") edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
      v->addWidget(edit);
      extraEdits_ << edit;
    }
    l->addWidget(row);
  }
}

// Brings wording, icons, colours, rights and section order in line with the current state. It does
// not write into the main input boxes, so it can run again after a change of language, right,
// layout or folder list without losing what was typed.
void ProductFormScreen::render() {
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  title_->setContent(labelContent(isEdit() ? s[Txt::editProduct] : s[Txt::addProduct], fontPx(19, 800), t.ink));
  const bool allowed = perm(isEdit() ? QStringLiteral("edit_product") : QStringLiteral("add_product"));
  if (!allowed)
    lock_.show(s[Txt::noAccessToThis]);
  else
    lock_.hide();
  // An edit whose product is not read waits with a turning ring in the middle.
  wait_->setColor(t.accent);
  wait_->setVisible(allowed && !loaded_);
  form_->setVisible(allowed && loaded_);
  saveBar_->setVisible(allowed && loaded_);
  // A locked or unread form needs none of the rest. The run that follows a successful load fills
  // the captions in.
  if (!allowed || !loaded_) return;

  // The captions are found by object name and used without a null check, here and further down.
  // Each name must match a label that exists in the form, so a name changed where the label is
  // made has to be changed here too.
  findChild<QLabel*>(QStringLiteral("cap_pfName"))->setText(s[Txt::productName]);
  {
    // With the unit section on, the rates say what they are per: Sale rate (per kg).
    const QString unitWord = unit_->text().trimmed().isEmpty() ? QStringLiteral("piece") : unit_->text().trimmed();
    // An empty unit box counts as "piece", giving " (per piece)". With the unit section off the
    // addition is empty and the caption is the bare rate name.
    const QString per = sectionOn(QStringLiteral("unit")) ? QStringLiteral(" (per ") + unitWord + QLatin1Char(')') : QString();
    // The empty fallback makes an absent text recognisable, so the general word for price can take
    // its place.
    const QString sale = pfText("saleRate", "");
    findChild<QLabel*>(QStringLiteral("cap_pfSaleRate"))->setText((sale.isEmpty() ? s[Txt::price] : sale) + per);
    findChild<QLabel*>(QStringLiteral("cap_pfBuyRate"))->setText(pfText("buyRateDefault", "Buy rate") + per);
    buyBox_->setVisible(perm(QStringLiteral("view_buy_rate")));
    // The currency after the typed amount.
    for (QLineEdit* rate : {saleRate_, buyRate_}) {
      // The label is made on the first run and found again by name afterwards; creating it each
      // time would stack a new one in the field with every render.
      auto* suffix = rate->findChild<QLabel*>(QStringLiteral("pfCurrency"));
      if (!suffix) {
        auto* row = new QHBoxLayout(rate);
        row->setContentsMargins(0, 0, 12, 0);
        row->addStretch(1);
        suffix = new QLabel(rate);
        suffix->setObjectName(QStringLiteral("pfCurrency"));
        suffix->setFont(fontPx(13, 600));
        row->addWidget(suffix);
      }
      suffix->setText(currency_);
      QPalette cp = suffix->palette();
      cp.setColor(QPalette::WindowText, sky().muted);
      suffix->setPalette(cp);
      // Keeps typed digits from running under the currency. A label 28 pixels wide with its 12
      // pixel margin at the right edge reserves 40 pixels.
      rate->setTextMargins(0, 0, suffix->sizeHint().width() + 12, 0);
    }
  }
  findChild<QLabel*>(QStringLiteral("pfHead_core"))->setText(pfText("formBasics", "Basics"));
  findChild<QLabel*>(QStringLiteral("pfHead_stock"))->setText(pfText("formStock", "Stock"));
  findChild<QLabel*>(QStringLiteral("pfHead_showcase"))->setText(pfText("formShowcaseCard", "Showcase"));
  for (const char* id : {"pfHead_core", "pfHead_stock", "pfHead_showcase"}) {
    auto* head = findChild<QLabel*>(QString::fromLatin1(id));
    QPalette hp = head->palette();
    hp.setColor(QPalette::WindowText, sky().muted);
    head->setPalette(hp);
    head->setContentsMargins(0, 6, 0, 0);
  }
  findChild<QLabel*>(QStringLiteral("cap_pfUnit"))->setText(pfText("unitTile", "Unit"));
  unit_->setPlaceholderText(s[Txt::piece]);
  findChild<QLabel*>(QStringLiteral("cap_pfAlert"))->setText(pfText("stockAlertAt", "Stock alert at"));
  findChild<QLabel*>(QStringLiteral("cap_pfDescription"))->setText(s[Txt::description]);
  description_->setPlaceholderText(s[Txt::addNote]);
  description_->setLeadingIcon(IconRegistry::pixmap(QStringLiteral("outlined/description"), 16, t.accent, devicePixelRatioF()));
  findChild<QLabel*>(QStringLiteral("cap_pfProductNo"))->setText(pfText("itemCode", "Unique item code"));
  findChild<QLabel*>(QStringLiteral("cap_pfFolder"))->setText(pfText("formFolderKeep", "Keep in folder"));
  {
    const auto folders = formFolders();
    // Points into the local list, so that list has to outlive every use of the pointer. It stays
    // null when no folder is chosen or the chosen one is not in the list, and the plain folder
    // icon is drawn then.
    const db::ProductFolder* current = nullptr;
    for (const auto& f : folders)
      if (folderId_ && f.id() == *folderId_) current = &f;
    const QPixmap icon = current ? IconRegistry::pixmap(folderIconOf(current->icon()), 20, folderLook(sky(), *current).first, devicePixelRatioF())
                                 : IconRegistry::pixmap(QStringLiteral("outlined/folder"), 20, sky().accent, devicePixelRatioF());
    folderBtn_->setIcon(QIcon(icon));
    folderBtn_->setText(folderBoxText());
    folderBtn_->setEnabled(biz_.has_value());
  }
  {
    const QString barcode = pfText("barcodeOptional", "");
    findChild<QLabel*>(QStringLiteral("cap_pfBarcode"))->setText(barcode.isEmpty() ? QStringLiteral("Barcode") : barcode);
  }
  findChild<QLabel*>(QStringLiteral("cap_pfMore"))->setText(pfText("formMore", "More info"));
  makeNoBtn_->setToolTip(pfText("pnoGenerate", "Make a number"));
  // Without a container the hooks are all empty, and both barcode buttons stay hidden.
  const ProductHooks hooks = container_ ? container_->read(productHooksProvider) : ProductHooks{};
  // Scanning and making codes belong to the scanning area: hidden until it is there.
  scanBtn_->setVisible(bool(hooks.scanBarcode));
  scanBtn_->setToolTip(s[Txt::scanBarcode]);
  makeBarcodeBtn_->setVisible(bool(hooks.generateUniqueEan13) && biz_.has_value());
  makeBarcodeBtn_->setToolTip(pfText("bcGenerate", "Make a barcode"));
  // The add-field box: a dashed outline in the border colour round a plus and "Add field".
  addFieldBtn_->setText(s[Txt::addField]);
  addFieldBtn_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add"), 20, t.accent)));
  // Setting a style sheet makes Qt work out the widget's style again, so it is set only when the
  // theme colours have really changed the text.
  if (const QString look = QStringLiteral("QPushButton#pfAddField{border:1px dashed %1;border-radius:12px;background:transparent;"
                                          "color:%2;font-weight:600;padding:0 12px;}")
                               .arg(t.line.name(), t.accent.name());
      addFieldBtn_->styleSheet() != look)
    addFieldBtn_->setStyleSheet(look);
  renderExtras();
  findChild<QLabel*>(QStringLiteral("cap_pfPhotos"))->setText(pfText("formPhotos", "Photos"));
  // No heading over the photos when they lead the form.
  QString firstOn = layout_.isEmpty() ? QString() : layout_.first().id;
  for (const LayoutEntry& e : layout_)
    if (e.on) {
      firstOn = e.id;
      break;
    }
  findChild<QLabel*>(QStringLiteral("cap_pfPhotos"))->setVisible(firstOn != u"photos");
  photosHint_->setText(pfText("photosAddHint", "Add photos — you can add more than one"));
  {
    QPalette hp = photosHint_->palette();
    hp.setColor(QPalette::WindowText, sky().muted);
    photosHint_->setPalette(hp);
  }
  renderPhotos();
  showcaseTitle_->setText(s[Txt::prShowToCustomers]);
  showcaseSub_->setText(s[Txt::customersCanSeeProduct]);
  {
    QPalette sp = showcaseSub_->palette();
    sp.setColor(QPalette::WindowText, sky().muted);
    showcaseSub_->setPalette(sp);
    showcaseMark_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/storefront"), 22, sky().accent, devicePixelRatioF()));
  }
  customizeBtn_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/tune"), 22, sky().ink)));
  customizeBtn_->setToolTip(pfText("formCustomize", "Customize this page"));
  customizeBtn_->setEnabled(biz_.has_value());
  nameErrorLabel_->setText(nameError_);
  // The message is set by save() when the name is blank and goes away once a later save finds a
  // name.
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
    // A new product has no stock section; "kharid" and the other empty ids draw nothing.
    if (e.id == u"stock" && !isEdit()) continue;
    // A new product's variations are offered only to those who may edit products.
    if (e.id == u"variations" && !isEdit() && !perm(QStringLiteral("edit_product"))) continue;
    // An id in the layout that has no widget gives null from value() and is passed over like a
    // section that is switched off.
    if (!w || !e.on) continue;
    body_->addWidget(w);
    w->show();
  }
  saveBtn_->setText(isEdit() ? s[Txt::save] : s[Txt::addProduct]);
  // Follows saving_, so each way out of save() that leaves the form open has to clear the flag and
  // ask for a render.
  saveBtn_->setEnabled(!saving_);
  // Sections shown, hidden or grown above: lay the column out now, so no box is
  // squeezed to its old height until the next resize.
  if (auto* area = qobject_cast<QScrollArea*>(form_); area && area->widget() && area->widget()->layout()) {
    for (QWidget* w : std::as_const(sections_))
      if (w->layout()) w->layout()->activate();
    area->widget()->layout()->activate();
    area->widget()->adjustSize();
  }
}

}  // namespace qirvane
