#include "core/text/decimal_cap_formatter.h"
#include "features/common/comms/reply_thread_page.h"
#include "features/parties/party_form_screen.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QPainterPath>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/social_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/user_prefs.h"
#include "core/repos/ledger_providers.h"
#include "core/responsive/app_sheet.h"
#include "core/text/auto_field.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/util/log.h"
#include "features/common/kit/stored_image.h"
#include "features/common/account/control_seams.h"
#include "features/common/account/credential_sheet.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/outside_links.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/confirm_choice.h"
#include "core/sync/sync_providers.h"
#include "core/sync/request_sync.h"
#include "core/providers/shared_providers.h"
#include "features/common/people/customer_login.h"
#include "features/common/people/party_support.h"
#include "features/common/kit/calc_kit.h"
#include "features/common/kit/chip_flow.h"

namespace qirvane {

namespace {

QIcon iconOf(const QString& name, const QColor& c) { return QIcon(IconRegistry::pixmap(name, 18, c)); }

QToolButton* miniButton(QWidget* parent, const QString& key, const QString& label, const QString& icon) {
  auto* b = new QToolButton(parent);
  b->setObjectName(key);
  b->setText(label);
  if (!icon.isEmpty()) b->setIcon(iconOf(icon, sky().brand));
  b->setToolButtonStyle(label.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
  b->setAutoRaise(true);
  return b;
}

}  // namespace

PartyFormScreen::PartyFormScreen(ProviderContainer& container, QString kind, std::optional<QString> partyId,
                                 QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("PartyFormScreen"));
  setAutoFillBackground(true);
  if (kind.isEmpty()) kind = QStringLiteral("customer");
  businessId_ = activeBusinessIdOf(container);
  form_ = loadPartyForm(container.read(dbProvider), kind, partyId, businessId_);
  if (partyId && !form_.partyId) form_.partyId = std::nullopt;  // not found: an empty form
  whatsappByHand_ = !form_.whatsapp.isEmpty();
  fatherShown_ = !form_.fatherName.trimmed().isEmpty();
  cnicShown_ = form_.cnicFront.current || form_.cnicBack.current;
  layout_ = defaultPartyFormLayout(kind);
  loaded_ = true;

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(8, 8, 8, 0);
  back_ = new QToolButton(this);
  back_->setObjectName(QStringLiteral("partyFormBack"));
  back_->setAutoRaise(true);
  connect(back_, &QToolButton::clicked, this, [this] {
    if (NavStack* nav = NavStack::of(this)) nav->maybePop();
  });
  title_ = new AutoText(this);
  customize_ = new QToolButton(this);
  customize_->setObjectName(QStringLiteral("partyFormCustomize"));
  customize_->setAutoRaise(true);
  connect(customize_, &QToolButton::clicked, this, [this] {
    if (!container_ || !businessId_) return;
    auto* page = new PartyFormCustomizePage(*container_, *businessId_, form_.kind, layout_);
    if (NavStack* nav = NavStack::of(this)) nav->pushPage(page, QStringLiteral("PartyFormCustomizePage"));
    else delete page;
  });
  bar->addWidget(back_);
  bar->addWidget(title_, 1);
  bar->addWidget(customize_);
  l->addLayout(bar);
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  l->addWidget(scroll_, 1);
  save_ = new QPushButton(this);
  save_->setObjectName(QStringLiteral("partyFormSave"));
  save_->setProperty("qirvaneButton", QStringLiteral("filled"));
  save_->setFixedHeight(48);
  connect(save_, &QPushButton::clicked, this, [this] { spawn(runSave(QPointer<PartyFormScreen>(this)), this, QStringLiteral("party save")); });
  auto* foot = new QHBoxLayout;
  foot->setContentsMargins(16, 8, 16, 16);
  foot->addWidget(save_);
  l->addLayout(foot);

