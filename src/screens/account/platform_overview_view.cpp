/*
 * Lays out the console's totals and account cards, and redraws them when the data, search, order,
 * language or arrangement changes. The constructor builds one set of widgets, and arrange moves
 * that set between a page of two columns and a single scrolling column. Both arrange and setData
 * call renderSummary, which fills the texts and ends in renderAccounts, which rebuilds the cards.
 * A search or a newly picked order resets the paging and goes straight to renderAccounts. The
 * cards keep no state of their own: matchingNow derives the list from the accounts, the query and
 * the order.
 */
#include "screens/account/platform_overview_view.h"

#include "l10n/app_localizations.h"
#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "ui/activity_book.h"
#include "ui/auto_paging.h"
#include "ui/clear_layout.h"
#include "ui/elided_text.h"
#include "ui/icon.h"
#include "ui/kit/card.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/initials_tile.h"
#include "ui/kit/section_header.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/search_sort_bar.h"
#include "ui/show_more_footer.h"
#include "ui/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kPlatformStripe = 3;
// The blank between the totals and the accounts when they share one column; the wide page has a
// divider there instead.
constexpr int kPlatformNarrowGap = 22;
constexpr int kPlatformHeroFigure = 40;
constexpr int kPlatformBooksWidth = 180; // the count of books at a card's right: two lines at most

// A book: its pigment washed behind it, a stripe of it on the left edge.
class PlatformBookWash : public QFrame {
public:
    // The colour is set once: a redraw of the list builds new rows instead of recolouring the old
    // ones.
    PlatformBookWash(const QColor &pigment, QWidget *parent) : QFrame(parent), m_pigment(pigment) {}

protected:
    // QFrame's own painting is not called, so the wash and the stripe are all this widget draws
    // itself; its child widgets paint over them.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), Metrics::kRadius10, Metrics::kRadius10);
        // A copy takes the 6 per cent opacity, which leaves m_pigment as it was for the stripe.
        QColor wash = m_pigment;
        wash.setAlphaF(0.06);
        p.fillPath(shape, wash);
        // Without the clip the stripe would be a plain rectangle sticking out of the two rounded
        // corners on the left.
        p.setClipPath(shape);
        p.fillRect(QRect(0, 0, kPlatformStripe, height()), m_pigment);
    }

private:
    QColor m_pigment;
};

// Both forms are built before plural chooses between them by n. The singular has its 1 written
// out, so only the other form takes the number.
QString platformMembers(qint64 n) {
    return AppLocalizations::current().plural(n, tr2("1 miembro", "1 member"),
                                              tr2("%1 miembros", "%1 members").arg(n));
}

QString platformBooks(qint64 n) {
    return AppLocalizations::current().plural(n, tr2("1 asunto a controlar", "1 issue to track"),
                                              tr2("%1 asuntos a controlar", "%1 issues to track").arg(n));
}

// The content follows the viewport's width. As there is no horizontal bar, whatever cannot shrink
// to that width is cut off, so long texts inside have to wrap or elide.
QScrollArea *platformScroll(QWidget *parent, const QString &name) {
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

} // namespace

