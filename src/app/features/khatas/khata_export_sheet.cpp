/*
 * Builds the sheet that exports a khata list as a PDF or a workbook, and the smaller options sheet
 * behind it. The choices live in the board's KbExportSetup: controls change a copy, set it back
 * and redraw. showKhataExportSheet loads stored choices once per business, remembers them as
 * opened, and writes the differences after the sheet closes. exportNow checks the setup, asks for
 * approval where needed and runs kbRunExport under a progress display. Much of this waits in
 * coroutines, so widgets are held in QPointers and tested again after waits.
 */
#include "features/khatas/khata_export_sheet.h"
#include "core/l10n/count_text.h"
#include "core/util/animation_speed.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/kit/widget_tint.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QHeaderView>
#include <QScrollArea>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <tuple>

#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/social_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/pdf/pdf_present.h"
#include "core/prefs/account_notifiers.h"
#include "core/pdf/pdf_share.h"
#include "core/pdf/pdf_images.h"
#include "core/pdf/pdf_khata_board.h"
#include "core/pdf/pdf_png.h"
#include "features/common/kit/paper_zoom.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/team_repos.h"
#include "core/responsive/app_sheet.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/sync/request_sync.h"
#include "core/util/uuid.h"
#include "core/util/payload.h"
#include "core/auth/permission_providers.h"
#include "core/nav/app_router.h"
#include "features/common/account/approval_gate.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/widget_tint.h"
#include "features/khatas/khata_column_picker.h"
#include "features/khatas/khata_filter_page.h"
#include "features/khatas/khata_templates_sheet.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/language_follow.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/khata/khata_sheets.h"
#include "features/khatas/khatas_screen.h"
#include "features/common/documents/doc_rights.h"
#include "features/common/documents/ledger_docs.h"

namespace qirvane {

using namespace controls;

// Keeps one rule: guarantor khatas are never on while grouping is off. Turning guarantors on from
// nothing turns grouping on too; turning grouping off clears both. Turning guarantors off leaves
// grouping as it is. Callers should change the options through here rather than set the fields.
void setKbExportOption(KbExportOptions& o, KbExportOption which, bool on) {
  switch (which) {
    case KbExportOption::groupByCustomer:
      o.groupByCustomer = on;
      if (!on) o.showGuarantorKhatas = false;
      break;
    case KbExportOption::showGuarantorKhatas:
      o.showGuarantorKhatas = on;
      if (on) o.groupByCustomer = true;
      break;
    case KbExportOption::sortByKhataNo: o.sortByKhataNo = on; break;
  }
}

namespace {
// The key under which the list's settings are read, merged and checked for the right to edit; the
// branding card's address names the same type.
const QString kKbExportDocType = QStringLiteral("khatas_export");
// A text of the sheet kept outside the text table's fields, English when it is missing.
QString kbSheetText(const Strings& s, const char* key, const char* english) {
  return textOr(s.extraTexts(), QString::fromLatin1(key), QString::fromUtf8(english));
}
// An own column's key is this prefix and its place among the headings: the second heading has the
// key "custom:1".
const QString kKbCustomPrefix = QStringLiteral("custom:");

// The settings of the list with the choices the sheet changed (`setup` against
// `asOpened`) put in; every other key as it stands, so that what another device or
// another page stored meanwhile and this sheet did not touch is kept. The columns and
// the own columns' headings go together (an own column's key is its heading's place),
// as do grouping and the guarantors' khatas (shown only inside a customer's group).
pdf::PdfDocConfig kbExportChoicesIn(const pdf::PdfDocConfig& stored, const KbExportSetup& asOpened, const KbExportSetup& setup) {
  // A three-way merge. If sorting was off when the sheet opened and is still off, but another
  // device has stored it as on, nothing is assigned here and it stays on. If the sheet turned it
  // on, the sheet's value is put in.
  return stored.copyWith([&asOpened, &setup](pdf::PdfDocConfig& c) {
    const KbExportOptions& was = asOpened.options;
    const KbExportOptions& now = setup.options;
    if (now.cols != was.cols || now.customCols != was.customCols) {
      c.exportColumns = now.cols;
      // Refilled from the start, because the keys just stored count places in exactly this list.
      c.exportCustomCols.clear();
      for (const KbCustomCol& col : now.customCols) c.exportCustomCols << col.heading;
    }
    if (now.groupByCustomer != was.groupByCustomer || now.showGuarantorKhatas != was.showGuarantorKhatas) {
      c.exportGroupByCustomer = now.groupByCustomer;
      c.exportShowGuarantors = now.showGuarantorKhatas;
    }
    if (now.sortByKhataNo != was.sortByKhataNo) c.exportSortByKhataNo = now.sortByKhataNo;
    // Compared and stored without outer spaces, so typing a space after the heading is no change.
    if (setup.listTitle.trimmed() != asOpened.listTitle.trimmed()) c.exportListHeading = setup.listTitle.trimmed();
    // Whatever is not "excel" counts as "pdf", on both sides of the comparison, so an unset format
    // does not look like a change to PDF.
    const auto formatOf = [](const KbExportSetup& x) { return x.format == u"excel" ? QStringLiteral("excel") : QStringLiteral("pdf"); };
    if (formatOf(setup) != formatOf(asOpened)) c.exportFormat = formatOf(setup);
  });
}
}  // namespace

// Fills the setup from the stored settings, unless it already holds this business's choices. In
// that case false is returned and the setup is left alone, so that unsaved changes on the board
// are not overwritten. A caller that wants the stored state back has to clear loadedBiz first.
bool loadKbExportChoices(KbExportSetup& setup, const QString& businessId, const QString& settingsJson) {
  if (setup.loadedBiz == businessId) return false;
  setup.loadedBiz = businessId;
  const pdf::PdfDocConfig doc = pdf::pdfDocConfig(settingsJson, kKbExportDocType);
  setup.format = doc.exportFormat == u"excel" ? QStringLiteral("excel") : QStringLiteral("pdf");
  KbExportOptions& o = setup.options;
  // With no stored columns the setup keeps those it already has.
  if (doc.exportColumns) o.cols = *doc.exportColumns;
  o.customCols.clear();
  for (int i = 0; i < doc.exportCustomCols.size(); ++i)
    o.customCols << KbCustomCol{doc.exportCustomCols[i], kKbCustomPrefix + QString::number(i)};
  // Own columns are put back from the headings, not from the stored keys, so a key without a
  // heading cannot remain. Stored columns a, custom:4, b with two headings become a, b, custom:0,
  // custom:1: own columns end up last, in the order of their headings.
  o.cols.removeIf([](const QString& key) { return key.startsWith(kKbCustomPrefix); });
  for (const KbCustomCol& col : o.customCols) o.cols << col.key;
  // With keys 0 to n - 1 in use, n is the first free number: two headings give 2, and "custom:2"
  // is not taken.
  setup.customColSeq = int(o.customCols.size());
  o.groupByCustomer = doc.exportGroupByCustomer;
  o.sortByKhataNo = doc.exportSortByKhataNo;
  o.showGuarantorKhatas = doc.exportShowGuarantors;
  setup.listTitle = doc.exportListHeading;
  return true;
}

// Stores the choices changed between asOpened and setup. "unchanged" covers a missing right, a
// missing business row and a merge without difference; "refused" means that an exception ended the
// write. The context is used for telling the user and may be null, in which case the failure is
// logged.
KbChoicesSave saveKbExportChoices(ProviderContainer& container, const QString& businessId, const KbExportSetup& asOpened,
                                  const KbExportSetup& setup, QWidget* context) {
  // The business row is the owner's (and of staff who may edit the business); others keep
  // their choices for the board's life only.
  if (!mayEditDocSettings(container, kKbExportDocType)) return KbChoicesSave::unchanged;
  AppDb& db = container.read(dbProvider);
  bool wrote = false;
  try {
    // The row is read inside the transaction that writes it, so that the merge starts from what is
    // stored now and not from what the sheet saw when it opened.
    db.transaction([&] {
      const auto row = Phase1Queries(db).getBusiness(businessId);
      if (!row) return;
      const pdf::PdfDocConfig stored = pdf::pdfDocConfig(row->settingsJson(), kKbExportDocType);
      const pdf::PdfDocConfig next = kbExportChoicesIn(stored, asOpened, setup);
      // Equal serialised settings mean there is nothing to store, and a sheet merely opened and
      // closed causes neither a write nor a sync.
      if (next.toMap().dump() == stored.toMap().dump()) return;
      BusinessRepo(db).setBusinessSettings(businessId,
                                           Payload(pdf::pdfDocsSettingsMerged(row->settingsJson(), kKbExportDocType, next)));
      // Set after the write has returned. Should the transaction still fail, the catch returns
      // before this flag is looked at.
      wrote = true;
    });
  } catch (const std::exception& e) {
    // Refused (the right gone, the business gone, a refusing trigger): said in the
    // refusal's words, and the board takes back the choices as stored.
    if (context) {
      showFailure(context, e, QStringLiteral("khata export choices"),
                  kbSheetText(currentStrings(), "formSaveFailed", "Could not save. Please try again."));
    } else {
      logLine("khatas", QStringLiteral("export choices not saved: %1").arg(QString::fromUtf8(e.what())));
    }
    return KbChoicesSave::refused;
  }
  // Asked for after the transaction has ended, and just when a row was written.
  if (wrote) requestSync(container);
  return wrote ? KbChoicesSave::written : KbChoicesSave::unchanged;
}

namespace {
// A card of the sheet: an outlined button the theme paints, with, when given, a tint
// laid over its face (the theme's button style paints the face itself and reads no
// palette colour for it).
class ExportCard : public QPushButton {
 public:
  using QPushButton::QPushButton;
  // An invalid colour, which is also the initial state, takes the tint away.
  void setTint(const QColor& c) {
    tint_ = c;
    update();
  }
  QColor tintColor() const { return tint_; }

