#include "features/common/kit/snack_bar.h"
#include "features/common/kit/confirm_choice.h"
#include "features/common/kit/confirm_danger.h"

#include <QDialog>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/nav_stack.h"
#include "core/responsive/window_class.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/language_follow.h"

namespace qirvane {

using controls::fontPx;
using controls::withAlpha;

namespace {
// The message's lines, as a multiple of its size.
constexpr qreal kSnackMessageLineHeight = 1.3;
}  // namespace

SnackBarStyle& SnackBar::style() {
  static SnackBarStyle s;
  return s;
}

SnackBar::SnackBar(const QString& message, SnackOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  setObjectName(QStringLiteral("snackBar"));
  const SnackBarStyle& st = style();
  auto* lift = new QGraphicsDropShadowEffect(this);
  lift->setOffset(0, st.elevation / 2.0);
  lift->setBlurRadius(st.elevation * 2);
  lift->setColor(QColor(0, 0, 0, 90));
  setGraphicsEffect(lift);
  AutoTextContent look = controls::labelContent(message, fontPx(st.messageSize, st.messageWeight), Qt::white, st.messageLines);
  look.style.lineHeight = kSnackMessageLineHeight;
  text_ = new AutoText(look, this);
  text_->setObjectName(QStringLiteral("snackMessage"));
  if (options_.actionLabel && options_.onAction) {
    action_ = new QPushButton(*options_.actionLabel, this);
    action_->setObjectName(QStringLiteral("snackAction"));
    action_->setCursor(Qt::PointingHandCursor);
    action_->setFlat(true);
    QFont f = fontPx(st.messageSize, st.actionWeight);
    action_->setFont(f);
    action_->setProperty("qirvaneOwnFont", true);  // the heavy label, not the plain button text
    const QColor ok = st.okColor;
    action_->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:transparent;border:none;padding:4px %2px;}")
                               .arg(ok.name())
                               .arg(st.actionPaddingH));
    connect(action_, &QPushButton::clicked, this, [this] {
      auto cb = options_.onAction;
      emit actionTapped();
      if (cb) cb();
    });
  }
}

QString SnackBar::message() const { return text_->text(); }

int SnackBar::layoutFor(int width) {
  const SnackBarStyle& st = style();
  int x = st.paddingH + st.badgeSize + st.badgeGap;
  int right = width - st.paddingH;
  int actionW = 0;
  if (action_) {
    actionW = action_->sizeHint().width();
    right -= actionW + st.actionGap;
  }
  const int textW = std::max(10, right - x);
  const int textH = text_->heightForWidth(textW);
  const int inner = std::max({st.badgeSize, textH, action_ ? action_->sizeHint().height() : 0});
  const int h = inner + 2 * st.paddingV;
  text_->setGeometry(x, (h - textH) / 2, textW, textH);
  if (action_) {
    const int ah = action_->sizeHint().height();
    action_->setGeometry(width - st.paddingH - actionW, (h - ah) / 2, actionW, ah);
  }
  return h;
}

void SnackBar::paintEvent(QPaintEvent*) {
  const SnackBarStyle& st = style();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool dark = ThemeController::instance().theme().brightness == Brightness::dark;
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(withAlpha(Qt::white, st.borderOpacity), 1));
  p.setBrush(dark ? st.backgroundDark : st.backgroundLight);
  p.drawRoundedRect(r, st.radius, st.radius);
  const QColor tone = options_.error ? st.errorColor : st.okColor;
  const QRectF badge(st.paddingH, (height() - st.badgeSize) / 2.0, st.badgeSize, st.badgeSize);
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(tone, st.badgeOpacity));
  p.drawEllipse(badge);
  IconRegistry::paint(&p, badge, options_.error ? QStringLiteral("round/priority_high") : QStringLiteral("round/check"),
                      st.iconSize, tone);
}

SnackBarHost::SnackBarHost(QWidget* window) : QObject(window), window_(window) {
  setObjectName(QStringLiteral("snackBarHost"));
  window->installEventFilter(this);
}

SnackBarHost* SnackBarHost::of(QWidget* context) {
  QWidget* window = context->window();
  if (auto* h = window->findChild<SnackBarHost*>(QStringLiteral("snackBarHost"), Qt::FindDirectChildrenOnly)) return h;
  return new SnackBarHost(window);
}

void SnackBarHost::hideCurrent() {
  if (timer_) TimerSource::current().cancel(timer_);
  timer_ = 0;
  if (current_) {
    current_->hide();
    current_->deleteLater();
  }
  current_ = nullptr;
}

