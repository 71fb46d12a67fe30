/*
 * Builds two unparented sheet widgets, one with a two-column grid of design cards and one with a
 * theme switch and a language switch. A tapped card sends its design id back by popping the
 * navigation stack, so the grid changes no setting itself. The switches instead write to the
 * container's theme and language notifiers on each click, and listen to the same notifiers so that
 * a change made elsewhere moves the checked segment. Small helpers shared by both sheets make the
 * labels, the icons and the segment rows.
 */
#include "features/home/home_style_sheets.h"

#include <QButtonGroup>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QPointer>
#include <QtMath>

#include <algorithm>
#include <cmath>

#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/theme/qirvane_theme.h"
#include "features/home/home_thumbs.h"
#include "l10n/text_fields.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

namespace {

// The key is read as Latin-1 and the fallback as UTF-8, so a fallback may hold non-Latin letters
// but a key may not.
QString homeStyleKeyed(const Strings& s, const char* key, const char* fallback) {
  return textOr(s.extraTexts(), QString::fromLatin1(key), QString::fromUtf8(fallback));
}

QLabel* homeStyleLabel(const QString& text, int px, QFont::Weight weight, const QColor& colour, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setPixelSize(px);
  f.setWeight(weight);
  l->setFont(f);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, colour);
  l->setPalette(pal);
  return l;
}

// One card of the "Home style" grid: the design's picture, a radio mark and its name.
class HomeStylePresetCard : public QWidget {
 public:
  // The card keeps a width to height ratio of 0.6, and the picture gets what the margins and the
  // name row leave. A width of 158 gives a height of 263 and a picture of 140 by 219: 18 goes to
  // the outer margins, 8 to the gap and 18 to the name row.
  HomeStylePresetCard(ProviderContainer& container, const QString& id, const HomeLayout& layout, const QString& name,
                      bool selected, int width, QWidget* parent)
      : QWidget(parent), id_(id), name_(name), selected_(selected) {
    setObjectName(QStringLiteral("hlPreset_") + id);
    setProperty("selected", selected);
    setCursor(Qt::PointingHandCursor);
    const int height = qRound(width / 0.6);
    setFixedSize(width, height);
    const int thumbW = width - 18;
    const int thumbH = height - 18 - 8 - 18;
    thumb_ = new HomeLayoutThumb(container, layout, thumbW, thumbH, this);
    thumb_->move(9, 9);
  }
  bool selected() const { return selected_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const SkyTokens& t = sky();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor tint = t.accent;
    tint.setAlphaF(0.10);
    const qreal border = selected_ ? 2 : 1;
    // A pen is centred on its path, so the box moves in by half the border; otherwise the outer
    // half of the stroke would be cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    p.setPen(QPen(selected_ ? t.accent : t.line, border));
    p.setBrush(selected_ ? tint : t.canvas);
    p.drawRoundedRect(box, 16, 16);
    // The radio mark and the name under the picture.
    const QRectF radio(9, height() - 9 - 17, 16, 16);
    p.setPen(QPen(selected_ ? t.accent : t.muted, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(radio.adjusted(1, 1, -1, -1));
    if (selected_) {
      p.setPen(Qt::NoPen);
      // The inner dot is the 16 px radio box less 4.5 on each side, which leaves a dot 7 px wide
      // inside the ring.
      p.setBrush(t.accent);
      p.drawEllipse(radio.adjusted(4.5, 4.5, -4.5, -4.5));
    }
    QFont f = font();
    f.setPointSizeF(12.5 * 0.75);  // 12.5 px: a pixel size takes whole pixels only
    f.setWeight(QFont::Bold);
    p.setFont(f);
    p.setPen(t.ink);
    // The text starts 6 px right of the radio mark and ends 9 px before the card's edge. On a card
    // 158 wide that is x 31 and a width of 118, and a longer name is elided to fit.
    const QRectF text(radio.right() + 6, radio.top() - 2, width() - radio.right() - 6 - 9, 20);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(f).elidedText(name_, Qt::ElideRight, text.width()));
  }
  // A release outside the card does nothing, so a press can be called off by dragging away. The
  // popped value is the design id, which the code that pushed the sheet receives as its result; a
  // card outside a navigation stack ignores the tap.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint())) return;
    if (NavStack* nav = NavStack::of(this)) nav->pop(QVariant(id_));
  }

