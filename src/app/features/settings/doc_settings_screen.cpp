/*
 * Builds the document settings page from a list of cards for the open document type, and shows a
 * live preview beside the form or above it. The form keeps no settings of its own: a control sends
 * a changed copy of the configuration to the editor, and the editor's signals run the sync
 * functions that put the stored values back into the controls. Typed text goes first into the
 * editor's drafts and is saved when a field is left or before the page moves on. A change of
 * document type rebuilds the whole form, while a change of configuration only syncs it, so focus
 * and cursor stay put.
 */
#include "features/settings/doc_settings_screen.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/pdf/pdf_doc_config.h"
#include "core/pdf/pdf_preview.h"
#include "core/pdf/pdf_stamps.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/responsive/window_class.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/paper_zoom.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/documents/signature_manager.h"
#include "features/common/kit/stored_image.h"
#include "features/settings/doc_catalogue.h"
#include "features/settings/doc_picker.h"
#include "features/settings/doc_preview.h"
#include "features/settings/doc_settings_editor.h"
#include "features/settings/doc_settings_widgets.h"
#include "features/settings/stamp_maker_screen.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

using controls::fontPx;
using controls::withAlpha;

namespace {

// Sizes in pixels. The form width counts only in the wide layout; on a narrow window the form
// takes the whole width.
struct DocPageStyle {
  int formWidth = 430;
  int cardGap = 10;
  int fabGap = 10;
};
const DocPageStyle kPage;

// A multi-line field that commits when it loses the focus.
class DocCommitText : public QPlainTextEdit {
 public:
  // Heights follow the font: with a line spacing of 17, a field of 1 to 3 lines may be 33 to 67
  // pixels high, the 16 being room around the text. Tab moves to the next control instead of
  // typing a tab, so it commits the text too.
  DocCommitText(int minLines, int maxLines, QWidget* parent, std::function<void()> commit)
      : QPlainTextEdit(parent), commit_(std::move(commit)) {
    const int line = fontMetrics().lineSpacing();
    setMinimumHeight(line * minLines + 16);
    setMaximumHeight(line * maxLines + 16);
    setTabChangesFocus(true);
  }

 protected:
  // The base class handles the event first, so the field has finished losing the focus before the
  // commit runs. Switching to another window also counts as losing the focus. An empty commit
  // function is allowed.
  void focusOutEvent(QFocusEvent* e) override {
    QPlainTextEdit::focusOutEvent(e);
    if (commit_) commit_();
  }

 private:
  std::function<void()> commit_;
};

// The colour is read once, when the heading is made; a heading gets a new one only when the form
// is built again.
QLabel* docSectionHeading(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f = fontPx(11.5, 800);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
  l->setFont(f);
  l->setContentsMargins(4, 14, 0, 6);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, sky().muted);
  l->setPalette(p);
  return l;
}

// A row that opens something: icon (or a leading widget), title, subtitle, chevron.
class DocLinkRow : public QAbstractButton {
 public:
  // The left margin of 32 keeps the texts clear of the 24 pixel icon painted in paintEvent, and
  // the right margin of 28 does the same for the chevron. Without an icon the left margin is 0 and
  // the caller puts its own widget into lead(). The labels let the mouse through, so a click on
  // the text counts as a click on the row.
  DocLinkRow(QWidget* parent, const QString& icon, const QString& title) : QAbstractButton(parent), icon_(icon) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(48);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(icon.isEmpty() ? 0 : 32, 4, 28, 4);
    lead_ = new QHBoxLayout;
    l->addLayout(lead_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    title_ = new QLabel(title, this);
    title_->setFont(fontPx(13.5, 600));
    sub_ = new QLabel(this);
    sub_->setFont(fontPx(12));
    sub_->setWordWrap(true);
    QPalette p = sub_->palette();
    p.setColor(QPalette::WindowText, sky().muted);
    sub_->setPalette(p);
    for (QLabel* lab : {title_, sub_}) lab->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(title_);
    texts->addWidget(sub_);
    l->addLayout(texts, 1);
  }
  // The button's own text is never painted, but it is kept equal to the title because
  // accessibility tools read it. An empty subtitle hides its label, so the row doesn't keep a
  // blank line for it.
  void setTexts(const QString& title, const QString& subtitle) {
    setText(title);
    title_->setText(title);
    sub_->setText(subtitle);
    sub_->setVisible(!subtitle.isEmpty());
  }
  QHBoxLayout* lead() const { return lead_; }
  QSize sizeHint() const override { return layout()->sizeHint(); }

 protected:
  // Paints only the icon and the chevron; the title and subtitle are child labels that draw
  // themselves over this.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!icon_.isEmpty()) IconRegistry::paint(&p, QRectF(0, 0, 24, height()), icon_, 20, sky().accent);
    IconRegistry::paint(&p, QRectF(width() - 24, 0, 24, height()), QStringLiteral("round/chevron_right"), 20, sky().muted);
  }

 private:
  QString icon_;
  QHBoxLayout* lead_;
  QLabel* title_;
  QLabel* sub_;
};

// Marks a button without its toggled signal. Sync functions use it so that showing a stored value
// isn't taken for a user's choice and sent back to the editor as a new change.
void docQuietCheck(QAbstractButton* b, bool on) {
  const QSignalBlocker block(b);
  b->setChecked(on);
}

}  // namespace

