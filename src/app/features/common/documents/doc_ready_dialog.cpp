/*
 * Asks what to do with a finished document and hands the answer to an awaiting coroutine. A tile
 * stores its choice before accepting the dialog, and the finished handler copies that choice into
 * a shared slot. Closing without a tile leaves the initial Dismissed in place, and a dialog
 * destroyed before it finishes completes the slot as cancelled, which also ends as Dismissed. The
 * caller's widget may go away while the dialog is open, so its destruction takes the dialog with
 * it.
 */
#include "features/common/documents/doc_ready_dialog.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/strings.h"
#include "core/nav/nav_stack.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/progress_runner.h"

namespace qirvane {

namespace {
// Paints itself in full and keeps only a reference to the style, so the style must outlive the
// tile; dialogStyle() provides a static one.
class OptionTile : public QPushButton {
 public:
  OptionTile(QString icon, QString label, const DocReadyDialogStyle& st, QWidget* parent)
      : QPushButton(parent), icon_(std::move(icon)), label_(std::move(label)), st_(st) {
    setFixedHeight(st_.tileHeight);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label_);
    setFont(controls::fontPx(st_.labelSize, 700));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const SkyTokens& t = sky();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(t.line, 1));
    p.setBrush(underMouse() ? t.selected : t.card);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), st_.tileRadius, st_.tileRadius);
    // In a tile 60 high the 36 badge sits 12 from the left, top and bottom. The label then starts
    // at 60 and stops 12 short of the right edge.
    const QRectF badge(12, (height() - st_.badge) / 2.0, st_.badge, st_.badge);
    p.setPen(Qt::NoPen);
    p.setBrush(t.fill);
    p.drawRoundedRect(badge, 10, 10);
    IconRegistry::paint(&p, badge, icon_, st_.iconSize, t.brand);
    p.setFont(font());
    p.setPen(t.ink);
    p.drawText(QRectF(badge.right() + 12, 0, width() - badge.right() - 24, height()), Qt::AlignVCenter | Qt::AlignLeft, label_);
  }

 private:
  QString icon_;
  QString label_;
  const DocReadyDialogStyle& st_;
};

const DocReadyDialogStyle& dialogStyle() {
  static const DocReadyDialogStyle s;
  return s;
}
}  // namespace

DocReadyDialog::DocReadyDialog(QWidget* parent, QString fileName, const Strings& strings) : QDialog(parent) {
  const DocReadyDialogStyle& st = dialogStyle();
  // Drawn over the window like every other question of the program, not as a window
  // of its own; a click beside it closes it (Dismissed).
  setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
  // Keeps the click that closes the popup from also being delivered to the widget under it.
  setAttribute(Qt::WA_NoMouseReplay);
  setObjectName(QStringLiteral("docReadyDialog"));
  setWindowTitle(strings[Txt::documentReady]);
  setMaximumWidth(st.maxWidth);
  setMinimumWidth(std::min(st.maxWidth, 320));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(st.padding, st.padding, st.padding, st.padding);
  col->setSpacing(st.gap);
  auto* title = new QLabel(strings[Txt::documentReady], this);
  title->setObjectName(QStringLiteral("docReadyTitle"));
  title->setFont(controls::fontPx(st.titleSize, 900));
  auto* file = new QLabel(this);
  file->setObjectName(QStringLiteral("docReadyFile"));
  const QFont ff = controls::fontPx(st.fileSize);
  file->setFont(ff);
  // Cut to the inner width at the largest size, 420 less two paddings of 22, or 376; the tooltip
  // keeps the whole name.
  file->setText(QFontMetrics(ff).elidedText(fileName, Qt::ElideRight, st.maxWidth - 2 * st.padding));
  file->setToolTip(fileName);
  col->addWidget(title);
  col->addWidget(file);
  auto* download = new OptionTile(QStringLiteral("round/download"), QStringLiteral("Download"), st, this);
  auto* print = new OptionTile(QStringLiteral("outlined/print"), QStringLiteral("Print"), st, this);
  col->addWidget(download);
  col->addWidget(print);
  connect(download, &QPushButton::clicked, this, [this] {
    choice_ = pdf::DocChoice::Download;
    accept();
  });
  connect(print, &QPushButton::clicked, this, [this] {
    choice_ = pdf::DocChoice::Print;
    accept();
  });
}

// A popup is placed in screen coordinates, so the owner's rectangle is mapped to them. The size is
// settled first, because centring uses it.
void DocReadyDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  adjustSize();
  if (QWidget* owner = parentWidget()) {
    const QRect area(owner->mapToGlobal(QPoint(0, 0)), owner->size());
    move(area.center() - rect().center());
  }
}

void DocReadyDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), sky().canvas);
  p.setPen(QPen(sky().line, 1));
  p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

QCoro::Task<pdf::DocChoice> docReadyDialog(QWidget* context, QString fileName, const Strings& strings) {
  if (!context) co_return pdf::DocChoice::Dismissed;
  auto slot = std::make_shared<NavResultSlot>();
  // The document is made: the progress that stood over its making goes rather than
  // turning on behind the choice.
  stepAsideRunningProgress(context->window());
  auto* dialog = new DocReadyDialog(context->window(), fileName, strings);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The choice is read inside the signal, while the dialog still exists; WA_DeleteOnClose may have
  // removed it by the time the coroutine resumes.
  QObject::connect(dialog, &QDialog::finished, slot.get(), [slot, dialog](int) {
    slot->complete(NavResult{false, QVariant(static_cast<int>(dialog->choice()))});
  });
  QObject::connect(dialog, &QObject::destroyed, slot.get(), [slot] { slot->complete(NavResult{true, std::nullopt}); });
  QPointer<QDialog> guard = dialog;
  // The dialog's parent is the window, not the context, so it could outlive a context destroyed on
  // its own. Deleting it emits destroyed, which releases the waiting caller.
  QObject::connect(context, &QObject::destroyed, dialog, [guard] {
    if (guard) guard->deleteLater();
  });
  dialog->open();
  auto waiting = awaitNavResult(slot);
  const NavResult r = co_await waiting;
  if (r.cancelled || !r.value) co_return pdf::DocChoice::Dismissed;
  co_return static_cast<pdf::DocChoice>(r.value->toInt());
}

}  // namespace qirvane
