// The export's preview: the first rows of the list as a table for a workbook, page 1 of
// its PDF as a picture otherwise, each read and made off the UI thread.
#include "features/khatas/khata_export_sheet.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>

#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/pdf/pdf_images.h"
#include "core/pdf/pdf_khata_board.h"
#include "core/pdf/pdf_png.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/log.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/paper_zoom.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/widget_tint.h"
#include "features/khatas/khata_export.h"
#include "features/khatas/khatas_screen.h"

namespace qirvane {

using controls::fontPx;
using controls::withAlpha;

namespace {
// The preview's table: the headings on a shaded row over the first rows, every other
// row tinted, each cell one line of at most 150 px.
class KbPreviewTable : public QWidget {
 public:
  // Fills the table once from the build and keeps no reference to it. Table row 0 holds the
  // headings, so list row r stands in table row r + 1.
  KbPreviewTable(const KbExportBuild& build, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("khataExportPreview"));
    const Strings& s = currentStrings();
    const SkyTokens& t = sky();
    // A list of 7 rows gives n = 7 and a table of 8 rows; one of 500 gives n = 20 and 21 rows. The
    // line under the title names the same n.
    const qsizetype n = std::min<qsizetype>(build.pdfRows.size(), kKbPreviewRows);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 16);
    outer->setSpacing(10);
    auto* head = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(s[Txt::preview], this);
    title->setFont(fontPx(18, 800));
    auto* sub = new QLabel(fill(s[Txt::firstNRows], {{QStringLiteral("{n}"), QString::number(n)}}), this);
    sub->setObjectName(QStringLiteral("previewRowsLine"));
    sub->setFont(fontPx(12, 500));
    tint(sub, QPalette::WindowText, t.muted);
    texts->addWidget(title);
    texts->addWidget(sub);
    head->addLayout(texts, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("previewClose"));
    close->setAutoRaise(true);
    close->setToolTip(s[Txt::cancel]);
    close->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 22, t.ink, devicePixelRatioF())));
    close->setIconSize(QSize(22, 22));
    connect(close, &QToolButton::clicked, this, [this] {
      if (NavStack* st = NavStack::of(this)) st->pop();
    });
    head->addWidget(close, 0, Qt::AlignTop);
    outer->addLayout(head);

    table_ = new QTableWidget(int(n) + 1, int(build.cols.size()), this);
    table_->setObjectName(QStringLiteral("previewTable"));
    table_->horizontalHeader()->hide();
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideRight);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setShowGrid(true);
    table_->setStyleSheet(QStringLiteral("QTableWidget { border: 1px solid %1; border-radius: 10px; gridline-color: %1;"
                                         " background: %2; }")
                              .arg(withAlpha(t.muted, 0.45).name(QColor::HexArgb), t.card.name()));
    const QColor shade = withAlpha(t.primary, 0.10);
    // Asks for 0.45 of the heading shade's own alpha, about 0.045, so that the bands stay fainter
    // than the headings.
    const QColor band = withAlpha(shade, 0.45 * shade.alphaF());
    const auto cell = [&](int r, int c, const QString& text, bool header) {
      auto* item = new QTableWidgetItem(text);
      item->setFont(fontPx(12, header ? 700 : 400));
      item->setForeground(t.ink);
      item->setTextAlignment(Qt::AlignVCenter | (build.cols[c].alignRight ? Qt::AlignRight : Qt::AlignLeft));
      if (header) item->setBackground(shade);
      else if (r % 2 == 0) item->setBackground(band);  // the 2nd, 4th… row below the headings
      table_->setItem(r, c, item);
    };
    for (int c = 0; c < build.cols.size(); ++c) cell(0, c, build.cols[c].heading, true);
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < build.cols.size(); ++c) cell(r + 1, c, build.pdfRows[r].value(c), false);
    table_->resizeColumnsToContents();
    // The cap comes after fitting to the contents, which would otherwise widen the columns again.
    // A text wider than its column ends in an ellipsis, since wrapping is off.
    for (int c = 0; c < build.cols.size(); ++c) table_->setColumnWidth(c, std::min(table_->columnWidth(c), 150));
    table_->resizeRowsToContents();
    outer->addWidget(table_, 1);
  }
  QSize sizeHint() const override { return {640, 560}; }

 private:
  static constexpr qsizetype kKbPreviewRows = 20;
  QTableWidget* table_ = nullptr;
};

