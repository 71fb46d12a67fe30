// The item page's extra fields: the shared ones and each type row's own, photo fields
// among them, the add-field dialog and the fields kept for every item.
#include "features/stock/stock_in_item_screen.h"
#include "features/stock/stock_in_item_kit.h"

#include <QFrame>
#include <QSet>
#include <algorithm>
#include "core/repos/variant_matrix.h"
#include "core/repos/variant_repo.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/request_sync.h"
#include "core/util/log.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/stock/product_hooks.h"
#include "features/common/stock/variant_providers.h"
#include "features/common/stock/variant_sheets.h"
#include "features/common/stock/variation_picker_sheet.h"
#include "features/common/stock/variation_stage.h"
#include "features/common/stock/stock_sheet_kit.h"
#include "features/common/kit/form_aids.h"

#include <QCheckBox>
#include <QPalette>
#include <QDialog>
#include <QIcon>
#include <QToolButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/money_format.h"
#include "core/prefs/account_notifiers.h"
#include "core/repos/party_repo.h"
#include "core/repos/product_repo.h"
#include "core/theme/icons.h"
#include "core/util/async.h"
#include "features/common/money/dialog_run.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/people/party_support.h"
#include "features/common/kit/product_page_aids.h"
#include "features/common/stock/stock_labels.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"

namespace qirvane {

using namespace siikit;

namespace {
constexpr int kExtraPhotoSide = 44;  // an extra field's photo square on the item page
}  // namespace

// Rebuilds the item's own fields from extras_ from scratch. Rows are not patched in place, so each
// change to the list's make-up must call this, while typing only updates the value behind the box.
void StockInItemScreen::buildExtras() {
  while (QLayoutItem* it = extrasBox_->takeAt(0)) {
    // takeAt hands over the layout item but not its widget, so both need releasing. The widget
    // goes through deleteLater because this can run from a click on the close button inside that
    // very row, and deleting it at once would destroy the sender during its own signal.
    if (QWidget* w = it->widget()) w->deleteLater();
    delete it;
  }
  for (int i = 0; i < extras_.size(); ++i) {
    const Extra& e = extras_[i];
    // The handlers keep the uid and not the position or a pointer. With three fields, removing the
    // first moves the third from index 2 to 1, and a growing list may move its entries in memory;
    // the uid still finds the right one.
    const quint64 uid = e.uid;
    if (e.isPhoto()) {
      // Object names follow the position, so they are renumbered on each rebuild: after the first
      // of two fields goes, the former siiExtra-1 becomes siiExtra-0.
      const QString n = QString::number(i);
      extrasBox_->addWidget(photoFieldRow(
          container_, nullptr, QStringLiteral("siiExtra-") + n, QStringLiteral("siiExtraThumb-") + n,
          QStringLiteral("siiExtraDel-") + n, e.label, e.value, [this, uid] { spawn(openExtraPhoto(QString(), uid), this); },
          [this, uid] { spawn(removeExtraFrom(QString(), uid), this); }, kExtraPhotoSide));
      continue;
    }
    auto* row = new QWidget;
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    auto* box = new QVBoxLayout;
    box->addWidget(iiCaption(row, e.label));
    auto* field = new QLineEdit(row);
    field->setObjectName(QStringLiteral("siiExtra-%1").arg(i));
    field->setMinimumHeight(40);
    field->setText(e.value);
    // The pattern takes digits with at most one point: "12.5" and ".5" pass, a minus sign or a
    // second point cannot be typed. Empty text and a lone "." pass too, so the stored value is not
    // sure to be a number.
    if (e.type == u"number")
      field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), field));
    // textEdited fires for the user's typing and not for setText, so filling the box from the
    // stored value does not count as an edit.
    connect(field, &QLineEdit::textEdited, this, [this, uid](const QString& t) {
      // Looked up at each keystroke, since the field may have left the list while its row still
      // waits for deletion; then nothing is stored.
      if (Extra* own = findExtra(QString(), uid)) own->value = t;
      typedInBox();
    });
    box->addWidget(field);
    rl->addLayout(box, 1);
    auto* remove = new QToolButton(row);
    remove->setObjectName(QStringLiteral("siiExtraDel-%1").arg(i));
    remove->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 16, sky().muted)));
    remove->setAutoRaise(true);
    connect(remove, &QToolButton::clicked, this, [this, uid] { spawn(removeExtraFrom(QString(), uid), this); });
    rl->addWidget(remove, 0, Qt::AlignBottom);
    extrasBox_->addWidget(row);
  }
}

