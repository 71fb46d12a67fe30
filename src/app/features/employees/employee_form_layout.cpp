/*
 * Turns the stored text of a business's employee form layout into a usable list of sections, and
 * lets the user change that list on a page. Stored text goes through parseEmployeeFormLayout,
 * which employeeFormLayoutProvider applies again whenever the preference under the business's key
 * changes. The customise page starts from a layout handed to it and keeps its own copy in rows_.
 * Its switches, drags and reset button all end in write(), which stores the new layout, adopts it
 * if that worked, and rebuilds the rows from rows_.
 */
#include "features/employees/employee_form_layout.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/watch_cell.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/stock/customize_frame.h"
#include "features/common/kit/product_page_aids.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/calc_kit.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

// These ids are what the stored layouts hold, and the name and icon lookups below match on them
// too. After a rename the stored entry is unknown, so the section comes back at its default place
// and switched on. The order here also decides where parseEmployeeFormLayout puts missing
// sections.
QStringList employeeFormSections() {
  return {QStringLiteral("name"),    QStringLiteral("work"),    QStringLiteral("phone"),   QStringLiteral("whatsapp"),
          QStringLiteral("salary"),  QStringLiteral("opening"), QStringLiteral("cnic"),    QStringLiteral("address"),
          QStringLiteral("joining"), QStringLiteral("note"),    QStringLiteral("extras")};
}

EmployeeFormLayout defaultEmployeeFormLayout() {
  EmployeeFormLayout out;
  for (const QString& id : employeeFormSections()) out.append({id, true});
  return out;
}

QString employeeFormLayoutKey(const QString& businessId) { return QStringLiteral("employee.form.layout:") + businessId; }

EmployeeFormLayout parseEmployeeFormLayout(const std::optional<QString>& stored) {
  const QStringList known = employeeFormSections();
  EmployeeFormLayout result = readStoredLayout(stored, known);
  QSet<QString> seen;
  for (const LayoutEntry& e : result) seen.insert(e.id);
  // Missing sections go in by ascending default position, so each index refers to a list that
  // already holds the sections before it. With only note and name stored, work goes in at 1, phone
  // at 2 and so on, which pushes name back to 9; extras then lands at 10, the end.
  for (int i = 0; i < known.size(); ++i) {
    if (seen.contains(known[i])) continue;
    const LayoutEntry e{known[i], true};
    if (i <= result.size()) result.insert(i, e);
    else result.append(e);
  }
  // Runs last so that it covers stored and inserted entries alike: a stored phone entry with "on"
  // false still comes back shown.
  for (LayoutEntry& e : result)
    if (isMandatorySection(e.id)) e.on = true;
  return result;
}

QString encodeEmployeeFormLayout(const EmployeeFormLayout& layout) { return encodePartyFormLayout(layout); }

// Writes under the same key that employeeFormLayoutProvider watches, so whoever follows that
// provider for this business gets the new layout.
void setEmployeeFormLayout(UserPrefs& prefs, const QString& businessId, const EmployeeFormLayout& layout) {
  prefs.set(employeeFormLayoutKey(businessId), encodeEmployeeFormLayout(layout));
}

// An unknown id is returned as it stands, so a section added without a line here shows its raw id
// as its name.
QString employeeFormSectionName(const Strings& s, const QString& id) {
  if (id == u"name") return s[Txt::pFullName];
  if (id == u"work") return keyedText(s, "empWork", "Work");
  if (id == u"phone") return s[Txt::phone];
  if (id == u"whatsapp") return s[Txt::whatsappNumber];
  if (id == u"salary") return keyedText(s, "empSalary", "Salary");
  if (id == u"opening") return keyedText(s, "empOpening", "Old balance");
  if (id == u"cnic") return keyedText(s, "empCnic", "CNIC");
  if (id == u"address") return keyedText(s, "empAddress", "Address");
  if (id == u"joining") return keyedText(s, "empJoined", "Joined on");
  if (id == u"note") return s[Txt::note];
  if (id == u"extras") return keyedText(s, "formMore", "More info");
  return id;
}

