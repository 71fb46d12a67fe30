/*
 * Shows the bottom sheets that pick a sort, pick a khata group, ask for a name and manage saved
 * presets. Each public function wraps its widgets in a builder, gives it to showAppSheet() and
 * awaits the result. A row or button ends the sheet by popping the navigation stack through
 * popWith(), and textOf() turns that result into an optional string. The presets sheet stays open
 * while it works: its widgets ask PresetsModel for each change, the model writes to the
 * preferences before it alters its own lists, and the sheet then redraws itself from the model.
 */
#include "features/common/khata/khata_sheets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "core/l10n/count_text.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/user_prefs.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/sync_engine.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/animation_speed.h"
#include "core/util/async.h"
#include "core/util/log.h"
#include "core/util/uuid.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/list_sheet_keys.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

using namespace controls;

namespace {

// A tappable row: an icon, a title, an optional second line and an optional check.
// The current row is tinted in the accent; the light tint under the pointer eases in
// and out over 200 ms.
class SheetRow : public QWidget {
 public:
  static constexpr int kTintMs = 200;
  SheetRow(QString icon, QString title, QString subtitle, bool current, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), icon_(std::move(icon)), title_(std::move(title)), subtitle_(std::move(subtitle)),
        current_(current), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(subtitle_.isEmpty() ? 48 : 60);
    setAttribute(Qt::WA_Hover);
    // The animation starts with both ends at zero, so a fresh row shows no hover tint and retint()
    // already has an end value to compare its target with.
    tint_ = new QVariantAnimation(this);
    tint_->setObjectName(QStringLiteral("rowTint"));
    tint_->setDuration(kTintMs);
    tint_->setEasingCurve(QEasingCurve::InOutCubic);
    tint_->setStartValue(0.0);
    tint_->setEndValue(0.0);
    connect(tint_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  }
  QSize sizeHint() const override { return {320, subtitle_.isEmpty() ? 48 : 60}; }
  // What a click on the row does; whether it is the choice in force.
  void tap() {
    if (onTap_) onTap_();
  }
  bool isCurrent() const { return current_; }
  // A second line may take up to this many lines, cut with an ellipsis after the last.
  void setSubtitleLines(int lines) {
    subtitleLines_ = std::max(1, lines);
    // Tells the parent layout to ask for the height again, since the new limit can switch
    // hasHeightForWidth() on or off.
    updateGeometry();
  }
  // Only a row with a second line that may wrap depends on its width; other rows keep the fixed 48
  // or 60 pixels of sizeHint().
  bool hasHeightForWidth() const override { return !subtitle_.isEmpty() && subtitleLines_ > 1; }
  int heightForWidth(int w) const override {
    if (!hasHeightForWidth()) return sizeHint().height();
    // The base of 60 already holds one subtitle line. With a limit of 2, a subtitle too wide for
    // the row gives 60 + 18 = 78, and one that fits stays at 60.
    return 60 + (subtitleLinesAt(w) - 1) * kSubtitleLineH;
  }

 protected:
  void enterEvent(QEnterEvent* e) override {
    hovered_ = true;
    retint();
    QWidget::enterEvent(e);
  }
  void leaveEvent(QEvent* e) override {
    hovered_ = false;
    retint();
    QWidget::leaveEvent(e);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const SkyTokens& t = sky();
    // The painted card is inset by 4 pixels on the left and right. subtitleLinesAt() subtracts the
    // same 8 pixels, so the two must change together.
    const QRectF r = QRectF(rect()).adjusted(4, 2, -4, -2);
    const qreal hover = tint_->currentValue().toReal();
    // The current row keeps a fixed tint and ignores the pointer; for other rows the alpha follows
    // the animated hover value from 0 to 0.9.
    const QColor tint = current_ ? withAlpha(t.primary, 0.12) : withAlpha(t.fill, 0.9 * hover);
    if (current_ || hover > 0) {
      QPainterPath path;
      path.addRoundedRect(r, 12, 12);
      p.fillPath(path, tint);
    }
    const QColor ink = current_ ? t.primary : t.ink;
    qreal x = r.left() + 12;
    if (!icon_.isEmpty()) {
      IconRegistry::paint(&p, QRectF(x, r.center().y() - 10, 20, 20), icon_, 20, current_ ? t.primary : t.muted);
      x += 32;
    }
    // The check is painted from 32 pixels before the right edge, so 40 keeps the text 8 pixels
    // clear of it.
    const qreal endPad = current_ ? 40 : 12;
    if (subtitle_.isEmpty()) {
      drawText(&p, QRectF(x, r.top(), r.right() - endPad - x, r.height()), title_, fontPx(15, current_ ? 700 : 500), ink);
    } else {
      drawText(&p, QRectF(x, r.top() + 6, r.right() - endPad - x, 22), title_, fontPx(15, 700), ink);
      const int lines = subtitleLinesAt(width());
      // The text box grows by the same 18 pixels per extra line as heightForWidth(), so the lines
      // measured there are the lines drawn here.
      drawText(&p, QRectF(x, r.top() + 28, r.right() - endPad - x, 20 + (lines - 1) * kSubtitleLineH), subtitle_, fontPx(12.5),
               t.muted, lines);
    }
    if (current_) IconRegistry::paint(&p, QRectF(r.right() - 32, r.center().y() - 10, 20, 20), QStringLiteral("round/check"), 20, t.primary);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The release must land inside the row, so pressing and then dragging off it cancels the tap.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }

