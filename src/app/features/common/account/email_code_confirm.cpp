#include "features/common/account/email_code_confirm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/nav_stack.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/errors.h"
#include "features/common/account/control_seams.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/turning_spinner.h"

namespace qirvane {

using controls::fontPx;

namespace {

QColor dangerColor() { return sky().brightness == Brightness::dark ? QColor(0xFFFF838B) : QColor(0xFFDC2626); }

// The refusal code of a failed call: its own for an AppError, "network" for anything else.
QString codeOf(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const AppError& err) {
    return err.code().isEmpty() ? QStringLiteral("network") : err.code();
  } catch (...) {
    return QStringLiteral("network");
  }
}

// The filled confirm button in the danger colour; a small white ring while busy.
class DangerButton : public QPushButton {
 public:
  explicit DangerButton(QWidget* parent) : QPushButton(parent) { setMinimumHeight(40); }
  bool busy = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() || busy ? dangerColor() : sky().line);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    if (busy) {
      paintTurningArc(p, this, QRectF(r.center().x() - 8, r.center().y() - 8, 16, 16), 2, Qt::white);  // turns while it runs
      return;
    }
    p.setPen(Qt::white);
    p.setFont(fontPx(14, 700));
    p.drawText(r, Qt::AlignCenter, text());
  }
  QSize sizeHint() const override {
    return QSize(int(controls::textWidth(text(), fontPx(14, 700))) + 40, 40);
  }
};

// A blocking spinner shown while the first code is requested.
class CodeSpinner : public QDialog {
 public:
  explicit CodeSpinner(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("emailCodeSpinner"));
    setModal(true);
    setFixedSize(72, 72);
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, [this] {
      angle_ = (angle_ + 24) % 360;
      update();
    });
    timer_.start();
  }
  void reject() override {}
  // Goes once the request has ended. Not through close(): a dialog's close asks
  // reject(), which this one refuses, so it would stay up and block the window.
  void finish() { done(QDialog::Accepted); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(sky().card);
    p.drawRoundedRect(rect(), 14, 14);
    p.setPen(QPen(sky().primary, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(20, 20, 32, 32), -angle_ * 16, 270 * 16);
  }

 private:
  QTimer timer_;
  int angle_ = 0;
};

QCoro::Task<> runAction(QPointer<EmailCodeDialog> dialog, std::function<QCoro::Task<>(QString)> action, QString code) {
  std::optional<QString> error;
  try {
    auto running = action(code);
    co_await running;
  } catch (...) {
    error = codeOf(std::current_exception());
  }
  if (dialog) dialog->actionEnded(error);
}

QCoro::Task<> runResend(QPointer<EmailCodeDialog> dialog, std::function<QCoro::Task<>(QString)> send, QString purpose) {
  std::optional<QString> error;
  try {
    auto running = send(purpose);
    co_await running;
  } catch (const AppError& e) {
    error = e.code().isEmpty() ? QStringLiteral("network") : e.code();
  } catch (...) {
    // Not a refusal of the service: it passes on once sending is cleared.
    if (dialog) dialog->resendEnded(QString());
    throw;
  }
  if (dialog) dialog->resendEnded(error);
}

// An envelope drawn in the accent colour, beside the dialog's title.
QPixmap mailIcon(const QColor& c) {
  QPixmap pm(22, 22);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(c, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawRoundedRect(QRectF(2, 5, 18, 13), 2, 2);
  p.drawPolyline(QPolygonF{QPointF(3, 6.5), QPointF(11, 12.5), QPointF(19, 6.5)});
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawEllipse(QPointF(18.5, 5.5), 3, 3);
  return pm;
}

}  // namespace

QString emailCodeMessage(const QString& code) {
  static const QHash<QString, QString> texts{
      {QStringLiteral("wrong_code"), QStringLiteral("That code is wrong. Please check and try again.")},
      {QStringLiteral("expired"), QStringLiteral("That code has expired. Tap Resend for a new one.")},
      {QStringLiteral("no_code"), QStringLiteral("No code found. Tap Resend for a new one.")},
      {QStringLiteral("too_many_attempts"), QStringLiteral("Too many wrong tries. Tap Resend for a new code.")},
      {QStringLiteral("too_many_codes"), QStringLiteral("Too many codes sent. Please wait a few minutes.")},
      {QStringLiteral("not_owner"), QStringLiteral("Only the business owner can do this.")},
      {QStringLiteral("unauthorized"), QStringLiteral("Please sign in again, then retry.")},
      {QStringLiteral("network"), QStringLiteral("Network problem. Check your internet and try again.")},
      {QStringLiteral("unavailable"), QStringLiteral("This can't be confirmed on this device right now. Please try again later.")},
      // A server set up without a mail sender: trying again cannot help.
      {QStringLiteral("mail_unavailable"),
       QStringLiteral("This setup cannot send email, so the code cannot reach you and this cannot be confirmed here. Nothing was changed.")},
  };
  return texts.value(code, QStringLiteral("Something went wrong. Please try again."));
}

