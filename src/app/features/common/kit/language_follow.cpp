/*
 * Keeps a widget's words in step with the window's language. One event filter, a child object of
 * the watched widget, runs a stored callback when that widget receives a LanguageChange event; the
 * public functions differ mainly in the callback they hand it. Callbacks that know their table
 * entry look it up again, while those that see only finished words go through tableTextIn, which
 * finds them in the old language's table and takes the new reading. currentStrings() must already
 * speak the new language when the event arrives.
 */
#include "features/common/kit/language_follow.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <memory>
#include <optional>
#include <utility>

#include "core/l10n/language_notifier.h"
#include "core/text/auto_text.h"

namespace qirvane::kit {
namespace {

// Lives as the widget's child, so it goes with it; several may watch one widget.
class LanguageFollower : public QObject {
 public:
  LanguageFollower(QWidget* widget, std::function<void()> apply) : QObject(widget), apply_(std::move(apply)) {
    widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == parent() && e->type() == QEvent::LanguageChange && apply_) apply_();
    // The event goes on to the widget and to its other followers.
    return false;
  }

 private:
  std::function<void()> apply_;
};

}  // namespace

void followLanguage(QWidget* widget, std::function<void()> apply) {
  if (!widget || !apply) return;
  // Has to run before the move below, after which apply can no longer be called.
  apply();
  new LanguageFollower(widget, std::move(apply));
}

void setTextFollowing(QWidget* widget, Txt text) {
  followLanguage(widget, [widget, text] {
    const QString& t = currentStrings()[text];
    if (auto* l = qobject_cast<QLabel*>(widget)) l->setText(t);
    else if (auto* a = qobject_cast<AutoText*>(widget)) a->setText(t);
    else if (auto* b = qobject_cast<QAbstractButton*>(widget)) b->setText(t);
    else if (auto* e = qobject_cast<QLineEdit*>(widget)) e->setText(t);
  });
}

void setPlaceholderFollowing(QWidget* widget, Txt text) {
  followLanguage(widget, [widget, text] {
    const QString& t = currentStrings()[text];
    if (auto* e = qobject_cast<QLineEdit*>(widget)) e->setPlaceholderText(t);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(widget)) p->setPlaceholderText(t);
    else if (auto* x = qobject_cast<QTextEdit*>(widget)) x->setPlaceholderText(t);
  });
}

void setToolTipFollowing(QWidget* widget, Txt text) {
  followLanguage(widget, [widget, text] { widget->setToolTip(currentStrings()[text]); });
}

// The search goes on after the first hit to catch words with two readings. If "Open" stands at two
// indexes and both read "Offen" in the new language, "Offen" comes back; if one reads "Öffnen"
// instead, "Open" is returned unchanged.
QString tableTextIn(const QString& shown, AppLanguage from, AppLanguage to) {
  if (from == to || shown.isEmpty()) return shown;
  const Strings& was = stringsFor(from);
  const Strings& now = stringsFor(to);
  std::optional<QString> found;
  // False when the text is two texts alike in one language only.
  const auto take = [&found](const QString& next) {
    if (found && *found != next) return false;
    found = next;
    return true;
  };
  for (int i = 0; i < was.textCount(); ++i)
    if (was.textAt(i) == shown && !take(now.textAt(i))) return shown;
  if (found) return *found;
  // Not a field: one of the keyed texts (activity kinds, the extra texts, the customer
  // settings' texts).
  const std::pair<const Strings::TextMap*, const Strings::TextMap*> maps[] = {
      {&was.activityKindLabels(), &now.activityKindLabels()},
      {&was.extraTexts(), &now.extraTexts()},
      {&was.customerSettingsTexts(), &now.customerSettingsTexts()}};
  // A key absent from the new language offers the old text as its reading, so it can also clash
  // with another key's translation and leave the text as it was.
  for (const auto& [wasMap, nowMap] : maps)
    for (auto it = wasMap->cbegin(); it != wasMap->cend(); ++it)
      if (it.value() == shown && !take(nowMap->value(it.key(), shown))) return shown;
  return found.value_or(shown);
}

void followShownText(QWidget* widget) {
  if (!widget) return;
  // Shared, because std::function may copy the lambda and each copy must see the same last shown
  // language. The first run, made at once by followLanguage, finds from equal to to and changes
  // nothing.
  auto shownIn = std::make_shared<AppLanguage>(currentStrings().language());
  followLanguage(widget, [widget, shownIn] {
    const AppLanguage to = currentStrings().language();
    const AppLanguage from = std::exchange(*shownIn, to);
    if (from == to) return;
    if (auto* l = qobject_cast<QLabel*>(widget)) l->setText(tableTextIn(l->text(), from, to));
    else if (auto* a = qobject_cast<AutoText*>(widget)) a->setText(tableTextIn(a->text(), from, to));
    else if (auto* b = qobject_cast<QAbstractButton*>(widget)) b->setText(tableTextIn(b->text(), from, to));
    else if (auto* e = qobject_cast<QLineEdit*>(widget)) e->setPlaceholderText(tableTextIn(e->placeholderText(), from, to));
    if (!widget->toolTip().isEmpty()) widget->setToolTip(tableTextIn(widget->toolTip(), from, to));
  });
}

void followHeldTexts(QWidget* widget, std::function<void(const ReadInNew& inNew)> reread) {
  if (!widget || !reread) return;
  auto shownIn = std::make_shared<AppLanguage>(currentStrings().language());
  // Bypasses followLanguage, since the held words are already in the current language and need no
  // first run.
  new LanguageFollower(widget, [widget, shownIn, reread = std::move(reread)] {
    const AppLanguage to = currentStrings().language();
    const AppLanguage from = std::exchange(*shownIn, to);
    if (from == to) return;
    reread([from, to](const QString& text) { return tableTextIn(text, from, to); });
    // The new words may need another size, so the layout is told as well as the painter.
    widget->updateGeometry();
    widget->update();
  });
}

}  // namespace qirvane::kit