void StockInItemScreen::addExtra(const QString& label, const QString& type, bool forEveryItem) {
  addExtraTo(QString(), label, type, forEveryItem);
}

// Adds a field to the shared list when rowKey is empty, else to the list of that type row. A label
// that is blank after trimming adds nothing.
void StockInItemScreen::addExtraTo(const QString& rowKey, const QString& label, const QString& type, bool forEveryItem) {
  const QString name = label.trimmed();
  if (name.isEmpty() || !container_) return;
  Extra e{name, type, QString(), std::nullopt, false};
  // Without the right to edit, the wish to keep the field is passed over and the field is added to
  // this item alone.
  if (forEveryItem && canEdit()) {
    // A field that could not be kept for every item is not added: the snack says so.
    const std::optional<QString> defId = userWriteValue(this, [&] {
      return PartyRepo(container_->read(dbProvider))
          .createFieldDef(currentUserId().value_or(QStringLiteral("offline")), args_.businessId, name, type, true, 0,
                          QStringLiteral("purchase_item"));
    }, QStringLiteral("field for every item"));
    if (!defId) return;
    e.defId = defId;
    // An empty id leaves autoAdd off, so removing the field later asks no question about stopping
    // it.
    e.autoAdd = !defId->isEmpty();
  }
  if (rowKey.isEmpty()) {
    extras_ << e;
    buildExtras();
  } else {
    // The index operator creates the row's list on its first field. Row fields are not drawn by
    // buildExtras, so this branch empties linesSig_ ahead of the scheduled render instead.
    varExtras_[rowKey] << e;
    linesSig_.clear();
  }
  scheduleRender();
}

// The pointer leads into the list itself and holds only until that list changes. Use it at once,
// and after a co_await look the field up again.
StockInItemScreen::Extra* StockInItemScreen::findExtra(const QString& rowKey, quint64 uid) {
  // A non-const index on a hash inserts a missing key, so without this test a mere lookup would
  // leave an empty list behind for an unknown row.
  if (!rowKey.isEmpty() && !varExtras_.contains(rowKey)) return nullptr;
  QList<Extra>& list = rowKey.isEmpty() ? extras_ : varExtras_[rowKey];
  const auto it = std::find_if(list.begin(), list.end(), [uid](const Extra& e) { return e.uid == uid; });
  return it == list.end() ? nullptr : &*it;
}

// Turns a position into a uid before any waiting starts, so a later shift in the list cannot
// redirect the removal. An index out of range does nothing.
QCoro::Task<> StockInItemScreen::removeExtra(int index) {
  if (index < 0 || index >= extras_.size()) co_return;
  auto removing = removeExtraFrom(QString(), extras_[index].uid);
  co_await removing;
}

// rowKey is taken by value because the coroutine outlives the call that started it; a reference to
// the caller's string could dangle after the first wait.
QCoro::Task<> StockInItemScreen::removeExtraFrom(QString rowKey, quint64 uid) {
  QPointer<StockInItemScreen> self = this;
  const Extra* found = findExtra(rowKey, uid);
  if (!found) co_return;
  // A copy, since the dialog below lets other code change the list and the found pointer would not
  // survive that.
  const Extra e = *found;
  // The question comes only for a kept field that is still empty, and only to a user who may edit.
  // A field with an answer is removed from this item without touching its definition, so new items
  // go on getting it.
  if (e.autoAdd && e.defId && !e.hasValue() && canEdit()) {
    const bool ok = co_await confirmDialog(this, iiText("siiStopFieldSub", "Items that already have it keep their answer."),
                                           iiText("siiStopFieldQ", "Stop showing this field on every item?"),
                                           currentStrings()[Txt::remove]);
    // The page may be destroyed while the dialog is open, so self is tested before any member is
    // read. Declining keeps the field here as well.
    if (!self || !ok || !container_) co_return;
    // Not stopped: the field stays, on this item and on every new one.
    if (!runUserWrite(this, [&] { PartyRepo(container_->read(dbProvider)).stopAutoAddField(*e.defId); }, QStringLiteral("stop field")))
      co_return;
  }
  // Found again by its own name: the list may have changed while the question was open.
  if (rowKey.isEmpty() || varExtras_.contains(rowKey))
    (rowKey.isEmpty() ? extras_ : varExtras_[rowKey]).removeIf([uid](const Extra& x) { return x.uid == uid; });
  if (rowKey.isEmpty()) buildExtras();
  else linesSig_.clear();
  scheduleRender();
}

