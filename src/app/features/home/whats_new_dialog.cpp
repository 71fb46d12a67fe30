/*
 * Builds the release notes dialog and lays it over a window. The constructor makes a header, a
 * scrolling list from releaseNotes() and a footer, and records in links_ the address behind each
 * article or index button. Those buttons spawn openArticle, a coroutine that hands the address to
 * the launcher, while the close and got-it buttons accept the dialog. showWhatsNewDialog does not
 * wait for the user: it puts a dimming barrier over the window, starts a fade and a growth, and
 * leaves the dialog to delete itself on closing.
 */
#include "features/home/whats_new_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPointer>
#include <QPainter>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/l10n/strings.h"
#include "core/platform/facades.h"
#include "core/theme/icons.h"
#include "core/util/animation_speed.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/whatsnew/release_notes.h"
#include "features/common/kit/control_support.h"
#include "l10n/text_fields.h"

namespace qirvane {

namespace {

// The address comes by value so that the coroutine's own frame holds a copy, whatever becomes of
// the caller's string. The launcher is a local of that frame too and stays alive until the awaited
// launch ends.
QCoro::Task<> openArticle(QString address) {
  UrlLauncher launcher(nullptr);
  QCoro::Task<bool> open = launcher.launch(QUrl(address));
  co_await std::move(open);
}

QLabel* label(const QString& text, QWidget* parent, int px, QFont::Weight w, const QColor& c) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setPixelSize(px);
  f.setWeight(w);
  l->setFont(f);
  l->setWordWrap(true);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, c);
  l->setPalette(pal);
  return l;
}

}  // namespace

QString updatesIndexUrl(bool english) {
  // The article addresses share the site; the index sits beside them.
  const QString any = updateArticleUrl(QStringLiteral("0"), english);
  // "/blog/" is six characters long, so adding 6 to its position keeps everything through its last
  // slash: found at position 20, the first 26 characters stay. This relies on updateArticleUrl
  // giving an address that contains "/blog/"; the "0" only fills the version's place.
  return any.left(any.indexOf(QStringLiteral("/blog/")) + 6) + (english ? QStringLiteral("updates/") : QStringLiteral("ur/updates/"));
}

