// The hub half of the home screen: the header, its sheets and the openers.
#include "screens/ledger/home_screen.h"

#include "api/api_service.h"
#include "api/ledger_api.h"
#include "api/market_api.h"
#include "api/session.h"
#include "core/money.h"
#include "l10n/app_localizations.h"
#include "screens/ledger/alerts_sheet.h"
#include "screens/routes/book_routes.h"
#include "screens/routes/home_routes.h"
#include "shell/root_screens.h"
#include "ui/activity_book.h"
#include "ui/elided_text.h"
#include "ui/icon.h"
#include "ui/kit/account_avatar.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/icon_tile.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/options_sheet.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The header's avatar: it opens the profile while a profile page is registered.
class HomeAvatarButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    // QAbstractButton leaves paintEvent pure virtual, so it needs a body; what shows is the
    // AccountAvatar child that renderHeader() places inside.
    void paintEvent(QPaintEvent *) override {}
};

using Target = HomeRoutes::Target;

// What openHub() does once the opened page closes: Reload calls refresh(), Rebuild calls render(),
// and the OnTrue forms do so only if the page returned true. A value outside the list, such as -1,
// does nothing.
enum OnClose { Nothing = 0, Reload = 1, ReloadOnTrue = 2, Rebuild = 3, RebuildOnTrue = 4 };

// A white rounded bar, tapped as one.
class BookBar : public QAbstractButton {
public:
    explicit BookBar(QWidget *parent) : QAbstractButton(parent) { setCursor(Qt::PointingHandCursor); }
    // Both hints read the layout, so one must be installed before the bar is measured;
    // setupBookBar() does that right after creating it.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(themeColor(ColorRole::Divider), 1));
        p.setBrush(underMouse() ? themeColor(ColorRole::Background) : themeColor(ColorRole::Surface));
        // The half-pixel inset puts the centre of the one-pixel pen inside the widget; on the bare
        // rectangle the outer half of the line would be clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Metrics::kRadius16, Metrics::kRadius16);
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
};

// One quick action: a tinted square with its label below. Six share the
// row's width equally; the square takes the tile's share up to 58 pixels
// (the left pane of a wide window leaves 48), and a label wider than its
// share is set smaller until it fits on its line.
class ActionTile : public QAbstractButton {
public:
    static constexpr int kLargest = 58;
    static constexpr int kSmallest = 28;

    ActionTile(const QString &icon, const QString &label, ColorRole fg, ColorRole bg, QWidget *parent)
        : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(Metrics::kSpace6);
        // The row hands out the width; the label does not claim its own.
        column->setSizeConstraint(QLayout::SetNoConstraint);
        m_tile = new IconTile(icon, fg, bg, Metrics::kLeadHero, this);
        column->addWidget(m_tile, 0, Qt::AlignHCenter);
        m_text = new TextLabel(label, TextStyle::Caption, ColorRole::Text, this);
        m_text->setAlignment(Qt::AlignHCenter);
        m_text->installEventFilter(this);
        column->addWidget(m_text);
        // Clicks on the icon or the label must reach the tile itself. The loop covers just the
        // children that exist by now, so it has to stay after the last one is added.
        for (QWidget *w : findChildren<QWidget *>())
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The width is a constant, so a long label cannot ask for a wider tile; the height follows the
    // column, since the square and the font both change it.
    QSize sizeHint() const override { return {kLargest, layout()->sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {kSmallest, layout()->sizeHint().height()}; }
    void setLabel(const QString &label) {
        m_text->setText(label);
        fitLabel();
    }

protected:
    void paintEvent(QPaintEvent *) override {}
    void resizeEvent(QResizeEvent *event) override {
        QAbstractButton::resizeEvent(event);
        // The side follows the width within the two limits: a tile 48 wide gets a 48-pixel square,
        // one 90 wide gets 58, and one 20 wide still gets 28.
        m_tile->setSide(qBound(kSmallest, width(), kLargest));
        fitLabel();
        // A new side changes the height that sizeHint() reports, and with a Fixed vertical policy
        // the row has to be told to ask again.
        updateGeometry();
    }
    // Each time the app's style sheet polishes the label again (a new
    // palette, or the header moving to the other pane, which reparents it),
    // Qt puts back the font the label had when first polished: the full
    // size. A tile still as tall as that font asks (a palette that lands
    // while the tile settles) gets no resize to set it smaller again, and
    // the label stays cut off.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == m_text && event->type() == QEvent::FontChange)
            fitLabel();
        return QAbstractButton::eventFilter(watched, event);
    }

private:
    void fitLabel() {
        // setFont() below sends a FontChange, which eventFilter() answers by calling this method
        // again; the flag ends that loop after one pass.
        if (m_fitting)
            return;
        // Starts from the full caption size rather than the label's present font, so a tile that
        // has grown gets its larger text back. The size drops a pixel at a time until the text
        // fits or reaches 9, where it stops even if the text is still too wide.
        QFont font = themeFont(TextStyle::Caption);
        while (font.pixelSize() > 9 && QFontMetrics(font).horizontalAdvance(m_text->text()) > width())
            font.setPixelSize(font.pixelSize() - 1);
        // Skipping an equal font avoids a needless FontChange and another layout pass.
        if (font != m_text->font()) {
            m_fitting = true;
            m_text->setFont(font);
            m_fitting = false;
        }
    }

