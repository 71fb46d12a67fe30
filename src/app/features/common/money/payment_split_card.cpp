#include "core/text/decimal_cap_formatter.h"
#include "features/common/money/payment_split_card.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QVariantAnimation>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/repos/money_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/animation_speed.h"
#include "core/util/async.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/pressed_by_keys.h"
#include "features/common/kit/tab_order.h"
#include "features/common/money/wallet_providers.h"

namespace qirvane {

namespace {

// The currency symbol at the start of a split row's amount field, inside its frame; the
// typed figure keeps to the right.
void showCurrencyPrefix(QLineEdit* field, const QString& prefix) {
  auto* label = field->findChild<QLabel*>(QStringLiteral("paySplitAmtPrefix"), Qt::FindDirectChildrenOnly);
  if (!label) {
    label = new QLabel(field);
    label->setObjectName(QStringLiteral("paySplitAmtPrefix"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(field);
    row->setContentsMargins(10, 0, 0, 0);
    row->addWidget(label);
    row->addStretch();
  }
  label->setFont(field->font());
  label->setText(prefix);
  field->setTextMargins(QFontMetrics(field->font()).horizontalAdvance(prefix) + 6, 0, 0, 0);
}

}  // namespace

namespace {
constexpr int kChipHeight = 48;
constexpr qreal kChipRadius = 12;

QString extraOr(const Strings& s, const QString& key, const QString& fallback) {
  return s.extraTexts().value(key, fallback);
}
}  // namespace

// ---- PayChip ----

namespace {
constexpr int kChipSelectMs = 160;

// Screen readers hear a chip as a button.
QAccessibleInterface* payChipAccess(const QString& className, QObject* object) {
  if (auto* chip = qobject_cast<PayChip*>(object); chip && className == QLatin1String(chip->metaObject()->className()))
    return new QAccessibleWidget(chip, QAccessible::Button);
  return nullptr;
}
}  // namespace

PayChip::PayChip(PayChipLook look, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), look_(std::move(look)), onTap_(std::move(onTap)), shownSelected_(look_.selected ? 1 : 0) {
  static const bool accessInstalled = [] {
    QAccessible::installFactory(payChipAccess);
    return true;
  }();
  (void)accessInstalled;
  setFixedHeight(kChipHeight);
  setCursor(Qt::PointingHandCursor);
  // Tab reaches the chip; Space, Return or keypad Enter press it as a tap does.
  new PressedByKeys(this, [this] {
    if (look_.enabled && onTap_) onTap_();
  });
  setAccessibleName(look_.semanticLabel.value_or(look_.label));
  selectAnim_ = new QVariantAnimation(this);
  selectAnim_->setDuration(kChipSelectMs);
  selectAnim_->setEasingCurve(QEasingCurve::OutCubic);
  connect(selectAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    shownSelected_ = v.toReal();
    update();
  });
}

void PayChip::setLook(PayChipLook look) {
  const bool wasSelected = look_.selected;
  look_ = std::move(look);
  setAccessibleName(look_.semanticLabel.value_or(look_.label));
  if (look_.selected != wasSelected) {
    selectAnim_->stop();
    selectAnim_->setStartValue(shownSelected_);
    selectAnim_->setEndValue(look_.selected ? 1.0 : 0.0);
    AnimationSpeed::start(selectAnim_);
    if (AnimationSpeed::instant()) shownSelected_ = look_.selected ? 1 : 0;
  }
  updateGeometry();
  update();
}

const PayChipScale& PayChip::scale() const {
  return payChipScales()[size_t(look_.rung.value_or(look_.dense ? 1 : 0))];
}

int PayChip::contentWidth() const {
  const auto& s = scale();
  const double pad = look_.door ? s.doorPad : (look_.hug ? s.chipPadHug : s.chipPadFill);
  const double icon = look_.door ? s.doorIcon : s.chipIcon;
  const double gap = look_.door ? s.doorGap : s.chipGap;
  const double font = look_.door ? s.doorFont : s.chipFont;
  double w = 2 * pad + icon;
  if (!look_.label.isEmpty()) {
    w += gap + payTextWidth(look_.label, this->font(), controls::textScale(), font);
    if (look_.sub) w += 4 + payTextWidth(*look_.sub, this->font(), controls::textScale(), 12);
  }
  return int(std::ceil(w)) + 1;
}

QSize PayChip::sizeHint() const {
  const int w = look_.hug ? std::min(contentWidth(), int(look_.maxWidth)) : contentWidth();
  return {w, kChipHeight};
}

void PayChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!look_.enabled) p.setOpacity(0.55);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // Selected as every other choice is: the brand fill of the selected khata type,
  // blended in and out while the selection changes.
  const qreal on = shownSelected_;
  const QColor fill = lerpColor(sky().card, sky().brand, on);
  const QColor ink = lerpColor(sky().ink, sky().onBrand, on);
  QPainterPath path;
  path.addRoundedRect(r, kChipRadius, kChipRadius);
  p.fillPath(path, fill);
  if (on < 1) {
    p.setPen(QPen(controls::withAlpha(sky().line, 1 - on), 1));
    p.drawPath(path);
  }
  if (hasFocus()) {
    // The keyboard's place, drawn as the other painted choices draw it.
    QPainterPath ring;
    ring.addRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), kChipRadius - 1.5, kChipRadius - 1.5);
    p.setPen(QPen(look_.selected ? sky().onBrand : sky().brand, 2));
    p.drawPath(ring);
  }
  const auto& s = scale();
  const double pad = look_.door ? s.doorPad : (look_.hug ? s.chipPadHug : s.chipPadFill);
  const double iconSize = look_.door ? s.doorIcon : s.chipIcon;
  const double gap = look_.door ? s.doorGap : s.chipGap;
  // The rung's sizes and the sub line's 12 are logical pixels.
  QFont f = font();
  f.setPointSizeF(controls::fontPx((look_.door ? s.doorFont : s.chipFont) * controls::textScale()).pointSizeF());
  f.setWeight(look_.selected ? QFont::Bold : QFont::DemiBold);
  QFont subFont = font();
  subFont.setPointSizeF(controls::fontPx(12 * controls::textScale()).pointSizeF());
  subFont.setWeight(QFont::DemiBold);
  const double subW = look_.sub ? QFontMetricsF(subFont).horizontalAdvance(*look_.sub) : 0;
  const double available = width() - 2 * pad - iconSize - (look_.label.isEmpty() ? 0 : gap) - (look_.sub ? subW + 4 : 0);
  const QString label = QFontMetricsF(f).elidedText(look_.label, Qt::ElideRight, std::max(0.0, available));
  const double labelW = look_.label.isEmpty() ? 0 : QFontMetricsF(f).horizontalAdvance(label);
  const double content = iconSize + (look_.label.isEmpty() ? 0 : gap + labelW) + (look_.sub ? 4 + subW : 0);
  double x = look_.alignStart || look_.hug ? pad : std::max(pad, (width() - content) / 2);
  IconRegistry::paint(&p, QRectF(x, (height() - iconSize) / 2, iconSize, iconSize), look_.icon, iconSize, ink);
  x += iconSize + gap;
  if (!look_.label.isEmpty()) {
    p.setPen(ink);
    p.setFont(f);
    p.drawText(QRectF(x, 0, labelW + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
    x += labelW + 4;
  }
  if (look_.sub) {
    p.setFont(subFont);
    p.setPen(lerpColor(sky().muted, QColor(Qt::white), on));
    p.drawText(QRectF(x, 0, subW + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, *look_.sub);
  }
}

void PayChip::mouseReleaseEvent(QMouseEvent* e) {
  if (look_.enabled && rect().contains(e->position().toPoint()) && onTap_) onTap_();
}

// ---- PaymentAccountChips ----

PaymentAccountChips::PaymentAccountChips(PaymentAccountChipsInputs inputs, QWidget* parent)
    : QWidget(parent), in_(std::move(inputs)) {
  cash_ = new PayChip({}, [this] { tapCash(); }, this);
  account_ = new PayChip({}, [this] { tapAccount(); }, this);
  door_ = new PayChip({}, [this] {
    if (in_.door && in_.door->onTap) in_.door->onTap();
  }, this);
  cash_->setObjectName(QStringLiteral("payCashChip"));
  account_->setObjectName(QStringLiteral("payAccountChip"));
  setFixedHeight(kChipHeight);
  relayout();
}

void PaymentAccountChips::setInputs(PaymentAccountChipsInputs inputs) {
  in_ = std::move(inputs);
  relayout();
}

QList<db::Wallet> PaymentAccountChips::otherAccounts() const {
  QList<db::Wallet> out;
  for (const auto& w : in_.wallets)
    if (!w.isArchived() && w.id() != cashWalletIdFor(in_.businessId) && w.kind() != QLatin1String("cash")) out.append(w);
  return out;
}

bool PaymentAccountChips::choiceIsCash() const {
  return !in_.value.wallet || payCashRowFor(in_.businessId, in_.hasDrawer, in_.value) == PayCashRow::hand;
}

void PaymentAccountChips::resizeEvent(QResizeEvent*) { relayout(); }

void PaymentAccountChips::relayout() {
  const Strings& s = currentStrings();
  const PayCashRow row = payCashRowFor(in_.businessId, in_.hasDrawer, in_.value);
  const bool cash = choiceIsCash();
  QString cashLabel = QStringLiteral("Cash");
  if (row == PayCashRow::drawer) cashLabel = extraOr(s, QStringLiteral("payDrawer"), s[Txt::cashInDrawer]);
  if (row == PayCashRow::hand) cashLabel = extraOr(s, QStringLiteral("payCashHand"), s[Txt::cashInHand]);
  QString accountLabel = s[Txt::bankAccount];
  std::optional<QString> accountSub;
  if (!cash) std::tie(accountLabel, accountSub) = paymentChipLabelParts(s, *in_.value.wallet);
  QList<PayChipNeed> needs{{cashLabel, 0}};
  needs.append(!cash ? PayChipNeed{accountSub.value_or(QString()), 44} : PayChipNeed{s[Txt::bankAccount], 0});
  std::optional<PayChipNeed> doorNeed;
  if (in_.door) doorNeed = PayChipNeed{in_.door->label, 0};
  rung_ = payChipRung(font(), needs, doorNeed, controls::textScale(), width());
  const auto& sc = payChipScales()[size_t(rung_)];
  const int gap = sc.chipFont >= 14 ? 8 : 6;
  cash_->setLook({in_.showSelection && cash, row == PayCashRow::drawer ? PayChipIcons::drawer() : PayChipIcons::cash(),
                  cashLabel, std::nullopt, in_.enabled, !cash, false, rung_, false, 136, false});
  account_->setLook({in_.showSelection && !cash, PayChipIcons::bank(), accountLabel, accountSub, in_.enabled, false,
                     false, rung_, false, 10000, false});
  int doorW = 0;
  door_->setVisible(in_.door.has_value());
  if (in_.door) {
    door_->setObjectName(in_.door->key);
    door_->setLook({false, in_.door->icon, in_.door->label, std::nullopt, in_.enabled, true, false, rung_, true,
                    payChipWidth(*doorNeed, sc, font(), controls::textScale(), true) + 1, false});
    doorW = std::min(door_->contentWidth(), int(door_->look().maxWidth));
  }
  const int rest = width() - (in_.door ? doorW + gap : 0) - gap;
  int cashW = cash ? rest / 2 : std::min(cash_->contentWidth(), 136);
  const int accountW = rest - cashW;
  cash_->setGeometry(0, 0, cashW, kChipHeight);
  account_->setGeometry(cashW + gap, 0, accountW, kChipHeight);
  if (in_.door) door_->setGeometry(width() - doorW, 0, doorW, kChipHeight);
}

void PaymentAccountChips::tapCash() {
  const bool cash = choiceIsCash();
  if (in_.onClear && in_.showSelection && cash) {
    in_.onClear();
    return;
  }
  if (in_.hasDrawer && in_.showSelection && cash) {
    // Which cash: the drawer (the cash chip itself) or the cash in hand (the built-in
    // Cash wallet as an explicit account).
    // The answer goes to the form even when this row was built anew meanwhile (the
    // wallets changed while the sheet was open), so it is taken by value.
    const Strings& s = currentStrings();
    const auto onChanged = in_.onChanged;
    std::optional<db::Wallet> handWallet;
    for (const auto& w : in_.wallets)
      if (w.id() == cashWalletIdFor(in_.businessId) && !w.deletedAt()) handWallet = w;
    SheetAction drawer{PayChipIcons::drawer(), s[Txt::cashInDrawer],
                       extraOr(s, QStringLiteral("payDrawerSub"), QString()),
                       [onChanged] {
                         if (onChanged) onChanged({});
                       },
                       {}, false, QStringLiteral("payCashRowDrawer")};
    SheetAction hand{PayChipIcons::cash(), s[Txt::cashInHand], extraOr(s, QStringLiteral("payHandSub"), QString()),
                     [onChanged, handWallet] {
                       if (onChanged && handWallet) onChanged(PaymentAccountChoice{*handWallet});
                     },
                     {}, false, QStringLiteral("payCashRowHand")};
    spawn(showActionSheet(this, {drawer, hand}), this, QStringLiteral("cash row sheet"));
    return;
  }
  if (in_.onChanged) in_.onChanged({});
}

void PaymentAccountChips::tapAccount() {
  if (in_.onClear && in_.showSelection && !choiceIsCash()) {
    in_.onClear();
    return;
  }
  if (!in_.picker) return;
  std::optional<QString> current;
  if (in_.value.wallet) current = in_.value.wallet->id();
  // A wallet made from the picker changes the wallets, and the card builds this row
  // anew before the picker answers: the answer still goes to the form.
  const auto onChanged = in_.onChanged;
  in_.picker(this, currentStrings()[Txt::chooseAccount], otherAccounts(), current, true,
             [onChanged](std::optional<db::Wallet> w) {
               if (w && onChanged) onChanged(PaymentAccountChoice{*w});
             });
}

// ---- PaymentSplitCard ----

void fillPaymentInputsFrom(ProviderContainer& container, PaymentSplitCardInputs& in) {
  WalletRepo& repo = container.read(walletRepoProvider);
  const auto live = repo.listWallets(in.businessId);
  in.wallets.clear();
  for (const auto& w : visibleWallets(live, in.businessId, container.read(walletViewerProvider).value()))
    if (!w.isArchived()) in.wallets.append(w);
  in.cashChipId = cashChipIdFor(in.businessId, live);
  in.hasDrawer = false;
  for (const auto& w : live)
    if (isDrawerWallet(w)) in.hasDrawer = true;
  in.currency = query::scalarOpt<QString>(container.read(dbProvider).connection(),
                                          QStringLiteral("SELECT currency FROM businesses WHERE id = ?"), in.businessId)
                    .value_or(QStringLiteral("PKR"));
  in.container = &container;
}

PaymentSplitCard::PaymentSplitCard(PaymentSplitCardInputs inputs, QWidget* parent)
    : QWidget(parent), in_(std::move(inputs)), layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(8);
  followSources();
  rebuild();
}

void PaymentSplitCard::setInputs(PaymentSplitCardInputs inputs) {
  in_ = std::move(inputs);
  followSources();
  rebuild();
}

void PaymentSplitCard::followSources() {
  if (in_.container == followed_ && in_.businessId == followedBusiness_) return;
  for (auto& sub : follows_) sub.close();
  follows_.clear();
  followed_ = in_.container;
  followedBusiness_ = in_.businessId;
  if (!followed_ || followedBusiness_.isEmpty()) return;
  ProviderContainer& c = *followed_;
  // A wallet added, archived or trashed anywhere, a drawer made, or a right given or
  // taken away (the list is made again for the new viewer).
  follows_ << c.listen(businessWalletsProvider(followedBusiness_), this,
                       [this](AsyncCell<QList<db::Wallet>>&) { queueReread(false); });
  follows_ << c.listen(activeBusinessProvider, this, [this](auto&) { queueReread(false); });
  follows_ << c.listen(stringsProvider, this, [this](AppStrings&) { queueReread(true); });
}

void PaymentSplitCard::queueReread(bool words) {
  rereadWords_ = rereadWords_ || words;
  if (rereadQueued_) return;
  rereadQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        rereadQueued_ = false;
        const bool words = std::exchange(rereadWords_, false);
        if (!in_.container || in_.businessId != followedBusiness_) return;
        PaymentSplitCardInputs fresh = in_;
        fillPaymentInputsFrom(*in_.container, fresh);
        // A change that leaves what the card shows as it was builds nothing anew, so a
        // chip holding the keyboard keeps it.
        if (!words && fresh.wallets == in_.wallets && fresh.cashChipId == in_.cashChipId &&
            fresh.hasDrawer == in_.hasDrawer && fresh.currency == in_.currency)
          return;
        in_ = std::move(fresh);
        if (words) builtKey_.clear();
        rebuild();
      },
      Qt::QueuedConnection);
}

