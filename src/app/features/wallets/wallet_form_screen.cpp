/*
 * Runs the form that adds or edits a wallet account, with a short version for fixed cash accounts
 * such as the drawer. In edit mode the constructor listens to the stored account, and fill()
 * copies it into the editors. From then on the state lives in the editors, rows_, kind_ and
 * openingAsOf_; input() gathers it for the unsaved-changes check and for saving, and render()
 * decides from it what shows. saveTask() checks the name, settles the photos, writes the account
 * and closes the page with its id. Dialogs, pickers and saving are coroutines, which test after a
 * wait that the screen still exists.
 */
#include "core/text/decimal_cap_formatter.h"
#include "features/common/kit/date_pick.h"
#include "features/common/money/dialog_run.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/people/party_support.h"
#include "features/common/kit/stored_image.h"
#include "features/wallets/wallet_form_screen.h"

#include <QTimer>

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/money_providers.h"
#include "core/repos/party_repo.h"
#include "core/repos/repo_base.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/theme/theme_tokens.h"
#include "core/util/animation_speed.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/format/money_format.h"
#include "core/sync/request_sync.h"
#include "features/common/account/control_seams.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/money/payment_leg_resolver.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

using namespace controls;

namespace {

// The pills and the labels in render() are matched to this list by index, so a new kind needs its
// label at the same place there.
const QStringList kKinds{QStringLiteral("bank"), QStringLiteral("mobile_wallet"), QStringLiteral("other")};

// Refuses nothing: it rewrites the input in capitals and accepts it. QLineEdit takes over the text
// a validator has changed, so the value itself is in capitals and not just its look.
class UpperCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

// A kind pill draws its own fill: the chosen one turns to the brand colour with its icon
// and name in the colour that reads on it, and a change of choice blends over 220 ms.
class KindPill : public QPushButton {
 public:
  KindPill(QString iconName, QWidget* parent) : QPushButton(parent), icon_(std::move(iconName)) {
    anim_ = new QVariantAnimation(this);
    anim_->setDuration(220);
    anim_->setEasingCurve(easeOut());
    // Each step of the blend recolours the labels as well as the fill, so the text stays readable
    // on the colour behind it.
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      t_ = v.toReal();
      paintParts();
    });
  }

  // The first call takes the state as it is; later changes of the choice blend.
  void showChosen(bool on, const QString& label) {
    const qreal target = on ? 1 : 0;
    label_ = label;
    // render() calls this on every pass, so a blend starts only when the target changes. The test
    // uses the animation's end value because t_ equals neither end on the way: at 0.4 towards 1, a
    // repeated call leaves the blend running. Before the first blend there is no end value, and t_
    // itself is compared.
    if (!shown_) {
      shown_ = true;
      t_ = target;
    } else if (anim_->endValue().isValid() ? anim_->endValue().toReal() != target : t_ != target) {
      anim_->stop();
      // Starting from t_ lets a choice that is reversed halfway turn back from where it stands,
      // say from 0.4 to 0, without a jump.
      anim_->setStartValue(t_);
      anim_->setEndValue(target);
      AnimationSpeed::start(anim_);
    }
    // A checkable button toggles itself on a click. Setting the state here brings it back in line
    // with the form's choice, so a click on the chosen pill does not leave it unchecked.
    setChecked(on);
    paintParts();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const SkyTokens& t = sky();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = lerpColor(t.card, t.brand, t_);
    if (isDown()) fill = lerpColor(t.fill, t.brandDeep, t_);
    // Half a pixel in on every side keeps the whole outline, 1 wide, inside the widget and on
    // whole pixels.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The corner is capped at half the height: a pill 64 high leaves a rectangle of 63, so the
    // radius is at most 31.5.
    const qreal radius = std::min<qreal>(ThemeController::instance().theme().metrics.buttonRadius, r.height() / 2);
    p.setPen(QPen(lerpColor(t.line, t.brand, t_), 1));
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
  }

 private:
  void paintParts() {
    const SkyTokens& t = sky();
    const QColor ink = lerpColor(t.ink, t.onBrand, t_);
    // Makes the current fill readable from outside; paintEvent() works the colour out for itself.
    setProperty("kindFill", lerpColor(t.card, t.brand, t_));
    // The screen's constructor adds the two labels after the pill is made, so they are looked up
    // by object name. A name changed there has to change here too, or the pill stays without its
    // icon or text.
    if (auto* icon = findChild<QLabel*>(QStringLiteral("walletKindIcon")))
      icon->setPixmap(IconRegistry::pixmap(icon_, 20, lerpColor(t.accent, t.onBrand, t_), devicePixelRatioF()));
    if (auto* name = findChild<QLabel*>(QStringLiteral("walletKindName"))) {
      name->setText(label_);
      name->setFont(walletFont(13, 700));
      // Inside a button a label draws in the button's text role: both roles take the ink.
      QPalette np = name->palette();
      np.setColor(QPalette::WindowText, ink);
      np.setColor(QPalette::ButtonText, ink);
      name->setPalette(np);
    }
    update();
  }

  QString icon_, label_;
  // How far the pill has turned: 0 is not chosen, 1 is chosen, and the values between are a blend
  // on its way.
  qreal t_ = 0;
  bool shown_ = false;
  QVariantAnimation* anim_;
};

QLabel* caption(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setFont(walletFont(12, 700));
  l->setContentsMargins(2, 16, 0, 2);
  return l;
}

WalletTextBox* textBox(QWidget* parent, const char* name, int limit) {
  auto* b = new WalletTextBox(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->edit()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Edit"));
  // The length limit also cuts text that is set from code, so it applies to what fill() puts in as
  // well as to typing.
  b->edit()->setMaxLength(limit);
  b->setMinimumHeight(64);
  return b;
}

// A detail row that answers a click anywhere outside its own buttons and field.
class WalletFieldTapRow : public QWidget {
 public:
  using QWidget::QWidget;
  std::function<void()> onTap;

 protected:
  // Accepting the press is what brings the release to this row. A press of another button is
  // ignored and passes on to the parent.
  void mousePressEvent(QMouseEvent* e) override { e->setAccepted(e->button() == Qt::LeftButton); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Letting go outside the row calls the tap off.
    if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint()) || !onTap) return;
    std::function<void()> tap = onTap;  // the tap may rebuild the rows
    tap();
  }
};

