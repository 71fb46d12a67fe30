/*
 * Shows the form that adds or edits one employee, and saves it. load fills the long-lived inputs
 * and the plain members, render clears the page, and build lays the sections of the chosen layout
 * around those same inputs; each setter changes a member and asks for another render. save gathers
 * everything through input(), passes it to the form-logic functions, writes through the employee
 * repo and closes the page. An edit also keeps the loaded row and the form as first filled, which
 * save needs to tell a change from an untouched field. The coroutines that wait for a sheet or
 * dialog hold a QPointer to the screen and check it before they touch it again.
 */
#include "features/employees/employee_profile_form_screen.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/account/app_mode.h"
#include "core/db/queries/phase1_queries.h"
#include "core/employees/salary_periods.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/employee_repo.h"
#include "core/repos/investor_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/money_providers.h"
#include "core/repos/repo_base.h"
#include "core/sync/request_sync.h"
#include "core/text/auto_field.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/rebuild_place.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/date_pick.h"
#include "features/common/money/dialog_run.h"
#include "features/common/money/extra_field_dialog.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/outside_links.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"
#include "features/employees/employee_day_pickers.h"
#include "features/employees/employee_form_pieces.h"
#include "features/common/people/employee_providers.h"
#include "features/employees/employees_screen.h"
#include "features/common/people/party_support.h"
#include "features/common/people/quick_employee_login.h"
#include "features/common/kit/calc_formatters.h"
#include "features/common/kit/calc_kit.h"
#include "features/common/kit/tab_order.h"
#include "features/common/kit/user_write.h"
#include "features/common/account/control_seams.h"
#include "features/common/money/money_screen_kit.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/util/typed_text.h"
#include "core/nav/page_in_focus.h"

namespace qirvane {

using db::Employee;

// ---- the screen ------------------------------------------------------------------------

EmployeeProfileFormScreen::EmployeeProfileFormScreen(ProviderContainer& container, std::optional<QString> id,
                                                     QWidget* parent)
    : Screen(parent), container_(&container), id_(std::move(id)) {
  setObjectName(QStringLiteral("EmployeeProfileFormScreen"));
  // Save stands in a bar under the scrolled body, in the window however long the form grows.
  foot_ = new QWidget(this);
  // The foot needs its layout from the start: render clears it through foot_->layout() and build
  // adds the Save bar to it.
  new QVBoxLayout(foot_);
  foot_->layout()->setContentsMargins(0, 0, 0, 0);
  page_ = buildToolsPage(this, QString(), foot_);
  // The inputs are made once and start hidden. A section shows its input when it is drawn, so one
  // whose section is switched off keeps its text and is still read by input().
  name_ = newInput(QStringLiteral("empName"));
  work_ = newInput(QStringLiteral("empWork"));
  capitaliseWords(name_);
  capitaliseWords(work_);
  phone_ = newInput(QStringLiteral("empPhone"));
  whatsapp_ = newInput(QStringLiteral("empWhatsapp"));
  cnic_ = newInput(QStringLiteral("empCnic"));
  address_ = newInput(QStringLiteral("empAddress"));
  rate_ = newInput(QStringLiteral("empRate"));
  opening_ = newInput(QStringLiteral("empOpenAmount"));
  note_ = newInput(QStringLiteral("empNote"));
  freeLeaves_ = newInput(QStringLiteral("empFreeLeaves"));
  // The hints steer an on-screen keyboard and do not restrict what can be typed, so the readings
  // at save must still cope with other text.
  for (AutoFormField* f : {rate_, opening_, freeLeaves_}) f->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  for (AutoFormField* f : {phone_, whatsapp_}) f->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  // textEdited fires for the user's typing and not for setText. Filling the form in load therefore
  // copies nothing, and the copy made here does not mark the WhatsApp number as edited.
  connect(phone_, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (!whatsappEdited_) whatsapp_->setText(t);
  });
  // The first edit by hand ends the copying from the phone field, so a different WhatsApp number
  // is not overwritten.
  connect(whatsapp_, &QLineEdit::textEdited, this, [this] { whatsappEdited_ = true; });
  // textChanged also fires for setText, so the open button follows a number copied from the phone.
  // The button is looked up by name on each change because every full render makes a new one.
  connect(whatsapp_, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (QWidget* open = findChild<QWidget*>(QStringLiteral("empWhatsappOpen"))) open->setVisible(!t.trimmed().isEmpty());
  });
  connect(opening_, &QLineEdit::textChanged, this, [this] {
    if (QWidget* amount = opening_) {
      QPalette p = amount->palette();
      p.setColor(QPalette::Text, advance_ ? money().positive : money().negative);
      amount->setPalette(p);
    }
  });
  QToolButton* customize =
      page_.bar->addAction(QStringLiteral("empFormCustomize"), QStringLiteral("round/tune"), QString());
  connect(customize, &QToolButton::clicked, this, [this] { openCustomize(); });
  // The default layout stands until the provider delivers one.
  layout_ = defaultEmployeeFormLayout();
  // With no active business the id is an empty string, and the layout is asked for under that.
  const QString biz = container.read(activeBusinessIdProvider).value().value_or(QString());
  container.listen(employeeFormLayoutProvider(biz), this,
                   [this](AsyncCell<EmployeeFormLayout>& cell) {
                     // A cell without a value yet keeps the present layout, and an equal layout is
                     // ignored so that it does not rebuild the page for nothing.
                     if (!cell.value().hasValue() || cell.value().value() == layout_) return;
                     layout_ = cell.value().value();
                     scheduleRender();
                   },
                   /*fireImmediately=*/true);
  redrawOnToolsInputs(this, container);
  // A permission granted or withdrawn while the form is open shows at once, since render asks
  // allowed() each time.
  container.listen(canManageEmployeesProvider, this, [this](bool&) { scheduleRender(); });
  // Must come after the inputs are made, because load writes straight into them.
  load();
  scheduleRender();
  // A new employee: the keys start in the name, the first field filled.
  if (!id_) focusWhenPageIn(name_);
}

EmployeeProfileFormScreen::~EmployeeProfileFormScreen() = default;

AutoFormField* EmployeeProfileFormScreen::newInput(const QString& name) {
  auto* f = new AutoFormField(this);
  f->setObjectName(name);
  f->hide();
  return f;
}

// Without a container the answer is no, which also makes save refuse.
bool EmployeeProfileFormScreen::allowed() const { return container_ && container_->read(canManageEmployeesProvider); }

QString EmployeeProfileFormScreen::currency() const { return container_ ? toolsCurrency(*container_) : QStringLiteral("PKR"); }

