/*
 * Builds a sheet of unit chips with a box for free text, and turns whichever is used into one
 * trimmed string for the waiting caller. The groups are made from the texts when the sheet is
 * built, and the chip that matches the current unit is marked. Chip taps, the Enter key and the
 * check mark all go through the same pick step, which pops the navigation stack with the text as
 * its result. The coroutine that opened the sheet then unpacks that result, or gives none when the
 * sheet closed without one.
 */
#include "features/products/unit_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/responsive/app_sheet.h"
#include "core/text/auto_field.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/form_aids.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

QList<UnitGroup> unitSheetGroups(const Strings& s) {
  const auto k = [&s](const char* key, const char* english) { return keyedText(s, key, english); };
  QList<UnitGroup> groups{
      {k("unitGroupCount", "Counting"),
       {s[Txt::piece], s[Txt::dozen], k("unitPacket", "Packet"), k("unitBox", "Box"), k("unitBag", "Bag"), k("unitBottle", "Bottle"),
        k("unitPair", "Pair"), k("unitSet", "Set"), k("unitCarton", "Carton"), k("unitRoll", "Roll")}},
      {k("unitGroupWeight", "Weight"), {QStringLiteral("Kg"), k("unitGram", "Gram"), k("unitTola", "Tola"), k("unitMaund", "Maund")}},
      {k("unitGroupVolume", "Liquid"), {QStringLiteral("Litre"), k("unitMl", "ml"), k("unitGallon", "Gallon")}},
      {k("unitGroupLength", "Length"), {k("unitMetre", "Metre"), k("unitFoot", "Foot"), k("unitGaz", "Gaz"), k("unitInch", "Inch")}},
  };
  // A blank label would make an empty chip whose pick is refused, so such units are dropped. A
  // group keeps its heading even if no unit is left in it.
  for (UnitGroup& g : groups) g.units.removeIf([](const QString& u) { return u.trimmed().isEmpty(); });
  return groups;
}

// "Kg" and " kg " count as the same unit. With a blank current unit no chip is marked, because
// unitSheetGroups leaves blank labels out.
bool unitChipSelected(const QString& label, const QString& currentUnit) {
  return label.trimmed().toLower() == currentUnit.trimmed().toLower();
}

// Spaces inside the text stay: "  big box " gives "big box", while "   " gives none.
std::optional<QString> unitPickText(const QString& typed) {
  const QString t = typed.trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

namespace {

class UnitSheet : public Screen {
 public:
  // Both arguments are used only while building; the chip handlers keep their own copies of the
  // unit labels.
  UnitSheet(QString current, const Strings& s) {
    setObjectName(QStringLiteral("UnitSheet"));
    const SkyTokens& t = sky();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the width of the viewport, so with the sideways bar off the content has to
    // fit that width and scrolls only downwards.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(20, 12, 20, 18);
    col->setSpacing(8);

    auto* title = new QLabel(keyedText(s, "unitSheetTitle", "Choose unit"), body);
    title->setObjectName(QStringLiteral("unitSheetTitle"));
    title->setFont(walletFont(18, 800));
    col->addWidget(title);

    for (const UnitGroup& g : unitSheetGroups(s)) {
      auto* head = new QLabel(g.heading, body);
      head->setFont(walletFont(12, 700));
      QPalette hp = head->palette();
      hp.setColor(QPalette::WindowText, t.muted);
      head->setPalette(hp);
      col->addSpacing(4);
      col->addWidget(head);
      auto* chips = new ChipFlow(body, 8);
      // Each handler holds its unit by value, since the group list is a temporary that is gone
      // once the loop ends.
      for (const QString& unit : g.units)
        chips->add(filterChip(unit, unitChipSelected(unit, current), [this, unit] { pick(unit); }, {},
                              QStringLiteral("unitChip_") + unit));
      col->addWidget(chips);
    }

    // The own-unit box: pencil, field, check mark; a tap anywhere focuses the field.
    auto* box = new QWidget(body);
    box->setObjectName(QStringLiteral("unitOwnBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the border on the box itself; the label, field and button inside do
    // not inherit it.
    box->setStyleSheet(QStringLiteral("QWidget#unitOwnBox { border: 1px solid %1; border-radius: 12px; }").arg(t.line.name()));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 4, 6, 4);
    auto* pencil = new QLabel(box);
    pencil->setPixmap(IconRegistry::pixmap(QStringLiteral("round/edit"), 18, t.muted, devicePixelRatioF()));
    row->addWidget(pencil);
    own_ = new AutoField(box);
    own_->setObjectName(QStringLiteral("unitOwnField"));
    own_->setFrame(false);
    own_->setPlaceholderText(keyedText(s, "unitOwn", "Own unit"));
    own_->setMinimumHeight(40);
    row->addWidget(own_, 1);
    auto* ok = new QToolButton(box);
    ok->setObjectName(QStringLiteral("unitOwnAdd"));
    ok->setToolTip(s[Txt::add]);
    ok->setAutoRaise(true);
    ok->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/check"), 22, t.primary, devicePixelRatioF())));
    row->addWidget(ok);
    connect(own_, &QLineEdit::returnPressed, this, [this] { pick(own_->text()); });
    connect(ok, &QToolButton::clicked, this, [this] { pick(own_->text()); });
    col->addSpacing(6);
    col->addWidget(new FieldTapArea(box, body));
    // Takes up spare height, so the rows stay together at the top of a tall sheet.
    col->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll);
  }

  QLineEdit* ownField() const { return own_; }

 protected:
  void render() override {}

 private:
  // Ends the sheet with its result. The QVariant holds a QString, the type showUnitSheet tests
  // for; if no stack is found around the sheet, the pick has no effect.
  void pick(const QString& text) {
    const std::optional<QString> unit = unitPickText(text);
    if (!unit) return;
    if (NavStack* nav = NavStack::of(this)) nav->pop(QVariant(*unit));
  }

  QLineEdit* own_ = nullptr;
};

}  // namespace

QCoro::Task<std::optional<QString>> showUnitSheet(QWidget* context, QString currentUnit, const Strings& s) {
  if (!context) co_return std::nullopt;
  SheetOptions options;
  options.intent = SheetIntent::picker;
  options.showDragHandle = true;
  // The builder keeps a pointer to the caller's texts and no copy, so they must still exist when
  // it runs. The current unit is copied into it.
  const Strings* texts = &s;
  SheetBuilder builder = [currentUnit, texts]() -> QWidget* { return new UnitSheet(currentUnit, *texts); };
  auto sheet = showAppSheet(context, builder, options);
  const NavResult r = co_await sheet;
  if (!r.value || !r.value->canConvert<QString>()) co_return std::nullopt;
  co_return unitPickText(r.value->toString());
}

}  // namespace qirvane
