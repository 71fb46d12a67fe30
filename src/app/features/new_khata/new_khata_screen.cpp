/*
 * Builds the form that opens a new khata or changes a stored one, and keeps its widgets in step
 * with the state behind them. The constructor lays the widgets out once, then fills them from the
 * stored khata, or from the route, the number series and a kept draft. After that an action
 * changes members such as the customer, the kind, the lines, the dates or the plan and calls
 * scheduleRender(), and render() works out texts, visibility and locks again from those members,
 * the member's rights and the theme. Pickers and saving run as coroutines that test a QPointer
 * after a wait, because the page may have been closed meanwhile. The page is registered inside a
 * guard that asks dirty() whether something would be lost.
 */
#include "core/account/resume_session.h"
#include "core/text/decimal_cap_formatter.h"
#include "features/new_khata/new_khata_screen.h"
#include "features/new_khata/nk_action_row.h"
#include "features/new_khata/nk_input_box.h"
#include "features/common/stock/save_to_products.h"
#include "core/auth/permission_providers.h"

#include <memory>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QGraphicsDropShadowEffect>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/installment_queries.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/khata_phone.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/format/money_format.h"
#include "core/khata/khata_lines_load.h"
#include "core/khata/khata_opening.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/khata_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/theme/icons.h"
#include "features/common/kit/turning_spinner.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "features/common/kit/widget_tint.h"
#include "core/sync/request_sync.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/date_pick.h"
#include "features/common/kit/form_aids.h"
#include "features/common/comms/reply_thread_page.h"
#include "features/common/stock/item_pick_doors.h"
#include "features/common/stock/item_scan_hook.h"
#include "features/common/people/party_picker.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/tab_order.h"
#include "features/common/money/payment_split_card.h"
#include "features/common/money/wallet_controls.h"
#include "features/new_khata/installment_planner_screen.h"
#include "features/common/khata/nk_support.h"
#include "features/common/khata/nk_texts.h"
#include "features/new_khata/planner_form.h"
#include "features/new_khata/new_khata_screen_logic.h"
#include "features/common/khata/back_mark.h"
#include "features/common/kit/user_write.h"
#include "core/nav/page_in_focus.h"

namespace qirvane {

using namespace khata;

// The dashed add-field button of the extra fields (khata_extra_fields.cpp).
QPushButton* newKhataAddFieldButton(QWidget* parent);

namespace {

// Returned without text or colour: render() sets both, so they follow a change of language or
// theme.
QLabel* sectionLabel(QWidget* parent) {
  auto* l = new QLabel(parent);
  QFont f = l->font();
  f.setPixelSize(12);
  f.setBold(true);
  l->setFont(f);
  return l;
}

// The customer row: the avatar (or a person mark), the name or "Select customer" in the
// muted colour, "Tap to choose or add" below it, and a chevron unless the row is fixed.
// Its text stays the button's own (read out, and searched by the road tests) while the
// row's own labels paint it.
class KhataCustomerRowButton : public QPushButton {
 public:
  explicit KhataCustomerRowButton(QWidget* parent) : QPushButton(parent) {
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(12, 6, 12, 6);
    h->setSpacing(10);
    avatarBox_ = new QWidget(this);
    // The avatar, the labels and the chevron let the mouse through, so a press anywhere on the row
    // lands on the button itself and not on one of its children.
    avatarBox_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* a = new QHBoxLayout(avatarBox_);
    a->setContentsMargins(0, 0, 0, 0);
    h->addWidget(avatarBox_);
    auto* text = new QVBoxLayout;
    text->setSpacing(0);
    name_ = new QLabel(this);
    name_->setObjectName(QStringLiteral("khCustomerName"));
    hint_ = new QLabel(this);
    hint_->setObjectName(QStringLiteral("khCustomerHint"));
    QFont small = hint_->font();
    small.setPixelSize(12);
    hint_->setFont(small);
    for (QLabel* l : {name_, hint_}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    text->addWidget(name_);
    text->addWidget(hint_);
    h->addLayout(text, 1);
    chevron_ = new QLabel(this);
    chevron_->setObjectName(QStringLiteral("khCustomerChevron"));
    chevron_->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(chevron_);
  }

  // Runs at each render(), so it must cope with being called again for the same party: texts and
  // colours are simply set once more, and the avatar is made anew just when its key changes.
  void showParty(const std::optional<db::Party>& party, const Strings& s, bool fixed, bool gone) {
    const QString hint = gone ? s[Txt::deletedFindInTrash] : s[Txt::tapToChooseOrAdd];
    setText((party ? party->name() : s[Txt::selectCustomer]) + QStringLiteral("\n") + hint);
    const QString key = party ? party->id() + QLatin1Char('|') + party->photoUrl().value_or(QString()) : QString();
    // Without a party the key is empty, the same as the key of a fresh row. The count test is what
    // gets the person mark made the first time; comparing keys alone would leave the place bare.
    if (key != avatarKey_ || !avatarBox_->layout()->count()) {
      avatarKey_ = key;
      // takeAt() hands the item over to the caller, and an item does not own its widget, so both
      // are deleted here.
      while (QLayoutItem* item = avatarBox_->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
      }
      QWidget* avatar = nullptr;
      if (party) {
        avatar = new AvatarCircle(party->name(), 18, party->photoUrl(), avatarBox_);
      } else {
        auto* mark = new QLabel(avatarBox_);
        mark->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/person_outline"), 28, sky().muted, devicePixelRatioF()));
        avatar = mark;
      }
      avatar->setObjectName(QStringLiteral("khCustomerAvatar"));
      avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
      avatarBox_->layout()->addWidget(avatar);
    }
    name_->setText(party ? party->name() : s[Txt::selectCustomer]);
    QFont f = name_->font();
    // Bold and ink colour mark a chosen customer; the prompt stands in normal weight and muted.
    f.setBold(bool(party));
    name_->setFont(f);
    tint(name_, QPalette::WindowText, party ? sky().ink : sky().muted);
    hint_->setText(hint);
    tint(hint_, QPalette::WindowText, gone ? sky().bad : sky().muted);
    chevron_->setPixmap(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 22, sky().muted, devicePixelRatioF()));
    chevron_->setVisible(!fixed);
  }