  container.listen(partyFormLayoutProvider(PartyFormLayoutKey{businessId_.value_or(QString()), form_.kind}), this,
                   [this](AsyncCell<PartyFormLayout>& cell) {
                     if (!cell.value().hasValue()) return;
                     if (cell.value().value() == layout_) return;
                     layout_ = cell.value().value();
                     rebuildBody();
                   },
                   /*fireImmediately=*/true);
  container.listen(stringsProvider, this, [this](AppStrings&) { rebuildBody(); });
  rebuildBody();
}

QString PartyFormScreen::title() const {
  const Strings& s = currentStrings();
  if (form_.isEdit()) return s[Txt::nkEdit];
  if (form_.kind == QLatin1String("guarantor")) return s[Txt::nkAddGuarantor];
  if (form_.kind == QLatin1String("supplier")) return s[Txt::addSupplier];
  return s[Txt::addCustomer];
}

bool PartyFormScreen::canSave() const {
  if (saving_ || !container_) return false;
  ProviderContainer& c = *container_;
  if (form_.kind == QLatin1String("supplier") && partyHasPerm(c, QStringLiteral("manage_suppliers"))) return true;
  return partyHasPerm(c, form_.isEdit() ? QStringLiteral("edit_customer") : QStringLiteral("add_customer"));
}

bool PartyFormScreen::dirty() const {
  if (form_.isEdit()) return false;
  if (!form_.name.trimmed().isEmpty()) return true;
  for (const QString& p : form_.phones)
    if (!p.trimmed().isEmpty()) return true;
  return false;
}

void PartyFormScreen::addPhone() {
  form_.phones << QString();
  rebuildBody();
}

void PartyFormScreen::removePhone(int index) {
  if (index <= 0 || index >= form_.phones.size()) return;
  form_.phones.removeAt(index);
  rebuildBody();
}

void PartyFormScreen::setPhone(int index, const QString& text) {
  if (index < 0 || index >= form_.phones.size()) return;
  form_.phones[index] = text;
  if (index == 0 && !whatsappByHand_) {
    form_.whatsapp = text;
    if (AutoFormField* w = fields_.value(QStringLiteral("whatsapp"))) {
      const QSignalBlocker block(w);
      w->setText(text);
    }
  }
}

void PartyFormScreen::setWhatsApp(const QString& text) {
  form_.whatsapp = text;
  whatsappByHand_ = true;
}

void PartyFormScreen::addCustomRow(const QString& label, const QString& type, bool saveForAll) {
  const QString name = label.trimmed();
  if (name.isEmpty() || !container_) return;
  CustomRow r;
  r.label = name;
  r.type = type;
  r.autoAdd = saveForAll;
  if (saveForAll && businessId_)
    r.defId = container_->read(partyRepoProvider).createFieldDef(currentActorId(), *businessId_, name, type, true);
  form_.rows << r;
  rebuildBody();
}

QCoro::Task<> PartyFormScreen::removeCustomRow(int index) {
  QPointer<PartyFormScreen> self(this);
  if (index < 0 || index >= form_.rows.size()) co_return;
  const CustomRow row = form_.rows[index];
  if (row.valueId || !row.autoAdd || !row.defId) {
    if (row.valueId && form_.partyId && businessId_) {
      const auto stored = Phase1Queries(container_->read(dbProvider)).fieldValuesOfParty(*form_.partyId);
      for (const db::CustomFieldValue& v : stored)
        if (v.id() == *row.valueId) form_.removedValues << v;
    }
    form_.rows.removeAt(index);
    rebuildBody();
    co_return;
  }
  const Strings& s = currentStrings();
  auto asking = confirmDialog(this, s[Txt::ptyRemoveSavedFieldMsg], s[Txt::ptyRemoveSavedFieldQ], s[Txt::remove]);
  const bool yes = co_await asking;
  if (!yes || !self || !self->container_) co_return;
  self->container_->read(partyRepoProvider).stopAutoAddField(*row.defId);
  for (int i = 0; i < self->form_.rows.size(); ++i)
    if (self->form_.rows[i].defId == row.defId) {
      self->form_.rows.removeAt(i);
      break;
    }
  self->rebuildBody();
}

// A person's or a firm's name fits on two lines of a header.
constexpr int kPartyNameLimit = 80;

namespace {
// The icon in front of a form input, by its key.
QString partyFieldIcon(const QString& key) {
  if (key.startsWith(QLatin1String("phone"))) return QStringLiteral("round/phone");
  if (key == QLatin1String("whatsapp")) return QStringLiteral("round/chat");
  if (key == QLatin1String("cnic")) return QStringLiteral("outlined/badge");
  if (key == QLatin1String("email")) return QStringLiteral("round/alternate_email");
  if (key == QLatin1String("profession")) return QStringLiteral("round/work");
  if (key == QLatin1String("address")) return QStringLiteral("round/location_on");
  if (key == QLatin1String("shopName")) return QStringLiteral("outlined/storefront");
  if (key.startsWith(QLatin1String("extra"))) return QStringLiteral("outlined/label");
  return {};
}
}  // namespace

AutoFormField* PartyFormScreen::addField(QVBoxLayout* into, const QString& key, const QString& hint, const QString& text,
                                         std::function<void(const QString&)> onChange,
                                         std::function<QString(const QString&)> check) {
  auto* f = new AutoFormField(body_);
  f->setObjectName(QStringLiteral("partyField_") + key);
  // Each input carries its icon in front.
  const QString icon = partyFieldIcon(key);
  if (!icon.isEmpty()) {
    QAction* mark = f->addAction(QIcon(IconRegistry::pixmap(icon, 18, sky().muted)), QLineEdit::LeadingPosition);
    mark->setObjectName(QStringLiteral("partyFieldIcon_") + key);
    mark->setProperty("iconName", icon);
  }
  f->setPlaceholderText(hint);
  f->setToolTip(hint);
  f->setText(text);
  f->setMinimumHeight(40);
  if (check) f->setFieldValidator(check);
  auto* err = new QLabel(body_);
  err->setObjectName(QStringLiteral("partyError_") + key);
  QPalette ep = err->palette();
  ep.setColor(QPalette::WindowText, sky().bad);
  err->setPalette(ep);
  err->setVisible(false);
  connect(f, &QLineEdit::textChanged, this, [this, f, err, onChange](const QString& t) {
    onChange(t);
    if (autovalidate_) {
      f->validate();
      err->setText(f->errorText());
      err->setVisible(!f->errorText().isEmpty());
    }
  });
  fields_.insert(key, f);
  errors_.insert(key, err);
  into->addWidget(f);
  into->addWidget(err);
  return f;
}

ImageSlot* PartyFormScreen::slotFor(const QString& slot, int row) {
  if (slot == QLatin1String("photo")) return &form_.photo;
  if (slot == QLatin1String("cnic_front")) return &form_.cnicFront;
  if (slot == QLatin1String("cnic_back")) return &form_.cnicBack;
  if (slot == QLatin1String("row") && row >= 0 && row < form_.rows.size()) return &form_.rows[row].image;
  return nullptr;
}

QWidget* PartyFormScreen::imageButton(const QString& slot, int row, const QString& caption, int size) {
  auto* b = new QToolButton(body_);
  b->setObjectName(QStringLiteral("partyImage_") + slot + (row >= 0 ? QString::number(row) : QString()));
  const ImageSlot* s = slotFor(slot, row);
  const bool filled = s && s->filled();
  QPixmap pm;
  if (s && !s->bytes.isEmpty()) pm.loadFromData(s->bytes);
  if (!pm.isNull()) b->setIcon(QIcon(pm.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)));
  else b->setIcon(iconOf(filled ? QStringLiteral("round/edit") : QStringLiteral("round/add_a_photo"), sky().brand));
  b->setIconSize(QSize(size / 2, size / 2));
  b->setText(caption);
  b->setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
  b->setMinimumSize(size, size);
  if (pm.isNull() && s && s->current && container_) {
    // A picture already stored (an edited party's) fills the slot; the button takes the tap.
    auto* l = new QVBoxLayout(b);
    l->setContentsMargins(3, 3, 3, 3);
    auto* stored = new R2Image(*container_, *s->current, ImageFit::cover, std::nullopt, b);
    stored->setObjectName(QStringLiteral("partyImageStored"));
    stored->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->addWidget(stored);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setToolTip(caption);
  }
  if (slot == QLatin1String("photo")) {
    // The profile photo: a round picture with a small round badge at its lower right,
    // a pencil when filled and a plus when empty.
    b->setFixedSize(size, size);
    b->setStyleSheet(QStringLiteral("QToolButton { border-radius: %1px; background: %2; border: none; }")
                         .arg(size / 2)
                         .arg(sky().fill.name()));
    if (!pm.isNull()) {
      QPixmap round(size, size);
      round.fill(Qt::transparent);
      QPainter painter(&round);
      painter.setRenderHint(QPainter::Antialiasing);
      QPainterPath circle;
      circle.addEllipse(QRectF(0, 0, size, size));
      painter.setClipPath(circle);
      painter.drawPixmap(0, 0, pm.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
      painter.end();
      b->setIcon(QIcon(round));
      b->setIconSize(QSize(size, size));
    } else if (s && s->current && container_) {
      if (auto* stored = b->findChild<QWidget*>(QStringLiteral("partyImageStored"))) delete stored;
      auto* avatar = new AvatarCircle(form_.name, size / 2.0 - 3, *s->current, b);
      avatar->setObjectName(QStringLiteral("partyImageStored"));
      avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
      b->layout()->addWidget(avatar);
    }
    const int badgeSize = 26;
    auto* badge = new QLabel(b);
    badge->setObjectName(QStringLiteral("partyImageBadge"));
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QString badgeIcon = filled ? QStringLiteral("round/edit") : QStringLiteral("round/add");
    badge->setProperty("iconName", badgeIcon);
    badge->setFixedSize(badgeSize, badgeSize);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(IconRegistry::pixmap(badgeIcon, 16, sky().onBrand, b->devicePixelRatioF()));
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: %2px; }").arg(sky().brand.name()).arg(badgeSize / 2));
    badge->move(size - badgeSize, size - badgeSize);
    badge->raise();
  }
  connect(b, &QToolButton::clicked, this, [this, slot, row] {
    spawn(tapImage(QPointer<PartyFormScreen>(this), slot, row), this, QStringLiteral("party image"));
  });
  return b;
}

