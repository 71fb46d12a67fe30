/*
 * Shows a business's payment methods as a painted list, with an editor sheet to add or change one
 * and a confirmed delete. A method's free-form details live in one JSON object: methodFieldsOf
 * unpacks it into name and value pairs for the row's subtitle and the editor, and
 * buildMethodFields puts the pairs together again on save. The screen keeps a watched query
 * pointed at the current business and right, which fills the model, and render() sets the message
 * and the add button from that state. Saves and deletes go to the payment repo and leave the model
 * alone.
 */
#include "features/payments/payment_methods_screen.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/platform/facades.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/payment_repo.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/payload.h"
#include "features/common/account/control_seams.h"
#include "features/common/comms/business_list_page.h"
#include "features/common/kit/image_picking.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"
#include "features/common/comms/complaint_pieces.h"
#include "features/common/people/party_support.h"
#include "features/common/kit/product_page_aids.h"
#include "features/common/kit/user_write.h"
#include "features/payments/confirmations_screen.h"
#include "features/common/money/money_screen_kit.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/nav/page_in_focus.h"

namespace qirvane {

namespace {
// A key in the stored data, not a caption, so it is not translated. Changing it would leave
// numbers already stored showing as extra fields.
const QString kAccountNumber = QStringLiteral("Account Number");
// Reserved key for the instructions text. It shares the object with the visible fields, so each
// reader that lists fields has to leave it out.
const QString kInstructions = QStringLiteral("__instructions");
}  // namespace

// ---- The fields object -------------------------------------------------------------

MethodFields buildMethodFields(const QString& accountNumber, const MethodFields& extras, const QString& instructions) {
  MethodFields out;
  // Looks in the output built so far, which is why the account number goes in first: it then wins
  // over an extra of the same name. Names are compared exactly, so "Branch" and "branch" are two
  // fields.
  auto has = [&out](const QString& name) {
    return std::any_of(out.begin(), out.end(), [&name](const auto& f) { return f.first == name; });
  };
  if (const QString n = accountNumber.trimmed(); !n.isEmpty()) out.append({kAccountNumber, n});
  for (const auto& [name, value] : extras) {
    const QString k = name.trimmed();
    // Nameless extras are dropped and the first of two equal names wins, while an empty value is
    // kept. Account number " 123 " with the extras Branch = X, Branch = Y and Account Number = 9
    // gives Account Number = 123 and Branch = X.
    if (k.isEmpty() || has(k)) continue;
    out.append({k, value.trimmed()});
  }
  // Blank instructions add no field at all, so clearing the text in the editor removes the key on
  // save.
  if (const QString i = instructions.trimmed(); !i.isEmpty()) out.append({kInstructions, i});
  return out;
}

// Text that does not parse, or that is not a JSON object, gives an empty list, so a damaged value
// still leaves a row that can be painted and edited.
MethodFields methodFieldsOf(const db::PaymentMethod& method) {
  MethodFields out;
  const std::optional<Payload> p = Payload::tryParse(method.fieldsJson().toUtf8());
  if (!p || !p->isObject()) return out;
  for (const QString& key : p->keys()) {
    const auto it = p->json().find(key.toStdString());
    if (it == p->json().end()) continue;
    const Payload::Json& v = *it;
    // Strings are taken without their JSON quotes, null becomes empty text and anything else is
    // shown as its JSON: 42 gives "42" and true gives "true". The editor therefore saves such
    // values back as text.
    out.append({key, v.is_string() ? QString::fromStdString(v.get<std::string>())
                     : v.is_null() ? QString()
                                   : QString::fromStdString(v.dump())});
  }
  return out;
}

// A method with Account Number = 123, Branch = X and instructions gives "Account Number: 123 ·
// Branch: X". The result is empty when there are no other fields, and the row then centres its
// title.
QString methodSubtitle(const db::PaymentMethod& method) {
  QStringList parts;
  for (const auto& [name, value] : methodFieldsOf(method))
    if (name != kInstructions) parts << name + QStringLiteral(": ") + value;
  return parts.join(QStringLiteral(" · "));
}

// A missing or unknown type falls through to the wallet icon, which the wallet types share, so a
// new type needs a line here only if it is to look different.
QString paymentTypeIcon(const std::optional<QString>& type) {
  const QString t = type.value_or(QString());
  if (t == QLatin1String("bank")) return QStringLiteral("outlined/account_balance");
  if (t == QLatin1String("raast")) return QStringLiteral("round/qr_code_2");
  if (t == QLatin1String("cash")) return QStringLiteral("outlined/payments");
  return QStringLiteral("outlined/account_balance_wallet");
}

// Returns none for a missing or unknown type instead of a guess, and the list then shows no tip
// for that row.
std::optional<QString> paymentTypeName(const Strings& s, const std::optional<QString>& type) {
  const QString t = type.value_or(QString());
  if (t == QLatin1String("bank")) return s[Txt::bankAccount];
  if (t == QLatin1String("jazzcash")) return keyedText(s, "pmTypeJazzcash", "JazzCash");
  if (t == QLatin1String("easypaisa")) return keyedText(s, "pmTypeEasypaisa", "EasyPaisa");
  if (t == QLatin1String("raast")) return keyedText(s, "pmTypeRaast", "Raast");
  if (t == QLatin1String("cash")) return s[Txt::cash];
  if (t == QLatin1String("other")) return s[Txt::rmOther];
  return std::nullopt;
}

// ---- The editor sheet --------------------------------------------------------------

namespace {
QLabel* editorCaption(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setFont(walletFont(13, 600));
  return l;
}
QLineEdit* editorLine(QWidget* parent, const QString& name, const QString& hint, const QString& text) {
  auto* e = new QLineEdit(text, parent);
  e->setObjectName(name);
  e->setPlaceholderText(hint);
  e->setMinimumHeight(42);
  return e;
}
}  // namespace

// Without a method the editor starts blank and saves a new one; with one it works on its own copy,
// so a refresh of the list behind the sheet does not disturb what is being typed.
PaymentMethodEditor::PaymentMethodEditor(ProviderContainer& container, QString businessId, std::optional<db::PaymentMethod> method,
                                         QWidget* parent)
    : QWidget(parent), container_(&container), businessId_(std::move(businessId)), method_(std::move(method)) {
  setObjectName(QStringLiteral("paymentMethodEditor"));
  const Strings& s = currentStrings();
  const MethodFields stored = method_ ? methodFieldsOf(*method_) : MethodFields{};
  // Captures the local list by reference, so it may be used only inside this constructor. A field
  // that is not stored reads as empty text.
  auto fieldValue = [&stored](const QString& name) {
    for (const auto& f : stored)
      if (f.first == name) return f.second;
    return QString();
  };
  qrKey_ = method_ ? method_->qrUrl() : std::nullopt;
  // An empty key is turned into none, so that has_value() alone tells whether there is a QR
  // picture.
  if (qrKey_ && qrKey_->isEmpty()) qrKey_.reset();

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(20, 16, 20, 20);
  col->setSpacing(8);

  col->addWidget(editorCaption(s[Txt::bankName], body));
  label_ = editorLine(body, QStringLiteral("methodLabel"), keyedText(s, "pmBankHint", "e.g. Faysal Bank, Easypaisa, JazzCash"),
                      method_ ? method_->label() : QString());
  col->addWidget(label_);
  // Only a new method takes the focus. Opening an existing one leaves the focus alone.
  if (!method_) focusWhenPageIn(label_);
  col->addWidget(editorCaption(keyedText(s, "pmAccountTitle", "Account title"), body));
  accountTitle_ = editorLine(body, QStringLiteral("methodAccountTitle"), keyedText(s, "pmAccountTitleHint", "Name on the account"),
                             method_ ? method_->accountTitle().value_or(QString()) : QString());
  col->addWidget(accountTitle_);
  col->addWidget(editorCaption(s[Txt::accountNumber], body));
  accountNumber_ = editorLine(body, QStringLiteral("methodAccountNumber"),
                              keyedText(s, "pmAccountNumberHint", "Account / IBAN / wallet number"), fieldValue(kAccountNumber));
  col->addWidget(accountNumber_);

  extrasBox_ = new QVBoxLayout;
  extrasBox_->setSpacing(6);
  col->addLayout(extrasBox_);
  // The two reserved fields have inputs of their own. Listing them here as well would show them
  // twice and offer them for removal as extras.
  for (const auto& [name, value] : stored)
    if (name != kAccountNumber && name != kInstructions) addExtraField(name, value);
  auto* addExtra = new QPushButton(s[Txt::addExtraField], body);
  addExtra->setObjectName(QStringLiteral("methodAddExtra"));
  addExtra->setProperty("qirvaneButton", QStringLiteral("text"));
  addExtra->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add"), 18, sky().primary, devicePixelRatioF())));
  connect(addExtra, &QPushButton::clicked, this, [this] { addExtraField(); });
  col->addWidget(addExtra, 0, Qt::AlignLeft);

  col->addWidget(editorCaption(s[Txt::specialInstructions], body));
  instructions_ = new QTextEdit(body);
  instructions_->setObjectName(QStringLiteral("methodInstructions"));
  // The text is stored plain, so formatting from pasted text is refused on entry and not lost on
  // save.
  instructions_->setAcceptRichText(false);
  instructions_->setPlainText(fieldValue(kInstructions));
  const int line = instructions_->fontMetrics().lineSpacing();
  // Room for two lines at least and four at most, with 18 for the frame and margins: a line
  // spacing of 16 gives 50 to 82. Longer text scrolls inside the box.
  instructions_->setMinimumHeight(2 * line + 18);
  instructions_->setMaximumHeight(4 * line + 18);
  col->addWidget(instructions_);

  auto* qrRow = new QHBoxLayout;
  qrRow->setSpacing(10);
  qrThumb_ = new QLabel(body);
  qrThumb_->setObjectName(QStringLiteral("methodQrThumb"));
  qrThumb_->setFixedSize(56, 56);
  // The layout is made once and stays. renderQr only swaps the image inside it, so it has to exist
  // before the first call at the end of this constructor.
  qrThumb_->setLayout(new QVBoxLayout);
  qrThumb_->layout()->setContentsMargins(0, 0, 0, 0);
  qrRow->addWidget(qrThumb_);
  qrButton_ = new QPushButton(body);
  qrButton_->setObjectName(QStringLiteral("methodQrPick"));
  qrButton_->setProperty("qirvaneButton", QStringLiteral("outlined"));
  qrButton_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/qr_code_2"), 18, sky().primary, devicePixelRatioF())));
  connect(qrButton_, &QPushButton::clicked, this, [this] { pickQr(); });
  qrRow->addWidget(qrButton_);
  qrClear_ = new QToolButton(body);
  qrClear_->setObjectName(QStringLiteral("methodQrClear"));
  qrClear_->setAutoRaise(true);
  qrClear_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18, sky().muted, devicePixelRatioF())));
  connect(qrClear_, &QToolButton::clicked, this, [this] { setQrKey(std::nullopt); });
  qrRow->addWidget(qrClear_);
  qrRow->addStretch(1);
  col->addLayout(qrRow);

  visible_ = new ProductSwitch(s[Txt::showToCustomers], body);
  visible_->setObjectName(QStringLiteral("methodVisible"));
  // A new method is shown to customers unless the switch is turned off.
  visible_->setChecked(method_ ? method_->isVisible() : true);
  col->addWidget(visible_);

  auto* save = new QPushButton(s[Txt::save], body);
  save->setObjectName(QStringLiteral("methodSave"));
  save->setProperty("qirvaneButton", QStringLiteral("filled"));
  save->setMinimumHeight(48);
  // The local button is also called save, so the method has to be reached through this->.
  connect(save, &QPushButton::clicked, this, [this] { this->save(); });
  col->addSpacing(6);
  col->addWidget(save);
  col->addStretch(1);
  scroll->setWidget(body);
  outer->addWidget(scroll);
  // Runs last because it sets the text and visibility of the QR button, clear button and
  // thumbnail, which must all exist by now.
  renderQr();
}

