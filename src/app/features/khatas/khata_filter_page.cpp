#include "features/khatas/khata_filter_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <memory>
#include <vector>

#include "core/db/app_db.h"
#include "core/db/queries/social_queries.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/clock.h"
#include "features/common/control_support.h"
#include "features/common/filter_kit.h"
#include "features/khatas/khatas_screen.h"

namespace qirvane {

using namespace controls;

QString filterKeyLabel(const QString& key) {
  const Strings& s = currentStrings();
  if (key == u"balance") return s[Txt::colBalance];
  if (key == u"hideSettled") return s[Txt::hideSettledRs0];
  if (key == u"due") return s[Txt::colDueStatus];
  if (key == u"dueRange") return QStringLiteral("Due");
  if (key == u"noPay") return s[Txt::noPaymentReceived];
  if (key == u"type") return s[Txt::colType];
  if (key == u"opened") return s[Txt::colOpened];
  if (key == u"khataNo") return QStringLiteral("Khata number");
  if (key == u"addedBy") return s[Txt::addedBy];
  if (key == u"group") return QStringLiteral("Group");
  if (key == u"sale") return s[Txt::soldInTheseDates];
  if (key == u"rec") return s[Txt::recoveredInTheseDates];
  if (key == u"disc") return textOr(s.extraTexts(), QStringLiteral("kbDiscHead"), QStringLiteral("Discount given"));
  return key;
}

namespace {

struct Selector {
  QPointer<FilterChip> chip;
  std::function<bool()> on;
};

// A wrapping row of chips.
class ChipFlow : public QWidget {
 public:
  explicit ChipFlow(QWidget* parent) : QWidget(parent) {}
  void add(QWidget* w) {
    w->setParent(this);
    items_ << w;
    updateGeometry();
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return place(width, false); }
  QSize sizeHint() const override { return {360, heightForWidth(360)}; }

 protected:
  void resizeEvent(QResizeEvent*) override { place(width(), true); }

 private:
  int place(int width, bool apply) const {
    int x = 0, y = 0, rowH = 0;
    for (QWidget* w : items_) {
      const QSize s = w->sizeHint();
      if (x > 0 && x + s.width() > width) {
        x = 0;
        y += rowH + 8;
        rowH = 0;
      }
      if (apply) w->setGeometry(x, y, s.width(), s.height());
      x += s.width() + 8;
      rowH = std::max(rowH, s.height());
    }
    return y + rowH;
  }
  QList<QWidget*> items_;
};

}  // namespace

struct FilterPageParts {
  std::vector<Selector> selectors;
};

KhataFilterPage::KhataFilterPage(KhatasScreen* board, QWidget* parent) : QWidget(parent), board_(board) {
  setObjectName(QStringLiteral("khataFilterPage"));
  const Strings& s = currentStrings();
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 12, 16, 12);
  col->setSpacing(8);

  auto* header = new QHBoxLayout;
  auto* back = new QPushButton(this);
  back->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/arrow_back"), 20, sky().ink)));
  back->setProperty("qirvaneButton", QStringLiteral("text"));
  back->setFixedSize(40, 40);
  connect(back, &QPushButton::clicked, this, [this] {
    if (NavStack* st = NavStack::of(this)) st->pop();
  });
  header->addWidget(back);
  auto* title = new QLabel(QStringLiteral("Filters"), this);
  title->setFont(fontPx(17, 800));
  header->addWidget(title, 1);
  auto* clear = new QPushButton(s[Txt::clear], this);
  clear->setObjectName(QStringLiteral("filterClearAll"));
  clear->setProperty("qirvaneButton", QStringLiteral("text"));
  connect(clear, &QPushButton::clicked, this, [this] { change(QStringLiteral("clear"), [](KhataFilterVm& vm) { vm.clearAll(); }); });
  clear_ = clear;
  header->addWidget(clear);
  col->addLayout(header);

  area_ = new QScrollArea(this);
  area_->setFrameShape(QFrame::NoFrame);
  area_->setWidgetResizable(true);
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  body_ = new QWidget;
  area_->setWidget(body_);
  col->addWidget(area_, 1);

  auto* bottom = new QHBoxLayout;
  auto* sums = new QVBoxLayout;
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("filterCount"));
  count_->setFont(fontPx(14, 800));
  owed_ = new QLabel(this);
  owed_->setFont(fontPx(12.5, 600));
  sums->addWidget(count_);
  sums->addWidget(owed_);
  bottom->addLayout(sums, 1);
  auto* done = new QPushButton(s[Txt::done], this);
  done->setObjectName(QStringLiteral("filterDone"));
  done->setProperty("qirvaneButton", QStringLiteral("filled"));
  done->setMinimumSize(120, 48);
  connect(done, &QPushButton::clicked, this, [this] {
    if (NavStack* st = NavStack::of(this)) st->pop();
  });
  bottom->addWidget(done);
  col->addLayout(bottom);

  rebuild();
  if (board_) connect(board_, &KhatasScreen::boardChanged, this, [this] { refreshSummary(); });
  refreshSummary();
}