  // The button's own hint would be reckoned from its two-line text, which is not painted. The hint
  // comes from the labels' layout instead, with a height of at least 56.
  QSize sizeHint() const override { return layout()->sizeHint().expandedTo(QSize(0, 56)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter p(this);
    QStyleOptionButton o;
    initStyleOption(&o);
    // Only the button's frame and background are drawn by the style. With the text left in, it
    // would be painted a second time beneath the labels.
    o.text.clear();
    p.drawControl(QStyle::CE_PushButton, o);
  }

 private:
  QWidget* avatarBox_;
  QLabel* name_;
  QLabel* hint_;
  QLabel* chevron_;
  QString avatarKey_;
};

// The locked items as rounded chips, each at most 240 wide with an ellipsis.
void setKhataItemChips(ChipFlow* flow, const QStringList& texts) {
  // The full texts are kept in a property because the label itself may hold a shortened one. An
  // unchanged list returns here, so repeated renders don't rebuild the chips.
  QStringList shown;
  for (QWidget* w : flow->items()) shown << w->property("fullText").toString();
  if (shown == texts) return;
  flow->clear();
  for (int i = 0; i < texts.size(); ++i) {
    auto* chip = new QLabel(flow);
    chip->setObjectName(QStringLiteral("khItemChip%1").arg(i));
    chip->setProperty("fullText", texts[i]);
    chip->setToolTip(texts[i]);
    chip->setMaximumWidth(240);
    chip->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 12px; padding: 4px 10px; background: %2; }")
                            .arg(sky().line.name(), sky().fill.name()));
    // The text gets 216 of the 240 pixels: the padding takes 10 and the border 1 on either side,
    // 22 together, which leaves 2 to spare.
    chip->setText(chip->fontMetrics().elidedText(texts[i], Qt::ElideRight, 240 - 24));
    flow->add(chip);
  }
}

QLineEdit* edit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  return e;
}

}  // namespace