QCoro::Task<> PartyFormScreen::tapImage(QPointer<PartyFormScreen> self, QString slot, int row) {
  if (!self || !self->container_) co_return;
  ImageSlot* s = self->slotFor(slot, row);
  if (!s) co_return;
  const PartyImageSeam seam = self->container_->read(partyImageSeamProvider);
  const QString kind = slot.startsWith(QLatin1String("cnic")) ? QStringLiteral("cnic_photo") : QStringLiteral("party_photo");
  std::function<void()> pick = [self, slot, row, seam, kind]() -> void {
    if (!self || !seam.pick || !self->businessId_) return;
    spawn([](QPointer<PartyFormScreen> me, PartyImageSeam sm, QString sl, int r, QString k) -> QCoro::Task<> {
      auto picking = sm.pick(me.data(), *me->businessId_, k);
      const std::optional<PartyImagePick> got = co_await picking;
      if (!me || !got) co_return;
      if (ImageSlot* target = me->slotFor(sl, r)) {
        target->current = got->key;
        target->bytes = got->bytes;
      }
      me->rebuildBody();
    }(self, seam, slot, row, kind), self, QStringLiteral("party image pick"));
  };
  if (!s->filled()) {
    pick();
    co_return;
  }
  std::function<void()> remove = [self, slot, row] {
    if (!self) return;
    if (ImageSlot* target = self->slotFor(slot, row)) {
      target->current.reset();
      target->bytes.clear();
    }
    self->rebuildBody();
  };
  std::optional<QByteArray> bytes;
  if (!s->bytes.isEmpty()) bytes = s->bytes;
  auto preview = showImagePreview(self, bytes, s->current, pick, remove);
  co_await preview;
}