// Fills the form from the stored row for an edit and adds the extra-field rows for both cases. It
// appends to rows_, so a second call needs them cleared first, as reload does.
void EmployeeProfileFormScreen::load() {
  if (!container_) return;
  const QString cur = currency();
  try {
    if (id_) {
      const auto row = container_->read(employeeRepoProvider).getEmployee(*id_);
      // A row that is gone or marked deleted ends the load here. loaded_ is set as well, so render
      // passes the loading text and reaches the deleted message.
      if (!row || row->deletedAt()) {
        missing_ = true;
        loaded_ = true;
        return;
      }
      // From here on the form is an edit of this row: save updates when loadedRow_ is set and
      // creates when it is not.
      loadedRow_ = row;
      name_->setText(row->name());
      work_->setText(row->designation().value_or(QString()));
      phone_->setText(row->phone().value_or(QString()));
      whatsapp_->setText(row->whatsapp().value_or(QString()));
      // A stored WhatsApp number counts as edited, so changing the phone leaves it alone. An
      // employee without one gets the typed phone copied in.
      whatsappEdited_ = !whatsapp_->text().isEmpty();
      cnic_->setText(row->cnic().value_or(QString()));
      address_->setText(row->address().value_or(QString()));
      note_->setText(row->note().value_or(QString()));
      // A salary of 0 leaves the field blank, so the hint shows instead of a 0 that must be
      // deleted before typing.
      rate_->setText(row->salaryPaisa() != 0 ? MoneyGroupFormatter::group(rupeesFromPaisa(row->salaryPaisa()), cur) : QString());
      kind_ = salaryKindOf(row->salaryKind());
      payDay_ = row->payDay() ? std::optional<int>(int(*row->payDay())) : std::nullopt;
      // Rows may hold a single week off beside the list, and parseWeekOffs is given both.
      const auto legacy = row->weekOff() ? std::optional<int>(int(*row->weekOff())) : std::nullopt;
      weekOffs_ = parseWeekOffs(row->weekOffs(), legacy);
      autoSalary_ = row->autoAdd();
      attendanceBased_ = row->attendanceBased();
      absentDeduct_ = row->absentDeduct();
      freeLeaves_->setText(row->freeLeaves() != 0 ? QString::number(row->freeLeaves()) : QString());
      showKhata_ = row->showKhata();
      // The stored moment is turned into a local day, matching the local midnight that
      // employeeProfileRecord writes.
      joining_ = row->joiningDate() ? std::optional<QDate>(row->joiningDate()->toLocalTime().date()) : std::nullopt;
    }
    // Saved fields are read for edits too, so an employee added before a field was saved still
    // gets an empty row for it.
    QList<db::CustomFieldDef> saved;
    if (const auto biz = toolsBusinessOf(*container_))
      saved = Phase1Queries(container_->read(dbProvider)).autoAddFieldDefs(*biz, QStringLiteral("employee"));
    for (const EmployeeExtraRow& extra : employeeExtraRows(loadedRow_ ? loadedRow_->extraJson() : QString(), saved)) {
      EmployeeFieldRow r{extra};
      // Photo rows have no input; their state is the key and the picked bytes. Every other type is
      // typed into a field of its own.
      if (r.type != u"photo") {
        r.input = newInput(QStringLiteral("empExtra"));
        r.input->setText(r.value);
      }
      rows_.append(r);
    }
    // The edit as the form holds it untouched: a field still so at Save is one the user left.
    if (loadedRow_) loadedForm_ = employeeProfileChanges(employeeProfileRecord(input()));
  } catch (const std::exception&) {
    // A failed load of an existing employee shows the deleted message and blocks saving. A new
    // form still opens, without the extra rows that could not be read.
    if (id_) missing_ = true;
  }
  loaded_ = true;
}

// Starts the form over from the stored row after an update found it changed elsewhere. What was
// typed is replaced by the row's values.
void EmployeeProfileFormScreen::reload() {
  for (const EmployeeFieldRow& r : rows_)
    if (r.input) r.input->deleteLater();
  rows_.clear();
  // The row and the form as first filled belong together as the basis of an edit, so both are
  // dropped before load sets a new pair.
  loadedRow_.reset();
  loadedForm_.reset();
  load();
  scheduleRender();
}

bool EmployeeProfileFormScreen::dirty() const {
  return employeeProfileDirty(id_.has_value(), saved_, name_->text(), phone_->text());
}

EmployeeProfileInput EmployeeProfileFormScreen::input() const {
  // These nine texts fill the struct by position and are all strings, so a swapped pair would
  // compile and store one field under another. Their order must match the declarations in
  // EmployeeProfileInput.
  EmployeeProfileInput in{name_->text(),  work_->text(),    phone_->text(), whatsapp_->text(), cnic_->text(),
                          address_->text(), note_->text(), rate_->text(), opening_->text()};
  in.advance = advance_;
  in.freeLeaves = freeLeaves_->text();
  in.kind = kind_;
  in.payDay = payDay_;
  in.weekOffs = weekOffs_;
  in.autoSalary = autoSalary_;
  in.attendanceBased = attendanceBased_;
  in.absentDeduct = absentDeduct_;
  in.showKhata = showKhata_;
  in.joining = joining_;
  for (const EmployeeFieldRow& r : rows_) {
    in.extras.append(r);
    // A photo row adds an empty text to keep both lists the same length, as rows and texts are
    // matched by index.
    in.extraTexts.append(r.input ? r.input->text() : QString());
  }
  return in;
}

qint64 EmployeeProfileFormScreen::openingPaisa() const { return employeeOpeningPaisa(opening_->text(), advance_); }

std::optional<int> EmployeeProfileFormScreen::firstWeekOff() const {
  if (weekOffs_.isEmpty()) return std::nullopt;
  // The smallest day and not the first picked, the same one the record stores as its single week
  // off.
  return *std::min_element(weekOffs_.begin(), weekOffs_.end());
}

void EmployeeProfileFormScreen::setSalaryKind(SalaryKind kind) {
  kind_ = kind;
  // The same number means a weekday under weekly and a day of the month under monthly, so a 15
  // picked for monthly would name no weekday. Any call clears it, even one with the present kind.
  payDay_.reset();
  scheduleRender();
}
void EmployeeProfileFormScreen::setAutoSalary(bool on) {
  autoSalary_ = on;
  scheduleRender();
}
void EmployeeProfileFormScreen::setAttendanceBased(bool on) {
  // Turning this off hides the absent-day and week-off rows but keeps their values, which are
  // still saved and come back when it is turned on again.
  attendanceBased_ = on;
  scheduleRender();
}
void EmployeeProfileFormScreen::setAbsentDeduct(bool on) {
  absentDeduct_ = on;
  scheduleRender();
}
void EmployeeProfileFormScreen::setPayDay(std::optional<int> day) {
  payDay_ = day;
  scheduleRender();
}
void EmployeeProfileFormScreen::setWeekOffs(QList<int> days) {
  weekOffs_ = std::move(days);
  scheduleRender();
}
void EmployeeProfileFormScreen::setJoiningDate(std::optional<QDate> day) {
  joining_ = day;
  scheduleRender();
}
void EmployeeProfileFormScreen::toggleOpeningSign() {
  // Only the flag flips. The typed amount stays, and openingField redraws the chip, colour and
  // note to match.
  advance_ = !advance_;
  scheduleRender();
}