// A reference of this form cannot be used to load a picture: photoThumb() and tapRowThumb() do not
// pass it on as a key, and resolvedPhoto() replaces it when the form is saved.
bool walletPhotoIsPlaceholder(const QString& ref) { return ref.startsWith(QLatin1String("local://")); }

}  // namespace

// Builds every part once, for all modes, and leaves it to render() to show what the mode needs.
// The drawer flag counts only without an id, since a stored account tells by itself whether it is
// the drawer.
WalletFormScreen::WalletFormScreen(ProviderContainer& container, std::optional<QString> id, bool drawer,
                                   QWidget* parent)
    : Screen(parent), container_(&container), id_(std::move(id)), drawerInput_(drawer && !id_) {
  setObjectName(QStringLiteral("WalletFormScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("walletFormMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);

  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll_);
  body->setMaximumWidth(720);
  auto* bl = new QVBoxLayout(body);
  bl->setContentsMargins(16, 4, 16, 16);
  bl->setSpacing(10);

  fixedCaption_ = caption(body);
  fixedCaption_->setContentsMargins(2, 8, 0, 2);
  bl->addWidget(fixedCaption_);

  kindRow_ = new QWidget(body);
  auto* kl = new QHBoxLayout(kindRow_);
  kl->setContentsMargins(0, 0, 0, 0);
  for (const QString& k : kKinds) {
    auto* pill = new KindPill(walletKindIcon(k), kindRow_);
    pill->setObjectName(QStringLiteral("walletKind_") + k);
    pill->setCheckable(true);
    pill->setMinimumHeight(64);
    // With the width hint ignored and equal stretch, the three pills come out equally wide however
    // long their names are.
    pill->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The kind's icon over its name.
    auto* stack = new QVBoxLayout(pill);
    stack->setContentsMargins(4, 6, 4, 6);
    stack->setSpacing(2);
    for (const char* part : {"walletKindIcon", "walletKindName"}) {
      auto* l = new QLabel(pill);
      l->setObjectName(QString::fromLatin1(part));
      l->setAlignment(Qt::AlignCenter);
      // The labels lie on top of the button, so they have to let clicks through to it.
      l->setAttribute(Qt::WA_TransparentForMouseEvents);
      stack->addWidget(l);
    }
    connect(pill, &QPushButton::clicked, this, [this, k] { setKind(k); });
    kl->addWidget(pill, 1);
    kindPills_.append(pill);
  }
  bl->addWidget(kindRow_);

  name_ = textBox(body, "walletName", 60);
  bl->addWidget(name_);
  detailsCaption_ = caption(body);
  bl->addWidget(detailsCaption_);
  provider_ = textBox(body, "walletProviderName", 60);
  holder_ = textBox(body, "walletHolder", 80);
  accountNo_ = textBox(body, "walletAccountNo", 34);
  iban_ = textBox(body, "walletIban", 34);
  iban_->edit()->setValidator(new UpperCaseValidator(iban_->edit()));
  for (auto* b : {provider_, holder_, accountNo_, iban_}) bl->addWidget(b);
  branchRow_ = new QWidget(body);
  auto* br = new QHBoxLayout(branchRow_);
  br->setContentsMargins(0, 0, 0, 0);
  branchCode_ = textBox(branchRow_, "walletBranchCode", 15);
  branchName_ = textBox(branchRow_, "walletBranchName", 60);
  br->addWidget(branchCode_, 1);
  br->addWidget(branchName_, 2);
  bl->addWidget(branchRow_);

  ownCaption_ = caption(body);
  bl->addWidget(ownCaption_);
  auto* rowsHost = new QWidget(body);
  rowsLayout_ = new QVBoxLayout(rowsHost);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  bl->addWidget(rowsHost);
  addField_ = new DashedAddButton(body);
  addField_->setObjectName(QStringLiteral("walletAddField"));
  addField_->setMinimumHeight(52);
  connect(addField_, &QPushButton::clicked, this,
          [this] { spawn(addFieldTask(this), this, QStringLiteral("wallet add field")); });
  bl->addWidget(addField_);

  opening_ = textBox(body, "walletOpening", 13);
  capMoneyInput(opening_->edit());
  bl->addWidget(opening_);
  openingDate_ = new WalletDateTile([this] { spawn(pickDateTask(this), this, QStringLiteral("wallet opening date")); },
                                    body);
  openingDate_->setObjectName(QStringLiteral("walletOpeningDate"));
  bl->addWidget(openingDate_);
  bl->addStretch(1);
  scroll_->setWidget(centredBody(scroll_, body));
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  saveButton_ = new WalletSaveButton(this);
  connect(saveButton_, &QPushButton::clicked, this, &WalletFormScreen::save);

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(bar_);
  // The message, the ring and the form share the space under the bar; render() shows exactly one
  // of them at a time, and the hidden ones take up no room.
  l->addWidget(message_, 1);
  // The account is still on its way: a ring turns in the page's middle.
  auto* ring = new TurningRing(this, 32);
  ring->setObjectName(QStringLiteral("walletFormRing"));
  ring->setVisible(false);
  l->addWidget(ring, 1, Qt::AlignCenter);
  l->addWidget(scroll_, 1);
  auto* foot = new QHBoxLayout;
  foot->setContentsMargins(16, 8, 16, 16);
  foot->addWidget(saveButton_);
  l->addLayout(foot);

  // Typing into a field with an error clears it.
  for (auto* b : {name_, provider_}) {
    connect(b->edit(), &QLineEdit::textEdited, this, [b] { b->setError(std::nullopt); });
  }

  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(walletViewerProvider, this, [this](ValueNotifier<WalletViewer>&) { scheduleRender(); });
  if (id_) {
    container.listen(
        walletProvider(*id_), this,
        [this](AsyncCell<std::optional<db::Wallet>>& cell) {
          if (!cell.value().hasValue()) return;
          // Set even when the answer is that there is no such account. render() needs this to tell
          // an account still on its way from a deleted one, because a deleted account never gets
          // as far as fill().
          loaded_ = true;
          const auto& w = cell.value().value();
          if (!filled_ && w && !w->deletedAt()) {
            fill(*w);  // once: later changes never overwrite typing
            // After the filled form is up, the fields saved for every account that this one lacks.
            QTimer::singleShot(0, this, [this] { mergeTemplates(); });
          }
          scheduleRender();
        },
        true);
  } else {
    // A new account has no stored rows to wait for, so the saved fields come in at once. In edit
    // mode they must follow fill(), which empties rows_ first.
    mergeTemplates();
  }
  scheduleRender();
}

