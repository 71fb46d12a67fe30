// The customer form's save (with the duplicate question and the login offer) and its
// two sheets: a new custom field and the groups.
#include "features/parties/party_form_screen.h"

#include "core/text/decimal_cap_formatter.h"
#include "features/common/comms/reply_thread_page.h"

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
#include "core/repos/repo_base.h"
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
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

// Shows the duplicate-number question and waits for its answer. The texts and the meaning of each
// button come ready-made from duplicateDialogFor, so this method decides nothing about the match
// itself.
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
  // The answer is shared with the button handlers because the dialog deletes itself on close and
  // the coroutine reads the answer afterwards. It starts as change, the answer that writes nothing
  // and opens nothing.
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
  // Closing the dialog without pressing a button counts as change, so the user returns to the
  // form.
  co_return code == QDialog::Accepted ? *answer : DuplicateAnswer::change;
}

// Runs one save from validation to closing the form: the duplicate question, the write, a sync
// request and, for a new customer with a phone, the login offer. The form is held through a
// QPointer because it can be destroyed while a dialog is open, so self is tested again after each
// wait before it is used.
QCoro::Task<> PartyFormScreen::runSave(QPointer<PartyFormScreen> self) {
  // saving_ turns away a second press while an earlier save is still writing or waiting for a
  // dialog.
  if (!self || !self->container_ || self->saving_) co_return;
  if (!self->validateAll()) {
    // Set after the first failed attempt, so inputs are not marked as wrong before the user has
    // tried to save.
    self->autovalidate_ = true;
    co_return;
  }
  if (!self->businessId_) co_return;
  ProviderContainer& c = *self->container_;
  const QString actor = currentActorId();
  const QString business = *self->businessId_;
  // Raised after the checks that can return early, so those need not reset it. From here on, each
  // path that leaves the form open must lower it again, or the form could not be saved any more.
  self->saving_ = true;
  self->scheduleRender();
  // Numbers already used by another party of this kind.
  const QSet<QString> numbers = self->form_.numbersForDuplicateCheck();
  // With no usable number there is nothing to compare, so the save goes straight to the write.
  if (!numbers.isEmpty()) {
    const std::optional<PartyWithPhone> match =
        Phase1Queries(c.read(dbProvider)).findPartyWithPhone(business, self->form_.kind, numbers, self->form_.partyId);
    if (match) {
      auto asking = askDuplicate(self, duplicateDialogFor(currentStrings(), *match, self->form_.kind));
      const DuplicateAnswer a = co_await asking;
      if (!self || !self->container_) co_return;
      // Lowered before the answer is handled, because every answer ends this save. Change does
      // nothing further: the form stays open, and the next save checks the numbers again, so a
      // number still in use brings the question back.
      self->saving_ = false;
      self->scheduleRender();
      // Built before the form closes, since both the open and the restore answer lead to this
      // page.
      const QString route = QStringLiteral("/customer/") + match->party.id();
      if (a == DuplicateAnswer::open) {
        AppRouter::instance().pushLocation(route);
      } else if (a == DuplicateAnswer::restore) {
        PartyRepo& parties = self->container_->read(partyRepoProvider);
        const std::optional<LedgerResult> back = userWriteValue(
            self, [&] { return parties.restoreFromTrash(match->party.id(), actor); }, QStringLiteral("party restore"));
        // No value means the restore did not go through; the form stays open with its entries.
        if (!back) co_return;
        // Restored on another device while the question stood: what was asked for holds,
        // so the customer opens as after a restore here.
        if (*back != LedgerResult::Written && *back != LedgerResult::NotTrashed) {  // the form stays, and says why
          showSnack(self, partyRefusalText(currentStrings(), *back), SnackOptions{std::nullopt, true, {}});
          co_return;
        }
        requestSync(*self->container_, self->container_);
        // The form is closed before the customer's page is pushed, and with no result, because the
        // entries typed here were not saved.
        self->closeWith(std::nullopt);
        AppRouter::instance().pushLocation(route);
      }
      co_return;
    }
  }
  PartySaveResult result;
  try {
    // Other kinds pass null, which makes savePartyForm skip the opening.
    SupplierRepo* suppliers = self->form_.kind == QLatin1String("supplier") ? &c.read(supplierRepoProvider) : nullptr;
    result = savePartyForm(c.read(dbProvider), c.read(partyRepoProvider), c.read(tagRepoProvider), suppliers, actor,
                           business, self->form_, Clock::current().now());
  } catch (const RowGone&) {
    // Trashed since the form opened: nothing was written, the form stays and says so.
    self->saving_ = false;
    self->scheduleRender();
    // RowGone covers both a trashed and a missing party; the user gets the same message for
    // either.
    showSnack(self, partyRefusalText(currentStrings(), LedgerResult::AlreadyTrashed), SnackOptions{std::nullopt, true, {}});
    co_return;
  } catch (const std::exception& e) {
    self->saving_ = false;
    // Changed here and elsewhere meanwhile: nothing was written, and the form shows the
    // party as it now stands.
    if (const auto* refusal = dynamic_cast<const AppError*>(&e);
        refusal && refusal->code() == QLatin1String(kChangedMeanwhileCode) && self->form_.partyId) {
      // The reload replaces the row, phones and values that the next save compares against.
      // Keeping the old copy would make that save run into the same refusal again. The user's
      // unsaved entries are replaced along with it.
      const PartyFormValues fresh = loadPartyForm(c.read(dbProvider), self->form_.kind, self->form_.partyId, self->businessId_);
      // partyId is empty when the party could not be found; the form then keeps what the user
      // typed instead of being emptied.
      if (fresh.partyId) {
        self->form_ = fresh;
        // Worked out anew from the reloaded number: a party with a WhatsApp number counts as
        // having one entered by hand.
        self->whatsappByHand_ = !self->form_.whatsapp.isEmpty();
        // A section that was already open stays open, and one that now holds data is opened, so
        // reloaded content is not hidden from the user.
        self->fatherShown_ = self->fatherShown_ || !self->form_.fatherName.trimmed().isEmpty();
        self->cnicShown_ = self->cnicShown_ || self->form_.cnicFront.current || self->form_.cnicBack.current;
        self->rebuildBody();
      }
    }
    self->scheduleRender();
    showFailure(self, e, QStringLiteral("party save"), currentStrings()[Txt::ptySaveFailed]);
    co_return;
  }
  // Requested as soon as the write has succeeded, before the login offer, so sending the party
  // does not wait for the user's answer.
  requestSync(c, &c);
  if (result.created) {
    const QStringList phones = self->form_.enteredPhones();
    if (self->form_.kind == QLatin1String("customer") && !phones.isEmpty() &&
        c.read(customerLoginSeamProvider).available()) {
      // saving_ stays raised during the offer. The party already exists but form_.partyId is still
      // empty, so another save at this point would create a second party.
      auto offering = offerLogin(self, result.partyId, business, phones.first());
      co_await offering;
      if (!self) co_return;
    }
    self->saving_ = false;
    // A new party closes the form with its id and an edit closes it with true, so the opener can
    // tell the two apart.
    self->closeWith(QVariant(result.partyId));
  } else {
    self->saving_ = false;
    self->closeWith(QVariant(true));
  }
}

