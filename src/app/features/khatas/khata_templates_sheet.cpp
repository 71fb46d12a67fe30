/*
 * Shows the saved export setups as cards and lets the user apply, add, update, rename or delete
 * them. rebuild() empties the column and draws it again from the stored list. The handlers that
 * change the list read it afresh, edit their copy, store it and rebuild only when the store
 * accepted it. Applying a card hands the setup to the board, puts its format in an optional shared
 * with showKhataTemplatesSheet() and closes the sheet. The handlers hold guarded pointers, because
 * the sheet or the board can go away while a name prompt is open.
 */
#include "features/khatas/khata_templates_sheet.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/user_prefs.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/uuid.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/list_sheet_keys.h"
#include "features/common/khata/khata_board_logic.h"
#include "features/common/khata/khata_sheets.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/language_follow.h"
#include "features/common/kit/user_write.h"
#include "features/common/kit/widget_tint.h"
#include "features/khatas/khata_export_sheet.h"
#include "features/khatas/khatas_screen.h"

namespace qirvane {

namespace {

// Stores a changed list of setups (its first 20). A store that refuses it says so and
// answers false; the stored list stays as it was.
bool kbPersistTemplates(QWidget* context, KhatasScreen* board, const QList<KbExportTemplate>& list) {
  // Without a board or its preferences there is nowhere to write, so the answer is false and the
  // caller leaves the cards as they are.
  UserPrefs* prefs = board ? board->prefs() : nullptr;
  if (!prefs) return false;
  return runUserWrite(context, [&] { saveKbTemplates(*prefs, list); }, QStringLiteral("export setups"));
}

QList<KbExportTemplate> kbStoredTemplates(KhatasScreen* board) {
  UserPrefs* prefs = board ? board->prefs() : nullptr;
  return prefs ? loadKbTemplates(*prefs) : QList<KbExportTemplate>{};
}

QCoro::Task<std::optional<QString>> kbAskTemplateName(QWidget* context, QString start) {
  // The hint reads the same in every language, like the column heading prompt's.
  auto asked = askName(context, currentStrings()[Txt::nameThisSetup], start,
                       NamePromptLook{{}, {}, QStringLiteral("e.g. Monthly late list"), true});
  const std::optional<QString> name = co_await asked;
  // A cancelled prompt and a blank name end the same way, with no name. Otherwise the ends are
  // trimmed, so "  March " is kept as "March".
  if (!name || name->trimmed().isEmpty()) co_return std::nullopt;
  co_return name->trimmed();
}

}  // namespace

KhataTemplatesSheet::KhataTemplatesSheet(KhatasScreen* board, std::shared_ptr<std::optional<QString>> answer, QWidget* parent)
    : QWidget(parent), board_(board), applied_(std::move(answer)) {
  setObjectName(QStringLiteral("khataTemplatesSheet"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 16, 16, 16);
  col_ = kbSheetColumn(this, outer);
  col_->setSpacing(10);
  // Drawn again in a new language while it stands.
  kit::followLanguage(this, [this] { rebuild(); });
  // The cards are looked up when a key is pressed, since a rebuild replaces them, and a row past
  // the end does nothing. Enter goes through click(), so it runs the same handler as a tap.
  keys_ = new ListSheetKeys(this, nullptr, [this] { return cards(); }, [this](int row) {
    const QList<QWidget*> shown = cards();
    if (auto* card = row < shown.size() ? qobject_cast<QPushButton*>(shown[row]) : nullptr) card->click();
  });
}

QList<QWidget*> KhataTemplatesSheet::cards() const {
  QList<QWidget*> out;
  // Cards are recognised by the "template:" prefix of their object name, colon included, and come
  // back in layout order. A renamed prefix would leave the keys with no cards to move over.
  for (int i = 0; i < col_->count(); ++i)
    if (QWidget* w = col_->itemAt(i)->widget(); w && w->objectName().startsWith(QLatin1String("template:"))) out << w;
  return out;
}

void KhataTemplatesSheet::rebuild() {
  // takeAt() removes the layout item but leaves the widget alive and visible, so it is hidden at
  // once. Deletion waits for the event loop because a rebuild can run inside a handler of a menu
  // that belongs to one of these cards.
  while (QLayoutItem* item = col_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  if (!board_) return;
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  QWidget* body = col_->parentWidget();
  QPointer<KhataTemplatesSheet> self(this);
  QPointer<KhatasScreen> board = board_;
  const QList<KbExportTemplate> list = kbStoredTemplates(board_);
  const bool ready = board_->templatesReady();

  auto* title = new QLabel(s[Txt::templates], body);
  title->setFont(controls::fontPx(20, 800));
  col_->addWidget(title);
  auto* sub = new QLabel(s[Txt::templatesSub], body);
  sub->setWordWrap(true);
  tint(sub, QPalette::WindowText, t.muted);
  col_->addWidget(sub);

  auto* save = new QPushButton(s[Txt::saveCurrentSetup], body);
  save->setObjectName(QStringLiteral("templateSave"));
  save->setProperty("qirvaneButton", QStringLiteral("outlined"));
  save->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/bookmark_border"), 18, t.primary)));
  save->setMinimumHeight(44);
  save->setEnabled(ready && list.size() < kMaxSavedSetups);
  connect(save, &QPushButton::clicked, this, [self, board] {
    if (!self || !board) return;
    // The lambda captures nothing and takes its pointers as parameters. Parameters are copied into
    // the coroutine's frame, while captures would be lost with the temporary lambda at the first
    // suspension.
    spawn([](QPointer<KhataTemplatesSheet> sheet, QPointer<KhatasScreen> b) -> QCoro::Task<> {
      auto asked = kbAskTemplateName(sheet, QString());
      const std::optional<QString> name = co_await asked;
      if (!sheet || !b || !name) co_return;
      // The list and the limit are read again after the prompt, because the button's enabled state
      // dates from the last rebuild. The setup too is captured now, so it reflects the board as it
      // stands once the name is given.
      QList<KbExportTemplate> next = kbStoredTemplates(b);
      if (next.size() >= kMaxSavedSetups) co_return;
      next << b->captureTemplate(uuidV7(), *name);
      if (!kbPersistTemplates(sheet, b, next)) co_return;
      sheet->rebuild();
    }(self, board), self.data(), QStringLiteral("save setup"));
  });
  col_->addWidget(save);
  const auto note = [&](const QString& text, const char* name) {
    auto* l = new QLabel(text, body);
    l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(true);
    tint(l, QPalette::WindowText, t.muted);
    col_->addWidget(l);
  };
  if (!ready) note(s[Txt::setupsLoading], "templatesLoading");
  else if (list.size() >= kMaxSavedSetups) note(s[Txt::setupsLimit], "templatesLimit");

  if (list.isEmpty()) {
    auto* none = new QLabel(s[Txt::noSavedSetups], body);
    none->setObjectName(QStringLiteral("templatesNone"));
    none->setAlignment(Qt::AlignCenter);
    none->setMinimumHeight(80);
    tint(none, QPalette::WindowText, t.muted);
    col_->addWidget(none);
  }
  for (const KbExportTemplate& tpl : list) {
    auto* card = new QPushButton(body);
    card->setObjectName(QStringLiteral("template:") + tpl.id);
    card->setProperty("qirvaneButton", QStringLiteral("outlined"));
    card->setMinimumHeight(64);
    card->setAccessibleName(tpl.name);
    auto* l = new QHBoxLayout(card);
    l->setContentsMargins(14, 8, 6, 8);
    l->setSpacing(12);
    auto* glyph = new QLabel(card);
    glyph->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/bookmark_border"), 22, t.primary, devicePixelRatioF()));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new QLabel(tpl.name, card);
    name->setFont(controls::fontPx(14.5, 700));
    // Gives a line such as "5 columns · Excel". A format other than "excel" is shown as PDF,
    // matching the answer given when the card is applied.
    const QString line = QString::number(tpl.cols.size()) + QStringLiteral(" columns \u00B7 ") +
                         (tpl.format == u"excel" ? QStringLiteral("Excel") : QStringLiteral("PDF"));
    auto* what = new QLabel(line, card);
    what->setObjectName(QStringLiteral("templateLine"));
    tint(what, QPalette::WindowText, t.muted);
    card->setAccessibleDescription(line);
    // The labels let mouse events through, so a press on the icon or the text still reaches the
    // card beneath. The menu button is left out and keeps its own clicks.
    for (QLabel* x : {glyph, name, what}) x->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(name);
    texts->addWidget(what);
    l->addWidget(glyph);
    l->addLayout(texts, 1);
    auto* more = new QToolButton(card);
    more->setObjectName(QStringLiteral("templateMenu:") + tpl.id);
    more->setAutoRaise(true);
    more->setPopupMode(QToolButton::InstantPopup);
    more->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/more_vert"), 20, t.muted)));
    auto* menu = new QMenu(more);
    const QString id = tpl.id;
    QAction* update = menu->addAction(s[Txt::updateWithCurrentSetup]);
    update->setObjectName(QStringLiteral("templateUpdate"));
    connect(update, &QAction::triggered, this, [self, board, id] {
      if (!self || !board) return;
      QList<KbExportTemplate> next = kbStoredTemplates(board);
      // The id and the name stay while the rest is replaced by the board's current setup. If the
      // id has gone from the stored list, nothing is replaced.
      for (KbExportTemplate& x : next)
        if (x.id == id) x = board->captureTemplate(id, x.name);
      if (!kbPersistTemplates(self, board, next)) return;
      self->rebuild();
      showSnack(self, currentStrings()[Txt::done]);
    });
    QAction* rename = menu->addAction(s[Txt::rename]);
    rename->setObjectName(QStringLiteral("templateRename"));
    connect(rename, &QAction::triggered, this, [self, board, id, start = tpl.name] {
      if (!self || !board) return;
      // The prompt starts with the name the card was drawn with. The setup is then found by id in
      // a freshly read list, so other changes made meanwhile are kept.
      spawn([](QPointer<KhataTemplatesSheet> sheet, QPointer<KhatasScreen> b, QString tid, QString from) -> QCoro::Task<> {
        auto asked = kbAskTemplateName(sheet, from);
        const std::optional<QString> name = co_await asked;
        if (!sheet || !b || !name) co_return;
        QList<KbExportTemplate> next = kbStoredTemplates(b);
        for (KbExportTemplate& x : next)
          if (x.id == tid) x.name = *name;
        if (!kbPersistTemplates(sheet, b, next)) co_return;
        sheet->rebuild();
      }(self, board, id, start), self.data(), QStringLiteral("rename setup"));
    });
    QAction* drop = menu->addAction(s[Txt::deleteAction]);
    drop->setObjectName(QStringLiteral("templateDelete"));
    connect(drop, &QAction::triggered, this, [self, board, id] {
      if (!self || !board) return;
      QList<KbExportTemplate> next = kbStoredTemplates(board);
      next.removeIf([&id](const KbExportTemplate& x) { return x.id == id; });
      if (!kbPersistTemplates(self, board, next)) return;
      self->rebuild();
    });
    more->setMenu(menu);
    l->addWidget(more);
    connect(card, &QPushButton::clicked, this, [self, board, tpl] {
      if (!self || !board) return;
      // The setup is applied and its format stored before the sheet is popped, because the opener
      // reads the answer once the sheet has closed.
      board->applyExportTemplate(tpl);
      *self->applied_ = tpl.format == u"excel" ? QStringLiteral("excel") : QStringLiteral("pdf");
      if (NavStack* st = NavStack::of(self)) st->pop();
    });
    col_->addWidget(card);
  }
  col_->addStretch(1);
  // keys_ is still null if a rebuild runs before the constructor has created it.
  if (keys_) keys_->rowsChanged();
}

QCoro::Task<std::optional<QString>> showKhataTemplatesSheet(KhatasScreen* board) {
  QPointer<KhatasScreen> b(board);
  // The answer lives in shared memory because the sheet writes it and may be destroyed before it
  // is read here. Closing the sheet without applying a card leaves it empty, which becomes the
  // result.
  auto answer = std::make_shared<std::optional<QString>>();
  SheetBuilder build = [b, answer]() -> QWidget* { return new KhataTemplatesSheet(b, answer); };
  SheetOptions options;
  options.intent = SheetIntent::form;
  options.showDragHandle = true;
  options.maxHeight = 0.8;
  auto shown = showAppSheet(board, build, options);
  co_await shown;
  co_return *answer;
}

}  // namespace qirvane