PlatformOverviewView::PlatformOverviewView(const PlatformTotals &totals, const QList<PlatformAdminAccount> &accounts,
                                           QWidget *parent)
    : QWidget(parent), m_totals(totals), m_accounts(accounts) {
    setObjectName(QStringLiteral("platformOverview"));
    // The paging asks for its total through this callback, so it counts the matches and not the
    // whole of m_accounts. It must exist before arrange, which attaches it to a scroll area and
    // renders.
    m_paging = new AutoPaging([this] { return int(matchingNow().size()); }, this);
    connect(m_paging, &AutoPaging::pageLimitChanged, this, &PlatformOverviewView::renderAccounts);
    // Both setups create the widgets that the layouts below place, so they have to run first.
    setupSummary();
    setupAccounts();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The wide page and the narrow one both stay in the outer layout for good; arrange shows one
    // and hides the other.
    m_wide = new QWidget(this);
    auto *wide = new QHBoxLayout(m_wide);
    wide->setContentsMargins(0, 0, 0, 0);
    wide->setSpacing(0);
    m_leftScroll = platformScroll(m_wide, QStringLiteral("platformSummaryScroll"));
    m_leftScroll->setFixedWidth(kSummaryWidth);
    // Needs no parent: the scroll area takes ownership of it in setWidget.
    auto *left = new QWidget;
    m_leftLayout = new QVBoxLayout(left);
    m_leftLayout->setContentsMargins(0, 0, 0, Metrics::kSpace20);
    m_leftLayout->setAlignment(Qt::AlignTop);
    m_leftScroll->setWidget(left);
    wide->addWidget(m_leftScroll);
    wide->addWidget(new DividerLine(Qt::Vertical, 0, m_wide));
    auto *right = new QWidget(m_wide);
    m_rightLayout = new QVBoxLayout(right);
    m_rightLayout->setContentsMargins(0, 0, 0, 0);
    m_rightLayout->setSpacing(0);
    m_rightScroll = platformScroll(right, QStringLiteral("platformAccountsScroll"));
    m_rightScroll->setWidget(new QWidget);
    new QVBoxLayout(m_rightScroll->widget());
    m_rightScroll->widget()->layout()->setContentsMargins(0, 0, 0, Metrics::kSpace20);
    // The header and the search bar stand here only until arrange, at the end of the constructor,
    // takes them out and places them for the actual width.
    m_rightLayout->addWidget(m_header);
    m_rightLayout->addWidget(m_search);
    m_rightLayout->addWidget(m_rightScroll, 1);
    wide->addWidget(right, 1);
    outer->addWidget(m_wide);

    m_oneScroll = platformScroll(this, QStringLiteral("platformScroll"));
    m_oneColumn = new QWidget;
    m_oneColumnLayout = new QVBoxLayout(m_oneColumn);
    m_oneColumnLayout->setContentsMargins(0, 0, 0, Metrics::kSpace20);
    m_oneColumnLayout->setSpacing(0);
    m_oneColumnLayout->setAlignment(Qt::AlignTop);
    m_oneScroll->setWidget(m_oneColumn);
    outer->addWidget(m_oneScroll);

    // The hint and the order's labels are not written by renderSummary, so they are renewed here.
    // Passing setSort the current order renews the labels without drawing the cards, which
    // renderSummary then does once.
    onLanguageChange(this, [this] {
        m_search->setHint(tr2("Buscar por nombre, correo o asunto a controlar", "Search by name, email or issue to track"));
        setSort(m_sort);
        renderSummary();
    });
    // Comes last because it needs both pages, their layouts and the paging. It also sets
    // m_twoColumns, against which resizeEvent compares later widths.
    arrange(width() >= kTwoColumnsFrom);
}

QString PlatformOverviewView::sortLabel(PlatformAccountSort sort) {
    return sort == PlatformAccountSort::Recent ? tr2("Más recientes primero", "Newest first")
                                               : tr2("Más antiguos primero", "Oldest first");
}

// Filters and sorts the whole list on each call and caches nothing, so the result fits the current
// m_accounts, m_query and m_sort. The paging's total, shownAccounts and renderAccounts all use it,
// which keeps their counts in agreement.
QList<PlatformAdminAccount> PlatformOverviewView::matchingNow() const {
    return platform_accounts::matching(m_accounts, m_query, m_sort);
}

// A count beyond the end needs no check, since mid returns just what is there.
QList<PlatformAdminAccount> PlatformOverviewView::shownAccounts() const {
    return matchingNow().mid(0, m_paging->shownCount());
}