QCoro::Task<> StockInItemScreen::promptAddField() { return promptAddFieldTo(QString()); }

// Asks for a name and a type, then hands the answer to addExtraTo with the same rowKey; an empty
// key means the item's shared list.
QCoro::Task<> StockInItemScreen::promptAddFieldTo(QString rowKey) {
  QPointer<StockInItemScreen> self = this;
  auto* d = new QDialog(window());
  d->setObjectName(QStringLiteral("siiAddFieldDialog"));
  // The dialog deletes itself once closed, so its boxes cannot be read after the wait. The OK
  // handler copies what they hold into the shared answer first.
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->setWindowTitle(currentStrings()[Txt::addExtraField]);
  auto* l = new QVBoxLayout(d);
  l->setContentsMargins(20, 16, 20, 16);
  auto* title = new QLabel(currentStrings()[Txt::addExtraField], d);
  title->setFont(controls::fontPx(17, 700));
  l->addWidget(title);
  auto* name = new QLineEdit(d);
  name->setObjectName(QStringLiteral("siiFieldLabel"));
  name->setPlaceholderText(currentStrings()[Txt::fieldName]);
  l->addWidget(name);
  // Shared by the picker, which is given it to hold the choice, and the OK handler, which reads
  // it; "text" stands if the user picks nothing.
  auto type = std::make_shared<QString>(QStringLiteral("text"));
  auto* typeRow = fieldTypePicker(type, currentStrings()[Txt::text], currentStrings()[Txt::pType], d);
  typeRow->setObjectName(QStringLiteral("siiFieldType"));
  l->addWidget(typeRow);
  auto* save = new QCheckBox(iiText("siiSaveField", "Save for every item"), d);
  save->setObjectName(QStringLiteral("siiSaveField"));
  save->setVisible(canEdit());
  l->addWidget(save);
  auto* row = new QHBoxLayout;
  auto* cancel = new QPushButton(currentStrings()[Txt::cancel], d);
  auto* ok = new QPushButton(currentStrings()[Txt::save], d);
  ok->setObjectName(QStringLiteral("siiFieldSave"));
  ok->setProperty("qirvaneButton", QStringLiteral("filled"));
  connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
  struct Answer {
    QString label, type;
    bool every = false;
  };
  auto answer = std::make_shared<Answer>();
  connect(ok, &QPushButton::clicked, d, [d, answer, name, type, save] {
    *answer = Answer{name->text(), *type, save->isVisible() && save->isChecked()};
    d->accept();
  });
  row->addStretch(1);
  row->addWidget(cancel);
  row->addWidget(ok);
  l->addLayout(row);
  d->resize(360, d->sizeHint().height());
  name->setFocus();
  const int code = co_await runDialog(d);
  if (!self || code != QDialog::Accepted) co_return;
  // A blank name is not stopped in the dialog; it closes as usual and addExtraTo then adds
  // nothing.
  addExtraTo(rowKey, answer->label, answer->type, answer->every);
}

// An empty photo field goes straight to the picker; a filled one opens the preview with its change
// and delete actions.
QCoro::Task<> StockInItemScreen::openExtraPhoto(QString rowKey, quint64 uid) {
  QPointer<StockInItemScreen> self(this);
  const Extra* found = findExtra(rowKey, uid);
  if (!found || !found->isPhoto()) co_return;
  if (!found->hasValue()) {
    co_await pickExtraPhoto(rowKey, uid);
    co_return;
  }
  const Extra field = *found;
  const QString key = field.value;
  // The field may have moved or gone while the preview was open: each action looks first.
  const auto stillThere = [self, rowKey, uid, key]() -> Extra* {
    if (!self) return nullptr;
    Extra* e = self->findExtra(rowKey, uid);
    return e && e->value == key ? e : nullptr;
  };
  const auto onChange = [self, rowKey, uid, stillThere] {
    if (stillThere()) spawn(self->pickExtraPhoto(rowKey, uid), self);
  };
  const auto onDelete = [self, rowKey, stillThere] {
    Extra* e = stillThere();
    if (!e) return;
    e->value.clear();
    // Key and bytes describe one photo and are cleared together; bytes left behind would belong to
    // a field that has no photo.
    e->photoBytes.clear();
    if (rowKey.isEmpty()) self->buildExtras();
    else self->linesSig_.clear();
    self->scheduleRender();
  };
  const std::optional<QByteArray> bytes =
      field.photoBytes.isEmpty() ? std::nullopt : std::optional<QByteArray>(field.photoBytes);
  // A photo still uploading has no object key to fetch yet.
  const std::optional<QString> objectKey = key.startsWith(QStringLiteral("local://")) ? std::nullopt : std::optional<QString>(key);
  co_await showImagePreview(this, bytes, objectKey, onChange, onDelete);
}