// Serves both the stored extras and the add button, which opens a blank pair. The two inputs are
// remembered in extras_ in the order shown, and save() reads them from there.
void PaymentMethodEditor::addExtraField(const QString& name, const QString& value) {
  const Strings& s = currentStrings();
  auto* row = new QWidget(this);
  row->setObjectName(QStringLiteral("methodExtraRow"));
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(8);
  auto* n = editorLine(row, QStringLiteral("methodExtraName"), s[Txt::fieldName], name);
  auto* v = editorLine(row, QStringLiteral("methodExtraValue"), s[Txt::value], value);
  auto* remove = new QToolButton(row);
  remove->setObjectName(QStringLiteral("methodExtraRemove"));
  remove->setAutoRaise(true);
  remove->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/remove_circle_outline"), 20, sky().muted, devicePixelRatioF())));
  l->addWidget(n, 1);
  l->addWidget(v, 1);
  l->addWidget(remove);
  extras_.append(std::make_pair(n, v));
  extrasBox_->addWidget(row);
  // The remove button remembers its input, not its index, because indexes shift: once row 0 is
  // gone, the former row 1 is row 0. The current index is looked up at the click.
  QPointer<QLineEdit> key(n);
  connect(remove, &QToolButton::clicked, this, [this, key] {
    for (int i = 0; i < extras_.size(); ++i)
      if (extras_[i].first == key) return removeExtraField(i);
  });
}

