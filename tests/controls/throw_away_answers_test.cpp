#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "controls/controls_test_util.h"
#include "core/l10n/strings.h"
#include "features/common/kit/snack_bar.h"
#include "support/await.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

using test::settle;

// A question whose confirm button throws something away (deletes, removes, discards,
// resets, writes money off) answers Enter with its refusing button in whichever
// language it asks: the words the program passes as the confirm label, each in the
// three languages. A confirm that keeps or adds keeps Enter on itself.
TEST(ThrowAwayAnswers, EnterTakesTheSafeButtonInEveryLanguage) {
  struct Label {
    const char* name;
    std::function<QString(const Strings&)> text;
    bool throwsAway;
  };
  const auto field = [](Txt key) { return [key](const Strings& s) { return s[key]; }; };
  const auto keyed = [](const char* key) {
    return [key](const Strings& s) { return textOr(s.extraTexts(), QString::fromLatin1(key), QString()); };
  };
  const Label labels[] = {
      {"remove a payment of a bill", keyed("siPayRemoveYes"), true},
      {"remove an installment plan", keyed("removePlanConfirm"), true},
      {"mark a loan's money dead", keyed("loanMarkDead"), true},
      {"write off a khata's rest", keyed("khCloseDead"), true},
      {"put the home back as it came", keyed("hlReset"), true},
      {"delete all alerts", field(Txt::deleteAll), true},
      {"delete a chat", field(Txt::deleteChat), true},
      {"delete", field(Txt::deleteAction), true},
      {"move to the trash", field(Txt::moveToTrash), true},
      {"remove", field(Txt::remove), true},
      {"save", field(Txt::save), false},
      {"restore", field(Txt::restore), false},
      {"transfer", field(Txt::transfer), false},
      {"notify customers", field(Txt::notifyCustomers), false},
  };
  QWidget window;
  window.resize(900, 620);
  window.show();
  for (const Label& l : labels) {
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      const QString label = l.text(stringsFor(lang));
      ASSERT_FALSE(label.isEmpty()) << l.name;
      auto run = test::start(confirmDialog(&window, QStringLiteral("?"), QStringLiteral("?"), label,
                                           stringsFor(lang)[Txt::cancel]));
      settle();
      QDialog* d = nullptr;
      for (QDialog* shown : window.findChildren<QDialog*>())
        if (shown->isVisible()) d = shown;
      ASSERT_NE(d, nullptr) << l.name;
      QWidget* target = d->focusWidget() ? d->focusWidget() : d;
      QTest::keyClick(target, Qt::Key_Return);
      settle();
      ASSERT_TRUE(run->done) << l.name;
      EXPECT_EQ(*run->value, !l.throwsAway) << l.name << " / " << label.toStdString();
      settle();
    }
  }
}

}  // namespace
}  // namespace qirvane
