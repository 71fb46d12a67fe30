// The product form's building: its sections, fields, pickers, photos row and buttons.
#include "features/products/variation_stage_section.h"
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
#include "features/common/kit/calc_kit.h"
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
#include "features/common/kit/tab_order.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/people/party_support.h"


namespace qirvane {

using namespace controls;

namespace {

// Both the side of the square button and the step from one button to the next.
constexpr int kInsideButton = 32;

// Keeps a box's trailing buttons at its end, the shown ones side by side, and the text
// clear of them; follows the box's size and the buttons being shown or hidden.
class InsideButtons : public QObject {
 public:
  // One keeper per box, remembered in a property of the box itself. Two keepers on one box would
  // each start from the end and lay their buttons on top of each other. The static cast relies on
  // that property never holding another kind of object.
  static InsideButtons* of(QLineEdit* edit) {
    if (auto* own = static_cast<InsideButtons*>(edit->property("qirvaneInsideButtons").value<QObject*>())) return own;
    auto* made = new InsideButtons(edit);
    edit->setProperty("qirvaneInsideButtons", QVariant::fromValue<QObject*>(made));
    return made;
  }
  // The button must be a child of the box, because place() moves it in the box's coordinates. The
  // one added last stands at the outer end, earlier ones further in.
  void add(QPushButton* b) {
    buttons_ << b;
    b->installEventFilter(this);
    place();
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    // The filter sits on the box and on each button, so a resize of the box and the hiding of a
    // button both end in place(). The ToParent events matter while the window is not on screen: a
    // child shown or hidden then gets no plain Show or Hide.
    switch (e->type()) {
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::ShowToParent:
      case QEvent::HideToParent:
      case QEvent::LayoutDirectionChange:
        place();
        break;
      default:
        break;
    }
    return QObject::eventFilter(o, e);
  }

 private:
  explicit InsideButtons(QLineEdit* edit) : QObject(edit), edit_(edit) { edit->installEventFilter(this); }
  void place() {
    const bool rtl = edit_->layoutDirection() == Qt::RightToLeft;
    int used = 0;
    // Goes from the last button inward, counting the width used. In a box 300 wide with two shown
    // buttons, the last lands at 300 - 4 - 32 = 264, the first at 300 - 4 - 64 = 232, and the text
    // margin becomes 68. Right to left, the same two land at 4 and 36 and the left margin takes
    // the 68.
    for (auto it = buttons_.crbegin(); it != buttons_.crend(); ++it) {
      QPushButton* b = *it;
      // isHidden() tells whether the button itself was hidden. isVisible() would be false for all
      // of them before the window shows, and none would be placed.
      if (b->isHidden()) continue;
      used += kInsideButton;
      const int x = rtl ? 4 + used - kInsideButton : edit_->width() - 4 - used;
      b->move(x, (edit_->height() - kInsideButton) / 2);
    }
    QMargins m = edit_->textMargins();
    if (rtl) m.setLeft(used ? used + 4 : 0);
    else m.setRight(used ? used + 4 : 0);
    // Runs on many events, so margins that already fit are left alone.
    if (m != edit_->textMargins()) edit_->setTextMargins(m);
  }
  QLineEdit* edit_;
  QList<QPushButton*> buttons_;
};

}  // namespace

// Builds the widgets once and files each section in sections_ under its key. The sections are not
// added to body_ here, so until that is done they are only children of the inner widget. The order
// of the blocks matters: later ones look up earlier boxes with sections_.value(), which gives null
// for a key not yet made, and the variations block reads the unit box.
void ProductFormScreen::buildUi() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  const ProductPageBar pageBar = productPageBar(this, QStringLiteral("productFormBack"));
  QWidget* bar = pageBar.bar;
  pageBar.back->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/arrow_back"), 22, sky().ink)));
  title_ = pageBar.title;
  // "Customize this page": the sections of this mode of the form, for this business.
  customizeBtn_ = new QPushButton(bar);
  customizeBtn_->setObjectName(QStringLiteral("productFormCustomize"));
  customizeBtn_->setProperty("qirvaneButton", QStringLiteral("text"));
  customizeBtn_->setFixedSize(40, 40);
  connect(customizeBtn_, &QPushButton::clicked, this, [this] {
    // The business may not be known yet; a tap then does nothing. The last argument tells the
    // customize page whether this is the form for a new product.
    if (container_ && biz_) spawn(openProductFormCustomize(this, *container_, *biz_, layout_, !isEdit()), this, QStringLiteral("form customize"));
  });
  pageBar.row->addWidget(customizeBtn_);
  root->addWidget(bar);

