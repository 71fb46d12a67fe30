#include "features/team/perm_area_hub.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

#include "core/theme/qirvane_theme.h"
#include "features/team/perm_search_words.h"

namespace qirvane {

namespace {
QString titleOf(const QString& en, const QString& ur, AppLanguage l) { return l == AppLanguage::ur && !ur.isEmpty() ? ur : en; }

// The one switch with a line of its own under it: item rates stay visible without costs.
std::optional<QString> permNoteOf(const QString& key, const Strings& s) {
  if (key == u"view_supplier_rates") return s[Txt::purchaseRatesOwnNote];
  return std::nullopt;
}

QLabel* permNoteLabel(const QString& objectName, QWidget* parent) {
  auto* note = new QLabel(parent);
  note->setObjectName(objectName);
  note->setWordWrap(true);
  note->setContentsMargins(24, 0, 0, 4);
  QPalette muted = note->palette();
  muted.setColor(QPalette::WindowText, sky().muted);
  note->setPalette(muted);
  return note;
}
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
  results_ = new QWidget(this);
  results_->setObjectName(QStringLiteral("hubResults"));
  resultRows_ = new QVBoxLayout(results_);
  resultRows_->setContentsMargins(0, 0, 0, 0);
  results_->hide();
  v->addWidget(results_);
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
        if (permNoteOf(info.key, Strings::english())) {
          QLabel* note = permNoteLabel(QStringLiteral("permNote_") + info.key, card);
          notes_.insert(info.key, note);
          cv->addWidget(note);
        }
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

QStringList PermAreaHub::results(const QString& query) const {
  const QString q = query.trimmed().toLower();
  const QStringList terms = q.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  if (terms.isEmpty()) return {};
  struct Hit {
    int rank;
    int order;
    QString key;
  };
  QList<Hit> hits;
  int order = 0;
  for (const PermArea& area : in_.areas)
    for (const PermGroup& g : area.groups)
      for (const PermInfo& info : g.items) {
        const QString hay = QStringList{info.labelEn, info.labelUr, info.key, area.titleEn, area.titleUr, area.keywords,
                                        g.titleEn, g.titleUr, permSearchWords(info.key)}
                                .join(QLatin1Char(' '))
                                .toLower();
        ++order;
        bool all = true;
        for (const QString& t : terms) all = all && hay.contains(t);
        if (!all) continue;
        const QString label = info.label(language_).toLower();
        const int rank = label.startsWith(q) ? 0 : label.contains(q) ? 1 : info.key.contains(q) ? 2 : 3;
        hits.append({rank, order, info.key});
      }
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.rank != b.rank ? a.rank < b.rank : a.order < b.order; });
  QStringList keys;
  for (const Hit& h : hits) keys << h.key;
  return keys;
}

void PermAreaHub::filter() {
  const bool searching = !search_->text().trimmed().isEmpty();
  for (QWidget* card : areaCards_) card->setHidden(searching);
  results_->setVisible(searching);
  if (searching) showResults();
}

void PermAreaHub::showResults() {
  while (QLayoutItem* item = resultRows_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  if (!strings_) return;
  const Strings& s = *strings_;
  const QStringList keys = results(search_->text());
  if (keys.isEmpty()) {
    auto* none = new QLabel(s[Txt::noResults], results_);
    none->setObjectName(QStringLiteral("hubNoResults"));
    none->setAlignment(Qt::AlignCenter);
    none->setContentsMargins(0, 32, 0, 32);
    resultRows_->addWidget(none);
    return;
  }
  auto* caption = new QLabel(QString(s[Txt::nMatches]).replace(QStringLiteral("{n}"), QString::number(keys.size())), results_);
  caption->setObjectName(QStringLiteral("hubMatches"));
  resultRows_->addWidget(caption);
  for (const QString& key : keys)
    for (const PermArea& area : in_.areas)
      for (const PermGroup& g : area.groups)
        for (const PermInfo& info : g.items) {
          if (info.key != key) continue;
          QString path = titleOf(area.titleEn, area.titleUr, language_);
          if (area.groups.size() > 1) path += QStringLiteral("  \u203A  ") + titleOf(g.titleEn, g.titleUr, language_);
          auto* box = new QCheckBox(QString(info.label(language_) + QLatin1Char('\n') + path).replace(QLatin1Char('&'), QStringLiteral("&&")),
                                    results_);
          box->setObjectName(QStringLiteral("hubResult_") + key);
          box->setChecked(in_.isOn && in_.isOn(key));
          connect(box, &QCheckBox::clicked, this, [this, key](bool on) { if (in_.onToggle) in_.onToggle(key, on); });
          resultRows_->addWidget(box);
          if (const auto text = permNoteOf(key, s)) {
            QLabel* note = permNoteLabel(QStringLiteral("hubResultNote_") + key, results_);
            note->setText(*text);
            resultRows_->addWidget(note);
          }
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
  strings_ = &s;
  search_->setPlaceholderText(s[Txt::searchPermissions]);
  count_->setText(QString(s[Txt::nOfMOn]).replace(QStringLiteral("{n}"), QString::number(onCount()))
                      .replace(QStringLiteral("{m}"), QString::number(keys_.size())));
  QFont cf = count_->font();
  cf.setBold(true);
  count_->setFont(cf);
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
        if (QLabel* note = notes_.value(info.key)) note->setText(permNoteOf(info.key, s).value_or(QString()));
      }
    }
  }
  filter();
}

}  // namespace qirvane