EmailCodeDialog::EmailCodeDialog(QWidget* parent, QString title, QString message, QString confirmLabel,
                                 QString purpose, ProviderContainer& container,
                                 std::function<QCoro::Task<>(QString)> action)
    : QDialog(parent), purpose_(std::move(purpose)), container_(&container), action_(std::move(action)),
      confirmLabel_(std::move(confirmLabel)) {
  setObjectName(QStringLiteral("emailCodeDialog"));
  setModal(true);
  setWindowTitle(title);
  setMinimumWidth(360);
  const SkyTokens& t = sky();
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(24, 22, 24, 18);
  col->setSpacing(12);
  auto* head = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(mailIcon(QColor(0xFF0369A1)));
  head->addWidget(icon);
  auto* titleLabel = new QLabel(title, this);
  titleLabel->setObjectName(QStringLiteral("emailCodeTitle"));
  titleLabel->setFont(fontPx(18, 700));
  head->addWidget(titleLabel, 1);
  col->addLayout(head);
  auto* body = new QLabel(message, this);
  body->setObjectName(QStringLiteral("emailCodeMessage"));
  body->setWordWrap(true);
  body->setFont(fontPx(13));
  col->addWidget(body);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("emailCodeField"));
  field_->setPlaceholderText(QStringLiteral("\u2022\u2022\u2022\u2022\u2022\u2022"));
  field_->setAlignment(Qt::AlignCenter);
  field_->setInputMethodHints(Qt::ImhDigitsOnly);
  QFont ff = fontPx(24, 700);
  ff.setLetterSpacing(QFont::AbsoluteSpacing, 8);
  field_->setFont(ff);
  col->addWidget(field_);
  messageLabel_ = new QLabel(this);
  messageLabel_->setObjectName(QStringLiteral("emailCodeError"));
  messageLabel_->setWordWrap(true);
  messageLabel_->setFont(fontPx(12));
  QPalette mp = messageLabel_->palette();
  mp.setColor(QPalette::WindowText, dangerColor());
  messageLabel_->setPalette(mp);
  messageLabel_->hide();
  col->addWidget(messageLabel_);
  resendButton_ = new QPushButton(this);
  resendButton_->setObjectName(QStringLiteral("emailCodeResend"));
  resendButton_->setProperty("qirvaneButton", QStringLiteral("text"));
  resendButton_->setAutoDefault(false);
  col->addWidget(resendButton_, 0, Qt::AlignLeft);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancelButton_->setObjectName(QStringLiteral("emailCodeCancel"));
  cancelButton_->setProperty("qirvaneButton", QStringLiteral("text"));
  cancelButton_->setAutoDefault(false);
  confirmButton_ = new DangerButton(this);
  confirmButton_->setObjectName(QStringLiteral("emailCodeConfirm"));
  confirmButton_->setAutoDefault(false);
  row->addWidget(cancelButton_);
  row->addWidget(confirmButton_);
  col->addLayout(row);
  Q_UNUSED(t);

  // Digits only, at most 6; a pasted text keeps its digits.
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
    QString digits;
    for (QChar c : text)
      if (c >= u'0' && c <= u'9' && digits.size() < 6) digits += c;
    if (digits != text) {
      field_->setText(digits);
      return;
    }
    if (!messageLabel_->isHidden()) setMessage(QString());
  });
  connect(field_, &QLineEdit::returnPressed, this, &EmailCodeDialog::confirm);
  connect(cancelButton_, &QPushButton::clicked, this, [this] {
    if (!busy_) done(QDialog::Rejected);
  });
  connect(confirmButton_, &QPushButton::clicked, this, &EmailCodeDialog::confirm);
  connect(resendButton_, &QPushButton::clicked, this, &EmailCodeDialog::resend);
  render();
  field_->setFocus();
}

