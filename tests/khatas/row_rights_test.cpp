// Every khata list that shows a balance or a search's matched phone (the board, a
// group's page and both member pickers) shows them only as far as the signed-in
// member may see them, with the business's currency and the balances switch.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <functional>
#include <utility>
#include <vector>

#include "board_fixture.h"
#include "core/account/app_mode.h"
#include "core/format/money_format.h"
#include "core/repos/khata_group_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/util/clock.h"
#include "features/common/khata/khata_board_logic.h"
#include "features/common/account/reveal_gate.h"
#include "features/khatas/khata_groups_screens.h"
#include "features/khatas/khatas_screen.h"

namespace qirvane {
namespace {

using test::BoardFixture;

constexpr const char* kRowRightsPhone = "03001234567";

// The shop of the board fixture in rupees of India, with a group of two khatas whose
// first customer has a phone; signed in as the owner or as a staff member with the
// given rights.
struct RowRightsShop {
  RowRightsShop(const char* staffRights, int n) : f(4, QStringLiteral("row_rights_%1").arg(n)) {
    f.db->connection().run(QStringLiteral("UPDATE businesses SET currency = 'INR'"));
    f.db->connection().run(QStringLiteral("INSERT INTO party_phones (id, business_id, party_id, phone, position, created_at, "
                                          "updated_at) VALUES ('ph1', 'biz', 'p0001', ?, 0, 0, 0)"),
                           QString::fromLatin1(kRowRightsPhone));
    group = f.container->read(khataGroupRepoProvider)
                .create(QStringLiteral("biz"), QStringLiteral("owner-1"), QStringLiteral("Market street"));
    f.container->read(khataGroupRepoProvider)
        .addKhatas(QStringLiteral("biz"), group, QStringLiteral("owner-1"), {QStringLiteral("k0001"), QStringLiteral("k0002")});
    if (!staffRights) return;
    f.db->connection().run(QStringLiteral("INSERT INTO business_members (id, business_id, user_id, role, permissions_json, "
                                          "is_active, created_at, updated_at) VALUES ('bm-s', 'biz', 'staff-1', 'employee', ?, "
                                          "1, 0, 0)"),
                           QString::fromLatin1(staffRights));
    f.container.reset();
    f.makeContainer();
    setLastKnownUserId(QStringLiteral("staff-1"));
    f.container->read(appModeProvider).set(appmode::kEmployee);
    BoardFixture::settle();
  }
  BoardFixture f;
  QString group;
};

// The first row holding khata k0001 (the customer with the phone), searched by a few
// digits of the phone.
struct RowRightsSeen {
  QString amount;
  QString second;
};

std::optional<RowRightsSeen> rowRightsOfFirstKhata(const KhataBoardModel* model, const KhataRowDelegate* delegate) {
  for (int i = 0; i < model->rowCount(); ++i) {
    const KhataBoardItem& item = model->rowAt(i);
    if (item.khata.id() == u"k0001") return RowRightsSeen{delegate->amountText(item), delegate->secondLineText(item)};
  }
  return std::nullopt;
}

TEST(KhataRowRights, BalancesAndMatchedPhonesFollowTheMembersRights) {
  ScopedVirtualTime time(QDateTime::currentMSecsSinceEpoch());
  const char* both = R"({"view_balances":"true","view_customer_contact":"true","view_customers":"all"})";
  const char* none = R"({"view_customers":"all"})";
  struct Case {
    const char* who;
    const char* rights;  // null: the owner
    bool hidden;         // the balances switch
    const char* amount;  // "money", "mask" or "dash"
    bool phone;
  };
  const Case cases[] = {
      {"owner", nullptr, false, "money", true},
      {"owner, balances hidden", nullptr, true, "mask", true},
      {"staff with both rights", both, false, "money", true},
      {"staff with both rights, balances hidden", both, true, "mask", true},
      {"staff with neither right", none, false, "dash", false},
      {"staff with neither right, balances hidden", none, true, "dash", false},
      {"staff with balances only", R"({"view_balances":"true","view_customers":"all"})", false, "money", false},
      {"staff with contacts only", R"({"view_customer_contact":"true","view_customers":"all"})", false, "dash", true},
  };
  const QString digits = QStringLiteral("1234");
  int made = 0;
  for (const Case& c : cases) {
    RowRightsShop shop(c.rights, ++made);
    ProviderContainer& container = *shop.f.container;
    container.read(balancesHiddenProvider).set(c.hidden);

    KhatasScreen board(container, {});
    board.resize(420, 800);
    board.show();
    BoardFixture::settle();
    board.searchField()->setText(digits);
    emit board.searchField()->textEdited(digits);
    time.advance(300);  // past the search's pause
    BoardFixture::settle();
    board.renderNow();

    KhataGroupDetailScreen detail(container, shop.group);
    detail.resize(420, 700);
    detail.show();
    BoardFixture::settle();
    detail.setSearch(digits);
    BoardFixture::settle();
    detail.renderNow();

    KhataMemberPicker remover(container, QStringLiteral("biz"), shop.group, false);
    remover.show();
    remover.setSearch(digits);
    BoardFixture::settle();

    std::vector<std::pair<const char*, std::optional<RowRightsSeen>>> lists = {
        {"board", rowRightsOfFirstKhata(board.model(), board.rowDelegate())},
        {"group page", rowRightsOfFirstKhata(detail.model(), detail.rowDelegate())},
        {"remove picker", rowRightsOfFirstKhata(remover.model(), remover.rowDelegate())},
    };
    // The add picker offers khatas outside the group: take k0001 out first.
    KhataGroupRepo& repo = container.read(khataGroupRepoProvider);
    repo.removeKhata(shop.group, QStringLiteral("k0001"), QStringLiteral("owner-1"));
    BoardFixture::settle();
    KhataMemberPicker adder(container, QStringLiteral("biz"), shop.group, true);
    adder.show();
    adder.setSearch(digits);
    BoardFixture::settle();

    lists.emplace_back("add picker", rowRightsOfFirstKhata(adder.model(), adder.rowDelegate()));
    for (const auto& [list, row] : lists) {
      SCOPED_TRACE(std::string(c.who) + " / " + list);
      ASSERT_TRUE(row.has_value()) << "the khata is not listed";
      const QString amount = row->amount;
      if (QLatin1String(c.amount) == QLatin1String("money")) {
        EXPECT_EQ(amount, formatPaisa(5000, u"INR"));  // in the business's currency
      } else if (QLatin1String(c.amount) == QLatin1String("mask")) {
        EXPECT_EQ(amount, kbMask4);
      } else {
        EXPECT_EQ(amount, QStringLiteral("\u2014"));
      }
      EXPECT_EQ(row->second.contains(QString::fromLatin1(kRowRightsPhone)), c.phone) << row->second.toStdString();
    }
  }
}

}  // namespace
}  // namespace qirvane