// Makes the widgets, then connects the signals, then builds the form. The preview is in no layout
// yet: place() puts it beside or above the form once the page has a size.
DocSettingsPage::DocSettingsPage(ProviderContainer& container, QString docType, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("DocSettingsPage"));
  paintCanvas(this);
  // The document type is moved into the editor here, so from this point on it must be read from
  // editor_->docType(), not from the argument.
  editor_ = new DocSettingsEditor(container, std::move(docType), this);
  bar_ = new WalletAppBar(this);
  swap_ = bar_->addAction(QStringLiteral("docChange"), QStringLiteral("outlined/swap_horiz"), QStringLiteral("Change document"));
  connect(swap_, &QToolButton::clicked, this, &DocSettingsPage::changeDoc);

  formHost_ = new QWidget;
  formHost_->setObjectName(QStringLiteral("docForm"));
  formHost_->setFocusPolicy(Qt::ClickFocus);  // a click beside a field takes its focus (and commits it)
  column_ = new QVBoxLayout(formHost_);
  column_->setContentsMargins(12, 8, 12, 104);
  column_->setSpacing(0);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("docFormScroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidget(formHost_);
  scroll_->viewport()->setAutoFillBackground(false);
  // This has to come after setWidget, which turns the background fill of its widget on. Set
  // earlier, it would be undone and the form would cover the page's canvas.
  formHost_->setAutoFillBackground(false);

  preview_ = new DocPreviewView(this);
  divider_ = new QWidget(this);
  divider_->setFixedWidth(1);
  divider_->setAutoFillBackground(true);
  paneHost_ = new QWidget(this);
  auto* paneLayout = new QVBoxLayout(paneHost_);
  paneLayout->setContentsMargins(0, 8, 0, 0);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(bar_);
  row_ = new QHBoxLayout;
  row_->setSpacing(0);
  row_->addWidget(scroll_, 0);
  row_->addWidget(divider_);
  row_->addWidget(paneHost_, 1);
  outer->addLayout(row_, 1);

  topFab_ = new ScrollTopFab(scroll_->verticalScrollBar(), QStringLiteral("docTop"), this);
  auto* see = new QToolButton(this);
  see->setObjectName(QStringLiteral("docSeePreview"));
  see->setToolTip(QStringLiteral("See preview"));
  see->setFixedSize(40, 40);
  connect(see, &QToolButton::clicked, this, &DocSettingsPage::openPreviewZoom);
  seeFab_ = see;
  // The scroll bar reports each step, but the buttons are touched only when the position crosses
  // the threshold; topButtons_ remembers which side it was on.
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
    const bool show = ScrollTopFab::shouldShow(v);
    if (show == topButtons_) return;
    topButtons_ = show;
    updateFabs();
  });

  connect(preview_, &DocPreviewView::zoomRequested, this, &DocSettingsPage::openPreviewZoom);
  // The form is synced in place, not rebuilt: a rebuild here would take the focus from the field
  // or switch the user is working with.
  connect(editor_, &DocSettingsEditor::configChanged, this, [this] {
    syncForm();
    scheduleRender();
  });
  connect(editor_, &DocSettingsEditor::previewChanged, this, [this] { scheduleRender(); });
  // Another type has other cards and other drafts, so syncing isn't enough. The form is built
  // again and starts from the top.
  connect(editor_, &DocSettingsEditor::loaded, this, [this] {
    buildForm();
    scroll_->verticalScrollBar()->setValue(0);
    scheduleRender();
  });
  // A right given or taken while the page is open changes what it lets the user do.
  for (const char* key : {"edit_business", "manage_loans", "manage_employees"})
    container.listen(hasPermProvider(QString::fromLatin1(key)), this, [this](bool&) { scheduleRender(); });
  buildForm();  // laid out for its width at the first resize
  // The back arrow takes no focus from the field typed in: the texts commit as the page goes.
  drafts_.commitOnHide(this);
  scheduleRender();
  // The first picture is made at once, not after the pause.
  QPointer<DocSettingsPage> self(this);
  // The queued call waits for the event loop, so it runs after the constructor has returned. The
  // guarded pointer covers a page that is gone by then.
  QMetaObject::invokeMethod(
      this, [self] {
        if (self) self->editor_->refreshPreview();
      },
      Qt::QueuedConnection);
}

// The editor is a child object and is deleted by the base class after this body, so drafts flushed
// here still have an editor to go to.
DocSettingsPage::~DocSettingsPage() {
  // A page taken away while it slides out is never hidden first.
  drafts_.flush();
}

// Saves all three text editors together, because hold() is called without saying which field was
// edited. A new text field with its own draft needs its save added here.
void DocSettingsPage::commitDrafts() {
  editor_->saveNote();
  editor_->saveTerms();
  editor_->saveExtra();
}

QString DocSettingsPage::title() const { return docPaperLabel(editor_->docType()); }

// Lists the cards in the order they were made. isHidden() is asked rather than isVisible(), so the
// answer is right even before the page itself is on screen. Cards of an earlier type don't count,
// since buildForm takes them out of the host at once.
QStringList DocSettingsPage::cardTitles() const {
  QStringList out;
  for (const DocCardFrame* card : formHost_->findChildren<DocCardFrame*>(QString(), Qt::FindDirectChildrenOnly))
    if (!card->isHidden()) out << card->title();
  return out;
}

// Finds a switch by its object name, or returns null when the open type has no such switch. The
// stamp card's switch follows the same naming, so toggle("show_stamp") finds it as well.
DocSwitch* DocSettingsPage::toggle(const QString& key) const {
  return formHost_->findChild<DocSwitch*>(QStringLiteral("docToggle_") + key);
}