 private:
  QString id_;
  QString name_;
  bool selected_;
  HomeLayoutThumb* thumb_ = nullptr;
};

// The three theme icons, drawn: a sun, a moon and a half-filled circle.
QIcon homeStyleModeIcon(ThemeMode mode, const QColor& c, qreal dpr) {
  // The pixmap is sized in device pixels but painted in an 18 by 18 logical space, because the
  // ratio is set before the painter opens. At a ratio of 1.5 it holds 27 by 27 pixels, while the
  // centre stays at (9, 9).
  QPixmap pm(QSize(int(18 * dpr), int(18 * dpr)));
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF mid(9, 9);
  switch (mode) {
    case ThemeMode::light:
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      p.drawEllipse(mid, 4, 4);
      p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap));
      // Eight rays stand 45 degrees apart and run from radius 6 to 8, which leaves a gap around
      // the disc of radius 4.
      for (int i = 0; i < 8; ++i) {
        const qreal a = i * M_PI / 4;
        p.drawLine(mid + QPointF(6 * std::cos(a), 6 * std::sin(a)), mid + QPointF(8 * std::cos(a), 8 * std::sin(a)));
      }
      break;
    case ThemeMode::dark: {
      QPainterPath moon;
      moon.addEllipse(mid, 7, 7);
      QPainterPath bite;
      // The crescent is a disc of radius 7 less a disc of radius 6 that is shifted 4 right and 3
      // up. Subtracting the paths, instead of painting over, keeps the bitten part transparent on
      // whatever background the button has.
      bite.addEllipse(mid + QPointF(4, -3), 6, 6);
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      p.drawPath(moon.subtracted(bite));
      break;
    }
    case ThemeMode::system:
      p.setPen(QPen(c, 1.6));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(mid, 7, 7);
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      // Qt counts pie angles in sixteenths of a degree, counter-clockwise from three o'clock.
      // Starting at 90 and sweeping 180 fills the left half of the circle.
      p.drawPie(QRectF(2, 2, 14, 14), 90 * 16, 180 * 16);
      break;
  }
  return QIcon(pm);
}

// A single-choice row of segments; the checked one follows `checked`.
QWidget* homeStyleSegments(const QString& key, const QList<QPushButton*>& buttons, int checked, QWidget* parent) {
  // The row takes ownership of buttons that the caller made without a parent. The exclusive group
  // unchecks the old segment when another is checked, and a click cannot uncheck the current one.
  // A `checked` of -1 matches no index and leaves the row with nothing chosen.
  auto* row = new QWidget(parent);
  row->setObjectName(key);
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  auto* group = new QButtonGroup(row);
  group->setExclusive(true);
  for (int i = 0; i < buttons.size(); ++i) {
    QPushButton* b = buttons[i];
    b->setParent(row);
    b->setCheckable(true);
    b->setChecked(i == checked);
    b->setMinimumHeight(40);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setProperty("qirvaneButton", QStringLiteral("segment"));
    group->addButton(b, i);
    l->addWidget(b, 1);
  }
  return row;
}

// The label of one language segment: one line, made smaller until it fits.
void homeStyleFitSegment(QPushButton* b, int width) {
  QFont f = b->font();
  // The size starts at 13 px and drops one pixel at a time while the text is wider than the
  // segment less 16 px of padding, so a width of 110 allows 94 px of text. It stops at 9 px even
  // if the label is still too wide.
  f.setPixelSize(13);
  while (f.pixelSize() > 9 && QFontMetricsF(f).horizontalAdvance(b->text()) > width - 16) f.setPixelSize(f.pixelSize() - 1);
  b->setFont(f);
}

}  // namespace

// The order of this list is also the order of the cards in the grid.
QStringList homeStylePresetIds() {
  QStringList ids = {QStringLiteral("classic")};
  ids += homePresetNames();
  return ids;
}

