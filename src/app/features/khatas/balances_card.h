#pragma once
// The head of the khata board: the money of exactly the khatas the board's search
// and filters select (count, sales, received, remaining, late), the lines that
// explain a remaining amount that is not sales minus received, and one figure per
// money or due window of the filter, with the recovery bar under "Recovered".
#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/db/queries/redesign_home_queries.h"
#include "core/l10n/strings.h"

class QVariantAnimation;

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
// The filled share of the recovery bar: on-time money over what was due, held to 0..1.
qreal recoveryShare(qint64 onTimePaisa, qint64 wasDuePaisa);
// Whole per cent of on-time recovery against what was due; none when nothing was due.
std::optional<int> recoveryPercent(qint64 onTimePaisa, qint64 wasDuePaisa);

// What one figure counts, what it leaves out and a note: the card's info taps.
struct MoneyRule {
  QString icon;
  QString title;
  QString counted;
  QString notCounted;
  QString note;
  QString action;  // the closing button; "OK" when empty
};
MoneyRule saleMoneyRule(const Strings& s);
MoneyRule recoveredMoneyRule(const Strings& s);
MoneyRule netRemainingMoneyRule(const Strings& s);
// The recovery bar's rule: one long explanation under the title, closed with "Done".
MoneyRule recoveryMoneyRule(const Strings& s);
// What the "Leave out old late money" tick changes (its long press).
MoneyRule leaveOutOldLateRule(const Strings& s);
// What the calling list's "Hide late khatas" tick does, shown on a long press.
MoneyRule hideLateRule(const Strings& s);

// The explanation dialog: the icon in a tinted circle, the title, the counted text in
// a green box, the not-counted text in a red box, the note and "OK". A rule without
// the two boxes is one explanation, read at full strength. It deletes itself when closed.
class MoneyRuleDialog : public QDialog {
  Q_OBJECT
 public:
  MoneyRuleDialog(const MoneyRule& rule, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The card's figures that explain themselves when tapped.
enum class CardInfo { sale, recovered, netRemaining, recovery };

class BalancesCard : public QWidget {
  Q_OBJECT
 public:
  explicit BalancesCard(QWidget* parent = nullptr);
  void setInput(const BalancesCardInput& in);
  const BalancesCardInput& input() const { return in_; }
  QSize sizeHint() const override;
  // Where the eye sits (tests tap it).
  QRectF eyeRect() const { return eyeRect_; }
  // Where the "Leave out old late money" tick is drawn (empty without it).
  QRectF excludeLateRect() const { return excludeLateRect_; }
  QRectF hideLateRect() const { return hideLateRect_; }
  // Where the card itself is drawn inside the widget's margins.
  QRectF cardRect() const;
  // Where an explained figure can be tapped; empty while the figure is not shown.
  QRectF infoRect(CardInfo which) const;
  QSize minimumSizeHint() const override { return sizeHint(); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int) const override { return contentHeight(); }

  // Where the recovery split's two boxes were last drawn (none without the split).
  const QList<QRectF>& recoverySplitRects() const { return splitRects_; }
  // How much of the recovery bar is filled as drawn now (0 to 1).
  qreal recoveryFillShown() const { return fillShown_; }

  std::function<void(bool)> onHideLate;
  std::function<void(bool)> onExcludeLate;
  // The eye: hides the balances, or asks to show them again.
  std::function<void()> onToggleHidden;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  // A long press on the "Leave out old late money" tick explains it instead of flipping it.
  quint64 tickPress_ = 0;
  bool tickLongPressed_ = false;
  int contentHeight() const;
  // Starts the fill towards the bar's share when it changed, and the shine while shown.
  void followRecoveryShare();
  QVariantAnimation* fill_ = nullptr;
  QVariantAnimation* shimmer_ = nullptr;
  std::optional<qreal> fillTarget_;
  qreal fillShown_ = 0;
  qreal shine_ = 0;
  BalancesCardInput in_;
  QRectF hideLateRect_, excludeLateRect_, eyeRect_;
  QRectF saleInfoRect_, recoveredInfoRect_, netInfoRect_, recoveryInfoRect_;
  QList<QRectF> splitRects_;
};

}  // namespace qirvane