// Can be called again at any time: it empties the column and fills it for the editor's current
// type. The sync functions go first because they hold plain pointers to the widgets about to be
// deleted; the member pointers are cleared for the same reason.
void DocSettingsPage::buildForm() {
  syncs_.clear();
  extraRows_ = nullptr;
  addRow_ = nullptr;
  note_ = terms_ = nullptr;
  tableTitle_ = nullptr;
  while (QLayoutItem* item = column_->takeAt(0)) {
    QWidget* w = item->widget();
    delete item;
    if (!w || w == preview_) continue;  // the narrow layout's preview card stays
    // Hiding a line edit that has the focus makes it emit editingFinished. With its signals
    // blocked, an old field can't start a commit while the editor already holds another type.
    for (QObject* child : w->findChildren<QObject*>()) child->blockSignals(true);
    w->hide();
    w->setParent(nullptr);  // out of the page at once; deleted on the next turn
    // Deletion waits for the event loop because a signal from one of these widgets may still be on
    // the call stack.
    w->deleteLater();
  }
  // Emptying the column took the preview's layout item as well, so in the narrow layout it goes
  // back in first, above the cards. In the wide layout it sits in the side pane, and before the
  // first resize place() will add it.
  if (placed_ && !wide_) column_->addWidget(preview_);
  const QString type = editor_->docType();
  const QColor tint = docPaperColor(type);
  // Starts empty, so the first card always gets a heading. After that a heading is added only
  // where the section differs from the card before: two cards of one section followed by one of
  // another give two headings. Cards of one section must therefore stand together in the list.
  std::optional<DocSection> section;
  for (const DocCard& card : docSettingsCardsFor(type)) {
    if (section != card.section) {
      section = card.section;
      column_->addWidget(docSectionHeading(docSectionTitle(card.section), formHost_));
    }
    auto* frame = new DocCardFrame(card.title, card.subtitle, card.icon, tint, formHost_);
    // A control may decline to be built, as the signature tile does when nobody is signed in; the
    // card then goes without that row.
    for (const DocControl& c : card.controls)
      if (QWidget* w = buildControl(c, frame)) frame->rows()->addWidget(w);
    column_->addWidget(frame);
    column_->addSpacing(kPage.cardGap);
  }
  column_->addSpacing(12);
  // Takes up the spare height, so a short form keeps its cards at the top instead of spreading
  // them out.
  column_->addStretch(1);
  // The controls are made without their stored values; this first sync fills them in and sets
  // which rows are shown.
  syncForm();
}

// Runs in the order the functions were added. They read the editor and write to widgets; one that
// added to syncs_ would upset this loop.
void DocSettingsPage::syncForm() {
  for (const auto& sync : syncs_) sync();
}

// A row of chips of which one is marked. The first half of a choice is the value stored, the
// second its label. The current value is passed as a function, not a value, because it is asked
// again at each sync.
QWidget* DocSettingsPage::chipRow(QWidget* parent, const QList<DocChoice>& choices, std::function<QString()> current,
                                  std::function<void(QString)> pick, const QString& name) {
  auto* flow = new ChipFlow(parent);
  QList<QPair<QString, DocChip*>> chips;
  for (const DocChoice& c : choices) {
    auto* chip = new DocChip(c.second, {}, flow);
    // An empty value gets the name "default", so its chip can still be found by object name.
    chip->setObjectName(name + QLatin1Char('_') + (c.first.isEmpty() ? QStringLiteral("default") : c.first));
    const QString value = c.first;
    connect(chip, &QAbstractButton::clicked, this, [pick, value, chip] {
      // A checkable button flips before clicked arrives, so the flip is undone first. If the
      // editor then refuses the change, the old mark still stands; if it accepts, the sync moves
      // the mark. Tapping the chip already marked would otherwise leave the row with none.
      docQuietCheck(chip, !chip->isChecked());  // the stored choice decides what is marked
      pick(value);
    });
    flow->add(chip);
    chips.append({c.first, chip});
  }
  syncs_.append([chips, current] {
    const QString now = current();
    // A stored value that matches no choice leaves all chips unmarked.
    for (const auto& c : chips) docQuietCheck(c.second, c.first == now);
  });
  return flow;
}