QString PaymentSplitCard::rowKey(const PaymentLeg& leg) const {
  return QStringLiteral("paySplitLeg-") + (leg.account ? leg.account->id() : QStringLiteral("cash"));
}

PayChipLook PaymentSplitCard::rowChipLook(const PaymentLeg& leg) const {
  const Strings& s = currentStrings();
  PayChipLook look;
  look.selected = true;
  look.dense = true;
  look.alignStart = true;
  look.enabled = in_.enabled;
  if (!leg.account) {
    look.icon = in_.hasDrawer ? PayChipIcons::drawer() : PayChipIcons::cash();
    look.label = in_.hasDrawer ? extraOr(s, QStringLiteral("payDrawer"), s[Txt::cashInDrawer]) : QStringLiteral("Cash");
    return look;
  }
  const db::Wallet& w = *leg.account;
  if (w.id() != cashWalletIdFor(in_.businessId) && w.kind() != QLatin1String("cash")) {
    const auto [title, sub] = paymentChipLabelParts(s, w);
    look.icon = PayChipIcons::bank();
    look.label = title;
    look.sub = sub;
  } else {
    look.icon = isDrawerWallet(w) ? PayChipIcons::drawer() : PayChipIcons::cash();
    look.label = walletDisplayName(s, w);
  }
  return look;
}

