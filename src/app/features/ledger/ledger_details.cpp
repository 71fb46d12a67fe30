/*
 * Shows the folding details of one khata (description, extra fields, guarantors and private note)
 * and runs the edits of the last two. Database watches, setters, theme changes and permission
 * changes store what they bring in the card and lead to rebuild(), which drops the rows and makes
 * them anew from that state. An edit doesn't change the card's state directly: it writes through a
 * repository and asks for a sync, and the watches bring the result back. The sheets and coroutines
 * hold the card through a QPointer, because it can be destroyed while they are open.
 */
#include "features/ledger/ledger_details.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <algorithm>
#include <QTimer>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/fit_text.h"
#include "features/common/kit/button_text_align.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/highlight_pulse.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/tap_action.h"
#include "features/common/kit/widget_tint.h"
#include "core/sync/request_sync.h"
#include "features/common/people/party_picker.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

namespace {


// Word wrap is on from the start, so callers that need a single line turn it off again.
QLabel* small(const QString& text, QWidget* parent, const QColor& c, int px, int weight) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setPixelSize(px);
  f.setWeight(QFont::Weight(weight));
  l->setFont(f);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, c);
  l->setPalette(p);
  l->setWordWrap(true);
  return l;
}

// A text on one line, cut with an ellipsis to the width it is given.
class OneLine : public QLabel {
 public:
  // The ignored width policy lets the layout give this label whatever room is left, however long
  // the text. The full text stays in text() and only the painted copy is cut, so a wider card
  // shows more of it.
  OneLine(const QString& text, QWidget* parent) : QLabel(text, parent) { setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); }
  QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, width());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
  }
};

// Takes every row out of the layout and deletes it, except the one widget kept.
void clearRows(QLayout* layout, QWidget* keep) {
  // Widgets are hidden at once but deleted later, because a rebuild can be started by a click on
  // one of them, and deleting the button inside its own signal would crash. Nested layouts are
  // emptied by recursion, since their labels belong to the parent widget and wouldn't go with the
  // layout. The kept widget loses only its place in the layout.
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget(); w && w != keep) {
      w->hide();
      w->deleteLater();
    }
    if (QLayout* l = item->layout()) clearRows(l, keep);
    delete item;
  }
}

// Takes the pointer and the id by value, so the coroutine's frame owns them and doesn't lean on
// the lambda that started it. A card that is gone by then ends the run before any member is
// called.
QCoro::Task<> runRemove(QPointer<LedgerDetailsCard> self, QString partyId) {
  if (!self) co_return;
  auto run = self->removeGuarantor(partyId);
  co_await run;
}

QCoro::Task<> runAdd(QPointer<LedgerDetailsCard> self) {
  if (!self) co_return;
  auto run = self->addGuarantor();
  co_await run;
}

}  // namespace

// A description, two fields and a note give three parts joined by middle dots, the second being
// "2" and the lower-cased word for extra fields. The guarantors appear by name only, without a
// count. Nothing set gives an empty string.
QString detailsSummaryLine(const Strings& s, bool description, int fields, bool guarantors, bool note) {
  QStringList parts;
  if (description) parts << s[Txt::description];
  if (fields > 0) parts << QString::number(fields) + QLatin1Char(' ') + s[Txt::extraFields].toLower();
  if (guarantors) parts << s[Txt::guarantors];
  if (note) parts << QStringLiteral("Private note");
  return parts.join(QStringLiteral(" \u00B7 "));
}

LedgerDetailsCard::LedgerDetailsCard(ProviderContainer& container, QString khataId, QWidget* parent)
    : QWidget(parent), container_(&container), khataId_(std::move(khataId)), layout_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("ledgerDetailsCard"));
  layout_->setContentsMargins(16, 12, 16, 12);
  layout_->setSpacing(8);
  AppDb& db = container.read(dbProvider);
  fieldsWatch_ = Phase1Queries(db).watchKhataFields(khataId_);
  fieldsWatch_->listen(this, [this](const QList<KhataFieldEntry>& f) {
    // Fields with an empty or blank value are dropped here, so they count neither for the summary
    // nor for hasContent. Photo fields stay even without a picture, and rebuild shows a dash for
    // them.
    fields_.clear();
    for (const auto& e : f)
      if (e.def.type() == QStringLiteral("photo") || !e.value.value().value_or(QString()).trimmed().isEmpty()) fields_ << e;
    rebuild();
  });
  guarantorsWatch_ = Phase1Queries(db).watchGuarantorsOfKhata(khataId_);
  guarantorsWatch_->listen(this, [this](const QList<db::Party>& g) {
    guarantors_ = g;
    rebuild();
  });
  // The labels' colours are the theme's of the moment they are built.
  connect(&ThemeController::instance(), &ThemeController::themeChanged, this, &LedgerDetailsCard::rebuild);
  // A right given or taken while the card is shown: the note and the guarantor
  // controls follow it.
  for (const char* key : {"view_private_notes", "manage_guarantors"})
    container.listen(hasPermProvider(QString::fromLatin1(key)), this, [this](bool&) {
      // The note must be settled before the rows are made: on a lost right this clears it, so the
      // rebuild that follows no longer shows it.
      followNoteRight();
      rebuild();
    });
  followNoteRight();
}

