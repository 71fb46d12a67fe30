#include "features/expenses/expense_icon_picker_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/nav/route_table.h"
#include "core/providers/provider_container.h"
#include "core/repos/app_config_repo.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/expenses/expense_category_vocab.h"
#include "features/expenses/expense_screen_kit.h"
#include "features/wallets/wallet_screen_kit.h"

namespace qirvane {

const QList<QPair<QString, QString>>& expIconSearchWords() {
  static const QList<QPair<QString, QString>> words{
      {"home_work", "rent kiraya shop dukan building office"},
      {"bolt", "electric bijli light power wapda meter unit bill"},
      {"badge", "salary tankhwah staff worker mulazim wages"},
      {"today", "day date din daily rozana calendar"},
      {"card_giftcard", "bonus gift tohfa eidi voucher"},
      {"local_shipping", "transport truck delivery gaari maal"},
      {"local_gas_station", "petrol diesel fuel pump gas tel"},
      {"directions_bus", "bus fare kiraya travel safar wagon"},
      {"two_wheeler", "bike motorcycle scooter rider delivery"},
      {"inventory_2", "stock samaan supplies store box"},
      {"all_inbox", "packing boxes dabba carton"},
      {"cleaning_services", "cleaning safai jhaaru washing"},
      {"edit_note", "stationery kagaz copy pen register note"},
      {"local_cafe", "tea chai coffee cup drink nashta"},
      {"build", "repair maintenance marammat tools theek"},
      {"wifi", "internet net wifi connection online"},
      {"campaign", "marketing ishtihar advert promotion banner"},
      {"receipt_long", "tax bill receipt rasid fees challan"},
      {"account_balance", "bank charges account branch"},
      {"engineering", "labour mazdoor worker kaam mistri"},
      {"medical_services", "medical doctor dawa hospital ilaj"},
      {"volunteer_activism", "donation chanda khairat sadqa zakat"},
      {"person", "personal zaati apna self ghar"},
      {"more_horiz", "other doosra baqi misc"},
      {"shopping_bag", "shopping kharidari bag purchase"},
      {"store", "shop dukan store outlet"},
      {"restaurant", "food khana hotel restaurant dinner"},
      {"water_drop", "water pani bill tanker"},
      {"local_fire_department", "gas fire aag cylinder heat"},
      {"ac_unit", "ac cooling thanda air conditioner"},
      {"lightbulb", "light bulb roshni lamp"},
      {"chair", "furniture kursi chair table"},
      {"handyman", "repair mistri tools marammat"},
      {"plumbing", "plumber nalka pipe pani leak"},
      {"security", "security guard chowkidar safety"},
      {"local_police", "police thana challan fine"},
      {"school", "school fees taleem parhai class"},
      {"menu_book", "book kitab register menu copy"},
      {"mosque", "masjid mosque namaz chanda"},
      {"family_restroom", "family ghar walay gharwalay"},
      {"child_care", "child bacha baby kids"},
      {"pets", "pet janwar animal bakri murgi"},
      {"directions_car", "car gaari taxi travel"},
      {"flight", "flight jahaz travel safar ticket"},
      {"phone_iphone", "phone mobile balance load card"},
      {"print", "print printing chapai photocopy"},
      {"computer", "computer laptop pc system"},
      {"sim_card", "sim card load balance package"},
      {"celebration", "party function shadi celebration"},
      {"diamond", "gold sona jewellery zewar"},
      {"agriculture", "tractor farm kheti zameen fasal"},
      {"grass", "grass ghaas garden lawn"},
      {"gavel", "court case wakeel legal adalat"},
      {"savings", "saving bachat piggy jama"},
      {"paid", "paid payment adaigi cash rupee"},
      {"category", "other category general aam"},
      {"shopping_cart", "cart trolley shopping kharidari"},
      {"shopping_basket", "basket tokri shopping samaan"},
      {"local_grocery_store", "grocery kiryana store sauda"},
      {"local_mall", "mall plaza market bazar"},
      {"local_offer", "offer discount tag sale rebate"},
      {"sell", "sale bikri sell price"},
      {"discount", "discount rebate kami off"},
      {"warehouse", "warehouse godown store stock"},
      {"factory", "factory karkhana mill production"},
      {"label", "label tag sticker price"},
      {"redeem", "gift tohfa reward voucher"},
      {"checkroom", "clothes kapre dress hanger"},
      {"dry_cleaning", "dry cleaning laundry kapre"},
      {"content_cut", "barber hajaam cut scissors salon"},
      {"local_laundry_service", "laundry dhulai washing kapre"},
      {"local_florist", "flowers phool gift"},
      {"toys", "toys khilone bachay"},
      {"credit_card", "card credit debit atm bank"},
      {"account_balance_wallet", "wallet jeb cash balance easypaisa"},
      {"currency_exchange", "exchange currency dollar rate hundi"},
      {"request_quote", "quote invoice bill estimate"},
      {"price_check", "price rate qeemat check"},
      {"calculate", "calculator hisab account total"},
      {"percent", "percent fee commission markup"},
      {"description", "paper document kagaz file"},
      {"folder", "folder file record kagzat"},
      {"note_alt", "note register likhai memo"},
      {"bookmark", "bookmark mark save"},
      {"house", "house ghar makan rent"},
      {"apartment", "flat apartment building portion"},
      {"roofing", "roof chat repair construction"},
      {"meeting_room", "room kamra office meeting"},
      {"key", "key chabi rent deposit"},
      {"lock", "lock tala safety security"},
      {"power", "power bijli plug socket"},
      {"electrical_services", "electrician bijli wiring plug"},
      {"solar_power", "solar panel bijli sun"},
      {"propane_tank", "gas cylinder tank silandar"},
      {"gas_meter", "gas meter sui bill"},
      {"thermostat", "temperature garmi heat cooling"},
      {"bed", "bed bistar hotel room"},
      {"kitchen", "kitchen bawarchi fridge"},
      {"recycling", "recycle kabaar waste scrap"},
      {"trash", "garbage kachra waste safai"},
      {"format_paint", "paint rang painter"},
      {"carpenter", "carpenter barhai wood lakri"},
      {"hardware", "hardware tools loha nuts"},
      {"construction", "construction tameer building mistri"},
      {"router", "router wifi net device"},
      {"cell_tower", "tower signal network"},
      {"car_repair", "car repair workshop mechanic marammat"},
      {"local_taxi", "taxi rickshaw fare kiraya"},
      {"train", "train rail ticket safar"},
      {"directions_boat", "boat kashti ship freight"},
      {"pedal_bike", "cycle bike sawari"},
      {"electric_scooter", "scooter rider delivery"},
      {"local_car_wash", "car wash dhulai safai"},
      {"ev_station", "charging electric station"},
      {"garage", "garage parking workshop"},
      {"groups", "staff team log workers"},
      {"person_add", "new staff hiring bharti"},
      {"support_agent", "support helper service call"},
      {"local_hospital", "hospital ilaj doctor emergency"},
      {"vaccines", "injection teeka dawa"},
      {"healing", "first aid patti ilaj"},
      {"local_pharmacy", "medical store dawa pharmacy"},
      {"spa", "salon beauty spa massage"},
      {"fitness_center", "gym fitness exercise"},
      {"local_dining", "khana food lunch dinner"},
      {"bakery_dining", "bakery bread double roti naan"},
      {"lunch_dining", "lunch burger sandwich khana"},
      {"icecream", "ice cream kulfi thanda"},
      {"coffee", "coffee chai cup drink"},
      {"sports_cricket", "cricket bat sports khel"},
      {"tv", "tv cable television dish"},
      {"speaker", "speaker sound audio"},
      {"headphones", "headphone earphone sound"},
      {"camera_alt", "camera photo tasveer"},
      {"videocam", "cctv camera video recording"},
      {"event", "event date calendar tareekh"},
      {"schedule", "time waqt clock schedule"},
      {"alarm", "alarm reminder waqt"},
      {"star", "star favourite pasand"},
      {"flag", "flag mark important"},
      {"emoji_events", "trophy prize inaam winner"},
      {"military_tech", "medal award inaam"},
      {"workspace_premium", "premium quality badge award"},
      {"park", "park garden bagh outdoor"},
      {"forest", "trees jungle wood lakri"},
      {"map", "map route location"},
      {"place", "location jagah address pin"},
  };
  return words;
}

bool expIconHit(const QString& key, const QString& query) {
  if (query.isEmpty()) return true;
  static const QHash<QString, QString> byKey = [] {
    QHash<QString, QString> h;
    for (const auto& [k, w] : expIconSearchWords()) h.insert(k, w);
    return h;
  }();
  if (QString(key).replace(QLatin1Char('_'), QLatin1Char(' ')).contains(query)) return true;
  return byKey.value(key).contains(query);
}

QList<ExpIconPickGroup> expIconPickerGroups(const Strings& strings, const QString& query) {
  QList<ExpIconPickGroup> out;
  const auto add = [&](const QString& key, const QString& label, const QStringList& icons) {
    ExpIconPickGroup g{key, label, {}};
    for (const QString& k : icons)
      if (expIconHit(k, query)) g.icons.append(k);
    if (!g.icons.isEmpty()) out.append(g);
  };
  for (const ExpIconGroup& g : expIconGroups()) add(g.key, expIconGroupLabel(strings, g.key), g.icons);
  add(QStringLiteral("__other__"), strings[Txt::catOther], expIconsUngrouped());
  return out;
}

namespace {
constexpr int kMaxCell = 64;
constexpr int kGap = 8;
constexpr int kHeading = 40;
}  // namespace

ExpenseIconGrid::ExpenseIconGrid(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("expenseIconGrid"));
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ExpenseIconGrid::setContent(QList<ExpIconPickGroup> groups, std::optional<QString> selected, QColor tint) {
  groups_ = std::move(groups);
  selected_ = std::move(selected);
  tint_ = tint;
  updateGeometry();
  update();
}

ExpenseIconGrid::Layout ExpenseIconGrid::layoutFor(int width) const {
  Layout l;
  const int w = qMax(width, kMaxCell);
  const int cols = qMax(1, (w + kGap + kMaxCell + kGap - 1) / (kMaxCell + kGap));
  const int cell = qMin(kMaxCell, (w - kGap * (cols - 1)) / cols);
  int y = 0;
  for (const ExpIconPickGroup& g : groups_) {
    l.headings.append({g.label, QRect(0, y, w, kHeading)});
    y += kHeading;
    for (int i = 0; i < g.icons.size(); ++i) {
      const int r = i / cols;
      const int c = i % cols;
      l.cells.append({g.icons[i], QRect(c * (cell + kGap), y + r * (cell + kGap), cell, cell)});
    }
    const int rows = (int(g.icons.size()) + cols - 1) / cols;
    y += rows * (cell + kGap);
  }
  l.height = y + kGap;
  return l;
}

int ExpenseIconGrid::heightForWidth(int width) const { return layoutFor(width).height; }

QSize ExpenseIconGrid::sizeHint() const { return {360, heightForWidth(width() > 0 ? width() : 360)}; }

QRect ExpenseIconGrid::cellRect(const QString& key) const {
  for (const auto& [k, r] : layoutFor(width()).cells)
    if (k == key) return r;
  return {};
}

void ExpenseIconGrid::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  const Layout l = layoutFor(width());
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setFont(walletFont(13.5, 700));
  p.setPen(t.ink);
  for (const auto& [label, r] : l.headings)
    p.drawText(r.adjusted(2, 8, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(label, Qt::ElideRight, r.width() - 4));
  for (const auto& [key, r] : l.cells) {
    const bool on = selected_ && *selected_ == key;
    QPainterPath path;
    path.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    if (on) {
      QColor fill = tint_;
      fill.setAlphaF(0.18f);
      p.fillPath(path, fill);
      p.setPen(QPen(tint_, 1.6));
    } else {
      p.fillPath(path, t.card);
      p.setPen(QPen(t.line, 1));
    }
    p.drawPath(path);
    const qreal icon = qMin(26.0, r.width() * 0.45);
    IconRegistry::paint(&p, QRectF(r), expCatIconOf(key), icon, on ? tint_ : t.muted);
  }
}

void ExpenseIconGrid::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  for (const auto& [key, r] : layoutFor(width()).cells)
    if (r.contains(e->position().toPoint())) {
      emit tapped(key);
      return;
    }
}