// Asks whether the new customer should get a login and, on yes, starts creating one. The party is
// already stored, so declining or failing here takes nothing back; runSave closes the form
// afterwards if it still exists.
QCoro::Task<> PartyFormScreen::offerLogin(QPointer<PartyFormScreen> self, QString partyId, QString businessId, QString phone) {
  const Strings& s = currentStrings();
  const QString name = self->form_.name.trimmed();
  auto asking = confirmIconDialog(self, QStringLiteral("round/qr_code"), s[Txt::ptyAppAccessBody],
                                  fill(s[Txt::ptyGiveAppAccess], {{QStringLiteral("{name}"), name}}), s[Txt::ptyCreateLogin],
                                  s[Txt::skipForNow]);
  const bool yes = co_await asking;
  if (!yes || !self || !self->container_) co_return;
  // The row is read from the database because createCustomerLogin takes a stored party, while the
  // form holds only entered values. If the row cannot be found, no login is created.
  const std::optional<db::Party> party = Phase1Queries(self->container_->read(dbProvider)).getParty(partyId);
  if (!party) co_return;
  Q_UNUSED(businessId);
  auto creating = createCustomerLogin(self, *self->container_, *party, phone);
  co_await creating;
}

// Asks for a new field's name, its type and whether it is for all customers, then hands the three
// to addCustomRow. Cancelling, or leaving the name blank, adds no row.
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
  // Shared with the type picker so that the choice can still be read after the dialog and its
  // widgets are gone. It starts as "text", the type used when the user picks nothing.
  auto type = std::make_shared<QString>(QStringLiteral("text"));
  QWidget* typeRow = fieldTypePicker(type, s[Txt::text], s[Txt::pType], dlg);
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
  // The name and the checkbox are copied out when the dialog is accepted. Their widgets belong to
  // a dialog that deletes itself on close, so reading them after the wait could touch destroyed
  // objects.
  auto values = std::make_shared<std::pair<QString, bool>>();
  QObject::connect(dlg, &QDialog::accepted, dlg, [values, name, all] { *values = {name->text(), all->isChecked()}; });
  auto closed = runDialog(dlg);
  const int code = co_await closed;
  if (code != QDialog::Accepted || !self) co_return;
  // The trim is just for this test; the name is handed on as typed.
  if (values->first.trimmed().isEmpty()) co_return;
  self->addCustomRow(values->first, *type, values->second);
}