void PartyFormScreen::rebuildBody() {
  if (!container_) return;
  const Strings& s = currentStrings();
  fields_.clear();
  errors_.clear();
  body_ = new QWidget;
  auto* outer = new QVBoxLayout(body_);
  outer->setContentsMargins(16, 8, 16, 16);
  outer->setSpacing(6);
  const bool supplier = form_.kind == QLatin1String("supplier");
  const QString req = QStringLiteral(" (") + s[Txt::required] + QLatin1Char(')');
  for (const LayoutEntry& e : layout_) {
    if (!e.on) continue;
    const QString& id = e.id;
    if (id == QLatin1String("photo")) {
      auto* row = new QHBoxLayout;
      row->addStretch(1);
      row->addWidget(imageButton(QStringLiteral("photo"), -1, QString(), 84));
      row->addStretch(1);
      outer->addLayout(row);
    } else if (id == QLatin1String("name")) {
      auto* row = new QHBoxLayout;
      auto* col = new QVBoxLayout;
      addField(col, QStringLiteral("name"), s[Txt::pFullName] + req, form_.name,
               [this](const QString& t) { form_.name = t; },
               [](const QString& t) { return validatePartyName(currentStrings(), t).value_or(QString()); })
          ->setMaxLength(kPartyNameLimit);
      row->addLayout(col, 1);
      if (!fatherShown_) {
        auto* so = miniButton(body_, QStringLiteral("partyShowFather"), s[Txt::sonOf], QStringLiteral("outlined/person_add"));
        connect(so, &QToolButton::clicked, this, [this] {
          fatherShown_ = true;
          rebuildBody();
        });
        row->addWidget(so, 0, Qt::AlignTop);
      }
      outer->addLayout(row);
      if (fatherShown_) {
        auto* frow = new QHBoxLayout;
        auto* fcol = new QVBoxLayout;
        addField(fcol, QStringLiteral("father"), s[Txt::fatherName], form_.fatherName,
                 [this](const QString& t) { form_.fatherName = t; });
        frow->addLayout(fcol, 1);
        auto* hide = miniButton(body_, QStringLiteral("partyHideFather"), s[Txt::sonOf], QStringLiteral("round/close"));
        connect(hide, &QToolButton::clicked, this, [this] {
          fatherShown_ = false;
          rebuildBody();
        });
        frow->addWidget(hide, 0, Qt::AlignTop);
        outer->addLayout(frow);
      }
    } else if (id == QLatin1String("shopName")) {
      if (supplier)
        addField(outer, QStringLiteral("shopName"), s[Txt::shopName], form_.shopName,
                 [this](const QString& t) { form_.shopName = t; });
    } else if (id == QLatin1String("address")) {
      addField(outer, QStringLiteral("address"), s[Txt::address], form_.address,
               [this](const QString& t) { form_.address = t; });
    } else if (id == QLatin1String("phone")) {
      for (int k = 0; k < form_.phones.size(); ++k) {
        auto* row = new QHBoxLayout;
        auto* col = new QVBoxLayout;
        QString hint = s[Txt::phone] + QLatin1Char(' ') + QString::number(k + 1);
        if (k == 0 && form_.kind == QLatin1String("customer")) hint += req;
        const QString kind = form_.kind;
        const bool edit = form_.isEdit();
        auto* f = addField(col, QStringLiteral("phone") + QString::number(k), hint, form_.phones[k],
                           [this, k](const QString& t) { setPhone(k, t); },
                           [k, kind, edit](const QString& t) {
                             return validatePartyPhone(currentStrings(), t, k, kind, edit).value_or(QString());
                           });
        f->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        row->addLayout(col, 1);
        if (k == 0) {
          auto* add = miniButton(body_, QStringLiteral("partyAddPhone"), s[Txt::add], QStringLiteral("round/check"));
          add->setIcon(QIcon());
          add->setText(QStringLiteral("+ ") + s[Txt::add]);
          connect(add, &QToolButton::clicked, this, &PartyFormScreen::addPhone);
          row->addWidget(add, 0, Qt::AlignTop);
        } else {
          auto* rm = miniButton(body_, QStringLiteral("partyRemovePhone") + QString::number(k), QString(), QStringLiteral("round/close"));
          connect(rm, &QToolButton::clicked, this, [this, k] { removePhone(k); });
          row->addWidget(rm, 0, Qt::AlignTop);
        }
        outer->addLayout(row);
      }
    } else if (id == QLatin1String("whatsapp")) {
      auto* row = new QHBoxLayout;
      auto* col = new QVBoxLayout;
      addField(col, QStringLiteral("whatsapp"), s[Txt::whatsappNumber], form_.whatsapp,
               [this](const QString& t) { setWhatsApp(t); });
      row->addLayout(col, 1);
      if (!form_.whatsapp.trimmed().isEmpty()) {
        auto* open = miniButton(body_, QStringLiteral("partyOpenWhatsApp"), s[Txt::pOpen2], QStringLiteral("outlined/chat_bubble"));
        connect(open, &QToolButton::clicked, this, [this] {
          spawn(openWhatsApp(form_.whatsapp.trimmed()), this, QStringLiteral("open whatsapp"));
        });
        row->addWidget(open, 0, Qt::AlignTop);
      }
      outer->addLayout(row);
    } else if (id == QLatin1String("cnic")) {
      auto* row = new QHBoxLayout;
      auto* col = new QVBoxLayout;
      addField(col, QStringLiteral("cnic"), s[Txt::cnicNumber], form_.cnic, [this](const QString& t) { form_.cnic = t; });
      row->addLayout(col, 1);
      auto* photos = miniButton(body_, QStringLiteral("partyCnicPhotos"), s[Txt::photos], QStringLiteral("round/add_a_photo"));
      connect(photos, &QToolButton::clicked, this, [this] {
        cnicShown_ = !cnicShown_;
        rebuildBody();
      });
      row->addWidget(photos, 0, Qt::AlignTop);
      outer->addLayout(row);
      if (cnicShown_) {
        auto* cnicSlots = new QHBoxLayout;
        cnicSlots->addWidget(imageButton(QStringLiteral("cnic_front"), -1, s[Txt::cnicFront], 90), 1);
        cnicSlots->addWidget(imageButton(QStringLiteral("cnic_back"), -1, s[Txt::cnicBack], 90), 1);
        outer->addLayout(cnicSlots);
      }
    } else if (id == QLatin1String("profession")) {
      if (!supplier)
        addField(outer, QStringLiteral("profession"), s[Txt::ptyProfession], form_.profession,
                 [this](const QString& t) { form_.profession = t; });
    } else if (id == QLatin1String("email")) {
      addField(outer, QStringLiteral("email"), s[Txt::email], form_.email, [this](const QString& t) { form_.email = t; },
               [](const QString& t) { return validatePartyEmail(currentStrings(), t).value_or(QString()); });
    } else if (id == QLatin1String("opening")) {
      if (supplier && !form_.isEdit() && partyHasPerm(*container_, QStringLiteral("manage_suppliers"))) {
        auto* row = new QHBoxLayout;
        auto* col = new QVBoxLayout;
        auto* amount = addField(col, QStringLiteral("opening"), s[Txt::startingBalance], form_.opening,
                                [this](const QString& t) { form_.opening = t; });
        capMoneyInput(amount);
        row->addLayout(col, 1);
        const bool pay = form_.openingDirection == QLatin1String("pay");
        // The amount and the chip take the side's money colour; the chip swaps the side.
        const QColor side = pay ? money().negative : money().positive;
        QPalette ap = amount->palette();
        ap.setColor(QPalette::Text, side);
        amount->setPalette(ap);
        auto* chip = miniButton(body_, pay ? QStringLiteral("openDena") : QStringLiteral("openAdvance"),
                                pay ? s[Txt::toPay] : s[Txt::advanceWord], QStringLiteral("round/swap_horiz"));
        QPalette cp = chip->palette();
        cp.setColor(QPalette::ButtonText, side);
        chip->setPalette(cp);
        connect(chip, &QToolButton::clicked, this, [this] {
          form_.openingDirection = form_.openingDirection == QLatin1String("pay") ? QStringLiteral("advance") : QStringLiteral("pay");
          rebuildBody();
        });
        row->addWidget(chip, 0, Qt::AlignTop);
        outer->addLayout(row);
      }
    } else if (id == QLatin1String("groups")) {
      if (!supplier && businessId_) {
        auto* tile = new QPushButton(body_);
        tile->setObjectName(QStringLiteral("partyGroupsPicker"));
        tile->setProperty("qirvaneButton", QStringLiteral("outlined"));
        QStringList names;
        const auto tags = Phase4Queries(container_->read(dbProvider)).watchTags(*businessId_)->value();
        for (const db::Tag& t : tags)
          if (form_.groups.contains(t.id())) names << t.name();
        // The tile: a tag icon and the caption "Groups", the chosen groups as small chips, a chevron.
        tile->setAccessibleName(s[Txt::toolbarGroups]);
        auto* th = new QHBoxLayout(tile);
        th->setContentsMargins(12, 8, 10, 8);
        auto* tag = new QLabel(tile);
        tag->setPixmap(IconRegistry::pixmap(QStringLiteral("round/tag"), 20, sky().brand, tile->devicePixelRatioF()));
        th->addWidget(tag, 0, Qt::AlignTop);
        auto* tcol = new QVBoxLayout;
        tcol->setSpacing(4);
        auto* caption = new QLabel(s[Txt::toolbarGroups], tile);
        caption->setObjectName(QStringLiteral("partyGroupsCaption"));
        tcol->addWidget(caption);
        auto* chips = new ChipFlow(tile, 6);
        chips->setObjectName(QStringLiteral("partyGroupsChips"));
        for (const QString& n : names) {
          auto* chip = new QLabel(n, chips);
          chip->setObjectName(QStringLiteral("partyGroupChip"));
          chip->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 10px; padding: 2px 8px; }").arg(sky().line.name()));
          chips->add(chip);
        }
        if (names.isEmpty()) {
          auto* none = new QLabel(s[Txt::addGroup], tile);
          none->setObjectName(QStringLiteral("partyGroupsNone"));
          // Inside a button a label paints in the button's text colour unless told otherwise.
          none->setForegroundRole(QPalette::WindowText);
          QPalette np = none->palette();
          np.setColor(QPalette::WindowText, sky().muted);
          none->setPalette(np);
          tcol->addWidget(none);
        }
        tcol->addWidget(chips);
        chips->setVisible(!names.isEmpty());
        chips->setAttribute(Qt::WA_TransparentForMouseEvents);
        th->addLayout(tcol, 1);
        auto* chevron = new QLabel(tile);
        chevron->setPixmap(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 20, sky().muted, tile->devicePixelRatioF()));
        th->addWidget(chevron);
        for (QLabel* l : tile->findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
        tile->setMinimumHeight(th->sizeHint().height());
        connect(tile, &QPushButton::clicked, this, [this] {
          spawn(openGroupsSheet(QPointer<PartyFormScreen>(this)), this, QStringLiteral("groups sheet"));
        });
        outer->addWidget(tile);
      }
    } else if (id == QLatin1String("extras")) {
      for (int i = 0; i < form_.rows.size(); ++i) {
        const CustomRow& r = form_.rows[i];
        auto* row = new QHBoxLayout;
        if (r.type == QLatin1String("photo")) {
          row->addWidget(imageButton(QStringLiteral("row"), i, r.label + (r.image.filled() ? QString() : QStringLiteral("\n") + s[Txt::addPhoto]), 56), 1);
        } else {
          auto* col = new QVBoxLayout;
          auto* f = addField(col, QStringLiteral("extra") + QString::number(i), r.label, r.text,
                             [this, i](const QString& t) {
                               if (i < form_.rows.size()) form_.rows[i].text = t;
                             });
          if (r.type == QLatin1String("number")) f->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
          row->addLayout(col, 1);
        }
        auto* rm = miniButton(body_, QStringLiteral("partyRemoveRow") + QString::number(i), QString(), QStringLiteral("round/close"));
        connect(rm, &QToolButton::clicked, this, [this, i] {
          spawn(removeCustomRow(i), this, QStringLiteral("remove custom row"));
        });
        row->addWidget(rm, 0, Qt::AlignTop);
        outer->addLayout(row);
      }
      // "Add field" is a dashed tile around a plus.
      QPointer<PartyFormScreen> self(this);
      auto* add = new CalcDashedAdd(
          s[Txt::addField],
          [self] {
            if (self) spawn(askAddField(self), self, QStringLiteral("add field"));
          },
          s[Txt::text].toLower() + QStringLiteral(" · ") + s[Txt::number].toLower() + QStringLiteral(" · ") +
              s[Txt::pPhoto].toLower(),
          body_);
      add->setObjectName(QStringLiteral("partyAddField"));
      outer->addWidget(add);
    }
  }
  if (form_.isEdit()) {
    auto* cap = new QLabel(s[Txt::ratingPrivate], body_);
    outer->addSpacing(8);
    outer->addWidget(cap);
    auto* stars = new QHBoxLayout;
    for (int n = 1; n <= 5; ++n) {
      auto* b = new QToolButton(body_);
      b->setObjectName(QStringLiteral("partyStar") + QString::number(n));
      b->setAutoRaise(true);
      b->setIcon(iconOf(form_.rating >= n ? QStringLiteral("round/star") : QStringLiteral("round/star_outline"), sky().gold));
      b->setIconSize(QSize(26, 26));
      connect(b, &QToolButton::clicked, this, [this, n] {
        form_.rating = n;
        rebuildBody();
      });
      stars->addWidget(b);
    }
    stars->addStretch(1);
    outer->addLayout(stars);
    {
      // The review takes two lines, growing to three.
      auto* review = new ReplyBox(2, 3, body_);
      review->setObjectName(QStringLiteral("partyField_review"));
      review->setPlaceholderText(s[Txt::review]);
      review->setToolTip(s[Txt::review]);
      review->setText(form_.review);
      connect(review, &QPlainTextEdit::textChanged, this, [this, review] { form_.review = review->text(); });
      outer->addWidget(review);
    }
  }
  outer->addStretch(1);
  auto* wrap = new MaxWidthBody(body_, 720);
  const int pos = scroll_->verticalScrollBar() ? scroll_->verticalScrollBar()->value() : 0;
  scroll_->setWidget(wrap);
  scroll_->verticalScrollBar()->setValue(pos);
  if (autovalidate_) validateAll();
  scheduleRender();
}