void SnackBarHost::show(SnackBar* snack) {
  hideCurrent();
  snack->setParent(window_);
  current_ = snack;
  QPointer<SnackBar> guard = snack;
  connect(snack, &SnackBar::actionTapped, this, [this, guard] {
    if (guard == current_) hideCurrent();
  });
  place();
  snack->show();
  snack->raise();
  if (snack->isPersistent()) return;
  timer_ = TimerSource::current().start(SnackBar::style().showMs, snack, [this, guard] {
    timer_ = 0;
    if (guard && guard == current_) hideCurrent();
  });
}

void SnackBarHost::place() {
  if (!current_) return;
  const SnackBarStyle& st = SnackBar::style();
  const QRect area = window_->rect();
  int width, x, bottom;
  if (isWide(window_)) {
    width = std::min(st.wideWidth, area.width());
    x = (area.width() - width) / 2;
    bottom = st.wideBottom;
  } else {
    width = area.width() - 2 * st.compactMargin;
    x = st.compactMargin;
    bottom = st.compactMargin;
  }
  const int h = current_->layoutFor(width);
  QRect r(x, area.height() - bottom - h, width, h);
  // The control that was used (the one holding the focus: the button pressed, the
  // field typed in) stays in sight: the snack goes above it, or to the top.
  // A large focus holder (a list, a scroll area) is not a control to keep in sight.
  QWidget* cause = window_->focusWidget();
  if (cause && cause != current_ && cause->isVisible() && !current_->isAncestorOf(cause) && cause->height() <= 3 * h) {
    const QRect at(cause->mapTo(window_, QPoint(0, 0)), cause->size());
    if (at.intersects(r)) {
      r.moveBottom(at.top() - bottom);
      if (r.top() < bottom) r.moveTop(bottom);
    }
  }
  current_->setGeometry(r);
}

bool SnackBarHost::eventFilter(QObject* o, QEvent* e) {
  if (o == window_ && e->type() == QEvent::Resize) place();
  return false;
}

void showSnack(QWidget* context, const QString& message, SnackOptions options) {
  if (!context) return;
  SnackBarHost* host = SnackBarHost::of(context);
  host->show(new SnackBar(message, std::move(options), context->window()));
}

void showRefusal(QWidget* context, const WriteResult& refused) {
  const Strings& s = currentStrings();
  const QString code = refused.refusal();
  showSnack(context, code == QLatin1String("not_found") ? s[Txt::deletedFindInTrash] : s[Txt::somethingWentWrong],
            SnackOptions{std::nullopt, true, {}});
}