// Puts a newly picked photo into the field, replacing the one it had. The old photo stays until a
// pick succeeds: a cancelled pick or an empty key changes nothing.
QCoro::Task<> StockInItemScreen::pickExtraPhoto(QString rowKey, quint64 uid) {
  QPointer<StockInItemScreen> self(this);
  if (!container_ || args_.businessId.isEmpty()) co_return;
  if (const Extra* e = findExtra(rowKey, uid); !e || !e->isPhoto()) co_return;
  const PartyImageSeam& seam = container_->read(partyImageSeamProvider);
  if (!seam.pick) co_return;
  auto picking = seam.pick(this, args_.businessId, QStringLiteral("product_photo"));
  const std::optional<PartyImagePick> picked = co_await picking;
  if (!self || !picked || picked->key.isEmpty()) co_return;
  // Found afresh after the wait, because the earlier pointer may be stale and the field may have
  // been removed while the picker was open.
  Extra* e = findExtra(rowKey, uid);
  if (!e) co_return;
  e->value = picked->key;
  e->photoBytes = picked->bytes;
  if (rowKey.isEmpty()) buildExtras();
  else linesSig_.clear();
  scheduleRender();
}

// Appends one row's fields to the given layout. Unlike buildExtras it clears nothing, so the
// caller must pass a layout without earlier copies of them.
void StockInItemScreen::buildExtraFields(QVBoxLayout* into, const QString& rowKey) {
  // value() returns an empty list for an unknown row and does not insert the key.
  const QList<Extra> list = varExtras_.value(rowKey);
  for (int i = 0; i < list.size(); ++i) {
    const Extra& e = list[i];
    const quint64 uid = e.uid;
    // The row key keeps names apart between rows: the first field of a row with key "red" is
    // siiRowExtra-red-0.
    const QString n = rowKey + u'-' + QString::number(i);
    if (e.isPhoto()) {
      into->addWidget(photoFieldRow(container_, nullptr, QStringLiteral("siiRowExtra-") + n, QStringLiteral("siiRowExtraThumb-") + n,
                                    QStringLiteral("siiRowExtraDel-") + n, e.label, e.value,
                                    [this, rowKey, uid] { spawn(openExtraPhoto(rowKey, uid), this); },
                                    [this, rowKey, uid] { spawn(removeExtraFrom(rowKey, uid), this); }, kExtraPhotoSide));
      continue;
    }
    auto* field = new QWidget;
    auto* rl = new QHBoxLayout(field);
    rl->setContentsMargins(0, 0, 0, 0);
    auto* box = new QVBoxLayout;
    QLabel* cap = ivSmall(field, QString(), 12, 700);
    cap->setText(e.label);
    box->addWidget(cap);
    auto* edit = new QLineEdit(field);
    edit->setObjectName(QStringLiteral("siiRowExtra-%1-%2").arg(rowKey).arg(i));
    edit->setMinimumHeight(38);
    edit->setText(e.value);
    if (e.type == u"number")
      edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), edit));
    connect(edit, &QLineEdit::textEdited, this, [this, rowKey, uid](const QString& text) {
      // Goes through rowKey and uid to the live list; the list above is a local copy and writing
      // to it would lose the text.
      if (Extra* own = findExtra(rowKey, uid)) own->value = text;
      typedInBox();
    });
    box->addWidget(edit);
    rl->addLayout(box, 1);
    auto* remove = new QToolButton(field);
    remove->setObjectName(QStringLiteral("siiRowExtraDel-%1-%2").arg(rowKey).arg(i));
    remove->setAutoRaise(true);
    remove->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 16, sky().muted)));
    connect(remove, &QToolButton::clicked, this, [this, rowKey, uid] { spawn(removeExtraFrom(rowKey, uid), this); });
    rl->addWidget(remove, 0, Qt::AlignBottom);
    into->addWidget(field);
  }
}

}  // namespace qirvane