// Brings the note's watch in line with the current right. It runs from the constructor and after
// each permission change, and a repeated call with the right still given keeps the watch that is
// already there.
void LedgerDetailsCard::followNoteRight() {
  // Without the right the note is never read, and one already shown goes.
  if (!container_ || !container_->read(hasPermProvider(QStringLiteral("view_private_notes")))) {
    // Ending the watch alone wouldn't be enough: the text already held would still count as
    // content and get its row.
    noteWatch_.reset();
    note_.clear();
    return;
  }
  // The right for guarantors leads here too, so the note's watch may already be running; a second
  // one isn't started.
  if (noteWatch_) return;
  noteWatch_ = container_->read(khataRepoProvider).watchPrivateNote(khataId_);
  noteWatch_->listen(this, [this](const std::optional<db::KhataPrivateNote>& n) {
    // No note, a note without text and a note of nothing but spaces all become the empty string,
    // which the rest of the card reads as "no note".
    note_ = n && n->note() ? n->note()->trimmed() : QString();
    rebuild();
  });
}

// Until the first call the card has no khata: no description shows, and adding or removing a
// guarantor or opening the note ends without effect.
void LedgerDetailsCard::setKhata(const db::Khata& khata) {
  khata_ = khata;
  rebuild();
}

// A wide card is always unfolded, whatever open_ holds. The early return spares a full rebuild
// when the width class hasn't changed, for example during a resize.
void LedgerDetailsCard::setWide(bool wide) {
  if (wide_ == wide) return;
  wide_ = wide;
  rebuild();
}

void LedgerDetailsCard::setOpen(bool open) {
  open_ = open;
  rebuild();
}

void LedgerDetailsCard::setGuarantorHighlight(bool on) {
  highlight_ = on;
  // An existing pulse outlives the rebuild, so it has to be told of the change itself. The rebuild
  // then moves the guarantors into the pulse or back into a plain block.
  if (guarantorsPulse_) guarantorsPulse_->setActive(on);
  rebuild();
}

// Null while the card is folded, empty or without guarantors. Each rebuild sets it anew, so a
// caller should ask again rather than keep the pointer.
QWidget* LedgerDetailsCard::guarantorsBlock() const { return guarantorsShown_; }

// Decides whether the card is visible at all. The description is trimmed as in rebuild, so a blank
// one doesn't leave an empty card standing.
bool LedgerDetailsCard::hasContent() const {
  const QString description = khata_ ? khata_->description().value_or(QString()).trimmed() : QString();
  return !description.isEmpty() || !fields_.isEmpty() || !guarantors_.isEmpty() || !note_.isEmpty();
}