void PaymentSplitCard::emitChanged(const PaymentSplit& split, bool follow) {
  if (in_.onChanged) in_.onChanged(split);
  if (follow) follower_.follow(split, in_.totalPaisa, in_.onRaiseTotal);
}

void PaymentSplitCard::pick(const std::optional<PaymentLeg>& current, const QList<PaymentLeg>& taken,
                            std::function<void(std::optional<db::Wallet>)> done) {
  if (!in_.picker) return;
  const QString cashId = in_.cashChipId.value_or(cashWalletIdFor(in_.businessId));
  QSet<QString> takenIds;
  bool cashTaken = false;
  for (const auto& l : taken) {
    if (l.account) takenIds.insert(l.account->id());
    else {
      takenIds.insert(cashId);
      cashTaken = true;
    }
  }
  QList<db::Wallet> candidates;
  for (const auto& w : in_.wallets)
    if (!takenIds.contains(w.id())) candidates.append(w);
  const bool hideCash = cashTaken && cashId == cashWalletIdFor(in_.businessId);
  std::optional<QString> currentId;
  if (current && current->account) currentId = current->account->id();
  in_.picker(this, currentStrings()[Txt::chooseAccount], candidates, currentId, hideCash, std::move(done));
}

void PaymentSplitCard::addLeg(bool prefill, PaymentSplit base) {
  QPointer<PaymentSplitCard> self(this);
  pick(std::nullopt, base.legs, [self, base, prefill](std::optional<db::Wallet> w) {
    if (!self || !w) return;
    self->emitChanged(splitWithAdded(base, *w, self->in_.cashChipId, self->in_.totalPaisa, prefill), false);
  });
}