 protected:
  // The theme's face goes first, since it would cover the tint. Child labels are painted after
  // their parent and so stay above both.
  void paintEvent(QPaintEvent* e) override {
    QPushButton::paintEvent(e);
    if (!tint_.isValid()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    // A positive radius set on the button wins over the theme's, and half the height limits
    // either. On a card 60 high the inset rectangle is 58 high, so the radius is at most 29.
    const QVariant own = property("qirvaneRadius");
    const qreal radius = std::min<qreal>(own.isValid() && own.toReal() > 0 ? own.toReal()
                                                                          : qreal(ThemeController::instance().theme().metrics.buttonRadius),
                                         r.height() / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(tint_);
    p.drawRoundedRect(r, radius, radius);
  }

 private:
  QColor tint_;
};

// One option: its name over a muted line of what it does, and a switch at the end;
// the whole row toggles.
class ExportOptionSwitch : public QAbstractButton {
 public:
  ExportOptionSwitch(const QString& title, const QString& subtitle, bool on, QWidget* parent)
      : QAbstractButton(parent), subtitle_(subtitle) {
    setText(title);
    setCheckable(true);
    setChecked(on);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    // The height is fixed because paintEvent places its two lines at set offsets: in a row of 56
    // the title takes 8 to 28 and the subtitle 30 to 48.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override { return {320, 56}; }
  QSize minimumSizeHint() const override { return {200, 56}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const SkyTokens& t = sky();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // For a width of 320, left to right: the track runs from 274 to 318 and the text from 0 to
    // 262, a gap of 12. Right to left it is mirrored, with the track from 2 to 46 and the text
    // from 58.
    const QRectF track(rtl ? 2 : width() - 46, (height() - 24) / 2.0, 44, 24);
    const QRectF texts(rtl ? 58 : 0, 6, width() - 58, height() - 12);
    const Qt::Alignment align = rtl ? Qt::AlignRight : Qt::AlignLeft;
    drawText(&p, QRectF(texts.left(), texts.top() + 2, texts.width(), 20), text(), fontPx(14, 700), t.ink, 1, align);
    drawText(&p, QRectF(texts.left(), texts.top() + 24, texts.width(), 18), subtitle_, fontPx(12, 500), t.muted, 1, align);
    QPainterPath tp;
    tp.addRoundedRect(track, 12, 12);
    p.fillPath(tp, isChecked() ? t.primary : withAlpha(t.muted, 0.35));
    const qreal knob = 18;
    // The knob stands at the end of the row when on, which is the right side left to right and the
    // left side right to left; comparing the two flags covers the four cases. In the 320 wide row
    // it is at 297 when on and 277 when off.
    const qreal x = isChecked() != rtl ? track.right() - knob - 3 : track.left() + 3;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 3, knob, knob));
    if (hasFocus()) {
      p.setPen(QPen(withAlpha(t.primary, 0.6), 1.5));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
  }
  // The click area is stated outright, so the text and the gap toggle just as the drawn switch
  // does.
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

 private:
  QString subtitle_;
};

// The format switch: two halves, "PDF" and "Excel", with a highlight that slides under
// the chosen one. The sheet is rebuilt on every change, so the switch is made knowing
// the half it slides from.
class KbFormatSwitch : public QWidget {
 public:
  // `from` is the half shown by the switch this one replaces, `chosen` the half it ends on. Equal
  // values give a still highlight. A pick is reported through onPick and does not move the
  // highlight here; the rebuilt sheet brings a new switch that slides.
  KbFormatSwitch(const QString& from, const QString& chosen, std::function<void(QString)> onPick, QWidget* parent)
      : QWidget(parent), chosen_(chosen) {
    setObjectName(QStringLiteral("exportFormat"));
    setFixedHeight(44);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(4, 4, 4, 4);
    l->setSpacing(4);
    const SkyTokens& t = sky();
    for (const auto& [id, label, icon] : {std::tuple{QStringLiteral("pdf"), QStringLiteral("PDF"), QStringLiteral("outlined/picture_as_pdf")},
                                          std::tuple{QStringLiteral("excel"), QStringLiteral("Excel"), QStringLiteral("outlined/table_chart")}}) {
      auto* half = new QPushButton(label, this);
      half->setObjectName(QStringLiteral("format:") + id);
      half->setFlat(true);
      half->setIconSize(QSize(18, 18));
      half->setCheckable(true);
      half->setChecked(id == chosen);
      half->setCursor(Qt::PointingHandCursor);
      half->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
      half->setFont(fontPx(14, id == chosen ? 800 : 600));
      const QColor tone = id == chosen ? t.primary : t.muted;
      half->setIcon(QIcon(IconRegistry::pixmap(icon, 18, tone, devicePixelRatioF())));
      half->setStyleSheet(
          QStringLiteral("QPushButton { border: none; background: transparent; color: %1; text-align: center; }").arg(tone.name()));
      // A copy of its own for the handler: id refers into the list of the loop, which is gone when
      // the button is clicked.
      const QString v = id;
      connect(half, &QPushButton::clicked, this, [onPick, v] {
        if (onPick) onPick(v);
      });
      l->addWidget(half, 1);
    }
    // Holds the target first. The end value and the finished handler below take it from here,
    // before it is set back to the starting half, so these steps cannot change places.
    position_ = chosen == u"excel" ? 1.0 : 0.0;
    if (from != chosen) {
      // 320 ms on the overshooting curve (0.34, 1.3, 0.44, 1.0).
      QEasingCurve curve(QEasingCurve::BezierSpline);
      curve.addCubicBezierSegment(QPointF(0.34, 1.3), QPointF(0.44, 1.0), QPointF(1, 1));
      auto* slide = new QVariantAnimation(this);
      slide->setDuration(320);
      slide->setEasingCurve(curve);
      slide->setStartValue(from == u"excel" ? 1.0 : 0.0);
      slide->setEndValue(position_);
      // The curve runs slightly past its end, so position_ can leave the range 0 to 1 for a moment
      // during the slide.
      connect(slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        position_ = v.toDouble();
        update();
      });
      connect(slide, &QVariantAnimation::finished, this, [this, end = position_] {
        position_ = end;
        update();
      });
      // Puts the highlight on the old half at once; a paint before the first animation step would
      // otherwise show it at the target already.
      position_ = slide->startValue().toDouble();
      AnimationSpeed::start(slide, true);
    }
  }
  // Where the highlight stands: 0 under "PDF", 1 under "Excel".
  qreal highlightPosition() const { return position_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const SkyTokens& t = sky();
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(track, withAlpha(t.muted, 0.12));
    // 12 is the two margins and the gap of 4 each. At a width of 312 a half is 150 wide: the
    // highlight stands at 4 for position 0 and at 4 + 154 = 158 for position 1, ending 4 short of
    // the edge.
    const qreal half = (width() - 12) / 2.0;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The layout swaps the buttons when reading right to left, so the drawn highlight is mirrored
    // to stay under its button.
    const qreal at = rtl ? 1.0 - position_ : position_;
    QPainterPath mark;
    mark.addRoundedRect(QRectF(4 + at * (half + 4), 4, half, height() - 8), 9, 9);
    p.fillPath(mark, t.card);
    p.setPen(QPen(withAlpha(t.primary, 0.35), 1));
    p.drawPath(mark);
  }

 private:
  QString chosen_;
  qreal position_ = 0;
};
}  // namespace

// Puts a scrolling column into `outer` and returns its layout. The layout's parentWidget() is the
// scrolled body, which callers use as parent for what they add. The area takes the spare height,
// so a button added to `outer` afterwards stays visible below it.
QVBoxLayout* kbSheetColumn(QWidget* sheet, QVBoxLayout* outer) {
  auto* area = new QScrollArea(sheet);
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 0, 0);
  // The body was made without a parent; the scroll area takes ownership of it here.
  area->setWidget(body);
  outer->addWidget(area, 1);
  return col;
}

KhataExportSheet::KhataExportSheet(KhatasScreen* board, QWidget* parent) : QWidget(parent), board_(board) {
  setObjectName(QStringLiteral("khataExportSheet"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 16, 16, 16);
  col_ = kbSheetColumn(this, outer);
  // The export button lies outside the scrolled column, so rebuild() does not delete it but sets
  // its text, icon and state anew.
  go_ = new QPushButton(currentStrings()[Txt::expExport], this);
  go_->setObjectName(QStringLiteral("exportGo"));
  go_->setProperty("qirvaneButton", QStringLiteral("filled"));
  go_->setFixedHeight(54);
  go_->setIconSize(QSize(20, 20));
  connect(go_, &QPushButton::clicked, this, [this] { spawn(exportNow(), this, QStringLiteral("export")); });
  outer->addWidget(go_);
  // Drawn again in a new language while it stands.
  kit::followLanguage(this, [this] { rebuild(); });
}

// Empties the column and builds it again from the board's present setup. Called after a change of
// a choice, after a sheet opened from here closes, and when the busy state changes. Without a
// board the old content stays.
void KhataExportSheet::rebuild() {
  if (!board_) return;
  while (QLayoutItem* item = col_->takeAt(0)) {
    // Deleted later, not at once: a rebuild can start from the click of a button in this very
    // column, and that button's handler is still running.
    if (QWidget* w = item->widget()) w->deleteLater();
    // Layout items do not own the widgets in them, so the widgets of a nested layout are released
    // one by one before the item goes.
    if (QLayout* l = item->layout()) {
      while (QLayoutItem* inner = l->takeAt(0)) {
        if (QWidget* w = inner->widget()) w->deleteLater();
        delete inner;
      }
    }
    delete item;
  }
  const Strings& s = currentStrings();
  QWidget* body = col_->parentWidget();
  const KbExportSetup setup = board_->exportSetup();
  // For the handlers connected below, which outlive this call. The helper lambdas that capture by
  // reference are used during the rebuild alone and must not be stored.
  QPointer<KhataExportSheet> self(this);
  QPointer<KhatasScreen> board = board_;
  auto heading = [&](const QString& t, qreal size) {
    auto* l = new QLabel(t, body);
    l->setFont(fontPx(size, 800));
    l->setWordWrap(true);
    col_->addWidget(l);
  };
  auto row = [&]() {
    auto* w = new QWidget(body);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    col_->addWidget(w);
    return l;
  };
  // Starts from the board's setup at the time of the click, not from the copy this build was drawn
  // with, so that a change made in between is kept. It captures by value because the handlers keep
  // copies of it.
  auto change = [self, board](std::function<void(KbExportSetup&)> fn) {
    if (!board) return;
    KbExportSetup next = board->exportSetup();
    fn(next);
    board->setExportSetup(next);
    if (self) self->rebuild();
  };

  const SkyTokens& t = sky();
  {
    // The title with the door to the saved setups at its end.
    auto* top = row();
    auto* title = new QLabel(s[Txt::downloadKhatasList], body);
    title->setFont(fontPx(20, 800));
    title->setWordWrap(true);
    top->addWidget(title, 1);
    auto* templates = new QToolButton(body);
    templates->setObjectName(QStringLiteral("exportTemplates"));
    templates->setAutoRaise(true);
    templates->setToolTip(s[Txt::templates]);
    templates->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/bookmark_border"), 22, t.ink, devicePixelRatioF())));
    templates->setIconSize(QSize(22, 22));
    // Like the other controls of the sheet, it is off while an export runs; a rebuild after the
    // run turns it on again.
    templates->setEnabled(!busy_);
    connect(templates, &QToolButton::clicked, this, [self, board] {
      if (!self || !board) return;
      // The coroutine lambda captures nothing and gets the pointers as parameters. Parameters are
      // copied into the coroutine's frame, whereas captures would vanish with the temporary
      // closure at the first wait.
      spawn(
          [](QPointer<KhataExportSheet> sheet, QPointer<KhatasScreen> b) -> QCoro::Task<> {
            auto picking = showKhataTemplatesSheet(b);
            const std::optional<QString> format = co_await picking;
            if (!sheet || !b) co_return;
            if (format) {
              // Read again after the wait, so that columns or options changed meanwhile stay and
              // the format alone is replaced.
              KbExportSetup next = b->exportSetup();
              next.format = *format;
              b->setExportSetup(next);
            }
            sheet->rebuild();
          }(self, board),
          self.data(), QStringLiteral("export templates"));
    });
    top->addWidget(templates);
    auto* preview = new QToolButton(body);
    preview->setObjectName(QStringLiteral("exportPreview"));
    preview->setAutoRaise(true);
    preview->setToolTip(s[Txt::preview]);
    preview->setAccessibleName(s[Txt::preview]);
    preview->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/visibility"), 22, t.ink, devicePixelRatioF())));
    preview->setIconSize(QSize(22, 22));
    preview->setEnabled(!busy_);
    connect(preview, &QToolButton::clicked, this, [self, board] {
      if (!self || !board) return;
      spawn(showKhataExportPreview(self, board), self.data(), QStringLiteral("export preview"));
    });
    top->addWidget(preview);
  }
  // May be empty while the board has no summary. The count line then shows a dash, and the notice
  // of no matches is left out, since zero is not yet known.
  const auto shown = board_->summary();
  // "12 khatas · PDF": what the export holds and in which form.
  auto* count = new QLabel((shown ? countText(shown->khataCount, s[Txt::nKhatasOne], QStringLiteral("{n} ") + s[Txt::khatas].toLower())
                                     : QStringLiteral("— ") + s[Txt::khatas].toLower()) +
                                  QStringLiteral(" \u00B7 ") + setup.format.toUpper(),
                           body);
  count->setObjectName(QStringLiteral("exportCount"));
  tint(count, QPalette::WindowText, t.muted);
  col_->addWidget(count);
  auto notice = [&](const char* name, const QString& text, const QColor& tone) {
    auto* box = new QLabel(text, body);
    box->setObjectName(QString::fromLatin1(name));
    box->setWordWrap(true);
    box->setContentsMargins(12, 10, 12, 10);
    // A label paints no background by itself; without this the palette's Window colour would not
    // show.
    box->setAutoFillBackground(true);
    QPalette bp = box->palette();
    bp.setColor(QPalette::Window, withAlpha(tone, 0.14));
    bp.setColor(QPalette::WindowText, t.ink);
    box->setPalette(bp);
    col_->addWidget(box);
    return box;
  };
  if (shown && shown->khataCount == 0) notice("exportNoMatch", s[Txt::noKhatasMatchExport], t.warn);

  // A card: icon, title over what it holds, and where a tap leads.
  auto card = [&](const char* name, const QString& icon, const QString& title, const QString& subtitle,
                  const QString& trailing, bool tinted) {
    auto* b = new ExportCard(body);
    b->setObjectName(QString::fromLatin1(name));
    b->setProperty("qirvaneButton", QStringLiteral("outlined"));
    // A longer subtitle gets room for a second line. "Sorted by khata number" has 22 characters
    // and gives 60; "Grouped by customer · khata number order" has 40 and gives 72.
    b->setMinimumHeight(subtitle.size() > 28 ? 72 : 60);
    b->setCursor(Qt::PointingHandCursor);
    b->setAccessibleName(title);
    b->setAccessibleDescription(subtitle);
    auto* l = new QHBoxLayout(b);
    l->setContentsMargins(14, 8, 14, 8);
    l->setSpacing(12);
    auto* glyph = new QLabel(b);
    glyph->setPixmap(IconRegistry::pixmap(icon, 22, t.primary, devicePixelRatioF()));
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->addWidget(glyph);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* head = new QLabel(title, b);
    head->setFont(fontPx(14, 700));
    auto* sub = new QLabel(subtitle, b);
    sub->setFont(fontPx(12, 500));
    sub->setWordWrap(true);
    tint(sub, QPalette::WindowText, t.muted);
    // Mouse events pass through the labels to the card, so a tap on the text presses the button.
    for (QLabel* x : {head, sub}) {
      x->setAttribute(Qt::WA_TransparentForMouseEvents);
      texts->addWidget(x);
    }
    l->addLayout(texts, 1);
    if (!trailing.isEmpty()) {
      auto* end = new QLabel(trailing, b);
      end->setFont(fontPx(13, 700));
      end->setAttribute(Qt::WA_TransparentForMouseEvents);
      tint(end, QPalette::WindowText, t.accent);
      l->addWidget(end);
    }
    // The drawn chevron, in the accent colour.
    auto* chevron = new QLabel(b);
    chevron->setObjectName(QString::fromLatin1(name) + QStringLiteral("Chevron"));
    chevron->setPixmap(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 20, t.accent, devicePixelRatioF()));
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->addWidget(chevron);
    // The card of what decides the rows stands out in the primary tint.
    if (tinted) b->setTint(withAlpha(t.primary, 0.10));
    b->setEnabled(!busy_);
    col_->addWidget(b);
    return b;
  };
  heading(s[Txt::expFormat], 14.5);
  {
    // The highlight slides from the half the sheet showed before this build.
    const QString before = property("kbShownFormat").toString();
    const QString chosen = setup.format == u"excel" ? QStringLiteral("excel") : QStringLiteral("pdf");
    auto* formats = new KbFormatSwitch(before.isEmpty() ? chosen : before, chosen,
                                       [change](const QString& v) { change([v](KbExportSetup& x) { x.format = v; }); }, body);
    formats->setEnabled(!busy_);
    setProperty("kbShownFormat", chosen);
    col_->addWidget(formats);
  }

  KbColumnInputs in;
  in.now = Clock::current().now();
  const qsizetype catalogue = kbColumns(s, in, setup.options.customCols).size();
  QPushButton* columns = card("exportColumns", QStringLiteral("round/view_list"), s[Txt::expColumns],
                              kbSheetText(s, "khExpColsChosen", "{n} of {m} chosen")
                                  .replace(QStringLiteral("{n}"), QString::number(setup.options.cols.size()))
                                  .replace(QStringLiteral("{m}"), QString::number(catalogue)),
                              QString(), false);
  // A card that opens a sheet of the board's choices; this sheet redraws after it.
  const auto opensSheet = [this, self, board](QPushButton* b, QCoro::Task<> (*open)(KhatasScreen*), const char* what) {
    connect(b, &QPushButton::clicked, this, [self, board, open, what] {
      if (!self || !board) return;
      spawn(
          [](QPointer<KhataExportSheet> sheet, QPointer<KhatasScreen> bd, QCoro::Task<> (*fn)(KhatasScreen*)) -> QCoro::Task<> {
            auto shown = fn(bd);
            co_await shown;
            if (sheet) sheet->rebuild();
          }(self, board, open),
          self.data(), QString::fromLatin1(what));
    });
  };
  opensSheet(columns, &showKhataColumnPicker, "export columns");
  // Exactly the limit still passes: with 14 allowed, the 15th column brings the warning. The
  // export button stays enabled, and kbRunExport makes the same test before it reads anything.
  if (setup.format != u"excel" && setup.options.cols.size() > kKbMaxPdfColumns) {
    // A printed page holds 14 columns; the workbook any number.
    auto* warn = row();
    auto* text = new QLabel(s[Txt::tooManyColumnsPdf], body);
    text->setObjectName(QStringLiteral("exportTooMany"));
    text->setWordWrap(true);
    tint(text, QPalette::WindowText, t.warn);
    warn->addWidget(text, 1);
    auto* toExcel = new QPushButton(s[Txt::switchToExcel], body);
    toExcel->setObjectName(QStringLiteral("exportSwitchExcel"));
    toExcel->setProperty("qirvaneButton", QStringLiteral("text"));
    connect(toExcel, &QPushButton::clicked, this, [change] {
      // Changes the format and leaves the columns as chosen; the rebuild that follows no longer
      // shows the warning.
      change([](KbExportSetup& x) { x.format = QStringLiteral("excel"); });
    });
    warn->addWidget(toExcel);
  }

  // How the rows are grouped and ordered, and the printed list's heading: the options
  // sheet; the card says what is chosen.
  QPushButton* optionsCard = card("exportOptions", QStringLiteral("round/tune"), QStringLiteral("Options"),
                                  kbExportOrderLine(s, setup.options), QString(), false);
  opensSheet(optionsCard, &showKhataExportOptionsSheet, "export options");

  // The filters of the board decide the rows; changing them leaves for the filter page
  // and comes back to the sheet.
  const int count0 = shown ? shown->khataCount : 0;
  QPushButton* filters = card("exportFilters", QStringLiteral("round/filter_list"),
                              kbSheetText(s, "khExpFiltersApply", "Filters apply"),
                              countKeyed(s, count0, "khExpShownNow", "Exporting the {n} khata shown now", "Exporting the {n} khatas shown now"),
                              s[Txt::change], true);
  // The sheet is popped first, which ends the wait in showKhataExportSheet and lets it store the
  // choices. From then on this sheet may be gone, so the task takes the board alone and is tied to
  // it, not to the sheet.
  connect(filters, &QPushButton::clicked, this, [self, board] {
    if (!self || !board) return;
    if (NavStack* st = NavStack::of(self)) st->pop();
    spawn(
        [](QPointer<KhatasScreen> b) -> QCoro::Task<> {
          if (!b) co_return;
          auto picking = showKhataFilterPage(b);
          co_await picking;
          if (!b) co_return;
          auto again = showKhataExportSheet(b);
          co_await again;
        }(board),
        board.data(), QStringLiteral("export filters"));
  });
  ProviderContainer* container = board_->container();
  // The card appears for users who hold the right to edit the business, the right its target page
  // is about.
  if (container && container->read(hasPermProvider(QStringLiteral("edit_business")))) {
    QPushButton* branding = card("exportBranding", QStringLiteral("outlined/format_paint"),
                                 kbSheetText(s, "stkBranding", "Customize branding"),
                                 kbSheetText(s, "khExpBrandingSub", "Header, footer, accent colour, totals…"), QString(),
                                 false);
    connect(branding, &QPushButton::clicked, this, [self] {
      if (!self) return;
      if (NavStack* st = NavStack::of(self)) st->pop();
      AppRouter::instance().pushLocation(QStringLiteral("/document-settings?type=khatas_export"));
    });
  }
  col_->addStretch(1);

  go_->setEnabled(!busy_);
  // While busy a 16-point ring stands where the download icon was, before the same label.
  auto* busyRow = go_->findChild<QWidget*>(QStringLiteral("exportBusy"), Qt::FindDirectChildrenOnly);
  if (busy_ && !busyRow) {
    busyRow = new QWidget(go_);
    busyRow->setObjectName(QStringLiteral("exportBusy"));
    busyRow->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* h = new QHBoxLayout(busyRow);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    h->addStretch(1);
    auto* ring = new TurningRing(busyRow, 16);
    ring->setObjectName(QStringLiteral("busyRing"));
    h->addWidget(ring, 0, Qt::AlignVCenter);
    auto* label = new QLabel(busyRow);
    label->setObjectName(QStringLiteral("exportBusyLabel"));
    h->addWidget(label, 0, Qt::AlignVCenter);
    h->addStretch(1);
    auto* fill = new QHBoxLayout(go_);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(busyRow);
  }
  if (busyRow) {
    busyRow->setVisible(busy_);
    // Set on each rebuild, with the row's text and font, so that a new theme or language reaches a
    // row made earlier. The disabled colours fit because the button is disabled while the row
    // shows.
    if (auto* ring = busyRow->findChild<TurningRing*>(QStringLiteral("busyRing"))) ring->setColor(go_->palette().color(QPalette::Disabled, QPalette::ButtonText));
    if (auto* label = busyRow->findChild<QLabel*>(QStringLiteral("exportBusyLabel"))) {
      label->setText(s[Txt::expExport]);
      label->setFont(go_->font());
      tint(label, QPalette::WindowText, go_->palette().color(QPalette::Disabled, QPalette::ButtonText));
    }
  }
  // The button's own text and icon are emptied while busy; they would be painted beneath the ring
  // and its label.
  go_->setText(busy_ ? QString() : s[Txt::expExport]);
  go_->setIcon(busy_ ? QIcon() : QIcon(IconRegistry::pixmap(QStringLiteral("round/download"), 20, QColor(Qt::white), devicePixelRatioF())));
}

std::optional<KbExportBuild> KhataExportSheet::build() const {
  if (!board_) return std::nullopt;
  return board_->buildExport();
}

namespace {
// The list's file, made and handed over; false (after saying why) when none was made.
QCoro::Task<bool> kbRunExport(QPointer<KhatasScreen> board, KbExportSetup setup, QPointer<QWidget> sheet,
                              QPointer<QWidget> win) {
  // The parameters are by value: the coroutine may outlive the sheet and the window that started
  // it. Messages go to the sheet if it still stands, otherwise to the window, and are dropped when
  // both are gone.
  const Strings& s = currentStrings();
  const auto say = [sheet, win](const QString& m) {
    if (QWidget* to = sheet ? sheet.data() : win.data()) showSnack(to, m);
  };
  // Says nothing here, because exportNow has already told the user about an empty choice of
  // columns.
  if (setup.options.cols.isEmpty() || !board) co_return false;
  if (setup.format != u"excel" && setup.options.cols.size() > kKbMaxPdfColumns) {
    say(s[Txt::tooManyColumnsPdf]);
    co_return false;
  }
  // Taken from the board before the read, so the background work needs no widget. Its business id
  // is also what later steps compare against.
  const std::optional<KbExportRequest> request = board->exportRequest();
  if (!request || !board->container()) {
    say(s[Txt::noKhatasToExport]);
    co_return false;
  }
  // The page closed or another shop opened while the list was read or drawn: nothing is
  // offered, and the progress closes with the task.
  const auto stillAsked = [board, biz = request->businessId] { return board && board->businessId() == biz; };
  try {
    auto reading = kbReadExportInBackground(board->container()->read(dbProvider), *request);
    std::optional<KbExportBuild> built = co_await reading;
    // Asked again after the read and after the drawing, because the page can close or the shop
    // change during either.
    if (!stillAsked()) co_return false;
    if (!built) {
      say(s[Txt::noKhatasToExport]);
      co_return false;
    }
    if (setup.format == u"excel") {
      // "qirvane-khatas.xlsx": the heading row in bold over the rows, on a sheet named
      // in the user's language.
      auto shared = pdf::shareDynamicXlsx(kbWorkbookHeader(*built), built->xlsRows, s[Txt::khatas]);
      co_await shared;
      // Let go once the sharing is done, as the workbook is written from its rows. For a PDF the
      // build can go earlier, when the drawing has been handed its table.
      kbLetGoOfBuild(std::move(built));
    } else {
      // The made list is offered to save or print over the board.
      pdf::PresentContext ctx = ledgerPresentContext(board);
      auto drawing = pdf::drawKhataBoardPdf(built->chrome, kbBoardTable(*built, s[Txt::khatas], setup.listTitle.trimmed()));
      kbLetGoOfBuild(std::move(built));
      const QByteArray bytes = co_await drawing;
      if (!stillAsked()) co_return false;
      auto shown = pdf::presentPdf(std::move(ctx), bytes, pdf::kKhataBoardPdfName, false);
      co_await shown;
    }
  } catch (const std::exception& e) {
    logLine("khatas", QString::fromUtf8(e.what()));
    // The error is logged in any case, but is shown just when the board still has the business the
    // export was asked for.
    if (!stillAsked()) co_return false;  // the books closed with the page
    if (QWidget* to = sheet ? sheet.data() : win.data()) showSnack(to, s[Txt::somethingWentWrong], SnackOptions{std::nullopt, true, {}});
    co_return false;
  }
  co_return true;
}
}  // namespace

// Runs the checks in order of cost: nothing shown, no column, then the approval, and the export
// last. The sheet may be deleted during the waits, so members are touched after `self` has been
// tested.
QCoro::Task<> KhataExportSheet::exportNow() {
  QPointer<KhataExportSheet> self(this);
  // A second press while a run is marked busy does nothing.
  if (!board_ || busy_) co_return;
  const Strings& s = currentStrings();
  const KbExportSetup setup = board_->exportSetup();
  if (const auto shown = board_->summary(); shown && shown->khataCount == 0) {
    showSnack(this, s[Txt::noKhatasMatchExport]);
    co_return;
  }
  if (setup.options.cols.isEmpty()) {
    showSnack(this, s[Txt::pickOneColumn]);
    co_return;
  }
  if (setup.format != u"excel") {
    // Staff whose documents need the owner's approval ask for it before a PDF is made.
    ProviderContainer* container = board_->container();
    // A workbook goes ahead without this question, and so does a PDF when no business is active.
    if (container && container->read(activeBusinessIdProvider).value()) {
      auto gate = docGenApprovalOk(this, *container, QStringLiteral("export"), QStringLiteral("Khatas export"),
                                   *container->read(activeBusinessIdProvider).value());
      const bool allowed = co_await gate;
      // Both are tested again: the sheet or the board may have gone while the approval was open.
      if (!allowed || !self || !board_) co_return;
    }
  }
  // Set before the rebuild, which reads it to disable the controls and to show the ring.
  busy_ = true;
  rebuild();
  bool made = false;
  try {
    // Not a coroutine itself: it passes copies to kbRunExport, whose frame keeps them. The
    // captured pointers turn null if the sheet or window goes, so the work can continue without
    // them.
    std::function<QCoro::Task<bool>()> work = [board = board_, setup, sheet = QPointer<QWidget>(this),
                                               win = QPointer<QWidget>(window())] {
      return kbRunExport(board, setup, sheet, win);
    };
    auto run = runWithProgress<bool>(this, work, s[Txt::exportData], true, QStringList{});
    made = co_await run;
  } catch (const std::exception& e) {
    logLine("khatas", QString::fromUtf8(e.what()));
    if (self) showSnack(self, s[Txt::somethingWentWrong], SnackOptions{std::nullopt, true, {}});
  }
  if (!self) co_return;
  // A made list closes the sheet; otherwise it stays for another try.
  if (made) {
    // busy_ stays true here, so the closing sheet cannot start another export.
    if (NavStack* st = NavStack::of(self)) st->pop();
    co_return;
  }
  // Reached after a refusal or an error: the rebuild enables the controls again with the choices
  // unchanged.
  busy_ = false;
  rebuild();
}

// Opens the sheet and stays suspended until it closes, then stores what changed. The board must
// exist at the call, since it is used before any test; after the wait it is tested through the
// QPointer.
QCoro::Task<> showKhataExportSheet(KhatasScreen* board) {
  QPointer<KhatasScreen> b(board);
  ProviderContainer* c = board->container();
  const std::optional<QString> biz = c ? c->read(activeBusinessIdProvider).value() : std::nullopt;
  if (c && biz && board->exportSetup().loadedBiz != *biz) {  // read once per business
    KbExportSetup setup = board->exportSetup();
    const auto row = Phase1Queries(c->read(dbProvider)).getBusiness(*biz);
    // With no row or no active business the sheet opens on the choices the board already has.
    if (row && loadKbExportChoices(setup, *biz, row->settingsJson())) board->setExportSetup(setup);
  }
  // The choices as the sheet opens on them: what it changes against these is stored.
  const KbExportSetup asOpened = board->exportSetup();
  SheetBuilder build = [b]() -> QWidget* { return new KhataExportSheet(b); };
  SheetOptions options;
  options.intent = SheetIntent::form;
  options.showDragHandle = true;
  options.maxHeight = 0.85;
  auto shown = showAppSheet(board, build, options);
  co_await shown;
  // However the sheet closed, the choices it changed are kept for the business. Refused,
  // the board takes back the choices as stored, so that the sheet shows them when it
  // opens again.
  if (!b || !biz || !b->container()) co_return;
  // Saved from the board's setup at this moment, which also includes changes made through the
  // columns and options sheets. Written or unchanged, there is nothing left to do.
  if (saveKbExportChoices(*b->container(), *biz, asOpened, b->exportSetup(), b) != KbChoicesSave::refused) co_return;
  const auto row = Phase1Queries(b->container()->read(dbProvider)).getBusiness(*biz);
  if (!row) co_return;
  KbExportSetup stored = b->exportSetup();
  // Without the reset loadKbExportChoices would see the same business id and return at once,
  // leaving the refused choices in place.
  stored.loadedBiz.reset();
  loadKbExportChoices(stored, *biz, row->settingsJson());
  b->setExportSetup(stored);
}

// The combined case is tested first, since the single tests after it would also match. Guarantor
// khatas are not named: that option turns grouping on, so the line then says at least "Grouped by
// customer".
QString kbExportOrderLine(const Strings& s, const KbExportOptions& o) {
  if (o.groupByCustomer && o.sortByKhataNo)
    return kbSheetText(s, "khExpOrderBoth", "Grouped by customer \u00B7 khata number order");
  if (o.groupByCustomer) return kbSheetText(s, "khExpOrderGrouped", "Grouped by customer");
  if (o.sortByKhataNo) return kbSheetText(s, "khExpOrderNumber", "Sorted by khata number");
  return kbSheetText(s, "khExpOrderDefault", "Default order");
}

// Unlike the export sheet, this one is not rebuilt on a change: the switches are set in place by
// showChoices, so the heading field keeps its cursor while options change.
KhataExportOptionsSheet::KhataExportOptionsSheet(KhatasScreen* board, QWidget* parent)
    : QWidget(parent), board_(board) {
  setObjectName(QStringLiteral("khataExportOptions"));
  const SkyTokens& t = sky();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 16, 16, 16);
  QVBoxLayout* col = kbSheetColumn(this, outer);
  QWidget* body = col->parentWidget();
  col->setSpacing(8);
  auto* title = new QLabel(QStringLiteral("Options"), body);
  title->setFont(fontPx(20, 800));
  col->addWidget(title);
  const KbExportSetup setup = board_ ? board_->exportSetup() : KbExportSetup{};
  // The same English in every language.
  const struct {
    KbExportOption which;
    const char* name;
    const char* title;
    const char* subtitle;
  } options[] = {
      {KbExportOption::groupByCustomer, "opt:group", "Group by customer", "One total row per customer"},
      {KbExportOption::showGuarantorKhatas, "opt:guarantors", "Show guarantor khatas",
       "Guarantee-linked customers print together"},
      {KbExportOption::sortByKhataNo, "opt:sortNo", "Sort by khata number", "Order rows by khata #"},
  };
  for (const auto& o : options) {
    // Created off; the showChoices call at the end of the constructor gives it the board's state.
    auto* sw = new ExportOptionSwitch(QString::fromUtf8(o.title), QString::fromUtf8(o.subtitle), false, body);
    sw->setObjectName(QString::fromLatin1(o.name));
    const KbExportOption which = o.which;
    // Connected to clicked, which setChecked does not emit, so showChoices can set the switches
    // without coming back here. It has to run after a click because one option can move another:
    // guarantors on also switches grouping on.
    connect(sw, &QAbstractButton::clicked, this, [this, which](bool on) {
      if (!board_) return;
      KbExportSetup next = board_->exportSetup();
      setKbExportOption(next.options, which, on);
      board_->setExportSetup(next);
      showChoices();
    });
    switches_ << sw;
    col->addWidget(sw);
  }
  if (setup.format != u"excel") {
    // The printed list's own heading; a workbook has none.
    auto* label = new QLabel(QStringLiteral("List heading (optional)"), body);
    label->setFont(fontPx(13, 700));
    col->addSpacing(6);
    col->addWidget(label);
    auto* field = new QLineEdit(setup.listTitle, body);
    field->setObjectName(QStringLiteral("exportTitle"));
    field->setMinimumHeight(40);
    field->setAccessibleName(label->text());
    // Sentence capitalisation is the on-screen keyboard's; typed text is kept as it is.
    connect(field, &QLineEdit::textEdited, this, [this](const QString& text) {
      if (!board_) return;
      KbExportSetup next = board_->exportSetup();
      next.listTitle = text;
      board_->setExportSetup(next);
    });
    col->addWidget(field);
    // The help under the field: two lines at most, then an ellipsis.
    auto* help = new AutoText(
        labelContent(QStringLiteral("A centred title at the top of the printed list"), fontPx(12, 500), t.muted, 2), body);
    help->setObjectName(QStringLiteral("exportTitleHelp"));
    // The text's own width is ignored by the layout, so a long line is cut to the sheet instead of
    // widening it.
    help->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    col->addWidget(help);
  }
  col->addStretch(1);
  auto* done = new QPushButton(this);
  done->setObjectName(QStringLiteral("optionsDone"));
  kit::setTextFollowing(done, Txt::done);
  done->setProperty("qirvaneButton", QStringLiteral("filled"));
  done->setMinimumHeight(48);
  connect(done, &QPushButton::clicked, this, [this] {
    if (NavStack* st = NavStack::of(this)) st->pop();
  });
  // Added to the outer layout, below the scrolled part, so that it stays in view on a low sheet.
  outer->addWidget(done);
  showChoices();
}

// Sets the three switches from the board's options. The size test keeps the positions below in
// range; with a missing board the switches stay as they were.
void KhataExportOptionsSheet::showChoices() {
  if (!board_ || switches_.size() != 3) return;
  const KbExportOptions& o = board_->exportSetup().options;
  const bool on[] = {o.groupByCustomer, o.showGuarantorKhatas, o.sortByKhataNo};
  for (int i = 0; i < 3; ++i) {
    switches_[i]->setChecked(on[i]);
    switches_[i]->update();
  }
}

// Returns nothing, as the sheet has written the choices to the board by the time it closes; the
// waiting export sheet then redraws itself from them.
QCoro::Task<> showKhataExportOptionsSheet(KhatasScreen* board) {
  QPointer<KhatasScreen> b(board);
  SheetBuilder build = [b]() -> QWidget* { return new KhataExportOptionsSheet(b); };
  SheetOptions options;
  options.intent = SheetIntent::form;
  options.showDragHandle = true;
  auto shown = showAppSheet(board, build, options);
  co_await shown;
}

}  // namespace qirvane