bool PartyFormScreen::validateAll() {
  bool ok = true;
  for (auto it = fields_.constBegin(); it != fields_.constEnd(); ++it) {
    const bool valid = it.value()->validate();
    ok = ok && valid;
    if (QLabel* err = errors_.value(it.key())) {
      err->setText(it.value()->errorText());
      err->setVisible(!valid);
    }
  }
  return ok;
}

void PartyFormScreen::closeWith(std::optional<QVariant> value) {
  if (NavStack* nav = NavStack::of(this)) {
    QWidget* page = this;
    while (page->parentWidget() && page->parentWidget() != nav) page = page->parentWidget();
    nav->popPage(page, value);
  }
}

QCoro::Task<> PartyFormScreen::save() { return runSave(QPointer<PartyFormScreen>(this)); }

QCoro::Task<DuplicateAnswer> PartyFormScreen::askDuplicate(QPointer<PartyFormScreen> self, DuplicateDialogButtons b) {
  auto* dlg = new QDialog(self);
  dlg->setObjectName(QStringLiteral("partyDuplicateDialog"));
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->setWindowTitle(b.title);
  auto* l = new QVBoxLayout(dlg);
  auto* icon = new QLabel(dlg);
  // A trashed match shows the restore-from-trash icon, a live one the contact-phone icon.
  const QString iconName = b.filled == DuplicateAnswer::restore ? QStringLiteral("outlined/restore_from_trash")
                                                                : QStringLiteral("outlined/contact_phone");
  icon->setObjectName(QStringLiteral("dupIcon"));
  icon->setProperty("iconName", iconName);
  icon->setPixmap(IconRegistry::pixmap(iconName, 40, sky().brand));
  l->addWidget(icon, 0, Qt::AlignHCenter);
  auto* title = new QLabel(b.title, dlg);
  QFont tf = title->font();
  tf.setBold(true);
  tf.setPixelSize(18);
  title->setFont(tf);
  l->addWidget(title, 0, Qt::AlignHCenter);
  auto* msg = new QLabel(b.message, dlg);
  msg->setWordWrap(true);
  l->addWidget(msg);
  auto answer = std::make_shared<DuplicateAnswer>(DuplicateAnswer::change);
  auto* filled = new QPushButton(b.filledLabel, dlg);
  filled->setObjectName(QStringLiteral("dupFilled"));
  filled->setProperty("qirvaneButton", QStringLiteral("filled"));
  auto* text = new QPushButton(b.textLabel, dlg);
  text->setObjectName(QStringLiteral("dupText"));
  text->setProperty("qirvaneButton", QStringLiteral("text"));
  QObject::connect(filled, &QPushButton::clicked, dlg, [dlg, answer, a = b.filled] {
    *answer = a;
    dlg->accept();
  });
  QObject::connect(text, &QPushButton::clicked, dlg, [dlg, answer, a = b.text] {
    *answer = a;
    dlg->accept();
  });
  // Both answers run the dialog's full width.
  for (QPushButton* button : {filled, text}) {
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    l->addWidget(button);
  }
  auto closed = runDialog(dlg);
  const int code = co_await closed;
  co_return code == QDialog::Accepted ? *answer : DuplicateAnswer::change;
}