    IconTile *m_tile;
    TextLabel *m_text;
    bool m_fitting = false;
};

// Reads both texts as UTF-8 because they hold accents, as in "Categorías"; the icon and object
// names are plain ASCII and go through fromLatin1().
QString pickText(const char *es, const char *en) {
    return AppLocalizations::current().text(QString::fromUtf8(es), QString::fromUtf8(en));
}

// The name becomes the tile's object name, and renderHeader() finds the tile by it to set its
// label, so names must be unique within the row.
struct QuickAction {
    Target target;
    const char *icon, *es, *en, *name;
    ColorRole fg, bg;
    int onClose;
};
// The row shows the actions in this order, leaving out those whose target is not registered. A new
// entry needs nothing else, as both setupQuickActions() and renderHeader() walk this table.
const QuickAction kQuickActions[] = {
    {Target::Debts, "handshake", "Deudas", "Debts", "quickDebts", ColorRole::AccentPurple, ColorRole::AccentPurpleTint,
     Reload},
    {Target::Sell, "point_of_sale", "Vender", "Sell", "quickSell", ColorRole::Income, ColorRole::IncomeTint, Reload},
    {Target::Quotes, "request_quote", "Cotizar", "Quote", "quickQuote", ColorRole::AccentBlue,
     ColorRole::AccentBlueTint, Reload},
    {Target::Invoices, "receipt_long", "Facturas", "Invoices", "quickInvoices", ColorRole::AccentOrange,
     ColorRole::AccentOrangeTint, Reload},
    {Target::Tickets, "confirmation_number", "Tickets", "Tickets", "quickTickets", ColorRole::AccentPink,
     ColorRole::AccentPinkTint, ReloadOnTrue},
};

} // namespace

// Adds up the counts, not the number of alerts: two alerts with counts 3 and 2 give 5. With no
// alerts it is 0, which gives the bell its plain icon.
qint64 HomeScreen::alertTotal() const {
    qint64 total = 0;
    for (const Alert &a : m_alerts)
        total += a.count;
    return total;
}

// Builds the widgets once, mostly without text; renderHeader() fills them in and can run again and
// again, for a new language, book or count. The header is returned without a parent, so the caller
// has to place it in one.
QWidget *HomeScreen::setupHeader() {
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("homeHeader"));
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kSectionGap);

    column->addLayout(setupGreeting(header));
    column->addWidget(setupBookBar(header));
    column->addWidget(setupQuickActions(header));
    return header;
}