// The stored account decides as soon as there is one; the flag the screen was opened with speaks
// only for a drawer that is not stored yet.
bool WalletFormScreen::isDrawer() const {
  if (stored_) return isDrawerWallet(*stored_);
  return drawerInput_;
}

// True for the default cash account and for the drawer. render() leaves these only the opening
// balance and its date, and the save passes the flag on to the name check and the update.
bool WalletFormScreen::fixedCash() const { return (stored_ && stored_->isCashDefault()) || isDrawer(); }

// Asks whether the form would show if the screen did, so the answer also holds while the screen
// itself is not on display. isVisibleTo() takes a non-const pointer, hence the cast.
bool WalletFormScreen::formShown() const { return scroll_->isVisibleTo(const_cast<WalletFormScreen*>(this)); }

WalletTextBox* WalletFormScreen::box(const QString& key) const {
  if (key == u"name") return name_;
  if (key == u"provider") return provider_;
  if (key == u"holder") return holder_;
  if (key == u"accountNo") return accountNo_;
  if (key == u"iban") return iban_;
  if (key == u"branchCode") return branchCode_;
  if (key == u"branchName") return branchName_;
  if (key == u"opening") return opening_;
  return nullptr;
}

// Null for an index out of range and also for a photo row, which has no editor.
QLineEdit* WalletFormScreen::rowEdit(int index) const {
  if (index < 0 || index >= rowCount()) return nullptr;
  return rows_[size_t(index)].edit;
}

WalletFormInput WalletFormScreen::input() const {
  WalletFormInput in;
  in.kind = kind_;
  in.name = name_->edit()->text();
  in.provider = provider_->edit()->text();
  in.holder = holder_->edit()->text();
  in.accountNo = accountNo_->edit()->text();
  in.iban = iban_->edit()->text();
  in.branchCode = branchCode_->edit()->text();
  in.branchName = branchName_->edit()->text();
  in.opening = opening_->edit()->text();
  in.openingAsOf = openingAsOf_;
  for (const Row& r : rows_) {
    WalletFormRow d = r.data;
    // The editor's text wins over data.value, which is only brought up to date when rows are
    // rebuilt or changed. A photo row has no editor and keeps its reference in data.value. The
    // rows keep their order, which saveTask() relies on.
    if (r.edit) d.value = r.edit->text();
    in.rows.append(d);
  }
  return in;
}

bool WalletFormScreen::dirty() const { return walletFormDirty(input(), stored_, id_.has_value(), saving_); }

// Only the choice changes. Fields that the new kind hides keep their text, so going from bank to
// other and back loses nothing typed.
void WalletFormScreen::setKind(const QString& kind) {
  kind_ = kind;
  scheduleRender();
}

void WalletFormScreen::setOpeningDate(std::optional<QDateTime> date) {
  openingAsOf_ = std::move(date);
  openingDate_->setDate(openingAsOf_);
}

// Makes the stored account both the content of the form and, in stored_, the state that later
// changes are compared with. It overwrites whatever was typed, so it runs on the first load and,
// after that, only when a save finds that the account has changed meanwhile.
void WalletFormScreen::fill(const db::Wallet& w) {
  filled_ = true;
  stored_ = w;
  const WalletFormInput in = walletFormInputOf(w);
  kind_ = in.kind;
  name_->edit()->setText(in.name);
  provider_->edit()->setText(in.provider);
  holder_->edit()->setText(in.holder);
  accountNo_->edit()->setText(in.accountNo);
  iban_->edit()->setText(in.iban);
  branchCode_->edit()->setText(in.branchCode);
  branchName_->edit()->setText(in.branchName);
  opening_->edit()->setText(in.opening);
  setOpeningDate(in.openingAsOf);
  // The new rows have no editors yet, so the rebuild at the end finds no old text to write over
  // the values just loaded.
  rows_.clear();
  for (const WalletFormRow& r : in.rows) {
    appendRow(r);
    // Keeps the reference as it came, for resolvedPhoto() to fall back on.
    if (r.type == u"photo") rows_.back().loaded = r.value;
  }
  rebuildRows();
}

// Adds an empty row for each field saved for all accounts that this one lacks. Labels are compared
// without regard to case, so a row "City" keeps out a saved field "city". It runs once per form,
// so a row removed afterwards does not come back while the form is open.
void WalletFormScreen::mergeTemplates() {
  if (merged_ || !container_) return;
  merged_ = true;
  const auto biz = container_->read(activeBusinessIdProvider).value();
  if (!biz) return;
  QSet<QString> before;
  for (const Row& r : rows_) before.insert(r.data.label.toLower());
  const auto defs = Phase1Queries(container_->read(dbProvider)).autoAddFieldDefs(*biz, QStringLiteral("wallet"));
  for (const auto& d : defs) {
    if (before.contains(d.label().toLower())) continue;
    // The definition's id marks the row as a saved field, which makes removeRow() ask before
    // dropping it.
    appendRow(WalletFormRow{d.label(), d.type(), QString(), d.id()});
  }
  rebuildRows();
}