void EmployeeProfileFormScreen::openCustomize() {
  if (!container_) return;
  const auto biz = toolsBusinessOf(*container_);
  if (!biz) return;
  // The page gets the layout that was last drawn, so what the user arranges starts from what he
  // saw.
  auto* page = new EmployeeFormCustomizePage(*container_, *biz, layoutShown_);
  // The navigation stack takes the page. Without a stack nothing would show or own it, so it is
  // deleted here.
  if (NavStack* nav = NavStack::of(this)) nav->pushPage(page, QStringLiteral("EmployeeFormCustomizePage"));
  else delete page;
}

// ---- render ----------------------------------------------------------------------------

void EmployeeProfileFormScreen::render() {
  // Rebuilds everything but the bar, the page frame and the inputs. The order matters: note the
  // focus, take the inputs out, clear the columns, build, then give focus and place back.
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  page_.bar->retheme();
  page_.bar->setTitle(id_ ? keyedText(s, "empEdit", "Edit employee") : keyedText(s, "empAdd", "Add employee"));
  if (QToolButton* c = page_.bar->findChild<QToolButton*>(QStringLiteral("empFormCustomize")))
    c->setToolTip(keyedText(s, "formCustomize", "Customize this page"));
  // The inputs live on across renders; only the frame around them is rebuilt.
  QList<AutoFormField*> inputs{name_, work_, phone_, whatsapp_, cnic_, address_, rate_, opening_, note_, freeLeaves_};
  for (const EmployeeFieldRow& r : rows_)
    if (r.input) inputs << r.input;
  const QWidget* focused = QApplication::focusWidget();
  // Found by address among the inputs: the focus may be any widget (a button), so it is
  // never cast to a field before it is known to be one.
  AutoFormField* focusField = nullptr;
  for (AutoFormField* f : inputs)
    if (focused && static_cast<const QWidget*>(f) == focused) focusField = f;
  // A switch or row that holds the focus is rebuilt; the inputs live on and keep theirs.
  RebuildPlace place(page_.scroll, page_.body, QList<QWidget*>(inputs.begin(), inputs.end()));
  // The inputs sit inside the boxes of the last render, and deleting a widget deletes its
  // children. Making them children of the screen again before the columns are cleared is what
  // keeps them and their text alive.
  for (AutoFormField* f : inputs) {
    f->setParent(this);
    f->hide();
    // Actions left on an input by the last render are taken off, so they do not pile up as the
    // form is drawn again and again.
    for (QAction* a : f->actions()) {
      f->removeAction(a);
      a->deleteLater();
    }
    f->setValidator(nullptr);
  }
  clearColumn(page_.column);
  // The foot is cleared before the early returns below, so a page that shows just a message has no
  // Save button.
  clearColumn(static_cast<QVBoxLayout*>(foot_->layout()));
  // The old name box goes with the column. The pointer stays null when the layout leaves the name
  // out, which save allows for.
  nameBox_ = nullptr;
  const auto centred = [&](const QString& text, const QString& key) {
    auto c = controls::labelContent(text, controls::fontPx(15, 600), sky().muted, 4);
    c.align = Qt::AlignCenter;
    auto* t = new AutoText(c, page_.body);
    t->setObjectName(key);
    t->setMinimumHeight(200);
    page_.column->addWidget(t);
    page_.column->addStretch(1);
  };
  // Customize is hidden first and shown again only once the form itself is about to be built, so
  // the three message pages go without it.
  if (QWidget* c = page_.bar->findChild<QToolButton*>(QStringLiteral("empFormCustomize"))) c->setVisible(false);
  // Permission is asked before the row's state, so someone without it sees the same message
  // whether or not the employee still exists.
  if (!allowed()) {
    centred(keyedText(s, "empNotAllowed", "You do not have permission to see employees."), QStringLiteral("empFormNotAllowed"));
    return;
  }
  // Only an edit waits for its row; a new employee has nothing to wait for.
  if (id_ && !loaded_) {
    centred(QStringLiteral("\u2026"), QStringLiteral("empFormLoading"));
    return;
  }
  if (missing_) {
    centred(s[Txt::apDeleted], QStringLiteral("empFormDeleted"));
    return;
  }
  if (QWidget* c = page_.bar->findChild<QToolButton*>(QStringLiteral("empFormCustomize"))) c->setVisible(true);
  build();
  // Hiding an input takes the focus from it, so the one that had it gets it back, unless its
  // section is no longer on the page.
  if (focusField && focusField->isVisible()) focusField->setFocus();
  place.restore();
}

void EmployeeProfileFormScreen::build() {
  const Strings& s = *container_->read(stringsProvider);
  QWidget* body = page_.body;
  // Kept apart from layout_, which a provider can replace before the next render, so openCustomize
  // can hand over what is really on screen.
  layoutShown_ = layout_;
  for (const LayoutEntry& e : layoutShown_) {
    if (!e.on) continue;
    // A section may give no widget, as the old balance does in an edit, and is then left out
    // without a gap.
    if (QWidget* w = section(e.id, body)) page_.column->addWidget(w);
  }
  QPointer<EmployeeProfileFormScreen> self(this);
  // The inner lambda captures nothing and takes the screen as a parameter. Parameters are copied
  // into the coroutine's frame, whereas captures would die with the temporary lambda while the
  // coroutine could still need them.
  auto* saveBtn = new CalcSaveButton(s[Txt::save], [self] {
    if (self) spawn([](QPointer<EmployeeProfileFormScreen> me) -> QCoro::Task<> {
      if (me) co_await me->save();
    }(self), self, QStringLiteral("employee save"));
  }, saving_, body);
  saveBtn->setObjectName(QStringLiteral("empSave"));
  // The button goes into the foot outside the scrolled body, where render has just made room for
  // it.
  foot_->layout()->addWidget(calcBottomBar({saveBtn}, foot_));
  page_.column->addStretch(1);
  // Tab walks the sections in the order the layout puts them.
  keepTabOrderAsLaidOut(this);
}