// Builds the totals with empty texts, which renderSummary fills. It finds the captions by object
// name and uses the result directly, so a name changed here must be changed there too: findChild
// returns null for a name it does not find.
void PlatformOverviewView::setupSummary() {
    m_summary = new QWidget(this);
    m_summary->setObjectName(QStringLiteral("platformSummary"));
    auto *column = new QVBoxLayout(m_summary);
    column->setContentsMargins(Metrics::kListSide, Metrics::kSpace12, Metrics::kListSide, 0);
    column->setSpacing(Metrics::kSectionGap);
    auto *lead = new TextLabel(QString(), TextStyle::Body, ColorRole::Muted, m_summary);
    lead->setObjectName(QStringLiteral("platformLead"));
    lead->setWordWrap(true);
    column->addWidget(lead);

    // The customers' count on the palette's gradient, in white.
    auto *hero = new Card(Card::Look::Brand, m_summary);
    QVBoxLayout *heroColumn = hero->body();
    heroColumn->setContentsMargins(Metrics::kSpace20, Metrics::kSpace20, Metrics::kSpace20, Metrics::kSpace20);
    heroColumn->setSpacing(Metrics::kSpace4);
    auto *label = new TextLabel(QString(), TextStyle::Label, ColorRole::OnPrimary, hero);
    label->setObjectName(QStringLiteral("platformCustomersLabel"));
    heroColumn->addWidget(label);
    m_customers = new TextLabel(QString(), TextStyle::Display, ColorRole::OnPrimary, hero);
    m_customers->setObjectName(QStringLiteral("platformCustomers"));
    // Changes the size on a copy of the label's font, so the rest of the Display style is kept.
    QFont big = m_customers->font();
    big.setPixelSize(kPlatformHeroFigure);
    m_customers->setFont(big);
    heroColumn->addWidget(m_customers);
    auto *note = new TextLabel(QString(), TextStyle::Small, ColorRole::OnPrimary, hero);
    note->setObjectName(QStringLiteral("platformCustomersNote"));
    note->setWordWrap(true);
    heroColumn->addWidget(note);
    column->addWidget(hero);

    auto *section = new SectionHeader(QString(), m_summary);
    section->setObjectName(QStringLiteral("platformAcross"));
    column->addWidget(section);
    auto *card = new QFrame(m_summary);
    card->setProperty("card", true);
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(Metrics::kCardPadding, Metrics::kSpace4, Metrics::kCardPadding, Metrics::kSpace4);
    rows->setSpacing(0);
    // Position i means the same thing here, in m_counts and in renderSummary's arrays: 0 the
    // books, 1 the users, 2 the memberships. A fourth row needs an entry in each array, a limit of
    // 4 in both loops and of 3 for the divider.
    const char *const icons[] = {"workspaces", "person", "groups"};
    const char *const names[] = {"platformBooks", "platformUsers", "platformMemberships"};
    for (int i = 0; i < 3; ++i) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, Metrics::kSpace12, 0, Metrics::kSpace12);
        row->setSpacing(Metrics::kRowGap);
        row->addWidget(new IconView(QString::fromLatin1(icons[i]), Metrics::kIconMedium, ColorRole::Primary, card));
        auto *name = new TextLabel(QString(), TextStyle::Body, ColorRole::Text, card);
        // The caption is named after its figure: "platformUsersLabel" stands beside
        // "platformUsers".
        name->setObjectName(QString::fromLatin1(names[i]) + QStringLiteral("Label"));
        row->addWidget(name, 1);
        auto *count = new TextLabel(QString(), TextStyle::TitleMedium, ColorRole::Text, card);
        count->setObjectName(QString::fromLatin1(names[i]));
        row->addWidget(count);
        m_counts << count;
        rows->addLayout(row);
        // Lines go between rows only: after the first and the second, not after the third.
        if (i < 2)
            rows->addWidget(new DividerLine(Qt::Horizontal, 0, card));
    }
    column->addWidget(card);
}

// Builds the header, the search bar and the empty list outside both pages, so that arrange can put
// the same widgets into either.
void PlatformOverviewView::setupAccounts() {
    m_header = new QWidget(this);
    auto *line = new QHBoxLayout(m_header);
    line->setContentsMargins(Metrics::kListSide, Metrics::kSpace12, Metrics::kListSide, Metrics::kSpace4);
    auto *title = new SectionHeader(QString(), m_header);
    title->setObjectName(QStringLiteral("platformAccountsTitle"));
    line->addWidget(title, 1);
    m_headerCount = new TextLabel(QString(), TextStyle::Label, ColorRole::Muted, m_header);
    m_headerCount->setObjectName(QStringLiteral("platformAccountsCount"));
    line->addWidget(m_headerCount);

    m_search = new SearchSortBar(QString(), this);
    m_search->setObjectName(QStringLiteral("platformSearch"));
    // The bar keeps a list's side margins of its own.
    m_search->setContentsMargins(0, 0, 0, Metrics::kSpace8);
    // The paging is reset before the render because renderAccounts reads its shownCount; the other
    // way round, a new search could draw as many cards as the last one had reached.
    connect(m_search, &SearchSortBar::changed, this, [this](const QString &text) {
        m_query = text.trimmed();
        m_paging->resetPaging();
        renderAccounts();
    });

    m_rows = new QWidget(this);
    m_rows->setObjectName(QStringLiteral("platformAccounts"));
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(Metrics::kListSide, 0, Metrics::kListSide, 0);
    m_rowsLayout->setSpacing(Metrics::kSpace10);
    m_rowsLayout->setAlignment(Qt::AlignTop);
}