QCoro::Task<> PartyFormScreen::runSave(QPointer<PartyFormScreen> self) {
  if (!self || !self->container_ || self->saving_) co_return;
  if (!self->validateAll()) {
    self->autovalidate_ = true;
    co_return;
  }
  if (!self->businessId_) co_return;
  ProviderContainer& c = *self->container_;
  const QString actor = currentActorId();
  const QString business = *self->businessId_;
  self->saving_ = true;
  self->scheduleRender();
  // Numbers already used by another party of this kind.
  const QSet<QString> numbers = self->form_.numbersForDuplicateCheck();
  if (!numbers.isEmpty()) {
    const std::optional<PartyWithPhone> match =
        Phase1Queries(c.read(dbProvider)).findPartyWithPhone(business, self->form_.kind, numbers, self->form_.partyId);
    if (match) {
      auto asking = askDuplicate(self, duplicateDialogFor(currentStrings(), *match, self->form_.kind));
      const DuplicateAnswer a = co_await asking;
      if (!self || !self->container_) co_return;
      self->saving_ = false;
      self->scheduleRender();
      const QString route = QStringLiteral("/customer/") + match->party.id();
      if (a == DuplicateAnswer::open) {
        AppRouter::instance().pushLocation(route);
      } else if (a == DuplicateAnswer::restore) {
        const LedgerResult back = self->container_->read(partyRepoProvider).restoreFromTrash(match->party.id(), actor);
        if (back != LedgerResult::Written) {  // the form stays, and says why
          showSnack(self, partyRefusalText(currentStrings(), back), SnackOptions{std::nullopt, true, {}});
          co_return;
        }
        requestSync(*self->container_, self->container_);
        self->closeWith(std::nullopt);
        AppRouter::instance().pushLocation(route);
      }
      co_return;
    }
  }
  PartySaveResult result;
  try {
    SupplierRepo* suppliers = self->form_.kind == QLatin1String("supplier") ? &c.read(supplierRepoProvider) : nullptr;
    result = savePartyForm(c.read(dbProvider), c.read(partyRepoProvider), c.read(tagRepoProvider), suppliers, actor,
                           business, self->form_, Clock::current().now());
  } catch (const std::exception& e) {
    logLine("[party] ", QStringLiteral("save failed: ") + QString::fromUtf8(e.what()));
    self->saving_ = false;
    self->scheduleRender();
    showSnack(self, currentStrings()[Txt::ptySaveFailed]);
    co_return;
  }
  requestSync(c, &c);
  if (result.created) {
    const QStringList phones = self->form_.enteredPhones();
    if (self->form_.kind == QLatin1String("customer") && !phones.isEmpty() &&
        c.read(customerLoginSeamProvider).available()) {
      auto offering = offerLogin(self, result.partyId, business, phones.first());
      co_await offering;
      if (!self) co_return;
    }
    self->saving_ = false;
    self->closeWith(QVariant(result.partyId));
  } else {
    self->saving_ = false;
    self->closeWith(QVariant(true));
  }
}