// The avatar, the greeting and the round buttons beside it.
QHBoxLayout *HomeScreen::setupGreeting(QWidget *header) {
    auto *greeting = m_greeting = new QHBoxLayout;
    greeting->setSpacing(Metrics::kSpace8);
    auto *avatarButton = new HomeAvatarButton(header);
    m_avatarSlot = avatarButton;
    m_avatarSlot->setObjectName(QStringLiteral("avatarButton"));
    // Whatever the profile changed (photo, language, book), the header is drawn again.
    connect(avatarButton, &QAbstractButton::clicked, this, [this] {
        // The profile page answers when it closes, and this screen may be gone by then; the weak
        // pointer turns that into a no-op.
        QPointer<HomeScreen> self(this);
        BookRoutes::open(BookRoutes::Target::Profile, Navigator::of(this), this, [self](const QVariant &) {
            if (self)
                self->render();
        });
    });
    m_avatarSlot->setFixedSize(44, 44);
    // An empty layout is enough here: renderHeader() puts the avatar in and swaps it when the
    // photo or the name changes.
    new QVBoxLayout(m_avatarSlot);
    m_avatarSlot->layout()->setContentsMargins(0, 0, 0, 0);
    greeting->addWidget(m_avatarSlot);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_hello = new TextLabel({}, TextStyle::Caption, ColorRole::Muted, header);
    m_hello->setObjectName(QStringLiteral("greetingHello"));
    texts->addWidget(m_hello);
    // A long name ends in an ellipsis beside the header's buttons (the left
    // pane of a wide window is narrow) instead of being cut.
    m_name = new ElidedText({}, TextStyle::Title, ColorRole::Text, header);
    m_name->setObjectName(QStringLiteral("greetingName"));
    // Ignored keeps the name's own width out of the layout, so the column takes what the round
    // buttons leave and the text is elided to that.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    texts->addWidget(m_name);
    greeting->addLayout(texts, 1);
    // Adds a round button to the greeting row, so the order of the calls below is the order on
    // screen. Tooltips, badges and colours come later from renderHeader().
    auto round = [&](const QString &icon, const QString &name) {
        auto *b = new IconButton(icon, {}, header);
        b->setObjectName(name);
        b->setCircle(true);
        b->setDiameter(40);
        greeting->addWidget(b);
        return b;
    };
    m_shelf = round(QStringLiteral("auto_stories"), QStringLiteral("shelfButton"));
    m_inbox = round(QStringLiteral("forum"), QStringLiteral("inboxButton"));
    m_bell = round(QStringLiteral("notifications"), QStringLiteral("bellButton"));
    m_account = round(QStringLiteral("more_horiz"), QStringLiteral("accountButton"));
    connect(m_shelf, &QAbstractButton::clicked, this, &HomeScreen::openShelf);
    // The -1 has no effect: openHub() handles Conversations first and reloads the unread count
    // whatever is passed here.
    connect(m_inbox, &QAbstractButton::clicked, this, [this] { openHub(int(Target::Conversations), {}, -1); });
    connect(m_bell, &QAbstractButton::clicked, this, &HomeScreen::openAlerts);
    connect(m_account, &QAbstractButton::clicked, this, &HomeScreen::openAccountMenu);
    return greeting;
}

// The open book: its cover, name and sub-line, a tap to switch, the tune button.
QWidget *HomeScreen::setupBookBar(QWidget *header) {
    m_bookBar = new BookBar(header);
    m_bookBar->setObjectName(QStringLiteral("bookBar"));
    auto *bar = new QHBoxLayout(m_bookBar);
    bar->setContentsMargins(Metrics::kSpace12, Metrics::kSpace10, Metrics::kSpace10, Metrics::kSpace10);
    bar->setSpacing(Metrics::kRowGap);
    m_bookCover = new QWidget(m_bookBar);
    m_bookCover->setFixedSize(30, 36);
    new QVBoxLayout(m_bookCover);
    m_bookCover->layout()->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(m_bookCover);
    auto *bookTexts = new QVBoxLayout;
    bookTexts->setSpacing(0);
    // A long name ends in an ellipsis, as the greeting's does.
    m_bookName = new ElidedText({}, TextStyle::BodyStrong, ColorRole::Text, m_bookBar);
    m_bookName->setObjectName(QStringLiteral("bookName"));
    bookTexts->addWidget(m_bookName);
    m_bookSub = new TextLabel({}, TextStyle::Caption, ColorRole::Muted, m_bookBar);
    m_bookSub->setObjectName(QStringLiteral("bookSubLine"));
    bookTexts->addWidget(m_bookSub);
    bar->addLayout(bookTexts, 1);
    bar->addWidget(new IconView(QStringLiteral("unfold_more"), Metrics::kIconMedium, ColorRole::Muted, m_bookBar));
    // Runs before the tune button is created, so that button keeps its own clicks while the rest
    // of the bar acts as one. The cover, which is replaced later, gets the same attribute in
    // renderHeader().
    for (QWidget *w : m_bookBar->findChildren<QWidget *>())
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_tune = new IconButton(QStringLiteral("tune"), {}, m_bookBar);
    m_tune->setObjectName(QStringLiteral("tuneButton"));
    bar->addWidget(m_tune);
    connect(m_tune, &QAbstractButton::clicked, this, &HomeScreen::openSettings);
    connect(m_bookBar, &QAbstractButton::clicked, this, &HomeScreen::openBookBar);
    return m_bookBar;
}