// The order matters: widgets first, then the values, then the lines, then the baseline of an edit,
// and the listeners after that. Captions are mostly left to the render() scheduled at the end.
NewKhataScreen::NewKhataScreen(ProviderContainer& container, Args args, QWidget* parent)
    : Screen(parent), container_(&container), args_(std::move(args)) {
  setObjectName(QStringLiteral("NewKhataScreen"));
  setAutoFillBackground(true);
  openedAt_ = now();

  auto* bar = new QHBoxLayout;
  back_ = new QToolButton(this);
  back_->setObjectName(QStringLiteral("khBack"));
  connect(back_, &QToolButton::clicked, this, [] { AppRouter::instance().back(); });
  title_ = new QLabel(this);
  QFont tf = title_->font();
  tf.setPixelSize(20);
  tf.setBold(true);
  title_->setFont(tf);
  bar->addWidget(back_);
  bar->addWidget(title_, 1);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* holder = new QWidget(scroll);
  auto* outer = new QVBoxLayout(holder);
  // The body keeps its own side margins; no more around it, so narrow windows keep their width.
  {
    const QMargins m = outer->contentsMargins();
    outer->setContentsMargins(0, m.top(), 0, m.bottom());
  }
  auto* body = new QWidget(holder);
  // The column grows with the window up to 760 pixels; beyond that the two stretches share the
  // rest and keep it in the middle.
  body->setMaximumWidth(760);
  auto* centred = new QHBoxLayout;
  centred->addStretch(0);
  centred->addWidget(body, 1);
  centred->addStretch(0);
  outer->addLayout(centred);
  outer->addStretch(1);
  scroll->setWidget(holder);
  auto* l = new QVBoxLayout(body);
  l->setContentsMargins(16, 4, 16, 16);
  formViewport_ = scroll->viewport();
  // The field the focus moves to comes into view, with a little room around it.
  connect(qApp, &QApplication::focusChanged, this, [scroll, holder](QWidget*, QWidget* now) {
    if (now && holder->isAncestorOf(now)) scroll->ensureWidgetVisible(now, 16, 24);
  });
  // The filter tells eventFilter() when the visible width changes, so that the type cards can be
  // arranged again.
  formViewport_->installEventFilter(this);
  // fitTypeRow() adds these side margins to what the cards need, so another layout put around the
  // cards has to be listed here too.
  formMargins_ = {outer, l};

  customerLabel_ = sectionLabel(body);
  customer_ = new KhataCustomerRowButton(body);
  customer_->setObjectName(QStringLiteral("khCustomer"));
  customer_->setProperty("qirvaneButton", QStringLiteral("outlined"));
  customer_->setMinimumHeight(52);
  connect(customer_, &QPushButton::clicked, this, [this] { spawn(pickCustomer(), this, QStringLiteral("pick customer")); });
  l->addWidget(customerLabel_);
  l->addWidget(customer_);

  typeLabel_ = sectionLabel(body);
  l->addWidget(typeLabel_);
  auto* types = new QHBoxLayout;
  typesRow_ = types;
  // The cards are checkable but not made exclusive here, and a click flips the card's own check.
  // The chosen kind is kept in mode_, and render() brings the cards in line with it through
  // showKindOnCards().
  const auto typeButton = [&](const char* name, KhataKind kind) {
    auto* b = new QPushButton(body);
    b->setObjectName(QString::fromLatin1(name));
    b->setCheckable(true);
    b->setMinimumHeight(48);
    connect(b, &QPushButton::clicked, this, [this, kind] { setKind(kind); });
    types->addWidget(b);
    return b;
  };
  typeFull_ = typeButton("khTypeFull", KhataKind::FullPayment);
  typeCredit_ = typeButton("khTypeCredit", KhataKind::Credit);
  typeInst_ = typeButton("khTypeInstallments", KhataKind::Installments);
  l->addLayout(types);

  // Each field stands in its own rounded box, its caption inside over the input.
  khataNo_ = edit(body, "khNo");
  noBox_ = new NkInputBox(khataNo_, QStringLiteral("round/tag"), body);
  noBox_->setObjectName(QStringLiteral("khNoBox"));
  // The description and the private note take two to five lines.
  desc_ = new ReplyBox(2, 5, body);
  desc_->setObjectName(QStringLiteral("khDesc"));
  descBox_ = new NkInputBox(desc_, QStringLiteral("outlined/sticky_note_2"), body);
  descBox_->setObjectName(QStringLiteral("khDescBox"));
  l->addWidget(noBox_);
  l->addWidget(descBox_);

  itemsLabel_ = sectionLabel(body);
  l->addWidget(itemsLabel_);
  // The shared doors of a list of picked items, over the lines: the catalogue, the
  // scanner (when the stock area lends one) and a line typed by hand.
  doors_ = new ItemPickDoors(QStringLiteral("khPickProduct"), QStringLiteral("khScanProduct"), body);
  doors_->onAdd = [this] { spawn(pickProduct(), this); };
  doors_->onScan = [this] { spawn(scanProduct(), this); };
  doors_->onNew = [this] {
    addManualLine();
    // The keys go to the new line's name, which the user fills first.
    focusWhenPageIn(findChild<QLineEdit*>(QStringLiteral("khLineName%1").arg(lines_.size() - 1)));
  };
  pickProduct_ = doors_->addDoor();
  scanProduct_ = doors_->scanDoor();
  addLine_ = doors_->newDoor();
  addLine_->setObjectName(QStringLiteral("khAddLine"));
  l->addWidget(doors_);
  linesBox_ = new QWidget(body);
  linesLayout_ = new QVBoxLayout(linesBox_);
  linesLayout_->setContentsMargins(0, 0, 0, 0);
  l->addWidget(linesBox_);
  itemsErrorLabel_ = new QLabel(body);
  itemsErrorLabel_->setObjectName(QStringLiteral("khItemsError"));
  l->addWidget(itemsErrorLabel_);
  itemNameLabel_ = sectionLabel(body);
  itemName_ = edit(body, "khItemName");
  l->addWidget(itemNameLabel_);
  l->addWidget(itemName_);
  itemChips_ = new ChipFlow(body, 6);
  itemChips_->setObjectName(QStringLiteral("khItemChips"));
  l->addWidget(itemChips_);
  changeProduct_ = new QPushButton(body);
  changeProduct_->setObjectName(QStringLiteral("khChangeProduct"));
  changeProduct_->setProperty("qirvaneButton", QStringLiteral("text"));
  connect(changeProduct_, &QPushButton::clicked, this, [this] {
    // The page comes in as a parameter and not as a capture: parameters are copied into the
    // coroutine's own frame, while captures belong to the lambda object, which is gone by the time
    // the question is answered.
    spawn([](QPointer<NewKhataScreen> self) -> QCoro::Task<> {
      if (!self) co_return;
      auto asking = self->confirmRemovePlan(true);
      co_await asking;
    }(this), this, QStringLiteral("change product"));
  });
  l->addWidget(changeProduct_);
  discountLines_ = new QLabel(body);
  discountLines_->setObjectName(QStringLiteral("khDiscountLines"));
  l->addWidget(discountLines_);

  total_ = edit(body, "khTotal");
  capMoneyInput(total_);
  totalBox_ = new NkInputBox(total_, QStringLiteral("outlined/payments"), body);
  totalBox_->setObjectName(QStringLiteral("khTotalBox"));
  advance_ = edit(body, "khAdvance");
  capMoneyInput(advance_);
  advanceBox_ = new NkInputBox(advance_, QStringLiteral("outlined/wallet"), body);
  advanceBox_->setObjectName(QStringLiteral("khAdvanceBox"));
  for (QLineEdit* e : {total_, advance_}) {
    // The filter catches a release of the left button on these two fields, on top of what the lock
    // mark and the box itself do.
    e->installEventFilter(this);
    QAction* lock = e->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/lock"), 18, sky().muted)),
                                 QLineEdit::TrailingPosition);
    lock->setObjectName(e == total_ ? QStringLiteral("khTotalLock") : QStringLiteral("khAdvanceLock"));
    lock->setVisible(false);
    connect(lock, &QAction::triggered, this, &NewKhataScreen::showAmountLock);
    (e == total_ ? totalLock_ : advanceLock_) = lock;
  }
  // A tap on a locked amount's box says where the amount is changed.
  for (NkInputBox* b : {totalBox_, advanceBox_})
    b->setOnTap([this, b] {
      if (amountsLocked()) showAmountLock();
      else if (b->input()) b->input()->setFocus(Qt::MouseFocusReason);
    });
  {
    // The total's box ends with the door of the all-items discount.
    bulkDoor_ = new QToolButton(totalBox_);
    bulkDoor_->setObjectName(QStringLiteral("khDiscountAllOpen"));
    bulkDoor_->setCheckable(true);
    bulkDoor_->setAutoRaise(true);
    totalBox_->addTrailing(bulkDoor_);
    // The button is checkable, so clicked() brings its new state, which is taken as whether the
    // discount row is open.
    connect(bulkDoor_, &QToolButton::clicked, this, [this](bool open) {
      bulkOpen_ = open;
      refreshBulkDiscount();
    });
  }
  l->addWidget(totalBox_);
  // What the planner's profit makes of the total.
  planTotal_ = edit(body, "khPlanTotal");
  // A figure for reading: nothing can be typed, and with no focus policy Tab passes it by.
  planTotal_->setReadOnly(true);
  planTotal_->setFocusPolicy(Qt::NoFocus);
  planTotalBox_ = new NkInputBox(planTotal_, QStringLiteral("round/trending_up"), body);
  planTotalBox_->setObjectName(QStringLiteral("khPlanTotalBox"));
  l->addWidget(planTotalBox_);
  l->addWidget(advanceBox_);
  bulkBox_ = new QWidget(body);
  bulkBox_->setObjectName(QStringLiteral("khDiscountAllBox"));
  {
    auto* br = new QHBoxLayout(bulkBox_);
    br->setContentsMargins(0, 0, 0, 0);
    bulkText_ = edit(bulkBox_, "khDiscountAllText");
    capMoneyInput(bulkText_, DecimalCapFormatter::kPercentDigits);
    bulkText_->setFixedSize(82, 34);
    bulkText_->setAlignment(Qt::AlignCenter);
    bulkKindRow_ = br;
    bulkApply_ = new QPushButton(bulkBox_);
    bulkApply_->setObjectName(QStringLiteral("khDiscountApplyAll"));
    bulkApply_->setFixedHeight(34);
    bulkTag_ = discountTagMark(bulkBox_, QStringLiteral("khDiscountAllTag"));
    br->addWidget(bulkTag_);
    br->addWidget(bulkText_);
    br->addStretch(1);
    br->addWidget(bulkApply_);
    connect(bulkApply_, &QPushButton::clicked, this, &NewKhataScreen::applyBulkDiscount);
  }
  l->addWidget(bulkBox_);
  // The warning strip: a warning mark and the text on the warning colour's tint.
  advanceWarnStrip_ = new QFrame(body);
  advanceWarnStrip_->setObjectName(QStringLiteral("khAdvanceWarnStrip"));
  auto* warnRow = new QHBoxLayout(advanceWarnStrip_);
  warnRow->setContentsMargins(10, 8, 10, 8);
  warnRow->setSpacing(8);
  advanceWarnIcon_ = new QLabel(advanceWarnStrip_);
  advanceWarnIcon_->setObjectName(QStringLiteral("khAdvanceWarnIcon"));
  advanceWarn_ = new QLabel(advanceWarnStrip_);
  advanceWarn_->setObjectName(QStringLiteral("khAdvanceWarn"));
  advanceWarn_->setWordWrap(true);
  advanceWarn_->setFont(controls::fontPx(12, 600));
  warnRow->addWidget(advanceWarnIcon_, 0, Qt::AlignTop);
  warnRow->addWidget(advanceWarn_, 1);
  advanceWarnStrip_->setVisible(false);
  l->addWidget(advanceWarnStrip_);
  {
    PaymentSplitCardInputs in;
    in.businessId = businessId().value_or(QString());
    in.value = advanceSplit_;
    fillPaymentInputsFrom(container, in);
    splitCard_ = new PaymentSplitCard(in, body);
    splitCard_->setObjectName(QStringLiteral("khSplitCard"));
    l->addWidget(splitCard_);
  }
  // Comes on Enter and when the field loses the focus, which is when a typed total is shared out
  // over the lines. Locked amounts are left alone, since the lines behind them must not move.
  connect(total_, &QLineEdit::editingFinished, this, [this] {
    if (amountsLocked()) return;
    applyTypedTotal(lines_, typedPaisa(total_->text()));
    rebuildLines();
    recalcLines();
  });
  // textEdited comes from typing and not from setText(), so totals written by the program don't
  // start this. After the planner's result the render() that it schedules refreshes the totals
  // instead.
  connect(total_, &QLineEdit::textEdited, this, [this] { refreshTotals(); });
  connect(advance_, &QLineEdit::textEdited, this, [this] { refreshTotals(); });

  // The dates side by side: the khata's day, and for Credit the due day, which reads
  // "Optional" until one is picked and then carries a mark that clears it.
  auto* dates = new QHBoxLayout;
  dates->setSpacing(10);
  opened_ = new QLabel(body);
  opened_->setObjectName(QStringLiteral("khOpened"));
  openedBox_ = new NkInputBox(opened_, QStringLiteral("outlined/calendar_month"), body);
  openedBox_->setObjectName(QStringLiteral("khOpenedBox"));
  openedBox_->setOnTap([this] { spawn(pickOpening(), this, QStringLiteral("khata date")); });
  due_ = new QLabel(body);
  due_->setObjectName(QStringLiteral("khDue"));
  dueBox_ = new NkInputBox(due_, QStringLiteral("outlined/event"), body);
  dueBox_->setObjectName(QStringLiteral("khDueBox"));
  dueBox_->setOnTap([this] { spawn(pickDue(), this, QStringLiteral("due date")); });
  // A box that picks a date and has nothing to clear ends in a small calendar.
  for (NkInputBox* box : {openedBox_, dueBox_}) {
    auto* cal = new QLabel(box);
    cal->setObjectName(box == openedBox_ ? QStringLiteral("khOpenedCal") : QStringLiteral("khDueCal"));
    // Lets the tap through to the box, which opens the date picker; the label would otherwise be
    // in the way.
    cal->setAttribute(Qt::WA_TransparentForMouseEvents);
    cal->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/calendar_month"), 16, sky().muted, devicePixelRatioF()));
    box->addTrailing(cal);
  }
  dueClear_ = new QToolButton(dueBox_);
  dueClear_->setObjectName(QStringLiteral("khDueClear"));
  dueClear_->setAutoRaise(true);
  dueClear_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18, sky().muted)));
  // Stands in the same box as the small calendar; showDates() shows one of the two, depending on
  // whether a due day is set.
  dueBox_->addTrailing(dueClear_);
  connect(dueClear_, &QToolButton::clicked, this, [this] {
    dueDate_.reset();
    showDates();
    scheduleRender();
  });
  dates->addWidget(openedBox_, 1);
  dates->addWidget(dueBox_, 1);
  l->addLayout(dates);
  showDates();

  planButton_ = new NkActionRow(QStringLiteral("khPlan"), body);
  connect(planButton_, &QPushButton::clicked, this, [this] { spawn(openPlanner(), this, QStringLiteral("planner")); });
  l->addWidget(planButton_);

  guarantorsLabel_ = sectionLabel(body);
  guarantorList_ = new QLabel(body);
  guarantorList_->setObjectName(QStringLiteral("khGuarantors"));
  auto* gRow = new QHBoxLayout;
  addGuarantor_ = new NkActionRow(QStringLiteral("khAddGuarantor"), body);
  connect(addGuarantor_, &QPushButton::clicked, this, [this] { spawn(pickGuarantor(), this, QStringLiteral("guarantor")); });
  guarantorRows_ = new QWidget(body);
  guarantorRowsLayout_ = new QVBoxLayout(guarantorRows_);
  guarantorRowsLayout_->setContentsMargins(0, 0, 0, 0);
  gRow->addWidget(addGuarantor_);
  l->addWidget(guarantorsLabel_);
  l->addWidget(guarantorList_);
  l->addWidget(guarantorRows_);
  l->addLayout(gRow);

  extrasLabel_ = sectionLabel(body);
  extrasBox_ = new QWidget(body);
  extrasBox_->setObjectName(QStringLiteral("khExtras"));
  extrasLayout_ = new QVBoxLayout(extrasBox_);
  extrasLayout_->setContentsMargins(0, 0, 0, 0);
  addField_ = newKhataAddFieldButton(body);
  addField_->setObjectName(QStringLiteral("khAddField"));
  connect(addField_, &QPushButton::clicked, this, [this] { spawn(addExtraField(), this, QStringLiteral("add field")); });
  l->addWidget(extrasLabel_);
  l->addWidget(extrasBox_);
  l->addWidget(addField_);

  noteLabel_ = sectionLabel(body);
  privateNote_ = new ReplyBox(2, 5, body);
  privateNote_->setObjectName(QStringLiteral("khPrivateNote"));
  noteBox_ = new NkInputBox(privateNote_, QStringLiteral("outlined/lock"), body);
  noteBox_->setObjectName(QStringLiteral("khPrivateNoteBox"));
  l->addWidget(noteLabel_);
  l->addWidget(noteBox_);

  save_ = new QPushButton(this);
  save_->setObjectName(QStringLiteral("khSave"));
  save_->setFixedHeight(56);
  save_->setProperty("qirvaneButton", QStringLiteral("filled"));
  save_->setProperty("qirvaneRadius", 16);
  save_->setIconSize(QSize(20, 20));
  {
    // While a save runs a small turning ring stands where the check icon was.
    class NkSaveRing : public QWidget {
     public:
      using QWidget::QWidget;

     protected:
      // Painted over the button's face in the colour its text has, at a fixed size; render()
      // places it and shows it while saving_ is set.
      void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintTurningArc(p, this, QRectF(rect()).adjusted(2, 2, -2, -2), 2.2, sky().onBrand);
      }
    };
    auto* ring = new NkSaveRing(save_);
    ring->setObjectName(QStringLiteral("khSaveRing"));
    ring->setAttribute(Qt::WA_TransparentForMouseEvents);
    ring->setFixedSize(20, 20);
    ring->hide();
  }
  connect(save_, &QPushButton::clicked, this, [this] {
    // The result of save() is not needed here: refusals have been shown by then, and a successful
    // save has already left the page. The page is a parameter for the reason given at the
    // change-product button.
    spawn([](QPointer<NewKhataScreen> s) -> QCoro::Task<> {
      if (!s) co_return;
      auto run = s->save();
      co_await run;
    }(this), this, QStringLiteral("save khata"));
  });

  auto* root = new QVBoxLayout(this);
  root->addLayout(bar);
  root->addWidget(scroll, 1);
  root->addWidget(save_);

  if (isEdit()) {
    load();
  } else {
    if (args_.party)
      if (auto p = Phase1Queries(container.read(dbProvider)).getParty(*args_.party)) party_ = *p;
    // The business's fields for every khata, empty; the number that continues the series
    // of the newest khata ("A-7" proposes "A-8").
    if (const auto business = businessId()) {
      setExtras(autoAddKhataExtras(container.read(dbProvider), *business));
      Phase1Queries q(container.read(dbProvider));
      const KhataNoParts last = q.lastKhataNoParts(*business);
      // A number already in the field is kept; the proposal fills an empty one.
      if (khataNo_->text().trimmed().isEmpty())
        khataNo_->setText(khataNoLabel(last.prefix, q.nextKhataNo(*business, last.prefix, last.suffix), last.suffix));
    }
    // Leaving the window keeps what was typed; so does closing the program, whose draft
    // is offered when the form opens at the next start.
    onApplicationState(this, [this](Qt::ApplicationState state) {
      // Any state other than active counts, so a window that merely loses the focus to another
      // program also keeps its draft.
      if (state != Qt::ApplicationActive) saveDraft();
    });
    onLastWindowClosed(this, [this] {
      // Set before the draft is written: the destructor sees it and leaves the draft in place for
      // the next start.
      closingWithTheProgram_ = true;
      saveDraft();
    });
    // A saved draft is offered first; the product the route names joins the lines after.
    spawn([](QPointer<NewKhataScreen> self) -> QCoro::Task<> {
      // The two run one after the other, so the route's product is added to the restored lines and
      // not wiped out by them. The form may be closed while the offer is open, hence the test in
      // between.
      co_await self->offerDraft();
      if (self) co_await self->preloadItem();
    }(this), this, QStringLiteral("khata draft"));
    // A form creating a khata is a place worth returning to.
    newKhataDraftFresh() = true;
  }
  rebuildLines();
  recalcLines();
  if (isEdit()) {
    // Taken after the lines have been built and reckoned, so whatever that work changed belongs to
    // the starting state and an untouched form does not count as edited. loaded_ keeps the sale
    // lines of the same moment, and save() hands it on to the check and the update.
    editBaseline_ = editSignature();
    loaded_.saleLines = formSaleLines(lines_, perms().has(permkey::viewBuyRate));
  }
  // A right given or taken on another computer shows at once: its sections come or go.
  container.listen(ledgerPermissionsProvider, this, [this](LedgerPermissions&) {
    readPrivateNote();
    scheduleRender();
  });
  // The shop's row: a currency changed while the form is open shows on its lines and
  // amounts; what was typed stays.
  try {
    // Remembers the currency last shown, in a place that outlives the constructor and belongs to
    // the listener. The business's row can change for other reasons, such as its name, and those
    // changes end at the comparison.
    auto shown = std::make_shared<QString>(nk::currencyOf(container, businessId()));
    container.listen(activeBusinessProvider, this, [this, shown](auto&) {
      if (!container_) return;
      const QString now = nk::currencyOf(*container_, businessId());
      if (now == *shown) return;
      *shown = now;
      rebuildLines();
      refreshTotals();
      scheduleRender();
    });
  } catch (const std::exception&) {
    // No account database: the form keeps the currency it opened with.
  }
  scheduleRender();
}

