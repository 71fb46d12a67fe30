/*
 * Creates the widgets that the money forms share and runs their save. buildWalletMoneyForm lays
 * the widgets out inside the screen and hands back raw pointers in a plain struct; Qt parents own
 * the widgets, so the struct can be copied or dropped freely. runWalletSave drives the caller's
 * saving and saved flags around one write: a refused or throwing write clears saving and keeps the
 * page, a finished one sets saved and closes it.
 */
#include "features/wallets/wallet_money_form.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/l10n/language_notifier.h"
#include "core/nav/screen.h"
#include "core/providers/provider_container.h"
#include "core/sync/request_sync.h"
#include "core/text/auto_field.h"
#include "core/util/errors.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

// Reads the note pointer alone, so a struct with nothing else set will do. Outer white space is
// dropped: "  rent " gives "rent", and three spaces give none.
std::optional<QString> WalletMoneyForm::noteText() const {
  const QString text = note->toPlainText().trimmed();
  return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

namespace {
// A press on the form's empty background takes the keyboard focus off its field.
class BackgroundUnfocus : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress) {
      auto* body = static_cast<QWidget*>(watched);
      // Focus is cleared only when it sits inside this body; a field elsewhere keeps it.
      if (QWidget* focused = QApplication::focusWidget(); focused && body->isAncestorOf(focused)) focused->clearFocus();
    }
    // The press is never swallowed, so the body still receives it.
    return false;
  }
};

// The note grows with its text from one line to four, then scrolls.
void fitNoteHeight(QPlainTextEdit* note, qreal lines) {
  // A plain text document reports its height in lines, not pixels. An empty note still gets one
  // line, 2 gives two, 7 gives four.
  const int shown = std::clamp(int(std::ceil(lines)), 1, 4);
  // Up to four lines the box holds the whole note; past them it scrolls.
  note->setVerticalScrollBarPolicy(lines > 4 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  const QMargins m = note->contentsMargins();
  // Fixed height counts the outer box, so both document margins, the contents margins and the
  // frame are added; without them the last line would be cut.
  const int height = shown * note->fontMetrics().lineSpacing() + int(2 * note->document()->documentMargin()) + m.top() +
                     m.bottom() + 2 * note->frameWidth();
  note->setFixedHeight(height);
}
}  // namespace

WalletMoneyForm buildWalletMoneyForm(Screen* screen, QWidget* bar, QLabel* message, QWidget* top, const QString& prefix,
                                     std::function<void()> pickDate, std::function<void()> amountChanged) {
  WalletMoneyForm f;
  f.scroll = new QScrollArea(screen);
  f.scroll->setWidgetResizable(true);
  f.scroll->setFrameShape(QFrame::NoFrame);
  f.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget;
  body->setMaximumWidth(720);
  auto* bl = new QVBoxLayout(body);
  bl->setContentsMargins(16, 8, 16, 16);
  bl->setSpacing(14);
  top->setParent(body);
  bl->addWidget(top);
  f.dateTile = new WalletDateTile(std::move(pickDate), body);
  f.dateTile->setObjectName(prefix + QStringLiteral("Date"));
  bl->addWidget(f.dateTile);
  f.amount = new WalletAmountField(std::move(amountChanged), body);
  bl->addWidget(f.amount);
  f.warning = new QLabel(body);
  f.warning->setObjectName(prefix + QStringLiteral("Warning"));
  f.warning->setWordWrap(true);
  f.warning->setFont(walletFont(12, 600));
  bl->addWidget(f.warning);
  f.note = new AutoDirectionField(body);
  f.note->setObjectName(prefix + QStringLiteral("Note"));
  // The note in a box like the date row's and the amount's, its notes mark at the first line.
  f.noteFrame = new NoteFieldFrame(f.note, QStringLiteral("outlined/sticky_note_2"), body);
  f.noteFrame->setObjectName(prefix + QStringLiteral("NoteFrame"));
  f.noteFrame->setInsets(8, 4);  // as tall as the date row at one line, the mark at it
  fitNoteHeight(f.note, 1);
  // The note is the connection's context, so the captured pointer cannot outlive it. It is copied
  // out of the struct because that local is gone once the function returns.
  QObject::connect(f.note->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, f.note,
                   [note = f.note](const QSizeF& size) { fitNoteHeight(note, size.height()); });
  bl->addWidget(f.noteFrame);
  // Takes the spare height, so the fields stay together at the top.
  bl->addStretch(1);
  body->installEventFilter(new BackgroundUnfocus(body));
  f.scroll->setWidget(centredBody(f.scroll, body));
  f.save = new WalletSaveButton(screen);

  auto* l = new QVBoxLayout(screen);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(bar);
  l->addWidget(message, 1);
  // Message and form have the same stretch; whichever one is visible fills the space between bar
  // and foot.
  l->addWidget(f.scroll, 1);
  auto* foot = new QHBoxLayout;
  foot->setContentsMargins(16, 8, 16, 16);
  foot->addWidget(f.save);
  l->addLayout(foot);
  return f;
}

void runWalletSave(Screen* screen, ProviderContainer& container, bool& saving, bool& saved,
                   const std::function<bool()>& write) {
  const Strings& s = *container.read(stringsProvider);
  const SnackOptions error{std::nullopt, true, {}};
  saving = true;
  // Draws at once: write runs before control returns to the event loop, so a merely scheduled
  // render would show the busy button too late.
  screen->renderNow();
  std::optional<QString> refusal;
  try {
    if (!write()) refusal = s[Txt::entryWasDeleted];
  } catch (const std::exception& e) {
    saving = false;
    screen->scheduleRender();
    showRefusalOrFailure(screen, e, QStringLiteral("wallet save"));
    return;
  }
  if (refusal) {
    saving = false;
    screen->scheduleRender();
    showSnack(screen, *refusal, error);
    return;
  }
  // saving stays true here, so the page still counts as being saved while it closes.
  saved = true;
  requestSync(container, screen);
  closeWalletPage(screen);
}

}  // namespace qirvane