void KhataFilterPage::rebuild() {
  if (!board_) return;
  const Strings& s = currentStrings();
  auto parts = std::make_shared<FilterPageParts>();
  auto* col = new QVBoxLayout(body_);
  col->setContentsMargins(0, 0, 0, 90);
  col->setSpacing(10);
  QPointer<KhataFilterPage> self(this);
  QPointer<KhatasScreen> board = board_;

  auto family = [&](const QString& title, const QString& note) {
    auto* l = new QLabel(title + QStringLiteral("  ·  ") + note, body_);
    l->setFont(fontPx(12, 800));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, sky().muted);
    l->setPalette(pal);
    col->addWidget(l);
  };
  auto section = [&](const QString& title) {
    auto* l = new QLabel(title, body_);
    l->setFont(fontPx(14.5, 800));
    col->addWidget(l);
    auto* flow = new ChipFlow(body_);
    col->addWidget(flow);
    return flow;
  };
  auto chip = [&](ChipFlow* flow, const QString& label, const QString& name, const QString& key,
                  std::function<bool(const KhataFilterVm&)> on, std::function<void(KhataFilterVm&)> mutation) {
    auto* c = new FilterChip(label, false, [self, key, mutation] {
      if (self) self->change(key, mutation);
    }, {}, name);
    flow->add(c);
    parts->selectors.push_back({c, [board, on] { return board && on(board->filterVm()); }});
  };
  auto field = [&](QWidget* parent, BoundText* bound, const QString& hint, const QString& key,
                   std::function<void(KhataFilterVm&)> after) {
    auto* f = new QLineEdit(bound->text(), parent);
    f->setPlaceholderText(hint);
    f->setMaximumWidth(140);
    f->setMinimumHeight(38);
    connect(f, &QLineEdit::textEdited, this, [self, bound, key, after](const QString& t) {
      bound->setText(t);
      if (self) self->change(key, after);
    });
    connect(bound, &BoundText::changed, f, [f](const QString& t) {
      if (f->text() != t) f->setText(t);
    });
    return f;
  };

  family(s[Txt::narrowTheList], s[Txt::combineFreely]);
  ChipFlow* balance = section(s[Txt::colBalance]);
  const QList<std::pair<QString, QString>> statuses{{QStringLiteral("all"), s[Txt::pAll]},
                                                    {QStringLiteral("owing"), s[Txt::toReceive]},
                                                    {QStringLiteral("advance"), QStringLiteral("Advance")},
                                                    {QStringLiteral("settled"), s[Txt::navSettled]}};
  for (const auto& [id, text] : statuses) {
    const QString v = id;
    chip(balance, text, QStringLiteral("status:") + v, QStringLiteral("balance"),
         [v](const KhataFilterVm& vm) { return vm.status == v; }, [v](KhataFilterVm& vm) { vm.pickStatus(v); });
  }
  chip(balance, s[Txt::hideSettledRs0], QStringLiteral("hideSettled"), QStringLiteral("hideSettled"),
       [](const KhataFilterVm& vm) { return vm.hideSettled; }, [](KhataFilterVm& vm) { vm.setHideSettled(!vm.hideSettled); });

  ChipFlow* due = section(s[Txt::colDueStatus]);
  const QList<std::pair<QString, QString>> buckets{
      {QStringLiteral("any"), s[Txt::dueAny]},         {QStringLiteral("overdue"), QStringLiteral("Late")},
      {QStringLiteral("today"), s[Txt::dueToday]},     {QStringLiteral("soon"), s[Txt::dueSoon7]},
      {QStringLiteral("late"), s[Txt::late1to7]},      {QStringLiteral("veryLate"), s[Txt::veryLate8to30]},
      {QStringLiteral("overMonth"), s[Txt::over1Month]}, {QStringLiteral("over2Months"), s[Txt::over2Months]},
      {QStringLiteral("over3Months"), s[Txt::over3Months]}, {QStringLiteral("noDue"), s[Txt::noDueDate]}};
  for (const auto& [id, text] : buckets) {
    const QString v = id;
    chip(due, text, QStringLiteral("due:") + v, QStringLiteral("due"),
         [v](const KhataFilterVm& vm) { return vm.due == v && !vm.dueFrom && !vm.dueTo; },
         [v](KhataFilterVm& vm) { vm.applyDueSheet(v, std::nullopt, std::nullopt); });
  }
  chip(due, s[Txt::callingList], QStringLiteral("due:calls"), QStringLiteral("due"),
       [](const KhataFilterVm& vm) { return vm.callsOn(); }, [](KhataFilterVm& vm) { vm.pickCalls(std::nullopt); });

  ChipFlow* np = section(s[Txt::noPaymentReceived]);
  for (const QString& v : {QStringLiteral("30-60"), QStringLiteral("60-90")}) {
    const QString label = v == u"30-60" ? QStringLiteral("30-60") : QStringLiteral("60-90");
    chip(np, fill(s[Txt::aToBDays], {{QStringLiteral("{a}"), label.section(u'-', 0, 0)}, {QStringLiteral("{b}"), label.section(u'-', 1, 1)}}),
         QStringLiteral("np:") + v, QStringLiteral("noPay"), [v](const KhataFilterVm& vm) { return vm.npChoice == v; },
         [v](KhataFilterVm& vm) { vm.pickNoPay(vm.npChoice == v ? QString() : v); });
  }
  chip(np, s[Txt::dueCustom], QStringLiteral("np:custom"), QStringLiteral("noPay"),
       [](const KhataFilterVm& vm) { return vm.npChoice == u"custom"; },
       [](KhataFilterVm& vm) { vm.pickNoPay(vm.npChoice == u"custom" ? QString() : QStringLiteral("custom")); });
  {
    auto* row = new QWidget(body_);
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    const KhataFilterFields fields = board_->filterVm().fields();
    rl->addWidget(field(row, fields.npFrom, s[Txt::expFrom], QStringLiteral("noPay"), [](KhataFilterVm& vm) {
      if (vm.npChoice != u"custom") vm.pickNoPay(QStringLiteral("custom"));
      vm.touchNoPayCustom();
    }));
    rl->addWidget(field(row, fields.npTo, s[Txt::expTo], QStringLiteral("noPay"), [](KhataFilterVm& vm) {
      if (vm.npChoice != u"custom") vm.pickNoPay(QStringLiteral("custom"));
      vm.touchNoPayCustom();
    }));
    rl->addWidget(new QLabel(s[Txt::dueDays], row));
    rl->addStretch(1);
    col->addWidget(row);
  }

  ChipFlow* type = section(s[Txt::colType]);
  const QList<std::pair<QString, QString>> types{{QStringLiteral("any"), s[Txt::dueAny]},
                                                 {QStringLiteral("oneTime"), s[Txt::credit]},
                                                 {QStringLiteral("installment"), s[Txt::installments]},
                                                 {QStringLiteral("fullPay"), s[Txt::fullPayment]}};
  for (const auto& [id, text] : types) {
    const QString v = id;
    chip(type, text, QStringLiteral("type:") + v, QStringLiteral("type"),
         [v](const KhataFilterVm& vm) { return vm.type == v; }, [v](KhataFilterVm& vm) { vm.pickType(v); });
  }

  {
    auto* l = new QLabel(s[Txt::colKhataNumber], body_);
    l->setFont(fontPx(14.5, 800));
    col->addWidget(l);
    auto* row = new QWidget(body_);
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    const KhataFilterFields fields = board_->filterVm().fields();
    auto noChange = [](KhataFilterVm& vm) { vm.bothMoneyOff(); };
    rl->addWidget(field(row, fields.khataNoFrom, s[Txt::expFrom], QStringLiteral("khataNo"), noChange));
    rl->addWidget(field(row, fields.khataNoTo, s[Txt::expTo], QStringLiteral("khataNo"), noChange));
    rl->addStretch(1);
    col->addWidget(row);
  }

  const auto groups = board_->groupsForFilter();
  if (!groups.isEmpty()) {
    ChipFlow* g = section(s[Txt::group]);
    for (const auto& [group, n] : groups) {
      const QString id = group.id(), name = group.name();
      chip(g, name, QStringLiteral("group:") + id, QStringLiteral("group"),
           [id](const KhataFilterVm& vm) { return vm.groupId == id; },
           [id, name](KhataFilterVm& vm) {
             if (vm.groupId == id)
               vm.pickGroup(std::nullopt, std::nullopt);
             else
               vm.pickGroup(id, name);
           });
    }
  }

  family(s[Txt::moneyReport], s[Txt::worksAlone]);
  const QList<std::pair<QString, QString>> windows{{QStringLiteral("all"), s[Txt::recAllTime]},
                                                   {QStringLiteral("today"), s[Txt::recToday]},
                                                   {QStringLiteral("month"), s[Txt::recThisMonth]}};
  ChipFlow* rec = section(s[Txt::recoveredInTheseDates]);
  for (const auto& [id, text] : windows) {
    const QString v = id;
    chip(rec, text, QStringLiteral("rec:") + v, QStringLiteral("rec"), [v](const KhataFilterVm& vm) { return vm.recChoice == v; },
         [v](KhataFilterVm& vm) {
           if (vm.recChoice == v)
             vm.clearRec();
           else
             vm.applyRec(v, std::nullopt, std::nullopt);
         });
  }
  ChipFlow* sale = section(s[Txt::soldInTheseDates]);
  for (const auto& [id, text] : windows) {
    const QString v = id;
    chip(sale, text, QStringLiteral("sale:") + v, QStringLiteral("sale"), [v](const KhataFilterVm& vm) { return vm.saleChoice == v; },
         [v](KhataFilterVm& vm) {
           if (vm.saleChoice == v)
             vm.clearSale();
           else
             vm.applySale(v, std::nullopt, std::nullopt);
         });
  }
  ChipFlow* disc = section(filterKeyLabel(QStringLiteral("disc")));
  for (const auto& [id, text] : windows) {
    const QString v = id;
    chip(disc, text, QStringLiteral("disc:") + v, QStringLiteral("disc"), [v](const KhataFilterVm& vm) { return vm.discChoice == v; },
         [v](KhataFilterVm& vm) {
           if (vm.discChoice == v)
             vm.clearDisc();
           else
             vm.applyDisc(v, std::nullopt, std::nullopt);
         });
  }
  col->addStretch(1);

  auto refresh = [parts, self] {
    for (auto& sel : parts->selectors)
      if (sel.chip) sel.chip->setSelected(sel.on());
    if (self && self->board_) self->clear_->setVisible(self->board_->filtersActive());
  };
  refresh();
  if (board_) connect(board_, &KhatasScreen::boardChanged, body_, refresh);
}

