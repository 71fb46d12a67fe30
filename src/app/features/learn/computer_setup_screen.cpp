/*
 * Builds a page that shows one site address, with buttons to open or copy it, above four numbered
 * steps. The constructor sets up the page frame and listens to the strings; both ask for a render
 * through scheduleRender. render refreshes the frame and hands over to build, which makes a whole
 * new body from the current strings, theme colours and site and puts it in the scroll area. The
 * buttons and step labels kept as members belong to that body, so each render replaces them.
 */
#include "features/learn/computer_setup_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/platform/facades.h"
#include "core/providers/provider_container.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/home/learn_controls.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

QUrl computerSetupSite() { return QUrl(QStringLiteral("https://qirvane.app")); }

namespace {

// A rounded card on the card colour.


}  // namespace

// page_ must be filled before the first render, which uses its bar, message and scroll area
// without checking them.
ComputerSetupScreen::ComputerSetupScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("ComputerSetupScreen"));
  page_ = buildExpensePage(this, QStringLiteral("computerSetup"));
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  scheduleRender();
}

// The index counts from 0, while the labels' object names count from 1: stepText(0) reads
// computerSetupStep1. Out of range, or before the first build has filled steps_, the result is an
// empty string.
QString ComputerSetupScreen::stepText(int index) const {
  return index >= 0 && index < steps_.size() ? steps_[index]->text() : QString();
}

// The container is held through a QPointer and may be gone when a scheduled render runs; build
// dereferences it without a check, so the test has to stay here.
void ComputerSetupScreen::render() {
  if (!container_) return;
  paintCanvas(this);
  page_.bar->retheme();
  page_.message->hide();
  build();
}