QWidget* EmployeeProfileFormScreen::section(const QString& id, QWidget* body) {
  const Strings& s = *container_->read(stringsProvider);
  // Added to the hints of fields that may stay empty, giving for example "Work (optional)".
  const QString optional = QStringLiteral(" (") + s[Txt::optional].toLower() + QStringLiteral(")");
  // Wraps an input in a box named after it, so empPhone sits in empPhoneBox, and undoes the hiding
  // that render did.
  const auto field = [&](AutoFormField* f, CalcFieldSpec spec) {
    spec.objectName = f->objectName() + QStringLiteral("Box");
    auto* box = new CalcField(f, spec, body);
    f->show();
    return box;
  };
  if (id == u"name") {
    CalcFieldSpec spec;
    spec.hint = s[Txt::pFullName];
    spec.icon = QStringLiteral("filled/person");
    spec.validator = [&s](const QString& t) { return t.trimmed().isEmpty() ? s[Txt::nameRequired] : QString(); };
    nameBox_ = field(name_, spec);
    // After a save was refused for want of a name, each newly built box checks itself again;
    // otherwise the message would vanish with the next render.
    if (autovalidate_) nameBox_->validate();
    return nameBox_;
  }
  if (id == u"work") {
    CalcFieldSpec spec;
    spec.hint = keyedText(s, "empWork", "Work") + optional;
    spec.icon = QStringLiteral("round/work");
    return field(work_, spec);
  }
  if (id == u"phone") {
    CalcFieldSpec spec;
    spec.hint = s[Txt::phone];
    spec.icon = QStringLiteral("round/phone");
    return field(phone_, spec);
  }
  if (id == u"whatsapp") {
    CalcFieldSpec spec;
    spec.hint = s[Txt::whatsappNumber];
    {
      // The field leads with the same WhatsApp mark the other WhatsApp rows draw.
      WhatsAppIcon mark(18);
      // The mark is drawn into a picture here, so the temporary widget can go at the end of the
      // block.
      spec.leading = QIcon(mark.grab());
    }
    QPointer<EmployeeProfileFormScreen> self(this);
    QWidget* open = calcMiniBtn(s[Txt::pOpen], QStringLiteral("round/open_in_new"), [self] {
      // The number is read when the button is tapped, so it is the one now typed and not the one
      // at the last render.
      if (self) spawn(openWhatsApp(self->whatsapp_->text().trimmed()), self, QStringLiteral("employee whatsapp"));
    });
    open->setObjectName(QStringLiteral("empWhatsappOpen"));
    spec.suffix = open;
    QWidget* box = field(whatsapp_, spec);
    // Sets the first state of the button; later changes come through the textChanged handler set
    // up in the constructor.
    open->setVisible(!whatsapp_->text().trimmed().isEmpty());
    return box;
  }
  if (id == u"salary") return salaryCard(body);
  // The old balance is asked for a new employee only, since the changes written by an edit do not
  // include it.
  if (id == u"opening") return id_ ? nullptr : openingField(body);
  if (id == u"cnic") {
    CalcFieldSpec spec;
    spec.hint = keyedText(s, "empCnic", "CNIC") + optional;
    spec.icon = QStringLiteral("outlined/badge");
    return field(cnic_, spec);
  }
  if (id == u"address") {
    CalcFieldSpec spec;
    spec.hint = keyedText(s, "empAddress", "Address") + optional;
    spec.icon = QStringLiteral("outlined/home");
    spec.maxLines = 2;
    return field(address_, spec);
  }
  if (id == u"joining") return new CalcCard(joiningRow(body), QMargins(14, 4, 14, 4), {}, QMargins(0, 0, 0, 12), body);
  if (id == u"note") {
    CalcFieldSpec spec;
    spec.hint = s[Txt::note] + optional;
    spec.icon = QStringLiteral("outlined/note_alt");
    spec.maxLines = 3;
    return field(note_, spec);
  }
  if (id == u"extras") return extrasSection(body);
  // An id this form does not know draws nothing, and build skips it.
  return nullptr;
}

QWidget* EmployeeProfileFormScreen::pickerRow(const QString& key, const QString& icon, const QString& caption,
                                              const std::optional<QString>& value, const QString& placeholder,
                                              std::function<void()> onTap, QWidget* body) {
  // Builds a tappable row of icon, caption, value and arrow. The value's label is named after the
  // row's key, so empPayDayRow holds empPayDayRowValue.
  auto* row = newEmpTapRow(std::move(onTap), body);
  row->setObjectName(key);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 6, 0, 6);
  h->setSpacing(10);
  h->addWidget(empIconLabel(icon, sky().accent, row));
  h->addWidget(new AutoText(controls::labelContent(caption, controls::fontPx(14), sky().muted, 1), row), 1);
  // With no value the placeholder stands in its place, and the muted colour tells it from a real
  // choice.
  auto v = controls::labelContent(value.value_or(placeholder), controls::fontPx(14, 800), value ? sky().ink : sky().muted, 1);
  v.align = Qt::AlignRight | Qt::AlignVCenter;
  auto* valueText = new AutoText(v, row);
  valueText->setObjectName(key + QStringLiteral("Value"));
  h->addWidget(valueText, 1);
  h->addWidget(empIconLabel(QStringLiteral("round/chevron_right"), sky().muted, row));
  return row;
}