QString PaymentSplitCard::structureKey() const {
  QStringList key{in_.value.isSplit() ? QStringLiteral("split") : QStringLiteral("one"),
                  in_.totalPaisa < 1 ? QStringLiteral("none") : QStringLiteral("some"),
                  in_.enabled ? QStringLiteral("on") : QStringLiteral("off"), in_.title, in_.currency};
  for (const auto& leg : in_.value.legs) key << rowKey(leg);
  return key.join(QLatin1Char('\x1f'));
}

void PaymentSplitCard::showStatus() {
  const Strings& s = currentStrings();
  const PaymentSplit& split = in_.value;
  if (status_) {
    const SplitStatus status = splitStatusFor(split, in_.totalPaisa, bool(in_.onRaiseTotal));
    status_->setVisible(status.kind != SplitStatus::Kind::none);
    if (status.kind != SplitStatus::Kind::none) {
      const QString amount = formatPaisa(status.amountPaisa, in_.currency);
      const bool left = status.kind == SplitStatus::Kind::left;
      status_->setText(left ? fill(s[Txt::leftR], {{QStringLiteral("{r}"), amount}})
                            : fill(s[Txt::rTooMuch], {{QStringLiteral("{r}"), amount}}));
      status_->setObjectName(left ? QStringLiteral("paySplitLeft") : QStringLiteral("paySplitOver"));
      QPalette pal = status_->palette();
      pal.setColor(QPalette::WindowText, left ? sky().muted : money().negative);
      status_->setPalette(pal);
    } else {
      status_->setObjectName(QString());
    }
  }
  if (error_) {
    error_->setVisible(in_.errorText.has_value());
    error_->setText(in_.errorText.value_or(QString()));
    error_->setObjectName(in_.errorText ? QStringLiteral("paySplitError") : QString());
  }
}