  lock_ = productLockView(this, root, QStringLiteral("productFormLockIcon"), QStringLiteral("productFormLocked"));
  wait_ = new TurningRing(this, 32);
  wait_->setObjectName(QStringLiteral("productFormWait"));
  root->addWidget(wait_, 1, Qt::AlignCenter);
  // Shares the free height with the form when shown, so only one of the two is meant to stand at a
  // time; it starts hidden.
  wait_->hide();

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // The content follows the width of the view, but only up to the 720 set below, so the fields do
  // not stretch across a wide window.
  scroll->setWidgetResizable(true);
  form_ = scroll;
  auto* inner = new QWidget(scroll);
  inner->setMaximumWidth(720);
  auto* il = new QVBoxLayout(inner);
  il->setContentsMargins(16, 8, 16, 16);
  il->setSpacing(12);
  // The sections' own layout, apart from the stretch added after it. Whatever goes into body_
  // later stays above that stretch, so a short form keeps to the top.
  body_ = new QVBoxLayout;
  body_->setSpacing(12);
  il->addLayout(body_);
  il->addStretch(1);
  scroll->setWidget(inner);
  root->addWidget(scroll, 1);
  // Save stands in a bar under the scrolled form, in the window however long the form grows.
  saveBtn_ = new QPushButton(this);
  saveBtn_->setObjectName(QStringLiteral("productFormSave"));
  saveBtn_->setProperty("qirvaneButton", QStringLiteral("filled"));
  saveBtn_->setMinimumHeight(56);
  connect(saveBtn_, &QPushButton::clicked, this, [this] { save(); });
  saveBar_ = calcBottomBar({saveBtn_}, this);
  root->addWidget(saveBar_);