// Makes the card anew from its stored state. The old rows go first, and guarantorsShown_ is reset
// with them because it may point to a block that is now waiting for deletion. Then come the early
// ends: without content the card hides, and while folded it stops after the header. The pulse is
// kept but hidden, and it returns only if the highlighted guarantors are placed again.
void LedgerDetailsCard::rebuild() {
  clearRows(layout_, guarantorsPulse_);
  if (guarantorsPulse_) guarantorsPulse_->hide();
  guarantorsShown_ = nullptr;
  if (!container_) return;
  setVisible(hasContent());
  if (!hasContent()) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  const QString description = khata_ ? khata_->description().value_or(QString()).trimmed() : QString();
  summary_ = detailsSummaryLine(s, !description.isEmpty(), int(fields_.size()), !guarantors_.isEmpty(), !note_.isEmpty());
  const bool open = wide_ || open_;

  // The header: an information mark, "Details", the summary on one line while closed,
  // and the open/closed arrow.
  const qreal dpr = devicePixelRatioF();
  auto* head = new QPushButton(this);
  head->setObjectName(QStringLiteral("detailsHeader"));
  head->setProperty("qirvaneButton", QStringLiteral("text"));
  head->setCursor(Qt::PointingHandCursor);
  head->setAccessibleName(s[Txt::details]);
  auto* hl = new QHBoxLayout(head);
  hl->setContentsMargins(4, 4, 4, 4);
  hl->setSpacing(8);
  auto* info = new QLabel(head);
  info->setObjectName(QStringLiteral("detailsInfoIcon"));
  info->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/info"), 18, t.primary, dpr));
  hl->addWidget(info);
  auto* title = small(s[Txt::details], head, t.ink, 15, 700);
  title->setObjectName(QStringLiteral("detailsTitle"));
  title->setWordWrap(false);
  hl->addWidget(title);
  if (open) {
    hl->addStretch(1);
  } else {
    auto* line = new OneLine(summary_, head);
    line->setObjectName(QStringLiteral("detailsSummary"));
    QFont f = line->font();
    f.setPixelSize(13);
    f.setWeight(QFont::Medium);
    line->setFont(f);
    tint(line, QPalette::WindowText, t.muted);
    hl->addWidget(line, 1);
  }
  auto* arrow = new QLabel(head);
  arrow->setObjectName(QStringLiteral("detailsExpandIcon"));
  const QString arrowIcon = open ? QStringLiteral("round/expand_less") : QStringLiteral("round/expand_more");
  arrow->setProperty("iconName", arrowIcon);
  arrow->setPixmap(IconRegistry::pixmap(arrowIcon, 22, t.muted, dpr));
  hl->addWidget(arrow);
  // The mouse passes through these parts, so hovering and pressing over them counts as hovering
  // and pressing the button.
  for (QWidget* part : {static_cast<QWidget*>(info), static_cast<QWidget*>(title), static_cast<QWidget*>(arrow)})
    part->setAttribute(Qt::WA_TransparentForMouseEvents);
  // A push button works out its size hint from its own text and icon and ignores a layout placed
  // on it. Without this minimum the header could be lower than its contents.
  head->setMinimumHeight(hl->sizeHint().height());
  connect(head, &QPushButton::clicked, this, [this] { setOpen(!open_); });
  layout_->addWidget(head);
  if (!open) return;

  // Adds one line with the label on the left and the value on the right. Without onEdit the two
  // labels go into a nested layout and belong to the card, which is why clearRows has to descend
  // into layouts. With onEdit they sit inside a button.
  auto row = [&](const QString& label, const QString& value, std::function<void()> onEdit = {}) {
    if (!onEdit) {
      auto* box = new QHBoxLayout;
      box->addWidget(small(label, this, t.muted, 13, 500));
      auto* v = small(value, this, t.ink, 14, 600);
      v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      box->addWidget(v, 1);
      layout_->addLayout(box);
      return;
    }
    // A row that edits: its label carries a small edit mark and the whole row runs it.
    auto* b = new QPushButton(this);
    b->setObjectName(QStringLiteral("detailsNoteEdit"));
    b->setProperty("qirvaneButton", QStringLiteral("text"));
    b->setCursor(Qt::PointingHandCursor);
    b->setAccessibleName(label);
    auto* box = new QHBoxLayout(b);
    box->setContentsMargins(0, 4, 0, 4);
    box->setSpacing(6);
    auto* l = small(label, b, t.muted, 13, 500);
    l->setWordWrap(false);
    box->addWidget(l);
    auto* mark = new QLabel(b);
    mark->setObjectName(QStringLiteral("detailsEditMark"));
    mark->setPixmap(IconRegistry::pixmap(QStringLiteral("round/edit"), 14, t.muted, dpr));
    box->addWidget(mark);
    auto* v = small(value, b, t.ink, 14, 600);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->addWidget(v, 1);
    for (QWidget* part : {static_cast<QWidget*>(l), static_cast<QWidget*>(mark), static_cast<QWidget*>(v)})
      part->setAttribute(Qt::WA_TransparentForMouseEvents);
    b->setMinimumHeight(box->sizeHint().height());
    connect(b, &QPushButton::clicked, this, onEdit);
    layout_->addWidget(b);
  };
  if (!description.isEmpty()) row(s[Txt::description], description);
  for (const auto& f : fields_) {
    const QString value = f.value.value().value_or(QString());
    // The value of a photo field is a reference to the stored picture, not text for the user, so
    // it is never printed. Without a value the field gets a dash.
    if (f.def.type() != QStringLiteral("photo")) {
      row(f.def.label(), value);
    } else if (value.isEmpty()) {
      row(f.def.label(), QStringLiteral("\u2014"));
    } else {
      // The stored picture, cropped to fill a rounded square; a tap shows it whole.
      auto* box = new QHBoxLayout;
      box->addWidget(small(f.def.label(), this, t.muted, 13, 500), 1);
      auto* thumb = new R2Image(*container_, value, ImageFit::cover, std::nullopt, this);
      thumb->setObjectName(QStringLiteral("detailsPhotoField"));
      thumb->setAccessibleName(f.def.label());
      // The size must be fixed before the mask is made, because the mask is cut from the
      // thumbnail's own rectangle.
      thumb->setFixedSize(kPhotoSize, kPhotoSize);
      QPainterPath clip;
      clip.addRoundedRect(QRectF(thumb->rect()), kPhotoRadius, kPhotoRadius);
      thumb->setMask(QRegion(clip.toFillPolygon().toPolygon()));
      // The tap keeps its own copy of the value, since fields_ may have been refilled by the time
      // the picture is opened.
      new TapAction(thumb, [this, value] { spawn(showImagePreview(this, std::nullopt, value), this, QStringLiteral("khata photo field")); });
      box->addWidget(thumb);
      layout_->addLayout(box);
    }
  }
  if (!guarantors_.isEmpty()) {
    // The block is its own box; the highlighted one lives on in its pulse.
    QWidget* block = nullptr;
    // The pulse and its box are made at the first highlight and reused by later rebuilds, so new
    // data refills the box without replacing the widget that pulses. The box starts without a
    // parent and gets one when the pulse's layout takes it.
    if (highlight_) {
      if (!guarantorsPulse_) {
        guarantorsBox_ = new QWidget;
        new QVBoxLayout(guarantorsBox_);
        guarantorsPulse_ = new HighlightPulse(guarantorsBox_, 12, this);
        guarantorsPulse_->setObjectName(QStringLiteral("detailsGuarantorsPulse"));
        auto* pl = new QVBoxLayout(guarantorsPulse_);
        pl->setContentsMargins(0, 0, 0, 0);
        pl->addWidget(guarantorsBox_);
      }
      // Nothing inside the box survives a rebuild, so no widget is named to be kept.
      clearRows(guarantorsBox_->layout(), nullptr);
      block = guarantorsBox_;
    } else {
      block = new QWidget(this);
      new QVBoxLayout(block);
    }
    block->setObjectName(QStringLiteral("detailsGuarantorsBlock"));
    // The cast holds because both branches above put a QVBoxLayout on the block.
    auto* bl = static_cast<QVBoxLayout*>(block->layout());
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(8);
    auto* gh = new QPushButton(block);
    gh->setObjectName(QStringLiteral("detailsGuarantors"));
    gh->setProperty("qirvaneButton", QStringLiteral("text"));
    gh->setAccessibleName(s[Txt::guarantors]);
    auto* ghl = new QHBoxLayout(gh);
    ghl->setContentsMargins(0, 2, 0, 2);
    ghl->setSpacing(6);
    auto* ghText = small(s[Txt::guarantors], gh, t.ink, 14, 700);
    ghText->setWordWrap(false);
    ghText->setAttribute(Qt::WA_TransparentForMouseEvents);
    ghl->addWidget(ghText);
    // Read once per rebuild; the permission listener in the constructor rebuilds the card when the
    // right changes.
    const bool manage = container_->read(hasPermProvider(QStringLiteral("manage_guarantors")));
    // Only those who manage guarantors get the edit mark and the tap; for the others the
    // header is plain text.
    if (manage) {
      auto* mark = new QLabel(gh);
      mark->setObjectName(QStringLiteral("detailsGuarantorsEditMark"));
      mark->setPixmap(IconRegistry::pixmap(QStringLiteral("round/edit"), 14, t.muted, dpr));
      mark->setAttribute(Qt::WA_TransparentForMouseEvents);
      ghl->addWidget(mark);
      gh->setCursor(Qt::PointingHandCursor);
    } else {
      // Letting the mouse through stops clicks and hovering, and taking away the focus keeps the
      // keyboard from pressing the button.
      gh->setAttribute(Qt::WA_TransparentForMouseEvents);
      gh->setFocusPolicy(Qt::NoFocus);
    }
    ghl->addStretch(1);
    gh->setMinimumHeight(ghl->sizeHint().height());
    connect(gh, &QPushButton::clicked, this, &LedgerDetailsCard::openGuarantorsSheet);
    bl->addWidget(gh);
    // The chips wrap onto as many lines as they need, 8 apart both ways.
    auto* chips = new ChipFlow(block, 8);
    chips->setObjectName(QStringLiteral("detailsGuarantorChips"));
    for (const auto& g : guarantors_) {
      // Avatar, the name cut at 180 px and a chevron; the whole chip opens the person.
      auto* chip = new QPushButton(chips);
      chip->setObjectName(QStringLiteral("guarantorChip-") + g.id());
      chip->setCursor(Qt::PointingHandCursor);
      chip->setAccessibleName(g.name());
      auto* cl = new QHBoxLayout(chip);
      cl->setContentsMargins(6, 4, 8, 4);
      cl->setSpacing(6);
      auto* avatar = new AvatarCircle(g.name(), 11, g.photoUrl(), chip);
      avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
      cl->addWidget(avatar);
      auto* name = small(QString(), chip, t.ink, 13, 600);
      name->setObjectName(QStringLiteral("guarantorChipName"));
      name->setWordWrap(false);
      // The name is measured with the label's own font, which small() has already set. The chip's
      // accessible name keeps the full text.
      name->setText(name->fontMetrics().elidedText(g.name(), Qt::ElideRight, kGuarantorNameWidth));
      name->setMaximumWidth(kGuarantorNameWidth);
      name->setAttribute(Qt::WA_TransparentForMouseEvents);
      cl->addWidget(name);
      auto* chevron = new QLabel(chip);
      chevron->setPixmap(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 18, t.muted, devicePixelRatioF()));
      chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
      cl->addWidget(chevron);
      // As with the header, the button's own hint ignores its layout, so the chip is given the
      // layout's size outright.
      chip->setFixedSize(cl->sizeHint());
      // The id is copied into the slot, because guarantors_ may be replaced while the chip is
      // still shown.
      connect(chip, &QPushButton::clicked, this, [this, id = g.id()] { emit openLocation(QStringLiteral("/customer/") + id); });
      chips->add(chip);
    }
    bl->addWidget(chips);
    // In the highlighted case the pulse goes into the layout, not the box, which already sits
    // inside it. The clearing step hid the pulse, so it has to be shown again.
    if (block == guarantorsBox_) {
      layout_->addWidget(guarantorsPulse_);
      guarantorsPulse_->show();
      guarantorsPulse_->setActive(true);
      guarantorsShown_ = guarantorsPulse_;
    } else {
      layout_->addWidget(block);
      guarantorsShown_ = block;
    }
  }
  if (!note_.isEmpty()) row(QStringLiteral("Private note"), note_, [this] { openPrivateNoteSheet(); });
  update();
}