// Turns one control description into a widget. Most cases do two things: connect the user's action
// to an editor update, and add a sync function for the way back. Cases that return directly skip
// the visibility step at the end and must see to their own visibility.
QWidget* DocSettingsPage::buildControl(const DocControl& c, QWidget* card) {
  DocSettingsEditor* ed = editor_;
  QWidget* w = nullptr;
  switch (c.kind) {
    case DocCtl::toggle: {
      auto* sw = new DocSwitch(c.label, c.inset, card);
      sw->setObjectName(QStringLiteral("docToggle_") + c.key);
      // The description is captured by copy, because the connection outlives the loop over the
      // cards in buildForm. The new configuration is made from the editor's current one at the
      // moment of the click, so earlier changes aren't lost.
      connect(sw, &QAbstractButton::toggled, this, [ed, c](bool on) { ed->update(c.with(ed->config(), on)); });
      syncs_.append([sw, ed, c] { sw->setQuietly(c.value(ed->config())); });
      w = sw;
      break;
    }
    case DocCtl::note:
      w = docNoteLabel(c.label, card);
      break;
    case DocCtl::designTiles: {
      auto* row = new QWidget(card);
      auto* l = new QHBoxLayout(row);
      l->setContentsMargins(0, 4, 0, 4);
      QList<QPair<QString, DocChip*>> tiles;
      for (const auto& [key, label, icon] : {std::tuple{"cards", "Cards", "outlined/credit_card"},
                                             std::tuple{"rows", "Slim rows", "round/view_list"}}) {
        auto* chip = new DocChip(QString::fromLatin1(label), QString::fromLatin1(icon), row);
        chip->setObjectName(QStringLiteral("docDesign_") + QString::fromLatin1(key));
        chip->setMinimumHeight(48);
        const QString k = QString::fromLatin1(key);
        connect(chip, &QAbstractButton::clicked, this, [ed, k] {
          ed->update(ed->config().copyWith([&k](pdf::PdfDocConfig& n) { n.walletCompactStyle = k; }));
        });
        l->addWidget(chip, 1);
        tiles.append({k, chip});
      }
      syncs_.append([tiles, ed] {
        // The stored style is passed through docDesignKey before it is compared, so the tile is
        // chosen by the resulting key and not by the raw value.
        for (const auto& t : tiles) docQuietCheck(t.second, t.first == docDesignKey(ed->config().walletCompactStyle));
      });
      w = row;
      break;
    }
    case DocCtl::businessLink: {
      auto* link = new DocLinkRow(card, QStringLiteral("round/edit"), QStringLiteral("Edit business (logo, phone, address…)"));
      link->setObjectName(QStringLiteral("docEditBusiness"));
      connect(link, &QAbstractButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/business-profile")); });
      w = link;
      break;
    }
    case DocCtl::signatureChips:
      w = chipRow(
          card, docSignatureChoices(), [ed] { return ed->config().signatureMode; },
          [ed](const QString& mode) { ed->update(withSignatureMode(ed->config(), mode)); }, QStringLiteral("docSignature"));
      break;
    case DocCtl::signatureTile: {
      // Without a signed-in user there is no profile to hold a signature, so the row is left out.
      if (!currentUserId()) return nullptr;
      auto* link = new DocLinkRow(card, QStringLiteral("round/edit"), QStringLiteral("Your signature"));
      link->setObjectName(QStringLiteral("docSignatureTile"));
      QPointer<DocSettingsPage> self(this);
      connect(link, &QAbstractButton::clicked, this, [self] {
        if (!self || !self->container_) return;
        // The signature manager may call back long after the click, so the callback holds a
        // guarded pointer to the editor and does nothing once it is gone. A changed signature
        // isn't part of the configuration, which is why the preview has to be asked for here.
        QPointer<DocSettingsEditor> e(self->editor_);
        spawn(manageMySignature(self, *self->container_, [e] {
                if (e) e->schedulePreview();
              }),
              self, QStringLiteral("signature"));
      });
      auto* holder = new QWidget(link);
      holder->setFixedSize(64, 36);
      // The picture lets the mouse through, so a tap on it opens the signature like the rest of
      // the row.
      holder->setAttribute(Qt::WA_TransparentForMouseEvents);
      new QHBoxLayout(holder);
      holder->layout()->setContentsMargins(0, 0, 0, 0);
      link->layout()->addWidget(holder);
      // The starting value stands for "nothing drawn yet" and differs from an empty reference.
      // Started empty, a user without a signature would look unchanged at the first sync, and the
      // step that hides the empty holder would be skipped.
      auto shownRef = std::make_shared<QString>(QStringLiteral("\x01"));
      QPointer<ProviderContainer> cont = container_;
      auto syncTile = std::make_shared<std::function<void()>>([link, holder, ed, c, cont, shownRef] {
        link->setVisible(c.shown(ed->config()));
        // The visibility is settled first; a hidden tile then skips the profile query. It catches
        // up at the sync that shows it again.
        if (!cont || link->isHidden()) return;
        const auto uid = currentUserId();
        const auto profile = uid ? Phase1Queries(cont->read(dbProvider)).getProfile(*uid) : std::nullopt;
        const QString ref = profile && profile->signatureUrl() ? *profile->signatureUrl() : QString();
        link->setTexts(QStringLiteral("Your signature"), ref.isEmpty() ? QStringLiteral("Tap to draw or upload") : QStringLiteral("Saved · tap to change"));
        // Syncs run at every configuration change, so the picture is made again only when the
        // reference differs from the one shown.
        if (*shownRef == ref) return;
        *shownRef = ref;
        while (QLayoutItem* it = holder->layout()->takeAt(0)) {
          if (it->widget()) it->widget()->deleteLater();
          delete it;
        }
        holder->setVisible(!ref.isEmpty());
        if (!ref.isEmpty()) holder->layout()->addWidget(new UploadableImage(*cont, ref, ImageFit::contain, std::nullopt, holder));
      });
      syncs_.append([syncTile] { (*syncTile)(); });
      // The tile follows the profile: a signature drawn, replaced or removed here or on
      // another device shows at once.
      if (cont) {
        AppDb& db = cont->read(dbProvider);
        // The watched value is the signature reference, with an empty string both for no user and
        // for no signature.
        signatureWatch_ = db.watch<QString>([db = &db]() -> QString {
          const auto uid = currentUserId();
          const auto profile = uid ? Phase1Queries(*db).getProfile(*uid) : std::nullopt;
          return profile && profile->signatureUrl() ? *profile->signatureUrl() : QString();
        });
        // Starts at the value already there, so only a real change runs the tile's sync.
        auto seen = std::make_shared<QString>(signatureWatch_->value());
        signatureWatch_->listen(link, [syncTile, seen](const QString& ref) {
          if (ref == *seen) return;
          *seen = ref;
          (*syncTile)();
        });
      }
      // Returned directly because syncTile sets the row's visibility itself, before its query.
      return link;
    }
    case DocCtl::signatureNote: {
      auto* l = docNoteLabel(QString(), card);
      l->setObjectName(QStringLiteral("docSignatureNote"));
      syncs_.append([l, ed] { l->setText(docSignatureNote(ed->config().signatureMode)); });
      w = l;
      break;
    }
    case DocCtl::stampCard:
      return buildStampCard(card);
    case DocCtl::stampColours: {
      auto* row = new QWidget(card);
      auto* l = new QHBoxLayout(row);
      l->setContentsMargins(0, 2, 0, 2);
      auto* label = new QLabel(QStringLiteral("Stamp colour"), row);
      label->setFont(fontPx(13.5));
      l->addWidget(label, 1);
      QList<QPair<QString, DocSwatch*>> swatches;
      for (const auto& [key, colour] : docStampColours()) {
        auto* s = new DocSwatch(colour, QString(), 22, row);
        s->setObjectName(QStringLiteral("docStampColour_") + (key.isEmpty() ? QStringLiteral("default") : key));
        const QString k = key;
        connect(s, &QAbstractButton::clicked, this, [ed, k] {
          ed->update(ed->config().copyWith([&k](pdf::PdfDocConfig& n) { n.stampColor = k; }));
        });
        l->addWidget(s);
        swatches.append({key, s});
      }
      syncs_.append([swatches, ed] {
        // Compares with the stored colour as it is; the swatch with the empty key is the marked
        // one while no colour has been chosen.
        for (const auto& s : swatches) docQuietCheck(s.second, s.first == ed->config().stampColor);
      });
      w = row;
      break;
    }
    case DocCtl::footerNote:
    case DocCtl::terms: {
      const bool isNote = c.kind == DocCtl::footerNote;
      // Leaving the field flushes the drafts rather than saving this one text, so the other
      // editors are committed along with it.
      auto* field = new DocCommitText(isNote ? 1 : 2, isNote ? 3 : 6, card, [this] { drafts_.flush(); });
      field->setObjectName(isNote ? QStringLiteral("docFooterNote") : QStringLiteral("docTerms"));
      field->setPlaceholderText(isNote ? QStringLiteral("e.g. Thank you for your business!")
                                       : QStringLiteral("One condition per line.\nLeave empty to hide this section."));
      // The text is filled in before textChanged is connected, so loading a draft isn't taken for
      // typing.
      field->setPlainText(isNote ? ed->noteDraft : ed->termsDraft);
      connect(field, &QPlainTextEdit::textChanged, this, [this, ed, field, isNote] {
        QString& draft = isNote ? ed->noteDraft : ed->termsDraft;
        // textChanged can also come from a change of format alone. Comparing with the draft keeps
        // such a signal from marking an unedited text as waiting to be saved.
        if (draft == field->toPlainText()) return;
        draft = field->toPlainText();
        drafts_.hold();
      });
      (isNote ? note_ : terms_) = field;
      w = field;
      break;
    }
    case DocCtl::extraTable:
      return buildExtraTable(card);
    case DocCtl::paperChips:
      // The stored paper size is normalised for the open type before it is compared. Only the view
      // is normalised: the configuration keeps its value until the user picks a size.
      w = chipRow(
          card, docPaperChoices(ed->docType()), [ed] { return docNormPaper(ed->docType(), ed->config().paperSize); },
          [ed](const QString& paper) { ed->update(ed->config().copyWith([&paper](pdf::PdfDocConfig& n) { n.paperSize = paper; })); },
          QStringLiteral("docPaper"));
      break;
    case DocCtl::accentPicker: {
      auto* flow = new ChipFlow(card, 6);
      QList<QPair<QString, DocSwatch*>> swatches;
      for (const DocChoice& a : docAccentChoices()) {
        auto* s = new DocSwatch(docHexColor(a.first), a.second, 30, flow);
        s->setObjectName(QStringLiteral("docAccent_") + (a.first.isEmpty() ? QStringLiteral("default") : a.first));
        const QString v = a.first;
        connect(s, &QAbstractButton::clicked, this, [ed, v] {
          ed->update(ed->config().copyWith([&v](pdf::PdfDocConfig& n) { n.accentColor = v; }));
        });
        flow->add(s);
        swatches.append({a.first, s});
      }
      syncs_.append([swatches, ed] {
        for (const auto& s : swatches) docQuietCheck(s.second, s.first == ed->config().accentColor);
      });
      w = flow;
      break;
    }
  }
  // Added after the control's own sync, so its value is up to date by the time the row is shown or
  // hidden. A hidden control goes on being synced.
  if (w && c.shownWhen) syncs_.append([w, ed, c] { w->setVisible(c.shown(ed->config())); });
  return w;
}

// The stamp itself belongs to the business and is read from its settings, while showing it is a
// choice of this document type. The card has two states: without a stamp it is an invitation with
// a plus sign, and with one it shows the picture and the switch.
QWidget* DocSettingsPage::buildStampCard(QWidget* card) {
  DocSettingsEditor* ed = editor_;
  auto* box = new QWidget(card);
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  auto* link = new DocLinkRow(box, QString(), QStringLiteral("Make your stamp"));
  link->setObjectName(QStringLiteral("docStampRow"));
  auto* image = new QLabel(link);
  image->setObjectName(QStringLiteral("docStampImage"));
  image->setFixedSize(52, 44);
  image->setAlignment(Qt::AlignCenter);
  image->setStyleSheet(QStringLiteral("background: white; border-radius: 6px;"));
  link->lead()->addWidget(image);
  auto* plus = new QLabel(link);
  plus->setFixedSize(28, 28);
  link->lead()->addWidget(plus);
  l->addWidget(link);
  auto* sw = new DocSwitch(QStringLiteral("Show stamp beside the signature"), false, box);
  sw->setObjectName(QStringLiteral("docToggle_show_stamp"));
  l->addWidget(sw);
  auto* note = docNoteLabel(
      QStringLiteral("The stamp prints only with a digital signature — set Signature to \"My digital signature\" above."), box);
  note->setObjectName(QStringLiteral("docStampNote"));
  l->addWidget(note);
  connect(sw, &QAbstractButton::toggled, this, [ed](bool on) {
    ed->update(ed->config().copyWith([on](pdf::PdfDocConfig& n) { n.showStamp = on; }));
  });
  QPointer<DocSettingsPage> self(this);
  connect(link, &QAbstractButton::clicked, this, [self] {
    if (self) spawn(openStampMaker(self), self, QStringLiteral("stamp maker"));
  });
  QPointer<ProviderContainer> cont = container_;
  auto drawnKey = std::make_shared<QString>();
  // One shared function serves both the form's sync and the database watch below, so either way
  // the card ends in the same state.
  auto sync = std::make_shared<std::function<void()>>([link, image, plus, sw, note, ed, cont, drawnKey] {
    // Stays empty when there is no container, no business, no business row or no design in its
    // settings; the card treats all four as "no stamp yet".
    std::optional<pdf::StampDesign> stamp;
    if (cont) {
      if (const auto biz = ed->businessId())
        if (const auto row = Phase1Queries(cont->read(dbProvider)).getBusiness(*biz)) stamp = pdf::StampDesign::of(row->settingsJson());
    }
    image->setVisible(stamp.has_value());
    plus->setVisible(!stamp);
    plus->setPixmap(IconRegistry::pixmap(QStringLiteral("round/add_circle_outline"), 24, sky().accent, plus->devicePixelRatioF()));
    sw->setVisible(stamp.has_value());
    sw->setQuietly(ed->config().showStamp);
    // The note appears only when the switch promises something that won't print: a stamp exists
    // and is switched on, but the signature mode is not "digital". Switching to "digital" or
    // turning the stamp off hides it.
    note->setVisible(stamp && ed->config().showStamp && ed->config().signatureMode != u"digital");
    if (!stamp) {
      link->setTexts(QStringLiteral("Make your stamp"),
                     QStringLiteral("Circle or rectangle, your ink colour — prints beside the signature and downloads as an image."));
      // Forgetting the key makes a later stamp draw again, even if it has the same design as the
      // one removed.
      drawnKey->clear();
      return;
    }
    link->setTexts(QStringLiteral("Your stamp"), QStringLiteral("Tap to edit or download"));
    // Drawing the stamp is the costly part, so it is skipped while the design's cache key is the
    // same.
    if (*drawnKey == stamp->cacheKey()) return;
    *drawnKey = stamp->cacheKey();
    const pdf::RenderedStamp r = pdf::renderStampPng(*stamp, 1.5);
    // The label is 52 by 44, so the picture must fit in 46 by 38, leaving about 3 pixels on each
    // side. A round stamp ends up 38 by 38.
    image->setPixmap(QPixmap::fromImage(r.image).scaled(image->size() - QSize(6, 6), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  });
  syncs_.append([sync] { (*sync)(); });
  // The card follows a stamp made or removed elsewhere (another device, a sync): the
  // business row is watched, and a new stamp redraws the card and the picture.
  if (cont) {
    AppDb& db = cont->read(dbProvider);
    QPointer<DocSettingsEditor> edp(ed);
    // Watches the stamp's key rather than the whole row, so other changes to the business leave
    // the card alone. An empty string means no stamp, no business or no editor.
    stampWatch_ = db.watch<QString>([db = &db, edp]() -> QString {
      if (!edp) return {};
      const std::optional<QString> biz = edp->businessId();
      if (!biz) return {};
      const auto row = Phase1Queries(*db).getBusiness(*biz);
      const std::optional<pdf::StampDesign> stamp = row ? pdf::StampDesign::of(row->settingsJson()) : std::nullopt;
      return stamp ? stamp->cacheKey() : QString();
    });
    auto seen = std::make_shared<QString>(stampWatch_->value());
    // A value equal to the last one seen is ignored. After a real change the preview is scheduled
    // as well, since the configuration didn't change and nothing else would ask for a new picture.
    stampWatch_->listen(box, [sync, edp, seen](const QString& key) {
      if (key == *seen) return;
      *seen = key;
      (*sync)();
      if (edp) edp->schedulePreview();
    });
  }
  return box;
}

// Builds the frame of the extra table: title field, a host for the rows and the add button. The
// rows come from rebuildExtraRows, which also runs after each row added or removed.
QWidget* DocSettingsPage::buildExtraTable(QWidget* card) {
  DocSettingsEditor* ed = editor_;
  auto* box = new QWidget(card);
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(0, 4, 0, 0);
  l->setSpacing(6);
  // The field keeps its label over it, so it still says what it holds once typed in.
  QLabel* titleLabel = docNoteLabel(QStringLiteral("Table title (optional)"), box);
  titleLabel->setObjectName(QStringLiteral("docTableTitleLabel"));
  l->addWidget(titleLabel);
  tableTitle_ = new QLineEdit(box);
  tableTitle_->setObjectName(QStringLiteral("docTableTitle"));
  tableTitle_->setPlaceholderText(QStringLiteral("e.g. Bank details"));
  titleLabel->setBuddy(tableTitle_);
  tableTitle_->setText(ed->titleDraft);
  // textEdited fires only for the user's typing, not for setText, so filling in the draft above
  // holds nothing.
  connect(tableTitle_, &QLineEdit::textEdited, this, [this, ed](const QString& t) {
    ed->titleDraft = t;
    drafts_.hold();
  });
  // Comes with Return as well as with the loss of the focus.
  connect(tableTitle_, &QLineEdit::editingFinished, this, [this] { drafts_.flush(); });
  l->addWidget(tableTitle_);
  extraRows_ = new QWidget(box);
  new QVBoxLayout(extraRows_);
  extraRows_->layout()->setContentsMargins(0, 0, 0, 0);
  extraRows_->layout()->setSpacing(6);
  l->addWidget(extraRows_);
  auto* add = new QPushButton(QStringLiteral("+  Add row"), box);
  add->setObjectName(QStringLiteral("docAddRow"));
  add->setProperty("qirvaneButton", QStringLiteral("text"));
  connect(add, &QPushButton::clicked, this, [this] {
    // The editor decides whether a row may be added; when it refuses, the rows stay as they are.
    if (editor_->addExtraRow()) rebuildExtraRows();
  });
  // Has to be set before the rows are built, because rebuildExtraRows shows or hides this button
  // by their number.
  addRow_ = add;
  l->addWidget(add, 0, Qt::AlignLeft);
  rebuildExtraRows();
  return box;
}

// Makes all row widgets anew from the drafts. The handlers know their row only by its index, so
// after a removal the remaining rows need new ones: with row 1 of 0 to 2 removed, the old row 2
// becomes row 1. Returns at once for a type without an extra table.
void DocSettingsPage::rebuildExtraRows() {
  if (!extraRows_) return;
  auto* l = static_cast<QVBoxLayout*>(extraRows_->layout());
  while (QLayoutItem* item = l->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      for (QObject* child : w->findChildren<QObject*>()) child->blockSignals(true);
      w->hide();
      w->setParent(nullptr);
      // The remove button that was clicked is among these widgets and its handler is still
      // running, so it can't be deleted on the spot.
      w->deleteLater();
    }
    delete item;
  }
  DocSettingsEditor* ed = editor_;
  for (int i = 0; i < ed->rowDrafts.size(); ++i) {
    auto* row = new QWidget(extraRows_);
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(8);
    auto* name = new QLineEdit(ed->rowDrafts[i].first, row);
    name->setObjectName(QStringLiteral("docExtraName%1").arg(i));
    name->setPlaceholderText(QStringLiteral("Name"));
    auto* value = new QLineEdit(ed->rowDrafts[i].second, row);
    value->setObjectName(QStringLiteral("docExtraValue%1").arg(i));
    value->setPlaceholderText(QStringLiteral("Value"));
    auto* remove = new QToolButton(row);
    remove->setObjectName(QStringLiteral("docExtraRemove%1").arg(i));
    remove->setToolTip(QStringLiteral("Remove row"));
    remove->setAutoRaise(true);
    remove->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18, sky().muted, devicePixelRatioF())));
    connect(name, &QLineEdit::textEdited, this, [this, ed, i](const QString& t) {
      // The list may have become shorter than when this field was made; an index past its end is
      // ignored instead of being written to.
      if (i < ed->rowDrafts.size()) ed->rowDrafts[i].first = t;
      drafts_.hold();
    });
    connect(value, &QLineEdit::textEdited, this, [this, ed, i](const QString& t) {
      if (i < ed->rowDrafts.size()) ed->rowDrafts[i].second = t;
      drafts_.hold();
    });
    connect(name, &QLineEdit::editingFinished, this, [this] { drafts_.flush(); });
    connect(value, &QLineEdit::editingFinished, this, [this] { drafts_.flush(); });
    connect(remove, &QToolButton::clicked, this, [this, i] {
      editor_->removeExtraRow(i);
      rebuildExtraRows();
    });
    rl->addWidget(name, 1);
    rl->addWidget(value, 1);
    rl->addWidget(remove);
    l->addWidget(row);
  }
  // With a limit of 4, the button is there at three rows and gone at four, and it comes back when
  // one is removed.
  if (addRow_) addRow_->setVisible(ed->rowDrafts.size() < DocSettingsEditor::timing().maxExtraRows);
}