QWidget* EmployeeProfileFormScreen::salaryCard(QWidget* body) {
  const Strings& s = *container_->read(stringsProvider);
  const QString cur = currency();
  QPointer<EmployeeProfileFormScreen> self(this);
  // Made without a parent because it is handed to the card on return, which also gives it its
  // margins.
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("empSalaryCard"));
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  col->addWidget(new AutoText(controls::labelContent(keyedText(s, "empSalary", "Salary"), controls::fontPx(12, 800),
                                                     sky().muted, 1),
                              box));
  // The kind travels through the control as an int and is cast back in the callback, so each entry
  // must carry the enum's own value.
  auto* kinds = new CalcSegmented({{QStringLiteral("outlined/calendar_month"), keyedText(s, "empMonthly", "Monthly"),
                                    int(SalaryKind::monthly)},
                                   {QStringLiteral("round/date_range"), keyedText(s, "empWeekly", "Weekly"),
                                    int(SalaryKind::weekly)},
                                   {QStringLiteral("outlined/today"), keyedText(s, "empDaily", "Daily"), int(SalaryKind::daily)},
                                   {QStringLiteral("outlined/schedule"), keyedText(s, "empHourly", "Hourly"),
                                    int(SalaryKind::hourly)}},
                                  int(kind_), [self](const QVariant& v) {
                                    if (self) self->setSalaryKind(SalaryKind(v.toInt()));
                                  },
                                  box);
  kinds->setObjectName(QStringLiteral("empSalaryKind"));
  col->addWidget(kinds);
  CalcFieldSpec rate;
  // The label carries the chosen kind, since the same number means a very different salary per
  // month than per hour.
  rate.label = keyedText(s, "empRate", "Rate") + QStringLiteral(" / ") + employeeSalaryKindWord(s, salaryKindText(kind_));
  // The currency mark is whatever stands before the first space of a formatted zero: if that reads
  // "Rs 0", the prefix is "Rs ".
  rate.prefixText = formatPaisa(0, cur).section(u' ', 0, 0) + u' ';
  rate.formatter = new MoneyGroupFormatter(cur, false);  // the rate is saved without a sign
  rate.hint = QStringLiteral("0");
  rate.objectName = QStringLiteral("empRateBox");
  col->addWidget(new CalcField(rate_, rate, box));
  // render hid every input, so one placed without the field helper of section must be shown by
  // hand.
  rate_->show();
  col->addWidget(empSwitchRow(QStringLiteral("empAutoAddSwitch"), keyedText(s, "empAutoAdd", "Write salary by itself"),
                              keyedText(s, "empAutoAddSub",
                                        "On his pay day the app writes what you have to pay him. No money moves."),
                              autoSalary_, [self](bool on) {
                                if (self) self->setAutoSalary(on);
                              },
                              box));
  // The pay day is asked only when salary is written by itself, and only for monthly and weekly
  // pay. Turning the switch off hides the row but leaves payDay_ as it was.
  if (autoSalary_ && kind_ == SalaryKind::monthly) {
    // The translated text keeps a {d} where the number goes: "Day {d}" with a pay day of 15
    // becomes "Day 15". With no pay day the row falls back to its "Pick" text.
    const std::optional<QString> value =
        payDay_ ? std::optional<QString>(keyedText(s, "empDayOfMonth", "Day {d}").replace(QStringLiteral("{d}"),
                                                                                          QString::number(*payDay_)))
                : std::nullopt;
    col->addWidget(pickerRow(QStringLiteral("empPayDayRow"), QStringLiteral("outlined/event"),
                             keyedText(s, "empPayDayOfMonth", "Pay day"), value, keyedText(s, "empPickDay", "Pick"),
                             [self] {
                               if (self) spawn(self->pickPayDay(), self, QStringLiteral("employee pay day"));
                             },
                             box));
  } else if (autoSalary_ && kind_ == SalaryKind::weekly) {
    // For weekly pay the same member holds a weekday number, shown by its name.
    const std::optional<QString> value =
        payDay_ ? std::optional<QString>(employeeWeekdayName(s, *payDay_)) : std::nullopt;
    col->addWidget(pickerRow(QStringLiteral("empPayWeekdayRow"), QStringLiteral("outlined/event_repeat"),
                             keyedText(s, "empPayWeekday", "Pay day"), value, keyedText(s, "empPickDay", "Pick"),
                             [self] {
                               if (self) spawn(self->pickPayDay(), self, QStringLiteral("employee pay weekday"));
                             },
                             box));
  }
  auto* line = new QFrame(box);
  line->setFrameShape(QFrame::HLine);
  line->setStyleSheet(QStringLiteral("color: %1;").arg(sky().line.name()));
  col->addWidget(line);
  col->addWidget(empSwitchRow(QStringLiteral("empAttBasedSwitch"), keyedText(s, "empAttBased", "Salary from attendance"),
                              keyedText(s, "empAttBasedSub", "Count his days (or his hours) when the salary is worked out."),
                              attendanceBased_, [self](bool on) {
                                if (self) self->setAttendanceBased(on);
                              },
                              box));
  // These rows matter only for attendance-based pay, and the free leaves only when absent days are
  // cut. A value hidden here is not cleared, and input() still reads it.
  if (attendanceBased_) {
    col->addWidget(empSwitchRow(QStringLiteral("empAbsentCutSwitch"),
                                keyedText(s, "empAbsentCut", "Cut salary for absent days"), QString(), absentDeduct_,
                                [self](bool on) {
                                  if (self) self->setAbsentDeduct(on);
                                },
                                box));
    if (absentDeduct_) {
      CalcFieldSpec leaves;
      leaves.label = keyedText(s, "empFreeLeaves", "Free leaves in a month");
      leaves.hint = QStringLiteral("0");
      leaves.objectName = QStringLiteral("empFreeLeavesBox");
      col->addWidget(new CalcField(freeLeaves_, leaves, box));
      // Shown in this branch alone; in the others the input stays hidden under the screen with its
      // text intact.
      freeLeaves_->show();
      col->addWidget(new AutoText(
          controls::labelContent(keyedText(s, "empFreeLeavesSub",
                                           "Days off that cost him nothing. After these, each absent day cuts one day of pay."),
                                 controls::fontPx(12), sky().muted, 3),
          box));
    }
    col->addWidget(pickerRow(QStringLiteral("empWeekOffRow"), QStringLiteral("outlined/weekend"),
                             keyedText(s, "empWeekOff", "Weekly day off"), employeeWeekOffWords(s, weekOffs_),
                             keyedText(s, "empNone", "None"),
                             [self] {
                               if (self) spawn(self->pickWeekOffs(), self, QStringLiteral("employee week offs"));
                             },
                             box));
  }
  return new CalcCard(box, QMargins(14, 12, 14, 10), {}, QMargins(0, 0, 0, 12), body);
}

QWidget* EmployeeProfileFormScreen::openingField(QWidget* body) {
  const Strings& s = *container_->read(stringsProvider);
  QPointer<EmployeeProfileFormScreen> self(this);
  auto* wrap = new QWidget(body);
  auto* col = new QVBoxLayout(wrap);
  col->setContentsMargins(0, 2, 0, 0);
  col->setSpacing(0);
  // Must agree with the textChanged handler in the constructor, which sets the same two colours
  // while the amount is typed.
  const QColor color = advance_ ? money().positive : money().negative;
  auto* chip = newEmpSignChip(advance_ ? QStringLiteral("round/south_west") : QStringLiteral("round/north_east"),
                               advance_ ? keyedText(s, "empCatAdvance", "Advance") : keyedText(s, "empWeOwe", "To pay"),
                               color, [self] {
                                 if (self) self->toggleOpeningSign();
                               },
                               nullptr);
  // The chip's name changes with its state, so it can be found as empOpenAdvance or empOpenPay.
  chip->setObjectName(advance_ ? QStringLiteral("empOpenAdvance") : QStringLiteral("empOpenPay"));
  CalcFieldSpec spec;
  spec.label = keyedText(s, "empOpening", "Old balance");
  spec.icon = QStringLiteral("outlined/flag");
  spec.prefixText = formatPaisa(0, currency()).section(u' ', 0, 0) + u' ';
  spec.suffix = chip;
  spec.hint = QStringLiteral("0");
  spec.objectName = QStringLiteral("empOpenAmountBox");
  col->addWidget(new CalcField(opening_, spec, wrap));
  // Weight and colour are set again on each render because toggleOpeningSign changes the sign
  // without touching the text, which the textChanged handler would not notice.
  QFont f = opening_->font();
  f.setWeight(QFont::Bold);
  opening_->setFont(f);
  QPalette p = opening_->palette();
  p.setColor(QPalette::Text, color);
  opening_->setPalette(p);
  opening_->show();
  auto* sub = new AutoText(
      controls::labelContent(advance_ ? keyedText(s, "empOpeningAdvSub", "He is already carrying your money.")
                                      : keyedText(s, "empOpeningPaySub", "You already have to pay him this much."),
                             controls::fontPx(12), sky().muted, 2),
      wrap);
  sub->setObjectName(QStringLiteral("empOpeningSub"));
  col->addWidget(sub);
  col->addSpacing(12);
  return wrap;
}

