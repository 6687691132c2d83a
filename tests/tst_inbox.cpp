// The invoices-by-e-mail inbox against the stand-in server: the address card's
// states, recording a document through the check sheet and discarding one,
// and the rules the cards and the sheet read and write by.
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/leave_question.h"
#include "support/money_literal.h"
#include "support/script_server.h"
#include "support/server_fixture.h"
#include "support/typed_money_cases.h"
#include "support/screen_host.h"

#include "api/api_service.h"
#include "api/config.h"
#include "core/money.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "screens/market/inbox_accept_sheet.h"
#include "screens/market/inbox_screen.h"
#include "ui/confirm_dialog.h"
#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/kit/notice_box.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/navigator.h"
#include "ui/toast.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QTest>

namespace {

// Builds a document for the rule checks without a server. An amount comes in main units, 120 for
// 120.00, and goes through centsOf; with no amount the field keeps the value a fresh InboxDocument
// has, so a test can tell "no amount" from zero.
InboxDocument document(std::optional<double> amount, std::optional<QString> currency,
                       std::optional<QString> description = std::nullopt, const QString &subject = {}) {
    InboxDocument d;
    d.id = 1;
    if (amount)
        d.amount = centsOf(*amount);
    d.currency = std::move(currency);
    d.description = std::move(description);
    d.subject = subject;
    return d;
}

// The open screen over a blank page.
struct Host : ScreenHost<InboxScreen> {
    // The constructor returns only after waitLoaded, so whatever the screen is to show must be in
    // place beforehand: a scripted reply, or a mail file already dropped.
    explicit Host(QSize size = Gallery::kDesktop)
        : ScreenHost(new InboxScreen(AppSession::api(), AppSession::session()), size) {
        waitLoaded();
    }
    template <typename T = QWidget>
    T *find(const QString &name, QWidget *in = nullptr) const {
        // Names repeat between cards, and inboxAmount is a QLabel on a card but a QLineEdit in the
        // sheet, so the caller narrows the search by parent and by type. Gives null when nothing
        // matches.
        return (in ? in : screen)->findChild<T *>(name);
    }
    QString text(const QString &name, QWidget *in = nullptr) const {
        auto *label = find<QLabel>(name, in);
        // A missing label reads as no text, so a comparison with the expected words fails with a
        // message instead of following a null pointer.
        return label ? label->text() : QString();
    }
    void click(const QString &name, QWidget *in = nullptr) const {
        auto *w = find<QAbstractButton>(name, in);
        // Visibility is asked relative to the navigator, so a button hidden on its own page counts
        // as missing. On failure the macro leaves click before the null pointer could reach
        // mouseClick.
        QVERIFY2(w && w->isVisibleTo(window.navigator()), qPrintable(name));
        QTest::mouseClick(w, Qt::LeftButton);
    }
    // Reads the inbox again as F5 does, and waits for the answer.
    void reload() {
        // The spy has to exist before the key press, or an answer that came at once would go
        // uncounted. The layouts run last because the cards found next are built from the new
        // answer.
        QSignalSpy loaded(screen, &InboxScreen::loaded);
        QTest::keyClick(screen, Qt::Key_F5);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 8000);
        letLayoutsRun();
    }
    // Escape where the focus is, as a user presses it.
    void escape() const {
        // With no focus widget the key goes to the top route, so this works both inside a sheet's
        // field and on the bare screen.
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : top(), Qt::Key_Escape);
    }
};

} // namespace