// Asks for confirmation, then writes the list of guarantors without this one. The links are read
// after the answer, so a guarantor added while the question was open is kept. With A, B and C
// linked, removing B writes A and C.
QCoro::Task<> LedgerDetailsCard::removeGuarantor(QString partyId) {
  QPointer<LedgerDetailsCard> self(this);
  const Strings& s = currentStrings();
  auto ask = confirmDialog(this, s[Txt::removeGuarantorQ], s[Txt::removeGuarantor], s[Txt::removeGuarantor], s[Txt::cancel]);
  const bool ok = co_await ask;
  // The card or its container may have gone while the dialog was open, so they are checked again
  // before any member is used.
  if (!ok || !self || !container_ || !khata_) co_return;
  QStringList ids;
  for (const auto& link : Phase1Queries(container_->read(dbProvider)).guarantorLinksOfKhata(khataId_))
    if (link.guarantorPartyId() != partyId) ids << link.guarantorPartyId();
  writeGuarantors(ids);
}

// Reads the links twice, for two purposes: before the picker to know whom to leave out, and after
// it to build the list that is written.
QCoro::Task<> LedgerDetailsCard::addGuarantor() {
  QPointer<LedgerDetailsCard> self(this);
  if (!container_ || !khata_) co_return;
  QStringList ids;
  for (const auto& link : Phase1Queries(container_->read(dbProvider)).guarantorLinksOfKhata(khataId_))
    ids << link.guarantorPartyId();
  QSet<QString> excluded(ids.begin(), ids.end());
  // The khata's own customer is left out too, so nobody can be picked as guarantor of their own
  // khata.
  excluded.insert(khata_->partyId());
  auto pick = showRichPartyPickerSingle(this, *container_, khata_->businessId(), QStringLiteral("guarantor"), excluded);
  const auto chosen = co_await pick;
  // Closing the picker without a choice ends here with nothing written.
  if (!chosen || !self || !container_ || !khata_) co_return;
  // The links as they stand now, not as they stood when the picker opened: a guarantor
  // another device added meanwhile is kept.
  ids.clear();
  for (const auto& link : Phase1Queries(container_->read(dbProvider)).guarantorLinksOfKhata(khataId_))
    ids << link.guarantorPartyId();
  // The chosen person may have been linked while the picker was open; the check keeps the id from
  // being listed twice.
  if (!ids.contains(chosen->id())) ids << chosen->id();
  writeGuarantors(ids);
}