// planRemoved is passed separately because formValues() does not carry it; without it, removing
// the plan would not show as a change.
QString NewKhataScreen::editSignature() const { return khataFormSignature(formValues(), loaded_.planRemoved); }

// Tells the discard guard whether leaving would lose something. While a save runs the answer is
// no, so the page can be left without a question.
bool NewKhataScreen::dirty() const {
  if (saving_) return false;
  // An empty baseline means the form is still being filled, before there is anything to compare
  // with.
  if (isEdit()) return !editBaseline_.isEmpty() && editSignature() != editBaseline_;
  // A customer named by the route was not chosen by the user and does not count. The proposed
  // khata number and the fields added by the constructor are not looked at either, so a form just
  // opened is clean.
  if (party_ && !args_.party) return true;
  if (!total_->text().trimmed().isEmpty() || !desc_->text().trimmed().isEmpty()) return true;
  for (const auto& l : lines_)
    if (l.hasContent()) return true;
  return false;
}

NewKhataScreen::~NewKhataScreen() {
  // A closed form is no place to return to.
  if (!isEdit()) newKhataDraftFresh() = false;
  // Leaving the form drops the draft it wrote; only a program that ended keeps one.
  if (!draftSaved_ || !container_ || closingWithTheProgram_) return;
  // clearDraft() may throw when the database is going away, and an exception that leaves a
  // destructor would end the program.
  try {
    clearDraft();
  } catch (const std::exception&) {
    // The account is closing; its draft goes with it.
  }
}