QString EmailCodeDialog::messageLine() const { return messageLabel_->isHidden() ? QString() : messageLabel_->text(); }

void EmailCodeDialog::setMessage(const QString& text) {
  messageLabel_->setText(text);
  messageLabel_->setVisible(!text.isEmpty());
}

void EmailCodeDialog::render() {
  field_->setEnabled(!busy_);
  cancelButton_->setEnabled(!busy_);
  confirmButton_->setEnabled(!busy_);
  confirmButton_->setText(confirmLabel_);
  static_cast<DangerButton*>(confirmButton_)->busy = busy_;
  confirmButton_->update();
  resendButton_->setEnabled(!busy_ && !sending_);
  const Strings& s = currentStrings();
  resendButton_->setText(sending_ ? keyedText(s, "emailCodeSending", "Sending\u2026") : s[Txt::resendCode]);
}

void EmailCodeDialog::reject() {
  // Escape counts as Cancel, and like it does nothing while the action runs.
  if (!busy_) QDialog::reject();
}

void EmailCodeDialog::confirm() {
  if (busy_) return;
  const QString code = field_->text().trimmed();
  if (code.size() != 6) {
    setMessage(keyedText(currentStrings(), "emailCodeSixDigits", "Enter the 6-digit code."));
    return;
  }
  busy_ = true;
  setMessage(QString());
  render();
  spawn(runAction(QPointer<EmailCodeDialog>(this), action_, code), this, QStringLiteral("email code action"));
}

void EmailCodeDialog::actionEnded(std::optional<QString> errorCode) {
  if (!errorCode) {
    done(QDialog::Accepted);
    return;
  }
  busy_ = false;
  setMessage(emailCodeMessage(*errorCode));
  render();
}

void EmailCodeDialog::resend() {
  if (busy_ || sending_) return;
  const EmailCodeSeam seam = container_->read(emailCodeSeamProvider);
  sending_ = true;
  render();
  spawn(runResend(QPointer<EmailCodeDialog>(this), [seam](QString purpose) { return seam.send(purpose); }, purpose_), this,
        QStringLiteral("resend email code"));
}

void EmailCodeDialog::resendEnded(std::optional<QString> errorCode) {
  sending_ = false;
  if (!errorCode) setMessage(keyedText(currentStrings(), "emailCodeNewSent", "New code sent."));
  else if (!errorCode->isEmpty()) setMessage(emailCodeMessage(*errorCode));
  render();
}

QCoro::Task<bool> confirmWithEmailOtp(QWidget* context, ProviderContainer& container,
                                      std::function<QCoro::Task<>(QString code)> action, QString confirmLabel,
                                      QString message, QString purpose, QString title) {
  QPointer<QWidget> ctx(context);
  if (!ctx) co_return false;
  const EmailCodeSeam seam = container.read(emailCodeSeamProvider);
  // The first code, behind a blocking spinner.
  std::optional<QString> sendError;
  {
    QPointer<CodeSpinner> spinner = new CodeSpinner(ctx->window());
    spinner->setAttribute(Qt::WA_DeleteOnClose);
    spinner->show();
    try {
      auto sending = seam.send(purpose);
      co_await sending;
    } catch (...) {
      sendError = codeOf(std::current_exception());
    }
    if (spinner) spinner->finish();
  }
  if (sendError) {
    if (ctx) showSnack(ctx, emailCodeMessage(*sendError), {.error = true});
    co_return false;
  }
  if (!ctx) co_return false;
  auto slot = std::make_shared<NavResultSlot>();
  auto* dialog = new EmailCodeDialog(ctx->window(), title, message, confirmLabel, purpose, container, std::move(action));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::finished, slot.get(),
                   [slot](int code) { slot->complete(NavResult{false, QVariant(code == QDialog::Accepted)}); });
  QObject::connect(dialog, &QObject::destroyed, slot.get(), [slot] { slot->complete(NavResult{true, std::nullopt}); });
  QPointer<QDialog> guard = dialog;
  QObject::connect(ctx, &QObject::destroyed, dialog, [guard] {
    if (guard) guard->deleteLater();
  });
  dialog->show();
  auto waiting = awaitNavResult(slot);
  const NavResult r = co_await waiting;
  co_return !r.cancelled && r.value && r.value->toBool();
}

}  // namespace qirvane