QString employeeFormSectionIcon(const QString& id) {
  // Built on the first call and shared afterwards. An unknown id gets the same label icon as the
  // extras section.
  static const QHash<QString, QString> icons{
      {QStringLiteral("name"), QStringLiteral("filled/person")},
      {QStringLiteral("work"), QStringLiteral("round/work")},
      {QStringLiteral("phone"), QStringLiteral("round/phone")},
      {QStringLiteral("whatsapp"), QStringLiteral("outlined/chat_bubble")},
      {QStringLiteral("salary"), QStringLiteral("outlined/payments")},
      {QStringLiteral("opening"), QStringLiteral("outlined/flag")},
      {QStringLiteral("cnic"), QStringLiteral("outlined/badge")},
      {QStringLiteral("address"), QStringLiteral("outlined/home")},
      {QStringLiteral("joining"), QStringLiteral("outlined/work_history")},
      {QStringLiteral("note"), QStringLiteral("outlined/note_alt")},
      {QStringLiteral("extras"), QStringLiteral("outlined/label")},
  };
  return icons.value(id, QStringLiteral("outlined/label"));
}

const Family<AsyncCell<EmployeeFormLayout>, QString> employeeFormLayoutProvider{
    QStringLiteral("employeeFormLayoutProvider"), [](Ref& ref, const QString& bizId) {
      // An empty id has no business to look up: the cell is filled with the default here and the
      // preferences are not touched.
      if (bizId.isEmpty()) {
        auto cell = std::make_shared<AsyncCell<EmployeeFormLayout>>();
        cell->setData(defaultEmployeeFormLayout());
        return cell;
      }
      UserPrefs& prefs = ref.watch(userPrefsProvider);
      // The watch is on this business's key alone, and each value it delivers is parsed afresh.
      return watchCell(ref, prefs.watch(employeeFormLayoutKey(bizId)),
                       [](const std::optional<QString>& v) { return parseEmployeeFormLayout(v); });
    }};

// ---- customise page ------------------------------------------------------------------

namespace {

// The grip of a row: pressing it lifts the row (its RowMover moves it).
QLabel* empLayoutGrip(QWidget* parent) {
  auto* grip = new QLabel(parent);
  grip->setObjectName(QStringLiteral("empCustomizeGrip"));
  grip->setPixmap(IconRegistry::pixmap(QStringLiteral("round/drag_indicator"), 22, sky().muted));
  grip->setCursor(Qt::OpenHandCursor);
  return grip;
}

}  // namespace

// The page works on the layout it is given and does not watch the preference. Each write stores
// the page's whole list, not just the changed row.
EmployeeFormCustomizePage::EmployeeFormCustomizePage(ProviderContainer& container, QString businessId,
                                                     EmployeeFormLayout current, QWidget* parent)
    : QWidget(parent), container_(&container), businessId_(std::move(businessId)), rows_(std::move(current)) {
  setObjectName(QStringLiteral("EmployeeFormCustomizePage"));
  paintCanvas(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* bar = new WalletAppBar(this);
  bar_ = bar;
  outer->addWidget(bar);
  auto* body = new QWidget;
  body->setMaximumWidth(720);
  column_ = new QVBoxLayout(body);
  column_->setContentsMargins(16, 12, 16, 24);
  column_->setSpacing(8);
  outer->addWidget(centredScroll(this, body, QStringLiteral("empCustomizeScroll")), 1);
  // Fills in the title and the rows, so it has to come after bar_ and column_ are set.
  rebuild();
}

void EmployeeFormCustomizePage::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // column_ is null until the constructor creates it, and a palette or language event can arrive
  // before that. A full rebuild is needed because texts and icon colours are fixed when the rows
  // are made.
  if ((e->type() == QEvent::LanguageChange || e->type() == QEvent::PaletteChange) && column_) rebuild();
}

void EmployeeFormCustomizePage::setOn(const QString& id, bool on) {
  if (isMandatorySection(id)) return;
  // Changes a copy, so that rows_ still holds the previous layout if the write is refused.
  auto next = rows_;
  for (int i = 0; i < next.size(); ++i)
    if (next[i].id == id) next[i] = {id, on};
  write(std::move(next));
}

void EmployeeFormCustomizePage::reorder(int from, int to) {
  // A start index outside the list leaves the page as it is, with no write and no rebuild.
  if (from < 0 || from >= rows_.size()) return;
  write(reorderPartyFormLayout(rows_, from, to));
}

void EmployeeFormCustomizePage::resetToDefault() { write(defaultEmployeeFormLayout()); }

