// What the khata lists show of a row to a user without a right: the board, the group
// page, both member pickers of a group and the khata picker of the documents hub.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSet>
#include <QVBoxLayout>

#include <functional>

#include "board_fixture.h"
#include "core/auth/permission_providers.h"
#include "core/prefs/user_prefs.h"
#include "core/format/money_format.h"
#include "core/repos/khata_group_repo.h"
#include "core/repos/ledger_providers.h"
#include "features/common/control_seams.h"
#include "features/common/khata_picker.h"
#include "features/common/reveal_gate.h"
#include "features/khatas/khata_groups_screens.h"
#include "features/khatas/khata_row_delegate.h"
#include "features/khatas/khatas_screen.h"
#include "support/await.h"

namespace qirvane {
namespace {

using test::BoardFixture;

// The khata the lists are searched for: its customer's phone holds the typed digits.
const QString kAccessSearch = QStringLiteral("1234");
const QString kAccessPhone = QStringLiteral("03001234567");

// A shop in dirhams whose rights are the test's.
struct AccessShop : BoardFixture {
  AccessShop(QSet<QString> rights, bool hidden) : BoardFixture(4, nextFile()), granted(std::move(rights)) {
    db->connection().run(QStringLiteral("UPDATE businesses SET currency = 'AED'"));
    // Two customers with a matching phone: one in the group, one outside it.
    for (const char* party : {"p0001", "p0002"})
      db->connection().run(QStringLiteral("INSERT INTO party_phones (id, business_id, party_id, phone, created_at, updated_at) "
                                          "VALUES (?, 'biz', ?, ?, 0, 0)"),
                           QStringLiteral("ph-") + QLatin1String(party), QString::fromLatin1(party), kAccessPhone);
    container = std::make_unique<ProviderContainer>(std::vector<Override>{
        dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
        hasPermProvider.overrideWith([this](Ref&, const QString& key) { return std::make_shared<bool>(granted.contains(key)); })});
    setLastKnownUserId(QStringLiteral("owner-1"));
    container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
    bindCommonControlSeams(*container);
    container->read(balancesHiddenProvider).set(hidden);
    KhataGroupRepo& repo = container->read(khataGroupRepoProvider);
    group = repo.create(QStringLiteral("biz"), QStringLiteral("owner-1"), QStringLiteral("Market street"));
    repo.addKhatas(QStringLiteral("biz"), group, QStringLiteral("owner-1"), {QStringLiteral("k0001")});
  }
  // Each shop in a file of its own.
  static QString nextFile() {
    static int made = 0;
    return QStringLiteral("rowaccess%1").arg(++made);
  }
  QSet<QString> granted;
  QString group;
};

// One row of a list as the user sees it: its amount and its second line.
struct AccessShownRow {
  QString amount;
  QString line;
};

// The row of a list for one khata, as its delegate draws it.
std::optional<AccessShownRow> accessBoardRow(QListView* list, const QString& khataId) {
  auto* model = list ? dynamic_cast<KhataBoardModel*>(list->model()) : nullptr;
  auto* delegate = list ? dynamic_cast<KhataRowDelegate*>(list->itemDelegate()) : nullptr;
  if (!model || !delegate) return std::nullopt;
  for (int i = 0; i < model->rowCount(); ++i)
    if (model->rowAt(i).khata.id() == khataId)
      return AccessShownRow{delegate->amountText(model->rowAt(i)), delegate->secondLine(model->rowAt(i))};
  return std::nullopt;
}

void accessSearch(QWidget* page, const char* field) {
  auto* edit = page->findChild<QLineEdit*>(QString::fromLatin1(field));
  ASSERT_TRUE(edit) << field;
  edit->setText(kAccessSearch);
  BoardFixture::settle();
}

using AccessListRead = std::function<std::optional<AccessShownRow>(AccessShop&)>;

struct AccessListCase {
  const char* name;
  qint64 balance;  // of the row read
  bool showsContact;  // whether the list shows a matched phone at all
  AccessListRead read;
};

std::optional<AccessShownRow> accessReadBoard(AccessShop& shop) {
  KhatasScreen board(*shop.container, {});
  board.resize(420, 700);
  board.show();
  BoardFixture::settle();
  accessSearch(&board, "khatasSearch");
  board.renderNow();
  return accessBoardRow(board.findChild<QListView*>(QStringLiteral("khatasList")), QStringLiteral("k0001"));
}

std::optional<AccessShownRow> accessReadGroupPage(AccessShop& shop) {
  KhataGroupDetailScreen page(*shop.container, shop.group);
  page.resize(420, 700);
  page.show();
  BoardFixture::settle();
  accessSearch(&page, "groupSearch");
  page.renderNow();
  return accessBoardRow(page.findChild<QListView*>(QStringLiteral("groupList")), QStringLiteral("k0001"));
}

std::optional<AccessShownRow> accessReadMemberPicker(AccessShop& shop, bool adding) {
  KhataMemberPicker picker(*shop.container, QStringLiteral("biz"), shop.group, adding);
  picker.resize(420, 700);
  picker.show();
  BoardFixture::settle();
  accessSearch(&picker, "pickerSearch");
  // The group holds the first khata: the remove picker lists it, the add picker the second.
  return accessBoardRow(picker.findChild<QListView*>(), adding ? QStringLiteral("k0002") : QStringLiteral("k0001"));
}

std::optional<AccessShownRow> accessReadKhataPicker(AccessShop& shop) {
  std::optional<AccessShownRow> row;
  {
    QWidget window;
    window.resize(420, 800);
    auto* l = new QVBoxLayout(&window);
    auto* anchor = new QLabel(QStringLiteral("documents"));
    l->addWidget(anchor);
    window.show();
    auto picking = showKhataPicker(anchor, *shop.container, QStringLiteral("biz"));
    BoardFixture::settle();
    auto* picker = window.findChild<KhataPicker*>(QStringLiteral("khataPicker"));
    auto* list = picker ? picker->findChild<QListView*>(QStringLiteral("khataPickerList")) : nullptr;
    for (int i = 0; list && list->model() && i < list->model()->rowCount(); ++i) {
      const QString shown = list->model()->index(i, 0).data(Qt::AccessibleTextRole).toString();
      // "#2 · , Customer 2, <amount>": the amount follows the party's name when shown.
      const qsizetype at = shown.indexOf(QStringLiteral("Customer 2"));
      if (at < 0) continue;
      QString amount = shown.mid(at + 10);
      if (amount.startsWith(QStringLiteral(", "))) amount = amount.mid(2);
      row = AccessShownRow{amount, QString()};
    }
  }
  // The sheet went with its window: its wait ends before the shop does.
  BoardFixture::settle();
  return row;
}

// Every list row that shows money or a contact, for each right: the amount in the
// business's currency only with "view_balances" (masked while balances are hidden),
// the matched phone only with "view_customer_contact".
TEST(KhataRowAccess, EveryListShowsMoneyAndContactsOnlyWithTheirRights) {
  const QList<AccessListCase> lists{
      {"board", BoardFixture::balanceFor(1), true, accessReadBoard},
      {"group page", BoardFixture::balanceFor(1), true, accessReadGroupPage},
      {"remove picker", BoardFixture::balanceFor(1), true, [](AccessShop& s) { return accessReadMemberPicker(s, false); }},
      {"add picker", BoardFixture::balanceFor(2), true, [](AccessShop& s) { return accessReadMemberPicker(s, true); }},
      {"khata picker", BoardFixture::balanceFor(2), false, accessReadKhataPicker},
  };
  struct AccessRights {
    const char* name;
    QSet<QString> granted;
    bool hidden;
    bool money;  // the amount in plain figures
    bool contact;
  };
  const QString balances = QStringLiteral("view_balances"), contacts = QStringLiteral("view_customer_contact");
  const QList<AccessRights> rights{
      {"every right", {balances, contacts}, false, true, true},
      {"no view_balances", {contacts}, false, false, true},
      {"no view_customer_contact", {balances}, false, true, false},
      {"balances hidden", {balances, contacts}, true, false, true},
  };
  for (const AccessRights& r : rights) {
    for (const AccessListCase& list : lists) {
      SCOPED_TRACE(std::string(list.name) + " / " + r.name);
      // The khata picker has no balances switch of its own.
      if (r.hidden && std::string(list.name) == "khata picker") continue;
      AccessShop shop(r.granted, r.hidden);
      const std::optional<AccessShownRow> row = list.read(shop);
      ASSERT_TRUE(row) << "the searched khata is listed";
      const QString plain = formatPaisa(list.balance, u"AED");
      if (r.money) {
        EXPECT_EQ(row->amount, plain);
      } else {
        EXPECT_FALSE(row->amount.contains(formatPaisa(list.balance, u"AED", false))) << row->amount.toStdString();
      }
      if (list.showsContact) {
        EXPECT_EQ(row->line.contains(kAccessPhone), r.contact) << row->line.toStdString();
      }
    }
  }
}

}  // namespace
}  // namespace qirvane