QString homeStylePresetName(const QString& id, const Strings& s) {
  // An empty id has no first letter to change, so it leaves before `cap[0]` is touched. For
  // "classic" the key looked up is "hlPresetClassic", and the plain id is the fallback text.
  if (id.isEmpty()) return id;
  QString cap = id;
  cap[0] = cap[0].toUpper();
  return textOr(s.extraTexts(), QStringLiteral("hlPreset") + cap, id);
}

// The 32 is the sheet's left and right margins and the 12 is the gap between the columns, so both
// must match the values in makeHomePresetsSheet. A sheet 360 wide gives cards of 158; below 264
// the result stays at 110, and a sheet of 600 is held at 220.
int homeStyleCardWidth(int sheetWidth) { return std::clamp((sheetWidth - 32 - 12) / 2, 110, 220); }

// The sheet is returned without a parent, so the caller has to take it over. Each card's layout is
// made from its preset id and the given shortcut ids, while `current` only decides which card is
// marked.
QWidget* makeHomePresetsSheet(ProviderContainer& container, const HomeLayout& current, const QStringList& shortcutIds,
                              int sheetWidth) {
  const Strings& s = *container.read(stringsProvider);
  const SkyTokens& t = sky();
  auto* sheet = new QWidget;
  sheet->setObjectName(QStringLiteral("hlPresetsSheet"));
  auto* col = new QVBoxLayout(sheet);
  col->setContentsMargins(16, 8, 16, 16);
  col->setSpacing(12);
  col->addWidget(homeStyleLabel(homeStyleKeyed(s, "hlStyle", "Home style"), 16, QFont::ExtraBold, t.ink, sheet));
  auto* scroll = new QScrollArea(sheet);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* grid = new QWidget(scroll);
  auto* g = new QGridLayout(grid);
  g->setContentsMargins(0, 0, 0, 0);
  g->setSpacing(12);
  const int cardW = homeStyleCardWidth(sheetWidth);
  const QStringList ids = homeStylePresetIds();
  for (int i = 0; i < ids.size(); ++i) {
    const QString& id = ids[i];
    auto* card = new HomeStylePresetCard(container, id, homePreset(id, shortcutIds), homeStylePresetName(id, s),
                                         current.preset == id, cardW, grid);
    // Cards fill the grid row by row: index 3 lands in row 1, column 1.
    g->addWidget(card, i / 2, i % 2, Qt::AlignTop | Qt::AlignHCenter);
  }
  // The first row after the last card takes all spare height, so the cards stay together at the
  // top of a tall sheet. With 12 ids the cards use rows 0 to 5 and the stretch goes to row 6; an
  // odd count rounds up, so 5 ids give row 3.
  g->setRowStretch(int(ids.size() + 1) / 2, 1);
  scroll->setWidget(grid);
  col->addWidget(scroll, 1);
  return sheet;
}