void KhataFilterPage::refreshSummary() {
  if (!board_) return;
  const Strings& s = currentStrings();
  const auto sum = board_->summary();
  count_->setText((sum ? QString::number(sum->khataCount) : QStringLiteral("—")) + u' ' + s[Txt::khatas].toLower());
  owed_->setVisible(bool(sum));
  if (sum) owed_->setText(formatPaisa(sum->owedPaisa, board_->currency()));
}

void KhataFilterPage::change(const QString& key, const std::function<void(KhataFilterVm&)>& mutation) {
  if (!board_) return;
  const KhataFilterSnap before = board_->filterVm().snapshot();
  KhataFilterVm* applied = nullptr;
  QStringList displaced;
  board_->withVm([&](KhataFilterVm& vm) {
    mutation(vm);
    displaced = vm.displacedSince(before, key);
    applied = &vm;
  });
  Q_UNUSED(applied);
  TimerSource::current().cancel(hideTimer_);
  if (pill_) pill_->deleteLater();
  if (displaced.isEmpty()) {
    snap_.reset();
    displaced_.clear();
    return;
  }
  snap_ = before;
  displaced_ = displaced;
  QStringList labels;
  for (const QString& k : displaced) labels << filterKeyLabel(k);
  const auto text = filtersTurnedOffText(currentStrings(), labels);
  if (!text) return;
  pill_ = new FilterUndoPill(text->title, text->subtitle, currentStrings()[Txt::undo], [this] { undo(); }, this);
  pill_->setObjectName(QStringLiteral("filterUndoPill"));
  pill_->show();
  pill_->raise();
  hideTimer_ = TimerSource::current().start(5000, this, [this] {
    hideTimer_ = 0;
    snap_.reset();
    displaced_.clear();
    if (pill_) pill_->setShown(false);
  });
}

void KhataFilterPage::undo() {
  if (!board_ || !snap_) return;
  const KhataFilterSnap snap = *snap_;
  board_->withVm([&](KhataFilterVm& vm) { vm.restore(snap); });
  snap_.reset();
  displaced_.clear();
  TimerSource::current().cancel(hideTimer_);
  hideTimer_ = 0;
  if (pill_) pill_->setShown(false);
}

void KhataFilterPage::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (pill_) pill_->raise();
}

QCoro::Task<> showKhataFilterPage(KhatasScreen* board) {
  QPointer<KhatasScreen> b(board);
  SheetBuilder build = [b]() -> QWidget* { return new KhataFilterPage(b); };
  SheetOptions options;
  options.intent = SheetIntent::form;
  auto shown = showAppSheet(board, build, options);
  co_await shown;
}

}  // namespace qirvane