QCoro::Task<> PartyFormScreen::offerLogin(QPointer<PartyFormScreen> self, QString partyId, QString businessId, QString phone) {
  const Strings& s = currentStrings();
  const QString name = self->form_.name.trimmed();
  auto asking = confirmIconDialog(self, QStringLiteral("round/qr_code"), s[Txt::ptyAppAccessBody],
                                  fill(s[Txt::ptyGiveAppAccess], {{QStringLiteral("{name}"), name}}), s[Txt::ptyCreateLogin],
                                  s[Txt::skipForNow]);
  const bool yes = co_await asking;
  if (!yes || !self || !self->container_) co_return;
  const std::optional<db::Party> party = Phase1Queries(self->container_->read(dbProvider)).getParty(partyId);
  if (!party) co_return;
  Q_UNUSED(businessId);
  auto creating = createCustomerLogin(self, *self->container_, *party, phone);
  co_await creating;
}

QCoro::Task<> PartyFormScreen::askAddField(QPointer<PartyFormScreen> self) {
  if (!self) co_return;
  const Strings& s = currentStrings();
  auto* dlg = new QDialog(self);
  dlg->setObjectName(QStringLiteral("partyAddFieldDialog"));
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->setWindowTitle(s[Txt::addExtraField]);
  auto* l = new QVBoxLayout(dlg);
  auto* title = new QLabel(s[Txt::addExtraField], dlg);
  QFont tf = title->font();
  tf.setBold(true);
  title->setFont(tf);
  l->addWidget(title);
  auto* name = new AutoFormField(dlg);
  name->setObjectName(QStringLiteral("partyFieldName"));
  name->setPlaceholderText(s[Txt::fieldName]);
  l->addWidget(name);
  auto type = std::make_shared<QString>(QStringLiteral("text"));
  QWidget* typeRow = fieldTypeRow([type](const QString& k) { *type = k; }, QStringLiteral("text"), s[Txt::text], s[Txt::pType]);
  typeRow->setParent(dlg);
  l->addWidget(typeRow);
  auto* all = new QCheckBox(s[Txt::ptySaveForAllCustomers], dlg);
  all->setObjectName(QStringLiteral("partyFieldForAll"));
  l->addWidget(all);
  auto* buttons = new QHBoxLayout;
  auto* cancel = new QPushButton(s[Txt::cancel], dlg);
  auto* save = new QPushButton(s[Txt::save], dlg);
  save->setObjectName(QStringLiteral("partyFieldSave"));
  save->setProperty("qirvaneButton", QStringLiteral("filled"));
  QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
  QObject::connect(save, &QPushButton::clicked, dlg, &QDialog::accept);
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  buttons->addWidget(save);
  l->addLayout(buttons);
  auto values = std::make_shared<std::pair<QString, bool>>();
  QObject::connect(dlg, &QDialog::accepted, dlg, [values, name, all] { *values = {name->text(), all->isChecked()}; });
  auto closed = runDialog(dlg);
  const int code = co_await closed;
  if (code != QDialog::Accepted || !self) co_return;
  if (values->first.trimmed().isEmpty()) co_return;
  self->addCustomRow(values->first, *type, values->second);
}

