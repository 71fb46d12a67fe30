#pragma once
// What a standing widget shows a user, and which of it is still English when it should
// not be: shared by the tests that change the language under an open page or sheet.
#include <QAbstractButton>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTextEdit>

#include "core/l10n/strings.h"
#include "core/text/auto_text.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/filter_kit.h"
#include "support/painted_texts.h"

namespace qirvane::test {

// English texts of the table, its fields and its keyed texts, that read otherwise in
// `language` (and are not also one of that language's own texts), long enough to tell a
// stale widget from a shared word.
inline QSet<QString> englishOnlyTexts(AppLanguage language) {
  const Strings& en = Strings::english();
  const Strings& other = stringsFor(language);
  const auto maps = [](const Strings& s) {
    return std::vector<const Strings::TextMap*>{&s.activityKindLabels(), &s.extraTexts(), &s.customerSettingsTexts()};
  };
  QSet<QString> theirs;
  for (int i = 0; i < other.textCount(); ++i) theirs.insert(other.textAt(i));
  for (const Strings::TextMap* m : maps(other))
    for (const QString& t : *m) theirs.insert(t);
  QList<std::pair<QString, QString>> pairs;  // English, the other language
  for (int i = 0; i < en.textCount(); ++i) pairs.append({en.textAt(i), other.textAt(i)});
  const auto theirMaps = maps(other);
  const auto ourMaps = maps(en);
  for (std::size_t m = 0; m < ourMaps.size(); ++m)
    for (auto it = ourMaps[m]->cbegin(); it != ourMaps[m]->cend(); ++it)
      pairs.append({it.value(), theirMaps[m]->value(it.key(), it.value())});
  QSet<QString> out;
  for (const auto& [e, o] : pairs) {
    if (e.size() < 4 || e == o || theirs.contains(e)) continue;
    if (e.contains(u'%') || e.contains(u'{')) continue;  // filled in before it is shown
    bool letters = false;
    for (QChar c : e) letters = letters || c.isLetter();
    if (!letters) continue;
    out.insert(e);
    // A caption shows its text in capitals: those, too, read otherwise.
    if (e.toUpper() != o.toUpper() && !theirs.contains(e.toUpper())) out.insert(e.toUpper());
  }
  return out;
}

// English texts of the table that are filled in before they are shown ("{n} people")
// and read otherwise in `language`: a shown text matches one when it is the English
// with its blanks filled.
class EnglishFilledTexts {
 public:
  explicit EnglishFilledTexts(AppLanguage language) {
    const Strings& en = Strings::english();
    const Strings& other = stringsFor(language);
    const auto maps = [](const Strings& s) {
      return std::vector<const Strings::TextMap*>{&s.activityKindLabels(), &s.extraTexts(), &s.customerSettingsTexts()};
    };
    QList<std::pair<QString, QString>> pairs;
    for (int i = 0; i < en.textCount(); ++i) pairs.append({en.textAt(i), other.textAt(i)});
    const auto ours = maps(en);
    const auto theirs = maps(other);
    for (std::size_t m = 0; m < ours.size(); ++m)
      for (auto it = ours[m]->cbegin(); it != ours[m]->cend(); ++it)
        pairs.append({it.value(), theirs[m]->value(it.key(), it.value())});
    static const QRegularExpression blank(QStringLiteral("\\{[A-Za-z0-9_]+\\}"));
    for (const auto& [e, o] : pairs) {
      if (e == o || !e.contains(blank)) continue;
      // The words around the blanks: the longest tells where to look first.
      const QStringList parts = e.split(blank);
      QString longest;
      int letters = 0;
      for (const QString& p : parts) {
        for (QChar c : p) letters += c.isLetter() ? 1 : 0;
        if (p.trimmed().size() > longest.size()) longest = p.trimmed();
      }
      if (letters < 6 || longest.size() < 4) continue;
      QStringList escaped;
      for (const QString& p : parts) escaped << QRegularExpression::escape(p);
      templates_.append({longest, QRegularExpression(QStringLiteral("^") + escaped.join(QStringLiteral("(.+?)")) +
                                                     QStringLiteral("$"))});
    }
  }
  bool contains(const QString& shown) const {
    for (const auto& [cue, re] : templates_)
      if (shown.contains(cue) && re.match(shown).hasMatch()) return true;
    return false;
  }

 private:
  QList<std::pair<QString, QRegularExpression>> templates_;
};

// Where a widget stands under `page`: the class and object name of each parent.
inline QString pathIn(QWidget* page, QWidget* w) {
  QString path;
  for (QWidget* p = w; p && p != page; p = p->parentWidget())
    path.prepend(QStringLiteral("/") + QString::fromLatin1(p->metaObject()->className()) + QStringLiteral(":") +
                 p->objectName());
  return path;
}

// Every text the widget shows a user: visible labels, buttons, menu rows, fields' hints
// chips and tooltips, each with the widget that shows it when `where` is given.
inline QStringList allShownTexts(QWidget* page, QHash<QString, QString>* where = nullptr) {
  QStringList out;
  QList<QWidget*> all = page->findChildren<QWidget*>();
  all << page;
  for (QWidget* w : all) {
    if (w != page && !w->isVisibleTo(page)) continue;
    QStringList texts;
    if (auto* l = qobject_cast<QLabel*>(w)) texts << l->text();
    else if (auto* t = qobject_cast<AutoText*>(w)) texts << t->text();
    else if (auto* b = qobject_cast<QAbstractButton*>(w)) texts << b->text();
    else if (auto* e = qobject_cast<QLineEdit*>(w)) texts << e->placeholderText();
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) texts << p->placeholderText();
    else if (auto* x = qobject_cast<QTextEdit*>(w)) texts << x->placeholderText();
    else if (auto* c = qobject_cast<FilterChip*>(w)) texts << c->label();
    else if (auto* r = qobject_cast<ActionSheetRow*>(w)) texts << r->action().label << r->action().subtitle.value_or(QString());
    else if (qobject_cast<QMenu*>(w->parentWidget())) texts << w->accessibleName();  // a painted menu row
    if (!w->toolTip().isEmpty()) texts << w->toolTip();
    out << texts;
    if (!where) continue;
    const QString path = pathIn(page, w);
    for (const QString& t : texts) (*where)[t.trimmed()] = path;
  }
  return out;
}

// Every text the standing widgets paint themselves (list tiles, cards, charts, a dialog
// drawn by hand), each widget on its own, its children left out, through a recording
// paint device; with the widget that paints it when `where` is given.
inline QStringList paintedTexts(QWidget* page, QHash<QString, QString>* where = nullptr) {
  QStringList out;
  QList<QWidget*> all = page->findChildren<QWidget*>();
  all << page;
  for (QWidget* w : all) {
    if (w != page && !w->isVisibleTo(page)) continue;
    if (w->width() <= 0 || w->height() <= 0) continue;
    PaintedTexts device(w->size());
    w->render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
    const QStringList texts = device.texts();
    out << texts;
    if (!where) continue;
    const QString path = pathIn(page, w) + QStringLiteral(" (painted)");
    for (const QString& t : texts) (*where)[t.trimmed()] = path;
  }
  return out;
}

}  // namespace qirvane::test