// With the container already gone there is nothing to store into, and the change is kept on the
// page only. The stored lambda refers to next, so next may be moved into rows_ only after the
// write has run.
void EmployeeFormCustomizePage::write(EmployeeFormLayout next) {
  // The page shows a change once it is stored; refused, it stays on the stored layout.
  if (!container_ ||
      runUserWrite(this, [&] { setEmployeeFormLayout(container_->read(userPrefsProvider), businessId_, next); },
                   QStringLiteral("employee form layout")))
    rows_ = std::move(next);
  // Needed after a refusal too: the tapped switch already shows its new state, and rebuilding from
  // the unchanged rows_ puts it back.
  rebuild();
}

void EmployeeFormCustomizePage::rebuild() {
  const Strings& s = currentStrings();
  const auto& x = s.extraTexts();
  // The bar lies outside the column and survives each rebuild, so its colours and title are
  // refreshed here. The cast holds because the constructor puts a WalletAppBar in bar_.
  static_cast<WalletAppBar*>(bar_)->retheme();
  static_cast<WalletAppBar*>(bar_)->setTitle(textOr(x, QStringLiteral("formCustomize"), QString()));
  QWidget* body = column_->parentWidget();
  // Old widgets are hidden at once but deleted later, because a drag calls reorder() straight from
  // the row's mover and the row must outlive that call. Deleting a layout item does not delete its
  // widget; spacers have nothing but the item.
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  auto sub = controls::labelContent(textOr(x, QStringLiteral("formCustomizeSub"), QString()), controls::fontPx(13),
                                    sky().muted, 3);
  column_->addWidget(new AutoText(sub, body));
  QPointer<EmployeeFormCustomizePage> self(this);
  for (int i = 0; i < rows_.size(); ++i) {
    const LayoutEntry e = rows_[i];
    auto* row = new QWidget(body);
    row->setObjectName(QStringLiteral("empCustomize_") + e.id);
    row->setAutoFillBackground(true);
    QPalette p = row->palette();
    p.setColor(QPalette::Window, sky().card);
    row->setPalette(p);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(8, 8, 12, 8);
    h->setSpacing(10);
    // The column's first item is the line over the rows: the rows count from 1.
    QLabel* grip = empLayoutGrip(row);
    h->addWidget(grip);
    // The mover reports column positions, which are one above the row indexes: dragging the first
    // section from position 1 to 3 calls reorder(0, 2). Another item above the rows would change
    // both the i + 1 and the - 1.
    new RowMover(row, grip, column_, i + 1, [self](int from, int to) {
      if (self) self->reorder(from - 1, to - 1);
    }, false);
    auto* ic = new QLabel(row);
    ic->setPixmap(IconRegistry::pixmap(employeeFormSectionIcon(e.id), 22, e.on ? sky().brand : sky().muted));
    h->addWidget(ic);
    auto name = controls::labelContent(employeeFormSectionName(s, e.id), controls::fontPx(15, 600),
                                       e.on ? sky().ink : sky().muted, 1);
    h->addWidget(new AutoText(name, row), 1, Qt::AlignVCenter);
    if (isMandatorySection(e.id)) {
      auto* lock = new QLabel(row);
      lock->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/lock"), 20, sky().muted));
      h->addWidget(lock);
    } else {
      auto* sw = new ProductSwitch(QString(), row);
      sw->setObjectName(QStringLiteral("empCustomizeSwitch_") + e.id);
      // Set before the signal is connected, so that building a row does not count as a toggle and
      // write the layout.
      sw->setChecked(e.on);
      const QString id = e.id;
      // Queued because setOn() rebuilds the column and discards this very switch, whose signal has
      // to finish first.
      connect(sw, &QCheckBox::toggled, this, [self, id](bool on) {
        if (self) QMetaObject::invokeMethod(self, [self, id, on] { if (self) self->setOn(id, on); }, Qt::QueuedConnection);
      });
      h->addWidget(sw);
    }
    column_->addWidget(row);
  }
  column_->addSpacing(6);
  // The reset button sits in the rebuilt column as well, so its action is queued for the same
  // reason as the switches.
  QWidget* reset = calcTextButton(QStringLiteral("round/restart_alt"), textOr(x, QStringLiteral("formReset"), QString()),
                                  [self] {
                                    if (self) QMetaObject::invokeMethod(self, [self] { if (self) self->resetToDefault(); },
                                                                        Qt::QueuedConnection);
                                  },
                                  body);
  reset->setObjectName(QStringLiteral("empCustomizeReset"));
  column_->addWidget(reset, 0, Qt::AlignLeft);
  column_->addStretch(1);
}

}  // namespace qirvane