QCoro::Task<> PartyFormScreen::openGroupsSheet(QPointer<PartyFormScreen> self) {
  if (!self || !self->container_ || !self->businessId_) co_return;
  const QString business = *self->businessId_;
  SheetBuilder builder = [self, business]() -> QWidget* {
    QWidget* parent = nullptr;
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("partyGroupsSheet"));
    auto* l = new QVBoxLayout(w);
    const Strings& s = currentStrings();
    auto* title = new QLabel(s[Txt::toolbarGroups], w);
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPixelSize(18);
    title->setFont(tf);
    l->addWidget(title);
    auto* chips = new QVBoxLayout;
    l->addLayout(chips);
    auto refill = std::make_shared<std::function<void()>>();
    *refill = [self, business, chips, w, refill] {
      if (!self || !self->container_) return;
      while (QLayoutItem* it = chips->takeAt(0)) {
        delete it->widget();
        delete it;
      }
      const auto tags = Phase4Queries(self->container_->read(dbProvider)).watchTags(business)->value();
      if (tags.isEmpty()) chips->addWidget(new QLabel(currentStrings()[Txt::noGroupsYet], w));
      for (const db::Tag& t : tags) {
        auto* chip = new QCheckBox(t.name(), w);
        chip->setObjectName(QStringLiteral("partyGroupChip_") + t.id());
        chip->setChecked(self->form_.groups.contains(t.id()));
        const QString id = t.id();
        QObject::connect(chip, &QCheckBox::toggled, w, [self, id](bool on) {
          if (!self) return;
          if (on) self->form_.groups.insert(id);
          else self->form_.groups.remove(id);
          self->rebuildBody();
        });
        chips->addWidget(chip);
      }
    };
    (*refill)();
    auto* addRow = new QHBoxLayout;
    auto* name = new AutoFormField(w);
    name->setObjectName(QStringLiteral("partyNewGroupName"));
    name->setPlaceholderText(s[Txt::addGroup]);
    auto* add = new QPushButton(s[Txt::add], w);
    add->setObjectName(QStringLiteral("partyNewGroupAdd"));
    QObject::connect(add, &QPushButton::clicked, w, [self, business, name, refill] {
      const QString n = name->text().trimmed();
      if (n.isEmpty() || !self || !self->container_) return;
      const QString id = self->container_->read(tagRepoProvider).create(business, currentActorId(), n);
      name->clear();
      self->form_.groups.insert(id);
      (*refill)();
      self->rebuildBody();
    });
    addRow->addWidget(name, 1);
    addRow->addWidget(add);
    l->addLayout(addRow);
    l->addStretch(1);
    return w;
  };
  SheetOptions opts;
  opts.showDragHandle = true;
  auto sheet = showAppSheet(self, builder, opts);
  co_await sheet;
}

void PartyFormScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  QPalette p = palette();
  p.setColor(QPalette::Window, sky().canvas);
  setPalette(p);
  AutoTextContent t;
  t.text = title();
  QFont f = font();
  f.setPixelSize(20);
  f.setWeight(QFont::Bold);
  t.style.font = f;
  t.style.color = sky().ink;
  title_->setContent(t);
  back_->setIcon(iconOf(QStringLiteral("round/arrow_back"), sky().ink));
  customize_->setIcon(iconOf(QStringLiteral("outlined/settings"), sky().ink));
  customize_->setToolTip(textOr(s.extraTexts(), QStringLiteral("formCustomize"), QStringLiteral("Customize this page")));
  customize_->setVisible(businessId_.has_value());
  save_->setText(saving_ ? QStringLiteral("\u2026") : QStringLiteral("\u2713  ") + s[Txt::save]);
  save_->setEnabled(canSave());
}

// ---- registration -----------------------------------------------------------------------

namespace {
QWidget* buildForm(const RouteMatch& match, ProviderContainer& c, QWidget* parent) {
  if (!hasAccountDb(c)) return makeTitlePage(match.screenId(), match.screenId(), parent);
  QString kind = match.args.str(QStringLiteral("kind"));
  if (kind.isEmpty()) kind = QStringLiteral("customer");
  std::optional<QString> id = match.args.optStr(QStringLiteral("id"));
  if (id && id->isEmpty()) id.reset();
  auto* screen = new PartyFormScreen(c, kind, id);
  if (screen->values().isEdit()) {
    screen->setParent(parent);
    return screen;
  }
  const Strings& s = currentStrings();
  QPointer<PartyFormScreen> guarded(screen);
  auto* guard = new DiscardGuard(
      true, [guarded] { return guarded && guarded->dirty(); }, screen, s[Txt::discardQ], s[Txt::loseWhatEntered],
      s[Txt::discard], s[Txt::cancel], parent);
  guard->setObjectName(QStringLiteral("PartyFormGuard"));
  return guard;
}

QCoro::Task<std::optional<QString>> openFormFor(QWidget* context, QString kind) {
  auto pushing = AppRouter::instance().push(QStringLiteral("/party/new?kind=") + kind);
  const NavResult r = co_await pushing;
  Q_UNUSED(context);
  if (!r.value || r.value->typeId() != QMetaType::QString) co_return std::nullopt;
  co_return r.value->toString();
}
}  // namespace

void registerPartyFormScreens(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("PartyFormScreen"), &buildForm);
  container.read(partyCreateSeamProvider).openForm = &openFormFor;
}

}  // namespace qirvane
