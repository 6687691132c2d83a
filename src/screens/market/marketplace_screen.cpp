/*
 * Finds the shops listed around the active book's coordinates and shows them as cards, with the
 * radius and the search words as the buyer's two inputs. Everything depends on origin(): without a
 * point, search() empties the list instead of asking, and render() hides the search row and shows
 * the prompt to set a location. The radius is held in m_radiusKm; the menu and the dialog both
 * store it, redraw and then search, so the chip already shows the value being asked for. Replies
 * arrive through a guarded pointer and go with m_shops to the base page, which gets its cards from
 * cardCount() and cardAt().
 */
#include "screens/market/marketplace_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/market_api.h"
#include "api/session.h"
#include "core/money.h"
#include "l10n/locale_controller.h"
#include "models/decimal_text.h"
#include "screens/routes/book_routes.h"
#include "screens/market/market_routes.h"
#include "screens/market/marketplace_settings_screen.h"
#include "screens/market/marketplace_shop_screen.h"
#include "screens/market/shop_map_sheet.h"
#include "screens/market/shop_place_line.h"
#include "ui/auto_paging.h"
#include "ui/elided_text.h"
#include "ui/flow_layout.h"
#include "ui/icon.h"
#include "ui/is_short_screen.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/error_state.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/initials_tile.h"
#include "ui/kit/list_page_body.h"
#include "ui/kit/menu_placement.h"
#include "ui/kit/status_pill.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/labelled_action.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/search_sort_bar.h"
#include "ui/theme.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kMarketActionWidth = 84;
// Kilometres. radiusChoices() compares these with the current radius by exact equality, which
// works because whole numbers of this size have no rounding error as doubles.
constexpr double kMarketMenuRadii[] = {2, 5, 10, 25};

// A dialog with one field for a radius of any size; it answers the text as typed.
class MarketRadiusDialog : public QWidget {
public:
    // The save button and submitting the field both run confirm(). Cancel finishes without a
    // value, and askRadius() ignores a result that is not valid.
    explicit MarketRadiusDialog(double current) {
        setObjectName(QStringLiteral("radiusDialog"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace20);
        column->setSpacing(Metrics::kSpace14);
        auto *title = new TextLabel(
            tr2(QStringLiteral("¿Hasta qué distancia?"), QStringLiteral("How far should we look?")), TextStyle::Title,
            ColorRole::Text, this);
        title->setWordWrap(true);
        column->addWidget(title);
        m_field = new TextField(tr2(QStringLiteral("Kilómetros"), QStringLiteral("Kilometres")), this);
        m_field->setName(QStringLiteral("radiusInput"));
        // This only guides an input method; a hardware keyboard can still type letters, so
        // confirm() has to check the text itself.
        m_field->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        m_field->setTrailing(new TextLabel(QStringLiteral("km"), TextStyle::Body, ColorRole::Muted, this));
        // Filled in without decimals: a radius of 7.9 is offered as 7, so saving it untouched
        // makes the radius 7.
        m_field->setText(QString::number(std::trunc(current), 'f', 0));
        column->addWidget(m_field);
        auto *row = new QHBoxLayout;
        row->setSpacing(Metrics::kSpace10);
        row->addStretch();
        auto *cancel = new Button(tr2(QStringLiteral("Cancelar"), QStringLiteral("Cancel")), Button::Kind::Text, this);
        cancel->setObjectName(QStringLiteral("radiusCancel"));
        auto *save = new Button(tr2(QStringLiteral("Guardar"), QStringLiteral("Save")), Button::Kind::Primary, this);
        save->setObjectName(QStringLiteral("radiusSave"));
        save->setCompact(true);
        save->setDefault(true);
        row->addWidget(cancel);
        row->addWidget(save);
        column->addLayout(row);
        connect(cancel, &QPushButton::clicked, this, [this] {
            if (Navigator *navigator = Navigator::of(this))
                navigator->finish(this);
        });
        connect(save, &QPushButton::clicked, this, [this] { confirm(); });
        connect(m_field, &TextField::submitted, this, [this] { confirm(); });
        // Waits for the event loop, because in the constructor the dialog is not on screen yet and
        // could not take the focus. The edit is the timer's context, so nothing runs if it is
        // destroyed first. With the text selected, the first key typed replaces the old radius.
        QTimer::singleShot(0, m_field->edit(), [edit = m_field->edit()] {
            edit->setFocus(Qt::OtherFocusReason);
            edit->selectAll();
        });
    }

private:
    // Only a number closes the dialog; anything else leaves it open as typed.
    void confirm() {
        // This tests only that the text is a number, not its range. The text itself is handed on
        // and typedRadius() settles the rest: 900 closes the dialog and becomes 500, while 0
        // closes it and changes nothing.
        if (!decimalFromText(m_field->text()))
            return;
        if (Navigator *navigator = Navigator::of(this))
            navigator->finish(this, m_field->text());
    }

    TextField *m_field;
};

// One has its own text because the noun changes in both languages. Zero would read as a plural,
// but card() asks only for counts above 0.
QString productCountText(qint64 count) {
    if (count == 1)
        return tr2(QStringLiteral("1 producto"), QStringLiteral("1 product"));
    return tr2(QStringLiteral("%1 productos"), QStringLiteral("%1 products")).arg(count);
}

// An area of nothing but spaces counts as none, so no separator is left dangling. The trimming
// serves the test only; the area is appended as it came, as in "Delivers · Ballard".
QString deliversText(const std::optional<QString> &area) {
    const QString word = tr2(QStringLiteral("Hace delivery"), QStringLiteral("Delivers"));
    if (area && !area->trimmed().isEmpty())
        return word + QStringLiteral(" · ") + *area;
    return word;
}

} // namespace