void WalletFormScreen::rebuildRows() {
  // The typed values live in the editors: keep them before they go.
  for (Row& r : rows_)
    if (r.edit) r.data.value = r.edit->text();
  // Taking an item out of the layout hands it over, so it is deleted here. Its widget is deleted
  // later instead, because the rebuild can be running inside a click on one of that widget's own
  // buttons.
  while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  const SkyTokens& t = sky();
  const Strings& s = currentStrings();
  for (size_t i = 0; i < rows_.size(); ++i) {
    Row& r = rows_[i];
    auto* w = new WalletFieldTapRow(rowsLayout_->parentWidget());
    w->setObjectName(QStringLiteral("walletFieldRow%1").arg(i));
    w->setCursor(Qt::PointingHandCursor);
    auto* hl = new QHBoxLayout(w);
    hl->setContentsMargins(12, 6, 6, 6);
    const bool photo = r.data.type == u"photo";
    if (photo) {
      hl->addWidget(photoThumb(r, int(i), w));
    } else {
      auto* icon = new QLabel(w);
      const QString glyph = r.data.type == u"number" ? QStringLiteral("round/tag") : QStringLiteral("round/text_fields");
      icon->setPixmap(IconRegistry::pixmap(glyph, 20, t.muted, devicePixelRatioF()));
      hl->addWidget(icon);
    }
    auto* col = new QVBoxLayout;
    auto* label = new QLabel(r.data.label, w);
    label->setFont(walletFont(12, 700));
    col->addWidget(label);
    // The old editor is on its way out, so the pointer is dropped. For a photo row it stays null,
    // and the loops that collect typed text test for that.
    r.edit = nullptr;
    if (photo) {
      auto* state = new QLabel(rowHasPhoto(int(i)) ? s[Txt::pPhoto] : s[Txt::tapToAddPhoto], w);
      state->setObjectName(QStringLiteral("walletFieldPhotoState%1").arg(i));
      col->addWidget(state);
      // The handler keeps the row's serial and looks up its place when tapped.
      const int serial = r.serial;
      w->onTap = [this, serial] { tapRowTexts(rowAt(serial)); };
    } else {
      auto* edit = new QLineEdit(w);
      edit->setObjectName(QStringLiteral("walletFieldEdit%1").arg(i));
      edit->setPlaceholderText(s[Txt::detail]);
      edit->setMaxLength(r.data.type == u"number" ? 20 : 200);
      // This only asks an on-screen keyboard for its number layout; it does not restrict what the
      // field accepts.
      if (r.data.type == u"number") edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
      edit->setText(r.data.value);
      r.edit = edit;
      col->addWidget(edit);
      QPointer<QLineEdit> focusing(edit);
      w->onTap = [focusing] {
        if (focusing) focusing->setFocus(Qt::MouseFocusReason);
      };
    }
    hl->addLayout(col, 1);
    auto* remove = new QToolButton(w);
    remove->setObjectName(QStringLiteral("walletFieldRemove%1").arg(i));
    remove->setAutoRaise(true);
    remove->setToolTip(s[Txt::remove]);
    remove->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18, t.muted, devicePixelRatioF())));
    // A plain index is enough for this button, since every adding or removing of rows ends in a
    // rebuild that makes new buttons with new indexes.
    const int index = int(i);
    connect(remove, &QToolButton::clicked, this, [this, index] { removeRow(index); });
    hl->addWidget(remove);
    rowsLayout_->addWidget(w);
  }
}

void WalletFormScreen::appendRow(WalletFormRow data) {
  Row r;
  r.data = std::move(data);
  // Serials count up and are not reused within a form, so a handler or a waiting picker can find
  // its row after others have gone. With serials 1, 2 and 3 and the first row removed, serial 3 is
  // found at index 1; an index kept from before would point past the end.
  r.serial = ++nextSerial_;
  rows_.push_back(std::move(r));
}

int WalletFormScreen::rowAt(int serial) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].serial == serial) return int(i);
  // The photo methods that take an index ignore -1, so a handler may pass this result on without
  // testing it.
  return -1;
}

bool WalletFormScreen::rowHasPhoto(int index) const {
  if (index < 0 || index >= rowCount()) return false;
  const Row& r = rows_[size_t(index)];
  // A placeholder reference counts as a photo too, so a tap on its thumbnail opens the preview,
  // with its change and remove actions, and not the picker.
  return !r.bytes.isEmpty() || !r.data.value.isEmpty();
}

// The 40-point thumbnail: the photo picked here, else the stored one, else a camera.
QWidget* WalletFormScreen::photoThumb(const Row& r, int index, QWidget* parent) {
  const SkyTokens& t = sky();
  auto* b = new QPushButton(parent);
  b->setObjectName(QStringLiteral("walletFieldPhoto%1").arg(index));
  b->setFixedSize(40, 40);
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setToolTip(r.data.label);
  auto* stack = new QHBoxLayout(b);
  stack->setContentsMargins(0, 0, 0, 0);
  QPixmap picked;
  // Bytes that cannot be decoded leave the pixmap null, and the stored picture or the camera icon
  // is used in its place.
  if (!r.bytes.isEmpty()) picked.loadFromData(r.bytes);
  QWidget* shown = nullptr;
  if (!picked.isNull()) {
    auto* img = new QLabel(b);
    img->setObjectName(QStringLiteral("walletFieldPhotoPicked"));
    // The photo is scaled until it covers the square, then cut: 400 x 200 becomes 80 x 40, and
    // copy() keeps the left 40 x 40.
    img->setPixmap(picked.scaled(QSize(40, 40), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation).copy(0, 0, 40, 40));
    shown = img;
  } else if (!r.data.value.isEmpty() && !walletPhotoIsPlaceholder(r.data.value) && container_) {
    shown = new R2Image(*container_, r.data.value, ImageFit::cover, true, b);
    shown->setObjectName(QStringLiteral("walletFieldPhotoStored"));
  } else {
    b->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/photo_camera"), 20, t.muted, devicePixelRatioF())));
    b->setIconSize(QSize(20, 20));
  }
  if (shown) {
    // The picture covers the button and must let clicks through to it.
    shown->setAttribute(Qt::WA_TransparentForMouseEvents);
    stack->addWidget(shown);
  }
  const int serial = r.serial;
  connect(b, &QPushButton::clicked, this, [this, serial] { tapRowThumb(rowAt(serial)); });
  return b;
}