WhatsNewDialog::WhatsNewDialog(const Strings& s, bool english, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("WhatsNewDialog"));
  setWindowTitle(s[Txt::whatsNew]);
  setModal(true);
  const SkyTokens& t = sky();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  // Header.
  auto* header = new QWidget(this);
  header->setAutoFillBackground(true);
  QPalette hp = header->palette();
  QLinearGradient g(0, 0, 1, 1);
  // Object mode measures in fractions of the filled area, so (0, 0) to (1, 1) runs from corner to
  // corner at any header size.
  g.setCoordinateMode(QGradient::ObjectMode);
  g.setColorAt(0, t.heroStart);
  g.setColorAt(1, t.heroEnd);
  hp.setBrush(QPalette::Window, g);
  header->setPalette(hp);
  auto* hl = new QHBoxLayout(header);
  hl->setContentsMargins(18, 16, 10, 16);
  hl->setSpacing(12);
  auto* sparkle = new QLabel(header);
  sparkle->setObjectName(QStringLiteral("whatsNewSparkle"));
  sparkle->setFixedSize(40, 40);
  sparkle->setAlignment(Qt::AlignCenter);
  sparkle->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/auto_awesome"), 22, Qt::white, devicePixelRatioF()));
  sparkle->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 46); border-radius: 12px;"));
  hl->addWidget(sparkle, 0, Qt::AlignVCenter);
  auto* titles = new QVBoxLayout;
  titles->addWidget(label(s[Txt::whatsNew], header, 19, QFont::ExtraBold, Qt::white));
  titles->addWidget(label(s[Txt::whatChangedEachUpdate], header, 13, QFont::Normal, QColor(255, 255, 255, 220)));
  hl->addLayout(titles, 1);
  auto* close = new QToolButton(header);
  close->setObjectName(QStringLiteral("whatsNewClose"));
  close->setToolTip(s[Txt::gotIt]);
  close->setAutoRaise(true);
  close->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 20, Qt::white, devicePixelRatioF())));
  connect(close, &QToolButton::clicked, this, &QDialog::accept);
  hl->addWidget(close, 0, Qt::AlignTop);
  outer->addWidget(header);
  // Notes.
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* list = new QWidget(scroll);
  auto* ll = new QVBoxLayout(list);
  ll->setContentsMargins(18, 12, 18, 12);
  ll->setSpacing(8);
  const QString newest = latestReleaseVersion();
  bool anyArticle = false;
  int i = 0;
  for (const ReleaseNote& note : releaseNotes()) {
    const QString version = QString::fromUtf16(note.version);
    if (i++ > 0) {
      auto* line = new QFrame(list);
      line->setFrameShape(QFrame::HLine);
      ll->addWidget(line);
    }
    auto* top = new QHBoxLayout;
    QLabel* chip = label(u"v"_qs + version, list, 11, QFont::ExtraBold, t.accent);
    chip->setObjectName(QStringLiteral("whatsNewVersion"));
    chip->setWordWrap(false);
    chip->setContentsMargins(8, 2, 8, 2);
    QColor chipFill = t.accent;
    chipFill.setAlphaF(0.14);
    // HexArgb writes the alpha into the colour's text; the plain name() leaves it out, and the
    // chip would then be filled solid.
    chip->setStyleSheet(QStringLiteral("background: %1; border-radius: 9px;").arg(chipFill.name(QColor::HexArgb)));
    top->addWidget(chip);
    top->addWidget(label(QString::fromUtf16(note.dateLabel), list, 11, QFont::Normal, t.muted), 1);
    ll->addLayout(top);
    ll->addWidget(label(QString::fromUtf16(note.title), list, 14, QFont::Bold, t.ink));
    for (const char16_t* point : note.points) ll->addWidget(label(u"✓  "_qs + QString::fromUtf16(point), list, 13, QFont::Normal, t.ink));
    // Counts the newest note's article too, though that note gets no button in the list because
    // the footer's filled button opens it. One article on the newest note is thus enough for the
    // index button.
    anyArticle = anyArticle || note.hasArticle;
    if (note.hasArticle && version != newest) {
      const QString url = updateArticleUrl(version, english);
      links_ << url;
      auto* more = new QPushButton(s[Txt::readFullDetails], list);
      more->setObjectName(QStringLiteral("whatsNewRead_") + version);
      more->setProperty("qirvaneButton", QStringLiteral("text"));
      // The lambda keeps its own copy of url, which is local to this pass of the loop and gone
      // before a click.
      connect(more, &QPushButton::clicked, this, [this, url] { spawn(openArticle(url), this, QStringLiteral("release article")); });
      ll->addWidget(more, 0, Qt::AlignLeft);
    }
  }
  scroll->setWidget(list);
  outer->addWidget(scroll, 1);
  // Footer.
  auto* footer = new QVBoxLayout;
  footer->setContentsMargins(18, 8, 18, 14);
  auto* read = new QPushButton(s[Txt::readFullDetails], this);
  read->setObjectName(QStringLiteral("whatsNewReadNewest"));
  read->setProperty("qirvaneButton", QStringLiteral("filled"));
  read->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/menu_book"), 18, Qt::white, devicePixelRatioF())));
  const QString newestUrl = updateArticleUrl(newest, english);
  // Goes to the front, so the first entry of links_ is the newest release, ahead of the older
  // articles added by the loop.
  links_.prepend(newestUrl);
  connect(read, &QPushButton::clicked, this, [this, newestUrl] { spawn(openArticle(newestUrl), this, QStringLiteral("release article")); });
  footer->addWidget(read);
  if (anyArticle) {
    const QString index = updatesIndexUrl(english);
    links_ << index;
    auto* all = new QPushButton(fill(s[Txt::allUpdatesOn], {{QStringLiteral("{link}"), QUrl(index).host()}}), this);
    all->setObjectName(QStringLiteral("whatsNewAllUpdates"));
    all->setProperty("qirvaneButton", QStringLiteral("text"));
    connect(all, &QPushButton::clicked, this, [this, index] { spawn(openArticle(index), this, QStringLiteral("updates index")); });
    footer->addWidget(all);
  }
  auto* got = new QPushButton(s[Txt::gotIt], this);
  got->setObjectName(QStringLiteral("whatsNewGotIt"));
  got->setProperty("qirvaneButton", QStringLiteral("text"));
  connect(got, &QPushButton::clicked, this, &QDialog::accept);
  footer->addWidget(got);
  outer->addLayout(footer);
  setMaximumWidth(440);
  // With a parent the height is 82 % of its window's: a window 1000 pixels high gives 820.
  resize(440, parent && parent->window() ? int(parent->window()->height() * 0.82) : 640);
}