// A current radius of 7 gives 2, 5, 7, 10, 25, while 5 adds nothing. The current value is put in
// unrounded, which lets openRadiusMenu() find its row again by equality.
QList<double> MarketplaceScreen::radiusChoices(double current) {
    QList<double> out(std::begin(kMarketMenuRadii), std::end(kMarketMenuRadii));
    if (!out.contains(current))
        out.append(current);
    std::sort(out.begin(), out.end());
    return out;
}

// Only the label is cut: 7.9 reads "7 km" while search() still sends 7.9.
QString MarketplaceScreen::radiusLabel(double km) { return QStringLiteral("%1 km").arg(qint64(std::trunc(km))); }

std::optional<double> MarketplaceScreen::typedRadius(const QString &text) {
    const std::optional<double> value = decimalFromText(text);
    // This test has to come before the clamp, which would otherwise lift 0 or a negative number to
    // 1 and accept it. Small positive values are lifted: 0.4 becomes 1.
    if (!value || *value <= 0)
        return std::nullopt;
    return std::clamp(*value, kLeastRadiusKm, kMostRadiusKm);
}

// The opener keeps references to api and session, so both must outlive it. If home has no
// navigator, nothing is pushed and done is not called.
HomeRoutes::Opener MarketplaceScreen::homeOpener(ApiService &api, Session &session) {
    return [&api, &session](QWidget *home, const QVariant &, QObject *context, Navigator::ResultFn done) {
        if (Navigator *navigator = Navigator::of(home))
            navigator->push(new MarketplaceScreen(api, session), context, std::move(done));
    };
}

// The order matters: the header, the search row and the location button must exist before
// retranslate() writes their texts, and search() comes last because it can redraw the page at once
// when there is no location.
MarketplaceScreen::MarketplaceScreen(ApiService &api, Session &session, QWidget *parent)
    : MarketListPage(QStringLiteral("market"), QStringLiteral("storefront"), parent), m_api(api), m_session(session) {
    setObjectName(QStringLiteral("marketplaceScreen"));
    setupHeader();
    setupSearchRow();
    m_locate = new Button(QString(), Button::Kind::Primary);
    m_locate->setObjectName(QStringLiteral("marketSetLocation"));
    m_locate->setIconName(QStringLiteral("my_location"));
    connect(m_locate, &QPushButton::clicked, this, &MarketplaceScreen::openLocationSettings);
    listBody()->setEmptyAction(m_locate);
    grid()->setFill(CardGrid::Fill::Columns);
    grid()->setSpacing(Metrics::kSpace12);
    // The texts are split in two: retranslate() sets the fixed ones, render() those that depend on
    // the radius or the location. A language change therefore needs both.
    onLanguageChange(this, [this] {
        retranslate();
        render();
    });
    retranslate();
    search();
}

