#pragma once
// The head of the khata board: the money of exactly the khatas the board's search
// and filters select (count, sales, received, remaining, late), the lines that
// explain a remaining amount that is not sales minus received, and one figure per
// money or due window of the filter, with the recovery bar under "Recovered".
#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/db/queries/redesign_home_queries.h"
#include "core/l10n/strings.h"

namespace qirvane {

struct BalancesCardInput {
  std::optional<KhataBoardSummary> summary;
  QString currency = QStringLiteral("PKR");
  bool canSeeReceivables = true;
  bool canSeeOverdue = true;
  bool canSeeCount = true;
  bool showLate = true;            // no due window set
  bool callsOn = false;            // the calling list's "Hide late khatas" tick
  bool callsHideLate = false;
  std::optional<QString> recoveredLabel;  // "Recovered · This month"
  std::optional<QString> dueLabel;        // "Due · 01/05/25 to 31/05/25"
  std::optional<QString> saleLabel;
  std::optional<QString> discLabel;
  std::optional<qint64> wasDuePaisa;  // recovery bar: what the window waited for
  bool excludeLate = false;           // "Leave out old late money"
  bool hidden = false;                // the balances switch: amounts read as bullets
  friend bool operator==(const BalancesCardInput&, const BalancesCardInput&) = default;
};

// One signed line of the working ("−" or "+", label, absolute amount).
struct CardWorkingLine {
  QString label;
  qint64 signedPaisa = 0;
};
// The lines between "Remaining" and "Net remaining"; empty when they agree.
QList<CardWorkingLine> cardWorkingLines(const KhataBoardSummary& s);
// The count at the card's top end: "1 khata", "12 khatas" in the table's language.
QString cardCountText(const Strings& s, qint64 count);
// Whole per cent of on-time recovery against what was due; none when nothing was due.
std::optional<int> recoveryPercent(qint64 onTimePaisa, qint64 wasDuePaisa);

class BalancesCard : public QWidget {
  Q_OBJECT
 public:
  explicit BalancesCard(QWidget* parent = nullptr);
  void setInput(const BalancesCardInput& in);
  const BalancesCardInput& input() const { return in_; }
  QSize sizeHint() const override;
  // Where the eye sits (tests tap it).
  QRectF eyeRect() const { return eyeRect_; }
  // Where the card itself is drawn inside the widget's margins.
  QRectF cardRect() const;
  QSize minimumSizeHint() const override { return sizeHint(); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int) const override { return contentHeight(); }

  std::function<void(bool)> onHideLate;
  std::function<void(bool)> onExcludeLate;
  // The eye: hides the balances, or asks to show them again.
  std::function<void()> onToggleHidden;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  int contentHeight() const;
  BalancesCardInput in_;
  QRectF hideLateRect_, excludeLateRect_, eyeRect_;
};

}  // namespace qirvane