namespace {

// The window dimmed to 55 % black behind the dialog; a click on it closes the dialog.
class WhatsNewBarrier : public QWidget {
 public:
  WhatsNewBarrier(QWidget* window, QDialog* dialog) : QWidget(window), dialog_(dialog) {
    setObjectName(QStringLiteral("whatsNewBarrier"));
    setGeometry(window->rect());
    // No layout manages the barrier, so it would keep its first size when the window grows;
    // watching the window's events lets eventFilter follow each resize.
    window->installEventFilter(this);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 140));
  }
  // Accepting the press keeps it from passing on to the window underneath; closing waits for the
  // release.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The barrier goes through deleteLater and can outlast the dialog for a moment; the QPointer
    // is null by then.
    if (e->button() == Qt::LeftButton && dialog_) dialog_->accept();
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == parent() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, e);
  }

 private:
  QPointer<QDialog> dialog_;
};

}  // namespace

void showWhatsNewDialog(QWidget* context, const Strings& s, bool english) {
  QWidget* window = context ? context->window() : nullptr;
  auto* dialog = new WhatsNewDialog(s, english, window);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  defaultToFilledButton(dialog);
  // With no window there is nothing to dim, so the dialog keeps the modal setting from its
  // constructor, and open() returns at once.
  if (!window) {
    dialog->open();
    return;
  }
  // The barrier stands in for the modality: it takes every click on the window.
  auto* barrier = new WhatsNewBarrier(window, dialog);
  // finished covers closing through accept or reject, destroyed a dialog deleted without being
  // closed. If the barrier stayed, the window would remain dimmed and blocked. When both signals
  // arrive, the second deleteLater adds nothing.
  QObject::connect(dialog, &QDialog::finished, barrier, &QObject::deleteLater);
  QObject::connect(dialog, &QObject::destroyed, barrier, &QObject::deleteLater);
  barrier->show();
  barrier->raise();
  dialog->setModal(false);
  // Set before show(), or the dialog could flash up at full opacity before the fade begins.
  dialog->setWindowOpacity(0.0);
  dialog->show();
  auto* fade = new QPropertyAnimation(dialog, "windowOpacity", dialog);
  fade->setDuration(AnimationSpeed::scaled(260));
  fade->setStartValue(0.0);
  fade->setEndValue(1.0);
  fade->setEasingCurve(QEasingCurve::OutCubic);
  AnimationSpeed::start(fade, true);
  // With the fade it grows from 0.9 of its size about its own centre.
  const QRect full = dialog->geometry();
  QRect small(QPoint(0, 0), full.size() * 0.9);
  small.moveCenter(full.center());
  auto* grow = new QPropertyAnimation(dialog, "geometry", dialog);
  grow->setObjectName(QStringLiteral("whatsNewGrow"));
  grow->setDuration(AnimationSpeed::scaled(260));
  grow->setStartValue(small);
  grow->setEndValue(full);
  grow->setEasingCurve(QEasingCurve::OutBack);  // a slight overshoot before it settles
  AnimationSpeed::start(grow);  // kept with the dialog, which frees it
}

}  // namespace qirvane
