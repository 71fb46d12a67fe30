#include "entry/access_end_notice.h"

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

// Modal, one "OK"; a click beside it does not close it.
class AccessEndDialog : public QDialog {
 public:
  AccessEndDialog(QWidget* parent, const AccessEnd& end) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("accessEndNotice"));
    setModal(true);
    const Strings& s = currentStrings();
    const SkyTokens& t = sky();
    const ConfirmDialogStyle st;
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(st.padding, st.padding, st.padding, st.padding);
    col->setSpacing(st.gap);
    auto* body = new AutoText(controls::labelContent(accessEndText(end), fontPx(st.messageSize), t.ink, 0), this);
    body->setObjectName(QStringLiteral("accessEndMessage"));
    col->addWidget(body);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* ok = new QPushButton(s[Txt::ok], this);
    ok->setObjectName(QStringLiteral("accessEndOk"));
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
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }
};

}  // namespace

QCoro::Task<> showAccessEndNotice(QPointer<QWidget> context, AccessEnd end) {
  if (!context) co_return;
  auto slot = std::make_shared<NavResultSlot>();
  auto* notice = new AccessEndDialog(context->window(), end);
  notice->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(notice, &QDialog::finished, slot.get(), [slot](int) { slot->complete(NavResult{}); });
  QObject::connect(notice, &QObject::destroyed, slot.get(), [slot] { slot->complete(NavResult{true, std::nullopt}); });
  QPointer<QDialog> held(notice);
  QObject::connect(context, &QObject::destroyed, notice, [held] {
    if (held) held->deleteLater();
  });
  notice->adjustSize();
  const QRect area(context->window()->mapToGlobal(QPoint(0, 0)), context->window()->size());
  notice->move(area.center() - notice->rect().center());
  notice->show();
  auto waiting = awaitNavResult(slot);
  co_await waiting;
}

}  // namespace qirvane