// The row widget is fetched before the pair leaves extras_, since it is reached through the pair.
// Once the pair is gone, save() no longer sees the field, whatever happens to the widgets.
void PaymentMethodEditor::removeExtraField(int index) {
  if (index < 0 || index >= extras_.size()) return;
  QWidget* row = extras_[index].first->parentWidget();
  extras_.removeAt(index);
  row->hide();
  // Deletion is deferred because the click being handled comes from a button inside this row.
  // Hiding it first makes it vanish at once.
  row->deleteLater();
}

// The picker and the clear button both change the key through here, so the buttons and thumbnail
// cannot fall behind it. The change stays in the form until save().
void PaymentMethodEditor::setQrKey(const std::optional<QString>& key) {
  qrKey_ = key && !key->isEmpty() ? key : std::nullopt;
  renderQr();
}

void PaymentMethodEditor::renderQr() {
  const Strings& s = currentStrings();
  qrButton_->setText(qrKey_ ? keyedText(s, "pmChangeQr", "Change QR") : keyedText(s, "pmAddQr", "Add payment QR"));
  qrClear_->setVisible(qrKey_.has_value());
  qrThumb_->setVisible(qrKey_.has_value());
  // Only direct child widgets go, so the label's layout survives for the next image. They are
  // deleted later, when control returns to the event loop.
  for (QWidget* old : qrThumb_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) old->deleteLater();
  if (qrKey_ && container_) qrThumb_->layout()->addWidget(new UploadableImage(*container_, *qrKey_, ImageFit::cover, true, qrThumb_));
}