// Reads through container_ without testing it, so a caller must know that it is set; render() and
// save() test it first.
const LedgerPermissions& NewKhataScreen::perms() const { return container_->read(ledgerPermissionsProvider); }

// No container and no active business give the same empty answer, on which save() and the pickers
// turn back.
std::optional<QString> NewKhataScreen::businessId() const {
  if (!container_) return std::nullopt;
  return container_->read(activeBusinessIdProvider).value();
}

// Called at once where a date changes, and from render() as well, so that the word for an empty
// due day follows the language and the colours follow the theme.
void NewKhataScreen::showDates() {
  opened_->setText(openedAt_.date().toString(QStringLiteral("dd/MM/yyyy")));
  due_->setText(dueDate_ ? dueDate_->date().toString(QStringLiteral("dd/MM/yyyy")) : currentStrings()[Txt::optional]);
  tint(due_, QPalette::WindowText, dueDate_ ? sky().ink : sky().muted);
  tint(opened_, QPalette::WindowText, sky().ink);
  dueClear_->setVisible(dueDate_.has_value());
  if (auto* cal = dueBox_->findChild<QLabel*>(QStringLiteral("khDueCal"), Qt::FindDirectChildrenOnly)) cal->setVisible(!dueDate_);
}

QCoro::Task<> NewKhataScreen::pickOpening() {
  QPointer<NewKhataScreen> self(this);
  auto picking = pickDate(this, openedAt_.date(), QDate(2000, 1, 1), QDate(2100, 1, 1));
  const std::optional<QDate> day = co_await picking;
  if (!self || !day) co_return;
  // Only the day is replaced. A khata opened at 14:35 keeps 14:35 on the new day, so its place
  // among the entries of a day is not lost to midnight.
  openedAt_ = QDateTime(*day, openedAt_.time());
  showDates();
  scheduleRender();
}