// The caller has to take over the returned widget. The sheet is the context object of every
// connection and listener made here, so they end with it and cannot reach deleted buttons.
QWidget* makeHomeLookSheet(ProviderContainer& container) {
  const Strings& s = *container.read(stringsProvider);
  const SkyTokens& t = sky();
  auto* sheet = new QWidget;
  sheet->setObjectName(QStringLiteral("hlLookSheet"));
  auto* col = new QVBoxLayout(sheet);
  col->setContentsMargins(16, 8, 16, 20);
  col->setSpacing(0);
  const auto label = [&](const QString& text) {
    QLabel* l = homeStyleLabel(text.toUpper(), 12, QFont::ExtraBold, t.muted, sheet);
    QFont f = l->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    l->setFont(f);
    return l;
  };
  col->addWidget(label(homeStyleKeyed(s, "hlLook", "Look")));
  col->addSpacing(8);
  const QList<ThemeMode> modes = {ThemeMode::light, ThemeMode::dark, ThemeMode::system};
  QList<QPushButton*> modeButtons;
  for (ThemeMode m : modes) {
    auto* b = new QPushButton;
    b->setObjectName(QStringLiteral("hlLook_") + themeModeName(m));
    b->setIcon(homeStyleModeIcon(m, t.ink, sheet->devicePixelRatioF()));
    b->setToolTip(themeModeName(m));
    modeButtons << b;
  }
  const ThemeMode mode = container.read(themeModeProvider).value();
  // A mode that is not in `modes` gives index -1, and the row then starts with no segment checked.
  col->addWidget(homeStyleSegments(QStringLiteral("hlLook"), modeButtons, int(modes.indexOf(mode)), sheet));
  // The click handlers can run long after this function has returned, so they hold a guarded
  // pointer and do nothing once the container is gone.
  QPointer<ProviderContainer> c(&container);
  for (int i = 0; i < modes.size(); ++i) {
    const ThemeMode m = modes[i];
    QObject::connect(modeButtons[i], &QPushButton::clicked, sheet, [c, m, sheet, modeButtons, modes] {
      // The click has already moved the check mark by the time this runs, so a write that did not
      // go through must move it back. setChecked does not emit clicked, so restoring the mark
      // starts no second write.
      if (!c || runUserWrite(sheet, [&] { c->read(themeModeProvider).setMode(m); }, QStringLiteral("theme"))) return;
      // A refused choice: the switch shows the stored mode again.
      const int stored = int(modes.indexOf(c->read(themeModeProvider).value()));
      if (stored >= 0) modeButtons[stored]->setChecked(true);
    });
  }
  col->addSpacing(18);
  col->addWidget(label(s[Txt::language]));
  col->addSpacing(8);
  // The same three labels in every language.
  const QList<std::pair<AppLanguage, QString>> languages = {{AppLanguage::en, QStringLiteral("English")},
                                                            {AppLanguage::ur, QStringLiteral("Roman Urdu")},
                                                            {AppLanguage::hi, QStringLiteral("Hinglish")}};
  QList<QPushButton*> languageButtons;
  for (const auto& [language, text] : languages) {
    auto* b = new QPushButton(text);
    b->setObjectName(QStringLiteral("hlLanguage_") + appLanguageName(language));
    // The label is fitted to a fixed 110 px, because the segment has no real width before the
    // sheet is laid out.
    homeStyleFitSegment(b, 110);
    languageButtons << b;
  }
  const AppLanguage current = container.read(languageProvider).value();
  // Unlike the theme row, this one falls back to the first segment when the current language is
  // not in the list.
  int checked = 0;
  for (int i = 0; i < languages.size(); ++i)
    if (languages[i].first == current) checked = i;
  col->addWidget(homeStyleSegments(QStringLiteral("hlLanguage"), languageButtons, checked, sheet));
  for (int i = 0; i < languages.size(); ++i) {
    const AppLanguage language = languages[i].first;
    QObject::connect(languageButtons[i], &QPushButton::clicked, sheet, [c, language, sheet, languageButtons, languages] {
      if (!c || runUserWrite(sheet, [&] { c->read(languageProvider).setValue(language); }, QStringLiteral("language"))) return;
      // A refused choice: the switch shows the stored language again.
      for (int j = 0; j < languages.size(); ++j)
        if (languages[j].first == c->read(languageProvider).value()) languageButtons[j]->setChecked(true);
    });
  }
  // The switches follow the values when they change elsewhere.
  container.listen(themeModeProvider, sheet, [modeButtons, modes](ThemeModeNotifier& n) {
    // This also runs after a click in this sheet, where the segment is already checked and nothing
    // changes. For outside changes the exclusive group clears the old segment, and no clicked
    // signal follows, so the value is not written back.
    const int i = int(modes.indexOf(n.value()));
    if (i >= 0) modeButtons[i]->setChecked(true);
  });
  container.listen(languageProvider, sheet, [languageButtons, languages](LanguageNotifier& n) {
    for (int i = 0; i < languages.size(); ++i)
      if (languages[i].first == n.value()) languageButtons[i]->setChecked(true);
  });
  return sheet;
}

}  // namespace qirvane