// A chain of choosing, fitting, optional editing and staging, in which each step may stop the
// rest. Until the last one succeeds qrKey_ is untouched, so backing out keeps the earlier QR.
void PaymentMethodEditor::pickQr() {
  QPointer<PaymentMethodEditor> self(this);
  spawn(
      [](QPointer<PaymentMethodEditor> self, QPointer<ProviderContainer> c, QString businessId) -> QCoro::Task<> {
        auto choosing = pickOneImage(ImageSource::gallery, self);
        const std::optional<PickedImage> picked = co_await choosing;
        // The sheet can be closed while the picker is open, so both pointers are tested after each
        // wait before they are used.
        if (!picked || !self || !c) co_return;
        QByteArray bytes = partyPhotoFitWidth(picked->bytes, 1200);
        // The decoded image is thrown away; this only makes sure that the bytes are a picture
        // before they are edited or staged.
        if (!QImage().loadFromData(bytes)) co_return;
        // Held by value, so the functions in it stay usable across the wait for the editor.
        const MediaStageSeam media = c->read(mediaStageSeamProvider);
        // The edit step is optional. Without it the fitted bytes go straight to staging, while a
        // cancelled or empty edit ends the whole pick.
        if (media.editImage) {
          auto editing = media.editImage(self.data(), bytes);
          const auto edited = co_await editing;
          if (!edited || edited->isEmpty() || !self || !c) co_return;
          bytes = *edited;
        }
        if (!media.stage) co_return;
        const QString key = media.stage(businessId, bytes, QStringLiteral("business_logo"));
        // An empty key means nothing was staged, and passing it on would clear the QR that is
        // already set.
        if (!key.isEmpty() && self) self->setQrKey(key);
      }(self, container_, businessId_),
      this, QStringLiteral("payment qr"));
}