// Shows the business's groups as chips that edit form_.groups directly. Closing the sheet
// therefore needs no confirmation, and the memberships themselves are written later by
// savePartyForm. A group added here is different: it is created in the database at once and exists
// even if the form is then left unsaved.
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
    // The live groups as selectable chips that wrap, one per group.
    auto* empty = new QLabel(s[Txt::noGroupsYet], w);
    empty->setObjectName(QStringLiteral("partyNoGroups"));
    l->addWidget(empty);
    auto* chips = new ChipFlow(w);
    chips->setObjectName(QStringLiteral("partyGroupChips"));
    l->addWidget(chips);
    // Held by a shared pointer so that the Add handler can run it again after the builder has
    // returned.
    auto refill = std::make_shared<std::function<void()>>();
    *refill = [self, business, chips, empty] {
      if (!self || !self->container_) return;
      chips->clear();
      // The value is read once per refill. The chips are redrawn when the sheet is built and after
      // a group is added from it, not when groups change elsewhere.
      const auto tags = Phase4Queries(self->container_->read(dbProvider)).watchTags(business)->value();
      empty->setText(currentStrings()[Txt::noGroupsYet]);
      empty->setVisible(tags.isEmpty());
      for (const db::Tag& t : tags) {
        const QString id = t.id();
        // The chip's handler needs the chip, which does not exist until its constructor returns.
        // The handler captures this empty holder, and the pointer is put in right after
        // construction. Being a QPointer, it reads as null once a refill has destroyed the chip.
        auto held = std::make_shared<QPointer<FilterChip>>();
        auto* chip = new FilterChip(
            t.name(), self->form_.groups.contains(id),
            [self, id, held] {
              FilterChip* cp = held->data();
              if (!self || !cp) return;
              // The chip and the form's set are changed together, so no refill is needed;
              // redrawing would destroy the chip inside its own handler.
              const bool on = !cp->isSelected();
              cp->setSelected(on);
              if (on) self->form_.groups.insert(id);
              else self->form_.groups.remove(id);
              // The form beneath the sheet is redrawn at once, so it reflects the choice while the
              // sheet is still open.
              self->rebuildBody();
            },
            {}, QStringLiteral("partyGroupChip_") + id, chips);
        *held = chip;
        chips->add(chip);
      }
    };
    (*refill)();
    auto* addRow = new QHBoxLayout;
    auto* name = new AutoFormField(w);
    name->setObjectName(QStringLiteral("partyNewGroupName"));
    name->setPlaceholderText(s[Txt::addGroup]);
    capitaliseWords(name);
    auto* add = new QPushButton(s[Txt::add], w);
    add->setObjectName(QStringLiteral("partyNewGroupAdd"));
    QObject::connect(add, &QPushButton::clicked, w, [self, business, name, refill] {
      const QString n = name->text().trimmed();
      if (n.isEmpty() || !self || !self->container_) return;
      TagRepo& tags = self->container_->read(tagRepoProvider);
      const std::optional<QString> made =
          userWriteValue(name, [&] { return tags.create(business, currentActorId(), n); }, QStringLiteral("new group"));
      if (!made) return;
      const QString id = *made;
      // Cleared after success; when creating fails, the typed name stays for another try.
      name->clear();
      // The new id joins the selection before the refill, because each chip takes its selected
      // state from form_.groups as it is built. In the reverse order the new group would appear
      // unselected.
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

}  // namespace qirvane