QCoro::Task<> NewKhataScreen::pickDue() {
  QPointer<NewKhataScreen> self(this);
  auto picking = pickDate(this, dueDate_ ? dueDate_->date() : now().date(), QDate(2000, 1, 1), QDate(2100, 1, 1));
  const std::optional<QDate> day = co_await picking;
  if (!self || !day) co_return;
  // A due day has no time of its own and is stored at midnight, unlike the opening date, which
  // keeps its time.
  dueDate_ = QDateTime(*day, QTime(0, 0));
  showDates();
  scheduleRender();
}

bool NewKhataScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == formViewport_ && event->type() == QEvent::Resize) fitTypeRow();
  // The release is not swallowed: the event still goes on to the base class below. The event type
  // is tested before the cast, which holds for mouse events alone.
  if ((watched == total_ || watched == advance_) && event->type() == QEvent::MouseButtonRelease && container_ &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
    showAmountLock();
  return Screen::eventFilter(watched, event);
}

void NewKhataScreen::mousePressEvent(QMouseEvent* event) {
  // A press that no child took takes the focus out of the field being edited. For the total this
  // also ends the editing, so the typed figure is shared out over the lines.
  if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  Screen::mousePressEvent(event);
}

// The type cards stand side by side while the shown width holds them all, else one
// under another, so that none runs past the edge of a narrow window.
void NewKhataScreen::fitTypeRow() {
  // Cards wanting 150, 130 and 170 with a spacing of 6 need 462, and the side margins of 16 and 16
  // make it 494: a viewport of 480 stacks them, one of 520 keeps them in a row. Size hints are
  // used and not present widths, so the answer does not depend on how the cards stand now.
  if (!typesRow_ || !formViewport_) return;
  int needed = 0;
  for (QPushButton* b : {typeFull_, typeCredit_, typeInst_}) needed += b->sizeHint().width();
  // A layout that has no single spacing answers -1, which counts as 0 here.
  needed += 2 * std::max(0, typesRow_->spacing());
  for (QLayout* m : formMargins_) needed += m->contentsMargins().left() + m->contentsMargins().right();
  const auto direction = formViewport_->width() < needed ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
  if (typesRow_->direction() != direction) typesRow_->setDirection(direction);
}

// Only stores the customer. The watch on the database row is moved by followParty() in the next
// render().
void NewKhataScreen::setParty(const db::Party& party) {
  party_ = party;
  scheduleRender();
}

void NewKhataScreen::addGuarantor(const db::Party& party) {
  // A party stands once in the list: adding it again changes nothing, and the order of adding is
  // kept.
  for (const auto& g : guarantors_)
    if (g.id() == party.id()) return;
  guarantors_ << party;
  scheduleRender();
}

// Keeps one live watch, on the row of the present customer. It runs with each render() and returns
// at once while the id is unchanged, so the renders its own listener asks for don't start the
// watch again.
void NewKhataScreen::followParty() {
  const QString id = party_ ? party_->id() : QString();
  if (id == watchedPartyId_) return;
  watchedPartyId_ = id;
  partyGone_ = false;
  // Ends the watch on the former customer before a new one starts; with no customer it stays
  // ended.
  partyWatch_.reset();
  if (id.isEmpty() || !container_) return;
  partyWatch_ = Phase1Queries(container_->read(dbProvider)).watchParty(id);
  partyWatch_->listen(this, [this, id](const std::optional<db::Party>& p) {
    // An answer about a customer who has since been exchanged is dropped.
    if (!party_ || party_->id() != id) return;
    const bool gone = !p || p->deletedAt().has_value();
    // When the row is missing or marked deleted, party_ keeps its last known values. The row can
    // then still show the name, with the note about the trash beneath it.
    if (p && !gone) party_ = *p;
    partyGone_ = gone;
    scheduleRender();
  });
}

// Tab walks the form as it stands, the item lines (built after the rest, and again as
// lines come and go) in their place, and ends on Save.
void NewKhataScreen::orderTabs() { keepTabOrderAsLaidOut(this); }

