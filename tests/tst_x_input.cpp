// The app's window in a real X server under a window manager, driven by X
// input (xdotool, wmctrl): a close asked of the window manager, and a pointer
// that moves from one card to the next, take the paths a user's mouse and
// title bar take, which events sent to one widget skip. Run by
// tests/x_session.sh in an X server of its own.
#include "support/leave_question.h"
#include "support/walk.h"

#include "screens/ledger/entry_card.h"
#include "screens/ledger/home_screen.h"
#include "screens/sales/sale_screen.h"
#include "screens/tax/sunat_screen.h"
#include "shell/tarvik_app.h"
#include "ui/theme.h"
#include "ui/two_line_text.h"

#include <QClipboard>
#include <QCursor>
#include <QDateTime>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>

#include <functional>
#include <memory>

namespace {

// Runs one X tool to its end; false (with what it said) when it failed.
bool x(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(15000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s %s: %s", qPrintable(program), qPrintable(args.join(u' ')), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

QPoint centreOf(const QWidget *w) { return w->mapToGlobal(w->rect().center()); }

// The pointer moved through the X server, once the server has it there
// (xdotool's own --sync waits for ever when it is there already).
bool pointTo(QPoint p) {
    return x(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())})
           && QTest::qWaitFor([p] { return QCursor::pos() == p; }, 5000);
}

bool clickAt(QPoint p) { return pointTo(p) && x(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")}); }

bool typeText(const QString &text) {
    return x(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
}

bool pressKey(const QString &key) { return x(QStringLiteral("xdotool"), {QStringLiteral("key"), key}); }

// What the window manager does when its close button is pressed: it asks
// the window to close (WM_DELETE_WINDOW).
bool closeByWindowManager(const QWidget *window) {
    return x(QStringLiteral("wmctrl"),
             {QStringLiteral("-i"), QStringLiteral("-c"), QStringLiteral("0x%1").arg(window->winId(), 0, 16)});
}

QLineEdit *editIn(QWidget *w) {
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return edit;
    return w ? w->findChild<QLineEdit *>() : nullptr;
}

// The wheel turned once towards the end, with the pointer where it is.
bool wheelDown() { return x(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("5")}); }

// The lines a title needs at width, in the font entry titles are drawn in.
int linesAt(const QString &text, int width) {
    QTextLayout layout(text, themeFont(TextStyle::BodyStrong));
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

// The entry rows on view whose title is cut though it fits its width in two
// lines, or whose title stands taller or shorter than the lines it needs
// there: each as its title, what it shows, its width and height.
QStringList misfitTitles(const QWidget *home) {
    QStringList misfits;
    const int step = QFontMetrics(themeFont(TextStyle::BodyStrong)).lineSpacing();
    for (const EntryCard *card : home->findChildren<EntryCard *>()) {
        if (!card->isVisible())
            continue;
        const auto *title = card->findChild<TwoLineText *>(QStringLiteral("entryTitle"));
        const QString full = EntryCard::titleFor(card->entry());
        const QString shown = title->lines(title->width()).join(u' ');
        const int needed = linesAt(full, title->width());
        const bool cut = needed <= 2 && shown.contains(QChar(0x2026));
        const int lines = qMin(needed, 2);
        if (cut || title->height() < lines * step || title->height() >= (lines + 1) * step)
            misfits << QStringLiteral("\"%1\" shows \"%2\" at %3x%4")
                           .arg(full, shown)
                           .arg(title->width())
                           .arg(title->height());
    }
    return misfits;
}

} // namespace

class TestXInput : public QObject {
    Q_OBJECT

    Walk::Stage m_stage;

    // The app's root view as main shows it, signed in to book, at the front.
    std::unique_ptr<TarvikApp> openApp(const QString &book) {
        if (!m_stage.signInTo(m_stage.demoEmail(), QStringLiteral("walk-demo-pass"), book))
            return nullptr;
        auto app = std::make_unique<TarvikApp>(AppSession::api(), AppSession::session());
        app->resize(1200, 800);
        app->show();
        if (!QTest::qWaitForWindowExposed(app.get(), 10000))
            return nullptr;
        app->activateWindow();
        if (!QTest::qWaitFor([&] { return app->isActiveWindow(); }, 10000))
            return nullptr;
        // The book is picked from the chooser the signed-in app opens on.
        QWidget *card = shown(app.get(), QStringLiteral("bookCard_%1").arg(m_stage.bookId(book)));
        if (!card || !clickAt(centreOf(card)))
            return nullptr;
        return app;
    }

    // The visible control named name on top of app's navigator, once it shows.
    static QWidget *shown(TarvikApp *app, const QString &name, int timeoutMs = 10000) {
        QWidget *found = nullptr;
        const bool shows = QTest::qWaitFor(
            [&] { return (found = Walk::visibleIn(app->navigator()->topRoute(), name)) != nullptr; }, timeoutMs);
        if (!shows) {
            QWidget *top = app->navigator()->topRoute();
            qWarning("no %s on %s", qPrintable(name), top ? top->metaObject()->className() : "nothing");
        }
        return shows ? found : nullptr;
    }

    // The new-expense form, opened from the home with the pointer.
    static QLineEdit *openExpenseForm(TarvikApp *app) {
        QWidget *add = shown(app, QStringLiteral("addButton"));
        if (!add || !clickAt(centreOf(add)))
            return nullptr;
        QWidget *expense = shown(app, QStringLiteral("addExpense"));
        if (!expense || !clickAt(centreOf(expense)))
            return nullptr;
        return editIn(shown(app, QStringLiteral("amountInput")));
    }

    // Turns the wheel over the list until done() holds, a notch at a time.
    static bool wheelUntil(HomeScreen *home, const std::function<bool()> &done) {
        QWidget *view = home->listScroll()->viewport();
        if (!pointTo(centreOf(view)))
            return false;
        for (int i = 0; i < 60 && !done(); ++i) {
            if (!wheelDown())
                return false;
            QTest::qWait(100);
        }
        return done();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_stage.start());
        // The test process outlives the windows it closes.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    // Entry titles on the home fit their rows once laid out through the X
    // server: the rows loaded by turning the wheel and the rows a search
    // leaves, as much as the first ten. Scrolled to its end, the list leaves
    // the floating add button clear of the last row's amount.
    void homeTitlesFitAndAddClearsTheLastRow() {
        // A book of receipts named after their customers, the names long
        // enough for one line at 1200 px but not for a narrow one; one title
        // takes two lines, and a few are short.
        const QString token = m_stage.fx->signInDemo();
        QVERIFY(!token.isEmpty());
        const qint64 book = m_stage.fx->createBook(token, QStringLiteral("Receipts"));
        QVERIFY(book);
        const auto post = [&](const QString &description, int minutesAgo) {
            const auto field = [](const char *name, const QString &value) {
                return ServerFixture::Part{name, {}, value.toUtf8(), {}};
            };
            const QString at = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo).toString(Qt::ISODateWithMs);
            return m_stage.fx
                ->upload(QStringLiteral("/api/transactions"),
                         {field("type", QStringLiteral("income")), field("amount", QStringLiteral("12.50")),
                          field("description", description), field("occurredAt", at)},
                         token, book)
                .status;
        };
        for (int i = 1; i <= 14; ++i) {
            const QString title =
                i == 12 ? QStringLiteral("Catering matrimonio Rosa Quispe Huamán y Luis Torres Mamani: almuerzo "
                                         "para ciento veinte invitados, bocaditos, torta de tres pisos y orquesta")
                : i % 3 ? QStringLiteral("Sales receipt %1 · Rosa Quispe Huamán").arg(i, 6, 10, QLatin1Char('0'))
                        : QStringLiteral("Pan");
            QCOMPARE(post(title, i), 201);
        }

        std::unique_ptr<TarvikApp> app = openApp(QStringLiteral("Receipts"));
        QVERIFY(app);
        QVERIFY(shown(app.get(), QStringLiteral("addButton")));
        auto *home = qobject_cast<HomeScreen *>(Walk::screenIn(app->navigator()->topRoute(), "HomeScreen"));
        QVERIFY(home);
        const auto rows = [home] {
            QList<EntryCard *> shown;
            for (EntryCard *card : home->findChildren<EntryCard *>())
                if (card->isVisible())
                    shown << card;
            return shown;
        };
        QTRY_COMPARE_WITH_TIMEOUT(rows().size(), 10, 15000);
        QTRY_COMPARE(misfitTitles(home), QStringList());

        QVERIFY(wheelUntil(home, [&] { return rows().size() == 14; }));
        // Scrolled on to the end, the eleventh row and after fit as well, and
        // the add button stays clear of the last row's amount.
        QScrollBar *bar = home->listScroll()->verticalScrollBar();
        const auto rectOf = [](const QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
        const auto fitsAtTheEnd = [&] {
            if (!wheelUntil(home, [&] { return bar->value() == bar->maximum(); }))
                return QStringLiteral("the wheel did not reach the end");
            if (!QTest::qWaitFor([&] { return misfitTitles(home).isEmpty(); }, 5000))
                return misfitTitles(home).join(u'\n');
            const QWidget *add = Walk::visibleIn(app->navigator()->topRoute(), QStringLiteral("addButton"));
            const QWidget *amount = rows().last()->findChild<QWidget *>(QStringLiteral("entryAmount"));
            if (rectOf(add).intersects(rectOf(amount)))
                return QStringLiteral("the add button (top %1) covers the last amount (top %2)")
                    .arg(rectOf(add).y())
                    .arg(rectOf(amount).y());
            return QString();
        };
        QCOMPARE(fitsAtTheEnd(), QString());

        // A search typed through the X server: the rows it leaves fit too.
        QLineEdit *search = editIn(shown(app.get(), QStringLiteral("homeSearch")));
        QVERIFY(search);
        bar->setValue(0);
        QVERIFY(clickAt(centreOf(search)));
        QTRY_VERIFY(search->hasFocus());
        QVERIFY(typeText(QStringLiteral("receipt")));
        QTRY_COMPARE_WITH_TIMEOUT(rows().size(), 10, 5000);
        QTRY_COMPARE(misfitTitles(home), QStringList());

        // The window manager narrows the window to the app's first width:
        // the rows laid out again there fit, the add button clear of the last.
        const QSize narrow(430, 800);
        QVERIFY(x(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), QString::number(app->winId()),
                                              QString::number(narrow.width()), QString::number(narrow.height())}));
        QTRY_COMPARE(app->size(), narrow);
        QCOMPARE(fitsAtTheEnd(), QString());
    }

    // The window manager's close with an amount typed asks first; Escape on
    // the question keeps the window and the typing, Discard closes it.
    void closeAsksWhenAFormHoldsTyping() {
        std::unique_ptr<TarvikApp> app = openApp(QStringLiteral("Casa"));
        QVERIFY(app);
        QLineEdit *amount = openExpenseForm(app.get());
        QVERIFY(amount);
        QVERIFY(clickAt(centreOf(amount)));
        QTRY_VERIFY(amount->hasFocus());
        QVERIFY(typeText(QStringLiteral("12.50")));
        QTRY_VERIFY(amount->text().contains(QStringLiteral("12")));
        const QString typed = amount->text();

        QVERIFY(closeByWindowManager(app.get()));
        QTRY_VERIFY(!leaveQuestionShown(app->navigator()).isEmpty());
        QVERIFY(app->isVisible());
        QVERIFY(pressKey(QStringLiteral("Escape")));
        QTRY_VERIFY(leaveQuestionShown(app->navigator()).isEmpty());
        QVERIFY(app->isVisible());
        QCOMPARE(amount->text(), typed);

        QVERIFY(closeByWindowManager(app.get()));
        QWidget *discard = shown(app.get(), QStringLiteral("confirmYes"));
        QVERIFY(discard);
        QVERIFY(clickAt(centreOf(discard)));
        QTRY_VERIFY(!app->isVisible());
    }

    // With nothing typed the window closes at once, asking nothing.
    void closeWithNothingTypedClosesAtOnce() {
        std::unique_ptr<TarvikApp> app = openApp(QStringLiteral("Casa"));
        QVERIFY(app);
        QVERIFY(shown(app.get(), QStringLiteral("addButton")));
        QVERIFY(closeByWindowManager(app.get()));
        QTRY_VERIFY(!app->isVisible());
    }

    // At the counter the pointer goes from the product just added to the next
    // one and clicks it three times: each click adds, as the catalogue stays
    // still while the pointer is over it; once the pointer leaves the
    // catalogue, the products in the sale leave it.
    void counterClicksAddWhatIsUnderThePointer() {
        std::unique_ptr<TarvikApp> app = openApp(QStringLiteral("Bodega Santa Rosa"));
        QVERIFY(app);
        auto *sale = new SaleScreen(AppSession::api(), AppSession::session());
        app->navigator()->push(sale);
        // Two products sold a unit a click, the second after the first in the
        // catalogue, so the first leaving would move it.
        const auto card = [&](const QString &product) -> QWidget * {
            for (const Product &p : sale->shown())
                if (p.name == product)
                    for (QWidget *w : sale->findChildren<QWidget *>(QStringLiteral("saleProduct_%1").arg(p.id)))
                        if (w->isVisible())
                            return w;
            return nullptr;
        };
        QList<QWidget *> cards;
        QVERIFY(QTest::qWaitFor(
            [&] {
                cards = {card(QStringLiteral("Arroz extra 5 kg")), card(QStringLiteral("Galletas de vainilla 6 x 40 g"))};
                return cards[0] && cards[1];
            },
            15000));
        const QString first = cards[0]->objectName(), next = cards[1]->objectName();
        const QPoint nextSpot = centreOf(cards[1]);
        QVERIFY(clickAt(centreOf(cards[0])));
        QTRY_COMPARE(sale->cart().size(), 1);
        for (int i = 1; i <= 3; ++i) {
            QVERIFY(clickAt(nextSpot));
            qint64 units = 0;
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    units = 0;
                    for (const auto &line : sale->cart())
                        units += line.quantity;
                    return units == 1 + i;
                }(),
                5000);
        }
        // One of the first, three of the next: every click landed on the card aimed at.
        QCOMPARE(sale->cart().size(), 2);
        QCOMPARE(sale->cart().at(0).product.name, QStringLiteral("Arroz extra 5 kg"));
        QCOMPARE(sale->cart().at(0).quantity, 1);
        QCOMPARE(sale->cart().at(1).product.name, QStringLiteral("Galletas de vainilla 6 x 40 g"));
        QCOMPARE(sale->cart().at(1).quantity, 3);