 private:
  void retint() {
    const qreal to = hovered_ ? 1.0 : 0.0;
    // The end value is the target of the last run, so a repeated enter or leave with the same
    // target does not restart the animation.
    if (tint_->endValue().toReal() == to) return;
    tint_->stop();
    // Starts from the value on screen, not from 0 or 1. If the pointer leaves when the tint has
    // reached 0.4, it fades from 0.4 to 0 without a jump.
    tint_->setStartValue(tint_->currentValue());
    tint_->setEndValue(to);
    AnimationSpeed::start(tint_);
  }

  static constexpr int kSubtitleLineH = 18;
  // How many lines the second line takes in a row of this width.
  int subtitleLinesAt(int w) const {
    if (subtitleLines_ <= 1) return 1;
    // Mirrors the horizontal positions in paintEvent(): both insets, the left padding, the icon
    // column and the end padding. A row 320 wide with an icon and no check leaves 320 - 8 - 12 -
    // 32 - 12 = 256 pixels for the text.
    const qreal room = w - 8 - 12 - (icon_.isEmpty() ? 0 : 32) - (current_ ? 40 : 12);
    return textWidth(subtitle_, fontPx(12.5)) > room ? subtitleLines_ : 1;
  }

  QString icon_, title_, subtitle_;
  int subtitleLines_ = 1;
  bool current_;
  bool hovered_ = false;
  std::function<void()> onTap_;
  // A child of the row, so Qt deletes it together with the row.
  QVariantAnimation* tint_;
};

// The keys over a sheet of rows: a current row (the choice in force first) the arrows
// move and Enter taps.
void rowKeys(QWidget* content) {
  // Looks the rows up afresh at each call instead of keeping pointers to them. The key handler
  // below and the starting position both use this list, so their indexes agree.
  const auto rows = [content] {
    QList<QWidget*> out;
    // The row has no meta-object of its own: it is told apart by its type.
    for (QWidget* w : content->findChildren<QWidget*>())
      if (dynamic_cast<SheetRow*>(w)) out << w;
    return out;
  };
  // An index outside the list makes value() return null, the cast then fails, and Enter does
  // nothing.
  auto* keys = new ListSheetKeys(content, nullptr, rows, [rows](int row) {
    if (auto* r = dynamic_cast<SheetRow*>(rows().value(row))) r->tap();
  });
  // When no row is marked as current, setCurrent() is not called and the key helper keeps its own
  // starting state.
  const QList<QWidget*> shown = rows();
  for (int i = 0; i < shown.size(); ++i)
    if (dynamic_cast<SheetRow*>(shown[i])->isCurrent()) keys->setCurrent(i);
}

// A default QColor is invalid, so leaving the colour out keeps the label's inherited palette.
QLabel* heading(const QString& text, qreal size, int weight, QWidget* parent, const QColor& color = {}) {
  auto* l = new QLabel(text, parent);
  l->setFont(fontPx(size, weight));
  l->setWordWrap(true);
  if (color.isValid()) {
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
  }
  return l;
}

// An empty value closes the sheet without a choice, which textOf() reports as nothing. Without a
// navigation stack around the widget the call does nothing.
void popWith(QWidget* content, std::optional<QVariant> value) {
  if (NavStack* stack = NavStack::of(content)) stack->pop(std::move(value));
}

// An empty string is still an answer and differs from nothing: saving a blank name returns ""
// while cancelling returns no value. Callers that need a real name must test for both.
std::optional<QString> textOf(const NavResult& r) {
  if (r.cancelled || !r.value) return std::nullopt;
  return r.value->toString();
}

// A scrolling column inside a sheet.
QWidget* scrolling(QWidget* body, QWidget* parent) {
  auto* area = new QScrollArea(parent);
  area->setFrameShape(QFrame::NoFrame);
  // Keeps the body as wide as the viewport, so long rows wrap or are cut instead of running off
  // sideways where no scroll bar is offered.
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll area takes ownership of the body here, whatever parent it was created with.
  area->setWidget(body);
  return area;
}

}  // namespace