void MarketplaceScreen::setupHeader() {
    appBar()->setTitle(QStringLiteral("Marketplace"));
    // Where no purchases page is registered the action is not created and m_purchases stays null,
    // which is why retranslate() tests it.
    if (MarketRoutes::has(MarketRoutes::Target::Purchases)) {
        m_purchases = new LabelledAction(QStringLiteral("receipt_long"), QString(), kMarketActionWidth, appBar());
        m_purchases->setObjectName(QStringLiteral("marketPurchases"));
        connect(m_purchases, &QAbstractButton::clicked, this,
                [this] { MarketRoutes::open(MarketRoutes::Target::Purchases, Navigator::of(this)); });
        appBar()->addWidget(m_purchases);
    }
    IconButton *settings = appBar()->addAction(QStringLiteral("tune"), QString(), QStringLiteral("marketSettings"));
    connect(settings, &QAbstractButton::clicked, this, &MarketplaceScreen::openSettings);
}

void MarketplaceScreen::setupSearchRow() {
    m_searchRow = new QWidget(this);
    auto *row = new QHBoxLayout(m_searchRow);
    row->setSpacing(Metrics::kSpace8);
    m_search = new SearchSortBar(QString(), m_searchRow);
    m_search->setObjectName(QStringLiteral("marketSearch"));
    connect(m_search->edit(), &QLineEdit::returnPressed, this, [this] { search(); });
    row->addWidget(m_search, 1);
    m_radius = new Button(QString(), Button::Kind::Chip, m_searchRow);
    m_radius->setObjectName(QStringLiteral("marketRadius"));
    m_radius->setIconName(QStringLiteral("expand_more"), true);
    connect(m_radius, &QPushButton::clicked, this, &MarketplaceScreen::openRadiusMenu);
    row->addWidget(m_radius);
    insertUnderBar(m_searchRow);
}

void MarketplaceScreen::retranslate() {
    if (m_purchases) {
        m_purchases->setLabel(tr2(QStringLiteral("Mis compras"), QStringLiteral("My purchases")));
        m_purchases->setToolTip(m_purchases->label());
    }
    // No member keeps the settings action; it is found by the object name given in setupHeader(),
    // so the two names must stay the same.
    if (auto *settings = appBar()->findChild<IconButton *>(QStringLiteral("marketSettings")))
        settings->setToolTip(tr2(QStringLiteral("Ajustes del Marketplace"), QStringLiteral("Marketplace settings")));
    m_search->setHint(
        tr2(QStringLiteral("Busca una tienda o lo que vende"), QStringLiteral("Search a shop or what it sells")));
    m_locate->setCaption(tr2(QStringLiteral("Poner mi ubicación"), QStringLiteral("Set my location")));
    listBody()->errorState()->setTitle(
        tr2(QStringLiteral("No se pudo buscar tiendas"), QStringLiteral("Could not search for shops")));
}

// Read from the session on each call and not stored here, so a location set on another page counts
// from the next render() or search() on.
std::optional<std::pair<double, double>> MarketplaceScreen::origin() const {
    const std::optional<IssueToTrack> book = m_session.activeIssueToTrack();
    if (!book || !book->latitude || !book->longitude)
        return std::nullopt;
    return std::make_pair(*book->latitude, *book->longitude);
}

// The location is looked up once, so the search row, the empty state and the list agree within one
// redraw. Without it the list is shown as not loading, without error and empty, whatever an
// earlier search left behind.
void MarketplaceScreen::render() {
    const bool located = origin().has_value();
    const int margin = isShortScreen(this) ? Metrics::kSpace4 : Metrics::kSpace8;
    // Set on each redraw and not in setupSearchRow(), since the vertical margin depends on whether
    // the screen is short at that moment.
    m_searchRow->layout()->setContentsMargins(Metrics::kSpace16, margin, Metrics::kSpace16, margin);
    m_searchRow->setVisible(located);
    m_radius->setCaption(radiusLabel(m_radiusKm));
    renderEmpty(located);
    // Without the shop's place nothing is searched: the prompt to set it.
    if (!located)
        showList(false, std::nullopt, true);
    else
        showList(isLoading(), error(), m_shops.isEmpty());
}