// A static coroutine that takes a guarded pointer, because the page may be closed while the stamp
// maker is open. The drafts are saved before leaving, and the page is looked at again only after
// the pointer has been checked.
QCoro::Task<> DocSettingsPage::openStampMaker(QPointer<DocSettingsPage> self) {
  if (self) self->drafts_.flush();
  auto pushing = AppRouter::instance().push(QStringLiteral("/stamp-maker"));
  co_await pushing;
  // Back from the stamp maker: the card and the picture follow the new stamp.
  if (!self) co_return;
  self->syncForm();
  self->editor_->schedulePreview();
}

// The drafts are flushed first, so they are saved under the type they were typed for. The right is
// checked here too, since it may have been taken away after the button was last drawn.
void DocSettingsPage::changeDoc() {
  drafts_.flush();
  if (!editor_->canChangeDoc()) return;
  QPointer<DocSettingsPage> self(this);
  // The lambda captures nothing on purpose: it is destroyed when changeDoc returns, while the
  // coroutine goes on waiting for the sheet. The page is passed as an argument, which is copied
  // into the coroutine and lives as long as it does.
  auto run = [](QPointer<DocSettingsPage> page) -> QCoro::Task<> {
    auto choosing = showDocPaperSheet(page, page->editor_->docType());
    const std::optional<QString> picked = co_await choosing;
    if (!page || !picked) co_return;
    // The form isn't touched here; the editor's loaded signal rebuilds it.
    page->editor_->selectDoc(*picked);
  };
  spawn(run(self), this, QStringLiteral("change document"));
}

