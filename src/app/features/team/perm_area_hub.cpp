#include "features/team/perm_area_hub.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/theme/qirvane_theme.h"

namespace qirvane {

namespace {
QString titleOf(const QString& en, const QString& ur, AppLanguage l) { return l == AppLanguage::ur && !ur.isEmpty() ? ur : en; }
}  // namespace

PermAreaHub::PermAreaHub(PermHubInputs inputs, QWidget* parent) : QWidget(parent), in_(std::move(inputs)) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 8, 0, 8);
  v->setSpacing(10);
  header_ = new QLabel(this);
  header_->setObjectName(QStringLiteral("hubHeader"));
  header_->setWordWrap(true);
  header_->setVisible(!in_.header.isEmpty());
  v->addWidget(header_);
  auto* top = new QHBoxLayout;
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("hubCount"));
  top->addWidget(count_, 1);
  all_ = new QPushButton(this);
  all_->setObjectName(QStringLiteral("hubSelectAll"));
  clear_ = new QPushButton(this);
  clear_->setObjectName(QStringLiteral("hubClear"));
  top->addWidget(all_);
  top->addWidget(clear_);
  v->addLayout(top);
  note_ = new QLabel(this);
  note_->setObjectName(QStringLiteral("hubNote"));
  note_->setWordWrap(true);
  note_->setVisible(!in_.note.isEmpty());
  v->addWidget(note_);
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("hubSearch"));
  search_->setClearButtonEnabled(true);
  v->addWidget(search_);
  connect(search_, &QLineEdit::textChanged, this, [this] { filter(); });
  connect(all_, &QPushButton::clicked, this, [this] { if (in_.onSelectAll) in_.onSelectAll(); });
  connect(clear_, &QPushButton::clicked, this, [this] { if (in_.onClear) in_.onClear(); });

  for (const PermArea& area : in_.areas) {
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("hubArea_") + area.id);
    card->setFrameShape(QFrame::StyledPanel);
    auto* cv = new QVBoxLayout(card);
    cv->setContentsMargins(14, 10, 14, 10);
    cv->setSpacing(4);
    auto* head = new QHBoxLayout;
    auto* title = new QLabel(card);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.1);
    title->setFont(f);
    head->addWidget(title, 1);
    auto* whole = new QCheckBox(card);
    whole->setObjectName(QStringLiteral("hubAreaSwitch_") + area.id);
    head->addWidget(whole);
    cv->addLayout(head);
    auto* badge = new QLabel(card);
    badge->setObjectName(QStringLiteral("hubAreaBadge_") + area.id);
    cv->addWidget(badge);
    areaTitles_.insert(area.id, title);
    areaBadges_.insert(area.id, badge);
    areaSwitches_.insert(area.id, whole);
    areaCards_.insert(area.id, card);
    connect(whole, &QCheckBox::clicked, this, [this, area](bool on) { if (in_.onSetArea) in_.onSetArea(area, on); });
    for (const PermGroup& g : area.groups) {
      auto* gt = new QLabel(card);
      QFont gf = gt->font();
      gf.setBold(true);
      gt->setFont(gf);
      gt->setContentsMargins(0, 6, 0, 0);
      cv->addWidget(gt);
      groupTitles_[area.id] << gt;
      for (const PermInfo& info : g.items) {
        auto* box = new QCheckBox(card);
        box->setObjectName(QStringLiteral("perm_") + info.key);
        keys_.insert(info.key, box);
        cv->addWidget(box);
        const QString key = info.key;
        connect(box, &QCheckBox::clicked, this, [this, key](bool on) { if (in_.onToggle) in_.onToggle(key, on); });
      }
    }
    if (in_.areaExtras) {
      if (QWidget* extra = in_.areaExtras(area.id, card)) {
        auto* line = new QFrame(card);
        line->setFrameShape(QFrame::HLine);
        cv->addWidget(line);
        cv->addWidget(extra);
      }
    }
    v->addWidget(card);
  }
  v->addStretch(1);
}

int PermAreaHub::onCount() const {
  int n = 0;
  for (auto it = keys_.begin(); it != keys_.end(); ++it)
    if (in_.isOn && in_.isOn(it.key())) ++n;
  return n;
}

bool PermAreaHub::areaShown(const QString& areaId) const {
  QWidget* card = areaCards_.value(areaId);
  return card && !card->isHidden();
}

void PermAreaHub::filter() {
  const QString q = search_->text().trimmed().toLower();
  for (const PermArea& area : in_.areas) {
    bool hit = q.isEmpty() || area.titleEn.toLower().contains(q) || area.titleUr.toLower().contains(q) ||
               area.keywords.toLower().contains(q);
    for (const PermGroup& g : area.groups)
      for (const PermInfo& info : g.items)
        if (!hit && info.label(language_).toLower().contains(q)) hit = true;
    areaCards_.value(area.id)->setHidden(!hit);
  }
}

void PermAreaHub::setTexts(const QString& note, const QString& header) {
  in_.note = note;
  in_.header = header;
}

void PermAreaHub::refresh(AppLanguage language, const Strings& s) {
  language_ = language;
  const SkyTokens& t = sky();
  header_->setText(in_.header);
  header_->setVisible(!in_.header.isEmpty());
  note_->setText(in_.note);
  note_->setVisible(!in_.note.isEmpty());
  all_->setText(s[Txt::selectAll]);
  clear_->setText(s[Txt::clear]);
  search_->setPlaceholderText(s[Txt::search]);
  count_->setText(QStringLiteral("%1 / %2").arg(onCount()).arg(keys_.size()));
  QPalette muted = header_->palette();
  muted.setColor(QPalette::WindowText, t.muted);
  header_->setPalette(muted);
  note_->setPalette(muted);
  for (const PermArea& area : in_.areas) {
    int on = 0;
    const QStringList keys = area.keys();
    for (const QString& k : keys) on += in_.isOn && in_.isOn(k) ? 1 : 0;
    areaTitles_.value(area.id)->setText(titleOf(area.titleEn, area.titleUr, language) +
                                        QStringLiteral("  (%1/%2)").arg(on).arg(keys.size()));
    QCheckBox* whole = areaSwitches_.value(area.id);
    const QSignalBlocker b(whole);
    whole->setChecked(on == keys.size() && !keys.isEmpty());
    QLabel* badge = areaBadges_.value(area.id);
    const QString line = in_.areaBadge ? in_.areaBadge(area.id) : QString();
    badge->setText(line);
    badge->setVisible(!line.isEmpty());
    badge->setPalette(muted);
    int gi = 0;
    for (const PermGroup& g : area.groups) {
      groupTitles_.value(area.id).value(gi++)->setText(titleOf(g.titleEn, g.titleUr, language));
      for (const PermInfo& info : g.items) {
        QCheckBox* box = keys_.value(info.key);
        const QSignalBlocker kb(box);
        box->setText(QString(info.label(language)).replace(QLatin1Char('&'), QStringLiteral("&&")));
        box->setChecked(in_.isOn && in_.isOn(info.key));
      }
    }
  }
  filter();
}

}  // namespace qirvane