void WalletFormScreen::tapRowTexts(int index) {
  // The text side of the row only serves to add a first photo; once there is one, the thumbnail
  // alone answers.
  if (index < 0 || index >= rowCount() || rowHasPhoto(index)) return;
  spawn(pickRowImage(index), this, QStringLiteral("wallet field photo"));
}

void WalletFormScreen::tapRowThumb(int index) {
  if (index < 0 || index >= rowCount()) return;
  if (!rowHasPhoto(index)) {
    spawn(pickRowImage(index), this, QStringLiteral("wallet field photo"));
    return;
  }
  const Row& r = rows_[size_t(index)];
  QPointer<WalletFormScreen> self(this);
  const int serial = r.serial;
  // The preview calls these two later, when the screen may have gone or the rows may have moved.
  // So they hold a guarded pointer and look the row up again by its serial.
  std::function<void()> change = [self, serial] {
    if (self && self->rowAt(serial) >= 0)
      spawn(self->pickRowImage(self->rowAt(serial)), self, QStringLiteral("wallet field photo"));
  };
  std::function<void()> remove = [self, serial] {
    if (self) self->clearRowImage(self->rowAt(serial));
  };
  std::optional<QByteArray> bytes;
  if (!r.bytes.isEmpty()) bytes = r.bytes;
  std::optional<QString> key;
  // A photo picked here is shown from its bytes, a stored one by its key. A placeholder without
  // bytes gives neither, since nothing can be loaded by it.
  if (!bytes && !walletPhotoIsPlaceholder(r.data.value)) key = r.data.value;
  spawn(showImagePreview(this, bytes, key, change, remove), this, QStringLiteral("wallet field preview"));
}

QCoro::Task<> WalletFormScreen::pickRowImage(int index) {
  // A member coroutine does not keep its object alive. The guarded pointer is made before the
  // wait, and after it the screen is reached only through that pointer.
  QPointer<WalletFormScreen> self(this);
  if (!container_ || index < 0 || index >= rowCount()) co_return;
  const auto biz = container_->read(activeBusinessIdProvider).value();
  if (!biz) co_return;
  const PartyImageSeam seam = container_->read(partyImageSeamProvider);
  if (!seam.pick) co_return;
  // The row may move or be removed while the picker is open, so its serial is remembered and not
  // its index. If the row has gone by then, the picked photo is dropped.
  const int serial = rows_[size_t(index)].serial;
  auto picking = seam.pick(this, *biz, QStringLiteral("party_photo"));
  const std::optional<PartyImagePick> got = co_await picking;
  if (!self || !got || got->key.isEmpty()) co_return;
  const int at = self->rowAt(serial);
  if (at < 0) co_return;
  self->rows_[size_t(at)].data.value = got->key;
  // The bytes stay beside the key: the thumbnail can show them without loading anything, and
  // resolvedPhoto() can send them if the key is a placeholder.
  self->rows_[size_t(at)].bytes = got->bytes;
  self->rebuildRows();
}

void WalletFormScreen::clearRowImage(int index) {
  if (index < 0 || index >= rowCount()) return;
  // Both have to go, as either one makes the row count as having a photo. The loaded reference may
  // stay: resolvedPhoto() returns an empty value as it is, so a removed photo is saved as removed.
  rows_[size_t(index)].data.value.clear();
  rows_[size_t(index)].bytes.clear();
  rebuildRows();
}

// What a photo row stores: its reference; a placeholder of an older upload names
// nothing, so a photo picked here is sent now; else what the account had.
QString WalletFormScreen::resolvedPhoto(const Row& r) const {
  const QString& ref = r.data.value;
  if (ref.isEmpty() || !walletPhotoIsPlaceholder(ref)) return ref;
  if (!r.bytes.isEmpty() && container_) {
    const auto biz = container_->read(activeBusinessIdProvider).value();
    const MediaStageSeam media = container_->read(mediaStageSeamProvider);
    if (biz && media.stage) {
      const QString key = media.stage(*biz, r.bytes, QStringLiteral("party_photo"));
      if (!key.isEmpty()) return key;
    }
  }
  // Reached with a placeholder when there are no bytes to send, no active business or no way to
  // stage them, or when staging gave no key.
  return r.loaded;
}

void WalletFormScreen::addField(const NewFieldChoice& choice) {
  if (!container_) return;
  const QString name = choice.name.trimmed();
  if (name.isEmpty()) return;
  std::optional<QString> defId;
  const auto biz = container_->read(activeBusinessIdProvider).value();
  // The saved definition is written before the row is added. Without an active business there is
  // nothing to save it under, and the row then belongs to this account alone.
  if (choice.saveForAll && biz) {
    PartyRepo& parties = container_->read(partyRepoProvider);
    defId = userWriteValue(this, [&] {
      return parties.createFieldDef(currentActorId(), *biz, name, choice.type, true, 0, QStringLiteral("wallet"));
    }, QStringLiteral("wallet field"));
    if (!defId) return;  // refused: no row is added, and the error says so
  }
  for (Row& r : rows_)
    if (r.edit) r.data.value = r.edit->text();
  appendRow(WalletFormRow{name, choice.type, QString(), defId});
  rebuildRows();
}

void WalletFormScreen::removeRow(int index) {
  if (index < 0 || index >= rowCount()) return;
  // A row without a definition goes at once. One from a saved field asks first, because its
  // removal also stops the field from being added to accounts on its own.
  if (!rows_[size_t(index)].data.defId) return dropRow(index);
  spawn(removeRowTask(this, index), this, QStringLiteral("wallet remove field"));
}