        const auto inCatalogue = [&](const QString &name) {
            for (QWidget *w : sale->findChildren<QWidget *>(name))
                if (w->isVisible())
                    return true;
            return false;
        };
        QVERIFY(inCatalogue(first));
        QVERIFY(inCatalogue(next));
        QWidget *search = shown(app.get(), QStringLiteral("saleSearch"), 2000);
        QVERIFY(pointTo(search ? centreOf(search) : app->mapToGlobal(QPoint(app->width() - 20, 20))));
        QTRY_VERIFY(!inCatalogue(first) && !inCatalogue(next));
    }

    // Share then Copy link, with the pointer, on a receipt near the foot of the
    // receipts page: the sheet hands the receipt back with the link it fetched
    // and the cards are drawn again; the page stays where it was, the first
    // time (a new link) as the next (the same receipt back).
    void copiedLinkLeavesTheReceiptsInPlace() {
        std::unique_ptr<TarvikApp> app = openApp(QStringLiteral("Bodega Santa Rosa"));
        QVERIFY(app);
        QVERIFY(shown(app.get(), QStringLiteral("addButton")));
        auto *sunat = new SunatScreen(AppSession::api(), AppSession::session());
        app->navigator()->push(sunat);
        const auto cards = [&] { return sunat->findChildren<QWidget *>(QStringLiteral("receiptCard")); };
        QTRY_VERIFY_WITH_TIMEOUT(!sunat->isLoading() && cards().size() >= 5, 15000);
        QScrollBar *bar = sunat->scrollArea()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // A card with a Share in the list's second half, brought near the
        // window's foot: the page is scrolled close to its end.
        qint64 id = 0;
        for (qsizetype i = cards().size() / 2; i < cards().size() && !id; ++i)
            if (cards().at(i)->findChild<QWidget *>(QStringLiteral("receiptShare")))
                id = cards().at(i)->property("receiptId").toLongLong();
        const auto shareOf = [&]() -> QWidget * {
            for (QWidget *c : cards())
                if (c->property("receiptId").toLongLong() == id)
                    return c->findChild<QWidget *>(QStringLiteral("receiptShare"));
            return nullptr;
        };
        QVERIFY(shareOf());
        QWidget *viewport = sunat->scrollArea()->viewport();
        QTRY_VERIFY([&] {
            sunat->scrollArea()->ensureWidgetVisible(shareOf(), 0, 120);
            QTest::qWait(100);
            return viewport->rect().contains(shareOf()->mapTo(viewport, shareOf()->rect().center()));
        }());
        for (int round = 0; round < 2; ++round) {
            QGuiApplication::clipboard()->clear();
            const int at = bar->value();
            QVERIFY(at > 0);
            QWidget *share = shareOf();
            QVERIFY(share && share->isVisible());
            QVERIFY(clickAt(centreOf(share)));
            const QPointer<QWidget> copy = shown(app.get(), QStringLiteral("receiptShareCopy"));
            QVERIFY(copy);
            // Clicked once the sheet has risen.
            QPoint spot;
            QTRY_VERIFY([&] {
                const QPoint before = centreOf(copy);
                QTest::qWait(60);
                spot = centreOf(copy);
                return spot == before;
            }());
            QVERIFY(clickAt(spot));
            QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::clipboard()->text().contains(QStringLiteral("/m/receipts/")),
                                     10000);
            QTRY_VERIFY(app->navigator()->topRoute() == sunat);
            // The sheet has fallen and is gone, and the page laid out what
            // came back with it.
            QTRY_VERIFY_WITH_TIMEOUT(!copy, 10000);
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QApplication::processEvents();
            QCOMPARE(bar->value(), at);
        }
    }
};

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    TestXInput test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x_input.moc"