namespace {
// The current icon in its tinted square.
class IconPreview : public QWidget {
 public:
  IconPreview(QWidget* parent, std::function<QString()> icon, std::function<QColor()> color)
      : QWidget(parent), icon_(std::move(icon)), color_(std::move(color)) {
    setFixedSize(56, 56);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = color_();
    QColor fill = c;
    fill.setAlphaF(0.16f);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 16, 16);
    p.fillPath(path, fill);
    IconRegistry::paint(&p, QRectF(rect()), icon_(), 28, c);
  }

 private:
  std::function<QString()> icon_;
  std::function<QColor()> color_;
};
}  // namespace

ExpenseIconPickerScreen::ExpenseIconPickerScreen(ProviderContainer& container, std::optional<QString> icon,
                                                 std::optional<QString> color, QWidget* parent)
    : Screen(parent), container_(&container), icon_(std::move(icon)), color_(std::move(color)) {
  setObjectName(QStringLiteral("ExpenseIconPickerScreen"));
  if (icon_ && icon_->trimmed().isEmpty()) icon_.reset();
  header_ = new QWidget(this);
  auto* hl = new QHBoxLayout(header_);
  hl->setContentsMargins(16, 4, 16, 8);
  hl->setSpacing(12);
  preview_ = new IconPreview(
      header_, [this] { return expCatIconOf(icon_); }, [this] { return previewColor(); });
  preview_->setObjectName(QStringLiteral("expenseIconPreview"));
  hl->addWidget(preview_);
  search_ = new QLineEdit(header_);
  search_->setObjectName(QStringLiteral("expenseIconSearch"));
  search_->setMinimumHeight(44);
  search_->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 20, sky().muted)),
                     QLineEdit::LeadingPosition);
  connect(search_, &QLineEdit::textChanged, this, &ExpenseIconPickerScreen::setQuery);
  hl->addWidget(search_, 1);
  clear_ = new QToolButton(header_);
  clear_->setObjectName(QStringLiteral("expenseIconClear"));
  clear_->setAutoRaise(true);
  clear_->setIconSize(QSize(20, 20));
  connect(clear_, &QToolButton::clicked, this, [this] {
    search_->clear();
    setQuery(QString());
    search_->clearFocus();
  });
  hl->addWidget(clear_);
  auto* hw = new QVBoxLayout;
  hw->setContentsMargins(0, 0, 0, 0);
  hw->addWidget(header_);
  const ExpensePage page = buildExpensePage(this, QStringLiteral("expenseIcon"), nullptr, hw);
  bar_ = page.bar;
  message_ = page.message;
  scroll_ = page.scroll;
  auto* body = new QWidget;
  auto* bl = new QVBoxLayout(body);
  bl->setContentsMargins(16, 0, 16, 16);
  grid_ = new ExpenseIconGrid(body);
  connect(grid_, &ExpenseIconGrid::tapped, this, &ExpenseIconPickerScreen::choose);
  bl->addWidget(grid_);
  bl->addStretch(1);
  scroll_->setWidget(body);
  redrawOnTextsAndRights(this, container);
  scheduleRender();
}