// The index has to be in range, as erase() does not check it; both callers have tested it. Typed
// text is collected first so that the other rows keep theirs.
void WalletFormScreen::dropRow(int index) {
  for (Row& r : rows_)
    if (r.edit) r.data.value = r.edit->text();
  rows_.erase(rows_.begin() + index);
  rebuildRows();
}

QCoro::Task<> WalletFormScreen::removeRowTask(QPointer<WalletFormScreen> self, int index) {
  const Strings& s = currentStrings();
  auto asking = confirmDialog(self, s[Txt::walRemoveSavedFieldMsg], s[Txt::removeSavedFieldQ], s[Txt::remove],
                              s[Txt::cancel]);
  const bool yes = co_await asking;
  if (!self || !yes || !self->container_ || index >= self->rowCount()) co_return;
  try {
    // The definition is stopped before the row is dropped, so a write that fails leaves the row on
    // the form and shows the error.
    self->container_->read(partyRepoProvider).stopAutoAddField(*self->rows_[size_t(index)].data.defId);
  } catch (const std::exception& e) {
    showRefusalOrFailure(self, e, QStringLiteral("wallet field remove"));
    co_return;
  }
  requestSync(*self->container_, self);
  self->dropRow(index);
}

QCoro::Task<> WalletFormScreen::addFieldTask(QPointer<WalletFormScreen> self) {
  auto asking = askNewWalletField(self);
  const auto choice = co_await asking;
  if (!self || !choice) co_return;
  self->addField(*choice);
}

QCoro::Task<> WalletFormScreen::pickDateTask(QPointer<WalletFormScreen> self) {
  const QDate today = Clock::current().now().toLocalTime().date();
  // The picker starts from the date already set, or from today, and is given 1 January 2000 and
  // today as its limits.
  const QDateTime initial = self->openingAsOf_.value_or(Clock::current().now().toLocalTime());
  auto picking = pickDate(self, initial.date(), QDate(2000, 1, 1), today);
  const auto day = co_await picking;
  if (!self || !day) co_return;
  // The chosen day is kept as its midnight in local time.
  self->setOpeningDate(QDateTime(*day, QTime(0, 0)));
}

void WalletFormScreen::save() { spawn(saveTask(this), this, QStringLiteral("wallet form save")); }

QCoro::Task<> WalletFormScreen::saveTask(QPointer<WalletFormScreen> self) {
  // saving_ turns away a second save while the first is still waiting, for instance on the drawer
  // question.
  if (!self || self->saving_ || !self->container_) co_return;
  ProviderContainer& c = *self->container_;
  const auto biz = c.read(activeBusinessIdProvider).value();
  const auto user = currentUserId();
  if (!biz || !user) co_return;
  const Strings& s = currentStrings();
  // The values are taken once, before any wait, and the rest of the save works on this copy.
  WalletFormInput in = self->input();
  const bool fixed = self->fixedCash();
  const WalletFormName named = walletFormName(in, fixed, self->stored_);
  if (named.error == WalletNameError::accountName) {
    self->name_->setError(s[Txt::nameRequired]);
    co_return;
  }
  if (named.error == WalletNameError::provider) {
    self->provider_->setError(s[Txt::nameRequired]);
    co_return;
  }
  // Set only after the name checks, so a missing name leaves the form free to be corrected. From
  // here on, each way out that keeps the page open has to reset it: a "no" to the drawer question
  // and the handler for errors.
  self->saving_ = true;
  self->scheduleRender();
  WalletRepo& repo = c.read(walletRepoProvider);
  try {
    // input() lists the rows in the order of rows_, so the same index means the same row in both.
    // This runs inside the try block, so an error thrown while sending a photo ends the save with
    // a message.
    for (size_t i = 0; i < self->rows_.size() && i < size_t(in.rows.size()); ++i)
      if (in.rows[qsizetype(i)].type == u"photo") in.rows[qsizetype(i)].value = self->resolvedPhoto(self->rows_[i]);
    QString savedId;
    if (self->drawerInput_ && !self->id_) {
      // The question says whether the typed start is used: a drawer made elsewhere (a pull)
      // or removed for good while it stood asks again, with the words that hold now.
      for (bool existing = repo.getWallet(drawerWalletIdFor(*biz)).has_value();;) {
        const QString warnKey = existing ? QStringLiteral("walDrawerTwin") : QStringLiteral("walDrawerWarn");
        const QString body = textOr(s.extraTexts(), warnKey, QString());
        const QString yes = existing ? s[Txt::ok]
                                     : textOr(s.extraTexts(), QStringLiteral("walDrawerWarnYes"), s[Txt::save]);
        auto asking = confirmDialog(self, body, s[Txt::cashInDrawer], yes, QStringLiteral("Cancel"));
        const bool ok = co_await asking;
        if (!self) co_return;
        if (!ok || !self->container_) {
          self->saving_ = false;
          self->scheduleRender();
          co_return;
        }
        // `existing` is what the question just answered was based on. If it was asked for a new
        // drawer and a pull brought one in meanwhile, now is true and existing is false, so the
        // loop goes round and asks with the other text. It ends only when the answer fits the
        // present state.
        const bool now = self->container_->read(walletRepoProvider).getWallet(drawerWalletIdFor(*biz)).has_value();
        if (now == existing) break;
        existing = now;
      }
      // After the wait the repository is read from the container again and not used through the
      // reference taken before it.
      savedId = self->container_->read(walletRepoProvider)
                    .ensureDrawerWallet(*biz, *user, paymentHeals(*self->container_), in.openingAsOf,
                                        paisaFromText(in.opening));
    } else if (!self->id_) {
      savedId = repo.createWallet(walletFormNew(in, named.name, *user, *biz));
    } else {
      if (!self->stored_) throw AppError::withMessage(s[Txt::accountWasDeleted]);
      // Only what was changed here is written; a field changed here and elsewhere meanwhile
      // is not saved, and the form shows the account as it now stands.
      WalletUpdate u = walletFormUpdate(in, named.name, *user, *self->stored_, fixed);
      // Sends along the account as the form loaded it, the state against which a change made
      // elsewhere shows up.
      u.asLoaded = self->stored_;
      bool written = false;
      try {
        written = repo.updateWallet(u);
      } catch (const ChangedMeanwhile&) {
        // An account that still exists is filled in again as it now stands, which also renews
        // stored_ for the next try; a deleted one is left as shown. Throwing on leads to the outer
        // handler, which frees the form and reports the reason.
        if (const auto now = repo.getWallet(*self->id_); now && !now->deletedAt()) self->fill(*now);
        throw;
      }
      // Nothing was written, and the user is told that the account was deleted.
      if (!written) throw AppError::withMessage(s[Txt::accountWasDeleted]);
      savedId = *self->id_;
    }
    self->finishSave(savedId);
  } catch (const std::exception& e) {
    if (!self) co_return;
    self->saving_ = false;
    self->scheduleRender();
    showRefusalOrFailure(self, e, QStringLiteral("wallet form save"));
  }
}