// Returns the method's id once it is written, or none when there is no container, the label is
// blank or the write fails. In those cases the sheet is not closed.
std::optional<QString> PaymentMethodEditor::save() {
  if (!container_) return std::nullopt;
  const QString label = label_->text().trimmed();
  if (label.isEmpty()) return std::nullopt;
  MethodFields extras;
  // The pairs are passed on as typed; trimming and dropping nameless or repeated ones is left to
  // buildMethodFields.
  for (const auto& [n, v] : extras_) extras.append({n->text(), v->text()});
  SaveMethodArgs a;
  const QString title = accountTitle_->text().trimmed();
  a.accountTitle = title.isEmpty() ? std::nullopt : std::optional<QString>(title);
  a.actorUserId = currentActorId();
  a.businessId = businessId_;
  a.fields = buildMethodFields(accountNumber_->text(), extras, instructions_->toPlainText());
  // No id marks a new method, and an existing one is saved under its own.
  a.id = method_ ? std::optional<QString>(method_->id()) : std::nullopt;
  a.isVisible = visible_->isChecked();
  a.label = label;
  // Position and type have no input in this sheet. They are carried over from the stored method,
  // as an edit would otherwise reset them; a new method gets 0 and no type.
  a.position = method_ ? method_->position() : 0;
  a.qrUrl = qrKey_;
  a.type = method_ ? method_->type() : std::nullopt;
  // A failed write keeps the editor open with what was typed.
  const std::optional<QString> saved =
      userWriteValue(this, [&] { return container_->read(paymentRepoProvider).saveMethod(a); }, QStringLiteral("payment method save"));
  if (!saved) return std::nullopt;
  const QString id = *saved;
  // The id is the sheet's result for whoever opened it. Outside a navigation stack nothing is
  // popped and the caller still gets the id.
  if (NavStack* nav = NavStack::of(this)) nav->pop(QVariant(id));
  return id;
}

// ---- Painted rows ------------------------------------------------------------------

PaymentMethodRowDelegate::PaymentMethodRowDelegate(const WatchedListModel<db::PaymentMethod>* model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

// Used by paint and by the click handler, so the icon and its target stay together. The 8 taken
// from the height is the gap under the card: in a 72 high row the 40 square starts at (72 - 8 -
// 40) / 2 = 12. At width 360 it spans x 307 to 347.
QRectF PaymentMethodRowDelegate::deleteRect(const QRect& r) {
  return QRectF(r.right() - 52, r.top() + (r.height() - 8 - 40) / 2.0, 40, 40);
}

// The height is fixed because both text lines are elided and do not wrap. The 72 includes the gap
// of 8 between cards.
QSize PaymentMethodRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return {option.rect.width() > 0 ? option.rect.width() : 360, 72};
}

void PaymentMethodRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const db::PaymentMethod& m = model_->rowAt(index.row());
  const QirvaneTheme& t = ThemeController::instance().theme();
  const QRect r = option.rect;
  // The icons are requested at the device's pixel ratio, so they stay sharp on a high-density
  // display.
  const qreal dpr = p->device()->devicePixelRatioF();
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  // The half-pixel offset centres the 1 wide outline on whole pixels, and the height leaves the
  // gap to the next row unpainted.
  const QRectF card(r.left() + 0.5, r.top() + 0.5, r.width() - 1.0, r.height() - 8.5);
  p->setPen(QPen(t.sky.line, 1));
  p->setBrush(t.sky.card);
  p->drawRoundedRect(card, 14, 14);
  const qreal midY = card.center().y();
  p->drawPixmap(QPointF(r.left() + 16, midY - 11),
                IconRegistry::pixmap(m.isVisible() ? QStringLiteral("outlined/visibility") : QStringLiteral("outlined/visibility_off"), 22,
                                     m.isVisible() ? t.sky.primary : t.sky.muted, dpr));
  const qreal x = r.left() + 52;
  // The text stops 8 before the delete target. At width 360 from x 0 that is 307 - 8 - 52 = 247,
  // and both lines are elided to it.
  const qreal w = deleteRect(r).left() - 8 - x;
  const QFont title = walletFont(15.5, 700);
  const QFont sub = walletFont(13);
  const QString subtitle = methodSubtitle(m);
  p->setFont(title);
  p->setPen(t.sky.ink);
  // A lone title of height 22 is centred on the card. With a subtitle it moves up by 10, and the
  // second line starts just below the middle.
  const qreal titleY = subtitle.isEmpty() ? midY - 11 : midY - 21;
  p->drawText(QRectF(x, titleY, w, 22), Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(title).elidedText(m.label(), Qt::ElideRight, int(w)));
  if (!subtitle.isEmpty()) {
    p->setFont(sub);
    p->setPen(t.sky.muted);
    p->drawText(QRectF(x, midY + 1, w, 20), Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(sub).elidedText(subtitle, Qt::ElideRight, int(w)));
  }
  const QRectF del = deleteRect(r);
  p->drawPixmap(QPointF(del.center().x() - 11, del.center().y() - 11),
                IconRegistry::pixmap(QStringLiteral("outlined/delete"), 22, t.money.negative, dpr));
  p->restore();
}