// One empty state serves two cases, no location and no shops found. Each branch sets the icon,
// title and message again, or texts from the other case would stay. The location button belongs to
// the first case only.
void MarketplaceScreen::renderEmpty(bool located) {
    EmptyState *empty = listBody()->emptyState();
    m_locate->setVisible(!located);
    if (!located) {
        empty->setIconName(QStringLiteral("location_off"));
        empty->setTitle(QString());
        empty->setMessage(tr2(QStringLiteral("Para ver quién está cerca, Tarvik necesita saber dónde está tu tienda. Se "
                                             "pone una vez en la configuración del asunto a controlar."),
                              QStringLiteral("To see who is nearby, Tarvik needs to know where your shop is. You set "
                                             "it once in the issue to track settings.")));
        return;
    }
    // Truncated as in radiusLabel(), so the message and the chip name the same distance: 7.9 reads
    // 7 in both.
    const qint64 km = qint64(std::trunc(m_radiusKm));
    empty->setIconName(QStringLiteral("storefront"));
    empty->setTitle(QString());
    empty->setMessage(tr2(QStringLiteral("No hay tiendas listadas a menos de %1 km. Prueba con más distancia."),
                          QStringLiteral("No listed shops within %1 km. Try a wider search."))
                          .arg(km));
}

// The index must be within 0..cardCount() - 1; QList::at() does not accept one outside the list.
QWidget *MarketplaceScreen::cardAt(int index) { return card(m_shops.at(index), grid()); }

// The click handlers hold their own copy of the shop, so a card still opens the right one after a
// later search has replaced m_shops.
QWidget *MarketplaceScreen::card(const MarketplaceShop &shop, QWidget *parent) {
    auto *box = new ClickCard(parent, [this, shop] { openShop(shop); });
    box->setObjectName(QStringLiteral("shopCard"));
    box->setAccessibleName(shop.name);
    QVBoxLayout *column = box->body();
    column->setSpacing(Metrics::kSpace8);

    auto *head = new QHBoxLayout;
    head->setSpacing(Metrics::kRowGap);
    // The shop's own colour, or the palette's when it sent none.
    auto *badge = new InitialsTile(shop.name, Metrics::kLeadLarge, box);
    badge->setText(shop.initials);
    // fromRgba() reads the alpha from the top byte of the number, so a colour sent with 0 there
    // would be fully transparent.
    badge->setBrand(shop.colour ? std::optional(QColor::fromRgba(*shop.colour)) : std::nullopt);
    badge->setCornerRadius(Metrics::kRadius12);
    head->addWidget(badge, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    auto *name = new ElidedText(shop.name, TextStyle::TitleMedium, ColorRole::Text, box);
    name->setObjectName(QStringLiteral("shopName"));
    texts->addWidget(name);
    auto *place = new ShopPlaceLine(ShopPlaceLine::Lines::One, box);
    place->setObjectName(QStringLiteral("shopPlace"));
    // Decided once, for both the look of the line and its click. A shop that cannot be put on the
    // map opens its page instead, as a click elsewhere on the card does.
    const bool mappable = ShopPlaceLine::hasPlace(shop.area, shop.lat, shop.lng);
    place->setPlace(shop.area, shop.km, mappable);
    connect(place, &QAbstractButton::clicked, this, [this, shop, mappable] {
        if (mappable)
            ShopMapSheet::show(this, shop.name, shop.area, shop.lat, shop.lng);
        else
            openShop(shop);
    });
    texts->addWidget(place);
    head->addLayout(texts, 1);
    head->addWidget(new IconView(QStringLiteral("chevron_right"), Metrics::kIconMedium, ColorRole::Hint, box));
    column->addLayout(head);

    // The name takes the spare width and is shortened when it does not fit, which leaves the price
    // whole. Prices are in the shop's own currency.
    for (const MarketplaceMatch &match : shop.matches) {
        auto *line = new QHBoxLayout;
        line->setSpacing(Metrics::kSpace8);
        line->addWidget(new ElidedText(match.name, TextStyle::Small, ColorRole::Text, box), 1);
        line->addWidget(new TextLabel(money(match.price, shop.currency), TextStyle::Small, ColorRole::Primary, box));
        column->addLayout(line);
    }
    // A description of only spaces is treated as missing, so it adds no blank row.
    if (shop.description && !shop.description->trimmed().isEmpty()) {
        auto *about = new TextLabel(*shop.description, TextStyle::Small, ColorRole::Muted, box);
        about->setObjectName(QStringLiteral("shopDescription"));
        about->setWordWrap(true);
        column->addWidget(about);
    }
    auto *tags = new QWidget(box);
    tags->setObjectName(QStringLiteral("shopTags"));
    auto *flow = new FlowLayout(tags, Metrics::kSpace6);
    // A shop with no products gets no count at all, rather than a pill saying 0.
    if (shop.products > 0)
        flow->addWidget(new StatusPill(productCountText(shop.products), ColorRole::Primary, tags));
    if (shop.delivers)
        flow->addWidget(new StatusPill(deliversText(shop.deliveryArea), ColorRole::Primary, tags));
    column->addWidget(tags);
    return box;
}

// Words, radius and point are read when the search starts; changing the words later has no effect
// until the next one.
void MarketplaceScreen::search(bool quiet) {
    const auto point = origin();
    if (!point) {
        // Shops found from an earlier location must not stay once it is gone. The page settles
        // here without starting to load, as no reply will come.
        m_shops.clear();
        settle();
        return;
    }
    startLoading(quiet);
    QPointer<MarketplaceScreen> self(this);
    m_api.market().searchMarketplace(wordsOf(m_search), m_radiusKm, point->first, point->second, this,
                                     [self](Result<QList<MarketplaceShop>> r) {
                                         if (self)
                                             self->answered(r, self->m_shops);
                                     });
}

// Redraws before searching, so the chip shows the new radius while the reply is awaited. The value
// is stored as given: the menu offers only its fixed radii and the current one, and the limits are
// applied in typedRadius().
void MarketplaceScreen::chooseRadius(double km) {
    m_radiusKm = km;
    render();
    search();
}

void MarketplaceScreen::openRadiusMenu() {
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("radiusMenu"));
    // A new menu is built on each press; without this the closed ones would pile up as children of
    // the screen.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *current = nullptr;
    for (double km : radiusChoices(m_radiusKm)) {
        QAction *action = menu->addAction(radiusLabel(km));
        action->setCheckable(true);
        // Exact equality is enough, because radiusChoices() passes the current radius through
        // unchanged. One row is ticked, even for a typed 7.5 whose label reads "7 km".
        action->setChecked(km == m_radiusKm);
        if (km == m_radiusKm)
            current = action;
        connect(action, &QAction::triggered, this, [this, km] { chooseRadius(km); });
    }
    menu->addSeparator();
    connect(menu->addAction(tr2(QStringLiteral("Otra…"), QStringLiteral("Other…"))), &QAction::triggered, this,
            &MarketplaceScreen::askRadius);
    // The anchor is the lower left corner of the chip in global coordinates, so the menu is placed
    // from just below it.
    popupInWindow(menu, m_radius, m_radius->mapToGlobal(QPoint(0, m_radius->height())), current);
}