void ComputerSetupScreen::build() {
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  const QUrl site = computerSetupSite();
  // The host is the short form without the scheme, used for the button label and the first step.
  // The full form keeps the scheme and is what gets opened and copied.
  const QString host = site.host();
  const QString full = site.toString(QUrl::FullyEncoded);
  page_.bar->setTitle(s[Txt::qirvaneOnComputer]);
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(16, 16, 16, 28);
  col->setSpacing(12);
  // Hero.
  auto* hero = new LearnPanel(body, true);
  auto* hl = new QHBoxLayout(hero);
  hl->setContentsMargins(18, 18, 18, 18);
  hl->setSpacing(14);
  auto* mark = new QLabel(hero);
  mark->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/computer"), 40, Qt::white, devicePixelRatioF()));
  hl->addWidget(mark, 0, Qt::AlignTop);
  auto* ht = new QVBoxLayout;
  ht->addWidget(learnTextLabel(s[Txt::shopOnBigScreen], hero, 18, 800, Qt::white));
  ht->addWidget(learnTextLabel(s[Txt::openInBrowserHelp], hero, 13, 500, QColor(255, 255, 255, 220)));
  hl->addLayout(ht, 1);
  col->addWidget(hero);
  const QColor labelInk = t.brightness == Brightness::dark ? QColor(0xB0, 0xB8, 0xC4) : t.muted;
  col->addWidget(learnTextLabel(s[Txt::getQirvaneOnComputer].toUpper(), body, 12, 800, labelInk));
  // Site card.
  auto* siteCard = new LearnPanel(body);
  auto* sl = new QVBoxLayout(siteCard);
  sl->setContentsMargins(16, 16, 16, 12);
  sl->setSpacing(12);
  auto* tiles = new QHBoxLayout;
  const std::pair<const char*, Txt> tileDefs[] = {
      {"outlined/map", Txt::webBrowser}, {"outlined/laptop", Txt::macApp}, {"outlined/tv", Txt::windowsApp}};
  for (const auto& [icon, label] : tileDefs) {
    auto* tile = new QWidget(siteCard);
    auto* tl = new QVBoxLayout(tile);
    auto* i = new QLabel(tile);
    i->setAlignment(Qt::AlignCenter);
    i->setPixmap(IconRegistry::pixmap(QString::fromLatin1(icon), 28, t.brand, devicePixelRatioF()));
    tl->addWidget(i);
    auto* l = learnTextLabel(s[label], tile, 12, 700, t.ink);
    l->setWordWrap(false);
    l->setAlignment(Qt::AlignCenter);
    tl->addWidget(l);
    tiles->addWidget(tile, 1);
  }
  sl->addLayout(tiles);
  auto* onePage = learnTextLabel(s[Txt::webAppDownloadsOnePage], siteCard, 13, 500, t.muted);
  onePage->setAlignment(Qt::AlignCenter);
  sl->addWidget(onePage);
  open_ = new QPushButton(host, siteCard);
  open_->setObjectName(QStringLiteral("computerSetupOpen"));
  open_->setProperty("qirvaneButton", QStringLiteral("filled"));
  open_->setLayoutDirection(Qt::LeftToRight);
  open_->setFont(walletFont(18, 800));
  open_->setMinimumHeight(56);
  open_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/open_in_new"), 22, t.onBrand, devicePixelRatioF())));
  open_->setCursor(Qt::PointingHandCursor);
  // The address is captured by value, because the local string is gone long before a click.
  connect(open_, &QPushButton::clicked, this, [full] { spawn(openExternal(full), nullptr); });
  sl->addWidget(open_);
  auto* actions = new QHBoxLayout;
  copy_ = new QPushButton(s[Txt::copy], siteCard);
  copy_->setObjectName(QStringLiteral("computerSetupCopy"));
  share_ = new QPushButton(s[Txt::share], siteCard);
  share_->setObjectName(QStringLiteral("computerSetupShare"));
  for (auto [b, icon] : {std::pair{copy_, "round/content_copy"}, std::pair{share_, "round/share"}}) {
    b->setProperty("qirvaneButton", QStringLiteral("text"));
    b->setIcon(QIcon(IconRegistry::pixmap(QString::fromLatin1(icon), 18, t.brand, devicePixelRatioF())));
    b->setCursor(Qt::PointingHandCursor);
  }
  // The desktop has no share sheet for plain text: both put the address on the clipboard.
  const auto copyAddress = [this, full] {
    QPointer<ComputerSetupScreen> self(this);
    // The coroutine takes its data as parameters, not captures: parameters are copied into the
    // coroutine frame, while captures would die with this temporary lambda at the first
    // suspension.
    spawn([](QPointer<ComputerSetupScreen> me, QString text) -> QCoro::Task<> {
      try {
        co_await Clipboard(nullptr).setText(text);
      } catch (const std::exception&) {
        // A failed copy ends here, so the "copied" message appears only after the text was really
        // set.
        co_return;
      }
      // The page may have been closed or left during the wait, so the pointer is checked again
      // before use, and a hidden page shows no message.
      if (me && me->isVisible()) showSnack(me, currentStrings()[Txt::copied]);
    }(self, full), nullptr);
  };
  connect(copy_, &QPushButton::clicked, this, copyAddress);
  connect(share_, &QPushButton::clicked, this, copyAddress);
  actions->addStretch(1);
  actions->addWidget(copy_);
  actions->addWidget(share_);
  actions->addStretch(1);
  sl->addLayout(actions);
  col->addWidget(siteCard);
  col->addWidget(learnTextLabel(s[Txt::howToConnect].toUpper(), body, 12, 800, labelInk));
  // Steps.
  auto* stepsCard = new LearnPanel(body);
  auto* stl = new QVBoxLayout(stepsCard);
  stl->setContentsMargins(16, 14, 16, 14);
  stl->setSpacing(12);
  // The old labels belong to the previous body, which is about to be deleted, so the list is
  // emptied before the new ones go in.
  steps_.clear();
  // The order here gives the step numbers, and the loop below runs to exactly these four. Only the
  // first text has a placeholder, {link}, which becomes the host.
  const QString texts[] = {fill(s[Txt::onComputerOpenLink], {{QStringLiteral("{link}"), host}}), s[Txt::clickSignInWithQr],
                           s[Txt::tapScanPointPhone], s[Txt::approveSignedIn]};
  for (int i = 0; i < 4; ++i) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* n = new QLabel(QString::number(i + 1), stepsCard);
    n->setFixedSize(28, 28);
    n->setAlignment(Qt::AlignCenter);
    n->setFont(walletFont(13, 800));
    // A label paints no background of its own, so the tint in the palette's Window role shows only
    // with auto fill on. Alpha 40 of 255 makes it about 16% of the brand colour.
    n->setAutoFillBackground(true);
    QPalette pal = n->palette();
    QColor tint = t.brand;
    tint.setAlpha(40);
    pal.setColor(QPalette::Window, tint);
    pal.setColor(QPalette::WindowText, t.brand);
    n->setPalette(pal);
    row->addWidget(n, 0, Qt::AlignTop);
    auto* text = learnTextLabel(texts[i], stepsCard, 14, 500, t.ink);
    text->setObjectName(QStringLiteral("computerSetupStep%1").arg(i + 1));
    steps_ << text;
    row->addWidget(text, 1);
    stl->addLayout(row);
  }
  col->addWidget(stepsCard);
  col->addStretch(1);
  // QScrollArea deletes the widget it held before, and with it the old buttons and labels. By now
  // open_, copy_, share_ and steps_ all point into the new body, so none is left dangling.
  page_.scroll->setWidget(new DeskPage(body, 720));
}

}  // namespace qirvane