  // A section's box (made on its first use) with a caption for the control `key`.
  const auto captioned = [&](const QString& section, const QString& key) {
    QWidget* box = sections_.value(section);
    if (!box) {
      box = new QWidget(inner);
      box->setObjectName(QStringLiteral("pfSection_") + section);
      auto* v = new QVBoxLayout(box);
      v->setContentsMargins(0, 0, 0, 0);
      v->setSpacing(6);
      sections_.insert(section, box);
    }
    // The caption is named after its control, so pfName's caption is cap_pfName and can be looked
    // up when its words are set.
    auto* cap = pfCaption(box);
    cap->setObjectName(QStringLiteral("cap_") + key);
    box->layout()->addWidget(cap);
    return box;
  };
  // Takes the member pointer by reference and fills it, so the call with name_ leaves name_
  // pointing at the new box. Both helpers capture locals of buildUi by reference and must not be
  // stored in a connection that outlives it.
  const auto field = [&](const QString& section, const QString& key, QLineEdit*& edit) {
    QWidget* box = captioned(section, key);
    edit = new QLineEdit(box);
    edit->setObjectName(key);
    edit->setMinimumHeight(44);
    box->layout()->addWidget(edit);
  };
  field(QStringLiteral("core"), QStringLiteral("pfName"), name_);
  capitaliseWords(name_);
  // Added before the rates row, so the error stands directly under the name box.
  nameErrorLabel_ = new QLabel(sections_.value(QStringLiteral("core")));
  nameErrorLabel_->setObjectName(QStringLiteral("pfNameError"));
  sections_.value(QStringLiteral("core"))->layout()->addWidget(nameErrorLabel_);
  // The rates share one row of the basics: the buying rate (for those who may see it)
  // on the left, the sale rate on the right, alone across the row otherwise.
  field(QStringLiteral("rateBuy"), QStringLiteral("pfBuyRate"), buyRate_);
  field(QStringLiteral("rateSale"), QStringLiteral("pfSaleRate"), saleRate_);
  {
    QWidget* core = sections_.value(QStringLiteral("core"));
    auto* rates = new QWidget(core);
    rates->setObjectName(QStringLiteral("pfRates"));
    auto* rl = new QHBoxLayout(rates);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(10);
    // take() removes the two boxes from sections_. They were made as sections only to get a box
    // with a caption; left in the map, they would count as sections of their own instead of as
    // part of the basics. The buying box is kept in a member so that it can be hidden alone.
    buyBox_ = sections_.take(QStringLiteral("rateBuy"));
    QWidget* saleBox = sections_.take(QStringLiteral("rateSale"));
    buyBox_->setParent(rates);
    saleBox->setParent(rates);
    // Equal stretch gives each rate half the row. A hidden widget takes no room in a layout, so
    // without the buying box the sale rate fills the row.
    rl->addWidget(buyBox_, 1);
    rl->addWidget(saleBox, 1);
    core->layout()->addWidget(rates);
  }
  field(QStringLiteral("unit"), QStringLiteral("pfUnit"), unit_);
  // Set before textChanged is connected below, so this first value schedules no render.
  unit_->setText(QStringLiteral("piece"));
  // The unit is picked from the unit sheet (which takes a unit of one's own too).
  unit_->setReadOnly(true);
  new PickerTap(unit_, [this] { spawn(pickUnit(), this, QStringLiteral("form unit")); });
  // The rates' labels name the unit.
  connect(unit_, &QLineEdit::textChanged, this, [this] { scheduleRender(); });
  {
    // The arrow at the end does the same as a tap on the box.
    QAction* pickUnitAction =
        unit_->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("round/expand_more"), 20, sky().muted)), QLineEdit::TrailingPosition);
    pickUnitAction->setObjectName(QStringLiteral("pfPickUnit"));
    connect(pickUnitAction, &QAction::triggered, this, [this] { spawn(pickUnit(), this, QStringLiteral("form unit")); });
  }
  field(QStringLiteral("stock"), QStringLiteral("pfAlert"), alert_);
  // The headings of the basics and the stock.
  for (const char* id : {"core", "stock"}) {
    QWidget* box = sections_.value(QString::fromLatin1(id));
    auto* head = pfCaption(box);
    head->setObjectName(QStringLiteral("pfHead_") + QString::fromLatin1(id));
    // Placed at index 0, above the caption and field already there. The basics then read: heading,
    // name caption, name box, name error, rates. The cast holds because captioned() gave the box a
    // QVBoxLayout.
    static_cast<QVBoxLayout*>(box->layout())->insertWidget(0, head);
  }
  field(QStringLiteral("barcode"), QStringLiteral("pfBarcode"), barcode_);
  {
    // The description: two to five lines that grow with the text, Enter for a new line.
    QWidget* box = captioned(QStringLiteral("description"), QStringLiteral("pfDescription"));
    // Not a QLineEdit, so it cannot go through field() and is added to the captioned box by hand.
    description_ = new ProductNoteBox(box);
    description_->setObjectName(QStringLiteral("pfDescription"));
    box->layout()->addWidget(description_);
  }
  field(QStringLiteral("itemCode"), QStringLiteral("pfProductNo"), productNo_);
  // The code and barcode actions: icon buttons at the end inside their box.
  const auto buttonInside = [](QLineEdit* edit, const QString& key, const QString& icon) {
    // A child of the edit, as InsideButtons needs. It sets its own cursor because a child without
    // one takes its parent's, here the text cursor of the box.
    auto* b = new QPushButton(edit);
    b->setObjectName(key);
    b->setProperty("qirvaneButton", QStringLiteral("text"));
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(kInsideButton, kInsideButton);
    b->setIconSize(QSize(20, 20));
    b->setIcon(QIcon(IconRegistry::pixmap(icon, 20, sky().accent)));
    InsideButtons::of(edit)->add(b);
    return b;
  };
  // Each box leads with the icon of what it holds.
  for (const auto& [edit, icon] : {std::pair<QLineEdit*, const char*>{name_, "outlined/inventory_2"},
                                   {buyRate_, "outlined/shopping_bag"},
                                   {saleRate_, "outlined/payments"},
                                   {unit_, "outlined/ruler"},
                                   {productNo_, "round/tag"},
                                   {barcode_, "round/qr_code_2"},
                                   {alert_, "round/notifications"}}) {
    // Unlike the trailing buttons, these are line edit actions, for which Qt keeps the room
    // itself. All seven share one object name, so a search for pfIcon has to start from the box in
    // question.
    QAction* mark = edit->addAction(QIcon(IconRegistry::pixmap(QString::fromLatin1(icon), 20, sky().accent)), QLineEdit::LeadingPosition);
    mark->setObjectName(QStringLiteral("pfIcon"));
  }
  makeNoBtn_ = buttonInside(productNo_, QStringLiteral("pfMakeNo"), QStringLiteral("outlined/auto_awesome"));
  connect(makeNoBtn_, &QPushButton::clicked, this, [this] { makeProductNo(); });
  // Scan is added before make, so make stands at the outer end of the box and scan just inside it.
  // Hiding one lets the other close up, since each change runs place() again.
  scanBtn_ = buttonInside(barcode_, QStringLiteral("pfScan"), QStringLiteral("round/qr_code_scanner"));
  connect(scanBtn_, &QPushButton::clicked, this, [this] { spawn(scanBarcode(), this, QStringLiteral("scan barcode")); });
  makeBarcodeBtn_ = buttonInside(barcode_, QStringLiteral("pfMakeBarcode"), QStringLiteral("outlined/auto_awesome"));
  connect(makeBarcodeBtn_, &QPushButton::clicked, this, [this] { makeBarcode(); });

  {
    QWidget* box = captioned(QStringLiteral("folder"), QStringLiteral("pfFolder"));
    folderBtn_ = new QPushButton(box);
    folderBtn_->setObjectName(QStringLiteral("pfFolder"));
    folderBtn_->setProperty("qirvaneButton", QStringLiteral("outlined"));
    folderBtn_->setMinimumHeight(44);
    folderBtn_->setIconSize(QSize(20, 20));
    alignButtonTextLeft(folderBtn_, 12);
    connect(folderBtn_, &QPushButton::clicked, this, [this] { spawn(pickFolder(), this, QStringLiteral("form folder")); });
    box->layout()->addWidget(folderBtn_);
  }

  auto* photosBox = new QWidget(inner);
  photosBox->setObjectName(QStringLiteral("pfSection_photos"));
  auto* pl = new QVBoxLayout(photosBox);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->setSpacing(6);
  auto* photosHead = pfCaption(photosBox);
  photosHead->setObjectName(QStringLiteral("cap_pfPhotos"));
  pl->addWidget(photosHead);
  // The thumbnails and the add tile (or the empty box with its hint); dropped image
  // files and pasted images land in the photos too.
  auto* area = new QWidget;
  area->setObjectName(QStringLiteral("pfPhotosArea"));
  auto* al = new QVBoxLayout(area);
  // Clear of the paste button at the top end, the same at the start so the row stays centred.
  const int pasteRoom = DropAndPasteImageStyle{}.pasteButtonSize + 2 * DropAndPasteImageStyle{}.pasteInset;
  al->setContentsMargins(pasteRoom, 0, pasteRoom, 0);
  al->setSpacing(8);
  photoRow_ = new PhotoFlow(area, 10);
  photoRow_->setObjectName(QStringLiteral("pfPhotoRow"));
  al->addWidget(photoRow_);
  photosHint_ = new QLabel(area);
  photosHint_->setObjectName(QStringLiteral("pfPhotosHint"));
  photosHint_->setFont(fontPx(12));
  photosHint_->setWordWrap(true);
  photosHint_->setAlignment(Qt::AlignHCenter);
  al->addWidget(photosHint_);
  // The callback below is kept by the drop area and is not a connection that Qt cuts when the form
  // goes, so it tests this pointer before using the form.
  QPointer<ProductFormScreen> me(this);
  auto* drop = new PhotoDropArea(
      area,
      [me](const QList<QByteArray>& images) {
        if (me) spawn(me->addImageBytes(images), me, QStringLiteral("photo drop"));
      },
      nullptr, photosBox);
  drop->setObjectName(QStringLiteral("pfPhotosDrop"));
  photosDrop_ = drop;
  pl->addWidget(drop);
  // Filed under the same kind of key as the captioned sections, so the photos can be ordered and
  // hidden like them.
  sections_.insert(QStringLiteral("photos"), photosBox);
  // A child of the photo row, so the add tile can stand among the thumbnails.
  addPhotoBtn_ = new QPushButton(photoRow_);
  addPhotoBtn_->setObjectName(QStringLiteral("pfAddPhoto"));
  addPhotoBtn_->setProperty("qirvaneButton", QStringLiteral("outlined"));
  addPhotoBtn_->setFixedSize(72, 72);
  addPhotoBtn_->setIconSize(QSize(24, 24));
  connect(addPhotoBtn_, &QPushButton::clicked, this, [this] { spawn(pickPhotos(), this, QStringLiteral("add photo")); });
  // The empty box's plus badge at its bottom right.
  addPhotoBadge_ = new QLabel(addPhotoBtn_);
  addPhotoBadge_->setObjectName(QStringLiteral("pfAddPhotoBadge"));
  addPhotoBadge_->setFixedSize(24, 24);
  addPhotoBadge_->setAlignment(Qt::AlignCenter);
  // Lets a tap on the badge fall through to the button under it. Without this the corner of the
  // tile would not react.
  addPhotoBadge_->setAttribute(Qt::WA_TransparentForMouseEvents);

  auto* moreBox = new QWidget(inner);
  moreBox->setObjectName(QStringLiteral("pfSection_moreInfo"));
  auto* ml = new QVBoxLayout(moreBox);
  ml->setContentsMargins(0, 0, 0, 0);
  ml->setSpacing(8);
  auto* moreHead = pfCaption(moreBox);
  moreHead->setObjectName(QStringLiteral("cap_pfMore"));
  ml->addWidget(moreHead);
  // Holds the extra fields' rows apart from the add button, so rows put in here stay above the
  // button however many there are. It starts empty.
  extrasBox_ = new QWidget(moreBox);
  auto* el = new QVBoxLayout(extrasBox_);
  el->setContentsMargins(0, 0, 0, 0);
  el->setSpacing(8);
  ml->addWidget(extrasBox_);
  addFieldBtn_ = new QPushButton(moreBox);
  addFieldBtn_->setObjectName(QStringLiteral("pfAddField"));
  addFieldBtn_->setCursor(Qt::PointingHandCursor);
  addFieldBtn_->setMinimumHeight(44);
  connect(addFieldBtn_, &QPushButton::clicked, this, [this] { spawn(promptAddField(), this, QStringLiteral("add field")); });
  ml->addWidget(addFieldBtn_);
  sections_.insert(QStringLiteral("moreInfo"), moreBox);

  // Variations come from their own area; without it the section shows nothing.
  if (container_ && db()) {
    const ProductHooks hooks = container_->read(productHooksProvider);
    const auto business = container_->read(activeBusinessIdProvider).value();
    // Three things can leave the section out: no hook, no business yet, or an empty id. The hook
    // may also return null, which is tested before the widget is filed.
    if (hooks.variationsSection && business && !business->isEmpty()) {
      variations_ = hooks.variationsSection(inner, *business, args_.id);
      if (variations_) {
        variations_->setObjectName(QStringLiteral("pfSection_variations"));
        sections_.insert(QStringLiteral("variations"), variations_);
        auto followUnit = [this] {
          // The hook can hand back a widget of another class. The cast then gives null and the
          // unit is simply not passed on.
          if (auto* v = qobject_cast<ProductVariationsSection*>(variations_)) v->setUnit(unit_->text());
        };
        connect(unit_, &QLineEdit::textChanged, this, followUnit);
        // The unit was already set to "piece" before this connection existed, so the section is
        // told once by hand and starts with the right unit.
        followUnit();
      }
    }
  }
  // The hints only choose the on-screen keyboard and refuse nothing. What may be typed is limited
  // by the caps below.
  saleRate_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  buyRate_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  alert_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  // Digits and one point only, as a number pad types them: what is saved is what shows.
  capMoneyInput(saleRate_);
  capMoneyInput(buyRate_);
  // A line edit does not take over its validator, so the box is given as parent to have it deleted
  // along with the box.
  alert_->setValidator(new DecimalCapFormatter(DecimalCapFormatter::kMoneyDigits, 3, alert_));
  auto* showcaseBox = new QWidget(inner);
  showcaseBox->setObjectName(QStringLiteral("pfSection_showcase"));
  auto* sl = new QVBoxLayout(showcaseBox);
  sl->setContentsMargins(0, 0, 0, 0);
  {
    auto* head = pfCaption(showcaseBox);
    head->setObjectName(QStringLiteral("pfHead_showcase"));
    sl->addWidget(head);
  }
  // The switch tile: the storefront mark, the title over its line, the switch.
  auto* tile = new QWidget(showcaseBox);
  tile->setObjectName(QStringLiteral("pfShowcaseTile"));
  auto* tl = new QHBoxLayout(tile);
  tl->setContentsMargins(12, 8, 12, 8);
  tl->setSpacing(12);
  showcaseMark_ = new QLabel(tile);
  tl->addWidget(showcaseMark_);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  showcaseTitle_ = new QLabel(tile);
  showcaseTitle_->setObjectName(QStringLiteral("pfShowcaseTitle"));
  showcaseTitle_->setFont(fontPx(14, 700));
  showcaseSub_ = new QLabel(tile);
  showcaseSub_->setObjectName(QStringLiteral("pfShowcaseSub"));
  showcaseSub_->setFont(fontPx(12));
  showcaseSub_->setWordWrap(true);
  texts->addWidget(showcaseTitle_);
  texts->addWidget(showcaseSub_);
  // The texts take all the spare width, which keeps the switch at the end of the tile and lets the
  // second line wrap.
  tl->addLayout(texts, 1);
  showcaseBox_ = new ProductSwitch({}, tile);
  showcaseBox_->setObjectName(QStringLiteral("pfShowcaseSwitch"));
  // toggled also fires when the switch is set from code, so showcase_ follows either way. Setting
  // the value it already has sends nothing.
  connect(showcaseBox_, &QCheckBox::toggled, this, [this](bool on) { showcase_ = on; });
  tl->addWidget(showcaseBox_);
  sl->addWidget(tile);
  sections_.insert(QStringLiteral("showcase"), showcaseBox);
  // textEdited comes from typing only, so filling the name from code leaves the error standing. A
  // render is scheduled just when there was an error to clear, not at each key.
  connect(name_, &QLineEdit::textEdited, this, [this] {
    if (!nameError_.isEmpty()) {
      nameError_.clear();
      scheduleRender();
    }
  });
  // Tab walks the sections as they stand, not in the order their fields were made.
  keepTabOrderAsLaidOut(this);
}

}  // namespace qirvane