// The row whose id equals `current` is tinted and becomes the starting row for the keys. Tapping
// it returns the same id again, so an answer does not prove that the sort has changed.
QCoro::Task<std::optional<QString>> pickKbSort(QWidget* context, QString current) {
  SheetBuilder build = [current]() -> QWidget* {
    const Strings& s = currentStrings();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("sortSheet"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(16, 16, 16, 16);
    col->addWidget(heading(s[Txt::sort], 17, 800, content));
    auto* body = new QWidget(content);
    auto* bl = new QVBoxLayout(body);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(2);
    for (const KbSortGroup& g : kbSortGroups()) {
      auto* label = heading(s[g.label].toUpper(), 11.5, 800, body, sky().muted);
      QFont spaced = label->font();
      spaced.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
      label->setFont(spaced);
      label->setContentsMargins(12, 10, 0, 2);
      bl->addWidget(label);
      for (const KbSort& sort : g.sorts) {
        // The tap happens long after this loop has ended, so the handler captures its own copy of
        // the id and not the loop's reference.
        const QString id = sort.id;
        auto* row = new SheetRow(sort.icon, s[sort.label], {}, id == current, [content, id] { popWith(content, id); }, body);
        row->setObjectName(QStringLiteral("sort:") + id);
        bl->addWidget(row);
      }
    }
    bl->addStretch(1);
    col->addWidget(scrolling(body, content), 1);
    // Comes last because it needs every row in place to find the current one.
    rowKeys(content);
    return content;
  };
  SheetOptions options;
  options.intent = SheetIntent::picker;
  options.showDragHandle = true;
  options.maxHeight = 0.78;
  auto shown = showAppSheet(context, build, options);
  const NavResult r = co_await shown;
  co_return textOf(r);
}

QCoro::Task<std::optional<QString>> pickKhataGroup(QWidget* context, QList<std::pair<db::KhataGroup, qint64>> groups) {
  SheetBuilder build = [groups]() -> QWidget* {
    const Strings& s = currentStrings();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("groupPicker"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(16, 16, 16, 16);
    col->addWidget(heading(s[Txt::addToKhataGroup], 17, 800, content));
    // The marker travels in the same string as a group id, so a caller must test for it before
    // using the answer as an id.
    auto* add = new SheetRow(QStringLiteral("round/add"), s[Txt::newGroup], {}, false,
                             [content] { popWith(content, QStringLiteral("__new__")); }, content);
    add->setObjectName(QStringLiteral("group:new"));
    col->addWidget(add);
    auto* line = new QFrame(content);
    line->setFrameShape(QFrame::HLine);
    col->addWidget(line);
    // With no groups the sheet still offers the row for a new one, and this note stands in for the
    // list.
    if (groups.isEmpty()) {
      auto* none = heading(s[Txt::noKhataGroups], 13.5, 500, content, sky().muted);
      none->setAlignment(Qt::AlignCenter);
      col->addWidget(none);
    }
    for (const auto& [g, count] : groups) {
      const QString id = g.id();
      auto* row = new SheetRow(QStringLiteral("outlined/menu_book"), g.name(),
                               countText(s, count, Txt::nKhatasOne, Txt::nKhatas), false,
                               [content, id] { popWith(content, id); }, content);
      row->setObjectName(QStringLiteral("group:") + id);
      col->addWidget(row);
    }
    col->addStretch(1);
    rowKeys(content);
    return content;
  };
  SheetOptions options;
  options.intent = SheetIntent::picker;
  options.showDragHandle = true;
  auto shown = showAppSheet(context, build, options);
  const NavResult r = co_await shown;
  co_return textOf(r);
}

namespace {
// Serves both askName() overloads; `look` is null for the plain prompt. The pointer is read only
// while the widgets are being built, so the signal handlers below must not capture it.
QWidget* namePrompt(const QString& title, const QString& hint, const QString& start, const NamePromptLook* look) {
    const Strings& s = currentStrings();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("namePrompt"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(14);
    col->addWidget(heading(title, 18, 700, content));
    auto* field = new QLineEdit(start, content);
    field->setObjectName(QStringLiteral("nameField"));
    field->setMinimumHeight(42);
    // Label and placeholder exclude each other: when a field label is given, the hint is not shown
    // at all.
    if (look && !look->fieldLabel.isEmpty()) {
      auto* name = heading(look->fieldLabel, 13, 600, content);
      name->setObjectName(QStringLiteral("nameFieldLabel"));
      // Ties the label to the field, so that accessibility tools can announce it as the field's
      // name.
      name->setBuddy(field);
      auto* labelled = new QVBoxLayout;
      labelled->setSpacing(6);
      labelled->addWidget(name);
      labelled->addWidget(field);
      col->addLayout(labelled);
    } else {
      field->setPlaceholderText(hint);
      col->addWidget(field);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(look && !look->cancelText.isEmpty() ? look->cancelText : s[Txt::cancel], content);
    cancel->setObjectName(QStringLiteral("nameCancel"));
    cancel->setProperty("qirvaneButton", QStringLiteral("text"));
    auto* save = new QPushButton(s[Txt::save], content);
    save->setObjectName(QStringLiteral("nameSave"));
    save->setProperty("qirvaneButton", QStringLiteral("filled"));
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    col->addLayout(buttons);
    col->addStretch(1);
    if (look && look->capitaliseWords)
      QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString& typed) {
        QString out = typed;
        for (int i = 0; i < out.size(); ++i)
          if (i == 0 || out[i - 1].isSpace()) out[i] = out[i].toUpper();
        // Leaves early when nothing changes, because setText() clears the undo history and the
        // selection.
        if (out == typed) return;
        // setText() moves the cursor to the end, which would disturb typing in the middle of a
        // name. Letters are raised one for one, so the length is unchanged and the old position
        // still fits.
        const int at = field->cursorPosition();
        field->setText(out);
        field->setCursorPosition(at);
      });
    QObject::connect(cancel, &QPushButton::clicked, content, [content] { popWith(content, std::nullopt); });
    // Save and Enter both return the text exactly as typed, possibly blank or with spaces around
    // it; trimming and rejecting are left to the caller.
    QObject::connect(save, &QPushButton::clicked, content, [content, field] { popWith(content, field->text()); });
    QObject::connect(field, &QLineEdit::returnPressed, content, [content, field] { popWith(content, field->text()); });
    field->setFocus();
    return content;
}
}  // namespace

QCoro::Task<std::optional<QString>> askName(QWidget* context, QString title, QString hint, QString start) {
  SheetBuilder build = [title, hint, start]() -> QWidget* { return namePrompt(title, hint, start, nullptr); };
  auto shown = showAppSheet(context, build, SheetOptions{});
  const NavResult r = co_await shown;
  co_return textOf(r);
}

QCoro::Task<std::optional<QString>> askName(QWidget* context, QString title, QString start, NamePromptLook look) {
  // The builder holds its own copy of `look` and passes the address of that copy, which stays
  // valid while namePrompt() runs.
  SheetBuilder build = [title, start, look]() -> QWidget* { return namePrompt(title, look.hint, start, &look); };
  auto shown = showAppSheet(context, build, SheetOptions{});
  const NavResult r = co_await shown;
  co_return textOf(r);
}

QCoro::Task<std::optional<QString>> askKhataGroupName(QWidget* context) {
  const Strings& s = currentStrings();
  // No field label is set, so the hint appears as a placeholder, and the empty cancel text falls
  // back to the standard one.
  auto asked = askName(context, s[Txt::newGroup], QString(), NamePromptLook{{}, {}, s[Txt::groupNameHint], true});
  std::optional<QString> out = co_await asked;
  co_return out;
}

// ---- presets --------------------------------------------------------------------------

PresetsModel::PresetsModel(PresetsSheetPorts ports) : ports_(std::move(ports)) {
  if (!ports_.prefs) return;
  saved_ = loadKbTemplates(*ports_.prefs, kBoardViewsKey);
  hidden_ = loadHiddenPresets(*ports_.prefs);
}

// Every change to the saved list after construction passes through here, so a refusal leaves both
// the store and the list on screen as they were.
bool PresetsModel::persist(const QList<KbExportTemplate>& list) {
  // A list longer than the store holds would show views that are never kept.
  if (!kbFitsStore(list)) return false;
  // The list shown is the list stored: it changes once the write has returned.
  if (ports_.prefs) saveKbTemplates(*ports_.prefs, list, kBoardViewsKey);
  saved_ = list;
  return true;
}

// False also covers a blank name and a board that is not ready, not only a full list. The sheet
// answers false with the limit message, so it drops blank names before calling.
bool PresetsModel::saveNew(const QString& name) {
  if (!canSave() || name.trimmed().isEmpty() || !ports_.capture) return false;
  QList<KbExportTemplate> next = saved_;
  next << ports_.capture(uuidV7(), name.trimmed());
  return persist(next);
}

// Keeps the id and the name and takes the rest from the board's present state. The count in
// canSave() is not tested here or in rename(); on size, only the check in persist() can refuse.
bool PresetsModel::update(const KbExportTemplate& view) {
  if (!ports_.ready || !ports_.capture) return false;
  return persist(kbUpsert(saved_, ports_.capture(view.id, view.name)));
}

bool PresetsModel::rename(const KbExportTemplate& view, const QString& name) {
  if (!ports_.ready || name.trimmed().isEmpty()) return false;
  return persist(kbUpsert(saved_, kbCopyPreset(view, view.id, name.trimmed())));
}

void PresetsModel::remove(const QString& id) {
  if (!ports_.ready) return;
  // A built-in preset is removed by remembering its id as hidden, which visible() then takes into
  // account. The contains() test keeps an id from being listed twice.
  if (isDefaultPreset(id) && !hidden_.contains(id)) {
    const QStringList next = hidden_ + QStringList{id};
    if (ports_.prefs) saveHiddenPresets(*ports_.prefs, next);
    hidden_ = next;
  }
  // Runs for built-in ids too, so a version saved under the same id goes as well. An unknown id
  // removes nothing.
  QList<KbExportTemplate> next = saved_;
  next.removeIf([&](const KbExportTemplate& t) { return t.id == id; });
  persist(next);
}

// Brings back the hidden built-in presets and drops every saved one. The ready flag is not
// consulted here; the sheet shows its reset button only when that flag is set.
void PresetsModel::reset() {
  if (ports_.prefs) saveHiddenPresets(*ports_.prefs, {});
  hidden_.clear();
  persist({});
}

namespace {

// The sheet keeps no list of its own: rebuild() draws everything from the model, so each change
// must be followed by a rebuild to become visible. The ready flag is a copy taken at opening and
// does not change while the sheet is open.
class PresetsSheet : public QWidget {
 public:
  PresetsSheet(PresetsSheetPorts ports) : model_(ports), ports_(std::move(ports)) {
    setObjectName(QStringLiteral("presetsSheet"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 16, 16, 16);
    body_ = new QWidget(this);
    // rebuild() fetches this layout and casts it to QVBoxLayout, so it must exist, with this type,
    // before the first call.
    new QVBoxLayout(body_);
    col->addWidget(scrolling(body_, this), 1);
    rebuild();
  }

  void rebuild() {
    const Strings& s = currentStrings();
    QLayout* l = body_->layout();
    while (QLayoutItem* item = l->takeAt(0)) {
      // Deletion waits for the event loop, so a widget whose own handler led to this rebuild is
      // not destroyed while that handler is still running.
      if (QWidget* w = item->widget()) w->deleteLater();
      delete item;
    }
    auto* col = static_cast<QVBoxLayout*>(l);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(heading(QStringLiteral("Presets"), 18, 800, body_));
    col->addWidget(heading(s[Txt::presetsHelp], 12.5, 500, body_, sky().muted));
    auto* save = new QPushButton(s[Txt::saveThisPreset], body_);
    save->setObjectName(QStringLiteral("presetSave"));
    save->setProperty("qirvaneButton", QStringLiteral("outlined"));
    // Disabled while the setups load or once the limit is reached; the warning added below tells
    // the user which, with loading taking precedence.
    save->setEnabled(model_.canSave());
    save->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/bookmark_add"), 18, sky().primary)));
    QObject::connect(save, &QPushButton::clicked, this, [this] { spawn(askAndSave(QPointer<PresetsSheet>(this)), this); });
    col->addWidget(save, 0, Qt::AlignLeft);
    if (!ports_.ready)
      col->addWidget(heading(s[Txt::setupsLoading], 12.5, 500, body_, sky().warn));
    else if (model_.saved().size() >= kMaxSavedSetups)
      col->addWidget(heading(s[Txt::setupsLimit], 12.5, 500, body_, sky().warn));
    const QList<KbExportTemplate> views = model_.visible(s);
    if (views.isEmpty()) {
      auto* none = heading(s[Txt::noSavedSetups], 14, 500, body_, sky().muted);
      none->setAlignment(Qt::AlignCenter);
      col->addWidget(none);
    }
    for (const KbExportTemplate& v : views) {
      auto* row = new QWidget(body_);
      auto* rl = new QHBoxLayout(row);
      rl->setContentsMargins(0, 0, 0, 0);
      // The icon depends on the id alone, so a built-in preset that was renamed or updated under
      // its id keeps the built-in icon.
      auto* card = new SheetRow(isDefaultPreset(v.id) ? QStringLiteral("outlined/auto_awesome") : QStringLiteral("outlined/bookmark_border"),
                                v.name, kbPresetSummary(s, v), false, [this, v] { applyView(v); }, row);
      card->setObjectName(QStringLiteral("preset:") + v.id);
      card->setSubtitleLines(2);
      rl->addWidget(card, 1);
      // Until the board is ready a preset can still be applied, but the menu that changes it is
      // left out.
      if (ports_.ready) {
        auto* menu = new QPushButton(row);
        menu->setObjectName(QStringLiteral("presetMenu:") + v.id);
        menu->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/more_vert"), 20, sky().muted)));
        menu->setProperty("qirvaneButton", QStringLiteral("text"));
        menu->setFixedSize(40, 40);
        QObject::connect(menu, &QPushButton::clicked, this, [this, v] { openMenu(v); });
        rl->addWidget(menu);
      }
      col->addWidget(row);
    }
    if (ports_.ready) {
      auto* reset = new QPushButton(s[Txt::resetToDefault], body_);
      reset->setObjectName(QStringLiteral("presetReset"));
      reset->setProperty("qirvaneButton", QStringLiteral("text"));
      reset->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/restart_alt"), 18, sky().primary)));
      QObject::connect(reset, &QPushButton::clicked, this, [this] { spawn(askReset(QPointer<PresetsSheet>(this)), this); });
      col->addWidget(reset, 0, Qt::AlignLeft);
    }
    col->addStretch(1);
  }

  PresetsModel& model() { return model_; }

  void applyView(const KbExportTemplate& v) {
    if (ports_.apply) ports_.apply(v);
    // The window and the message are gathered before popWith(), because closing may destroy this
    // sheet. Nothing after the pop touches a member, and the snack goes on the window, which
    // outlasts the sheet.
    QWidget* owner = window();
    const QString name = v.name;
    const QString applied = currentStrings()[Txt::presetApplied] + QStringLiteral(": ") + name;
    popWith(this, std::nullopt);
    if (owner) showSnack(owner, applied);
  }

  void refused() { showSnack(this, currentStrings()[Txt::setupsLimit], SnackOptions{std::nullopt, true, {}}); }

  void openMenu(const KbExportTemplate& v) {
    const Strings& s = currentStrings();
    QList<SheetAction> actions;
    actions.append(SheetAction{QStringLiteral("round/edit"), s[Txt::updateWithCurrentSetup], std::nullopt,
                               [this, v] {
                                 // Three outcomes: an empty result means the model gave no answer,
                                 // so nothing more is done here; false means the model refused;
                                 // true means the change is in its list.
                                 const auto fitted = userWriteValue(this, [&] { return model_.update(v); }, QStringLiteral("board view"));
                                 if (!fitted) return;
                                 if (*fitted) {
                                   rebuild();
                                   showSnack(this, currentStrings()[Txt::done]);
                                 } else {
                                   refused();
                                 }
                               }, {}, false, QStringLiteral("presetUpdate")});
    actions.append(SheetAction{QStringLiteral("round/text_fields"), s[Txt::rename], std::nullopt,
                               [this, v] { spawn(askRename(QPointer<PresetsSheet>(this), v), this); }, {}, false,
                               QStringLiteral("presetRename")});
    actions.append(SheetAction{QStringLiteral("round/delete"), s[Txt::deleteAction], std::nullopt,
                               [this, v] {
                                 runUserWrite(this, [&] { model_.remove(v.id); }, QStringLiteral("board view"));
                                 // Redraws from the model whether or not the write went through,
                                 // so the rows match the list the model really holds.
                                 rebuild();
                               }, {}, true, QStringLiteral("presetDelete")});
    spawn(showActionSheet(this, actions), this);
  }

  // Static, with a guarded pointer in place of `this`, because the sheet can be closed while the
  // name prompt is open. The pointer must be tested again after each co_await before any member is
  // used.
  static QCoro::Task<> askAndSave(QPointer<PresetsSheet> self) {
    if (!self) co_return;
    auto asked = askName(self, currentStrings()[Txt::nameThisSetup], QString(), NamePromptLook{{}, {}, {}, true});
    const std::optional<QString> name = co_await asked;
    if (!self || !name || name->trimmed().isEmpty()) co_return;
    const auto fitted = userWriteValue(self, [&] { return self->model_.saveNew(*name); }, QStringLiteral("board view"));
    if (!fitted) co_return;
    if (*fitted)
      self->rebuild();
    else
      self->refused();
  }

  // The preset is taken by value so that the coroutine owns it while suspended; a rebuild in the
  // meantime cannot leave it dangling.
  static QCoro::Task<> askRename(QPointer<PresetsSheet> self, KbExportTemplate v) {
    if (!self) co_return;
    auto asked = askName(self, currentStrings()[Txt::rename], v.name, NamePromptLook{{}, {}, {}, true});
    const std::optional<QString> name = co_await asked;
    if (!self || !name || name->trimmed().isEmpty()) co_return;
    const auto fitted = userWriteValue(self, [&] { return self->model_.rename(v, *name); }, QStringLiteral("board view"));
    if (!fitted) co_return;
    if (*fitted)
      self->rebuild();
    else
      self->refused();
  }

  static QCoro::Task<> askReset(QPointer<PresetsSheet> self) {
    if (!self) co_return;
    const Strings& s = currentStrings();
    // Resetting deletes the user's own presets: the confirming button wears the error colour.
    auto asked = confirmDialog(self, s[Txt::resetPresetsWarn], s[Txt::resetToDefault], s[Txt::resetToDefault],
                               QStringLiteral("Cancel"), ConfirmButtonLook::error);
    const bool ok = co_await asked;
    // Both a sheet that has gone and a declined confirmation end here, before anything is deleted.
    if (!self || !ok) co_return;
    runUserWrite(self, [&] { self->model_.reset(); }, QStringLiteral("board views reset"));
    self->rebuild();
  }

 private:
  // Must stay declared before ports_. Members are built in declaration order, and the constructor
  // copies the ports into the model before moving them into ports_; swapped, the model would
  // receive a moved-from value.
  PresetsModel model_;
  PresetsSheetPorts ports_;
  // Owned by the scroll area. It lives as long as the sheet, and a rebuild replaces only its
  // contents.
  QWidget* body_;
};

}  // namespace

// Returns no result, since each change is stored or applied while the sheet is open. The
// preferences pointer and both callbacks are used throughout that time, so whatever they refer to
// must outlive the sheet.
QCoro::Task<> openPresetsSheet(QWidget* context, PresetsSheetPorts ports) {
  SheetBuilder build = [ports]() -> QWidget* { return new PresetsSheet(ports); };
  SheetOptions options;
  options.intent = SheetIntent::picker;
  options.showDragHandle = true;
  options.maxHeight = 0.8;
  auto shown = showAppSheet(context, build, options);
  co_await shown;
}

}  // namespace qirvane