PaperZoom* DocSettingsPage::zoomView() const { return zoom_.data(); }

// Opens the picture already at hand at once and asks for a sharper one only later. Nothing opens
// before there is a first picture, or while a zoom view is still visible.
void DocSettingsPage::openPreviewZoom() {
  drafts_.flush();
  const QByteArray png = editor_->previewPng();
  if (png.isEmpty() || (zoom_ && zoom_->isVisible())) return;
  PaperZoom* view = openPaperZoom(this, QImage::fromData(png));
  if (!view) return;
  zoom_ = view;
  zoomSharpened_ = false;
  // A receipt roll is already drawn at its full width: nothing sharper to ask for.
  if (pdf::PdfDocType::isRollSize(editor_->config().paperSize)) return;
  QPointer<DocSettingsPage> self(this);
  QPointer<PaperZoom> open(view);
  // The view is the timer's context: a view closed before the delay starts nothing.
  TimerSource::current().start(DocSettingsEditor::timing().zoomSharpenMs, view, [self, open] {
    if (self && open && open->isVisible()) spawn(sharpenZoom(self, open), self, QStringLiteral("sharper preview"));
  });
}

QCoro::Task<> DocSettingsPage::sharpenZoom(QPointer<DocSettingsPage> self, QPointer<PaperZoom> view) {
  if (!self || !self->editor_->renderer()) co_return;
  // A copy, kept by the coroutine: the page may be gone, or have been given another renderer,
  // while the render is still running.
  const DocPreviewRenderer render = self->editor_->renderer();
  pdf::PreviewResult result;
  try {
    // Not kept in the preview cache: the page's own resolution stays the cached one.
    auto rendering = render(self->editor_->docType(), self->editor_->config(), DocSettingsEditor::timing().zoomDpi, false);
    result = co_await rendering;
  } catch (const std::exception&) {
    // A failed sharpening isn't shown to the user, who still has a readable page.
    co_return;  // the view keeps the page it shows
  }
  // A render that ends after the view closed is dropped.
  if (!self || !view || !view->isVisible() || result.png.isEmpty()) co_return;
  view->setImage(QImage::fromData(result.png));  // the zoom and pan stay
  self->zoomSharpened_ = true;
}