// The page closes with the account's id as its result. saving_ is left set, so a further click
// while the page is closing does not save again.
void WalletFormScreen::finishSave(const QString& id) {
  savedId_ = id;
  if (container_) requestSync(*container_, this);
  closeWalletPage(this, QVariant(id));
}

void WalletFormScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  QPalette mp = message_->palette();
  mp.setColor(QPalette::WindowText, t.muted);
  message_->setPalette(mp);
  message_->setFont(walletFont(15, 500));

  // The tests run in a fixed order: access, then an account still loading or deleted, then the
  // form. With access first, a viewer without the right sees no title and no account data,
  // whatever has been loaded.
  const bool allowed = walletScreenAllowed(*container_, QStringLiteral("manage_wallets"));
  bool showForm = false;
  if (!allowed) {
    bar_->setTitle(QString());
    message_->setText(s[Txt::noAccessToThis]);
  } else if (id_ && !filled_) {
    if (!loaded_) {
      bar_->setTitle(QString());
      message_->clear();
    } else {
      bar_->setTitle(s[Txt::editAccount]);
      message_->setText(s[Txt::accountWasDeleted]);
    }
  } else {
    showForm = true;
    bar_->setTitle(drawerInput_ ? s[Txt::addCashInDrawer] : id_ ? s[Txt::editAccount] : s[Txt::cbAddAccount]);
  }
  const bool waiting = allowed && id_ && !filled_ && !loaded_;
  message_->setVisible(!showForm && !waiting);
  // The ring is not kept in a member, so it is found by the name the constructor gave it.
  if (QWidget* ring = findChild<QWidget*>(QStringLiteral("walletFormRing"))) {
    ring->setVisible(waiting);
    if (auto* r = dynamic_cast<TurningRing*>(ring)) r->setColor(t.brand);
  }
  scroll_->setVisible(showForm);
  saveButton_->setVisible(showForm);
  if (!showForm) return;

  const bool fixed = fixedCash();
  fixedCaption_->setVisible(fixed);
  fixedCaption_->setText(isDrawer() ? s[Txt::cashInDrawer] : s[Txt::cashInHand]);
  // The list holds different widget classes, so its element type has to be written out. The last
  // entry is the widget that hosts the user's own detail rows.
  for (QWidget* w : std::initializer_list<QWidget*>{kindRow_, detailsCaption_, provider_, holder_, accountNo_, iban_,
                                                   ownCaption_, addField_, rowsLayout_->parentWidget()})
    w->setVisible(!fixed);
  // Hiding the field does not empty it: input() still carries its text, whatever the kind.
  name_->setVisible(!fixed && kind_ == u"other");
  name_->setIcon(QStringLiteral("outlined/label"));
  provider_->setIcon(kind_ == u"mobile_wallet" ? QStringLiteral("outlined/smartphone") : QStringLiteral("outlined/account_balance"));
  holder_->setIcon(QStringLiteral("filled/person"));
  accountNo_->setIcon(QStringLiteral("round/tag"));
  iban_->setIcon(QStringLiteral("outlined/credit_card"));
  branchCode_->setIcon(QStringLiteral("outlined/pin"));
  branchName_->setIcon(QStringLiteral("round/location_on"));
  opening_->setIcon(QStringLiteral("outlined/payments"));
  branchRow_->setVisible(!fixed && walletKindHasBranch(kind_));

  const QStringList pillLabels{QStringLiteral("Bank account"), QStringLiteral("Digital wallet"), s[Txt::cbOther]};
  for (int i = 0; i < kindPills_.size(); ++i) {
    QPushButton* pill = kindPills_[i];
    pill->setAccessibleName(pillLabels[i]);
    // The cast relies on kindPills_ holding nothing but the KindPill objects made in the
    // constructor. Repeated calls with the same choice start no new blend, so this may run on
    // every render.
    static_cast<KindPill*>(pill)->showChosen(kKinds[i] == kind_, pillLabels[i]);
  }
  for (QLabel* c : {fixedCaption_, detailsCaption_, ownCaption_}) {
    QPalette p = c->palette();
    p.setColor(QPalette::WindowText, t.muted);
    c->setPalette(p);
  }
  detailsCaption_->setText(s[Txt::accountDetails]);
  ownCaption_->setText(s[Txt::yourOwnDetails]);
  name_->setCaption(s[Txt::accountName]);
  provider_->setCaption(kind_ == u"bank"            ? s[Txt::bankName]
                        : kind_ == u"mobile_wallet" ? s[Txt::walletName]
                                                    : s[Txt::bankServiceName]);
  holder_->setCaption(s[Txt::accountHolderName]);
  accountNo_->setCaption(QStringLiteral("Account number"));
  iban_->setCaption(QStringLiteral("IBAN"));
  branchCode_->setCaption(QStringLiteral("Branch code"));
  branchName_->setCaption(s[Txt::branchName]);
  opening_->setCaption(s[Txt::openingBalance]);
  openingDate_->setLabel(s[Txt::fromWhichDate]);
  openingDate_->setDate(openingAsOf_);
  const QString dot = QStringLiteral(" \u00B7 ");
  addField_->setText(QStringLiteral("+  ") + s[Txt::addDetail] + dot + s[Txt::text] + dot + s[Txt::number] + dot +
                     s[Txt::pPhoto]);
  addField_->setOutline(t.line);
  saveButton_->setFill(t.brand);
  saveButton_->setBusy(saving_);
}