bool ExpenseIconPickerScreen::allowed() const {
  return AppConfigRepo::notifiers().expensesEnabled.value() && expensePerm(container_, "view_expenses") &&
         expensePerm(container_, "manage_expense_categories");
}

QColor ExpenseIconPickerScreen::previewColor() const {
  if (const auto c = expCatHexColor(color_)) return *c;
  return sky().primary;
}

QString ExpenseIconPickerScreen::title() const { return bar_->title(); }

void ExpenseIconPickerScreen::setQuery(const QString& text) {
  const QString q = text.trimmed().toLower();
  if (q == query_) return;
  query_ = q;
  scheduleRender();
}

void ExpenseIconPickerScreen::choose(const QString& key) {
  if (key.isEmpty()) return;
  chosen_ = key;
  closeWalletPage(this, QVariant(key));
}

void ExpenseIconPickerScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  setMutedText(message_);
  bar_->setTitle(s[Txt::chooseIcon]);
  if (!allowed()) {
    groups_.clear();
    header_->hide();
    scroll_->hide();
    message_->setText(s[Txt::noAccessToThis]);
    message_->show();
    return;
  }
  header_->show();
  search_->setPlaceholderText(s[Txt::searchIcon]);
  clear_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 20, t.muted, devicePixelRatioF())));
  clear_->setVisible(!query_.isEmpty());
  preview_->update();
  groups_ = expIconPickerGroups(s, query_);
  grid_->setContent(groups_, icon_, previewColor());
  message_->setText(s[Txt::noIconFound]);
  message_->setVisible(groups_.isEmpty());
  scroll_->setVisible(!groups_.isEmpty());
}

void registerExpenseIconPickerScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ExpenseIconPickerScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new ExpenseIconPickerScreen(c, m.args.optStr(QStringLiteral("icon")),
                                                      m.args.optStr(QStringLiteral("color")), parent);
                 });
}

}  // namespace qirvane
