/*
 * Finds the newest edit that changed a money record's amount and shows it as a small note.
 * MoneyChangedNoteFor starts the lookup, which reads edit-log rows from new to old, takes an
 * amount out of each row's before and after JSON and stops at the first pair that differs. The
 * result comes back through a coroutine and becomes a MoneyChangedNote in the widget's layout. A
 * generation counter ties a result to the reload that asked for it. The widget keeps plain
 * pointers to the container and the strings, so both must outlive it.
 */
#include "features/common/money/money_changed_note.h"

#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "db/tables/edit_logs.h"
#include "features/common/kit/control_support.h"

namespace qirvane {

using controls::fontPx;

namespace {
const QString kHistoryIcon = QStringLiteral("outlined/history");
constexpr int kEditsLooked = 12;

// Takes JSON numbers only: 1250.7 gives 1250 and -12.9 gives -12, while the string "1250" gives
// nothing. The finite check comes before the cast, because casting an infinity or NaN to an
// integer is undefined.
std::optional<qint64> numberOf(const QJsonValue& v) {
  if (!v.isDouble()) return std::nullopt;
  const double d = v.toDouble();
  if (!std::isfinite(d)) return std::nullopt;
  return static_cast<qint64>(std::trunc(d));
}

// A child that paints the rounded soft panel behind the note's content.
class NoteBox : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // The half-pixel inset centres the 1-pixel outline on whole pixels. The icon is painted here
  // rather than being a child widget, so the text column has to leave room for it.
  void paintEvent(QPaintEvent*) override {
    const auto& st = MoneyChangedNote::style();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(sky().line, 1));
    p.setBrush(sky().fill);
    p.drawRoundedRect(r, st.radius, st.radius);
    IconRegistry::paint(&p, QRectF(st.padding, st.padding, st.iconSize, st.iconSize), kHistoryIcon, st.iconSize,
                        sky().primary);
  }
};
}  // namespace