// Called by the bar's menu, by the language handler and from outside. The bar gets its choices
// anew each time, so the labels follow the language, but the paging and the cards are touched only
// if the order differs. A pick in the menu comes back here through the lambda.
void PlatformOverviewView::setSort(PlatformAccountSort sort) {
    const bool changed = sort != m_sort;
    // Stored before the bar and the cards are updated, since both read m_sort.
    m_sort = sort;
    m_search->setSort<PlatformAccountSort>(
        {PlatformAccountSort::Recent, PlatformAccountSort::Oldest}, m_sort, &PlatformOverviewView::sortLabel,
        [this](const PlatformAccountSort &picked) { setSort(picked); }, tr2("Ordenar", "Sort"));
    if (changed) {
        m_paging->resetPaging();
        renderAccounts();
    }
}

void PlatformOverviewView::setData(const PlatformTotals &totals, const QList<PlatformAdminAccount> &accounts) {
    m_totals = totals;
    // Compared before the assignment below, which would make the two lists equal. If only the
    // totals changed, the list keeps the cards it had reached.
    if (accounts != m_accounts)
        m_paging->resetPaging();
    m_accounts = accounts;
    // This one call shows the new totals and the new accounts, as it ends in renderAccounts.
    renderSummary();
}

void PlatformOverviewView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Only crossing the limit rearranges: going from 599 to 600 pixels switches to two columns,
    // going from 600 to 900 does nothing.
    const bool two = event->size().width() >= kTwoColumnsFrom;
    if (two != m_twoColumns)
        arrange(two);
}

// Moves the widgets instead of building new ones, so a change of width does not lose the search.
// Only the cards are made anew, by the render at the end.
void PlatformOverviewView::arrange(bool twoColumns) {
    m_twoColumns = twoColumns;
    // Taken out of every layout first (the widgets stay), then placed anew.
    for (QLayout *layout : {static_cast<QLayout *>(m_oneColumnLayout), static_cast<QLayout *>(m_leftLayout),
                            m_rightScroll->widget()->layout()})
        while (QLayoutItem *item = layout->takeAt(0))
            delete item;
    // These two are removed one by one because m_rightScroll has to stay in the column. Coming
    // from the narrow page they are not in it, and removeWidget then does nothing.
    m_rightLayout->removeWidget(m_header);
    m_rightLayout->removeWidget(m_search);
    if (twoColumns) {
        m_leftLayout->addWidget(m_summary);
        // Positions 0 and 1 put them above m_rightScroll, which already stands in the column; a
        // plain addWidget would put them below it.
        m_rightLayout->insertWidget(0, m_header);
        m_rightLayout->insertWidget(1, m_search);
        m_rightScroll->widget()->layout()->addWidget(m_rows);
        // The paging has to follow the scroll area that now holds the rows, and to be attached
        // before the render below asks it for its counts.
        m_paging->attach(m_rightScroll);
    } else {
        m_oneColumnLayout->addWidget(m_summary);
        m_oneColumnLayout->addSpacing(kPlatformNarrowGap);
        m_oneColumnLayout->addWidget(m_header);
        m_oneColumnLayout->addWidget(m_search);
        m_oneColumnLayout->addWidget(m_rows);
        m_paging->attach(m_oneScroll);
    }
    m_wide->setVisible(twoColumns);
    m_oneScroll->setVisible(!twoColumns);
    renderSummary();
}