// Takes the complete list as it should be after the change, not just the difference, so a caller
// has to include the guarantors that stay. A sync is requested only when the write is reported as
// done.
void LedgerDetailsCard::writeGuarantors(const QStringList& ids) {
  if (!container_ || !khata_) return;
  ProviderContainer& c = *container_;
  const QString business = khata_->businessId();
  const bool written = runUserWrite(this, [&] { c.read(partyRepoProvider).setKhataGuarantors(currentActorId(), business, ids, khataId_); },
                                    QStringLiteral("khata guarantors"));
  if (written) requestSync(c);
}

void LedgerDetailsCard::openGuarantorsSheet() {
  // The right is checked again here because the header's click is connected for every user, and
  // the right may have changed since the rows were made.
  if (!container_ || !container_->read(hasPermProvider(QStringLiteral("manage_guarantors")))) return;
  QPointer<LedgerDetailsCard> self(this);
  const SheetBuilder build = [self]() -> QWidget* {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("guarantorsSheet"));
    auto* l = new QVBoxLayout(w);
    // The builder has to return a widget in any case, so a card that is already gone yields an
    // empty sheet.
    if (!self || !self->container_) return w;
    const Strings& s = *self->container_->read(stringsProvider);
    l->addWidget(small(s[Txt::guarantors], w, sky().ink, 18, 700));
    auto* list = new QWidget(w);
    list->setObjectName(QStringLiteral("guarantorsSheetList"));
    auto* ll = new QVBoxLayout(list);
    ll->setContentsMargins(0, 0, 0, 0);
    l->addWidget(list);
    // The sheet follows the khata's guarantors itself, so a removal shows while it is open.
    const auto fill = [self, w, list, ll](const QList<db::Party>& guarantors) {
      if (!self || !self->container_) return;
      const Strings& s = *self->container_->read(stringsProvider);
      const SkyTokens& t = sky();
      // Only the direct children are deleted, as everything deeper goes with its row. They are
      // hidden first because deletion waits for the event loop, and old rows would otherwise show
      // among the new ones.
      for (QWidget* old : list->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
      }
      if (guarantors.isEmpty()) {
        auto* none = small(s[Txt::noGuarantorsYet], list, t.muted, 14, 500);
        none->setObjectName(QStringLiteral("guarantorsSheetEmpty"));
        ll->addWidget(none);
      }
      for (const auto& g : guarantors) {
        auto* row = new QPushButton(list);
        row->setObjectName(QStringLiteral("guarantorRow-") + g.id());
        row->setProperty("qirvaneButton", QStringLiteral("text"));
        row->setCursor(Qt::PointingHandCursor);
        row->setAccessibleName(g.name());
        auto* r = new QHBoxLayout(row);
        r->setContentsMargins(4, 6, 4, 6);
        r->setSpacing(12);
        auto* avatar = new AvatarCircle(g.name(), 18, g.photoUrl(), row);
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        r->addWidget(avatar);
        auto* text = new QVBoxLayout;
        text->setSpacing(2);
        auto* name = small(g.name(), row, t.ink, 14, 700);
        name->setObjectName(QStringLiteral("guarantorRowName"));
        // One line, cut with an ellipsis at the row's width (the whole name as tooltip).
        new ElideLabelText(name, g.name());
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        text->addWidget(name);
        // A missing or empty user id both mean that the person has no login, and the second line
        // of the row then says so.
        const bool login = g.linkedUserId() && !g.linkedUserId()->isEmpty();
        auto* sub = small(login ? s[Txt::backsThisKhata] : s[Txt::createLoginForPersonFirst], row, t.muted, 12, 500);
        sub->setAttribute(Qt::WA_TransparentForMouseEvents);
        text->addWidget(sub);
        r->addLayout(text, 1);
        auto* remove = new QPushButton(row);
        remove->setObjectName(QStringLiteral("removeGuarantor-") + g.id());
        remove->setProperty("qirvaneButton", QStringLiteral("text"));
        remove->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/person_remove"), 22, t.bad, row->devicePixelRatioF())));
        remove->setIconSize(QSize(22, 22));
        remove->setFixedSize(40, 40);
        remove->setToolTip(s[Txt::removeGuarantor]);
        remove->setAccessibleName(s[Txt::removeGuarantor]);
        // This button lies inside the row's button and takes its own clicks, so removing a
        // guarantor doesn't also open the person. The sheet stays open, and the row goes once the
        // watch reports the change.
        QObject::connect(remove, &QPushButton::clicked, w, [self, id = g.id()] {
          if (self) spawn(runRemove(self, id), self, QStringLiteral("remove guarantor"));
        });
        r->addWidget(remove);
        row->setMinimumHeight(r->sizeHint().height());
        QObject::connect(row, &QPushButton::clicked, w, [self, w, id = g.id()] {
          // The sheet is closed before the card asks for the new location, so it doesn't stay
          // behind on the stack.
          if (auto* stack = NavStack::of(w)) stack->pop();
          if (self) emit self->openLocation(QStringLiteral("/customer/") + id);
        });
        ll->addWidget(row);
      }
    };
    // The first fill uses the guarantors the card already holds, so the list doesn't depend on
    // when the watch first reports.
    fill(self->guarantors_);
    auto watch = Phase1Queries(self->container_->read(dbProvider)).watchGuarantorsOfKhata(self->khataId_);
    watch->listen(list, fill);
    // The slot does nothing; it is there for its capture, which holds the watch for as long as the
    // sheet's widget exists. Without it the builder's handle would be dropped on return and the
    // list could stop following changes.
    QObject::connect(w, &QObject::destroyed, [watch] {});
    auto* add = new QPushButton(s[Txt::addGuarantor], w);
    add->setObjectName(QStringLiteral("addGuarantor"));
    add->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add"), 20, sky().primary, w->devicePixelRatioF())));
    QObject::connect(add, &QPushButton::clicked, w, [self, w] {
      if (auto* stack = NavStack::of(w)) stack->pop();
      // The picker is started on behalf of the card and not the sheet, because the sheet has just
      // been closed.
      if (self) spawn(runAdd(self), self, QStringLiteral("add guarantor"));
    });
    l->addWidget(add);
    l->addStretch(1);
    return w;
  };
  openAppSheet(this, build, SheetOptions{SheetIntent::form, {}, true});
}