// ---- The screen --------------------------------------------------------------------

PaymentMethodsScreen::PaymentMethodsScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("PaymentMethodsScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  frame_ = buildBusinessListFrame(this, bar_,
                                  {QStringLiteral("methodsMessage"), QStringLiteral("methodsList"), 720, true, QMargins(12, 12, 12, 80)});
  list_ = frame_.list;
  // A row's tip names the method's type.
  model_ = new WatchedListModel<db::PaymentMethod>(
      nullptr, [](const db::PaymentMethod& m) { return m.id(); },
      [](const db::PaymentMethod& m, int role) {
        // The model answers only the tip role, as the delegate takes whole rows through rowAt().
        if (role != Qt::ToolTipRole) return QVariant();
        const std::optional<QString> name = paymentTypeName(currentStrings(), m.type());
        return name ? QVariant(*name) : QVariant();
      },
      this);
  list_->setModel(model_);
  list_->setItemDelegate(new PaymentMethodRowDelegate(model_, list_));
  onRowClick(list_, this, [this](const QModelIndex& i, QPoint at) {
    const QString id = model_->rowAt(i.row()).id();
    // The delete target lies inside the row, so it is tested first, and the rest of the row opens
    // the editor. visualRect gives the rectangle the row was painted in.
    if (PaymentMethodRowDelegate::deleteRect(list_->visualRect(i)).contains(at)) askDelete(id);
    else openEditor(id);
  });

  add_ = new QPushButton(this);
  add_->setObjectName(QStringLiteral("methodsAdd"));
  add_->setProperty("qirvaneButton", QStringLiteral("filled"));
  add_->setMinimumHeight(52);
  connect(add_, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });

  // A change of language alters only texts, so painting the state again is enough and the query
  // stays.
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  // The rights this page reads follow the member's row while it is open.
  container.listen(myMembershipProvider, this, [this](AsyncCell<std::optional<db::BusinessMember>>&) { scheduleRender(); });
  // Another business or a changed right needs different rows, so the watch is pointed anew before
  // the render that shows the result.
  followBusinessAndRight(container, this, QStringLiteral("manage_payment_methods"), [this] {
    rebuildWatch();
    scheduleRender();
  });
  // The first watch and render are started by hand, after the model, the add button and the
  // listeners are in place.
  rebuildWatch();
  scheduleRender();
}

// Read from the provider at each call and not stored, so each action and each render goes by the
// current right. Without a container the answer is no.
bool PaymentMethodsScreen::allowed() const {
  return container_ && container_->read(hasPermProvider(QStringLiteral("manage_payment_methods")));
}

void PaymentMethodsScreen::rebuildWatch() {
  if (!container_) return;
  // Hands over the current right together with a maker of queries, which gets the business id and
  // returns a closure owning a copy of it. Methods with equal positions are ordered by id, which
  // matters because new ones are saved with position 0.
  rows_.retarget(*container_, allowed(), model_, this,
                 [](const QString& b) -> BusinessRowsWatch<db::PaymentMethod>::Query {
                   return [b](sqlite::Connection& c) {
                     return query::queryList<db::PaymentMethodsTable>(
                         c, QStringLiteral("SELECT * FROM payment_methods WHERE business_id = ? AND deleted_at IS NULL ORDER BY position ASC, id ASC"), b);
                   };
                 },
                 [this] { scheduleRender(); });
}

// isVisibleTo asks whether the message would show if the screen did, so the text can be read even
// while the screen itself is hidden.
QString PaymentMethodsScreen::messageText() const { return frame_.message->isVisibleTo(this) ? frame_.message->text() : QString(); }