// ---- Add-field dialog ------------------------------------------------------------------

QCoro::Task<std::optional<NewFieldChoice>> askNewWalletField(QWidget* context) {
  if (!context) co_return std::nullopt;
  const Strings& s = currentStrings();
  // The dialog is opened without blocking, and its outcome reaches this coroutine through the
  // slot, which the handlers below share with it.
  auto slot = std::make_shared<NavResultSlot>();
  auto* dialog = new QDialog(context->window());
  dialog->setObjectName(QStringLiteral("walletAddFieldDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(s[Txt::addExtraField]);
  auto* l = new QVBoxLayout(dialog);
  auto* title = new QLabel(s[Txt::addExtraField], dialog);
  title->setFont(walletFont(18, 700));
  l->addWidget(title);
  auto* name = new QLineEdit(dialog);
  name->setObjectName(QStringLiteral("walletFieldName"));
  name->setPlaceholderText(s[Txt::fieldName]);
  name->setMaxLength(40);
  l->addWidget(name);
  // Shared because the type row's callback changes it and the finished handler reads it, both
  // after this line's scope could have ended.
  auto type = std::make_shared<QString>(QStringLiteral("text"));
  auto* typeHost = new QWidget(dialog);
  auto* tl = new QVBoxLayout(typeHost);
  tl->setContentsMargins(0, 0, 0, 0);
  auto rebuild = std::make_shared<std::function<void()>>();
  // The function calls itself through a weak pointer. A shared one held inside the function would
  // keep it alive for ever.
  const std::weak_ptr<std::function<void()>> again = rebuild;
  *rebuild = [typeHost, tl, type, again, &s] {
    while (QLayoutItem* item = tl->takeAt(0)) {
      // The rebuild can be started by a click inside the row it replaces, so the old row is
      // deleted later and not on the spot.
      if (item->widget()) item->widget()->deleteLater();
      delete item;
    }
    QWidget* row = fieldTypeRow(
        [type, again](const QString& key) {
          *type = key;
          if (auto f = again.lock()) (*f)();
        },
        *type, s[Txt::text], s[Txt::pType]);
    row->setParent(typeHost);
    tl->addWidget(row);
  };
  (*rebuild)();
  QObject::connect(dialog, &QObject::destroyed, [rebuild] {});  // the picker lives as long as the dialog
  l->addWidget(typeHost);
  auto* forAll = new QCheckBox(s[Txt::saveForAllAccounts], dialog);
  forAll->setObjectName(QStringLiteral("walletFieldForAll"));
  l->addWidget(forAll);
  auto* buttons = new QHBoxLayout;
  auto* cancel = new QPushButton(s[Txt::cancel], dialog);
  auto* ok = new QPushButton(s[Txt::save], dialog);
  ok->setObjectName(QStringLiteral("walletFieldSave"));
  ok->setProperty("qirvaneButton", QStringLiteral("filled"));
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  buttons->addWidget(ok);
  l->addLayout(buttons);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  // The values are read here, while the widgets still exist, as the dialog deletes itself once
  // closed. Accepting passes them on in a map; any other ending passes an invalid value.
  QObject::connect(dialog, &QDialog::finished, slot.get(), [slot, name, forAll, type](int code) {
    QVariantMap m{{QStringLiteral("name"), name->text()},
                  {QStringLiteral("type"), *type},
                  {QStringLiteral("all"), forAll->isChecked()}};
    slot->complete(NavResult{false, code == QDialog::Accepted ? QVariant(m) : QVariant()});
  });
  // Covers a dialog that is destroyed without ever finishing: the slot is completed as cancelled,
  // so the coroutine does not wait for ever.
  QObject::connect(dialog, &QObject::destroyed, slot.get(), [slot] { slot->complete(NavResult{true, std::nullopt}); });
  QPointer<QDialog> guard = dialog;
  // The dialog's parent is the window and not the context, so it would outlive a closed screen if
  // it were not deleted here.
  QObject::connect(context, &QObject::destroyed, dialog, [guard] {
    if (guard) guard->deleteLater();
  });
  defaultToFilledButton(dialog);
  dialog->open();
  name->setFocus();
  auto waiting = awaitNavResult(slot);
  const NavResult r = co_await waiting;
  // Cancelled, rejected and, below, a name of nothing but spaces all give the same answer: no
  // field.
  if (r.cancelled || !r.value || !r.value->isValid()) co_return std::nullopt;
  const QVariantMap m = r.value->toMap();
  const QString picked = m.value(QStringLiteral("name")).toString().trimmed();
  if (picked.isEmpty()) co_return std::nullopt;
  co_return NewFieldChoice{picked, m.value(QStringLiteral("type")).toString(), m.value(QStringLiteral("all")).toBool()};
}

void registerWalletFormScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("WalletFormScreen"),
                 [](const RouteMatch& match, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   std::optional<QString> id;
                   const QString pathId = match.args.str(QStringLiteral("id"));
                   // A route without an id leaves it unset, which opens the form for a new
                   // account.
                   if (!pathId.isEmpty()) id = pathId;
                   auto* screen = new WalletFormScreen(c, id, match.args.flag(QStringLiteral("drawer")), parent);
                   const Strings& s = *c.read(stringsProvider);
                   // The guard asks dirty() when the page is about to be left. The pointer is
                   // guarded because the question can come after the screen has gone, which then
                   // counts as nothing to lose.
                   QPointer<WalletFormScreen> guarded = screen;
                   return new DiscardGuard(
                       true, [guarded] { return guarded && guarded->dirty(); }, screen, s[Txt::discardQ],
                       s[Txt::loseWhatEntered], s[Txt::discard], QStringLiteral("Cancel"), parent);
                 });
}

}  // namespace qirvane