void PaymentSplitCard::refreshInPlace() {
  const PaymentSplit& split = in_.value;
  for (int i = 0; i < split.legs.size(); ++i) {
    const PaymentLeg& leg = split.legs[i];
    if (QLineEdit* field = fields_.value(rowKey(leg)); field && paisaFromText(field->text()) != leg.amountPaisa)
      field->setText(leg.amountPaisa == 0 ? QString() : rupeesFromPaisa(leg.amountPaisa));
    if (auto* chip = findChild<PayChip*>(QStringLiteral("paySplitPick-") + QString::number(i))) chip->setLook(rowChipLook(leg));
  }
  showStatus();
}

void PaymentSplitCard::rebuild() {
  const QString structure = structureKey();
  if (in_.value.isSplit() && structure == builtKey_) {
    refreshInPlace();
    return;
  }
  builtKey_ = structure;
  status_ = nullptr;
  error_ = nullptr;
  // Keep the amount fields of rows that stay; drop the rest with the old widgets.
  QHash<QString, QPointer<QLineEdit>> keep;
  for (const auto& leg : in_.value.legs) {
    const QString key = rowKey(leg);
    if (fields_.contains(key) && fields_[key]) {
      keep.insert(key, fields_[key]);
      fields_[key]->setParent(nullptr);
    }
  }
  while (QLayoutItem* item = layout_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  fields_ = keep;
  if (in_.totalPaisa < 1) {
    for (auto& f : fields_)
      if (f) f->deleteLater();
    fields_.clear();
    return;
  }
  const Strings& s = currentStrings();
  const PaymentSplit& split = in_.value;
  auto* titleRow = new QWidget;
  auto* th = new QHBoxLayout(titleRow);
  th->setContentsMargins(0, 0, 0, 0);
  auto* title = new QLabel(in_.title);
  title->setObjectName(QStringLiteral("paySplitTitle"));
  th->addWidget(title, 1);
  if (split.isSplit()) {
    auto* one = new QPushButton(s[Txt::oneAccount]);
    one->setObjectName(QStringLiteral("paySplitOne"));
    one->setProperty("qirvaneButton", QStringLiteral("text"));
    one->setEnabled(in_.enabled);
    QPointer<PaymentSplitCard> self(this);
    connect(one, &QPushButton::clicked, this, [self] {
      if (!self) return;
      self->emitChanged(PaymentSplit{{PaymentLeg{primaryRowOf(self->in_.value).account, 0}}}, false);
    });
    th->addWidget(one);
  }
  layout_->addWidget(titleRow);

  if (!split.isSplit()) {
    PaymentAccountChipsInputs ci;
    ci.businessId = in_.businessId;
    if (!split.legs.isEmpty()) ci.value.wallet = split.legs.first().account;
    ci.enabled = in_.enabled;
    ci.showSelection = !split.legs.isEmpty() || (in_.paymentDefault == PaymentDefault::cash && !in_.optional);
    ci.wallets = in_.wallets;
    ci.hasDrawer = in_.hasDrawer;
    ci.picker = in_.picker;
    QPointer<PaymentSplitCard> self(this);
    ci.onChanged = [self](const PaymentAccountChoice& c) {
      if (self) self->emitChanged(PaymentSplit{{PaymentLeg{c.wallet, 0}}}, false);
    };
    if (in_.optional) ci.onClear = [self] {
        if (self) self->emitChanged(PaymentSplit::empty(), false);
      };
    bool otherExists = false;
    for (const auto& w : in_.wallets)
      if (w.id() != cashWalletIdFor(in_.businessId) && w.kind() != QLatin1String("cash")) otherExists = true;
    if (in_.allowSplit && !split.legs.isEmpty() && otherExists)
      ci.door = PayRowDoor{s[Txt::split], PayChipIcons::split(),
                           [self] {
                             if (!self) return;
                             PaymentSplit base = self->in_.value;
                             base.legs.first().amountPaisa = 0;
                             self->addLeg(false, base);
                           },
                           QStringLiteral("paySplitOpen")};
    layout_->addWidget(new PaymentAccountChips(ci));
  } else {
    for (int i = 0; i < split.legs.size(); ++i) {
      const PaymentLeg& leg = split.legs[i];
      auto* row = new QWidget;
      row->setObjectName(rowKey(leg));
      auto* h = new QHBoxLayout(row);
      h->setContentsMargins(0, 0, 0, 0);
      h->setSpacing(8);
      QPointer<PaymentSplitCard> self(this);
      auto* chip = new PayChip(rowChipLook(leg), [self, i] {
        if (!self) return;
        const PaymentSplit base = self->in_.value;
        QList<PaymentLeg> others = base.legs;
        others.removeAt(i);
        self->pick(base.legs[i], others, [self, base, i](std::optional<db::Wallet> w) {
          if (!self || !w) return;
          self->emitChanged(splitWithRepicked(base, i, *w, self->in_.cashChipId), false);
          // The part's amount is typed next: it takes the keys once the picker has given
          // them back and the card stands anew.
          QTimer::singleShot(0, self, [self, i] {
            auto* field = self ? self->findChild<QLineEdit*>(QStringLiteral("paySplitAmt-") + QString::number(i)) : nullptr;
            if (field && field->isVisible() && field->isEnabled()) field->setFocus(Qt::OtherFocusReason);
          });
        });
      });
      chip->setObjectName(QStringLiteral("paySplitPick-") + QString::number(i));
      h->addWidget(chip, 190);
      QLineEdit* field = fields_.value(rowKey(leg));
      if (!field) {
        field = new QLineEdit;
        field->setText(leg.amountPaisa == 0 ? QString() : rupeesFromPaisa(leg.amountPaisa));
        fields_.insert(rowKey(leg), field);
      } else if (paisaFromText(field->text()) != leg.amountPaisa) {
        field->setText(leg.amountPaisa == 0 ? QString() : rupeesFromPaisa(leg.amountPaisa));
      }
      field->disconnect(this);
      field->setObjectName(QStringLiteral("paySplitAmt-") + QString::number(i));
      field->setPlaceholderText(s[Txt::colAmount]);
      field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      if (!qobject_cast<const DecimalCapFormatter*>(field->validator())) capMoneyInput(field);
      field->setEnabled(in_.enabled);
      QFont bold = field->font();
      bold.setBold(true);
      field->setFont(bold);
      field->setFixedHeight(kChipHeight);
      showCurrencyPrefix(field, currencySymbolOf(in_.currency) + QLatin1Char(' '));
      connect(field, &QLineEdit::textEdited, this, [self, i](const QString& text) {
        if (self) self->emitChanged(splitWithAmount(self->in_.value, i, paisaFromText(text)), true);
      });
      h->addWidget(field, 120);
      auto* x = new QPushButton;
      x->setObjectName(QStringLiteral("paySplitX-") + QString::number(i));
      x->setAccessibleName(s[Txt::removeSplit]);
      x->setIcon(QIcon(IconRegistry::pixmap(PayChipIcons::remove(), 18, sky().muted)));
      x->setProperty("qirvaneButton", QStringLiteral("text"));
      x->setEnabled(in_.enabled);
      connect(x, &QPushButton::clicked, this, [self, i] {
        if (self) self->emitChanged(splitWithout(self->in_.value, i), true);
      });
      h->addWidget(x);
      layout_->addWidget(row);
    }
    auto* add = new QPushButton(s[Txt::addAnotherAccount]);
    add->setObjectName(QStringLiteral("paySplitAdd"));
    add->setProperty("qirvaneButton", QStringLiteral("outlined"));
    add->setEnabled(in_.enabled);
    QPointer<PaymentSplitCard> self(this);
    connect(add, &QPushButton::clicked, this, [self] {
      if (self) self->addLeg(true, self->in_.value);
    });
    layout_->addWidget(add);
    status_ = new QLabel;
    layout_->addWidget(status_);
  }
  error_ = new QLabel;
  error_->setWordWrap(true);
  {
    QPalette pal = error_->palette();
    pal.setColor(QPalette::WindowText, money().negative);
    error_->setPalette(pal);
  }
  layout_->addWidget(error_);
  showStatus();
  // The card is built after the fields around it, and again as the split changes: Tab
  // reaches its chips and amounts where the card stands, not after the rest of the form.
  placeTabStopsWhereTheyStand(this);
  // Fields of rows that went away; with one account no row shows an amount field, so
  // none of the kept fields found a row again and each would be left without a parent.
  for (auto it = fields_.begin(); it != fields_.end();) {
    bool used = false;
    if (split.isSplit())
      for (const auto& leg : split.legs)
        if (rowKey(leg) == it.key()) used = true;
    if (!used) {
      if (*it) (*it)->deleteLater();
      it = fields_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace qirvane