// Switches between the side-by-side and the stacked layout. Most resizes don't cross the limit and
// return at once; placed_ lets the first call through whatever wide_ starts as.
void DocSettingsPage::place() {
  const bool wide = isWide(this);
  if (placed_ && wide == wide_) return;
  placed_ = true;
  wide_ = wide;
  // Only notes the width for later renders; it doesn't start one.
  editor_->setWide(wide);
  // Losing its parent takes the preview out of its old layout and also hides it, which is why it
  // has to be shown again below.
  preview_->setParent(nullptr);
  preview_->setPane(wide);
  if (wide) {
    paneHost_->layout()->addWidget(preview_);
    // Fixes both the smallest and the largest width at 430. The narrow branch has to undo both, or
    // the form would stay at that width after the window shrinks.
    scroll_->setFixedWidth(kPage.formWidth);
    scroll_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    column_->setContentsMargins(12, 8, 12, 104);
  } else {
    // Position 0 puts the preview above the first heading, where it scrolls with the form.
    column_->insertWidget(0, preview_);
    scroll_->setMinimumWidth(0);
    scroll_->setMaximumWidth(QWIDGETSIZE_MAX);
    scroll_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The deeper bottom margin lets the last card scroll clear of the floating buttons; narrow
    // windows can have two stacked there, wide ones only one.
    column_->setContentsMargins(12, 8, 12, 150);
  }
  preview_->show();
  divider_->setVisible(wide);
  paneHost_->setVisible(wide);
  // In the wide layout the form keeps its fixed width and the pane takes the rest; in the narrow
  // one the form takes everything.
  row_->setStretch(0, wide ? 0 : 1);
  updateFabs();
}


