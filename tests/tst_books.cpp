// The book screens against the stand-in server: the chooser, the switcher
// sheet, the new-book dialog and the business type picker, driven as a user
// would, with the app's own backend client signed in.
#include "support/answers_read.h"
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/script_server.h"
#include "support/scrolling.h"
#include "support/server_fixture.h"
#include "support/screen_host.h"

#include "api/api_service.h"
#include "api/config.h"
#include "l10n/locale_controller.h"
#include "screens/books/activity_card.h"
#include "screens/books/book_query.h"
#include "screens/books/business_type_picker.h"
#include "screens/books/create_issue_to_track_dialog.h"
#include "screens/books/issue_to_track_explain_sheet.h"
#include "screens/books/issue_to_track_switcher_sheet.h"
#include "screens/books/issues_to_track_gate.h"
#include "screens/books/issues_to_track_screen.h"
#include "screens/books/new_activity_card.h"
#include "screens/routes/book_routes.h"
#include "screens/signin/login_screen.h"
#include "shell/root_screens.h"
#include "ui/auto_paging.h"
#include "ui/elided_text.h"
#include "ui/kit/account_avatar.h"
#include "ui/kit/button.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/navigator.h"
#include "ui/search_sort_bar.h"
#include "ui/show_more_footer.h"
#include "ui/theme.h"
#include "ui/toast.h"

#include <httplib.h>

#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Tests fill this by position, so a later field needs every earlier one spelled out: a book with a
// colour is written as name, currency, false, colour.
struct BookSeed {
    QString name;
    QString currency = QStringLiteral("PEN");
    bool favourite = false;
    QString themeColor;  // empty: left as the server makes it
};

// Keeps the order of the list, so comparing the result with an expected list checks the order as
// well as the names.
QStringList namesOf(const QList<IssueToTrack> &books) {
    QStringList out;
    for (const IssueToTrack &b : books)
        out << b.name;
    return out;
}