// The row differs from pickerRow in its calendar icon and in showing an unpicked date in a lighter
// weight, so it is built by hand.
QWidget* EmployeeProfileFormScreen::joiningRow(QWidget* body) {
  const Strings& s = *container_->read(stringsProvider);
  QPointer<EmployeeProfileFormScreen> self(this);
  auto* row = newEmpTapRow([self] {
    if (self) spawn(self->pickJoiningDate(), self, QStringLiteral("employee joining date"));
  }, body);
  row->setObjectName(QStringLiteral("empJoiningRow"));
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 8, 0, 8);
  h->setSpacing(10);
  h->addWidget(empIconLabel(QStringLiteral("outlined/work_history"), sky().accent, row));
  h->addWidget(new AutoText(controls::labelContent(keyedText(s, "empJoined", "Joined on"), controls::fontPx(14), sky().muted, 1),
                            row),
               1);
  // The day is given a midnight time only because formatDate takes a date and time.
  const QString value = joining_ ? formatDate(QDateTime(*joining_, QTime(0, 0))) : keyedText(s, "empPickDate", "Pick a date");
  auto v = controls::labelContent(value, controls::fontPx(14, joining_ ? 800 : 500), joining_ ? sky().ink : sky().muted, 1);
  v.align = Qt::AlignRight | Qt::AlignVCenter;
  auto* vt = new AutoText(v, row);
  vt->setObjectName(QStringLiteral("empJoiningValue"));
  h->addWidget(vt, 1);
  h->addWidget(empIconLabel(QStringLiteral("outlined/edit_calendar"), sky().muted, row));
  return row;
}

QWidget* EmployeeProfileFormScreen::photoRow(int index, QWidget* body) {
  const Strings& s = *container_->read(stringsProvider);
  // This reference is good for the length of the call only. The callbacks keep the index instead,
  // because rows_ can grow or shrink before they run.
  const EmployeeFieldRow& r = rows_[index];
  QPointer<EmployeeProfileFormScreen> self(this);
  auto* row = newEmpTapRow([self, index] {
    if (self) spawn(self->tapPhotoRow(index), self, QStringLiteral("employee photo row"));
  }, nullptr);
  row->setObjectName(QStringLiteral("empPhotoRow") + QString::number(index));
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 4, 0, 4);
  h->setSpacing(12);
  // The stored picture is loaded only when nothing newer was picked and the key names a real
  // object. In the other cases the thumb is drawn from the picked bytes, which are empty when
  // there is no photo or just a placeholder.
  if (r.pickedBytes.isEmpty() && r.currentPhoto && !empPhotoIsUploadToken(*r.currentPhoto)) {
    auto* img = new R2Image(*container_, *r.currentPhoto, ImageFit::cover, true, row);
    img->setFixedSize(40, 40);
    h->addWidget(img);
  } else {
    h->addWidget(newEmpPhotoThumb(r.pickedBytes, row));
  }
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  texts->addWidget(new AutoText(controls::labelContent(r.label, controls::fontPx(12, 600), sky().muted, 1), row));
  // A placeholder key still counts as a photo, so such a row offers "Change" even though no
  // picture can be loaded by its key.
  auto* state = new AutoText(controls::labelContent(r.hasPhoto() ? s[Txt::change] : s[Txt::addPhoto],
                                                    controls::fontPx(14, 700), r.hasPhoto() ? sky().ink : sky().muted, 1),
                             row);
  state->setObjectName(QStringLiteral("empPhotoState"));
  texts->addWidget(state);
  h->addLayout(texts, 1);
  // The index stays right because a removal asks for a render, which makes new buttons with new
  // positions.
  QWidget* close = calcIconBtn(QStringLiteral("round/close"), [self, index] {
    if (self) spawn(self->removeRow(index), self, QStringLiteral("employee remove row"));
  });
  close->setObjectName(QStringLiteral("empRowRemove") + QString::number(index));
  h->addWidget(close);
  return new CalcCard(row, QMargins(12, 6, 8, 6), {}, QMargins(0, 0, 0, 11), body);
}

QWidget* EmployeeProfileFormScreen::extrasSection(QWidget* body) {
  const Strings& s = *container_->read(stringsProvider);
  QPointer<EmployeeProfileFormScreen> self(this);
  auto* wrap = new QWidget(body);
  wrap->setObjectName(QStringLiteral("empExtras"));
  auto* col = new QVBoxLayout(wrap);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  // Rows are drawn in the order of rows_, and widget names carry the position, so after row 0 is
  // removed the old row 1 is drawn as row 0.
  for (int i = 0; i < rows_.size(); ++i) {
    EmployeeFieldRow& r = rows_[i];
    if (r.type == u"photo") {
      col->addWidget(photoRow(i, wrap));
      continue;
    }
    // Makes the input for a typed row that has none yet and keeps it in the row, so later renders
    // and input() use the same one.
    if (!r.input) r.input = newInput(QStringLiteral("empExtra"));
    CalcFieldSpec spec;
    spec.label = r.label;
    spec.hint = r.label;
    spec.icon = QStringLiteral("outlined/label");
    spec.objectName = QStringLiteral("empExtraRow") + QString::number(i);
    // A number field only asks for a number keyboard; its text is stored as typed, apart from
    // trimming.
    if (r.type == u"number") r.input->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    QWidget* close = calcIconBtn(QStringLiteral("round/close"), [self, i] {
      if (self) spawn(self->removeRow(i), self, QStringLiteral("employee remove row"));
    });
    close->setObjectName(QStringLiteral("empRowRemove") + QString::number(i));
    spec.suffix = close;
    col->addWidget(new CalcField(r.input, spec, wrap));
    r.input->show();
  }
  auto* add = new CalcDashedAdd(s[Txt::addField], [self] {
    if (self) spawn(self->addFieldDialog(), self, QStringLiteral("employee add field"));
  }, keyedText(s, "empAddFieldHint", "text \u00B7 number \u00B7 photo"), wrap);
  add->setObjectName(QStringLiteral("empAddField"));
  col->addWidget(add);
  return wrap;
}

// ---- actions ---------------------------------------------------------------------------

QCoro::Task<> EmployeeProfileFormScreen::pickPayDay() {
  // Taken before the first wait. The screen can be closed while the sheet is open, so after each
  // co_await everything goes through self.
  QPointer<EmployeeProfileFormScreen> self(this);
  const Strings& s = *container_->read(stringsProvider);
  if (kind_ == SalaryKind::monthly) {
    auto picking = showEmployeeDayOfMonthSheet(this, s, payDay_);
    const std::optional<int> day = co_await picking;
    // A sheet closed without a choice gives no day and leaves the pay day as it was.
    if (self && day) self->setPayDay(day);
  } else if (kind_ == SalaryKind::weekly) {
    auto picking = showEmployeeWeekdaySheet(this, s, payDay_, keyedText(s, "empPayWeekday", "Pay day"));
    const std::optional<int> day = co_await picking;
    if (!self || !day) co_return;
    // The weekday sheet has three answers: nothing when it was closed, a negative number to clear
    // the pay day, and otherwise the weekday itself.
    self->setPayDay(*day < 0 ? std::nullopt : day);
  }
}