// An action is offered once its screen is registered.
QWidget *HomeScreen::setupQuickActions(QWidget *header) {
    m_quick = new QWidget(header);
    m_quick->setObjectName(QStringLiteral("quickActions"));
    auto *quick = new QHBoxLayout(m_quick);
    quick->setContentsMargins(0, Metrics::kSpace2, 0, 0);
    quick->setSpacing(Metrics::kSpace6);
    // The labels are set by renderHeader(), in the language of the moment.
    int shown = 0;
    // Registration is looked up once, while the header is built; a target registered later gets no
    // tile until the header is built again.
    for (const QuickAction &a : kQuickActions) {
        if (!HomeRoutes::has(a.target))
            continue;
        auto *tile = new ActionTile(QString::fromLatin1(a.icon), QString(), a.fg, a.bg, m_quick);
        tile->setObjectName(QString::fromLatin1(a.name));
        connect(tile, &QAbstractButton::clicked, this, [this, a] { openHub(int(a.target), {}, a.onClose); });
        quick->addWidget(tile, 1);
        ++shown;
    }
    // These three targets are the ones openMore() can offer. A target added there must be added
    // here too, or it stays out of reach when it is the only one registered.
    if (HomeRoutes::has(Target::Customers) || HomeRoutes::has(Target::Categories) || HomeRoutes::has(Target::Report)) {
        auto *more = new ActionTile(QStringLiteral("more_horiz"), QString(), ColorRole::Muted, ColorRole::Surface,
                                    m_quick);
        more->setObjectName(QStringLiteral("quickMore"));
        connect(more, &QAbstractButton::clicked, this, &HomeScreen::openMore);
        quick->addWidget(more, 1);
        ++shown;
    }
    // With no tile at all the row is hidden, so it takes neither height nor a section gap in the
    // header.
    m_quick->setVisible(shown > 0);
    return m_quick;
}

