// The khata export sheet stores its choices with the business when it closes. A write
// refused then (the business gone meanwhile, a trigger refusing the row) says so in the
// refusal's words, stores nothing, and the board takes back the choices as stored, so
// that the sheet opens again on them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QVBoxLayout>

#include "core/db/query.h"
#include "core/nav/nav_stack.h"
#include "core/pdf/pdf_doc_config.h"
#include "core/util/async.h"
#include "features/common/kit/snack_bar.h"
#include "features/khatas/khata_export_sheet.h"
#include "features/khatas/khatas_screen.h"
#include "khatas/board_fixture.h"
#include "khatas/export_sheet_window.h"

namespace qirvane {
namespace {

using test::BoardFixture;

struct RefusedCase {
  const char* what;
  const char* change;  // made while the sheet is open, in the turn of its closing
  const char* said;
};

TEST(KhataExportChoicesRefused, ARefusedWriteSaysSoAndTheSheetShowsWhatIsStored) {
  const RefusedCase cases[] = {
      {"a trigger refusing the business row",
       "CREATE TRIGGER refuse_business BEFORE UPDATE ON businesses BEGIN SELECT RAISE(ABORT, 'refused'); END",
       "Could not save. Please try again."},
      {"the business put in the trash meanwhile", "UPDATE businesses SET deleted_at = 1",
       "This was deleted. You can find it in Trash."},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.what);
    BoardFixture f(3, QStringLiteral("refused-%1").arg(&c - cases));
    const char* saved = R"({"pdf_docs":{"khatas_export":{"export_format":"excel","export_list_heading":"March"}}})";
    f.db->connection().run(QStringLiteral("UPDATE businesses SET settings_json = ?"), QString::fromLatin1(saved));
    const auto settings = [&f] {
      return query::scalar<QString>(f.db->connection(), QStringLiteral("SELECT settings_json FROM businesses WHERE id = 'biz'"));
    };
    test::ExportSheetWindow shown(f, {420, 900});
    KhatasScreen* board = shown.board;
    const auto open = [&shown] { return shown.openedSheet(); };
    KhataExportSheet* sheet = open();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(board->exportSetup().format, QStringLiteral("excel"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QWidget* pdf = nullptr;
    for (auto* w : sheet->findChildren<QWidget*>(QStringLiteral("format:pdf")))
      if (w->isVisible()) pdf = w;
    ASSERT_TRUE(pdf);
    QTest::mouseClick(pdf, Qt::LeftButton, {}, pdf->rect().center());
    BoardFixture::settle();
    ASSERT_EQ(board->exportSetup().format, QStringLiteral("pdf"));

    const QString before = settings();
    f.db->connection().run(QStringLiteral("DELETE FROM outbox"));
    f.db->connection().run(QString::fromLatin1(c.change));
    NavStack::of(sheet)->pop();
    BoardFixture::settle();

    EXPECT_EQ(settings(), before);
    EXPECT_EQ(query::scalar<qint64>(f.db->connection(), QStringLiteral("SELECT COUNT(*) FROM outbox")), 0);
    QStringList snacks;
    for (QWidget* w : QApplication::allWidgets())
      if (auto* bar = qobject_cast<SnackBar*>(w)) snacks << bar->message();
    EXPECT_TRUE(snacks.contains(QString::fromUtf8(c.said))) << snacks.join(u'|').toStdString();
    // The board holds the choices as stored, and the sheet opens on them.
    EXPECT_EQ(board->exportSetup().format, QStringLiteral("excel"));
    EXPECT_EQ(board->exportSetup().listTitle, QStringLiteral("March"));
    f.db->connection().run(QStringLiteral("DROP TRIGGER IF EXISTS refuse_business"));
    sheet = open();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(board->exportSetup().format, QStringLiteral("excel"));
    NavStack::of(sheet)->pop();
    BoardFixture::settle();
  }
}

}  // namespace
}  // namespace qirvane