// Brings the widgets in line with the state and may run any number of times. Parts that are costly
// to redo, such as styling, icons, chips and the extra fields, are compared first and touched when
// they differ.
void NewKhataScreen::render() {
  if (!container_) return;
  showBackMark(back_);
  const Strings& s = currentStrings();
  QPalette p = palette();
  p.setColor(QPalette::Window, sky().canvas);
  setPalette(p);
  const LedgerPermissions& pm = perms();
  // The right asked for depends on the work: changing entries for a stored khata, adding them for
  // a new one. Planning needs the right to manage installments on top of it.
  const bool moneyRight = pm.has(isEdit() ? permkey::editEntry : permkey::addEntry);
  const bool planRight = moneyRight && pm.has(permkey::manageInstallments);
  const bool locked = amountsLocked();
  title_->setText(isEdit() ? s[Txt::editKhata] : s[Txt::newKhata]);
  // The section labels are small, bold and muted, in the theme of the moment.
  for (QLabel* label : {customerLabel_, typeLabel_, itemsLabel_, itemNameLabel_, guarantorsLabel_, extrasLabel_, noteLabel_})
    tint(label, QPalette::WindowText, sky().muted);
  customerLabel_->setText(s[Txt::customers]);
  // The same condition as in pickCustomer(), which turns back on it, so the row and the picker
  // agree.
  const bool customerFixed = !isEdit() && args_.party;
  followParty();
  static_cast<KhataCustomerRowButton*>(customer_)->showParty(party_, s, customerFixed, partyGone_);
  customer_->setEnabled(!customerFixed);
  typeLabel_->setText(s[Txt::typeOfKhata]);
  typeFull_->setText(s[Txt::fullPayment]);
  typeCredit_->setText(s[Txt::credit]);
  typeInst_->setText(s[Txt::installments]);
  showKindOnCards();
  for (QPushButton* b : {typeFull_, typeCredit_, typeInst_}) {
    const QString look = b->isChecked() ? QStringLiteral("filled") : QStringLiteral("outlined");
    if (b->property("qirvaneButton").toString() != look) {
      // The style reads this property when it polishes a widget, so a new value shows after the
      // button has been unpolished and polished again.
      b->setProperty("qirvaneButton", look);
      b->style()->unpolish(b);
      b->style()->polish(b);
    }
    // The chosen card wears the filled icon and a shadow, the others the outlined icon.
    const QString glyph = b == typeFull_ ? QStringLiteral("payments") : b == typeCredit_ ? QStringLiteral("receipt_long")
                                                                                          : QStringLiteral("event_repeat");
    const QString icon = (b->isChecked() ? QStringLiteral("filled/") : QStringLiteral("outlined/")) + glyph;
    // The icon is a picture already coloured for the theme, so the brightness is remembered beside
    // its name; otherwise a switch between light and dark would leave the old colour.
    if (b->property("iconName").toString() != icon || b->property("iconDark").toBool() != (sky().brightness == Brightness::dark)) {
      b->setProperty("iconName", icon);
      b->setProperty("iconDark", sky().brightness == Brightness::dark);
      b->setIconSize(QSize(20, 20));
      b->setIcon(QIcon(IconRegistry::pixmap(icon, 20, b->isChecked() ? sky().onBrand : sky().ink, devicePixelRatioF())));
    }
    // An effect belongs to its button, and setting null deletes it. The comparison keeps the
    // shadow from being made anew at each render.
    if (b->isChecked() != bool(b->graphicsEffect())) {
      if (b->isChecked()) {
        auto* shadow = new QGraphicsDropShadowEffect(b);
        shadow->setBlurRadius(12);
        shadow->setOffset(0, 3);
        shadow->setColor(sky().shadow);
        b->setGraphicsEffect(shadow);
      } else {
        b->setGraphicsEffect(nullptr);
      }
    }
  }
  // The cards' widths follow their words, so the row is fitted again after the texts and icons are
  // set and not just when the window is resized.
  fitTypeRow();
  noBox_->setCaption(s[Txt::khataNo]);
  descBox_->setCaption(s[Txt::description]);
  desc_->setPlaceholderText(s[Txt::addNote]);
  {
    // The amounts read in the business's currency: its symbol in the hint and its code
    // after the figure (the lock mark takes that place while they are locked).
    const QString currency = nk::currencyOf(*container_, businessId());
    for (QLineEdit* e : {total_, advance_}) {
      e->setPlaceholderText(currencySymbolOf(currency) + QStringLiteral(" 0"));
      setFieldAffix(e, locked ? QString() : currency, false);
    }
  }
  // The lines disappear without the money right, and on an edited khata also while the amounts are
  // locked; a new khata does not lose them to a lock.
  const bool itemsShown = moneyRight && !(isEdit() && locked);
  itemsLabel_->setText(s[Txt::items] + QStringLiteral(" *"));
  itemsLabel_->setVisible(itemsShown);
  linesBox_->setVisible(itemsShown);
  doors_->setVisible(itemsShown);
  presentDoors();
  {
    // Locked amounts: the sold items as the label "Products" with one editable name
    // (one item at most, with "edit_entry"), else as chips; and, while the plan may go
    // from here, the row that removes it to change product, amount or type.
    const bool lockedView = isEdit() && !itemsShown;
    // Filled in by lockedItemChips() through the pointer, and 0 when that is not called. With the
    // right to edit entries, one item gives a name field and three give three chips; without the
    // right, a single item is a chip too.
    int itemCount = 0;
    const QStringList chips = lockedView ? lockedItemChips(&itemCount) : QStringList();
    const bool oneName = lockedView && pm.has(permkey::editEntry) && itemCount <= 1;
    itemNameLabel_->setVisible(lockedView);
    itemName_->setVisible(oneName);
    itemNameLabel_->setText(s[Txt::navProducts]);
    itemName_->setPlaceholderText(nk::keyed(s, "nkhItemNameEg", QStringLiteral("e.g. Sugar")));
    itemName_->setReadOnly(!pm.has(permkey::editEntry));
    setKhataItemChips(static_cast<ChipFlow*>(itemChips_), lockedView && !oneName ? chips : QStringList());
    itemChips_->setVisible(lockedView && !oneName && !chips.isEmpty());
    changeProduct_->setText(nk::keyed(s, "nkhChangeProductRemovesPlan",
                                      QStringLiteral("Change product, amount or type (removes the installment plan)")));
    changeProduct_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/edit"), 18, sky().brand, devicePixelRatioF())));
    // Offered when a stored plan is what there is to remove: it has not been taken off in this
    // form already, no later entries stand on the khata, and the member may manage installments.
    changeProduct_->setVisible(lockedView && hasStoredPlan_ && !loaded_.planRemoved && !hasLaterEntries_ &&
                               pm.has(permkey::manageInstallments));
  }
  totalBox_->setCaption(s[Txt::totalAmount]);
  totalBox_->setVisible(moneyRight);
  total_->setReadOnly(locked);
  total_->setToolTip(locked ? amountLockMessage() : QString());
  // Takes over the text set on the total just above, so this line has to follow it.
  advance_->setToolTip(total_->toolTip());
  totalLock_->setVisible(locked);
  advanceLock_->setVisible(locked);
  // The draft holds the total and the markup apart. A total of 5000000 paisa with a markup of
  // 750000 reads as 5750000 here; with no markup the box would repeat the total and stays hidden.
  const bool withProfit = moneyRight && mode_ == KhataKind::Installments && planDraft_ && planDraft_->markupPaisa > 0;
  planTotalBox_->setCaption(nk::keyed(s, "khPlanTotalWithProfit", QStringLiteral("Plan total (with profit)")));
  planTotalBox_->setVisible(withProfit);
  if (withProfit)
    planTotal_->setText(formatPaisa(planDraft_->totalPaisa + planDraft_->markupPaisa, nk::currencyOf(*container_, businessId())));
  const bool credit = mode_ == KhataKind::Credit;
  advanceBox_->setCaption(s[Txt::advancePayment]);
  advanceBox_->setVisible(moneyRight && credit);
  advance_->setReadOnly(locked);
  openedBox_->setCaption(s[Txt::colKhataDate]);
  dueBox_->setCaption(s[Txt::recDue]);
  dueBox_->setVisible(credit);
  showDates();
  dueClear_->setToolTip(s[Txt::remove]);
  dueClear_->setAccessibleName(s[Txt::remove]);
  const bool inst = mode_ == KhataKind::Installments;
  planButton_->setVisible(inst && planRight);
  QString planTitle = s[Txt::setUpInstallments];
  // A stored plan has the first say over the title, then a draft. A draft of 6 parts shows the
  // number 6 and its rhythm, where anything that is not weekly reads as monthly.
  if (isEdit() && hasStoredPlan_)
    planTitle = s[Txt::installmentPlan];
  else if (planDraft_)
    planTitle = s[Txt::installments] + QStringLiteral(": ") + QString::number(planDraft_->count) + QStringLiteral(" \u00B7 ") +
                (planDraft_->frequency == kWeekly ? s[Txt::weekly] : s[Txt::monthly]);
  planButton_->set(QStringLiteral("outlined/calendar_month"), planTitle, s[Txt::datesAmountsMarkup], true);
  const bool guarantors = mode_ != KhataKind::FullPayment && pm.has(permkey::manageGuarantors);
  guarantorsLabel_->setText(s[Txt::guarantors]);
  QStringList names;
  for (const auto& g : guarantors_) names << QStringLiteral("\U0001F6E1 ") + g.name();
  guarantorList_->setText(names.join(QLatin1Char('\n')));
  for (QWidget* w : std::initializer_list<QWidget*>{guarantorsLabel_, guarantorList_, addGuarantor_})
    w->setVisible(guarantors);
  // The names are shown by the rows below, so this label is hidden again after the loop has shown
  // it with the others.
  guarantorList_->setVisible(false);
  guarantorRows_->setVisible(guarantors && !guarantors_.isEmpty());
  // One row per guarantor with its own remove button.
  while (QLayoutItem* item = guarantorRowsLayout_->takeAt(0)) {
    // The rows are built anew at each render. Deleting later lets a row finish the event it may be
    // in, such as the click on its own remove button.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  guarantorRowsLayout_->setSpacing(10);
  for (int i = 0; i < guarantors_.size(); ++i) {
    // The guarantor's name over "Guarantor", with a cross that takes him off the list.
    auto* row = new NkActionRow(QStringLiteral("khGuarantor%1").arg(i), guarantorRows_);
    row->set(QStringLiteral("outlined/shield"), guarantors_[i].name(), s[Txt::guarantor]);
    QToolButton* x = row->trailingButton(QStringLiteral("khGuarantorRemove%1").arg(i));
    x->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18, sky().muted, devicePixelRatioF())));
    x->setToolTip(s[Txt::remove]);
    x->setAccessibleName(s[Txt::remove]);
    // The id is kept and not the index, because places shift: once the first guarantor is removed,
    // the second stands at 0.
    const QString id = guarantors_[i].id();
    connect(x, &QToolButton::clicked, this, [this, id] {
      guarantors_.removeIf([&](const db::Party& p) { return p.id() == id; });
      scheduleRender();
    });
    guarantorRowsLayout_->addWidget(row);
  }
  // "Add guarantor" over its subtitle "Optional".
  addGuarantor_->set(QStringLiteral("outlined/person_add"), s[Txt::nkAddGuarantor], s[Txt::optional]);
  extrasLabel_->setText(s[Txt::extraFields]);
  // The table of words is compared by its address, which changes with the language. The extra
  // fields hold inputs, so they are not rebuilt at every render.
  if (extrasBuiltIn_ != &s) rebuildExtras();
  const bool note = pm.has(permkey::viewPrivateNotes);
  noteLabel_->setText(s[Txt::privateNote]);
  noteLabel_->setVisible(note);
  noteBox_->setVisible(note);
  noteBox_->setCaption(s[Txt::onlyForEmployees]);
  save_->setText(isEdit() ? s[Txt::save] : s[Txt::save] + QLatin1Char(' ') + nk::keyed(s, "nkhKhataWord", QStringLiteral("khata")));
  save_->setEnabled(!saving_);
  save_->setIcon(saving_ ? QIcon() : QIcon(IconRegistry::pixmap(QStringLiteral("round/check"), 20, sky().onBrand, devicePixelRatioF())));
  if (auto* ring = save_->findChild<QWidget*>(QStringLiteral("khSaveRing"))) {
    const int textW = save_->fontMetrics().horizontalAdvance(save_->text());
    // On a button 400 wide with a text of 100, the text starts at 150 and the ring at 122; being
    // 20 wide it leaves a gap of 8. A long text can push it no nearer than 8 to the left edge.
    ring->move(std::max(8, (save_->width() - textW) / 2 - 28), (save_->height() - ring->height()) / 2);
    ring->setVisible(saving_);
  }
  tint(itemsErrorLabel_, QPalette::WindowText, sky().bad);
  tint(advanceWarn_, QPalette::WindowText, sky().warn);
  {
    const QColor w = sky().warn;
    const auto rgba = [&w](double a) { return QStringLiteral("rgba(%1,%2,%3,%4)").arg(w.red()).arg(w.green()).arg(w.blue()).arg(a); };
    // The rule names the strip by its id. A QLabel is a QFrame too, so a rule for QFrame alone
    // would also draw the border around the mark and the text inside.
    advanceWarnStrip_->setStyleSheet(QStringLiteral("QFrame#khAdvanceWarnStrip { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                         .arg(rgba(0.12), rgba(0.5)));
    advanceWarnIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("round/warning_amber"), 18, w, devicePixelRatioF()));
  }
  // The cards are found by index, so their texts are set only when as many cards were built as
  // there are lines.
  if (builtLines_ >= 0 && builtLines_ == lines_.size()) {
    // Placeholder texts of the line cards follow the language.
    for (int i = 0; i < lines_.size(); ++i) {
      if (auto* n = linesBox_->findChild<QLineEdit*>(QStringLiteral("khLineName%1").arg(i)))
        n->setPlaceholderText(nk::keyed(s, "nkhItemNameEg", QStringLiteral("e.g. Sugar")));
      if (auto* q = linesBox_->findChild<QLineEdit*>(QStringLiteral("khLineQty%1").arg(i))) q->setPlaceholderText(s[Txt::nkQty]);
      // And their captions.
      const std::pair<const char*, QString> captions[] = {{"khLineNameCaption%1", s[Txt::nkItemName]},
                                                           {"khLineQtyCaption%1", s[Txt::nkQty]},
                                                           {"khLineRateCaption%1", s[Txt::nkUnitPrice]},
                                                           {"khLineTotalCaption%1", s[Txt::ledTotal]}};
      for (const auto& [name, text] : captions)
        if (auto* c = linesBox_->findChild<QLabel*>(QString::fromLatin1(name).arg(i))) c->setText(text);
    }
  }
  // Comes after the guarantor rows have been made, so the new buttons are counted in the tab
  // order.
  orderTabs();
  refreshTotals();
}

void registerNewKhataScreens(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("NewKhataScreen"),
                 [](const RouteMatch& match, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   // The route's arguments become the form's: a party and a product are optional,
                   // and the id is set only when the route gives one.
                   NewKhataScreen::Args a;
                   a.party = match.args.optStr(QStringLiteral("party"));
                   a.item = match.args.optStr(QStringLiteral("item"));
                   if (match.args.has(QStringLiteral("id"))) a.id = match.args.str(QStringLiteral("id"));
                   auto* screen = new NewKhataScreen(c, a, parent);
                   const Strings& s = currentStrings();
                   // The guard keeps this function for as long as it lives, possibly longer than
                   // the screen. Once the screen is destroyed the pointer is null and the answer
                   // is that nothing would be lost.
                   QPointer<NewKhataScreen> guarded(screen);
                   return new DiscardGuard(
                       true, [guarded] { return guarded && guarded->dirty(); }, screen, s[Txt::discardQ],
                       s[Txt::loseWhatEntered], s[Txt::discard], s[Txt::cancel], parent);
                 });
  registerInstallmentPlannerScreen(container);
}

}  // namespace qirvane