namespace {

// The note as read, in a thin rounded frame.
class FramedNote : public QLabel {
 public:
  FramedNote(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setContentsMargins(12, 10, 12, 10);
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.setPen(QPen(sky().line, 1));
    p.drawPath(path);
    // This painter must be finished before QLabel opens its own, since a widget can have only one
    // active painter at a time.
    p.end();
    QLabel::paintEvent(e);
  }
};

// Grows with its text from two to six lines.
void fitNoteField(QPlainTextEdit* field) {
  const int line = field->fontMetrics().lineSpacing();
  // The layout of a plain text edit gives the document's height in lines, not pixels, so the value
  // can be clamped as a line count. With a line spacing of 20 and a frame sum of 14, an empty note
  // counts as 2 lines and gets 54 px, while nine lines count as 6 and get 134 px; beyond that the
  // field scrolls.
  const int lines = std::clamp(int(field->document()->size().height()), 2, 6);
  const int frame = 2 * field->frameWidth() + int(2 * field->document()->documentMargin()) + 4;
  field->setFixedHeight(lines * line + frame);
}

}  // namespace

// Opens the note for reading, with editing one press away. The right is checked again at this
// point, and the text is read from the repository rather than taken from note_, which is trimmed:
// the editor should start from the text exactly as stored.
void LedgerDetailsCard::openPrivateNoteSheet() {
  if (!container_ || !khata_ || !container_->read(hasPermProvider(QStringLiteral("view_private_notes")))) return;
  QPointer<LedgerDetailsCard> self(this);
  const auto pn = container_->read(khataRepoProvider).privateNote(khataId_);
  const QString stored = pn && pn->note() ? *pn->note() : QString();
  const SheetBuilder build = [self, stored]() -> QWidget* {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("privateNoteSheet"));
    auto* l = new QVBoxLayout(w);
    if (!self || !self->container_) return w;
    const Strings& s = *self->container_->read(stringsProvider);
    const SkyTokens& t = sky();
    const qreal dpr = w->devicePixelRatioF();
    auto* head = new QHBoxLayout;
    auto* lock = new QLabel(w);
    lock->setObjectName(QStringLiteral("privateNoteLock"));
    lock->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/lock"), 20, t.ink, dpr));
    head->addWidget(lock);
    head->addWidget(small(QStringLiteral("Private note"), w, t.ink, 18, 700), 1);
    l->addLayout(head);
    l->addWidget(small(s[Txt::onlyForEmployees], w, t.muted, 12, 500));

    // Viewing: the note in its frame and a button that starts editing.
    auto* viewing = new QWidget(w);
    viewing->setObjectName(QStringLiteral("privateNoteViewing"));
    auto* vl = new QVBoxLayout(viewing);
    vl->setContentsMargins(0, 4, 0, 0);
    const QString shown = stored.trimmed();
    if (!shown.isEmpty()) {
      auto* box = new FramedNote(shown, viewing);
      box->setObjectName(QStringLiteral("privateNoteText"));
      tint(box, QPalette::WindowText, t.ink);
      vl->addWidget(box);
    }
    // A blank note gets no frame, and the same button then offers to add one instead of changing
    // it.
    auto* change = new QPushButton(shown.isEmpty() ? s[Txt::addNote] : QStringLiteral("Change"), viewing);
    change->setObjectName(QStringLiteral("privateNoteChange"));
    change->setProperty("qirvaneButton", QStringLiteral("outlined"));
    change->setIcon(QIcon(IconRegistry::pixmap(shown.isEmpty() ? QStringLiteral("round/add") : QStringLiteral("round/edit"), 18,
                                               t.primary, dpr)));
    vl->addWidget(change);
    l->addWidget(viewing);

    // Editing: a field of two to six lines and the save button.
    auto* editing = new QWidget(w);
    editing->setObjectName(QStringLiteral("privateNoteEditing"));
    auto* el = new QVBoxLayout(editing);
    el->setContentsMargins(0, 4, 0, 0);
    auto* field = new QPlainTextEdit(editing);
    field->setObjectName(QStringLiteral("privateNoteField"));
    field->setPlainText(stored);
    field->setPlaceholderText(s[Txt::onlyForEmployees]);
    field->setTabChangesFocus(true);
    el->addWidget(field);
    QObject::connect(field, &QPlainTextEdit::textChanged, field, [field] { fitNoteField(field); });
    // Typing isn't the only thing that changes the number of lines: a new width wraps the text
    // differently, and this signal reports that too.
    QObject::connect(field->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, field,
                     [field] { fitNoteField(field); });
    // The text was set before the signals were connected, so the first height has to be worked out
    // by hand.
    fitNoteField(field);
    auto* save = new QPushButton(s[Txt::save], editing);
    save->setObjectName(QStringLiteral("privateNoteSave"));
    save->setProperty("qirvaneButton", QStringLiteral("filled"));
    save->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/check"), 18, t.onBrand, dpr)));
    el->addWidget(save);
    editing->hide();
    l->addWidget(editing);
    l->addStretch(1);

    QObject::connect(change, &QPushButton::clicked, w, [viewing, editing, field] {
      viewing->hide();
      editing->show();
      field->moveCursor(QTextCursor::End);
      field->setFocus();
    });
    QObject::connect(save, &QPushButton::clicked, w, [self, field, save, w] {
      // The card, its container and its khata are needed for the write; if one of them is gone,
      // the press does nothing.
      if (!self || !self->container_ || !self->khata_ || !save->isEnabled()) return;
      // Busy while the note is written: the button takes no second press.
      save->setEnabled(false);
      save->setProperty("saving", true);
      try {
        // The text is passed on as typed, without trimming, and an empty field is written too,
        // which is how a note is emptied.
        self->container_->read(khataRepoProvider)
            .setPrivateNote(self->khata_->businessId(), self->khataId_, currentActorId(), field->toPlainText());
      } catch (const std::exception&) {
        // After a failed write the sheet stays open with the typed text, and the button works
        // again, so the user can retry.
        save->setEnabled(true);
        save->setProperty("saving", false);
        showSnack(w, currentStrings()[Txt::somethingWentWrong], SnackOptions{std::nullopt, true, {}});
        return;
      }
      // Reached only after a successful write. The card isn't updated from here: its own watch on
      // the note brings the new text.
      requestSync(*self->container_);
      if (auto* stack = NavStack::of(w)) stack->pop();
    });
    return w;
  };
  openAppSheet(this, build, SheetOptions{SheetIntent::form, {}, true});
}

// Paints only the rounded background and its border; the rows are child widgets and are drawn on
// top afterwards.
void LedgerDetailsCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const SkyTokens& t = sky();
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
  p.fillPath(path, t.card);
  p.setPen(QPen(t.line, 1));
  p.drawPath(path);
}

}  // namespace qirvane