std::optional<qint64> amountOfEditJson(const std::optional<QString>& json) {
  if (!json || json->trimmed().isEmpty()) return std::nullopt;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(json->toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  for (const QString& key : {QStringLiteral("amount_paisa"), QStringLiteral("total_paisa")}) {
    // A key whose value is not a number does not end the search: {"amount_paisa": "500",
    // "total_paisa": 700} gives 700.
    if (auto n = numberOf(o.value(key))) return n;
  }
  return std::nullopt;
}

std::optional<AmountChange> findLastAmountChange(AppDb& db, const QString& rowId, const QString& table) {
  // Edits with the same time are ordered by id, so the later row wins. The limit also bounds the
  // search: a change of amount older than these rows is not found.
  const auto rows = query::queryList<db::EditLogsTable>(
      db.connection(),
      QStringLiteral("SELECT * FROM edit_logs WHERE table_name = ? AND row_id = ? AND action = 'edit' "
                     "ORDER BY at DESC, id DESC LIMIT ?"),
      table, rowId, kEditsLooked);
  for (const auto& row : rows) {
    const auto was = amountOfEditJson(row.beforeJson());
    const auto now = amountOfEditJson(row.afterJson());
    // An edit that left the amount alone, say 500 to 500 with a new comment, is passed over in
    // favour of the next older row.
    if (!was || !now || *was == *now) continue;
    return AmountChange{*now, *was, row.at()};
  }
  return std::nullopt;
}

// The strings are taken by value so that the coroutine owns them; db is a reference and must stay
// alive. Nothing is awaited inside, so the query runs on the calling thread without a pause.
QCoro::Task<std::optional<AmountChange>> lastAmountChange(AppDb& db, QString rowId, QString table) {
  co_return findLastAmountChange(db, rowId, table);
}

MoneyChangedNoteStyle& MoneyChangedNote::style() {
  static MoneyChangedNoteStyle s;
  return s;
}

MoneyChangedNote::MoneyChangedNote(std::optional<AmountChange> change, const Strings& strings, QString currency,
                                   bool singleAccount, QWidget* parent)
    : QWidget(parent), change_(std::move(change)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // Without a change no box or labels are made and the size is fixed at zero. The label pointers
  // stay null, which is why titleText() and diffText() test them.
  if (!change_) {
    setFixedSize(0, 0);
    return;
  }
  const auto& st = style();
  outer->setContentsMargins(0, st.topGap, 0, 0);
  box_ = new NoteBox(this);
  box_->setObjectName(QStringLiteral("moneyChangedNote"));
  outer->addWidget(box_);
  auto* column = new QVBoxLayout(box_);
  // The left margin keeps clear the strip where NoteBox paints its icon: with the default style 12
  // + 17 + 10 = 39 pixels.
  column->setContentsMargins(st.padding + st.iconSize + st.iconGap, st.padding, st.padding, st.padding);
  column->setSpacing(st.lineGap);

  const auto& extra = strings.extraTexts();
  const QString title = textOr(extra, QStringLiteral("moneyChangedTitle"), QStringLiteral("Amount changed")) +
                        QStringLiteral(" · ") + formatDate(change_->when);
  const QString a = formatPaisa(change_->wasPaisa, currency);
  const QString b = formatPaisa(change_->nowPaisa, currency);
  // The moved amount has no sign: 1250 to 900 and 900 to 1250 both give 350.
  const QString d = formatPaisa(std::llabs(change_->nowPaisa - change_->wasPaisa), currency);
  const QString line =
      singleAccount
          ? textOr(extra, QStringLiteral("moneyChangedLine"), QStringLiteral("{a} → {b}. Only {d} moved in the account."))
          : textOr(extra, QStringLiteral("moneyChangedLineOnly"), QStringLiteral("{a} → {b}"));
  const QString diff = fill(line, {{QStringLiteral("{a}"), a}, {QStringLiteral("{b}"), b}, {QStringLiteral("{d}"), d}});

  title_ = new AutoText(controls::labelContent(title, fontPx(st.titleSize, st.titleWeight), sky().ink, 2), box_);
  diff_ = new AutoText(controls::labelContent(diff, fontPx(st.diffSize), sky().muted, 4), box_);
  diff_->setObjectName(QStringLiteral("moneyChangedDiff"));
  column->addWidget(title_);
  column->addWidget(diff_);
}

QString MoneyChangedNote::titleText() const { return title_ ? title_->content().text : QString(); }
QString MoneyChangedNote::diffText() const { return diff_ ? diff_->content().text : QString(); }

void MoneyChangedNote::paintEvent(QPaintEvent*) {}

MoneyChangedNoteFor::MoneyChangedNoteFor(ProviderContainer& container, QString table, QString rowId,
                                         const Strings& strings, QString currency, bool singleAccount, QWidget* parent)
    : QWidget(parent), container_(&container), table_(std::move(table)), rowId_(std::move(rowId)), strings_(&strings),
      currency_(std::move(currency)), singleAccount_(singleAccount) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  // Comes last, since a found change is placed in the layout made above.
  reload();
}

void MoneyChangedNoteFor::reload() {
  // Each call takes a new number, which makes the results of earlier lookups stale.
  const int generation = ++generation_;
  AppDb& db = container_->read(dbProvider);
  spawn(load(QPointer<MoneyChangedNoteFor>(this), lastAmountChange(db, rowId_, table_), generation), this,
        QStringLiteral("money changed note"));
}

QCoro::Task<> MoneyChangedNoteFor::load(QPointer<MoneyChangedNoteFor> self,
                                        QCoro::Task<std::optional<AmountChange>> task, int generation) {
  std::optional<AmountChange> change = co_await task;
  // The widget may be gone by the time the lookup ends, so self is tested before its generation is
  // read. With two reloads under way, the result numbered 1 is dropped once generation_ is 2.
  if (!self || self->generation_ != generation) co_return;
  self->show(std::move(change));
}

void MoneyChangedNoteFor::show(std::optional<AmountChange> change) {
  // The old note goes even when there is no new change, so a reload can also clear the display.
  if (note_) {
    layout()->removeWidget(note_);
    note_->deleteLater();
    note_ = nullptr;
  }
  if (!change) return;
  note_ = new MoneyChangedNote(std::move(change), *strings_, currency_, singleAccount_, this);
  layout()->addWidget(note_);
}

}  // namespace qirvane