void HomeScreen::renderHeader() {
    // A load or a redraw may come before setupHeader() has made the widgets; there is nothing to
    // fill in then.
    if (!m_name)
        return;
    m_hello->setText(pickText("Hola", "Hi") + QLatin1Char(','));
    const QString name = AccountAvatar::greetingName(m_session.displayName(), m_session.email());
    m_name->setText(name);
    QFont nameFont = themeFont(TextStyle::Title);
    nameFont.setWeight(QFont::ExtraBold);
    m_name->setFontOverride(nameFont);
    // Another name may want another width of the left pane.
    placePanes();

    const std::optional<QString> photo = m_session.photoUrl();
    // The avatar is rebuilt only when this key changes, so the redraw after each load of alerts or
    // messages leaves it alone. Without a photo, the name Ana gives "|Ana".
    const QString avatarKey = photo.value_or(QString()) + QLatin1Char('|') + name;
    if (m_avatarSlot->property("key").toString() != avatarKey) {
        m_avatarSlot->setProperty("key", avatarKey);
        // takeAt() just detaches the item from the layout: the old avatar widget and its layout
        // item are separate objects, and both have to be deleted.
        while (QLayoutItem *item = m_avatarSlot->layout()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        auto *avatar = new AccountAvatar(photo, name, Metrics::kLeadLarge, m_avatarSlot);
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_avatarSlot->layout()->addWidget(avatar);
    }
    const bool profile = BookRoutes::has(BookRoutes::Target::Profile);
    // Without a profile page the avatar stays visible as a plain picture: no click, no hand
    // cursor, no keyboard focus and no tooltip.
    m_avatarSlot->setEnabled(profile);
    m_avatarSlot->setCursor(profile ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_avatarSlot->setFocusPolicy(profile ? Qt::StrongFocus : Qt::NoFocus);
    m_avatarSlot->setToolTip(profile ? pickText("Perfil", "Profile") : QString());
    m_shelf->setToolTip(pickText("Mis asuntos a controlar", "My issues to track"));
    m_inbox->setToolTip(pickText("Mensajes", "Messages"));
    m_inbox->setVisible(HomeRoutes::has(Target::Conversations));
    // One icon either way; its colour tells unread messages (brand) from none.
    m_inbox->setRole(m_unread > 0 ? ColorRole::Primary : ColorRole::Text);
    m_inbox->setBadge(m_unread);
    const qint64 alerts = alertTotal();
    m_bell->setToolTip(pickText("Pendientes", "Waiting on you"));
    m_bell->setIconName(alerts > 0 ? QStringLiteral("notifications_active") : QStringLiteral("notifications"));
    m_bell->setRole(alerts > 0 ? ColorRole::Warning : ColorRole::Text);
    // The cap is applied while the total is still 64 bits wide, so narrowing it to int cannot
    // change the value: 3 stays 3, and 2500 becomes 1000.
    m_bell->setBadge(int(qMin<qint64>(alerts, 1000)));
    m_account->setToolTip(pickText("Cuenta", "Account"));

    const std::optional<IssueToTrack> book = m_session.activeIssueToTrack();
    const bool admin = m_session.isAdmin();
    m_bookName->setText(book ? book->name : QStringLiteral("Tarvik"));
    QStringList sub;
    // The sub-line is the currency code and the role, joined by a dot. Without an open book the
    // currency is left out and the role stands alone.
    if (book)
        sub << currencyInfo(book->currency).code;
    sub << (admin ? pickText("Administrador", "Admin") : pickText("Miembro", "Member"));
    m_bookSub->setText(sub.join(QStringLiteral(" · ")));
    // The key holds what should cause a new cover: the book's id, name and colour. Without a book
    // it is empty, just like the property of a slot that was never filled, so the count() test is
    // what gets the fallback icon placed the first time.
    const QString coverKey = book ? QString::number(book->id) + book->name + book->themeColor : QString();
    if (m_bookCover->property("key").toString() != coverKey || m_bookCover->layout()->count() == 0) {
        m_bookCover->setProperty("key", coverKey);
        while (QLayoutItem *item = m_bookCover->layout()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        // The cast gives both branches one type; ActivityBook and IconTile pointers do not convert
        // to each other in a conditional expression.
        QWidget *cover = book ? static_cast<QWidget *>(new ActivityBook(*book, QSize(30, 36), false, m_bookCover))
                              : new IconTile(QStringLiteral("track_changes"), ColorRole::OnPrimary, ColorRole::Primary,
                                             30, m_bookCover);
        cover->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_bookCover->layout()->addWidget(cover);
    }
    m_tune->setToolTip(pickText("Configuración", "Settings"));
    m_tune->setVisible(admin && BookRoutes::has(BookRoutes::Target::Settings));
    // A tile that was left out for want of a registered screen is not found and is skipped.
    // ActionTile has no meta-object of its own, so the search is by QAbstractButton, and the
    // static cast holds as long as these names are given to ActionTiles alone.
    auto label = [this](const char *name, const QString &text) {
        if (auto *tile = m_quick->findChild<QAbstractButton *>(QString::fromLatin1(name)))
            static_cast<ActionTile *>(tile)->setLabel(text);
    };
    for (const QuickAction &a : kQuickActions)
        label(a.name, pickText(a.es, a.en));
    label("quickMore", pickText("Más", "More"));
}

// ---- Loads of the hub -----------------------------------------------------------

void HomeScreen::loadAlerts() {
    // A failed answer leaves the previous alerts and badge on screen. On success the header is
    // drawn at once, and the unread messages are asked for after that, so the bell does not wait
    // for them.
    m_alertsCall = m_api.ledger().fetchAlerts(this, [this](Result<QList<Alert>> r) {
        if (!r.ok())
            return;
        m_alerts = r.value();
        renderHeader();
        loadInbox();
    });
}

// Also called by openHub() when the conversations page closes, so that messages read there leave
// the badge. A failure keeps the last count.
void HomeScreen::loadInbox() {
    m_inboxCall = m_api.market().fetchConversations(this, [this](Result<ConversationPage> r) {
        if (!r.ok())
            return;
        m_unread = int(r.value().unread);
        renderHeader();
    });
}

// Drops what belonged to the previous book before drawing, so that render() cannot show its
// filter, alerts, unread count or rate under the new book's name. The loads then fill the cleared
// values; the unread count comes back through loadAlerts().
void HomeScreen::afterBookChanged() {
    m_filter.reset();
    m_alerts.clear();
    m_unread = 0;
    m_usdRate.reset();
    render();
    refresh();
    loadAlerts();
    loadRate();
}

// ---- Openers -----------------------------------------------------------------------

void HomeScreen::openHub(int target, const QVariant &arg, int onClose) {
    // The target and onClose travel as plain ints and are cast back here; OnClose is declared in
    // this file's unnamed namespace, where other files cannot name it.
    QPointer<HomeScreen> self(this);
    HomeRoutes::open(Target(target), this, arg, this, [self, target, onClose](const QVariant &result) {
        if (!self)
            return;
        // Conversations change just the unread count, so this branch comes first and the list is
        // not loaded again.
        if (Target(target) == Target::Conversations)
            self->loadInbox();
        else if (onClose == Reload || (onClose == ReloadOnTrue && result.toBool()))
            self->refresh();
        else if (onClose == Rebuild || (onClose == RebuildOnTrue && result.toBool()))
            self->render();
    });
}

void HomeScreen::openAlerts() {
    QPointer<HomeScreen> self(this);
    AlertsSheet::show(m_bell, m_alerts, this, [self](const QString &kind) {
        if (!self)
            return;
        // Stays empty for a kind not named below: no page opens then, and the alerts are simply
        // loaded again.
        std::optional<Target> target;
        if (kind == u"orders_pending" || kind == u"order_messages")
            target = Target::Orders;
        else if (kind == u"quote_messages" || kind == u"instalments_overdue")
            target = Target::Quotes;
        else if (kind == u"stock_out")
            target = Target::Products;
        // Awaited like a quick action's page: what was done there (an order
        // confirmed into a sale) shows on the list and the bell on return.
        if (target)
            HomeRoutes::open(*target, self, {}, self, [self](const QVariant &result) {
                // The entries and the alerts are loaded again only when the page reports a change
                // by returning true; a page that was merely looked at costs no requests.
                if (!self || !result.toBool())
                    return;
                self->refresh();
                self->loadAlerts();
            });
        // Runs for every kind chosen, without waiting for the page opened above to close. The call
        // inside that page's callback is a second one, for what was changed there.
        self->loadAlerts();
    });
}

void HomeScreen::openMore() {
    QList<SheetOption> options;
    QList<std::pair<Target, int>> actions;
    // Fills both lists together, so the index the sheet returns finds its target in actions.
    // Appending to one list alone would shift the entries after it onto the wrong page.
    auto add = [&](Target t, const char *icon, const char *es, const char *en, const char *name, int onClose) {
        if (!HomeRoutes::has(t))
            return;
        options.append({QString::fromLatin1(icon), pickText(es, en), {}, QString::fromLatin1(name), false, true});
        actions.append({t, onClose});
    };
    add(Target::Customers, "group", "Clientes", "Customers", "moreCustomers", Nothing);
    add(Target::Categories, "category", "Categorías", "Categories", "moreCategories", Reload);
    add(Target::Report, "download", "Reporte", "Report", "moreReport", Nothing);
    QPointer<HomeScreen> self(this);
    // The sheet is anchored to the "More" tile, or to the whole screen if that tile was not built.
    QWidget *tile = m_quick ? m_quick->findChild<QWidget *>(QStringLiteral("quickMore")) : nullptr;
    OptionsSheet::pick(
        tile ? tile : this, pickText("Más opciones", "More options"), options, this, [self, actions](int index) {
            // An index outside the list means that nothing was chosen, -1 for instance, and opens
            // nothing.
            if (!self || index < 0 || index >= actions.size())
                return;
            QVariant arg;
            // The report starts from the filter set on the home screen: "income" or "expense".
            // Without a filter, and for the other targets, the argument stays an invalid QVariant.
            if (actions[index].first == Target::Report && self->m_filter)
                arg = *self->m_filter == TxnType::Income ? QStringLiteral("income") : QStringLiteral("expense");
            self->openHub(int(actions[index].first), arg, actions[index].second);
        });
}

// Builds the menu afresh at each opening, so it follows the present role, language and registered
// pages. Options and actions are parallel lists: every option needs exactly one action at the same
// index, in the same order.
void HomeScreen::openAccountMenu() {
    const bool admin = m_session.isAdmin();
    QList<SheetOption> options;
    QList<std::function<void()>> actions;
    QPointer<HomeScreen> self(this);
    // The helper may use the lists by reference because it runs right here, but the action it
    // stores runs after this function has returned, so that one copies its target and close mode
    // and holds the screen weakly.
    auto hub = [&](Target t, const char *icon, const char *es, const char *en, const char *name, int onClose) {
        if (!HomeRoutes::has(t))
            return;
        options.append({QString::fromLatin1(icon), pickText(es, en), {}, QString::fromLatin1(name)});
        actions.append([self, t, onClose] {
            if (self)
                self->openHub(int(t), {}, onClose);
        });
    };
    hub(Target::Marketplace, "storefront", "Marketplace", "Marketplace", "menuMarketplace", Nothing);
    if (BookRoutes::has(BookRoutes::Target::Profile)) {
        options.append({QStringLiteral("person"), pickText("Perfil", "Profile"), {}, QStringLiteral("menuProfile")});
        actions.append([self] {
            if (self)
                BookRoutes::open(BookRoutes::Target::Profile, Navigator::of(self), self, [self](const QVariant &) {
                    if (self)
                        self->render();
                });
        });
    }
    if (admin) {
        hub(Target::Members, "group", "Miembros", "Members", "menuMembers", Nothing);
        hub(Target::EmailInbox, "mail", "Mensajes", "Messages", "menuMessages", ReloadOnTrue);
        if (BookRoutes::has(BookRoutes::Target::Settings)) {
            options.append(
                {QStringLiteral("settings"), pickText("Configuración", "Settings"), {}, QStringLiteral("menuSettings")});
            actions.append([self] {
                if (self)
                    self->openSettings();
            });
        }
    }
    // The platform (super administrators) and the about page each start a group of their own.
    if (m_session.isSuperAdmin()) {
        // hub() adds nothing when the platform page is not registered. Comparing the sizes keeps
        // the separating line from landing on whichever entry happened to be last before it.
        const qsizetype before = options.size();
        hub(Target::Platform, "admin_panel_settings", "Plataforma", "Platform", "menuPlatform", Nothing);
        if (options.size() > before)
            options.last().lineAbove = true;
    }
    if (BookRoutes::has(BookRoutes::Target::About)) {
        options.append({QStringLiteral("info"), pickText("Acerca de", "About"), {}, QStringLiteral("menuAbout")});
        options.last().lineAbove = true;
        actions.append([self] {
            if (self)
                BookRoutes::open(BookRoutes::Target::About, Navigator::of(self), self);
        });
    }
    options.append(
        {QStringLiteral("logout"), pickText("Cerrar sesión", "Sign out"), {}, QStringLiteral("menuSignOut"), true});
    actions.append([self] {
        if (self)
            self->logout();
    });
    // The actions are copied into the callback because the local list is gone by the time the user
    // chooses.
    OptionsSheet::pick(m_account, pickText("Cuenta", "Account"), options, this, [actions](int index) {
        if (index >= 0 && index < actions.size())
            actions[index]();
    });
}

// The switcher returns true when another book was opened; closing it without a change keeps the
// filter and the loaded data.
void HomeScreen::openBookBar() {
    QPointer<HomeScreen> self(this);
    HomeRoutes::open(HomeRoutes::Target::BookSwitcher, m_bookBar, {}, this, [self](const QVariant &changed) {
        if (self && changed.toBool())
            self->afterBookChanged();
    });
}

// From the tune button and the account menu alike. Saved settings may have
// changed the currency the balance and the rows are written in, so the whole
// screen is drawn again, not only the header.
void HomeScreen::openSettings() {
    QPointer<HomeScreen> self(this);
    BookRoutes::open(BookRoutes::Target::Settings, Navigator::of(this), this, [self](const QVariant &r) {
        if (self && r.toBool())
            self->render();
    });
}

// When there is a page to go back to, this screen closes itself and uncovers it, instead of
// stacking the list of books on top; otherwise the list is opened as a new page.
void HomeScreen::openShelf() {
    Navigator *nav = Navigator::of(this);
    if (!nav)
        return;
    if (nav->canPop())
        nav->finish(this);
    else
        HomeRoutes::open(HomeRoutes::Target::Books, this, {}, this);
}

void HomeScreen::logout() {
    // Late answers of this session must not touch the screen any more.
    ++m_reloadTicket;
    // Both calls are given up before the session ends, so that their answers cannot arrive in
    // between and fill the screen with the old account's figures.
    m_summaryCall.abandon();
    m_listCall.abandon();
    m_session.logout();
    // The sign-in page takes this screen's place in the navigator, so this step comes last and no
    // member is used after it. Without a navigator the session has still ended.
    if (Navigator *nav = Navigator::of(this))
        nav->replaceTop(RootScreens::signIn());
}