// Page 1 of the list's PDF, made as the export makes it, as a picture; null on failure.
// The pages of a large shop's list take seconds: they are drawn, and page 1 turned into a
// picture, on a worker, so the window goes on meanwhile.
QCoro::Task<QImage> kbPreviewPage(KbExportBuild built, QString listTitle) {
  // The build and the title are taken by value because the coroutine goes on after its caller's
  // statement has finished; references could dangle across the waits.
  auto completing = pdf::completeChrome(built.chrome);
  const pdf::ChromeInputs chrome = co_await completing;
  // The table is made in the capture list, thus on the calling thread with the strings current at
  // that moment. The worker gets finished copies and touches no widget.
  QFuture<QImage> drawing = QtConcurrent::run(
      [chrome, table = kbBoardTable(built, currentStrings()[Txt::khatas], listTitle.trimmed())] {
        return QImage::fromData(pdf::rasterFirstPagePng(pdf::khataBoardPdfBytes(chrome, table), 150));
      });
  co_return co_await drawing;
}

// An empty build means that nothing was read. The page stays null for a workbook as well as after
// a failed drawing, so the format must be looked at before the picture is judged.
struct KbPreviewMade {
  std::optional<KbExportBuild> build;
  QImage page;
};
}  // namespace

// Reads the list, then shows either the table or page 1. Both widgets may be deleted while a task
// is awaited, hence the QPointers and the tests after the waits.
QCoro::Task<> showKhataExportPreview(QWidget* context, KhatasScreen* board) {
  QPointer<QWidget> ctx(context);
  QPointer<KhatasScreen> b(board);
  const Strings& s = currentStrings();
  if (!board) co_return;
  // A summary that is not there yet does not stop the preview; the read then decides whether there
  // is anything to show.
  if (const auto shown = board->summary(); shown && shown->khataCount == 0) {
    showSnack(context, s[Txt::noKhatasMatchExport]);
    co_return;
  }
  // A copy taken once: a format changed while the list is being read does not affect this preview.
  const KbExportSetup setup = board->exportSetup();
  KbPreviewMade made;
  try {
    // Captures of a coroutine lambda live in the closure, not in the coroutine's frame, so the
    // closure has to last as long as the task. This one stays in a local until the run has been
    // awaited.
    std::function<QCoro::Task<KbPreviewMade>()> work = [b, setup]() -> QCoro::Task<KbPreviewMade> {
      KbPreviewMade out;
      const std::optional<KbExportRequest> request = b ? b->exportRequest() : std::nullopt;
      if (!request || !b->container()) co_return out;
      auto reading = kbReadExportInBackground(b->container()->read(dbProvider), *request);
      out.build = co_await reading;
      // Another business may have been opened during the read; its board must not show the rows of
      // the earlier one, so an empty result is returned.
      if (!b || b->businessId() != request->businessId) co_return KbPreviewMade{};
      if (out.build && setup.format != u"excel") {
        auto page = kbPreviewPage(*out.build, setup.listTitle);
        out.page = co_await page;
      }
      co_return out;
    };
    auto run = runWithProgress<KbPreviewMade>(context, work, s[Txt::preview], false, QStringList{});
    made = co_await run;
  } catch (const std::exception& e) {
    logLine("khatas", QStringLiteral("export preview failed: %1").arg(QString::fromUtf8(e.what())));
  }
  if (!ctx || !b) co_return;
  if (!made.build) {
    showSnack(ctx, s[Txt::noKhatasMatchExport]);
    co_return;
  }
  if (setup.format == u"excel") {
    // The table is built from this copy when the sheet asks for it, independent of what the board
    // holds by then.
    const KbExportBuild build = *made.build;
    SheetBuilder sheet = [build]() -> QWidget* { return new KbPreviewTable(build, nullptr); };
    SheetOptions options;
    options.intent = SheetIntent::form;
    options.showDragHandle = true;
    auto shown = showAppSheet(ctx, sheet, options);
    co_await shown;
    co_return;
  }
  // From here on the picture alone is used, so the rows, which may be many, need not be held while
  // the zoom view stands open.
  kbLetGoOfBuild(std::move(made.build));
  const QImage page = made.page;
  if (page.isNull()) {
    showSnack(ctx, s[Txt::somethingWentWrong], SnackOptions{.error = true});
    co_return;
  }
  auto zoom = showPaperZoom(ctx, page, s[Txt::cancel]);
  co_await zoom;
}

}  // namespace qirvane