void PaymentMethodsScreen::openEditor(const std::optional<QString>& methodId) {
  if (!container_ || !allowed() || !rows_.business()) return;
  std::optional<db::PaymentMethod> method;
  if (methodId) {
    for (const db::PaymentMethod& m : model_->rows())
      if (m.id() == *methodId) method = m;
    // The method left the list between the click and now. Going on would open a blank form that
    // adds a new one.
    if (!method) return;
  }
  SheetOptions o;
  o.intent = SheetIntent::form;
  o.showDragHandle = true;
  // The sheet's builder gets a guarded pointer and its own copies of the business and the method,
  // so it does not depend on this screen or its model when it runs.
  QPointer<ProviderContainer> c = container_;
  const QString biz = *rows_.business();
  openAppSheet(
      this,
      [c, biz, method]() -> QWidget* {
        // A builder has to return a widget, so a container that is gone yields an empty one.
        if (!c) return new QWidget;
        return new PaymentMethodEditor(*c, biz, method);
      },
      o);
}

void PaymentMethodsScreen::askDelete(const QString& methodId) {
  if (!container_ || !allowed()) return;
  QString label;
  // The label is copied out before the dialog opens, as the row may change or vanish while it is
  // up.
  for (const db::PaymentMethod& m : model_->rows())
    if (m.id() == methodId) label = m.label();
  const Strings& s = currentStrings();
  spawn(
      [](QPointer<PaymentMethodsScreen> self, QPointer<ProviderContainer> c, QString id, QString label, QString title,
         QString yes) -> QCoro::Task<> {
        auto asking = confirmDialog(self.data(), label, title, yes);
        const bool ok = co_await asking;
        // Nothing is deleted unless the answer was yes and both the screen and the container
        // outlived the dialog.
        if (!ok || !self || !c) co_return;
        (void)runUserWrite(self, [&] { c->read(paymentRepoProvider).deleteMethod(id, currentActorId()); },
                           QStringLiteral("payment method delete"));
      }(this, container_, methodId, label, s[Txt::deleteAction], s[Txt::deleteAction]),
      this, QStringLiteral("payment method delete"));
}

// The add button floats over the list outside any layout, so it has to be moved by hand whenever
// the size changes.
void PaymentMethodsScreen::resizeEvent(QResizeEvent* e) {
  Screen::resizeEvent(e);
  placeAdd();
}

void PaymentMethodsScreen::placeAdd() {
  const QSize hint = add_->sizeHint();
  // At least 150 wide, else the text's own width plus 28. In a screen of 1000 by 700 a hint of 140
  // gives width 168 at x 812, y 628. Button and margin take 72 at the bottom, less than the 80
  // given to the list frame as its bottom margin.
  const int w = std::max(hint.width() + 28, 150);
  add_->setGeometry(width() - w - 20, height() - 52 - 20, w, 52);
  // Keeps the button above the list, which would otherwise cover it or take its clicks.
  add_->raise();
}

void PaymentMethodsScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const QirvaneTheme& t = ThemeController::instance().theme();
  bar_->setTitle(s[Txt::paymentMethods]);
  bar_->retheme();
  const bool ok = allowed();
  // Waits for the first read. Without loaded() the "no methods" text would appear briefly while
  // the rows are still on their way.
  const bool empty = ok && rows_.loaded() && model_->rowCount() == 0;
  showBusinessListState(frame_, t, ok, empty, rows_.business().has_value(), s[Txt::noAccessToThis],
                        s[Txt::noPaymentMethodsYet]);
  add_->setText(s[Txt::addMethod]);
  add_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add"), 20, t.scheme.onPrimary, devicePixelRatioF())));
  add_->setVisible(ok);
  // Someone with the right but no current business sees the button greyed out, since openEditor
  // needs a business to save under.
  add_->setEnabled(ok && rows_.business().has_value());
  // Follows setText and setIcon, because both change the size hint the placement is computed from.
  placeAdd();
}

void registerPaymentMethodsScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("PaymentMethodsScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new PaymentMethodsScreen(c, parent);
                 });
}

// The single call that makes both payment screens known to the router.
void registerPaymentScreens(ProviderContainer& container) {
  registerPaymentMethodsScreen(container);
  registerConfirmationsScreen(container);
}

}  // namespace qirvane