namespace confirm_detail {

enum class ConfirmTone { plain, danger };

// Whether a confirm button's words name an act that throws something away: deleting,
// removing, moving to the trash, discarding, resetting, writing money off. Such a
// question answers Enter with its refusing button, whatever the confirm button looks
// like. The words are known in every language: each text of the table whose English
// says so, and the write-offs named apart, are taken in all three languages.
bool confirmThrowsAway(const QString& label) {
  const QString l = label.trimmed();
  if (l.isEmpty()) return false;
  static const QRegularExpression named(QStringLiteral("^(delete|remove|discard|reset|write off|move to trash|clear all)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
  static const QSet<QString> words = [] {
    QSet<QString> out;
    const Strings& en = stringsFor(AppLanguage::en);
    const auto takeAll = [&out](const std::function<QString(const Strings&)>& text) {
      for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
        const QString w = text(stringsFor(lang)).trimmed().toLower();
        if (!w.isEmpty()) out.insert(w);
      }
    };
    for (int i = 0; i < en.textCount(); ++i)
      if (named.match(en.textAt(i)).hasMatch() && !en.textAt(i).endsWith(QLatin1Char('?')))
        takeAll([i](const Strings& s) { return s.textAt(i); });
    const auto keyedAll = [&](const Strings::TextMap& (Strings::*map)() const) {
      for (auto it = (en.*map)().constBegin(); it != (en.*map)().constEnd(); ++it)
        if (named.match(it.value()).hasMatch() && !it.value().endsWith(QLatin1Char('?')))
          takeAll([map, key = it.key()](const Strings& s) { return textOr((s.*map)(), key, QString()); });
    };
    keyedAll(&Strings::extraTexts);
    keyedAll(&Strings::customerSettingsTexts);
    for (const char* writeOff : {"loanMarkDead", "khCloseDead"})
      takeAll([writeOff](const Strings& s) { return textOr(s.extraTexts(), QString::fromLatin1(writeOff), QString()); });
    takeAll([](const Strings& s) { return s[Txt::discard]; });
    return out;
  }();
  return words.contains(l.toLower()) || named.match(l).hasMatch();
}

class ConfirmDialog : public QDialog {
 public:
  ConfirmDialog(QWidget* parent, const QString& message, const QString& title, const QString& confirm, const QString& no,
                ConfirmTone tone, const QString& icon = {}, ConfirmButtonLook look = ConfirmButtonLook::filled)
      : QDialog(parent) {
    const ConfirmDialogStyle st;
    setObjectName(QStringLiteral("confirmDialog"));
    // A pop-up holds all input while it is open and closes on a click beside it,
    // which, like the refusing button, answers false. The click that closes it does
    // not reach what lies beneath.
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_NoMouseReplay);
    setWindowTitle(title);
    const SkyTokens& t = sky();
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(st.padding, st.padding, st.padding, st.padding);
    col->setSpacing(st.gap);
    auto* titleText = new AutoText(controls::labelContent(title, fontPx(st.titleSize, st.titleWeight), t.ink, 0), this);
    titleText->setObjectName(QStringLiteral("confirmTitle"));
    auto* body = new AutoText(controls::labelContent(message, fontPx(st.messageSize), t.muted, 0), this);
    body->setObjectName(QStringLiteral("confirmMessage"));
    if (tone == ConfirmTone::danger) {
      auto* head = new QHBoxLayout;
      head->setSpacing(10);
      auto* sign = new QLabel(this);
      sign->setObjectName(QStringLiteral("confirmWarning"));
      sign->setPixmap(IconRegistry::pixmap(QStringLiteral("round/warning_amber"), 26, t.bad, devicePixelRatioF()));
      head->addWidget(sign, 0, Qt::AlignTop);
      head->addWidget(titleText, 1);
      col->addLayout(head);
    } else if (!icon.isEmpty()) {
      // A question about one kind of thing carries its icon in the accent colour.
      auto* head = new QHBoxLayout;
      head->setSpacing(10);
      auto* sign = new QLabel(this);
      sign->setObjectName(QStringLiteral("confirmIcon"));
      sign->setProperty("iconName", icon);
      sign->setPixmap(IconRegistry::pixmap(icon, 26, t.accent, devicePixelRatioF()));
      head->addWidget(sign, 0, Qt::AlignTop);
      head->addWidget(titleText, 1);
      col->addLayout(head);
    } else {
      col->addWidget(titleText);
    }
    col->addWidget(body);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* noButton = new QPushButton(no, this);
    noButton->setObjectName(QStringLiteral("confirmNo"));
    noButton->setProperty("qirvaneButton", QStringLiteral("text"));
    // Enter presses the focused button, as Space does.
    noButton->setAutoDefault(true);
    auto* yes = new QPushButton(confirm, this);
    yes->setObjectName(QStringLiteral("confirmYes"));
    const bool errorLook = tone == ConfirmTone::danger || look == ConfirmButtonLook::error;
    yes->setProperty("qirvaneButton", errorLook ? QStringLiteral("danger") : QStringLiteral("filled"));
    yes->setAutoDefault(true);
    row->addWidget(noButton);
    row->addWidget(yes);
    col->addLayout(row);
    // Enter answers with the dialog's main button, which holds the keys as it opens:
    // the filled confirm button, unless the confirm deletes, discards or destroys
    // (its words say so, or it is the red button), where the refusing button is the
    // safe main one. Escape dismisses.
    QPushButton* main = errorLook || confirmThrowsAway(confirm) ? noButton : yes;
    main->setDefault(true);
    main->setFocus(Qt::OtherFocusReason);
    // The words came read in the language of the moment; they follow a change while it asks.
    for (QWidget* words : {static_cast<QWidget*>(titleText), static_cast<QWidget*>(body),
                           static_cast<QWidget*>(noButton), static_cast<QWidget*>(yes)})
      kit::followShownText(words);
    setMinimumWidth(st.width);
    connect(noButton, &QPushButton::clicked, this, [this] { done(kRefused); });
    connect(yes, &QPushButton::clicked, this, &QDialog::accept);
  }

  // As wide as the question needs between the style's width and a reading width, never
  // wider than the window that asks; as tall as the wrapped texts at that width;
  // centred over that window.
  void place() {
    const ConfirmDialogStyle st;
    int w = std::clamp(sizeHint().width(), st.width, kReadingWidth);
    if (QWidget* owner = parentWidget()) w = std::min(w, std::max(st.width, owner->width() - 2 * kSideGap));
    const int h = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w) : sizeHint().height();
    resize(w, h);
    if (QWidget* owner = parentWidget()) {
      const QRect area(owner->mapToGlobal(QPoint(0, 0)), owner->size());
      move(area.center() - rect().center());
    }
  }