// Writes every text of the totals and the accounts' title, which lets the same method serve new
// data, a new language and a new arrangement without rebuilding those widgets.
void PlatformOverviewView::renderSummary() {
    m_summary->findChild<TextLabel *>(QStringLiteral("platformLead"))
        ->setText(tr2("Cuentas y asuntos a controlar en todo Tarvik", "Accounts and issues to track across Tarvik"));
    m_summary->findChild<TextLabel *>(QStringLiteral("platformCustomersLabel"))->setText(tr2("Clientes", "Customers"));
    m_summary->findChild<TextLabel *>(QStringLiteral("platformCustomersNote"))
        ->setText(tr2("Cuentas que administran un asunto a controlar", "Accounts that administer an issue to track"));
    m_customers->setText(QString::number(m_totals.adminAccounts));
    m_summary->findChild<SectionHeader *>(QStringLiteral("platformAcross"))
        ->setTitle(tr2("En la plataforma", "Across the platform"));
    const QStringList labels{tr2("Asuntos a controlar", "Issues to track"), tr2("Usuarios", "Users"),
                             tr2("Membresías", "Memberships")};
    const qint64 counts[] = {m_totals.activities, m_totals.userAccounts, m_totals.memberships};
    const char *const names[] = {"platformBooksLabel", "platformUsersLabel", "platformMembershipsLabel"};
    for (int i = 0; i < 3; ++i) {
        m_summary->findChild<TextLabel *>(QString::fromLatin1(names[i]))->setText(labels.at(i));
        m_counts.at(i)->setText(QString::number(counts[i]));
    }
    // The header lies outside m_summary and holds a single SectionHeader, so it can be found by
    // type without a name.
    m_header->findChild<SectionHeader *>()->setTitle(tr2("Cuentas administradoras", "Admin accounts"));
    renderAccounts();
}

// Drops the rows and builds them anew for the current search, order and page. The paging also
// triggers it through pageLimitChanged.
void PlatformOverviewView::renderAccounts() {
    const QList<PlatformAdminAccount> matching = matchingNow();
    // Counts the matches, not the cards: with 25 matches and 10 shown the header reads 25, and the
    // footer gets 10 and 25.
    m_headerCount->setText(QString::number(matching.size()));
    // Depends on the whole list and not on the matches, so a search that finds nothing leaves its
    // bar there to be changed.
    m_search->setVisible(!m_accounts.isEmpty());
    clearLayout(m_rowsLayout);
    if (matching.isEmpty()) {
        auto *none = new TextLabel(m_accounts.isEmpty()
                                       ? tr2("Aún no hay cuentas administradoras", "No admin accounts yet")
                                       : tr2("Ninguna cuenta coincide", "No accounts match"),
                                   TextStyle::Body, ColorRole::Muted, m_rows);
        none->setObjectName(QStringLiteral("platformNoAccounts"));
        none->setAlignment(Qt::AlignCenter);
        m_rowsLayout->addSpacing(Metrics::kSpace24);
        m_rowsLayout->addWidget(none);
        return;
    }
    // The count must not exceed the matches, as at(i) allows no index past the end. The paging
    // takes its total from matchingNow, which gives this same list as long as the accounts, query
    // and order stay unchanged.
    const int shown = m_paging->shownCount();
    for (int i = 0; i < shown; ++i)
        m_rowsLayout->addWidget(accountCard(matching.at(i)));
    if (m_paging->hasMore()) {
        auto *footer = new ShowMoreFooter(shown, int(matching.size()), m_rows);
        footer->setObjectName(QStringLiteral("platformFooter"));
        m_rowsLayout->addWidget(footer);
        m_paging->scheduleFillCheck();
    }
}