QCoro::Task<> EmployeeProfileFormScreen::pickWeekOffs() {
  QPointer<EmployeeProfileFormScreen> self(this);
  const Strings& s = *container_->read(stringsProvider);
  auto picking = showEmployeeWeekOffSheet(this, s, weekOffs_);
  const std::optional<QList<int>> days = co_await picking;
  // No list means the sheet was closed, and nothing changes. An empty list is a real answer and
  // clears the week offs.
  if (self && days) self->setWeekOffs(*days);
}

QCoro::Task<> EmployeeProfileFormScreen::pickJoiningDate() {
  QPointer<EmployeeProfileFormScreen> self(this);
  const QDate today = Clock::current().now().toLocalTime().date();
  // Opens on the date already set, or on today. The upper bound leaves room for someone who starts
  // soon: in 2025 it is 1 January 2026.
  auto picking = pickDate(this, joining_.value_or(today), QDate(1990, 1, 1), QDate(today.year() + 1, 1, 1));
  const std::optional<QDate> day = co_await picking;
  if (self && day) self->setJoiningDate(day);
}

void EmployeeProfileFormScreen::addFieldRow(const QString& name, const QString& type, bool saveForAll) {
  const QString label = name.trimmed();
  // A name of spaces alone adds no row.
  if (label.isEmpty() || !container_) return;
  EmployeeFieldRow r;
  r.label = label;
  r.type = type;
  const auto biz = toolsBusinessOf(*container_);
  // The saved field is written before the row is added, so if that write throws, the form gains no
  // row and addFieldDialog reports it. Without a business the row is still added, for this
  // employee only.
  if (saveForAll && biz)
    r.defId = container_->read(partyRepoProvider)
                  .createFieldDef(toolsActor(), *biz, label, type, true, 0, QStringLiteral("employee"));
  if (type != u"photo") r.input = newInput(QStringLiteral("empExtra"));
  rows_.append(r);
  scheduleRender();
}

QCoro::Task<> EmployeeProfileFormScreen::addFieldDialog() {
  QPointer<EmployeeProfileFormScreen> self(this);
  const Strings& s = *container_->read(stringsProvider);
  auto asking = askExtraField(this, extraFieldTexts(s, keyedText(s, "empSaveFieldForAll", "Save for all future employees")), QStringLiteral("emp"));
  const std::optional<ExtraFieldChoice> choice = co_await asking;
  if (!self || !choice) co_return;
  // addFieldRow may write to the database, and its failure is shown here instead of leaving the
  // coroutine.
  try {
    self->addFieldRow(choice->label, choice->type, choice->forAll);
  } catch (const std::exception& e) {
    showFailure(self, e, QStringLiteral("employee field"));
  }
}

// Takes a row off the form. The stored value goes at the next save, as the extra fields are
// written anew from rows_; a saved field is also stopped for future employees, at once.
QCoro::Task<> EmployeeProfileFormScreen::removeRow(int index) {
  QPointer<EmployeeProfileFormScreen> self(this);
  if (index < 0 || index >= rows_.size() || !container_) co_return;
  const Strings& s = *container_->read(stringsProvider);
  // Copied out of the row, since rows_ may change while the question is open and a reference would
  // then point at something else.
  const std::optional<QString> defId = rows_[index].defId;
  const QString label = rows_[index].label;
  // Only a row tied to a saved field asks first, because the answer reaches beyond this employee.
  if (defId) {
    auto asking = confirmDialog(this,
                                keyedText(s, "empRemoveSavedFieldMsg",
                                          "New employees will not get this field any more. Employees who already have a "
                                          "value keep it."),
                                s[Txt::removeSavedFieldQ], s[Txt::remove]);
    const bool yes = co_await asking;
    if (!yes || !self || !self->container_) co_return;
    try {
      // The saved field is stopped before the row goes. If that fails the row stays, so the form
      // does not show a removal that did not happen.
      self->container_->read(partyRepoProvider).stopAutoAddField(*defId);
      requestSync(*self->container_, self);
    } catch (const std::exception& e) {
      showFailure(self, e, QStringLiteral("employee field"));
      co_return;
    }
  }
  // The row may have moved while the question was open: find it again.
  for (int i = 0; i < self->rows_.size(); ++i) {
    const EmployeeFieldRow& r = self->rows_[i];
    // A saved row is known by its id and label wherever it now stands. A plain row must also be at
    // the index given, as two plain rows can share a label; nothing was waited for in that case,
    // so the index still holds.
    if (r.defId == defId && r.label == label && (defId || i == index)) {
      if (r.input) r.input->deleteLater();
      self->rows_.removeAt(i);
      break;
    }
  }
  // self is set on both ways here: a plain row came without waiting, and a saved one passed the
  // check after its question.
  self->scheduleRender();
}

QCoro::Task<> EmployeeProfileFormScreen::pickRowImage(int index) {
  QPointer<EmployeeProfileFormScreen> self(this);
  if (!container_ || index < 0 || index >= rows_.size()) co_return;
  const auto biz = toolsBusinessOf(*container_);
  if (!biz) co_return;
  const PartyImageSeam seam = container_->read(partyImageSeamProvider);
  // Without a picker in the seam a tap does nothing.
  if (!seam.pick) co_return;
  const QString label = rows_[index].label;
  auto picking = seam.pick(this, *biz, QStringLiteral("party_photo"));
  const std::optional<PartyImagePick> got = co_await picking;
  // Closing the picker, or a pick without a key, leaves the present photo in place.
  if (!self || !got || got->key.isEmpty()) co_return;
  // Rows may have been added or removed while the picker was open. If another label now stands at
  // this index, the picture is dropped rather than put on the wrong row.
  if (index < self->rows_.size() && self->rows_[index].label == label) {
    // The key is what a save stores and the bytes are what the row shows, so the two are replaced
    // together.
    self->rows_[index].currentPhoto = got->key;
    self->rows_[index].pickedBytes = got->bytes;
  }
  self->scheduleRender();
}

QCoro::Task<> EmployeeProfileFormScreen::tapPhotoRow(int index) {
  QPointer<EmployeeProfileFormScreen> self(this);
  if (index < 0 || index >= rows_.size()) co_return;
  // A copy and not a reference, because it is used across waits during which rows_ may change.
  const EmployeeFieldRow r = rows_[index];
  // With no photo there is nothing to preview, so the tap goes straight to the picker.
  if (!r.hasPhoto()) {
    co_await pickRowImage(index);
    co_return;
  }
  std::function<void()> replace = [self, index] {
    if (self) spawn(self->pickRowImage(index), self, QStringLiteral("employee photo replace"));
  };
  std::function<void()> remove = [self, index] {
    // The preview can stay open while the form changes, so the index is checked again when the
    // button is pressed.
    if (!self || index >= self->rows_.size()) return;
    // storedPhoto is left alone. An unset currentPhoto is enough for employeeExtraValue to store
    // blank.
    self->rows_[index].currentPhoto.reset();
    self->rows_[index].pickedBytes.clear();
    self->scheduleRender();
  };
  std::optional<QByteArray> bytes;
  if (!r.pickedBytes.isEmpty()) bytes = r.pickedBytes;
  std::optional<QString> key;
  // A placeholder key is not passed on, as it names no stored picture; the preview then has the
  // picked bytes, if there are some.
  if (r.currentPhoto && !empPhotoIsUploadToken(*r.currentPhoto)) key = r.currentPhoto;
  auto preview = showImagePreview(this, bytes, key, replace, remove);
  co_await preview;
}