 protected:
  static constexpr int kReadingWidth = 480;

 public:
  // The refusing button's answer, apart from Escape and a click beside the dialog.
  static constexpr int kRefused = 2;

 protected:
  static constexpr int kSideGap = 16;

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), sky().card);
    p.setPen(QPen(sky().line, 1));
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }
};

}  // namespace confirm_detail

namespace confirm_detail {

// The dialog's answer: Accepted, kRefused, Rejected (Escape, a click beside it), or
// none when the dialog or its opener went away.
QCoro::Task<std::optional<int>> askCode(QWidget* context, QString message, QString title, QString confirmLabel,
                                        std::optional<QString> no, ConfirmTone tone, QString icon = {},
                                        ConfirmButtonLook look = ConfirmButtonLook::filled) {
  auto slot = std::make_shared<NavResultSlot>();
  if (!context) co_return std::nullopt;
  const QString noText = no ? *no : currentStrings()[Txt::cancel];
  auto* dialog = new confirm_detail::ConfirmDialog(context->window(), message, title, confirmLabel, noText, tone, icon, look);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::finished, slot.get(),
                   [slot](int code) { slot->complete(NavResult{false, QVariant(code)}); });
  QObject::connect(dialog, &QObject::destroyed, slot.get(), [slot] { slot->complete(NavResult{true, std::nullopt}); });
  // The dialog belongs to its opener: when the opener goes, so does the question.
  QPointer<QDialog> guard = dialog;
  QObject::connect(context, &QObject::destroyed, dialog, [guard] {
    if (guard) guard->deleteLater();
  });
  dialog->place();
  dialog->show();
  auto waiting = awaitNavResult(slot);
  const NavResult r = co_await waiting;
  if (r.cancelled || !r.value) co_return std::nullopt;
  co_return r.value->toInt();
}

QCoro::Task<bool> ask(QWidget* context, QString message, QString title, QString confirmLabel, std::optional<QString> no,
                      ConfirmTone tone, QString icon = {}, ConfirmButtonLook look = ConfirmButtonLook::filled) {
  auto asking = askCode(context, std::move(message), std::move(title), std::move(confirmLabel), std::move(no), tone,
                        std::move(icon), look);
  const std::optional<int> code = co_await asking;
  co_return code == int(QDialog::Accepted);
}

}  // namespace confirm_detail

QCoro::Task<bool> confirmDialog(QWidget* context, QString message, QString title, QString confirmLabel,
                                std::optional<QString> no, ConfirmButtonLook look) {
  return confirm_detail::ask(context, std::move(message), std::move(title), std::move(confirmLabel), std::move(no),
                             confirm_detail::ConfirmTone::plain, {}, look);
}

QCoro::Task<std::optional<bool>> confirmChoice(QWidget* context, QString message, QString title, QString confirmLabel,
                                               QString no) {
  auto asking = confirm_detail::askCode(context, std::move(message), std::move(title), std::move(confirmLabel),
                                        std::move(no), confirm_detail::ConfirmTone::plain);
  const std::optional<int> code = co_await asking;
  if (code == int(QDialog::Accepted)) co_return true;
  if (code == confirm_detail::ConfirmDialog::kRefused) co_return false;
  co_return std::nullopt;
}

QCoro::Task<bool> confirmIconDialog(QWidget* context, QString icon, QString message, QString title, QString confirmLabel,
                                    QString no) {
  return confirm_detail::ask(context, std::move(message), std::move(title), std::move(confirmLabel), std::move(no),
                             confirm_detail::ConfirmTone::plain, std::move(icon));
}

QCoro::Task<bool> confirmDangerDialog(QWidget* context, QString message, QString title, QString confirmLabel,
                                      std::optional<QString> no) {
  return confirm_detail::ask(context, std::move(message), std::move(title), std::move(confirmLabel), std::move(no),
                             confirm_detail::ConfirmTone::danger);
}

}  // namespace qirvane