// The slots run in the order they are declared and share one server, one account and the
// process-wide locale and backend address. A slot that changes one of these puts it back before it
// ends, because recordAndDiscard, the last one, needs English texts, the fixture's address and an
// account that has no inbox address yet.
class InboxTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> m_server;
    // Filled once by initTestCase. Its token and bookId let a test ask the server directly, past
    // the screen.
    ServerFixture::Account m_admin;

    // Puts a raw mail into the fixture's inbound folder, addressed to whatever inbox address the
    // server reports for the account. The address must therefore have been created first. It
    // doesn't wait for the mail to be taken in: callers reload the screen or open a new one
    // afterwards.
    void drop(const QString &name, const QByteArray &subject, const QString &text) {
        const QString address = m_server->call("GET", QStringLiteral("/api/inbox"), {}, m_admin.token, m_admin.bookId)
                                    .json.value("address")
                                    .toString();
        QVERIFY(!address.isEmpty());
        QFile file(m_server->dataDir() + QStringLiteral("/inbound/") + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The empty line after the headers, the doubled \r\n, is what separates them from the
        // body. The file is closed, and so flushed, when QFile goes out of scope.
        file.write("From: Proveedora Andina <facturas@andina.example>\r\nTo: " + address.toUtf8() + "\r\nSubject: " +
                   subject + "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + text.toUtf8() + "\r\n");
    }

    // The card's Discard, then the dialog's.
    static void discard(Host &host, QWidget *card) {
        host.click(QStringLiteral("inboxDiscard"), card);
        // The dialog is awaited because the buttons are looked up under the top route, which is
        // still the screen until the dialog opens.
        QTRY_VERIFY(qobject_cast<ConfirmDialog *>(host.top()));
        // The button is picked by its English caption, so the locale must be "en". With no match
        // nothing is clicked, and the caller's wait for loaded runs out.
        for (QPushButton *b : host.top()->findChildren<QPushButton *>())
            if (b->text() == u"Discard")
                QTest::mouseClick(b, Qt::LeftButton);
    }

private slots:
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        LocaleController::instance().setCode(QStringLiteral("en"));
        // The mail options are set before the fixture is built from them; recordAndDiscard later
        // expects the created address to end in @inbox.test.
        standin::StandInOptions options = ServerFixture::defaultOptions();
        options.mailDomain = QStringLiteral("inbox.test");
        options.mailIntakeMs = 0;
        m_server = std::make_unique<ServerFixture>(options);
        m_admin = m_server->signUp(QStringLiteral("Bodega"), QStringLiteral("PEN"));
        QVERIFY(AppSession::signIn(*m_server, m_admin.email, m_admin.password));
        // The screen's session is set to the same book that the direct server calls name, so both
        // look at the same inbox and the same transactions.
        ApiService::instance().session().setActiveIssueToTrack(m_admin.bookId);
        setDefaultCurrency(QStringLiteral("PEN"));
    }

    // What a card shows of a document and what the sheet reads back.
    void cardAndSheetRules() {
        LocaleController::instance().setCode(QStringLiteral("en"));
        // The amount: the document's own code only when it is not the book's, compared exactly.
        QCOMPARE(InboxScreen::shownAmount(document(120, QStringLiteral("usd")), QStringLiteral("PEN")),
                 QStringLiteral("usd 120.00"));
        QCOMPARE(InboxScreen::shownAmount(document(12, QStringLiteral("USD")), QStringLiteral("pen")),
                 QStringLiteral("USD 12.00"));
        // Letter case doesn't make a currency foreign: PEN in a pen book is printed by money with
        // the book's code, while usd above keeps its own spelling in front of 120.00.
        QCOMPARE(InboxScreen::shownAmount(document(12, QStringLiteral("PEN")), QStringLiteral("pen")),
                 money(12, QStringLiteral("pen")));
        // Without an amount this function falls back to zero in the book's currency. A card whose
        // amount was not read says so in words instead, as recordAndDiscard checks.
        QCOMPARE(InboxScreen::shownAmount(document(std::nullopt, std::nullopt), QStringLiteral("PEN")),
                 money(0, QStringLiteral("PEN")));
        // An empty result means the document is in the book's own currency; otherwise the code
        // comes back as the document spelled it.
        QCOMPARE(InboxAcceptSheet::foreignCurrency(document(120, QStringLiteral("usd")), QStringLiteral("PEN")),
                 QStringLiteral("usd"));
        QVERIFY(InboxAcceptSheet::foreignCurrency(document(120, QStringLiteral("PEN")), QStringLiteral("pen")).isEmpty());
        // The heading: description, subject, or the text for neither.
        QCOMPARE(InboxScreen::headingOf(document(1, {}, QStringLiteral("Ferretería"), QStringLiteral("Fw: factura"))),
                 QStringLiteral("Ferretería"));
        // QString() makes an optional that is present but holds no text. The rule has to skip this
        // too, not only an absent description, to reach the subject.
        QCOMPARE(InboxScreen::headingOf(document(1, {}, QString(), QStringLiteral("Fw: factura"))),
                 QStringLiteral("Fw: factura"));
        QCOMPARE(InboxScreen::headingOf(document(1, {}, QString(), QString())), QStringLiteral("Email with no subject"));
        // The preview: a picture by the name's extension, in any case; anything else the file row.
        QVERIFY(InboxScreen::isPicture(QStringLiteral("Scan.JPG")));
        // Only the part after the last dot counts, so the extra dot in a.b.heic does no harm, and
        // a bare "png" further down has no extension at all.
        QVERIFY(InboxScreen::isPicture(QStringLiteral("a.b.heic")));
        QVERIFY(!InboxScreen::isPicture(QStringLiteral("invoice.pdf")));
        QVERIFY(!InboxScreen::isPicture(QStringLiteral("png")));
        QVERIFY(!InboxScreen::isPicture(std::nullopt));
        // The heading of the waiting list, in both languages.
        QCOMPARE(InboxScreen::waitingHeading(1), QStringLiteral("1 invoice waiting"));
        QCOMPARE(InboxScreen::waitingHeading(2), QStringLiteral("2 invoices waiting"));
        // The locale is shared by the whole process, so it returns to "en" after the two Spanish
        // checks; later slots compare English texts.
        LocaleController::instance().setCode(QStringLiteral("es"));
        QCOMPARE(InboxScreen::waitingHeading(1), QStringLiteral("1 factura esperando"));
        QCOMPARE(InboxScreen::waitingHeading(2), QStringLiteral("2 facturas esperando"));
        LocaleController::instance().setCode(QStringLiteral("en"));
        // The sheet's amount: money above zero, or nothing.
        const QList<std::pair<QString, std::optional<double>>> typed{
            {QStringLiteral("12,50"), 12.5},       {QStringLiteral(" 7 "), 7.0},
            {QStringLiteral("1.234,5"), 1234.5},   {QStringLiteral("0"), std::nullopt},
            {QStringLiteral("-3"), std::nullopt},  {QStringLiteral(""), std::nullopt},
            {QStringLiteral("abc"), std::nullopt}, {QStringLiteral("inf"), std::nullopt}};
        for (const auto &[text, expected] : typed)
            QVERIFY2(InboxAcceptSheet::amountOf(text) == expected, qPrintable(text));
    }

    // The check sheet's amount reads money by the one rule: an amount is
    // what it records, text that is no amount stays with the field's error.
    void acceptAmountField_data() { typedMoneyRows(); }
    // Runs once for each row of typedMoneyRows. A row with cents below zero stands for text that
    // must be refused; otherwise cents is the exact amount expected, so 12.50 would be 1250.
    void acceptAmountField() {
        QFETCH(QString, typed);
        QFETCH(qint64, cents);
        Gallery::Window window;
        window.show(new QWidget);
        // The document carries a subject but no amount, so what is typed below isn't appended to a
        // prefilled number.
        InboxDocument document;
        document.subject = QStringLiteral("Luz");
        // Stays empty until the sheet calls back with a value, which is how the end of the test
        // knows that something was recorded.
        std::optional<InboxAcceptSheet::Confirmed> confirmed;
        InboxAcceptSheet::show(window.navigator()->currentPage(), document, QStringLiteral("PEN"), nullptr,
                               [&confirmed](std::optional<InboxAcceptSheet::Confirmed> c) { confirmed = c; });
        letLayoutsRun();
        auto *sheet = qobject_cast<InboxAcceptSheet *>(window.navigator()->topRoute());
        QVERIFY(sheet);
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("inboxAmount")), typed);
        QTest::mouseClick(sheet->findChild<QAbstractButton *>(QStringLiteral("inboxRecord")), Qt::LeftButton);
        letLayoutsRun();
        // A refused row ends here: the same sheet must still be on top with the error on its
        // field, and there is no confirmed amount to compare.
        if (cents < 0) {
            QCOMPARE(window.navigator()->topRoute(), sheet);
            QCOMPARE(sheet->findChild<TextField *>(QStringLiteral("inboxAmountField"))->error(),
                     AppLocalizations::current().unreadableAmount());
            return;
        }
        QVERIFY(confirmed);
        // Compared as whole hundredths, so no floating-point rounding can hide or cause a
        // difference.
        QCOMPARE(confirmed->amount.hundredths(), cents);
    }

    // The address card: no domain wins over an address; without an address
    // the card offers one; with both it shows the address with its copy button.
    void addressCardStates() {
        ScriptServer script;
        QVERIFY(script.start());
        // The whole process now talks to the scripted server, so this comes before the first Host,
        // and the fixture's address is restored after the loop for recordAndDiscard.
        config::setBackendBaseUrlForTests(script.baseUrl());
        struct State {
            const char *body;
            const char *title;
            const char *button; // the action the card offers, or none
        };
        const QList<State> states{
            {R"({"address":"abc@in.example","domain":""})", "Not available yet", nullptr},
            {R"({"domain":"in.example","documents":[]})", "Get your invoices by email", "inboxCreateAddress"},
            {R"({"address":"abc@in.example","domain":"in.example"})", "Your address for invoices", "inboxCopyAddress"},
        };
        for (const State &s : states) {
            // Scripted before the Host is built, since its constructor already loads the inbox.
            // Each state gets a fresh screen, so nothing carries over from the one before.
            script.on("GET", "/api/inbox", ScriptServer::reply(200, s.body));
            Host host;
            auto *card = host.find<NoticeBox>(QStringLiteral("inboxAddressCard"));
            QVERIFY(card);
            // The title is looked for among all the labels of the card, and must equal one label's
            // whole text.
            QStringList texts;
            for (QLabel *l : card->findChildren<QLabel *>())
                texts << l->text();
            QVERIFY2(texts.contains(QString::fromUtf8(s.title)), qPrintable(texts.join(" | ")));
            for (const char *action : {"inboxCreateAddress", "inboxCopyAddress", "inboxChangeAddress"}) {
                // The table names one button, but the copy state also brings the change button.
                // For the third row this gives create false, copy true, change true. The test of
                // s.button comes first because a state without an action has a null pointer there.
                const bool expected = s.button && (QLatin1String(action) == QLatin1String(s.button) ||
                                                   (QLatin1String(s.button) == QLatin1String("inboxCopyAddress") &&
                                                    QLatin1String(action) == QLatin1String("inboxChangeAddress")));
                // Compares presence with expectation both ways, so a button that appears in the
                // wrong state fails as well as one that is missing.
                QCOMPARE(host.find(QString::fromLatin1(action)) != nullptr, expected);
            }
            if (s.button && QLatin1String(s.button) == QLatin1String("inboxCopyAddress")) {
                host.click(QStringLiteral("inboxCopyAddress"));
                // The clipboard is read straight after the click, while the toast is given time to
                // appear.
                QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("abc@in.example"));
                QTRY_COMPARE(host.window.toastText(), QStringLiteral("Address copied"));
            }
        }
        config::setBackendBaseUrlForTests(m_server->baseUrl());
    }

    // Creating the address, then two forwarded invoices: the sheet keeps an
    // unreadable amount to itself, records a corrected one once, a discard
    // asks first; the page closes with true after a recording.
    void recordAndDiscard() {
        Host host;
        QCOMPARE(host.text(QStringLiteral("inboxNothingWaiting")),
                 QStringLiteral("Create your address to start receiving invoices."));
        // Creating the address makes the screen load again; the spy is set up before the click so
        // that this one load is counted.
        QSignalSpy loaded(host.screen, &InboxScreen::loaded);
        host.click(QStringLiteral("inboxCreateAddress"));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 5000);
        letLayoutsRun();
        // Only the domain is fixed by the test; the part before the @ is the server's choice.
        QVERIFY(host.find<QLineEdit>(QStringLiteral("inboxAddress"))->text().endsWith(QStringLiteral("@inbox.test")));
        QCOMPARE(host.text(QStringLiteral("inboxNothingWaiting")),
                 QStringLiteral("Nothing waiting. Forwarded invoices show up here."));

        // This has to follow the creation of the address, which drop requires. One mail states a
        // total, the other has no amount to read, so both kinds of card appear.
        drop(QStringLiteral("a.eml"), "Luz de diciembre", QStringLiteral("Total a pagar: S/ 45.90\nGracias."));
        drop(QStringLiteral("b.eml"), "Publicidad", QStringLiteral("Hola, mira nuestras ofertas."));
        host.reload();
        QStringList heading;
        for (QLabel *l : host.find(QStringLiteral("inboxWaitingHeading"))->findChildren<QLabel *>())
            heading << l->text();
        QVERIFY2(heading.contains(QStringLiteral("2 invoices waiting")), qPrintable(heading.join(" | ")));
        const QList<InboxDocument> waiting = host.screen->inbox()->pending();
        QCOMPARE(waiting.size(), 2);
        // The order of the two documents isn't relied on: the bill is found by its subject, and of
        // exactly two the other must be the advertisement.
        const InboxDocument bill = waiting.at(1).subject == u"Luz de diciembre" ? waiting.at(1) : waiting.at(0);
        const InboxDocument ad = waiting.at(1).subject == u"Luz de diciembre" ? waiting.at(0) : waiting.at(1);
        QWidget *billCard = host.find(QStringLiteral("inboxDocument_%1").arg(bill.id));
        QWidget *adCard = host.find(QStringLiteral("inboxDocument_%1").arg(ad.id));
        QVERIFY(billCard && adCard);
        // The sign is U+2212, the true minus character, not the keyboard hyphen, so the bill shows
        // as that sign followed by money's text for 45.90.
        QCOMPARE(host.text(QStringLiteral("inboxAmount"), billCard), QString(QChar(0x2212)) + money(45.9, "PEN"));
        QCOMPARE(host.text(QStringLiteral("inboxAmount"), adCard), QStringLiteral("The amount could not be read"));

        // The unreadable amount opens an empty field; text that is no amount keeps the sheet open with its error.
        host.click(QStringLiteral("inboxRecordIt"), adCard);
        QTRY_VERIFY(qobject_cast<InboxAcceptSheet *>(host.top()));
        auto *sheet = qobject_cast<InboxAcceptSheet *>(host.top());
        auto *amount = sheet->findChild<QLineEdit *>(QStringLiteral("inboxAmount"));
        QVERIFY(amount->text().isEmpty());
        // Focus may arrive only after the sheet has opened. It matters further down too, as escape
        // sends its key to the focused widget.
        QTRY_VERIFY(amount->hasFocus());
        QTest::keyClicks(amount, QStringLiteral("1,2,3"));
        host.click(QStringLiteral("inboxRecord"), sheet);
        letLayoutsRun();
        QCOMPARE(host.top(), sheet);
        QCOMPARE(sheet->findChild<TextField *>(QStringLiteral("inboxAmountField"))->error(),
                 AppLocalizations::current().unreadableAmount());
        // What was typed is asked about before Escape drops it.
        host.escape();
        // The answer true gives up the correction and leads back to the screen. Nothing has been
        // recorded, so the advertisement is still waiting and can be discarded later.
        QTRY_COMPARE(leaveQuestionShown(host.window.navigator()), QStringLiteral("Discard your corrections?"));
        answerLeaveQuestion(host.window.navigator(), true);
        QTRY_VERIFY(host.top() == host.screen);

        // The bill, corrected to 12,50 as income; Enter records it.
        host.click(QStringLiteral("inboxRecordIt"), billCard);
        QTRY_VERIFY(qobject_cast<InboxAcceptSheet *>(host.top()));
        // This is a new sheet, so both pointers are taken afresh; those from the first sheet must
        // not be used once it has closed.
        sheet = qobject_cast<InboxAcceptSheet *>(host.top());
        amount = sheet->findChild<QLineEdit *>(QStringLiteral("inboxAmount"));
        QCOMPARE(amount->text(), QStringLiteral("45.90"));
        // The sheet's description is filled from the mail's subject.
        QCOMPARE(sheet->findChild<QLineEdit *>(QStringLiteral("inboxDescription"))->text(),
                 QStringLiteral("Luz de diciembre"));
        host.click(QStringLiteral("incomePill"), sheet);
        // Selecting everything makes the typed 12,50 replace the prefilled 45.90 rather than join
        // it.
        amount->selectAll();
        QTest::keyClicks(amount, QStringLiteral("12,50"));
        // Recording reloads the inbox, so a new spy is started just before Enter and the wait is
        // for exactly one load.
        QSignalSpy reloads(host.screen, &InboxScreen::loaded);
        QTest::keyClick(amount, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(reloads.size(), 1, 8000);
        QVERIFY(Navigator::hasChanged(host.screen));
        QTRY_COMPARE(host.window.toastText(), QStringLiteral("Recorded."));
        // Asked of the server itself rather than the screen: exactly one entry, 12.5 and income,
        // shows that the corrections were saved and that the refused attempt on the other document
        // left nothing behind.
        const auto entries = m_server->call("GET", QStringLiteral("/api/transactions"), {}, m_admin.token, m_admin.bookId)
                                 .json.value("items")
                                 .toArray();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().toObject().value("amount").toDouble(), 12.5);
        QCOMPARE(entries.first().toObject().value("type").toString(), QStringLiteral("income"));
        letLayoutsRun();
        // A document that has been dealt with stays on the screen under a new name, inboxSettled_
        // with its id, and its mark tells recorded from discarded.
        QVERIFY(host.find(QStringLiteral("inboxSettled_%1").arg(bill.id)));
        QCOMPARE(host.find<IconView>(QStringLiteral("inboxSettledMark"),
                                     host.find(QStringLiteral("inboxSettled_%1").arg(bill.id)))
                     ->name(),
                 QStringLiteral("check_circle"));

        // Discarding asks first; only "Discard" discards.
        adCard = host.find(QStringLiteral("inboxDocument_%1").arg(ad.id));
        host.click(QStringLiteral("inboxDiscard"), adCard);
        QTRY_VERIFY(qobject_cast<ConfirmDialog *>(host.top()));
        // Started with the dialog already open, and used for both halves: Escape must leave it at
        // 0, and the confirmed discard then brings it to 1.
        QSignalSpy afterDiscard(host.screen, &InboxScreen::loaded);
        host.escape();
        letLayoutsRun();
        QCOMPARE(afterDiscard.size(), 0);
        discard(host, adCard);
        QTRY_COMPARE_WITH_TIMEOUT(afterDiscard.size(), 1, 8000);
        letLayoutsRun();
        QCOMPARE(host.find<IconView>(QStringLiteral("inboxSettledMark"),
                                     host.find(QStringLiteral("inboxSettled_%1").arg(ad.id)))
                     ->name(),
                 QStringLiteral("do_not_disturb_on"));
        // Settled documents are still drawn but no longer count as pending.
        QVERIFY(host.screen->inbox()->pending().isEmpty());

        // Escape leaves with true: an invoice was recorded.
        host.escape();
        // closedWith has no value until the page closes, so its presence is awaited before the
        // value is read.
        QTRY_VERIFY(host.closedWith.has_value());
        QCOMPARE(host.closedWith->toBool(), true);

        // A visit with discards only closes with false.
        drop(QStringLiteral("c.eml"), "Otra oferta", QStringLiteral("Ofertas."));
        Host second;
        QCOMPARE(second.screen->inbox()->pending().size(), 1);
        QSignalSpy secondLoads(second.screen, &InboxScreen::loaded);
        discard(second, second.find(QStringLiteral("inboxDocument_%1").arg(second.screen->inbox()->pending().first().id)));
        QTRY_COMPARE_WITH_TIMEOUT(secondLoads.size(), 1, 8000);
        QVERIFY(second.screen->inbox()->pending().isEmpty());
        second.escape();
        QTRY_VERIFY(second.closedWith.has_value());
        // The false depends on this being a separate screen: the recording made in the first visit
        // must not carry over.
        QCOMPARE(second.closedWith->toBool(), false);
    }
};

// Supplies main with the application object the widgets need and runs the slots. The moc include
// after it is required because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(InboxTest)
#include "tst_inbox.moc"