void DocSettingsPage::updateFabs() {
  // The button is offered only when the preview has scrolled out of reach: never in the wide
  // layout, where it stays in view, and not before there is a picture to open.
  const bool seeShown = topButtons_ && !wide_ && !editor_->previewPng().isEmpty();
  seeFab_->setVisible(seeShown);
  // Over the form's lower corner (the whole page on narrow windows).
  const int right = (wide_ ? scroll_->geometry().right() : width()) - 16 - 40;
  // The buttons are stacked upwards from here. On a page 800 high with a top button 40 high,
  // bottom starts at 784 and that button sits at 744; less its height and the gap of 10, bottom
  // becomes 734 and the preview button sits at 694.
  int bottom = height() - 16;
  topFab_->move(right, bottom - topFab_->sizeHint().height());
  bottom -= topFab_->sizeHint().height() + kPage.fabGap;
  seeFab_->move(right, bottom - 40);
  // Raised each time, because the buttons are in no layout and other children of the page could
  // otherwise cover them.
  topFab_->raise();
  seeFab_->raise();
}

// place() often has nothing to do, so the buttons are moved here as well; their position depends
// on the exact size, not only on wide or narrow.
void DocSettingsPage::resizeEvent(QResizeEvent* e) {
  Screen::resizeEvent(e);
  place();
  updateFabs();
}

// Brings the page in line with the editor's state and the current rights and theme. It changes no
// settings, so it can run as often as needed; handlers ask for it through scheduleRender.
void DocSettingsPage::render() {
  // Without the right to edit the open type the page only shows it.
  swap_->setVisible(editor_->canChangeDoc());
  // Disabling the host disables all controls inside it, so the cards need no checks of their own.
  formHost_->setEnabled(editor_->canEdit());
  bar_->setTitle(title());
  bar_->retheme();
  divider_->setStyleSheet(QStringLiteral("background: %1;").arg(sky().line.name()));
  if (auto* see = qobject_cast<QToolButton*>(seeFab_))
    see->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/visibility"), 20, sky().ink, devicePixelRatioF())));
  // The picture, the busy state and the reason for a missing picture are passed together, so the
  // view doesn't mix an old state with a new one.
  preview_->setState(editor_->previewPng(), editor_->previewBusy(), editor_->previewMiss(),
                     docContentHeight(editor_->docType(), editor_->config().paperSize));
  updateFabs();
}

// Opens the settings when the requested type is known, and the picker when it is missing or
// unknown. Later changes of type happen inside the page, through the editor, and don't come back
// here.
DocumentSettingsScreen::DocumentSettingsScreen(ProviderContainer& container, std::optional<QString> type, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("DocumentSettingsScreen"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  if (const auto paper = docPaperFor(type)) {
    page_ = new DocSettingsPage(container, paper->id, this);
    content_ = page_;
  } else {
    content_ = new DocumentPickerScreen(this);
  }
  l->addWidget(content_);
}

void registerDocSettingsScreens(ProviderContainer& container) {
  // The type is an optional route argument; left out, it leads to the picker.
  registerScreen(container, QStringLiteral("DocumentSettingsScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new DocumentSettingsScreen(c, m.args.optStr(QStringLiteral("type")), parent);
                 });
  // Registered along with this screen because the stamp card pushes the stamp maker's route.
  registerStampMakerScreen(container);
}

}  // namespace qirvane