void MarketplaceScreen::askRadius() {
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    QPointer<MarketplaceScreen> self(this);
    navigator->showDialog(new MarketRadiusDialog(m_radiusKm), this, [self](const QVariant &result) {
        // Either the screen went away while the dialog was open, or the dialog gave no value. Both
        // leave the radius alone and start no search.
        if (!self || !result.isValid())
            return;
        const std::optional<double> km = typedRadius(result.toString());
        if (!km)
            return;
        self->m_radiusKm = *km;
        self->render();
        self->search();
    });
}

// No result is awaited: coming back from a shop starts no new search here.
void MarketplaceScreen::openShop(const MarketplaceShop &shop) {
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(new MarketplaceShopScreen(m_api, m_session, shop), this);
}

// Only redrawn on return: a location set there shows at the next search.
void MarketplaceScreen::openSettings() {
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    QPointer<MarketplaceScreen> self(this);
    navigator->push(new MarketplaceSettingsScreen(m_api, m_session), this, [self](const QVariant &) {
        if (self)
            self->render();
    });
}

// Unlike openSettings(), this searches again on return, since the missing location was the reason
// to leave. It does so whatever the result: if none was set, search() finds no point and the
// prompt stays.
void MarketplaceScreen::openLocationSettings() {
    QPointer<MarketplaceScreen> self(this);
    BookRoutes::open(BookRoutes::Target::Settings, Navigator::of(this), this, [self](const QVariant &) {
        if (self)
            self->search();
    });
}
