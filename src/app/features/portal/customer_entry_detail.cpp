/*
 * Shows one ledger entry in a sheet, offers its document for sharing and lets the customer report
 * a problem with it. Control runs through render(): database watches, clicks and finished
 * coroutines change a field and call it, and it reads the entry again and sets texts, colours and
 * visibility from entry_, dispute_, formOpen_, busy_ and shotKey_. A report goes from the form
 * through submit() to the dispute repository, after which the sheet closes. Picking and sharing
 * can outlast the widget, so they hold it by guarded pointer.
 */
#include "features/common/kit/user_write.h"
#include "features/common/kit/turning_spinner.h"
#include "features/portal/customer_entry_detail.h"

#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/prefs/user_prefs.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/social_queries.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/nav_stack.h"
#include "core/providers/shared_providers.h"
#include "core/repos/dispute_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/responsive/app_sheet.h"
#include "core/platform/facades.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/comms/comms_kit.h"
#include "features/common/account/control_seams.h"
#include "features/common/kit/image_picking.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"
#include "features/common/people/party_support.h"
#include "features/common/documents/doc_format_bar.h"
#include "features/portal/customer_docs.h"
#include "features/portal/customer_kit.h"
#include "features/portal/customer_view_logic.h"

namespace qirvane {

namespace {
// Reading the provider can throw; turning that into null leaves callers with one check for a
// missing container and a failed read alike.
AppDb* detailDb(ProviderContainer* c) {
  if (!c) return nullptr;
  try {
    return &c->read(dbProvider);
  } catch (...) {
    return nullptr;
  }
}
}  // namespace

// Builds the fixed widgets once; later renders only fill, show or hide them. They must all exist
// before the watches are set up, since a watch callback calls render(), which touches each of
// them. The photo and the document bar are not made here but in placeEntryParts().
CustomerEntryDetail::CustomerEntryDetail(ProviderContainer& container, QString currency, QString entryId, QWidget* parent)
    : QWidget(parent), container_(&container), currency_(std::move(currency)), entryId_(std::move(entryId)) {
  setObjectName(QStringLiteral("customerEntryDetail"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(16, 12, 16, 16);
  l->setSpacing(8);
  title_ = new QLabel(this);
  amount_ = new QLabel(this);
  amount_->setObjectName(QStringLiteral("custEntryAmount"));
  kind_ = new QLabel(this);
  kind_->setObjectName(QStringLiteral("custEntryKind"));
  note_ = new QLabel(this);
  note_->setWordWrap(true);
  note_->setAlignment(Qt::AlignCenter);
  for (QLabel* label : {title_, amount_, kind_}) label->setAlignment(Qt::AlignCenter);
  l->addWidget(title_);
  l->addWidget(amount_);
  l->addWidget(kind_);
  l->addWidget(note_);
  disputeBox_ = new QFrame(this);
  disputeBox_->setObjectName(QStringLiteral("custDisputeBox"));
  {
    auto* row = new QHBoxLayout(disputeBox_);
    disputeIcon_ = new QLabel(disputeBox_);
    disputeText_ = new QLabel(disputeBox_);
    disputeText_->setObjectName(QStringLiteral("custDisputeText"));
    disputeText_->setWordWrap(true);
    row->addWidget(disputeIcon_, 0, Qt::AlignTop);
    row->addWidget(disputeText_, 1);
  }
  l->addWidget(disputeBox_);
  report_ = new QPushButton(this);
  report_->setObjectName(QStringLiteral("custReportProblem"));
  connect(report_, &QPushButton::clicked, this, [this] { openForm(); });
  l->addWidget(report_);
  form_ = new QWidget(this);
  {
    auto* f = new QVBoxLayout(form_);
    f->setContentsMargins(0, 0, 0, 0);
    reasonLabel_ = new QLabel(form_);
    reason_ = new QPlainTextEdit(form_);
    reason_->setObjectName(QStringLiteral("custDisputeReason"));
    reason_->setFixedHeight(84);
    auto* shotRow = new QHBoxLayout;
    shotCheck_ = new QLabel(form_);
    shotCheck_->setObjectName(QStringLiteral("custDisputeShotStaged"));
    shot_ = new QPushButton(form_);
    shot_->setObjectName(QStringLiteral("custDisputeScreenshot"));
    shot_->setFlat(true);
    connect(shot_, &QPushButton::clicked, this, [this] {
      spawn(pickScreenshot(this), this, QStringLiteral("dispute screenshot"));
    });
    shotRow->addWidget(shotCheck_);
    shotRow->addWidget(shot_);
    shotRow->addStretch(1);
    submit_ = new QPushButton(form_);
    submit_->setObjectName(QStringLiteral("custDisputeSubmit"));
    connect(submit_, &QPushButton::clicked, this, [this] { submit(); });
    f->addWidget(reasonLabel_);
    f->addWidget(reason_);
    f->addLayout(shotRow);
    f->addWidget(submit_);
  }
  l->addWidget(form_);
  l->addStretch(1);
  // The dispute is followed from the start, also while the entry is not on the device
  // yet: it shows as soon as both are there.
  if (AppDb* db = detailDb(container_)) {
    disputeWatch_ = Phase2Queries(*db).watchDisputeOfEntry(entryId_);
    disputeWatch_->listen(this, [this](const std::optional<db::Dispute>& d) {
      dispute_ = d;
      render();
    });
    // The shop's edit or removal of the entry shows while the sheet is open.
    entryWatch_ = Phase1Queries(*db).watchEntry(entryId_);
    // The outer optional means "nothing delivered yet" and the inner one "no such entry". The
    // first delivery is skipped because the constructor renders by itself. If that first delivery
    // is an absent entry, the outer optional still becomes set, so the entry's later arrival does
    // render. The state is shared because it must outlive the constructor. The delivered entry is
    // not shown directly: render() reads it again through the access check.
    auto seen = std::make_shared<std::optional<std::optional<db::Entry>>>();
    entryWatch_->listen(this, [this, seen](const std::optional<db::Entry>& e) {
      const bool first = !seen->has_value();
      *seen = e;
      if (!first) render();
    });
  }
  // Draws the first state even without a database; readEntry() then gives nothing and just the
  // title is visible.
  render();
}

std::optional<db::Entry> CustomerEntryDetail::readEntry() const {
  AppDb* db = detailDb(container_);
  if (!db) return std::nullopt;
  // Only an entry of a khata the customer may see opens here.
  std::optional<db::Entry> entry = Phase1Queries(*db).getEntry(entryId_);
  // A missing entry gives no khata and a missing khata gives no party, so customerMayOpenKhata
  // gets empty values and no lookup runs on an absent row. As this is repeated at each render, a
  // khata that may no longer be opened empties the sheet at the next one.
  const std::optional<db::Khata> khata = entry ? Phase1Queries(*db).getKhata(entry->khataId()) : std::nullopt;
  const std::optional<db::Party> party = khata ? Phase2Queries(*db).getPartyById(khata->partyId()) : std::nullopt;
  if (!customerMayOpenKhata(khata, party, currentUserId())) return std::nullopt;
  return entry;
}

// Keeps the photo and the document bar in step with entry_, replacing each only when its key or
// title changes. Rebuilding them at every render would load the image again each time.
void CustomerEntryDetail::placeEntryParts() {
  auto* l = static_cast<QVBoxLayout*>(layout());
  // Takes the pointer by reference so that the caller's pointer is cleared too. The widget is
  // hidden at once but deleted later, since this can run while one of its own events or signals is
  // still being handled.
  const auto drop = [l](QWidget*& w) {
    if (!w) return;
    l->removeWidget(w);
    w->hide();
    w->deleteLater();
    w = nullptr;
  };
  const QString photoKey = entry_ ? entry_->photoUrl().value_or(QString()) : QString();
  // The second half covers a key that was recorded while no image could be built. With "a" stored
  // and photo_ present, "a" again does nothing; with "a" stored and photo_ null, the build is
  // tried again.
  if (photoKey != photoKey_ || (!photoKey.isEmpty() && !photo_)) {
    drop(photo_);
    photoKey_ = photoKey;
    if (!photoKey.isEmpty() && container_) {
      auto* photo = new R2Image(*container_, photoKey, ImageFit::cover, false, this);
      photo->setObjectName(QStringLiteral("custEntryPhoto"));
      photo->setFixedHeight(160);
      photo->setCursor(Qt::PointingHandCursor);
      photo->installEventFilter(this);
      photo_ = photo;
      l->insertWidget(l->indexOf(note_) + 1, photo);
    }
  }
  const Strings& s = currentStrings();
  QString title;
  // A settled entry leaves the title empty, which below means no document bar.
  if (entry_ && customerEntryKind(*entry_) != CustomerEntryKind::settled)
    title = customerEntryKind(*entry_) == CustomerEntryKind::received ? s[Txt::receipt] : s[Txt::invoice];
  // Returns when the title is unchanged and the bar is present exactly when a title is. With an
  // empty title and no bar both sides are false, so nothing is built. The title is translated
  // text, so a language that changes the word also rebuilds the bar.
  if (title == docTitle_ && (docBar_ != nullptr) == !title.isEmpty()) return;
  // drop() clears the pointer it is given, which here is a local copy, so docBar_ has to be
  // cleared by hand afterwards.
  QWidget* bar = docBar_;
  drop(bar);
  docBar_ = nullptr;
  docTitle_ = title;
  if (title.isEmpty()) return;
  // The bar's callbacks hold a guarded pointer and test it, so a call after the sheet is gone does
  // nothing.
  QPointer<CustomerEntryDetail> self(this);
  docBar_ = new DocFormatBar(
      title, s,
      [self] {
        if (self) spawn(shareDocument(self, false), self, QStringLiteral("entry receipt"));
      },
      [self] {
        if (self) spawn(shareDocument(self, true), self, QStringLiteral("entry receipt"));
      },
      {}, this);
  docBar_->setObjectName(QStringLiteral("custEntryDocBar"));
  // The bar goes under the photo, or under the note when there is none. A photo added later is
  // inserted right after the note and pushes the bar down, so the order note, photo, bar holds
  // either way.
  l->insertWidget(l->indexOf(photo_ ? photo_ : static_cast<QWidget*>(note_)) + 1, docBar_);
}

void CustomerEntryDetail::openForm() {
  formOpen_ = true;
  render();
}

// Answers true only after the report was written. A reason of just spaces trims to empty and is
// refused without a message, as is a call while another is running or when the entry already has a
// dispute.
bool CustomerEntryDetail::submit() {
  const QString reason = reason_->toPlainText().trimmed();
  if (reason.isEmpty() || busy_ || dispute_ || !entry_ || !container_) return false;
  // Set before rendering so the buttons are drawn disabled. Every failing path below must clear it
  // and render again, or the form would stay locked.
  busy_ = true;
  render();
  AppDb* db = detailDb(container_);
  std::optional<db::Khata> khata;
  std::optional<db::Business> business;
  if (db) {
    khata = Phase1Queries(*db).getKhata(entry_->khataId());
    business = Phase1Queries(*db).getBusiness(entry_->businessId());
  }
  // The khata supplies the party id and the business supplies the owner id, so both are required.
  // The party row supplies just a name, and the report is raised without one if that row is
  // missing.
  if (!khata || !business) {
    busy_ = false;
    render();
    return false;
  }
  const std::optional<db::Party> party = Phase2Queries(*db).getPartyById(khata->partyId());
  // A failed write shows the error and leaves the form as it was, usable again.
  const bool written = runUserWrite(this, [&] {
    container_->read(disputeRepoProvider)
        .raise(currentActorId(), entry_->businessId(), entry_->id(), business->ownerId(), khata->partyId(),
               party ? std::optional<QString>(party->name()) : std::nullopt, reason, shotKey_);
  }, QStringLiteral("dispute report"));
  if (!written) {
    busy_ = false;
    render();
    return false;
  }
  // The message is attached to the parent where there is one, because this widget goes away with
  // the sheet closed below.
  QWidget* owner = parentWidget();
  showSnack(owner ? owner : this, currentStrings()[Txt::reportedToShop]);
  // busy_ stays true on success, so a second report cannot start while the sheet is closing.
  if (NavStack* stack = NavStack::of(this)) stack->pop();
  return true;
}

void CustomerEntryDetail::setStagedScreenshot(const QString& key) {
  // An empty key means nothing was staged; ignoring it keeps a screenshot attached earlier. A new
  // key replaces the old one, so a report carries at most one.
  if (key.isEmpty()) return;
  shotKey_ = key;
  render();
}

QCoro::Task<> CustomerEntryDetail::shareDocument(QPointer<CustomerEntryDetail> self, bool asPng) {
  if (!self || !self->entry_ || !self->container_) co_return;
  // The entry is passed by value, so a render that replaces or clears entry_ during the sharing
  // does not change the document.
  auto sharing = shareCustomerEntryDocument(QPointer<QWidget>(self.data()), self->container_, *self->entry_, self->currency_, asPng);
  co_await sharing;
}

QCoro::Task<> CustomerEntryDetail::pickScreenshot(QPointer<CustomerEntryDetail> self) {
  // picking_ stops a second click from opening another chooser over the first, and busy_ keeps the
  // screenshot from changing while a report is being written.
  if (!self || !self->container_ || !self->entry_ || self->busy_ || self->picking_) co_return;
  self->picking_ = true;
  // Copied before the first await, because a render during the wait may leave entry_ empty.
  const QString businessId = self->entry_->businessId();
  QPointer<ProviderContainer> c = self->container_;
  auto choosing = pickOneImage(ImageSource::gallery, self, currentStrings()[Txt::uploadScreenshot]);
  const std::optional<PickedImage> picked = co_await choosing;
  // Cleared before the early return, so cancelling the chooser still lets the customer try again.
  if (self) self->picking_ = false;
  if (!picked || !self || !c) co_return;
  QByteArray bytes = picked->bytes;
  const MediaStageSeam media = c->read(mediaStageSeamProvider);
  // Editing is optional: without an editor the picked bytes are staged as they are. With one, a
  // cancelled or empty edit ends the task and leaves any earlier screenshot in place.
  if (media.editImage) {
    auto editing = media.editImage(self, bytes);
    const std::optional<QByteArray> edited = co_await editing;
    // Both guarded pointers are tested again because the sheet or the container may have gone
    // while the editor was open.
    if (!self || !c || !edited || edited->isEmpty()) co_return;
    bytes = *edited;
  }
  if (!media.stage || !self) co_return;
  self->setStagedScreenshot(media.stage(businessId, bytes, QStringLiteral("dispute_screenshot")));
}

bool CustomerEntryDetail::eventFilter(QObject* o, QEvent* e) {
  // Reached through the event filter placeEntryParts() installs on the photo. The release is
  // consumed here, while the photo's other events pass on unchanged.
  if (o == photo_ && e->type() == QEvent::MouseButtonRelease && entry_ && entry_->photoUrl()) {
    spawn(showImagePreview(this, std::nullopt, *entry_->photoUrl()), this, QStringLiteral("entry photo"));
    return true;
  }
  return QWidget::eventFilter(o, e);
}

void CustomerEntryDetail::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // Words and colours are written into the widgets by render(), so they would keep the old
  // language or theme until it runs again.
  if (e->type() == QEvent::LanguageChange || e->type() == QEvent::PaletteChange) render();
}

void CustomerEntryDetail::render() {
  // The entry is read again at each render, so a row that arrives or changes while the
  // sheet is open shows at its next render.
  entry_ = readEntry();
  // Runs before the check for a missing entry, so that an entry that disappears also takes its
  // photo and document bar away.
  placeEntryParts();
  const Strings& s = currentStrings();
  title_->setText(s[Txt::entryDetail]);
  customerInk(title_, sky().ink, 16, 700);
  const bool known = entry_.has_value();
  // This sets the coarse visibility for all parts. The finer rules for the note, the dispute box,
  // the button and the form come later and must stay after it, or they would be overwritten.
  for (QWidget* w : {static_cast<QWidget*>(amount_), static_cast<QWidget*>(kind_), static_cast<QWidget*>(note_),
                     disputeBox_, static_cast<QWidget*>(report_), form_})
    w->setVisible(known);
  if (!known) {
    // With just the title left to show, the minimum height keeps the sheet from shrinking to a
    // single line.
    setMinimumHeight(200);
    return;
  }
  const CustomerEntryKind kind = customerEntryKind(*entry_);
  const QColor color = kind == CustomerEntryKind::settled    ? money().zero
                       : kind == CustomerEntryKind::received ? customerPaidColor()
                                                             : customerDueColor();
  // The sign is dropped, so -5000 and 5000 read the same; the colour and the kind word tell the
  // customer which way the money went.
  amount_->setText(formatPaisa(qAbs(entry_->amountPaisa()), currency_));
  customerInk(amount_, color, 30, 800);
  const QString kindWord = kind == CustomerEntryKind::settled    ? s[Txt::navSettled]
                           : kind == CustomerEntryKind::received ? s[Txt::paid]
                                                                 : s[Txt::purchase];
  kind_->setText(kindWord + QStringLiteral(" · ") + formatDate(entry_->entryDate()));
  customerMuted(kind_, 13);
  const QString note = entry_->note().value_or(QString());
  note_->setVisible(!note.isEmpty());
  note_->setText(s[Txt::note] + QStringLiteral(": ") + note);
  customerInk(note_, sky().ink, 13.5, 400);

  // Exactly one of three parts shows: the box once a dispute exists, otherwise the form if it was
  // opened, otherwise the report button. A dispute that arrives while the customer is typing
  // therefore replaces the form.
  disputeBox_->setVisible(dispute_.has_value());
  report_->setVisible(!dispute_ && !formOpen_);
  form_->setVisible(!dispute_ && formOpen_);
  if (dispute_) {
    // Any status other than "open" gets the check mark, so a newly added status would look
    // resolved until it is handled here.
    const bool open = dispute_->status() == u"open";
    customerSetIcon(disputeIcon_, open ? QStringLiteral("outlined/flag") : QStringLiteral("outlined/check_circle"), 18,
                    open ? sky().warn : customerPaidColor());
    disputeText_->setText(s[Txt::reportedToShop] + QStringLiteral(" — ") + dispute_->reason());
    customerInk(disputeText_, sky().ink, 13, 500);
    disputeBox_->setStyleSheet(QStringLiteral("QFrame#custDisputeBox { background: %1; border-radius: 12px; }").arg(sky().fill.name()));
  }
  report_->setText(s[Txt::reportAProblem]);
  commsStyleButton(report_, false, QStringLiteral("outlined/flag"));
  // Swaps the primary colour's name for the due colour in the style text just set, so it must
  // follow commsStyleButton. If that name does not occur in the text, the button keeps its look.
  report_->setStyleSheet(report_->styleSheet().replace(ThemeController::instance().theme().scheme.primary.name(),
                                                      customerDueColor().name()));
  reasonLabel_->setText(s[Txt::whatIsTheProblem]);
  customerMuted(reasonLabel_, 12.5, 600);
  shotCheck_->setVisible(shotKey_.has_value());
  customerSetIcon(shotCheck_, QStringLiteral("filled/check_circle"), 18, sky().brand);
  shot_->setText(s[Txt::uploadScreenshot]);
  shot_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/image"), 18, sky().primary)));
  shot_->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; font-weight: 600; text-align: left; } "
                                      "QPushButton:disabled { color: %2; }")
                           .arg(sky().primary.name(), sky().muted.name()));
  // Locked together with the submit button, so the screenshot key handed to the repository matches
  // what the form shows.
  shot_->setEnabled(!busy_);
  // While busy an 18 px turning ring stands in place of the text.
  submit_->setText(busy_ ? QString() : s[Txt::reportAProblem]);
  submit_->setEnabled(!busy_);
  commsStyleButton(submit_, true);
  showButtonRing(submit_, busy_, ThemeController::instance().theme().scheme.onPrimary);
}

std::shared_ptr<NavResultSlot> showCustomerEntryDetail(QWidget* context, ProviderContainer& container, const QString& currency,
                                                       const QString& entryId) {
  // The builder captures a guarded pointer, since the container may be gone by the time it runs.
  // It then returns an empty widget, so the sheet still gets something to hold.
  QPointer<ProviderContainer> c(&container);
  return openAppSheet(
      context,
      [c, currency, entryId]() -> QWidget* {
        if (!c) return new QWidget;
        return new CustomerEntryDetail(*c, currency, entryId);
      },
      SheetOptions{SheetIntent::form, {}, true});
}

}  // namespace qirvane