// The cards of the chooser's grid in their visual order.
QList<ActivityCard *> cardsOf(QWidget *screen) {
    // findChildren returns widgets by their place in the object tree, not on screen, so the
    // positions have to decide. They are meaningful after the layouts have run, which is why
    // callers use letLayoutsRun() or a retrying check first.
    QList<ActivityCard *> cards = screen->findChildren<ActivityCard *>();
    // Rows first, then columns: cards at (0,0), (300,0) and (0,200) come out in that order,
    // because x is compared just when two cards share the same y.
    std::sort(cards.begin(), cards.end(), [](ActivityCard *a, ActivityCard *b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    return cards;
}

// Reads the names afresh from the cards on each call, so a retrying check can repeat it while the
// chooser replaces its cards.
QStringList cardNames(QWidget *screen) {
    QStringList out;
    for (ActivityCard *card : cardsOf(screen))
        out << card->book().name;
    return out;
}

} // namespace

// One server runs for the whole class and each test that needs books signs up its own account, so
// data made by one test does not reach the next. What the tests do share is process-wide: the
// signed-in session, the backend address, the routes, the language and the palette. cleanup() puts
// the last four back, and makeAccount() signs in over the old session.
class TestBooks : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> m_server;
    // The account of the latest makeAccount() call. Its bookId is the first seed's book and its
    // token lets a test ask the server directly, past the app's client.
    ServerFixture::Account m_account;
    // Server ids by book name. Names have to be unique within one seed list, since a repeated name
    // would overwrite the earlier id.
    QHash<QString, qint64> m_ids;

    // A fresh account whose first book is the first seed, then the others in
    // order, signed in with the app's client. The first book is active.
    bool makeAccount(const QList<BookSeed> &books) {
        // Names such as "Casa" recur from test to test, so ids left from an earlier account would
        // point at books this user does not have.
        m_ids.clear();
        // Signing up already creates one book, so the list must hold at least one seed.
        m_account = m_server->signUp(books.first().name, books.first().currency);
        // An empty token means the sign-up failed. Returning false lets the caller's QVERIFY stop
        // the test here instead of at some later, less telling check.
        if (m_account.token.isEmpty())
            return false;
        m_ids[books.first().name] = m_account.bookId;
        // Starts at 1 because the book at index 0 came with the sign-up. The books are created one
        // by one in list order, which is what the "newest" checks and the switcher's order rely
        // on.
        for (int i = 1; i < books.size(); ++i)
            m_ids[books[i].name] = m_server->createBook(m_account.token, books[i].name, books[i].currency);
        // A second pass, once each book has its id. Both calls are made before the sign-in below,
        // so the client finds the flags and colours already set when it loads its books.
        for (const BookSeed &seed : books) {
            const qint64 id = m_ids[seed.name];
            if (seed.favourite)
                m_server->call("POST", QStringLiteral("/api/issues-to-track/%1/favourite").arg(id),
                               {{QStringLiteral("favourite"), true}}, m_account.token);
            // The path names no book, so the id goes along as a separate argument; without it the
            // colour could not be aimed at this seed.
            if (!seed.themeColor.isEmpty())
                m_server->call("PATCH", QStringLiteral("/api/issue-to-track"),
                               {{QStringLiteral("themeColor"), seed.themeColor}}, m_account.token, id);
        }
        // The sign-in also fills the session's book list: switcherSettings() finds its tiles
        // straight after this without a refresh of its own.
        if (!AppSession::signIn(*m_server, m_account.email, m_account.password))
            return false;
        // Fixes the active book, so that checks on the marked card or tile do not depend on which
        // book the client would pick after signing in.
        ApiService::instance().session().setActiveIssueToTrack(m_account.bookId);
        return true;
    }

    // The number is padded to two digits so that order by name equals order by number: "Libro 02"
    // comes before "Libro 10", while an unpadded "Libro 2" would come after it. The count must be
    // at least 1, because makeAccount() reads the first entry.
    QList<BookSeed> numbered(int count) {
        QList<BookSeed> books;
        for (int i = 1; i <= count; ++i)
            books.append({QStringLiteral("Libro %1").arg(i, 2, 10, QLatin1Char('0'))});
        return books;
    }

    // The chooser as the only page of a phone-sized window, after its quiet refresh.
    IssuesToTrackScreen *showChooser(Gallery::Window &window) {
        // The screen starts from the session's list and refreshes itself once shown. The pause
        // gives that refresh time to finish and the layouts then settle the card positions. Tests
        // that point the client at a ScriptServer do so after this call, so the scripted answers
        // meet the action under test and not this first load.
        auto *screen = new IssuesToTrackScreen(AppSession::api(), AppSession::session());
        window.show(screen);
        QTest::qWait(50);
        letLayoutsRun();
        return screen;
    }

    // Asks the server with the account's token instead of reading the session, so a star that
    // changed on the card alone would not pass. An id that is not in the list also gives false.
    bool favouriteOnServer(qint64 id) {
        const auto answer = m_server->call("GET", QStringLiteral("/api/issues-to-track"), {}, m_account.token);
        for (const QJsonValue &v : answer.json.value(QStringLiteral("items")).toArray())
            if (v.toObject().value(QStringLiteral("id")).toInteger() == id)
                return v.toObject().value(QStringLiteral("favourite")).toBool();
        return false;
    }

private slots:
    // Runs once before the tests. Qt Test skips the test functions if a check in here fails, so a
    // server that does not start is reported once.
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        // The expected texts are Spanish, so the language is fixed instead of being taken from the
        // machine.
        LocaleController::instance().setCode(QStringLiteral("es"));
        m_server = std::make_unique<ServerFixture>();
        QVERIFY(m_server->isRunning());
        // Signing out leaves for the shell's sign-in screen, as the app wires it.
        RootScreens::set([] { return new LoginScreen(AppSession::api(), AppSession::session()); }, {});
    }
    // Qt Test calls this after each test function and each data row, even when a check failed and
    // left the test early. That is why the shared settings are restored here and not at the end of
    // the tests that change them.
    void cleanup() {
        // Several tests leave the client pointing at a ScriptServer that is a local variable and
        // stops with the test; the next sign-in needs the real one again.
        config::setBackendBaseUrlForTests(m_server->baseUrl());
        // An empty function unregisters a page. The Home builder of openSwitchesBook() refers to a
        // local counter, so it must not stay registered after that test has returned. The sign-out
        // sheet and openWithoutHomeStays() also count on starting without pages.
        BookRoutes::set(BookRoutes::Target::Home, {});
        BookRoutes::set(BookRoutes::Target::Settings, {});
        BookRoutes::set(BookRoutes::Target::Profile, {});
        BookRoutes::set(BookRoutes::Target::About, {});
        LocaleController::instance().setCode(QStringLiteral("es"));
        // Opening a book with its own colour repaints the whole app. Tests that expect "green" at
        // the start would otherwise depend on which test ran before them.
        Theme::instance().applyPalette(QStringLiteral("green"));
    }
    // Ends the session while the server is still up; m_server goes later, when the test object is
    // destroyed.
    void cleanupTestCase() {
        ApiService::instance().session().logout();
        config::setBackendBaseUrlForTests(QString());
    }

    // The list rules on their own: search, both names of a user, initials, counts.
    void queryRules_data() {
        // An empty cell in the two input columns stands for a missing value, as queryRules() turns
        // it into nullopt.
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("greeting");
        QTest::addColumn<QString>("initial");
        QTest::newRow("name") << QStringLiteral("Ana Paz") << QStringLiteral("ana@x.pe") << QStringLiteral("Ana Paz")
                              << QStringLiteral("A");
        QTest::newRow("email part") << QString() << QStringLiteral("rosa.q@x.pe") << QStringLiteral("rosa.q")
                                    << QStringLiteral("R");
        QTest::newRow("email without at") << QString() << QStringLiteral("rosa") << QStringLiteral("rosa")
                                          << QStringLiteral("R");
        // With neither name the greeting is empty, yet the avatar still has something to draw.
        QTest::newRow("nothing") << QString() << QString() << QString() << QStringLiteral("?");
        // The first letter is stored as two code units, "e" and a combining accent. Taking a
        // single QChar would give a bare "E", so the initial must be cut by whole visible
        // characters and then raised.
        QTest::newRow("accent kept whole") << QStringLiteral("e\u0301lida") << QString()
                                           << QStringLiteral("e\u0301lida") << QStringLiteral("E\u0301");
    }
    void queryRules() {
        QFETCH(QString, display);
        QFETCH(QString, email);
        QFETCH(QString, greeting);
        QFETCH(QString, initial);
        // The initial is taken from the greeting and not from the raw inputs, so the two are
        // tested as a chain, in the way a screen would use them.
        const QString name = AccountAvatar::greetingName(display.isEmpty() ? std::nullopt : std::optional(display),
                                                         email.isEmpty() ? std::nullopt : std::optional(email));
        QCOMPARE(name, greeting);
        QCOMPARE(AccountAvatar::initialOf(name), initial);
    }

    // Count labels and the meta line in both languages, and a currency outside the table.
    void labels() {
        // Three separate forms: a phrase without a number for 0, the singular for 1 and the plural
        // from 2 on.
        QCOMPARE(BookQuery::countLabel(0), QStringLiteral("Sin asuntos a controlar"));
        QCOMPARE(BookQuery::countLabel(1), QStringLiteral("1 asunto a controlar"));
        QCOMPARE(BookQuery::countLabel(7), QStringLiteral("7 asuntos a controlar"));
        // isAdmin is left at its default, which is why the line below says "Miembro".
        IssueToTrack book;
        // A code outside the currency table is shown as PEN, not as it came. The spaces around the
        // location are trimmed as well.
        book.currency = QStringLiteral("GBP");
        book.kind = QStringLiteral("company");
        book.location = QStringLiteral("  Miraflores ");
        QCOMPARE(BookQuery::metaLine(book), QStringLiteral("PEN · Empresa · Miembro · Miraflores"));
        // The labels are built on each call, so the new language applies to the next one without
        // making anything again.
        LocaleController::instance().setCode(QStringLiteral("en"));
        QCOMPARE(BookQuery::countLabel(0), QStringLiteral("No issues to track"));
        QCOMPARE(BookQuery::countLabel(2), QStringLiteral("2 issues to track"));
        // An administrator's role is left out of the line, and a location of blanks counts as
        // none, so no empty part or stray separator remains. Two of the four parts are left.
        book.isAdmin = true;
        book.kind = QStringLiteral("personal");
        book.location = QStringLiteral("   ");
        QCOMPARE(BookQuery::metaLine(book), QStringLiteral("PEN · Personal"));
    }

    // Favourites first in every order; names by code point, so accented letters sort after "z".
    void sortOrders_data() {
        // Each row expects the two favourites, Casa and zeta, in front. The chosen order applies
        // within the favourites and within the rest, not across the whole list.
        QTest::addColumn<BookSort>("sort");
        QTest::addColumn<QStringList>("expected");
        // "alfa" before "Beta" shows that case is ignored: by raw code points a capital "B" would
        // come before a small "a".
        QTest::newRow("name") << BookSort::Name
                              << QStringList{"Casa", "zeta", "alfa", "Beta", "Émpresa", "Ñandú"};
        // The reversal stays inside each group: zeta before Casa among the favourites, then Ñandú
        // down to alfa. Reversing the finished list would have put the favourites last.
        QTest::newRow("name desc") << BookSort::NameDesc
                                   << QStringList{"zeta", "Casa", "Ñandú", "Émpresa", "Beta", "alfa"};
        // Newest means the highest id first: 6 and 3 among the favourites, then 5, 4, 2 and 1.
        QTest::newRow("newest") << BookSort::Newest
                                << QStringList{"zeta", "Casa", "Ñandú", "Émpresa", "Beta", "alfa"};
        // By currency code: EUR before PEN among the favourites, then Ñandú with EUR ahead of the
        // three USD books, which follow as alfa, Beta and Émpresa.
        QTest::newRow("currency") << BookSort::Currency
                                  << QStringList{"Casa", "zeta", "Ñandú", "alfa", "Beta", "Émpresa"};
    }
    void sortOrders() {
        QFETCH(BookSort, sort);
        QFETCH(QStringList, expected);
        // Names hold accented letters and are read as UTF-8; the currency codes are plain ASCII,
        // for which Latin-1 is enough.
        auto book = [](qint64 id, const char *name, const char *currency, bool favourite) {
            IssueToTrack b;
            b.id = id;
            b.name = QString::fromUtf8(name);
            b.currency = QString::fromLatin1(currency);
            b.favourite = favourite;
            return b;
        };
        // The books go in by rising id, an order that none of the expected lists has, so a sort
        // that did nothing would fail each row.
        QList<IssueToTrack> books{book(1, "alfa", "USD", false),   book(2, "Beta", "USD", false),
                                  book(3, "Casa", "EUR", true),    book(4, "Émpresa", "USD", false),
                                  book(5, "Ñandú", "EUR", false),  book(6, "zeta", "PEN", true)};
        BookQuery::sort(books, sort);
        QCOMPARE(namesOf(books), expected);
    }

    // 691/692/1043/1044 pixels give 1, 2, 2 and 3 columns; never fewer than 1 or more than 3.
    void columns_data() {
        // Widths on both sides of each step catch an off-by-one. The steps lie 352 pixels apart
        // (1044 - 692), so 4000 pixels would have room for about 11 columns if the count were not
        // capped.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // A width of 0 can occur before the first layout; one column keeps the grid from being
        // divided by nothing.
        QTest::newRow("0") << 0 << 1;
        QTest::newRow("691") << 691 << 1;
        QTest::newRow("692") << 692 << 2;
        QTest::newRow("1043") << 1043 << 2;
        QTest::newRow("1044") << 1044 << 3;
        QTest::newRow("4000") << 4000 << 3;
    }
    // The rule is a static function of the width alone, so it is tested without a window or an
    // account.
    void columns() {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(IssuesToTrackScreen::columnsFor(width), columns);
    }

    // The session's books as cards: the active one marked, the count in capitals, the
    // greeting, a member's book, the create card last; laid out in three columns on a desktop.
    void chooserShowsBooks() {
        // Casa is the first seed and so the active book, although Bodega comes first on screen.
        // The marked card can therefore not be mistaken for simply the first one.
        QVERIFY(makeAccount({{QStringLiteral("Casa")}, {QStringLiteral("Bodega"), QStringLiteral("USD")},
                             {QStringLiteral("Viajes")}}));
        // A book of another user in which this one is a plain member.
        const auto other = m_server->signUp(QStringLiteral("Club"), QStringLiteral("EUR"));
        // The membership is added after the client signed in, so the session does not know of Club
        // yet. The fourth card appears only if the chooser's own refresh fetches it, hence the
        // retrying count below.
        m_server->addMember(other.bookId, m_account.userId, false);

        Gallery::Window window(Gallery::kDesktop);
        // Goes through the gate and not the screen itself: with a signed-in session the gate has
        // to hold the chooser by the time it is looked up.
        auto *gate = new IssuesToTrackGate(AppSession::api(), AppSession::session());
        window.show(gate);
        auto *screen = gate->findChild<IssuesToTrackScreen *>();
        QVERIFY(screen);
        QTRY_COMPARE(screen->findChildren<ActivityCard *>().size(), 4);
        letLayoutsRun();

        QCOMPARE(screen->findChild<TextLabel *>(QStringLiteral("bookCount"))->text(),
                 QStringLiteral("4 ASUNTOS A CONTROLAR"));
        QCOMPARE(screen->findChild<ElidedText *>(QStringLiteral("greetingName"))->text(), QStringLiteral("Test User"));
        // From here on the cards are addressed by visual position: 0 is Bodega, 1 Casa, 2 Club and
        // 3 Viajes.
        const QList<ActivityCard *> cards = cardsOf(screen);
        QCOMPARE(cardNames(screen), (QStringList{"Bodega", "Casa", "Club", "Viajes"}));
        // Compares both ways, so it fails if Casa is unmarked and also if another card is marked
        // along with it.
        for (ActivityCard *card : cards)
            QCOMPARE(card->isChecked(), card->book().id == m_account.bookId);
        // The user runs Bodega, so no role is shown; in Club they are a plain member and the role
        // is added.
        QCOMPARE(cards[0]->metaText(), QStringLiteral("USD · Personal"));
        QCOMPARE(cards[2]->metaText(), QStringLiteral("EUR · Personal · Miembro"));
        // Three columns at 1280 pixels, the create card after the last book.
        QCOMPARE(cards[1]->y(), cards[0]->y());
        // Cards 0 to 2 share the first row and card 3 opens the second. The create card then has
        // to stand on that second row, to the right of card 3.
        QCOMPARE(cards[2]->y(), cards[0]->y());
        QVERIFY(cards[3]->y() > cards[0]->y());
        auto *add = screen->findChild<NewActivityCard *>();
        QVERIFY(add && add->isVisible());
        QCOMPARE(add->y(), cards[3]->y());
        QVERIFY(add->x() > cards[3]->x());
    }

    // No search bar with 4 books; with 5 the bar and its sort menu of four orders.
    void searchThreshold_data() {
        // The two counts sit on either side of the threshold, so moving it by one in either
        // direction fails a row.
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("bar");
        QTest::newRow("4 books") << 4 << false;
        QTest::newRow("5 books") << 5 << true;
    }
    void searchThreshold() {
        QFETCH(int, count);
        QFETCH(bool, bar);
        QVERIFY(makeAccount(numbered(count)));
        Gallery::Window window;
        IssuesToTrackScreen *screen = showChooser(window);
        auto *search = screen->findChild<SearchSortBar *>(QStringLiteral("bookSearch"));
        // A bar that was never built and one that is hidden both count as no bar, so the check
        // does not tie the screen to one of the two ways.
        QCOMPARE(search && search->isVisible(), bar);
        // The menu is looked at only here because with too few books the pointer may be null.
        if (bar) {
            QVERIFY(search->findChild<QWidget *>(QStringLiteral("sortButton"))->isVisible());
            QCOMPARE(search->sortMenu()->actions().size(), 4);
        }
    }

    // Searching is trimmed and case-blind over names and currency codes; no match hides the
    // create card; a new order keeps favourites first.
    void searchAndSort() {
        // Five books, because the search bar needs that many. "Ahorro USD" holds the searched text
        // in its name but uses PEN, while Bodega holds it only as its currency, so one search
        // proves both fields.
        QVERIFY(makeAccount({{QStringLiteral("Casa")},
                             {QStringLiteral("Ahorro USD")},
                             {QStringLiteral("Bodega"), QStringLiteral("USD")},
                             {QStringLiteral("Zapatería"), QStringLiteral("PEN"), true},
                             {QStringLiteral("Colegio")}}));
        Gallery::Window window;
        IssuesToTrackScreen *screen = showChooser(window);
        // Zapatería would be last by name; as a favourite it leads.
        QCOMPARE(cardNames(screen).first(), QStringLiteral("Zapatería"));

        auto *field = screen->findChild<SearchSortBar *>(QStringLiteral("bookSearch"))->edit();
        // Blanks around the text and mixed case are typed on purpose: the screen must reduce this
        // to "usd" before comparing.
        QTest::keyClicks(field, QStringLiteral("  uSd "));
        letLayoutsRun();
        QCOMPARE(screen->searchText(), QStringLiteral("usd"));
        QCOMPARE(cardNames(screen), (QStringList{"Ahorro USD", "Bodega"}));
        // The create card stays while a search still has matches and leaves when there are none.
        QVERIFY(screen->findChild<NewActivityCard *>());

        // Selecting the old text makes the next keys replace it. Without this the field would read
        // "  uSd xyz".
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("xyz"));
        letLayoutsRun();
        QVERIFY(cardNames(screen).isEmpty());
        QVERIFY(!screen->findChild<NewActivityCard *>());
        QVERIFY(screen->findChild<TextLabel *>(QStringLiteral("booksNoMatch"))->isVisible());

        // The clear button has to empty the filter as well as the field, which the return of the
        // five cards shows.
        QTest::mouseClick(screen->findChild<QWidget *>(QStringLiteral("searchClear")), Qt::LeftButton);
        letLayoutsRun();
        QCOMPARE(cardsOf(screen).size(), 5);
        QVERIFY(!screen->findChild<TextLabel *>(QStringLiteral("booksNoMatch"))->isVisible());

        // Sets the order directly and not through the menu. The favourite stays in front even
        // though both orders tested here would move the rest around it.
        screen->setSort(BookSort::NameDesc);
        letLayoutsRun();
        QCOMPARE(cardNames(screen), (QStringList{"Zapatería", "Colegio", "Casa", "Bodega", "Ahorro USD"}));
        screen->setSort(BookSort::Newest);
        letLayoutsRun();
        // After the favourite come the others from the last created to the first: Colegio, Bodega,
        // Ahorro USD and Casa.
        QCOMPARE(cardNames(screen), (QStringList{"Zapatería", "Colegio", "Bodega", "Ahorro USD", "Casa"}));
    }

    // The list scrolls only when its cards do not fit: a wide window lays them
    // out in columns, with no room below them to scroll into.
    void scrollsOnlyWhenNeeded_data() {
        // At 390 pixels the cards stand in one column and overflow the height. At 1024 two columns
        // are the most that fit, and at 1400 three, so the same cards need far fewer rows.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("phone") << QSize(390, 700) << true;
        QTest::newRow("laptop") << QSize(1024, 700) << false;
        QTest::newRow("desktop") << QSize(1400, 900) << false;
    }
    void scrollsOnlyWhenNeeded() {
        QFETCH(QSize, size);
        QFETCH(bool, scrolls);
        // Seven stays below the first page of ten, so each book is on screen and the scroll range
        // comes from the cards alone, with no footer added.
        QVERIFY(makeAccount(numbered(7)));
        Gallery::Window window(size);
        IssuesToTrackScreen *screen = showChooser(window);
        QCOMPARE(cardsOf(screen).size(), 7);
        QScrollBar *bar = screen->findChild<QScrollArea *>(QStringLiteral("booksScroll"))->verticalScrollBar();
        // A maximum above 0 means the content is taller than the viewport. The bar's visibility is
        // checked too, so an empty bar beside a list that fits would fail.
        QCOMPARE(bar->maximum() > 0, scrolls);
        QCOMPARE(bar->isVisible(), scrolls);
    }

    // 11 books: 10 cards, a footer reading 10 of 11 and no create card, until scrolling shows the rest.
    void paging() {
        // One book more than a page holds, the smallest number that needs a second page.
        QVERIFY(makeAccount(numbered(11)));
        Gallery::Window window;
        IssuesToTrackScreen *screen = showChooser(window);
        QCOMPARE(cardsOf(screen).size(), 10);
        auto *footer = screen->findChild<ShowMoreFooter *>();
        QVERIFY(footer);
        // The create card belongs after the last book, so it waits until the last page is shown.
        QVERIFY(!screen->findChild<NewActivityCard *>());
        // The count is found by its text among the footer's labels. The expected text comes from
        // the footer's own helper, so the check concerns the numbers 10 and 11 and not the
        // wording.
        bool countShown = false;
        for (QLabel *label : footer->findChildren<QLabel *>())
            countShown |= label->text() == ShowMoreFooter::countText(10, 11);
        QVERIFY(countShown);

        QScrollBar *bar = screen->findChild<QScrollArea *>(QStringLiteral("booksScroll"))->verticalScrollBar();
        // Scrolling is repeated until the condition holds, because loading more cards lengthens
        // the content and moves the end away.
        QVERIFY(scrollToEndUntil(bar, [&] { return cardsOf(screen).size() == 11; }));
        QTRY_VERIFY(screen->findChild<NewActivityCard *>());
        QVERIFY(!screen->findChild<ShowMoreFooter *>());
    }

    // A star tap sends the opposite flag; the card moves with the favourites rule.
    void starToggles() {
        // With no favourites the list is in name order, so Gamma stands last and any move to the
        // front must come from its star.
        QVERIFY(makeAccount({{QStringLiteral("Alfa")}, {QStringLiteral("Beta")}, {QStringLiteral("Gamma")}}));
        Gallery::Window window;
        IssuesToTrackScreen *screen = showChooser(window);
        QCOMPARE(cardNames(screen), (QStringList{"Alfa", "Beta", "Gamma"}));
        ActivityCard *gamma = cardsOf(screen).last();
        QCOMPARE(gamma->star()->toolTip(), QStringLiteral("Marcar como favorito"));
        // Do not use the gamma pointer after this click: the cards may be rebuilt when the order
        // changes. That is why the card is looked up again below.
        QTest::mouseClick(gamma->star(), Qt::LeftButton);
        // The move waits for the request, so the check retries. Once the order has changed, the
        // server is asked whether it holds the flag too.
        QTRY_COMPARE(cardNames(screen), (QStringList{"Gamma", "Alfa", "Beta"}));
        QVERIFY(favouriteOnServer(m_ids[QStringLiteral("Gamma")]));
        ActivityCard *first = cardsOf(screen).first();
        QCOMPARE(first->star()->toolTip(), QStringLiteral("Quitar de favoritos"));
        // The second tap sends false, since the flag is now set, and Gamma falls back to its place
        // by name.
        QTest::mouseClick(first->star(), Qt::LeftButton);
        QTRY_COMPARE(cardNames(screen), (QStringList{"Alfa", "Beta", "Gamma"}));
        QVERIFY(!favouriteOnServer(m_ids[QStringLiteral("Gamma")]));
        QVERIFY(!screen->error());
    }

    // A refused star shows the server's sentence in the error line and changes nothing.
    void starRefused() {
        QVERIFY(makeAccount({{QStringLiteral("Alfa")}, {QStringLiteral("Beta")}}));
        Gallery::Window window;
        IssuesToTrackScreen *screen = showChooser(window);
        // Answers in place of the fixture server for one path, which lets a test force a failure
        // the real server would not give.
        ScriptServer script;
        QVERIFY(script.start());
        // The path holds Beta's real id, since that is what the card will send.
        const std::string path = QStringLiteral("/api/issues-to-track/%1/favourite").arg(m_ids["Beta"]).toStdString();
        script.on("POST", path, [](const httplib::Request &, httplib::Response &res) {
            res.status = 500;
            res.set_content(R"({"error":"No se pudo guardar el favorito."})", "application/json");
        });
        // Redirected only now, after the chooser has loaded its books from the real server. From
        // here on the client's requests go to the script.
        config::setBackendBaseUrlForTests(script.baseUrl());
        QTest::mouseClick(cardsOf(screen).last()->star(), Qt::LeftButton);
        QTRY_VERIFY(screen->error().has_value());
        QVERIFY(screen->findChild<TextLabel *>(QStringLiteral("booksError"))->isVisible());
        // Had the star been applied despite the refusal, Beta would now stand before Alfa.
        QCOMPARE(cardNames(screen), (QStringList{"Alfa", "Beta"}));
    }

    // A failed pull shows the error and a retry; the retry that succeeds clears it.
    void failedRefreshShowsRetry() {
        QVERIFY(makeAccount({{QStringLiteral("Casa")}, {QStringLiteral("Tienda")}}));
        Gallery::Window window(Gallery::kDesktop);
        IssuesToTrackScreen *screen = showChooser(window);
        ScriptServer script;
        QVERIFY(script.start());
        script.on("GET", "/api/issues-to-track", [](const httplib::Request &, httplib::Response &res) {
            res.status = 500;
            res.set_content(R"({"error":"Servidor en mantenimiento."})", "application/json");
        });
        // The two cards are already loaded, so the failed reload can be seen to leave them in
        // place.
        config::setBackendBaseUrlForTests(script.baseUrl());
        QTest::mouseClick(screen->findChild<QWidget *>(QStringLiteral("reloadButton")), Qt::LeftButton);
        QTRY_VERIFY(screen->error().has_value());
        auto *line = screen->findChild<TextLabel *>(QStringLiteral("booksError"));
        QVERIFY(line->isVisible());
        // The text is only required not to be empty; which words it uses is left open here.
        QVERIFY(!line->text().isEmpty());
        auto *retry = screen->findChild<Button *>(QStringLiteral("booksRetry"));
        QVERIFY(retry->isVisible());
        // The stored list stays on screen.
        QCOMPARE(cardsOf(screen).size(), 2);

        // A quiet refresh that fails keeps the line as it was; a good one clears it.
        config::setBackendBaseUrlForTests(m_server->baseUrl());
        // The client points at the real server again, so this click is expected to succeed.
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_VERIFY(!screen->error().has_value());
        // The label is hidden and not destroyed, so the pointer taken earlier can still be read.
        QVERIFY(!line->isVisible());
    }

    // Opening another book makes it active, repaints its palette and sends its id with the
    // next call; the home screen hook is pushed and a second tap while opening does nothing.
    void openSwitchesBook() {
        // The second book has its own colour, so the repaint can be told from the green the first
        // one starts with.
        QVERIFY(makeAccount({{QStringLiteral("Casa")}, {QStringLiteral("Tienda"), QStringLiteral("PEN"), false,
                                                        QStringLiteral("purple")}}));
        int homes = 0;
        // The counter tells how often a home page was built, which shows a double opening even if
        // the second page looked the same.
        BookRoutes::set(BookRoutes::Target::Home, [&homes] {
            ++homes;
            auto *home = new QWidget;
            home->setObjectName(QStringLiteral("fakeHome"));
            return home;
        });
        Gallery::Window window;
        IssuesToTrackScreen *screen = showChooser(window);
        // The starting palette is checked first; otherwise a palette left from before could make
        // the later "purple" check pass for nothing.
        QCOMPARE(Theme::instance().palette().name, QStringLiteral("green"));
        ActivityCard *tienda = cardsOf(screen).last();
        QCOMPARE(tienda->book().name, QStringLiteral("Tienda"));
        // The click re-renders the chooser, which deletes the card.
        const auto tiendaBook = tienda->book();
        // No waiting checks follow: the switch, the repaint and the push all have to be done when
        // the click returns.
        QTest::mouseClick(tienda, Qt::LeftButton);
        QCOMPARE(ApiService::instance().session().activeIssueToTrackId(), m_ids["Tienda"]);
        QCOMPARE(Theme::instance().palette().name, QStringLiteral("purple"));
        QCOMPARE(homes, 1);
        QCOMPARE(window.navigator()->currentPage()->objectName(), QStringLiteral("fakeHome"));
        // The chooser stays busy for as long as the home page lies above it. That flag is what
        // makes the second open() return without building another page.
        QVERIFY(screen->isBusy());
        // Called directly, because the chooser is covered by the home page and its old card is
        // gone. The copied book takes the card's place.
        screen->open(tiendaBook);
        QCOMPARE(homes, 1);

        // The next call carries the new book's header.
        ScriptServer script;
        QVERIFY(script.start());
        // A refused answer is enough here: the test reads the request that was sent, and the
        // failure also shows that this refresh stays silent.
        script.on("GET", "/api/issues-to-track", ScriptServer::reply(500, "{}"));
        config::setBackendBaseUrlForTests(script.baseUrl());
        // Returning to the chooser starts its refresh. The script has to be in place before this,
        // or the request would go to the real server and leave nothing to read.
        window.navigator()->pop();
        QTRY_VERIFY(!screen->isBusy());
        // The header has to carry Tienda's id, not that of Casa, which was active when the chooser
        // was made.
        QCOMPARE(script.last().header("X-Issue-To-Track-Id"), QByteArray::number(m_ids["Tienda"]));
        // The quiet refresh after the home screen failed without a word.
        QVERIFY(!screen->error());
    }

    // Without a home screen registered the chooser stays, with the tapped book active.
    void openWithoutHomeStays() {
        QVERIFY(makeAccount({{QStringLiteral("Casa")}, {QStringLiteral("Tienda")}}));
        Gallery::Window window;
        IssuesToTrackScreen *screen = showChooser(window);
        // cleanup() leaves the Home route empty, so this tap can switch the book but has no page
        // to push.
        QTest::mouseClick(cardsOf(screen).last(), Qt::LeftButton);
        QCOMPARE(window.navigator()->currentPage(), screen);
        // If the busy flag stayed set with no page to return from, the chooser would refuse each
        // further tap.
        QVERIFY(!screen->isBusy());
        // The cards are fetched again on each retry, so a card deleted by the redraw is not
        // touched.
        QTRY_VERIFY(cardsOf(screen).last()->isChecked());
    }

    // The create card: a blank name sends nothing; a trimmed name in the picked currency
    // becomes the active book without repainting the palette.
    void createBook() {
        QVERIFY(makeAccount({{QStringLiteral("Casa")}, {QStringLiteral("Tienda"), QStringLiteral("PEN"), false,
                                                        QStringLiteral("red")}}));
        Gallery::Window window;
        IssuesToTrackScreen *screen = showChooser(window);
        QTest::mouseClick(screen->findChild<NewActivityCard *>(), Qt::LeftButton);
        // The dialog is a route above the page: topRoute() gives the dialog while currentPage()
        // still gives the chooser.
        auto *dialog = qobject_cast<CreateIssueToTrackDialog *>(window.navigator()->topRoute());
        QVERIFY(dialog);
        QCOMPARE(dialog->currency(), QStringLiteral("PEN"));
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("bookName"));
        auto *save = dialog->findChild<Button *>(QStringLiteral("createSave"));
        QTest::keyClicks(name, QStringLiteral("   "));
        QTest::mouseClick(save, Qt::LeftButton);
        // Time for a wrongly sent request to show itself. The dialog must still be on top and idle
        // afterwards.
        QTest::qWait(50);
        QCOMPARE(window.navigator()->topRoute(), dialog);
        QVERIFY(!dialog->isSaving());

        // setText replaces the blanks typed before. The spaces around the name must not reach the
        // saved book.
        name->setText(QStringLiteral("  Viajes 2025 "));
        auto *currency = dialog->findChild<QComboBox *>(QStringLiteral("bookCurrency"));
        QCOMPARE(currency->count(), 6);
        QCOMPARE(currency->itemText(1), QStringLiteral("Dólar estadounidense ($)"));
        // Index 1 is the dollar entry checked just above, so the book must come back as USD and
        // not with the PEN the dialog starts with.
        currency->setCurrentIndex(1);
        QTest::mouseClick(save, Qt::LeftButton);
        // The answer cannot have been handled yet, so the saving state is visible here. The
        // disabled button keeps a second click from creating the book twice.
        QVERIFY(dialog->isSaving());
        QVERIFY(!save->isEnabled());
        QTRY_COMPARE(window.navigator()->currentPage(), screen);
        // Waits for the dialog itself to go; the chooser is the current page even while the dialog
        // is open.
        QTRY_VERIFY(window.navigator()->topRoute() == screen);

        const auto active = ApiService::instance().session().activeIssueToTrack();
        QVERIFY(active);
        QCOMPARE(active->name, QStringLiteral("Viajes 2025"));
        QCOMPARE(active->currency, QStringLiteral("USD"));
        // Creating makes the book active but does not repaint, unlike opening one from its card.
        QCOMPARE(Theme::instance().palette().name, QStringLiteral("green"));
        QTRY_COMPARE(cardsOf(screen).size(), 3);
        // One card has to have both the name and the mark. Two separate checks would also pass
        // with the mark on another card.
        bool marked = false;
        for (ActivityCard *card : cardsOf(screen))
            marked |= card->book().name == QStringLiteral("Viajes 2025") && card->isChecked();
        QVERIFY(marked);
    }

    // Only a 201 answer creates: anything else closes the dialog with false, adds nothing,
    // and shows the failure in a snack bar.
    void createRefused() {
        QVERIFY(makeAccount({{QStringLiteral("Casa")}}));
        ScriptServer script;
        QVERIFY(script.start());
        // The body is a complete book and just the status differs, so the test fails if the dialog
        // judges by the body alone.
        script.on("POST", "/api/issues-to-track",
                  ScriptServer::reply(200, R"({"id":99,"name":"Viajes","currency":"PEN"})"));
        Gallery::Window window;
        IssuesToTrackScreen *screen = showChooser(window);
        config::setBackendBaseUrlForTests(script.baseUrl());
        // Left empty until the callback runs, so "not answered yet" can be told from the answer
        // false.
        std::optional<bool> created;
        CreateIssueToTrackDialog::show(AppSession::api(), screen, screen, [&created](bool c) { created = c; });
        auto *dialog = qobject_cast<CreateIssueToTrackDialog *>(window.navigator()->topRoute());
        QVERIFY(dialog);
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("bookName")), QStringLiteral("Viajes"));
        QTest::mouseClick(dialog->findChild<Button *>(QStringLiteral("createSave")), Qt::LeftButton);
        QTRY_VERIFY(created.has_value());
        QCOMPARE(*created, false);
        // Neither the list nor the active book may change, even though the answer described a
        // usable book.
        QCOMPARE(ApiService::instance().session().issuesToTrack().size(), 1);
        QCOMPARE(ApiService::instance().session().activeIssueToTrackId(), m_account.bookId);
        // Looks through the navigator's toasts, since the dialog that failed has closed. A toast
        // counts if it sits at the bottom and says something.
        bool snack = false;
        for (Toast *toast : window.navigator()->findChildren<Toast *>())
            snack |= toast->placement() == Toast::Placement::Bottom && !toast->message().isEmpty();
        QVERIFY(snack);
    }

    // Cancelling while the request runs answers false at once; the book still lands in the session.
    void createCancelledWhileSaving() {
        QVERIFY(makeAccount({{QStringLiteral("Casa")}}));
        Gallery::Window window;
        IssuesToTrackScreen *screen = showChooser(window);
        std::optional<bool> created;
        CreateIssueToTrackDialog::show(AppSession::api(), screen, screen, [&created](bool c) { created = c; });
        auto *dialog = qobject_cast<CreateIssueToTrackDialog *>(window.navigator()->topRoute());
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("bookName")), QStringLiteral("Viajes"));
        QTest::mouseClick(dialog->findChild<Button *>(QStringLiteral("createSave")), Qt::LeftButton);
        // Clicked right after saving, while the request is still under way. Cancelling closes the
        // dialog but does not call the request back.
        QTest::mouseClick(dialog->findChild<Button *>(QStringLiteral("createCancel")), Qt::LeftButton);
        // No retry here: the answer has to be there as soon as the click returns.
        QVERIFY(created.has_value());
        QCOMPARE(*created, false);
        QTRY_COMPARE(ApiService::instance().session().issuesToTrack().size(), 2);
        // Leaves time for a late second callback, which would turn the stored answer into true
        // once the book has arrived.
        QTest::qWait(50);
        QCOMPARE(*created, false);
        // The dialog was given up by the user, so its late result must not bring up a message
        // either.
        QVERIFY(Toast::hostFor(screen)->findChildren<Toast *>().isEmpty());
    }

    // A chooser closed while its refresh is in flight runs nothing when the answer lands.
    void closedWhileLoading() {
        QVERIFY(makeAccount({{QStringLiteral("Casa")}}));
        auto *screen = new IssuesToTrackScreen(AppSession::api(), AppSession::session());
        // The screen is never shown; the request alone matters. It is deleted on the next line,
        // before the event loop can deliver the answer.
        screen->refresh(false);
        delete screen;
        // Waits for the answer inside this test, for up to ten seconds. A callback that still
        // reached the deleted screen would then fail here and not in whichever test runs next.
        QTRY_VERIFY_WITH_TIMEOUT(answersRead(), 10000);
        QVERIFY(ApiService::instance().session().isSignedIn());
    }

    // The account sheet: the profile and about pages that are registered, a
    // line, then sign out, which leaves the sign-in screen alone with the
    // session gone.
    void signOut_data() {
        QTest::addColumn<bool>("pages");
        // The rows are object names from top to bottom, with "-" for the dividing line. With no
        // pages registered the line goes too, since it would have nothing to divide.
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("profile and about")
            << true
            << QStringList{QStringLiteral("accountProfile"), QStringLiteral("accountAbout"), QStringLiteral("-"),
                           QStringLiteral("accountSignOut")};
        QTest::newRow("sign out alone") << false << QStringList{QStringLiteral("accountSignOut")};
    }
    void signOut() {
        QFETCH(bool, pages);
        QFETCH(QStringList, rows);
        QVERIFY(makeAccount({{QStringLiteral("Casa")}}));
        if (pages) {
            // Blank pages are enough: being registered is what makes the rows appear. It has to be
            // done before the sheet opens.
            BookRoutes::set(BookRoutes::Target::Profile, [] { return new QWidget; });
            BookRoutes::set(BookRoutes::Target::About, [] { return new QWidget; });
        }
        Gallery::Window window;
        IssuesToTrackScreen *screen = showChooser(window);
        QTest::mouseClick(screen->findChild<QWidget *>(QStringLiteral("accountChip")), Qt::LeftButton);
        QWidget *sheet = window.navigator()->topRoute();
        QVERIFY(sheet && sheet != screen);
        QStringList shown;
        // Walks the layout that holds the sign-out row, because the position of the line matters
        // and a search by type would not give it.
        QLayout *column = sheet->findChild<QWidget *>(QStringLiteral("accountSignOut"))->parentWidget()->layout();
        for (int i = 0; i < column->count(); ++i) {
            // widget() is null for spacers and nested layouts. qobject_cast accepts null, and the
            // name check below guards against it.
            QWidget *w = column->itemAt(i)->widget();
            if (qobject_cast<DividerLine *>(w))
                shown << QStringLiteral("-");
            else if (w && w->objectName().startsWith(QLatin1String("account")))
                shown << w->objectName();
        }
        QCOMPARE(shown, rows);
        auto *out = sheet->findChild<QAbstractButton *>(QStringLiteral("accountSignOut"));
        QVERIFY(out);
        QTest::mouseClick(out, Qt::LeftButton);
        // The page comes from the builder given to RootScreens in initTestCase(); without it
        // signing out would have no screen to lead to.
        QTRY_VERIFY(qobject_cast<LoginScreen *>(window.navigator()->currentPage()));
        // A depth of 1 means that the chooser and the sheet are gone, so there is no way back into
        // the old account.
        QCOMPARE(window.navigator()->depth(), 1);
        QVERIFY(!ApiService::instance().session().isSignedIn());
    }

    // The help button opens the explanation; its close button closes it.
    void explanation() {
        QVERIFY(makeAccount({{QStringLiteral("Casa")}}));
        Gallery::Window window;
        IssuesToTrackScreen *screen = showChooser(window);
        QTest::mouseClick(screen->findChild<QWidget *>(QStringLiteral("explainButton")), Qt::LeftButton);
        QWidget *sheet = window.navigator()->topRoute();
        QCOMPARE(sheet->objectName(), QStringLiteral("explainSheet"));
        QTest::mouseClick(sheet->findChild<QWidget *>(QStringLiteral("explainClose")), Qt::LeftButton);
        // Retries because closing a sheet may take a moment; the chooser must then be on top
        // again, not a new page.
        QTRY_COMPARE(window.navigator()->topRoute(), screen);
    }

    // The switcher: the session's order, the active tile with its check, roles, search
    // from 5 books without a sort menu, and a switch that closes with true and repaints.
    void switcher() {
        // Four own books and the membership below make five, just enough for the search field.
        QVERIFY(makeAccount({{QStringLiteral("Casa")},
                             {QStringLiteral("Bodega"), QStringLiteral("USD"), false, QStringLiteral("blue")},
                             {QStringLiteral("Viajes")},
                             {QStringLiteral("Colegio")}}));
        const auto other = m_server->signUp(QStringLiteral("Club"), QStringLiteral("EUR"));
        m_server->addMember(other.bookId, m_account.userId, false);
        // The sheet is opened without a chooser that would refresh first, so Club has to be
        // fetched into the session by hand. await blocks until the callback has run.
        QVERIFY(AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
                    return ApiService::instance().refreshIssuesToTrack(ctx, std::move(cb));
                })->ok());
        // With a settings page registered, the missing button on Club can only come from the
        // user's role there.
        BookRoutes::set(BookRoutes::Target::Settings, [] { return new QWidget; });

        Gallery::Window window;
        auto *page = new QWidget;
        window.show(page);
        std::optional<bool> changed;
        IssueToTrackSwitcherSheet::show(AppSession::api(), AppSession::session(), page, page, [&changed](bool c) { changed = c; });
        auto *sheet = qobject_cast<IssueToTrackSwitcherSheet *>(window.navigator()->topRoute());
        QVERIFY(sheet);
        letLayoutsRun();
        // Finds a tile anew on each call, since a search may rebuild them. Club has to be handled
        // apart: another account created it, so its id is not in m_ids.
        auto tile = [&](const QString &name) {
            const qint64 id = name == QStringLiteral("Club") ? other.bookId : m_ids[name];
            return sheet->findChild<QAbstractButton *>(QStringLiteral("bookTile_%1").arg(id));
        };
        // The order is that of creation with the membership last; the chooser would have put
        // Bodega first.
        QCOMPARE(namesOf(sheet->matching()), (QStringList{"Casa", "Bodega", "Viajes", "Colegio", "Club"}));
        auto *search = sheet->findChild<SearchSortBar *>(QStringLiteral("switcherSearch"));
        QVERIFY(search->isVisible());
        QVERIFY(!search->findChild<QWidget *>(QStringLiteral("sortButton"))->isVisible());

        // The active tile has the check in place of the chevron, which the others carry as a sign
        // that they can be opened.
        QVERIFY(tile(QStringLiteral("Casa"))->findChild<QWidget *>(QStringLiteral("tileCheck")));
        QVERIFY(!tile(QStringLiteral("Casa"))->findChild<QWidget *>(QStringLiteral("tileChevron")));
        // Unlike the chooser's cards, a tile names the role of an administrator too.
        QCOMPARE(tile(QStringLiteral("Bodega"))->findChild<ElidedText *>(QStringLiteral("tileMeta"))->text(),
                 QStringLiteral("USD · Administrador"));
        QCOMPARE(tile(QStringLiteral("Club"))->findChild<ElidedText *>(QStringLiteral("tileMeta"))->text(),
                 QStringLiteral("EUR · Miembro"));
        QVERIFY(!tile(QStringLiteral("Club"))->findChild<QWidget *>(QStringLiteral("tileSettings")));
        QVERIFY(tile(QStringLiteral("Bodega"))->findChild<QWidget *>(QStringLiteral("tileSettings")));

        // The active tile does nothing.
        QTest::mouseClick(tile(QStringLiteral("Casa")), Qt::LeftButton);
        QTest::qWait(20);
        // Still unanswered, so the sheet neither closed nor reported a change that did not happen.
        QVERIFY(!changed);

        QTest::keyClicks(search->edit(), QStringLiteral("nada"));
        letLayoutsRun();
        QVERIFY(sheet->findChild<TextLabel *>(QStringLiteral("switcherNoMatch"))->isVisible());
        // The create button stays when nothing matches, where the chooser takes its create card
        // away.
        QVERIFY(sheet->findChild<Button *>(QStringLiteral("switcherCreate"))->isVisible());
        // Cleared first so that the keys do not extend the old search. Only Bodega has this text,
        // and just as its currency.
        search->edit()->clear();
        QTest::keyClicks(search->edit(), QStringLiteral("usd"));
        letLayoutsRun();
        QCOMPARE(namesOf(sheet->matching()), (QStringList{"Bodega"}));

        // The click has to do three things: answer true, make Bodega active and apply its colour.
        QTest::mouseClick(tile(QStringLiteral("Bodega")), Qt::LeftButton);
        QTRY_VERIFY(changed.has_value());
        QVERIFY(*changed);
        QCOMPARE(ApiService::instance().session().activeIssueToTrackId(), m_ids["Bodega"]);
        QCOMPARE(Theme::instance().palette().name, QStringLiteral("blue"));
    }

    // The settings button of a book that is not active makes it active, closes with true
    // and opens the settings above the page.
    void switcherSettings() {
        QVERIFY(makeAccount({{QStringLiteral("Casa")}, {QStringLiteral("Tienda")}}));
        // The named page lets the test recognise the settings among the navigator's pages.
        BookRoutes::set(BookRoutes::Target::Settings, [] {
            auto *w = new QWidget;
            w->setObjectName(QStringLiteral("fakeSettings"));
            return w;
        });
        Gallery::Window window;
        auto *page = new QWidget;
        window.show(page);
        std::optional<bool> changed;
        IssueToTrackSwitcherSheet::show(AppSession::api(), AppSession::session(), page, page, [&changed](bool c) { changed = c; });
        auto *sheet = window.navigator()->topRoute();
        auto *tile = sheet->findChild<QWidget *>(QStringLiteral("bookTile_%1").arg(m_ids["Tienda"]));
        // Clicks the button inside the tile, not the tile. Casa is active, so Tienda has to become
        // active first or the settings would open for the wrong book.
        QTest::mouseClick(tile->findChild<QWidget *>(QStringLiteral("tileSettings")), Qt::LeftButton);
        QTRY_VERIFY(changed.has_value());
        QVERIFY(*changed);
        QCOMPARE(ApiService::instance().session().activeIssueToTrackId(), m_ids["Tienda"]);
        // The settings are the current page, so they were pushed after the sheet closed and do not
        // lie beneath it.
        QCOMPARE(window.navigator()->currentPage()->objectName(), QStringLiteral("fakeSettings"));
    }

    // A new book from the switcher closes it with true; a cancelled dialog leaves it open.
    void switcherCreate() {
        QVERIFY(makeAccount({{QStringLiteral("Casa")}}));
        Gallery::Window window;
        auto *page = new QWidget;
        window.show(page);
        std::optional<bool> changed;
        IssueToTrackSwitcherSheet::show(AppSession::api(), AppSession::session(), page, page, [&changed](bool c) { changed = c; });
        QWidget *sheet = window.navigator()->topRoute();
        QTest::mouseClick(sheet->findChild<Button *>(QStringLiteral("switcherCreate")), Qt::LeftButton);
        // The dialog opens above the sheet, which stays in place below it and can be returned to.
        auto *dialog = window.navigator()->topRoute();
        QTest::mouseClick(dialog->findChild<Button *>(QStringLiteral("createCancel")), Qt::LeftButton);
        QTRY_COMPARE(window.navigator()->topRoute(), sheet);
        // A cancelled dialog is not an answer of the switcher, so its callback has not run.
        QVERIFY(!changed);

        QTest::mouseClick(sheet->findChild<Button *>(QStringLiteral("switcherCreate")), Qt::LeftButton);
        // The variable is filled again because the second click opens a new dialog; the first one
        // has been closed.
        dialog = window.navigator()->topRoute();
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("bookName")), QStringLiteral("Nuevo"));
        QTest::mouseClick(dialog->findChild<Button *>(QStringLiteral("createSave")), Qt::LeftButton);
        QTRY_VERIFY(changed.has_value());
        // One save closes both layers: the dialog reports success and the sheet passes it on as a
        // change.
        QVERIFY(*changed);
        QCOMPARE(ApiService::instance().session().activeIssueToTrack()->name, QStringLiteral("Nuevo"));
    }

    // A failed pull in the switcher keeps the list and shows the sentence.
    void switcherReloadFails() {
        QVERIFY(makeAccount({{QStringLiteral("Casa")}, {QStringLiteral("Tienda")}}));
        ScriptServer script;
        QVERIFY(script.start());
        script.on("GET", "/api/issues-to-track", ScriptServer::reply(503, R"({"error":"Fuera de servicio."})"));
        Gallery::Window window;
        auto *page = new QWidget;
        window.show(page);
        // No callback is given, as this test does not close the sheet with an answer.
        IssueToTrackSwitcherSheet::show(AppSession::api(), AppSession::session(), page, page, {});
        auto *sheet = qobject_cast<IssueToTrackSwitcherSheet *>(window.navigator()->topRoute());
        // Redirected after the sheet is open, so the reload below is the request that meets the
        // refusal.
        config::setBackendBaseUrlForTests(script.baseUrl());
        QTest::mouseClick(sheet->findChild<QWidget *>(QStringLiteral("switcherReload")), Qt::LeftButton);
        QTRY_VERIFY(sheet->error().has_value());
        QVERIFY(sheet->findChild<TextLabel *>(QStringLiteral("switcherError"))->isVisible());
        // The session's two books are still listed, so the failed answer did not replace them with
        // an empty list.
        QCOMPARE(sheet->matching().size(), 2);
    }

    // The trades by query: all 32, a part of a word with the typed row, an exact trade in
    // any case without it, and an unknown trade alone.
    void businessTypes_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("rows");
        // The row for the typed text comes first and counts as a shown row. The matches follow,
        // each holding "Ferre" in any case.
        QTest::newRow("partial") << QStringLiteral("Ferre")
                                 << QStringList{QStringLiteral("Usar “Ferre”"), QStringLiteral("Ferretería"),
                                                QStringLiteral("Ferretería eléctrica"),
                                                QStringLiteral("Ferretería agrícola / agroveterinaria")};
        // An exact match in other letters offers no row for the typed text, since it would repeat
        // the trade.
        QTest::newRow("exact any case") << QStringLiteral("mInImArKeT") << QStringList{QStringLiteral("Minimarket")};
        // The offered text is trimmed, so the blanks around it do not end up in the quotes.
        QTest::newRow("unknown") << QStringLiteral("  Heladeria Artesanal ")
                                 << QStringList{QStringLiteral("Usar “Heladeria Artesanal”")};
    }
    void businessTypes() {
        QFETCH(QString, typed);
        QFETCH(QStringList, rows);
        Gallery::Window window;
        auto *page = new QWidget;
        window.show(page);
        // Two levels: the outer one tells whether the picker has answered, the inner one whether
        // it answered with a trade.
        std::optional<std::optional<QString>> answer;
        BusinessTypePicker::show(page, QStringLiteral("Calzado"), page, [&answer](std::optional<QString> a) { answer = a; });
        auto *picker = qobject_cast<BusinessTypePicker *>(window.navigator()->topRoute());
        QVERIFY(picker);
        // With nothing typed the full list is shown, without a row for typed text.
        QCOMPARE(picker->shownTrades().size(), 32);
        QCOMPARE(picker->shownTrades(), BusinessTypePicker::trades());
        // The trade passed in is marked in the list. The second check makes sure the mark is not
        // simply on each row.
        QVERIFY(picker->findChild<QWidget *>(QStringLiteral("trade_14"))->property("current").toBool());
        QVERIFY(!picker->findChild<QWidget *>(QStringLiteral("trade_1"))->property("current").toBool());
        QTest::keyClicks(picker->searchField()->edit(), typed);
        QCOMPARE(picker->shownTrades(), rows);
        // True for the partial and the unknown text, false for the exact one, where Minimarket is
        // found as trade_1. The click thus lands on the first row in each case.
        const bool offersTyped = picker->typedTrade().has_value();
        auto *first = picker->findChild<QAbstractButton *>(offersTyped ? QStringLiteral("typedTrade")
                                                                       : QStringLiteral("trade_1"));
        QVERIFY(first);
        QTest::mouseClick(first, Qt::LeftButton);
        QTRY_VERIFY(answer.has_value());
        QVERIFY(answer->has_value());
        // A typed row answers with the trimmed text, so "Ferre" stays "Ferre". The exact match
        // answers with the list's spelling, "Minimarket", and not with "mInImArKeT".
        QCOMPARE(**answer, offersTyped ? typed.trimmed() : QStringLiteral("Minimarket"));
    }

    // Dismissing the picker answers nothing.
    void businessTypeDismissed() {
        Gallery::Window window;
        auto *page = new QWidget;
        window.show(page);
        std::optional<std::optional<QString>> answer;
        BusinessTypePicker::show(page, QString(), page, [&answer](std::optional<QString> a) { answer = a; });
        QVERIFY(window.navigator()->topRoute() != page);
        // Closes the picker from outside, as going back would. The callback must still run, so a
        // waiting caller is released.
        window.navigator()->pop();
        QTRY_VERIFY(answer.has_value());
        // The outer value is set and the inner one is empty: answered, but with no trade chosen.
        QVERIFY(!answer->has_value());
    }
};

// Builds the application object and runs the private slots in the order they are declared. The moc
// output is included below because a class with Q_OBJECT that is defined in a .cpp file needs it
// in the same unit.
QTEST_MAIN(TestBooks)
#include "tst_books.moc"
