/*
 * Puts the shares of one saved split into the investors' khatas as profit, after the user has seen
 * the list and confirmed. showPostProfitSheet asks the repo which shares are already posted and
 * ends with a message when sharesToPost leaves none. Otherwise it opens PostProfitSheet with the
 * full list and that posted set. The sheet's button runs post(), which writes through the repo,
 * requests a sync and pops the sheet with the number added. The waiting coroutine receives that
 * number and announces it.
 */
#include "features/tools/profit_post_sheet.h"
#include "core/l10n/count_text.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/nav_stack.h"
#include "core/providers/provider_container.h"
#include "core/repos/investor_repo.h"
#include "core/repos/money_providers.h"
#include "core/repos/repo_base.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/request_sync.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/errors.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/money/tools_support.h"

namespace qirvane {

// Losses stay in, since only an amount of exactly 0 is dropped, and the order is kept. With A 500,
// B 0 and C -200, and A already posted, the result is C alone. The result decides whether the
// sheet opens; the sheet itself still gets the unfiltered list.
QList<db::ProfitSplitShare> sharesToPost(const QList<db::ProfitSplitShare>& shares, const QSet<QString>& posted) {
  QList<db::ProfitSplitShare> out;
  // investorId is optional, so its presence is tested before it is dereferenced; an empty id
  // counts as no investor too.
  for (const auto& sh : shares)
    if (!posted.contains(sh.id()) && sh.investorId() && !sh.investorId()->isEmpty() && sh.sharePaisa() != 0) out << sh;
  return out;
}

namespace {
AutoText* postLabel(const QString& text, qreal px, int weight, const QColor& color, int lines = 1,
                    Qt::Alignment align = Qt::AlignLeft) {
  auto c = controls::labelContent(text, controls::fontPx(px, weight), color, lines);
  c.align = align;
  return new AutoText(c);
}
}  // namespace

// posted and currency serve only to draw the rows and are not kept, so the list is a snapshot from
// the moment of opening. shares_ and split_ are kept because post() needs them later.
PostProfitSheet::PostProfitSheet(ProviderContainer& container, QList<db::ProfitSplitShare> shares, db::ProfitSplit split,
                                 QSet<QString> posted, QString currency)
    : container_(&container), shares_(std::move(shares)), split_(std::move(split)) {
  setObjectName(QStringLiteral("postProfitSheet"));
  const Strings& s = *container.read(stringsProvider);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(18, 14, 18, 18);
  outer->setSpacing(10);
  outer->addWidget(postLabel(keyedText(s, "invPostProfit", "Add profit to investor khatas"), 17, 800, sky().ink, 2));
  outer->addWidget(postLabel(keyedText(s, "invPostProfitSub", "Each person's profit goes into his own khata"), 13, 500,
                             sky().muted, 2));
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* list = new QWidget;
  auto* ll = new QVBoxLayout(list);
  ll->setContentsMargins(0, 4, 0, 4);
  ll->setSpacing(10);
  for (const auto& sh : shares_) {
    const bool done = posted.contains(sh.id());
    const bool gone = !sh.investorId() || sh.investorId()->isEmpty();
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("postShare_") + sh.id());
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(12);
    rl->addWidget(new AvatarCircle(sh.investorName(), 18));
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    names->addWidget(postLabel(sh.investorName(), 14.5, 700, sky().ink));
    // Being added wins over being deleted: a share posted before its investor went away reads
    // "Already added".
    if (done) names->addWidget(postLabel(keyedText(s, "invAlreadyAdded", "Already added"), 12, 500, sky().muted));
    else if (gone) names->addWidget(postLabel(keyedText(s, "invDeleted", "Deleted"), 12, 500, sky().muted));
    rl->addLayout(names, 1);
    // An added share is muted whatever its sign; of the others, a loss is negative and 0 counts as
    // positive.
    const QColor color = done ? sky().muted : sh.sharePaisa() < 0 ? money().negative : money().positive;
    rl->addWidget(postLabel(formatPaisa(sh.sharePaisa(), currency), 14.5, 800, color, 1, Qt::AlignRight));
    ll->addWidget(row);
  }
  ll->addStretch(1);
  // The list has its layout by now, which Qt requires before a widget is handed to a scroll area.
  scroll->setWidget(list);
  scroll->viewport()->setAutoFillBackground(false);
  outer->addWidget(scroll, 1);
  button_ = new QPushButton(QIcon(IconRegistry::pixmap(QStringLiteral("round/check"), 20, sky().onBrand, devicePixelRatioF())),
                            keyedText(s, "invPostProfit", "Add profit to investor khatas"), this);
  button_->setObjectName(QStringLiteral("postProfitButton"));
  button_->setProperty("qirvaneButton", QStringLiteral("filled"));
  button_->setMinimumHeight(50);
  connect(button_, &QPushButton::clicked, this, [this] { post(); });
  outer->addWidget(button_);
}

void PostProfitSheet::post() {
  if (posting_ || !container_) return;
  // Set before the write and cleared only on failure, so a second click while the sheet is closing
  // cannot post again.
  posting_ = true;
  button_->setEnabled(false);
  try {
    int added = 0;
    // The repo gets the whole list, including the rows marked as added or deleted; its return
    // value, not the list's size, is the number reported.
    if (const auto biz = toolsBusinessOf(*container_))
      added = container_->read(investorRepoProvider).postSplitToProfiles(toolsActor(), *biz, shares_, split_);
    requestSync(*container_, container_);
    if (NavStack* nav = NavStack::of(this)) nav->pop(QVariant(added));
  } catch (const RowGone&) {
    // The calculation was deleted meanwhile (here, or on another device): nothing posted.
    posting_ = false;
    button_->setEnabled(true);
    showSnack(this, currentStrings()[Txt::deletedFindInTrash], SnackOptions{std::nullopt, true, {}});
  } catch (const std::exception& e) {
    posting_ = false;
    button_->setEnabled(true);
    showRefusalOrFailure(this, e, QStringLiteral("profit post"));  // the sheet stays open for another try
  }
}

// The arguments are taken by value so that they outlive the wait for the sheet, and the QPointers
// show whether the widget or container died meanwhile.
QCoro::Task<> showPostProfitSheet(QPointer<QWidget> context, QPointer<ProviderContainer> container,
                                  QList<db::ProfitSplitShare> shares, db::ProfitSplit split) {
  if (!context || !container) co_return;
  const Strings& s = *container->read(stringsProvider);
  const QString currency = toolsCurrency(*container);
  InvestorRepo& repo = container->read(investorRepoProvider);
  QSet<QString> posted;
  for (const auto& sh : shares)
    if (repo.isSharePosted(sh.id())) posted.insert(sh.id());
  if (!context) co_return;
  if (sharesToPost(shares, posted).isEmpty()) {
    showSnack(context, keyedText(s, "invPostNothing", "Nothing left to add"));
    co_return;
  }
  SheetOptions options;
  options.intent = SheetIntent::form;
  options.showDragHandle = true;
  ProviderContainer* c = container;
  auto opening = showAppSheet(
      context, [c, shares, split, posted, currency] { return new PostProfitSheet(*c, shares, split, posted, currency); },
      options);
  const NavResult r = co_await opening;
  // Only post() pops the sheet with a count, so a sheet closed in another way ends here without a
  // message.
  if (r.cancelled || !r.value || !context) co_return;
  showSnack(context, countKeyed(s, r.value->toInt(), "invPostedCount", "Profit added to {n} profile", "Profit added to {n} profiles"));
}

}  // namespace qirvane
