/*
 * Builds a frameless modal dialog with one button and lets a coroutine wait for its end. A shared
 * NavResultSlot links the two: the dialog's finished and destroyed signals both complete it, and
 * showOneButtonNotice waits on it. So the wait also ends when the context or its window is
 * destroyed while the notice is up.
 */
#include "entry/one_button_notice.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

#include "core/l10n/strings.h"
#include "core/nav/nav_stack.h"
#include "core/text/auto_text.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/snack_bar.h"

namespace qirvane {

using controls::fontPx;

namespace {

class OneButtonDialog : public QDialog {
 public:
  OneButtonDialog(QWidget* parent, const OneButtonNotice& n) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(n.name + QStringLiteral("Notice"));
    setModal(true);
    const Strings& s = currentStrings();
    const SkyTokens& t = sky();
    const ConfirmDialogStyle st;
    if (!n.title.isEmpty()) setWindowTitle(n.title);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(st.padding, st.padding, st.padding, st.padding);
    col->setSpacing(st.gap);
    if (!n.title.isEmpty()) {
      auto* title = new AutoText(controls::labelContent(n.title, fontPx(st.titleSize, st.titleWeight), t.ink, 0), this);
      title->setObjectName(n.name + QStringLiteral("Title"));
      col->addWidget(title);
    }
    auto* body = new AutoText(controls::labelContent(n.message, fontPx(st.messageSize), n.title.isEmpty() ? t.ink : t.muted, 0), this);
    body->setObjectName(n.name + QStringLiteral("Message"));
    col->addWidget(body);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* ok = new QPushButton(s[Txt::ok], this);
    ok->setObjectName(n.name + QStringLiteral("Ok"));
    ok->setProperty("qirvaneButton", QStringLiteral("filled"));
    ok->setDefault(true);
    row->addWidget(ok);
    col->addLayout(row);
    setMinimumWidth(st.width);
    setMaximumWidth(480);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), sky().card);
    p.setPen(QPen(sky().line, 1));
    // The half-pixel inset puts the 1 px pen on pixel centres: at a width of 400 the outline runs
    // from 0.5 to 399.5 and stays inside the widget.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }
};

}  // namespace

QCoro::Task<> showOneButtonNotice(QPointer<QWidget> context, OneButtonNotice n) {
  if (!context) co_return;
  auto slot = std::make_shared<NavResultSlot>();
  auto* notice = new OneButtonDialog(context->window(), n);
  notice->setAttribute(Qt::WA_DeleteOnClose);
  // finished comes for OK and for Esc alike. The lambdas hold the slot by shared pointer, so it
  // lives as long as a connection may still complete it.
  QObject::connect(notice, &QDialog::finished, slot.get(), [slot](int) { slot->complete(NavResult{}); });
  QObject::connect(notice, &QObject::destroyed, slot.get(), [slot] { slot->complete(NavResult{true, std::nullopt}); });
  QPointer<QDialog> held(notice);
  // The context can be an inner widget that goes while its window stays, and the dialog's parent
  // is the window, so this case needs its own deletion.
  QObject::connect(context, &QObject::destroyed, notice, [held] {
    if (held) held->deleteLater();
  });
  notice->adjustSize();
  // A top-level widget moves in screen coordinates, hence mapToGlobal. With the window at (100,
  // 50) sized 800x600 the centre is (499, 349); a 400x200 notice has its own centre at (199, 99)
  // and so lands at (300, 250). adjustSize must come first, or the centre is taken from a stale
  // size.
  const QRect area(context->window()->mapToGlobal(QPoint(0, 0)), context->window()->size());
  notice->move(area.center() - notice->rect().center());
  notice->show();
  auto waiting = awaitNavResult(slot);
  co_await waiting;
}

}  // namespace qirvane