// The widgets made here have the card as their parent, and the inner layouts are adopted by
// addLayout, so deleting the card frees everything in it.
QWidget *PlatformOverviewView::accountCard(const PlatformAdminAccount &account) {
    auto *card = new QFrame(m_rows);
    card->setObjectName(QStringLiteral("platformAccount"));
    card->setProperty("card", true);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(Metrics::kCardPadding, Metrics::kSpace14, Metrics::kCardPadding, Metrics::kSpace14);
    column->setSpacing(Metrics::kSpace8);

    const QString display = platform_accounts::displayName(account);
    auto *top = new QHBoxLayout;
    top->setSpacing(Metrics::kRowGap);
    auto *initials = new InitialsTile(display, Metrics::kLeadTile, card);
    initials->setObjectName(QStringLiteral("platformInitials"));
    // Taken from the text on show, so an account without a name gets its letters from the e-mail.
    initials->setText(platform_accounts::initials(display));
    initials->setRole(ColorRole::Primary);
    initials->setRound(true);
    top->addWidget(initials, 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(Metrics::kTextGap);
    auto *name = new ElidedText(display, TextStyle::TitleMedium, ColorRole::Text, card);
    name->setObjectName(QStringLiteral("platformAccountName"));
    names->addWidget(name);
    // Without a name the e-mail is already the heading, and a second line would repeat it.
    if (display != account.email) {
        auto *email = new ElidedText(account.email, TextStyle::Small, ColorRole::Muted, card);
        email->setObjectName(QStringLiteral("platformAccountEmail"));
        names->addWidget(email);
    }
    top->addLayout(names, 1);
    auto *books = new TextLabel(platformBooks(account.activities.size()), TextStyle::Small, ColorRole::Muted, card);
    books->setObjectName(QStringLiteral("platformAccountBooks"));
    books->setAlignment(Qt::AlignRight | Qt::AlignTop);
    books->setWordWrap(true);
    books->setMaximumWidth(kPlatformBooksWidth);
    top->addWidget(books, 0, Qt::AlignTop);
    column->addLayout(top);

    // Joining a list keeps a stray separator out: an account with no date shows its members alone,
    // with no " · " before them.
    QStringList facts;
    if (account.createdAt)
        facts << tr2("Se unió el %1", "Joined %1").arg(DateText::date(*account.createdAt));
    facts << platformMembers(account.memberCount());
    auto *line = new TextLabel(facts.join(QStringLiteral(" · ")), TextStyle::Small, ColorRole::Muted, card);
    line->setObjectName(QStringLiteral("platformAccountFacts"));
    column->addWidget(line);

    // The divider belongs to the book rows; an account without books ends at its facts.
    if (!account.activities.isEmpty()) {
        column->addWidget(new DividerLine(Qt::Horizontal, 0, card));
        for (const PlatformAdminActivity &book : account.activities)
            column->addWidget(bookRow(book, card));
    }
    return card;
}

QWidget *PlatformOverviewView::bookRow(const PlatformAdminActivity &book, QWidget *parent) {
    // One colour serves the wash, the stripe and the icon, so the three agree within a row.
    const QColor pigment = activityPigmentFor(book.themeColor, book.id);
    auto *row = new PlatformBookWash(pigment, parent);
    row->setObjectName(QStringLiteral("platformBook"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(Metrics::kSpace12, Metrics::kSpace8, Metrics::kSpace12, Metrics::kSpace8);
    line->setSpacing(Metrics::kSpace8);
    const QString iconName = book.isCompany() ? QStringLiteral("business") : QStringLiteral("home");
    auto *icon = new QLabel(row);
    // The icon's name becomes part of the object name, "platformBookIcon_business" or
    // "platformBookIcon_home", so the kind of book can be told from the widget.
    icon->setObjectName(QStringLiteral("platformBookIcon_") + iconName);
    icon->setPixmap(Icon::pixmap(iconName, pigment, Metrics::kIconMedium, devicePixelRatioF()));
    line->addWidget(icon);
    const QString business = book.businessName.value_or(QString()).trimmed();
    // A book "Casa" with the business name "Sol" reads "Casa · Sol"; a business name that is
    // missing or only blanks leaves "Casa" alone.
    auto *title = new ElidedText(business.isEmpty() ? book.name : book.name + QStringLiteral(" · ") + business,
                                 TextStyle::BodyStrong, ColorRole::Text, row);
    title->setObjectName(QStringLiteral("platformBookTitle"));
    // The stretch gives the title the spare width and keeps the facts at the right edge.
    line->addWidget(title, 1);
    auto *facts = new TextLabel(book.currency + QStringLiteral(" · ") + platformMembers(book.memberCount),
                                TextStyle::Small, ColorRole::Muted, row);
    facts->setObjectName(QStringLiteral("platformBookFacts"));
    line->addWidget(facts);
    return row;
}