// Checks, writes and closes the form, and answers whether the employee was written. It has no
// co_await of its own, so the steps run through in one go; the login offer is started separately
// and not waited for.
QCoro::Task<bool> EmployeeProfileFormScreen::save() {
  QPointer<EmployeeProfileFormScreen> self(this);
  // One save at a time; once saved the form is closing and never writes again.
  if (!container_ || saving_ || saved_ || missing_ || !allowed()) co_return false;
  const Strings& s = *container_->read(stringsProvider);
  // The name box is missing when the layout leaves the name section out. The name is still
  // required then, so the check below works on the text and not on the box.
  const bool nameShown = nameBox_ != nullptr;
  const EmployeeProfileInput typed = input();
  if (employeeProfileRefusal(typed) == EmployeeProfileRefusal::noName) {
    // Stays on from here, so that boxes built by later renders show the message as well.
    autovalidate_ = true;
    if (nameShown) nameBox_->validate();
    scheduleRender();
    co_return false;
  }
  const auto biz = toolsBusinessOf(*container_);
  if (!biz) {
    showSnack(this, s[Txt::somethingWentWrong]);
    co_return false;
  }
  // Raised before the render so that the new Save button is built in its saving state and a second
  // call stops at the first check.
  saving_ = true;
  renderNow();
  scheduleRender();
  bool ok = false;
  std::optional<QString> newId;
  try {
    const QString actor = toolsActor();
    const MediaStageSeam media = container_->read(mediaStageSeamProvider);
    // Left empty when there is no stage function. employeeExtraValue tests for that and falls back
    // to the key the row was loaded with.
    EmployeePhotoUpload uploadNow;
    if (media.stage)
      uploadNow = [stage = media.stage, biz = *biz](const QByteArray& bytes) { return stage(biz, bytes, QStringLiteral("party_photo")); };
    // Built inside the try because it may send photo bytes, and a failure there must end as a
    // failed save.
    const NewEmployee record = employeeProfileRecord(typed, uploadNow);
    EmployeeRepo& repo = container_->read(employeeRepoProvider);
    // The loaded row decides, not the id: an edit whose row could not be loaded has missing_ set
    // and was turned away at the top.
    if (!loadedRow_) {
      newId = repo.createEmployee(actor, *biz, record);
    } else {
      // Only what was changed here is written onto the employee as he stands; a field
      // changed here and elsewhere meanwhile is not saved, and the form shows him afresh.
      const db::EmployeesCompanion typedNow = employeeProfileChanges(record);
      WriteResult w = WriteResult::written();
      try {
        w = repo.updateEmployeeAs(actor, loadedForm_ ? employeeProfileEdits(typedNow, *loadedForm_, *loadedRow_) : typedNow, *loadedRow_);
      } catch (const ChangedMeanwhile&) {
        // The form is filled afresh before the exception goes on. Throwing it again skips the sync
        // request and the success flag, so the save counts as not done.
        reload();
        throw;
      }
      // A refusal comes back as a result and not as an exception, so it needs its own way out,
      // with saving_ lowered so the user can try again.
      if (!w.ok()) {
        // The employee went away meanwhile: say so and keep what was typed.
        showRefusal(this, w);
        saving_ = false;
        scheduleRender();
        co_return false;
      }
    }
    // Reached only after a write went through, so a failed save asks for no sync.
    requestSync(*container_, this);
    ok = true;
  } catch (const std::exception& e) {
    showFailure(this, e, QStringLiteral("employee save"));
  }
  if (!ok) {
    saving_ = false;
    scheduleRender();
    co_return false;
  }
  // Must be set before the page is popped: dirty() is false from here on, so the discard guard has
  // nothing to ask about.
  saved_ = true;
  // Closing the page can destroy this screen, so the window and the container are put in locals
  // that the steps after the pop can still use.
  QPointer<QWidget> host(window());
  QPointer<ProviderContainer> container = container_;
  showSnack(this, s[Txt::done]);
  // Read while the screen is still there, for the decision made after it has closed.
  const bool asOwner = container_->read(appModeProvider).value() != appmode::kEmployee;
  saving_ = false;
  scheduleRender();
  // The nearest navigation stack closes the page; outside one, the router goes back.
  if (NavStack* nav = NavStack::of(this)) nav->pop();
  else AppRouter::instance().back();
  // An edit has no new id and ends here, as does a save made in employee mode, so the login offer
  // is for an owner who has just added someone.
  if (!newId || !asOwner || !container || !host) co_return true;
  // The offer shows over the screen the form returned to; the save is done by then.
  try {
    // The offer takes a full row, and creating gave back just the id, so the employee is read
    // again.
    const auto row = container->read(employeeRepoProvider).getEmployee(*newId);
    if (row) spawn(offerEmployeeLogin(host, container, *row), host, QStringLiteral("employee login offer"));
  } catch (const std::exception& e) {
    // A failure here concerns the offer alone. The employee is already stored, so it is shown over
    // the window and the answer is still true.
    if (host) showFailure(host, e, QStringLiteral("employee login offer"));
  }
  co_return true;
}

// Ties the route name to a factory that reads the employee's id from the route's arguments and
// wraps the form in a guard against losing what was typed.
void registerEmployeeProfileFormScreen(ProviderContainer& container) {
  auto factory = [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
    const QString id = m.args.str(QStringLiteral("id"));
    // A missing or empty id opens the form for a new employee.
    auto* screen = new EmployeeProfileFormScreen(c, id.isEmpty() ? std::nullopt : std::optional<QString>(id), parent);
    const Strings& s = *c.read(stringsProvider);
    QPointer<EmployeeProfileFormScreen> guarded = screen;
    // The guard is what the factory returns, with the screen inside it. It is switched on for a
    // new employee only, in line with dirty(), which is false for an edit.
    auto* guard = new DiscardGuard(
        id.isEmpty(), [guarded] { return guarded && guarded->dirty(); }, screen, s[Txt::discardQ], s[Txt::loseWhatEntered],
        s[Txt::discard], s[Txt::cancel], parent);
    guard->setObjectName(QStringLiteral("EmployeeProfileFormGuard"));
    return guard;
  };
  registerScreen(container, QStringLiteral("EmployeeProfileFormScreen"), factory);
}

}  // namespace qirvane
