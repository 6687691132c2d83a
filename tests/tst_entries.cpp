// Recording entries against the stand-in server: the new-entry screen online
// and offline (through the outbox), the amount rule, receipt reading with its
// confirmation, the category picker and the assistant draft sheet.
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/leave_question.h"
#include "support/money_literal.h"
#include "support/receipt_files.h"
#include "support/server_fixture.h"
#include "support/typed_money_cases.h"

#include "api/api_service.h"
#include "api/config.h"
#include "api/ledger_api.h"
#include "api/session.h"
#include "core/clock.h"
#include "core/iso_time.h"
#include "core/local_zone.h"
#include "core/money.h"
#include "core/preferences.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "platform/camera_feed.h"
#include "platform/image_picker.h"
#include "screens/ledger/add_chooser.h"
#include "screens/ledger/add_transaction_screen.h"
#include "screens/ledger/categories_screen.h"
#include "screens/ledger/category_picker_sheet.h"
#include "screens/ledger/download_report_sheet.h"
#include "screens/routes/home_routes.h"
#include "shell/ai_draft_sheet.h"
#include "shell/entry_recorder.h"
#include "shell/outbox.h"
#include "shell/reconnect_watch.h"
#include "support/fault_proxy.h"
#include "support/screen_host.h"
#include "support/script_server.h"
#include "ui/app_frame.h"
#include "ui/camera_capture_screen.h"
#include "ui/camera_view.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/field_button.h"
#include "ui/kit/icon_button.h"
#include "ui/navigator.h"
#include "ui/toast.h"

#include <httplib.h>

#include <QApplication>
#include <QBuffer>
#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <atomic>
#include <ctime>
#include <optional>

namespace {

// Reads the open book's entries through the app's own ledger API, so the answer depends on the
// session and on the backend address set at that moment. A failed read comes back as an empty
// list, the same as an empty book. Tests take first() as the entry just saved, which relies on the
// newest date standing on top.
QList<Transaction> entries() {
    auto r = AppSession::await<QList<Transaction>>([](QObject *ctx, Callback<QList<Transaction>> cb) {
        return ApiService::instance().ledger().listTransactions(std::nullopt, ctx, std::move(cb));
    });
    return r && r->ok() ? r->value() : QList<Transaction>();
}

// The book's entries as the server holds them, read past the app and any relay.
QJsonArray serverEntries(ServerFixture &server, const ServerFixture::Account &account) {
    // Token and book id are passed by hand, so neither the app's session nor its backend address
    // matters here. An answer without "items" becomes an empty array.
    return server.call("GET", QStringLiteral("/api/transactions"), {}, account.token, account.bookId)
        .json.value(QStringLiteral("items"))
        .toArray();
}

// Matches the description exactly, and the tests use the size of the result to tell an entry
// recorded once from one lost or recorded twice. A description used by two tests would spoil that
// count.
QList<QJsonObject> serverEntriesNamed(ServerFixture &server, const ServerFixture::Account &account,
                                      const QString &description) {
    QList<QJsonObject> out;
    for (const QJsonValue &v : serverEntries(server, account))
        if (v.toObject().value(QStringLiteral("description")).toString() == description)
            out << v.toObject();
    return out;
}

// Hands the path back so the call can sit inside an assignment. The path is returned even if the
// file could not be opened. QFile closes on leaving the function, so the bytes are flushed before
// a screen reads the file.
QString writePdf(const QString &path, const QStringList &lines) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(pdfOf(lines));
    return path;
}

// A window with a blank page under the screen, so the screen can close with a result.
struct Host : ScreenHost<AddTransactionScreen> {
    // Passing a recorder lets a test route the save through an outbox it owns and can inspect. The
    // layout pass at the end means that sizes, visibility and click positions are settled before
    // the test touches the screen.
    explicit Host(const AddTransactionArgs &args, EntryRecorder *recorder = nullptr)
        : ScreenHost(new AddTransactionScreen(AppSession::api(), AppSession::session(), args, recorder)) {
        letLayoutsRun();
    }
    // Whether the screen closed with a saved entry, once it has closed.
    std::optional<bool> result() const {
        // Three outcomes are told apart: nullopt while the screen is still open, false when it
        // closed without a value or with a false one, and true when it closed with true. So
        // !host.result() in a test means "still open", not "closed unsaved", and *host.result()
        // may be read after has_value() holds.
        if (!closedWith)
            return std::nullopt;
        return closedWith->isValid() && closedWith->toBool();
    }
    void typeAmount(const QString &text) {
        // Clears first, so text already in the field does not end up in front of the typed amount.
        // Key clicks pass through the field's own key handling, as a user's typing does, which
        // setText would skip.
        auto *amount = screen->findChild<QLineEdit *>(QStringLiteral("amountInput"));
        amount->clear();
        QTest::keyClicks(amount, text);
    }
    void clickSave() {
        QTest::mouseClick(screen->findChild<Button *>(QStringLiteral("saveButton")), Qt::LeftButton);
    }
};

} // namespace

namespace reporting {

using Sheet = DownloadReportSheet;

// The report sheet opened the way the home screen opens it, over a blank
// page, with the date-range picker, the save dialog and the system opener
// replaced by scripted answers.
struct ReportHost {
    Gallery::Window window;
    QWidget *base = new QWidget;
    // A QPointer, because the sheet may be destroyed once it closes: the pointer then turns null
    // instead of dangling. Tests read the sheet's state while it is open and look at closed
    // afterwards.
    QPointer<Sheet> sheet;
    bool closed = false;
    std::optional<Sheet::DaySpan> rangeAnswer; // what the range picker gives; none = dismissed
    int rangeCalls = 0;
    QString saveAnswer;                         // the path the user picks; empty = cancelled
    QString suggested;
    int chooserCalls = 0;
    QList<QUrl> opened;

    // The order matters: the hooks are filled in before the opener is built from them, the opener
    // is registered before the route is opened, and the sheet is looked up after layouts have run.
    // If the top route is something else, the cast leaves sheet null, which callers can check
    // before clicking.
    explicit ReportHost(const QVariant &arg = {}) {
        window.show(base);
        Sheet::Hooks hooks;
        // Answers at once, inside the call, so the sheet has its range before the click that asked
        // for it returns. rangeAnswer is read when the picker is asked for, which lets a test set
        // it after building the host.
        hooks.pickRange = [this](QWidget *, const Sheet::DaySpan &, const QDate &, const QDate &,
                                 std::function<void(std::optional<Sheet::DaySpan>)> done) {
            ++rangeCalls;
            done(rangeAnswer);
        };
        // Keeps the path the sheet proposes and answers with the test's own. The counter lets a
        // test prove that the save dialog was not reached when the fetch failed.
        hooks.choosePath = [this](QWidget *, const QString &path) {
            ++chooserCalls;
            suggested = path;
            return saveAnswer;
        };
        // Records the address instead of starting a viewer, and leaves the failure callback
        // unused, so opening counts as having worked.
        hooks.openFile = [this](const QUrl &url, QObject *, std::function<void()>) { opened << url; };
        HomeRoutes::set(HomeRoutes::Target::Report, Sheet::homeOpener(AppSession::api(), AppSession::session(), hooks));
        // The result callback sets closed whatever value the sheet returns, so closed says that
        // the sheet has gone, not that a report was saved.
        HomeRoutes::open(HomeRoutes::Target::Report, base, arg, base, [this](const QVariant &) { closed = true; });
        letLayoutsRun();
        sheet = qobject_cast<Sheet *>(window.navigator()->topRoute());
    }
    // The hooks point into this host: no later test may reach them.
    ~ReportHost() { HomeRoutes::set(HomeRoutes::Target::Report, {}); }
    // Call it while the sheet is open. QVERIFY2 inside a helper leaves the helper alone: a missing
    // button marks the test as failed, but the calling test runs on to its next line.
    void click(const char *name) {
        auto *button = sheet->findChild<QAbstractButton *>(QString::fromLatin1(name));
        QVERIFY2(button, name);
        QTest::mouseClick(button, Qt::LeftButton);
        letLayoutsRun();
    }
    // Collects the messages of toasts placed at the bottom and skips toasts shown elsewhere. The
    // search goes through everything under the navigator, so messages still standing from an
    // earlier step are included.
    QStringList snacks() const {
        QStringList out;
        for (Toast *toast : window.navigator()->findChildren<Toast *>())
            if (toast->placement() == Toast::Placement::Bottom)
                out << toast->message();
        return out;
    }
};

// Needs the pdftotext program on the path; the final "-" sends the text to standard output. If the
// program cannot start or runs past 20 seconds, the text is empty or partial, which shows up in
// the caller as expected phrases not found.
QString pdfText(const QString &path) {
    QProcess run;
    run.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    run.waitForFinished(20000);
    return QString::fromUtf8(run.readAllStandardOutput());
}

// Sets the process's local zone, and the open book's with it, for as long as it lives.
struct ZoneScope {
    // These three initialisers run before the constructor's body, so they hold the state from
    // before the change. The separate flag is needed because qgetenv gives an empty value both for
    // a variable that is unset and for one set to nothing.
    QByteArray previous = qgetenv("TZ");
    bool had = qEnvironmentVariableIsSet("TZ");
    std::optional<QTimeZone> previousBook = LocalZone::bookZone();
    explicit ZoneScope(const QByteArray &zone) {
        // The C library rereads TZ on tzset(), so changing the variable alone may leave the old
        // zone in force. The book's zone is a separate setting and has to be moved along with it,
        // or the process and the book would disagree about the day.
        qputenv("TZ", zone);
        tzset();
        LocalZone::setBookZone(QString::fromLatin1(zone));
    }
    // Puts back both settings, and calls tzset() after the variable is restored, for the same
    // reason as in the constructor. An unset variable is unset again rather than left empty.
    ~ZoneScope() {
        if (had)
            qputenv("TZ", previous);
        else
            qunsetenv("TZ");
        tzset();
        LocalZone::setBookZone(previousBook ? QString::fromLatin1(previousBook->id()) : QString());
    }
};

} // namespace reporting

// The tests share one server, one signed-in account and the app's singletons, and Qt Test runs
// them in the order declared. That is why counts are compared with a "before" value instead of a
// fixed number, and why a test that changes the backend address, clock, language, camera or active
// book puts it back before the next one.
class EntriesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> m_server;
    // Holds the token and book id for calls made straight to the server, outside the app's
    // session.
    ServerFixture::Account m_account;

private slots:
    // Qt Test runs this once before the tests, and a failed check here skips them. isolate() comes
    // before the theme and the sign-in, so that what follows already works on the isolated state.
    // The tests below count on the session opened here.
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        m_server = std::make_unique<ServerFixture>();
        m_account = m_server->signUp();
        QVERIFY(AppSession::signIn(*m_server, m_account.email, m_account.password));
    }

    // A picture attached takes room of its own: the description field keeps its
    // full height, so its placeholder is never clipped, at every window size.
    void pictureLeavesDescriptionWhole() {
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("receipt.png"));
        // Taller than it is wide, like a photographed receipt, so the preview presses on the
        // form's height, which is where the description field could be squeezed.
        QImage tall(800, 1200, QImage::Format_RGB32);
        tall.fill(Qt::white);
        QVERIFY(tall.save(png));
        // Runs from a wide desktop window to a narrow, phone-like one. A new host is built for
        // each size, so no layout is carried over from the one before.
        for (QSize size : {QSize(1400, 900), QSize(1024, 700), QSize(420, 800)}) {
            AddTransactionArgs args;
            args.attachmentPath = png;
            Host host(args);
            // The frame is resized after it is shown, and layouts must run before heights are
            // read; otherwise the check would measure the sizes of the first layout.
            host.window.frame()->resize(size);
            letLayoutsRun();
            QVERIFY(host.screen->findChild<QWidget *>(QStringLiteral("photoPreview"))->isVisible());
            auto *description = host.screen->findChild<QLineEdit *>(QStringLiteral("descriptionInput"));
            // Without a placeholder there would be nothing to clip and the height check would
            // prove little, so its presence is checked first.
            QVERIFY(!description->placeholderText().isEmpty());
            QVERIFY(description->height() >= description->sizeHint().height());
        }
    }

    // The amount field reads money by the one rule: a grouped amount is
    // saved whole, text that is no amount stays on the screen with its error.
    void amountField_data() { typedMoneyRows(); }
    // Runs once per row of typedMoneyRows(). A negative cents value marks text that must be
    // refused; other rows give the amount in hundredths. Refused rows also check that the entry
    // count did not move, so an error shown beside an entry saved anyway would fail.
    void amountField() {
        QFETCH(QString, typed);
        QFETCH(qint64, cents);
        const int before = entries().size();
        Host host(AddTransactionArgs{});
        host.typeAmount(typed);
        host.clickSave();
        if (cents < 0) {
            letLayoutsRun();
            auto *error = host.screen->findChild<QLabel *>(QStringLiteral("amountError"));
            QVERIFY(error->isVisible());
            QCOMPARE(error->text(), AppLocalizations::current().unreadableAmount());
            QVERIFY(!host.result());
            QCOMPARE(entries().size(), before);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(host.result().has_value(), 10000);
        // Compared as whole hundredths, so no floating-point rounding can hide a wrong cent: 12.50
        // has to come back as exactly 1250.
        QCOMPARE(entries().first().amount.hundredths(), cents);
    }

    // A typed expense reaches the server with its comma amount and trimmed description, and the screen closes with true.
    void savesOnline() {
        const int before = entries().size();
        Host host(AddTransactionArgs{});
        // The comma is read as a decimal mark: "12,5" must arrive as 12.50, not as 125. The
        // description is typed with two spaces before and one after, and must arrive as plain
        // "Taxi".
        host.typeAmount(QStringLiteral("12,5"));
        QTest::keyClicks(host.screen->findChild<QLineEdit *>(QStringLiteral("descriptionInput")), QStringLiteral("  Taxi "));
        host.clickSave();
        QTRY_VERIFY_WITH_TIMEOUT(host.result().has_value(), 10000);
        // has_value() above says that the screen closed; this says that it closed with true. The
        // two are checked apart because a screen that was merely dismissed also has a result.
        QVERIFY(*host.result());
        const QList<Transaction> after = entries();
        QCOMPARE(after.size(), before + 1);
        QCOMPARE(after.first().amount, 12.5_money);
        QCOMPARE(after.first().description.value_or(QString()), QStringLiteral("Taxi"));
    }

    // A zero amount asks for one and saves nothing.
    void badAmountStaysOpen() {
        Host host(AddTransactionArgs{});
        // "0,00" is a readable number, so it takes a different path from unreadable text: the
        // message asks for an amount instead of saying that the typed one cannot be read.
        host.typeAmount(QStringLiteral("0,00"));
        host.clickSave();
        letLayoutsRun();
        QVERIFY(!host.result());
        auto *error = host.screen->findChild<QLabel *>(QStringLiteral("amountError"));
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), tr2("Ingresa un monto", "Enter an amount"));
    }

    // With the backend unreachable the entry goes into the outbox; a later flush records it once, a second flush adds nothing.
    void offlineSaveIsFlushedOnce() {
        const int before = entries().size();
        // The folder is declared first and so destroyed last, after the recorder, outbox and
        // preferences that work inside it. Each offline test builds its own set, so entries queued
        // by one test cannot be flushed by another.
        QTemporaryDir folder;
        Preferences prefs(folder.filePath(QStringLiteral("prefs")));
        Outbox outbox(ApiService::instance(), prefs, folder.filePath(QStringLiteral("outbox")));
        EntryRecorder recorder(ApiService::instance(), outbox);
        // Points the app at a local port where no server is expected to listen, so the connection
        // is refused quickly instead of hanging until a timeout.
        config::setBackendBaseUrlForTests(QStringLiteral("http://127.0.0.1:1"));
        {
            AddTransactionArgs args;
            args.type = TxnType::Income;
            Host host(args, &recorder);
            host.typeAmount(QStringLiteral("40"));
            host.clickSave();
            QTRY_VERIFY_WITH_TIMEOUT(host.result().has_value(), 15000);
            // The screen closes with true although nothing has reached the server yet: for the
            // user, an entry held in the outbox counts as saved.
            QVERIFY(*host.result());
        }
        QCOMPARE(outbox.queue().size(), 1);
        QCOMPARE(outbox.queue().first().type, TxnType::Income);
        // The address must be back on the real server before the flush, or the flush would fail
        // just as the save did.
        config::setBackendBaseUrlForTests(m_server->baseUrl());
        bool done = false;
        // Flushing is asynchronous and reports through the callback, which captures done by
        // reference; the test waits for it before going on.
        outbox.flush([&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
        QCOMPARE(outbox.queue().size(), 0);
        // The flag is lowered again so that the wait below sees the second flush and not the
        // first. The queue is empty by now, and flush must still call back.
        done = false;
        outbox.flush([&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
        const QList<Transaction> after = entries();
        // One more than before after two flushes: a lost entry would give before, and an entry
        // sent twice would give before + 2.
        QCOMPARE(after.size(), before + 1);
        QCOMPARE(after.first().amount, 40.0_money);
    }

    // A relay between the app and the server drops the answers after the
    // server committed (the app's own resend of the request too): the screen
    // queues the entry under the id it sent, and after the outbox flush the
    // server holds exactly one entry, under that id.
    void lostAnswerRecordsOnce() {
        QTemporaryDir folder;
        Preferences prefs(folder.filePath(QStringLiteral("prefs")));
        Outbox outbox(ApiService::instance(), prefs, folder.filePath(QStringLiteral("outbox")));
        EntryRecorder recorder(ApiService::instance(), outbox);
        // The relay stands in front of the real server, so the server handles each request and the
        // fault touches the answer on its way back. That is the awkward case: the app sees a
        // failure, while the server already holds the entry.
        FaultProxy relay(m_server->port());
        QVERIFY(relay.start());
        // Atomic, so the test may flip it while the relay's policy reads it from another thread.
        std::atomic<bool> dropping = true;
        // Drops answers to POSTs under the transactions path while the flag is up. Other requests,
        // such as the screen's reading of categories, pass through, so the form itself works
        // normally.
        relay.setPolicy([&dropping](const FaultProxy::Request &r) {
            return dropping && r.method == "POST" && r.path.startsWith("/api/transactions")
                       ? FaultProxy::Fault::DropAnswer
                       : FaultProxy::Fault::None;
        });
        config::setBackendBaseUrlForTests(relay.baseUrl());
        {
            Host host(AddTransactionArgs{}, &recorder);
            host.typeAmount(QStringLiteral("33,30"));
            QTest::keyClicks(host.screen->findChild<QLineEdit *>(QStringLiteral("descriptionInput")),
                             QStringLiteral("Lost answer"));
            host.clickSave();
            QTRY_VERIFY_WITH_TIMEOUT(host.result().has_value(), 15000);
            QVERIFY(*host.result());
        }
        // At least one rather than exactly one, because the app may resend the request by itself
        // before giving up, and each of those answers is dropped too.
        QVERIFY(relay.applied()[FaultProxy::Fault::DropAnswer] >= 1);
        QCOMPARE(outbox.queue().size(), 1);
        // Read before the flush, since the flush takes the item out of the queue. It is compared
        // at the end with the id the server stored.
        const QString id = outbox.queue().first().clientUuid;
        // The server did record it: the fault came after the commit.
        QCOMPARE(serverEntriesNamed(*m_server, m_account, QStringLiteral("Lost answer")).size(), 1);

        // From here answers get through. The address still points at the relay, so the flush
        // resends along the same route, and the server sees an id it already knows.
        dropping = false;
        bool done = false;
        outbox.flush([&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
        config::setBackendBaseUrlForTests(m_server->baseUrl());
        QVERIFY(outbox.queue().isEmpty());
        const QList<QJsonObject> recorded = serverEntriesNamed(*m_server, m_account, QStringLiteral("Lost answer"));
        // Still one after the resend: the server recognised the id and did not add a second entry.
        // The next checks show that the stored entry carries the queued id and that "33,30" was
        // read as 33.3.
        QCOMPARE(recorded.size(), 1);
        QCOMPARE(recorded.first().value(QStringLiteral("clientUuid")).toString(), id);
        QCOMPARE(recorded.first().value(QStringLiteral("amount")).toDouble(), 33.3);
    }

    // A save the server accepted (2xx) but whose answer cannot be read may
    // well be recorded: it is queued under its id, never reported as failed
    // (the user would save it again), and the flush's resend clears it.
    void unreadableAnswerIsQueuedNotFailed() {
        QTemporaryDir folder;
        Preferences prefs(folder.filePath(QStringLiteral("prefs")));
        Outbox outbox(ApiService::instance(), prefs, folder.filePath(QStringLiteral("outbox")));
        EntryRecorder recorder(ApiService::instance(), outbox);
        ScriptServer script;
        QVERIFY(script.start());
        // Counts the POSTs, so the handler can give its first answer and its later ones
        // differently. It is atomic because the handler may run on a thread of the script server.
        std::atomic<int> posts = 0;
        // The first POST is answered with success but with an id that is text where the second
        // answer has a number, so the app cannot read the entry back. From the second POST on, the
        // body is a complete entry and the flush can finish.
        script.on("POST", "/api/transactions", [&posts](const httplib::Request &, httplib::Response &res) {
            const char *body = posts++ == 0
                                   ? R"({"id":"five"})"
                                   : R"({"id":5,"type":"expense","amount":21,"occurredAt":"2024-03-05T23:30:00.000Z"})";
            res.status = 201;
            res.set_content(body, "application/json");
        });
        config::setBackendBaseUrlForTests(script.baseUrl());
        QTemporaryDir pictures;
        // A picture makes the request carry a photo part. What it shows does not matter; the file
        // is written once, so both sends should carry the same bytes.
        const QString picture = pictures.filePath(QStringLiteral("receipt.png"));
        QImage(4, 4, QImage::Format_RGB32).save(picture);
        NewEntry entry;
        entry.amount = 21_money;
        entry.description = QStringLiteral("   "); // blank: none, whichever way it is sent
        entry.occurredAt = QDateTime::currentDateTime();
        entry.attachmentPath = picture;
        // Stays empty until the recorder calls back, so the wait below can tell "no answer yet"
        // from an outcome of some kind.
        std::optional<RecordOutcome> outcome;
        QObject context;
        recorder.record(entry, &context, [&](const RecordOutcome &o) { outcome = o; });
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 15000);
        // Queued, not a failure: a success status with an unreadable body leaves open whether the
        // entry was stored, and a resend under the same id settles that without a duplicate.
        QCOMPARE(outcome->kind, RecordOutcome::Kind::Queued);
        QCOMPARE(outbox.queue().size(), 1);
        // The id reported to the caller and the id in the queue must be the same, because the
        // resend is recognised by it.
        QCOMPARE(outbox.queue().first().clientUuid, outcome->clientUuid);

        bool done = false;
        outbox.flush([&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
        config::setBackendBaseUrlForTests(m_server->baseUrl());
        QVERIFY(outbox.queue().isEmpty());
        // Both sends carried the one id made at Save, and the same request
        // under it part for part: the server takes another one as the id
        // reused for another entry.
        QCOMPARE(script.count(), 2);
        // The id may show up in the raw body or as a separate form part, depending on how the
        // request was captured, so either place is accepted. && binds tighter than ||, so the part
        // is looked at after its presence is known.
        for (const ScriptServer::Seen &seen : script.seen())
            QVERIFY(seen.body.contains(outcome->clientUuid.toUtf8())
                    || seen.parts.count("clientUuid") && seen.parts.find("clientUuid")->second.content == outcome->clientUuid.toUtf8());
        // Turns a request into a list of name=content strings. The content is base64 coded, so the
        // binary photo can be compared, and printed on a mismatch, like the text parts. Parts
        // follow the container's own order.
        const auto partsOf = [](const ScriptServer::Seen &seen) {
            QStringList out;
            for (const auto &[name, part] : seen.parts)
                out << QString::fromStdString(name) + u'=' + QString::fromLatin1(part.content.toBase64());
            return out;
        };
        // Makes sure there is a photo to compare; otherwise two requests that both lost the
        // picture would pass as equal below.
        QVERIFY(script.seen().first().parts.count("photo") == 1);
        // Compares the resend with the first send part by part. It covers the blank description
        // too: whichever way the first request expressed it, the second must do the same.
        QCOMPARE(partsOf(script.seen().last()), partsOf(script.seen().first()));
    }

    // An expense spread over days and queued offline keeps its days: the flush sends them.
    void queuedSpreadKeepsItsDays() {
        // Counted straight from the server, because the app's address is about to point nowhere
        // and the clean-up at the end also goes around the app.
        const int before = serverEntries(*m_server, m_account).size();
        QTemporaryDir folder;
        Preferences prefs(folder.filePath(QStringLiteral("prefs")));
        Outbox outbox(ApiService::instance(), prefs, folder.filePath(QStringLiteral("outbox")));
        EntryRecorder recorder(ApiService::instance(), outbox);
        config::setBackendBaseUrlForTests(QStringLiteral("http://127.0.0.1:1"));
        {
            Host host(AddTransactionArgs{}, &recorder);
            host.typeAmount(QStringLiteral("90"));
            QTest::keyClicks(host.screen->findChild<QLineEdit *>(QStringLiteral("descriptionInput")),
                             QStringLiteral("Queued spread"));
            QTest::mouseClick(host.screen->findChild<QWidget *>(QStringLiteral("spreadSwitch")), Qt::LeftButton, {},
                              QPoint(8, 8));
            // Switching the spread on fills this field with a default of 30, so it is cleared
            // first; typing 3 after the old text could give 303 days.
            auto *days = host.screen->findChild<QLineEdit *>(QStringLiteral("spreadDaysInput"));
            days->clear();
            QTest::keyClicks(days, QStringLiteral("3"));
            host.clickSave();
            QTRY_VERIFY_WITH_TIMEOUT(host.result().has_value(), 15000);
        }
        // One queued item that carries its number of days, not three items: the split is left to
        // the server.
        QCOMPARE(outbox.queue().size(), 1);
        QCOMPARE(outbox.queue().first().spreadDays, std::optional<int>(3));
        config::setBackendBaseUrlForTests(m_server->baseUrl());
        bool done = false;
        outbox.flush([&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
        QVERIFY(outbox.queue().isEmpty());
        // The single queued item became three entries on the server, named "Queued spread (1/3)"
        // to "(3/3)". Had the flush dropped the days, the count would have grown by 1.
        QCOMPARE(serverEntries(*m_server, m_account).size(), before + 3);
        // Its days run into the future: they would stand above the entries later tests look for.
        for (int day = 1; day <= 3; ++day)
            for (const QJsonObject &e :
                 serverEntriesNamed(*m_server, m_account, QStringLiteral("Queued spread (%1/3)").arg(day)))
                m_server->call("DELETE", QStringLiteral("/api/transactions/%1").arg(e.value(QStringLiteral("id")).toInteger()),
                               {}, m_account.token, m_account.bookId);
        // Proves that the clean-up worked. An entry left in the future would be first() in later
        // tests and be taken for the one they had just saved.
        QCOMPARE(serverEntries(*m_server, m_account).size(), before);
    }

    // With the server down the entry is queued; once the server is back, the
    // watch's next try clears the offline flag and the outbox empties itself,
    // with nobody reloading anything.
    void outboxFlushesByItselfAfterRestart() {
        QTemporaryDir folder;
        Preferences prefs(folder.filePath(QStringLiteral("prefs")));
        Outbox outbox(ApiService::instance(), prefs, folder.filePath(QStringLiteral("outbox")));
        outbox.load();
        EntryRecorder recorder(ApiService::instance(), outbox);
        // The waits are a few dozen to a few hundred milliseconds, so several tries fit into the
        // five seconds allowed below.
        ReconnectWatch watch(ApiService::instance(), {std::chrono::milliseconds(40), std::chrono::milliseconds(160)});
        // Attached before the server stops, so no probe made during the outage goes uncounted.
        QSignalSpy probes(&watch, &ReconnectWatch::probed);
        m_server->stop();
        NewEntry entry;
        entry.amount = 12_money;
        entry.description = QStringLiteral("Back by itself");
        entry.occurredAt = QDateTime::currentDateTime();
        std::optional<RecordOutcome> outcome;
        QObject context;
        recorder.record(entry, &context, [&](const RecordOutcome &o) { outcome = o; });
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 15000);
        QCOMPARE(outcome->kind, RecordOutcome::Kind::Queued);
        // The failed save is what raises the offline flag; the watch's probes go on from there.
        QVERIFY(ApiService::instance().offline());
        QTRY_VERIFY_WITH_TIMEOUT(probes.size() >= 3, 5000); // it keeps trying while the server is down
        QVERIFY(watch.attempts() >= 2);
        // restart() gives the port, zero meaning failure. The address is set again afterwards,
        // because the server may come back on a different port.
        const quint16 port = m_server->restart();
        QVERIFY(port);
        config::setBackendBaseUrlForTests(m_server->baseUrl());
        // The test calls neither flush nor reload: the queue has to empty through the watch
        // noticing the server and the outbox reacting to that. The checks below add that the flag
        // is down and that the entry was recorded exactly once.
        QTRY_VERIFY_WITH_TIMEOUT(outbox.queue().isEmpty(), 10000);
        QVERIFY(!ApiService::instance().offline());
        QCOMPARE(serverEntriesNamed(*m_server, m_account, QStringLiteral("Back by itself")).size(), 1);
    }

    // A category name given by the opener picks the category once loaded, ignoring case and spaces; an id wins.
    void categoryChosenByName() {
        // The category is created on the server before the form opens, so that the form can find
        // it in the list it loads.
        auto made = AppSession::await<Category>([](QObject *ctx, Callback<Category> cb) {
            return ApiService::instance().ledger().createCategory(QStringLiteral("Fast food"), ctx, std::move(cb));
        });
        QVERIFY(made && made->ok());
        {
            AddTransactionArgs args;
            args.categoryName = QStringLiteral("  FAST FOOD ");
            Host host(args);
            // The name can be matched once the list has arrived, so the test waits for the list
            // before reading the choice.
            QTRY_VERIFY(!host.screen->categories().isEmpty());
            // -1 stands in for "nothing chosen", so an unset choice fails the comparison instead
            // of being read as an id.
            QCOMPARE(host.screen->categoryId().value_or(-1), made->value().id);
        }
        {
            AddTransactionArgs args;
            args.categoryName = QStringLiteral("fast food");
            // An id unlike the one just created, given together with a name that does match. The
            // form must keep the id as given and not let the matching name replace it when the
            // list loads.
            args.categoryId = 987654;
            Host host(args);
            QTRY_VERIFY(!host.screen->categories().isEmpty());
            QCOMPARE(host.screen->categoryId().value_or(-1), 987654);
        }
    }

    // In a book with no categories the tile offering to create one opens the
    // categories screen, as "Manage" does; back from it, the list is read again.
    void emptyCategoryTileOpensCategories() {
        ApiService &api = ApiService::instance();
        // Remembered before the active book changes, so the guard below can return to it.
        const qint64 home = api.session().activeIssueToTrackId().value_or(0);
        const qint64 empty = m_server->createBook(m_account.token, QStringLiteral("Sin categorías"));
        QVERIFY(empty > 0);
        // The new book was made directly on the server, so the session's list of books is
        // refreshed before that book is made active.
        auto books = AppSession::await<void>(
            [&api](QObject *ctx, Callback<void> cb) { return api.refreshIssuesToTrack(ctx, std::move(cb)); });
        QVERIFY(books && books->ok());
        api.session().setActiveIssueToTrack(empty);
        // The later tests write in the first book, whatever happens here.
        const auto back = qScopeGuard([&api, home] { api.session().setActiveIssueToTrack(home); });
        {
            Host host(AddTransactionArgs{});
            auto *tile = host.screen->findChild<FieldButton *>(QStringLiteral("categoryTile"));
            // Waits for this wording because the tile can tell that the book is empty once the
            // categories have been read, which happens after the screen opens.
            QTRY_COMPARE(tile->placeholder(), QStringLiteral("Aún no hay categorías — haz clic para crear una"));
            QTest::mouseClick(tile, Qt::LeftButton);
            QTRY_VERIFY(qobject_cast<CategoriesScreen *>(host.window.navigator()->topRoute()));
            // Created through the API and not on the categories screen, so the form below has no
            // direct word of it. It can learn of the new category by reading the list again when
            // the screen above it is popped.
            auto made = AppSession::await<Category>([](QObject *ctx, Callback<Category> cb) {
                return ApiService::instance().ledger().createCategory(QStringLiteral("Viajes"), ctx, std::move(cb));
            });
            QVERIFY(made && made->ok());
            host.window.navigator()->pop();
            QTRY_COMPARE(host.screen->categories().size(), 1);
            // With one category to choose from, the tile stops offering to create one and says
            // that none is chosen: the new category is not picked by itself. The check below adds
            // that the entry form stayed open through the round trip.
            QTRY_COMPARE(tile->placeholder(), QStringLiteral("Sin categoría"));
            QVERIFY(!host.result());
        }
    }

    // The picker opens on its search and filters by the trimmed query as it is typed, "No category" kept on top;
    // Enter takes the one category left (not one of two), and a click takes the row clicked.
    void categoryPicker() {
        // "food" occurs in "Fast food" and "Seafood" but not in "Fuel", so the trimmed, case-blind
        // query "  FOOD " keeps two of the three.
        const QList<Category> list{{1, QStringLiteral("Fast food")}, {2, QStringLiteral("Seafood")}, {3, QStringLiteral("Fuel")}};
        QCOMPARE(CategoryPickerSheet::matching(list, QStringLiteral("  FOOD ")).size(), 2);
        Gallery::Window window(QSize(1200, 800));
        auto *base = new QWidget;
        auto *tile = new QPushButton(QStringLiteral("Category"), base);
        tile->setGeometry(400, 200, 400, 48);
        window.show(base);
        for (const bool byKey : {true, false}) {
            // The outer optional tells whether the picker has called back, the inner one whether
            // it gave a pick, and the pick's own id may be unset as well. One optional alone could
            // not tell "still open" from "closed without choosing".
            std::optional<std::optional<CategoryPick>> got;
            CategoryPickerSheet::pick(tile, list, 3, base, [&](std::optional<CategoryPick> p) { got = p; });
            letLayoutsRun();
            auto *sheet = window.navigator()->topRoute();
            // Taken from the application's focus without a click first, so the test fails unless
            // the picker put the keyboard on its search field by itself.
            auto *search = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            QVERIFY(search);
            QCOMPARE(search, sheet->findChild<QLineEdit *>(QStringLiteral("categorySearch")));
            QTest::keyClicks(search, QStringLiteral(" food "));
            letLayoutsRun();
            // The row for "Fuel" must be gone from the sheet and not just hidden, since findChild
            // also finds invisible widgets.
            QVERIFY(!sheet->findChild<QWidget *>(QStringLiteral("categoryRow_3")));
            QVERIFY(sheet->findChild<QWidget *>(QStringLiteral("categoryRow_2"))->isVisible());
            QVERIFY(sheet->findChild<QWidget *>(QStringLiteral("categoryRowNone"))->isVisible());
            if (byKey) {
                // Two categories still match here, so Enter must do nothing and got stays empty.
                // After "SEA" leaves "Seafood" alone, the same key takes it. Both turns of the
                // loop thus end with id 2.
                QTest::keyClick(search, Qt::Key_Return);
                letLayoutsRun();
                QVERIFY(!got.has_value());
                search->clear();
                QTest::keyClicks(search, QStringLiteral("SEA"));
                QTest::keyClick(search, Qt::Key_Return);
            } else {
                QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("categoryRow_2")), Qt::LeftButton);
            }
            QTRY_VERIFY(got.has_value());
            QCOMPARE(got->value().id.value_or(-1), 2);
            QTRY_VERIFY(window.navigator()->topRoute() != sheet);
        }
    }

    // Where a camera exists the receipt sources offer it: the photo taken comes back prepared (1600 wide) as the entry's attachment.
    void receiptFromCamera() {
        CameraFeed::setStandIn(CameraFeed::StandIn::Camera);
        const auto restore = qScopeGuard([] { CameraFeed::setStandIn(CameraFeed::StandIn::None); });
        Host host(AddTransactionArgs{});
        QTest::mouseClick(host.screen->findChild<QAbstractButton *>(QStringLiteral("attachTile")), Qt::LeftButton);
        letLayoutsRun();
        // Searched from the navigator and not the screen, because the list of sources opens as a
        // layer of its own above the form.
        auto *camera = host.window.navigator()->findChild<QAbstractButton *>(QStringLiteral("pickCamera"));
        QVERIFY(camera);
        QTest::mouseClick(camera, Qt::LeftButton);
        letLayoutsRun();
        auto *page = qobject_cast<CameraCaptureScreen *>(host.window.navigator()->topRoute());
        QVERIFY(page);
        QImage frame(2400, 3200, QImage::Format_RGB32);
        frame.fill(Qt::white);
        // A frame has to be delivered before shoot(), since the photo is taken from what the feed
        // has shown.
        page->cameraView()->feed()->feed(frame);
        page->shoot();
        letLayoutsRun();
        // The capture page closes itself after the shot and leaves the form on top; nothing in the
        // test pops it.
        QCOMPARE(host.window.navigator()->topRoute(), host.screen);
        QVERIFY(host.screen->attachmentPath());
        // The attachment is a prepared copy in the picker's private folder. The 2400 pixel wide
        // frame must have been brought down to 1600.
        QVERIFY(host.screen->attachmentPath()->startsWith(ImagePicker::privateFolder()));
        QCOMPARE(QImage(*host.screen->attachmentPath()).width(), 1600);
    }

    // A receipt PDF is read into the form; saving asks first, and "Yes, save" records the read amount.
    void receiptReadWithConfirmation() {
        // The session may not know yet whether the assistant is available, so its status is
        // fetched once before the test decides to skip. A skip is reported as such and does not
        // count as a failure.
        if (!ApiService::instance().session().aiEnabled()) {
            AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
                return ApiService::instance().refreshAiStatus(ctx, std::move(cb));
            });
        }
        if (!ApiService::instance().session().aiEnabled())
            QSKIP("the offline assistant's readers are not installed");
        QTemporaryDir dir;
        // The receipt holds two amounts, 22.50 for an item and 45.90 for the total, so the reader
        // has to pick the total and not simply the first number.
        const QString pdf = writePdf(dir.filePath(QStringLiteral("boleta.pdf")),
                                     {QStringLiteral("BODEGA SANTA ROSA"), QStringLiteral("RUC 20601234567"),
                                      QStringLiteral("BOLETA DE VENTA ELECTRONICA"), QStringLiteral("ARROZ 5KG 22.50"),
                                      QStringLiteral("TOTAL S/ 45.90")});
        const int before = entries().size();
        AddTransactionArgs args;
        args.attachmentPath = pdf;
        Host host(args);
        // isUnchecked() turns true when read values stand in the form and the user has not
        // confirmed them yet. Reading a document can be slow, hence the 60 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(host.screen->isUnchecked(), 60000);
        QTRY_VERIFY(!host.screen->isReading());
        QCOMPARE(host.screen->findChild<QLineEdit *>(QStringLiteral("amountInput"))->text(), QStringLiteral("45.90"));
        QVERIFY(host.screen->findChild<QWidget *>(QStringLiteral("checkBanner"))->isVisible());
        host.clickSave();
        letLayoutsRun();
        // The first press on Save must not record anything: the form is still open, and a dialog
        // is now the top route in front of it.
        QVERIFY(!host.result());
        QWidget *dialog = host.window.navigator()->topRoute();
        QVERIFY(dialog != host.screen);
        auto *yes = dialog->findChild<QPushButton *>(QStringLiteral("confirmYes"));
        QVERIFY(yes);
        QTest::mouseClick(yes, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(host.result().has_value(), 15000);
        const QList<Transaction> after = entries();
        QCOMPARE(after.size(), before + 1);
        QCOMPARE(after.first().amount, 45.9_money);
    }

    // A receipt in USD in a PEN book is converted at the server's rate; saving notes the printed amount in the description.
    void foreignReceiptConverted() {
        if (!ApiService::instance().session().aiEnabled())
            QSKIP("the offline assistant's readers are not installed");
        // The call can fail to finish, finish with an error, or succeed without a rate, so the
        // check below tests these three in turn before the rate is used.
        auto rate = AppSession::await<std::optional<double>>([](QObject *ctx, Callback<std::optional<double>> cb) {
            return ApiService::instance().ledger().exchangeRate(QStringLiteral("USD"), QStringLiteral("PEN"), ctx,
                                                                std::move(cb));
        });
        QVERIFY(rate && rate->ok() && rate->value());
        QTemporaryDir dir;
        const QString pdf = writePdf(dir.filePath(QStringLiteral("taxi.pdf")),
                                     {QStringLiteral("TAXI SEGURO"), QStringLiteral("RECIBO"), QStringLiteral("TOTAL USD 12.00")});
        AddTransactionArgs args;
        args.attachmentPath = pdf;
        Host host(args);
        auto *card = host.screen->findChild<QWidget *>(QStringLiteral("foreignCard"));
        QTRY_VERIFY_WITH_TIMEOUT(card->isVisible(), 60000);
        auto *amount = host.screen->findChild<QLineEdit *>(QStringLiteral("amountInput"));
        // The expected text is worked out from the rate the server gave and not a fixed one. At a
        // rate of 3.75, for example, 12.00 USD would have to read "45.00".
        QTRY_COMPARE(amount->text(), QString::number(12 * *rate->value(), 'f', 2));
        QVERIFY(host.screen->isUnchecked());
        // Leaving the amount as printed puts back 12.00 and ends the review.
        QTest::mouseClick(host.screen->findChild<QPushButton *>(QStringLiteral("leaveInPill")), Qt::LeftButton);
        QCOMPARE(amount->text(), QStringLiteral("12.00"));
        QVERIFY(!host.screen->isUnchecked());
        // Goes back to the converted amount. The review has already ended, so the Save below goes
        // through with no confirmation dialog to answer.
        QTest::mouseClick(host.screen->findChild<QPushButton *>(QStringLiteral("recordInPill")), Qt::LeftButton);
        host.clickSave();
        QTRY_VERIFY_WITH_TIMEOUT(host.result().has_value(), 15000);
        const Transaction saved = entries().first();
        // Two forms are accepted, because the reader may or may not have found a description: the
        // printed amount follows the description in brackets, or stands alone as the whole text.
        QVERIFY2(saved.description.value_or(QString()).endsWith(QStringLiteral("(USD 12.00)")) ||
                     saved.description.value_or(QString()) == QStringLiteral("USD 12.00"),
                 qPrintable(saved.description.value_or(QString())));
    }

    // Back asks before it drops what the assistant's draft or a receipt's
    // reading put in the form, as it does for typing ("Cancel" keeps the
    // form, "Discard" leaves); a form holding only its side leaves at once.
    void backAsksForDraftsAndReadings_data() {
        QTest::addColumn<QString>("filled");
        QTest::newRow("nothing") << QString();
        QTest::newRow("draft") << QStringLiteral("draft");
        QTest::newRow("reading") << QStringLiteral("reading");
    }
    void backAsksForDraftsAndReadings() {
        QFETCH(QString, filled);
        QTemporaryDir dir;
        AddTransactionArgs args;
        // Fills the arguments as an opener would from a draft. Nothing is typed, so the form has
        // to count prefilled values as something that can be lost.
        if (filled == u"draft") {
            args.description = QStringLiteral("Gas del local");
            args.amount = 50_money;
            args.categoryName = QStringLiteral("Servicios");
        } else if (filled == u"reading") {
            if (!ApiService::instance().session().aiEnabled())
                AppSession::await<void>([](QObject *ctx, Callback<void> cb) {
                    return ApiService::instance().refreshAiStatus(ctx, std::move(cb));
                });
            if (!ApiService::instance().session().aiEnabled())
                QSKIP("the offline assistant's readers are not installed");
            args.attachmentPath = writePdf(dir.filePath(QStringLiteral("gas.pdf")),
                                           {QStringLiteral("GAS LIMA"), QStringLiteral("TOTAL S/ 50.00")});
        }
        Host host(args);
        // The reading must have finished, with its values in the form, before Back is pressed; a
        // form still reading might hold nothing to ask about.
        if (filled == u"reading")
            QTRY_VERIFY_WITH_TIMEOUT(host.screen->isUnchecked() && !host.screen->isReading(), 60000);
        Navigator *nav = host.window.navigator();
        // Clicks the native window at the arrow's mapped position, not the arrow itself, so the
        // press travels as a real one does and a layer lying on top would catch it.
        auto back = [&] {
            QWidget *arrow = host.screen->appBar()->backButton();
            QWidget *window = arrow->window();
            QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, arrow->mapTo(window, arrow->rect().center()));
            letLayoutsRun();
        };
        back();
        if (filled.isEmpty()) {
            // closedWith is set but holds an invalid value: the screen closed, and closed without
            // a result.
            QVERIFY(host.closedWith && !host.closedWith->isValid());
            return;
        }
        // The wording depends on whether the form is an income or an expense, so the expected text
        // is chosen from the type the screen now has.
        QCOMPARE(leaveQuestionShown(nav), host.screen->type() == TxnType::Income
                                              ? QStringLiteral("¿Descartar este ingreso?")
                                              : QStringLiteral("¿Descartar este gasto?"));
        // false answers "Cancel" and true answers "Discard". After the cancel the form must be on
        // top again, and a second Back must ask anew rather than remember the first answer.
        answerLeaveQuestion(nav, false);
        letLayoutsRun();
        QVERIFY(!host.closedWith);
        QCOMPARE(nav->topRoute(), host.screen);
        back();
        answerLeaveQuestion(nav, true);
        letLayoutsRun();
        QVERIFY(host.closedWith && !host.closedWith->isValid());
    }

    // A save refused for want of an amount, pressed through the window: the
    // field lets go of the keyboard but the page keeps it, so Escape at once
    // asks before the typed description is dropped.
    void escapeAfterARefusedSaveAsks() {
        Host host(AddTransactionArgs{});
        QWidget *top = host.screen->window();
        auto *description = host.screen->findChild<QLineEdit *>(QStringLiteral("descriptionInput"));
        // Pressed through the window so that focus moves as it does for a user; the test is about
        // where the keyboard is left afterwards.
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, description->mapTo(top, description->rect().center()));
        QTest::keyClicks(description, QStringLiteral("Gas del local"));
        auto *save = host.screen->findChild<QWidget *>(QStringLiteral("saveButton"));
        // A press through the window lands on coordinates, so a button scrolled out of view would
        // be missed. The layout pass that follows settles its position before it is mapped.
        host.screen->scrollArea()->ensureWidgetVisible(save);
        letLayoutsRun();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, save->mapTo(top, save->rect().center()));
        letLayoutsRun();
        QVERIFY(host.screen->findChild<QWidget *>(QStringLiteral("amountError"))->isVisible());
        // Sent to the window and not to a widget, so the key goes wherever focus is. If no part of
        // the page held the keyboard, Escape would not reach it and no question would appear.
        QTest::keyClick(top->windowHandle(), Qt::Key_Escape);
        letLayoutsRun();
        QCOMPARE(leaveQuestionShown(host.window.navigator()), QStringLiteral("¿Descartar este gasto?"));
        answerLeaveQuestion(host.window.navigator(), false);
        letLayoutsRun();
        QVERIFY(!host.closedWith);
        QCOMPARE(description->text(), QStringLiteral("Gas del local"));
    }

    // The add chooser's Income row closes the chooser and opens the new-entry screen for an income.
    void chooserOpensIncome() {
        Gallery::Window window;
        auto *base = new QWidget;
        window.show(base);
        AddChooser::run(AppSession::api(), AppSession::session(), base, {});
        letLayoutsRun();
        QWidget *sheet = window.navigator()->topRoute();
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("addIncome")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<AddTransactionScreen *>(window.navigator()->topRoute()));
        QCOMPARE(qobject_cast<AddTransactionScreen *>(window.navigator()->topRoute())->type(), TxnType::Income);
    }

    // The scan's sources speak the app's language: no Spanish word left in English.
    void scanSourcesInEnglish() {
        // Switched before the window and chooser are built, so their texts are made in English
        // from the start.
        LocaleController::instance().setCode(QStringLiteral("en"));
        Gallery::Window window;
        auto *base = new QWidget;
        window.show(base);
        AddChooser::run(AppSession::api(), AppSession::session(), base, {});
        letLayoutsRun();
        QTest::mouseClick(window.navigator()->topRoute()->findChild<QPushButton *>(QStringLiteral("addScan")), Qt::LeftButton);
        // The scan sources replace the chooser a little later, so the test waits for the top route
        // to carry the sheet's name before it reads the labels.
        QTRY_VERIFY(window.navigator()->topRoute() &&
                    window.navigator()->topRoute()->objectName() == QStringLiteral("scanSourceSheet"));
        QWidget *sheet = window.navigator()->topRoute();
        QStringList texts;
        for (const QLabel *label : sheet->findChildren<QLabel *>())
            texts << label->text();
        // The language goes back to Spanish before the check, because a failing QVERIFY2 returns
        // at once and would leave later tests, which compare Spanish texts, running in English.
        LocaleController::instance().setCode(QStringLiteral("es"));
        QVERIFY2(texts.contains(QStringLiteral("The PDF invoice that arrived by email")), qPrintable(texts.join(u'|')));
    }

    // Switching the spread on offers 30 days, and the server splits the expense over them.
    void spreadIsSent() {
        const int before = entries().size();
        Host host(AddTransactionArgs{});
        host.typeAmount(QStringLiteral("300"));
        QTest::mouseClick(host.screen->findChild<QWidget *>(QStringLiteral("spreadSwitch")), Qt::LeftButton,
                          {}, QPoint(8, 8));
        // The default is checked in the form's state and in the visible field, since the two could
        // drift apart.
        QCOMPARE(host.screen->spreadDays().value_or(0), 30);
        QCOMPARE(host.screen->findChild<QLineEdit *>(QStringLiteral("spreadDaysInput"))->text(), QStringLiteral("30"));
        host.clickSave();
        QTRY_VERIFY_WITH_TIMEOUT(host.result().has_value(), 10000);
        // One save adds 30 entries, one for each day of the spread.
        QCOMPARE(entries().size(), before + 30);
    }

    // The day picker changes only the day: the time of day the form opened with stays, to the minute, and 2000 is the floor.
    void pickedDayKeepsTheTime() {
        Host host(AddTransactionArgs{});
        // Remembered before the picker opens, since picking a day sets the whole date and time
        // anew.
        const QTime opened = host.screen->date().time();
        QTest::mouseClick(host.screen->findChild<QPushButton *>(QStringLiteral("dateInput")), Qt::LeftButton);
        letLayoutsRun();
        QWidget *dialog = host.window.navigator()->topRoute();
        auto *calendar = dialog->findChild<QCalendarWidget *>(QStringLiteral("dayPickerCalendar"));
        QVERIFY(calendar);
        QCOMPARE(calendar->minimumDate(), QDate(2000, 1, 1));
        QCOMPARE(calendar->maximumDate(), Clock::todayDate().addDays(1)); // tomorrow on the book's clock
        // A leap day, so a slip in the date arithmetic, such as carrying it over to 1 March, would
        // show.
        calendar->setSelectedDate(QDate(2024, 2, 29));
        QTest::mouseClick(dialog->findChild<Button *>(QStringLiteral("dayPickerOk")), Qt::LeftButton);
        letLayoutsRun();
        // The same time of day on the picked day, on the book's clock.
        QCOMPARE(host.screen->date(), localDateTime(QDate(2024, 2, 29), QTime(opened.hour(), opened.minute())));
    }

    // The assistant draft sheet runs the drafting call with the brief and closes with its draft.
    void draftSheetReturnsDraft() {
        Gallery::Window window;
        auto *base = new QWidget;
        window.show(base);
        // The outer optional says that the sheet has closed, the inner one whether it closed with
        // a draft; a dismissed sheet would set the outer one alone.
        std::optional<std::optional<MovementDraft>> got;
        // The type is spelled out in full because show() is given the call as a std::function. The
        // second argument is ignored and nullopt is passed on, so the draft rests on the brief
        // alone.
        std::function<CallHandle(const QString &, const std::optional<QString> &, QObject *, Callback<MovementDraft>)> draft =
            [](const QString &said, const std::optional<QString> &, QObject *ctx, Callback<MovementDraft> cb) {
                return ApiService::instance().ledger().draftMovement(said, std::nullopt, ctx, std::move(cb));
            };
        AiDraftSheet::show<MovementDraft>(AppSession::api(), base, draft, QStringLiteral("hint"), QStringLiteral("Say it"), base,
                                          [&](std::optional<MovementDraft> d) { got = d; });
        letLayoutsRun();
        QWidget *sheet = window.navigator()->topRoute();
        // The first press comes with an empty brief: the sheet must show its error and stay open,
        // so that the same sheet can take the text typed next.
        QTest::mouseClick(sheet->findChild<Button *>(QStringLiteral("aiDraftGo")), Qt::LeftButton);
        letLayoutsRun();
        QVERIFY(sheet->findChild<QWidget *>(QStringLiteral("aiDraftError"))->isVisible()); // empty brief
        QTest::keyClicks(sheet->findChild<QPlainTextEdit *>(QStringLiteral("aiDraftBrief")),
                         QStringLiteral("gaste 50 soles en gas"));
        QTest::mouseClick(sheet->findChild<Button *>(QStringLiteral("aiDraftGo")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 30000);
        QVERIFY(got->has_value());
        // The 50 is taken from the Spanish sentence, and the kind follows from its verb for
        // spending. Both come from the server's drafting call.
        QCOMPARE(got->value().amount, 50.0_money);
        QCOMPARE(got->value().kind, QStringLiteral("expense"));
    }

    // The report's days follow the local calendar day in every zone (late on New Year's Eve in Lima is still last year), and the presets' month arithmetic crosses the year.
    void reportRange_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("preset");
        QTest::addColumn<QDate>("customStart"); // invalid: no custom range
        QTest::addColumn<QDate>("customEnd");
        QTest::addColumn<QDate>("from");        // invalid: not sent
        QTest::addColumn<QDate>("to");
        using P = reporting::Sheet::RangePreset;
        // Three in the morning UTC on 1 January 2025 is 22:00 on 31 December 2024 in Lima, five
        // hours behind. The first two rows use this same moment and expect different days.
        const QDateTime newYear(QDate(2025, 1, 1), QTime(3, 0), Qt::UTC);
        const QDate none;
        // "Last 3 months" means the current month and the two before it, counted from the first
        // day: January gives 1 November of the year before.
        QTest::newRow("UTC, January: last 3 months from November") << QByteArray("UTC") << newYear << int(P::Last3Months)
                                                                   << none << none << QDate(2024, 11, 1) << QDate(2025, 1, 1);
        // In Lima it is still December, so the same preset starts on 1 October and ends on 31
        // December.
        QTest::newRow("Lima, still 31 December") << QByteArray("America/Lima") << newYear << int(P::Last3Months) << none
                                                 << none << QDate(2024, 10, 1) << QDate(2024, 12, 31);
        // 04:30 UTC is 23:30 on 31 December in New York, so "this year" must still cover the whole
        // of 2024.
        QTest::newRow("New York, this year before midnight")
            << QByteArray("America/New_York") << QDateTime(QDate(2025, 1, 1), QTime(4, 30), Qt::UTC) << int(P::ThisYear)
            << none << none << QDate(2024, 1, 1) << QDate(2024, 12, 31);
        // Santiago is three hours behind UTC in summer time, so 02:00 UTC on 1 March is 23:00 on
        // 28 February there, and "this month" is February.
        QTest::newRow("Santiago, this month in summer time")
            << QByteArray("America/Santiago") << QDateTime(QDate(2025, 3, 1), QTime(2, 0), Qt::UTC) << int(P::ThisMonth)
            << none << none << QDate(2025, 2, 1) << QDate(2025, 2, 28);
        QTest::newRow("February: last 3 months from December")
            << QByteArray("America/Lima") << QDateTime(QDate(2025, 2, 10), QTime(17, 0), Qt::UTC) << int(P::Last3Months)
            << none << none << QDate(2024, 12, 1) << QDate(2025, 2, 10);
        QTest::newRow("March: last 3 months from January")
            << QByteArray("America/New_York") << QDateTime(QDate(2025, 3, 10), QTime(17, 0), Qt::UTC)
            << int(P::Last3Months) << none << none << QDate(2025, 1, 1) << QDate(2025, 3, 10);
        QTest::newRow("all time sends no days") << QByteArray("UTC") << newYear << int(P::AllTime) << none << none << none
                                                << none;
        QTest::newRow("custom single day") << QByteArray("America/Santiago") << newYear << int(P::Custom)
                                           << QDate(2024, 6, 7) << QDate(2024, 6, 7) << QDate(2024, 6, 7)
                                           << QDate(2024, 6, 7);
        // The two ends are swapped when the start comes after the end: 9 June to 2 June is sent as
        // 2 June to 9 June.
        QTest::newRow("custom given backwards is put in order")
            << QByteArray("UTC") << newYear << int(P::Custom) << QDate(2024, 6, 9) << QDate(2024, 6, 2)
            << QDate(2024, 6, 2) << QDate(2024, 6, 9);
        QTest::newRow("custom without a range sends no days")
            << QByteArray("UTC") << newYear << int(P::Custom) << none << none << none << none;
    }
    void reportRange() {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, now);
        QFETCH(int, preset);
        QFETCH(QDate, customStart);
        QFETCH(QDate, customEnd);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        // Worked out inside the block and compared outside it. Zone and clock are thus back to
        // normal before a check can fail and return, which would otherwise leave them changed for
        // the tests after it.
        QDate today;
        {
            reporting::ZoneScope scope(zone);
            Clock::setFixed(now);
            today = Clock::todayDate();
            Clock::setFixed(std::nullopt);
        }
        std::optional<reporting::Sheet::DaySpan> custom;
        // An invalid start marks a row with no custom range. For such a row the span stays empty,
        // which is not the same as a span of invalid dates.
        if (customStart.isValid())
            custom = reporting::Sheet::DaySpan{customStart, customEnd};
        const auto range = reporting::Sheet::rangeFor(reporting::Sheet::RangePreset(preset), custom, today);
        // An end that is not sent becomes an invalid QDate, which is how the rows write it, so one
        // comparison covers both cases.
        QCOMPARE(range.from.value_or(QDate()), from);
        QCOMPARE(range.to.value_or(QDate()), to);
    }

    // The saved file's name: the book's name with accents folded, reduced to a to z, digits and single hyphens, "report" when nothing is left.
    void reportFileName_data() {
        QTest::addColumn<QString>("book"); // "<none>": no active book
        QTest::addColumn<QString>("expected");
        // The accented i becomes a plain one, and the run of space, ampersand and space shrinks to
        // a single hyphen.
        QTest::newRow("accents and symbols") << QStringLiteral("Panadería Sol & Luna")
                                             << QStringLiteral("tarvik-panaderia-sol-luna-20250120-073005.pdf");
        QTest::newRow("edges trimmed") << QStringLiteral("  --Mi Tienda 2--") << QStringLiteral("tarvik-mi-tienda-2-20250120-073005.pdf");
        QTest::newRow("only accented letters") << QStringLiteral("Ñúñé") << QStringLiteral("tarvik-nune-20250120-073005.pdf");
        // Cyrillic letters have no a to z form to fold to, so nothing of the name is left and
        // "report" takes its place.
        QTest::newRow("only other letters") << QStringLiteral("Кафе") << QStringLiteral("tarvik-report-20250120-073005.pdf");
        QTest::newRow("no active book") << QStringLiteral("<none>") << QStringLiteral("tarvik-report-20250120-073005.pdf");
        // Dots and slashes turn into hyphens, and those at the start are trimmed. The result is a
        // plain file name with no folder in it.
        QTest::newRow("a path cannot sneak in") << QStringLiteral("../../etc/passwd")
                                                << QStringLiteral("tarvik-etc-passwd-20250120-073005.pdf");
    }
    void reportFileName() {
        QFETCH(QString, book);
        QFETCH(QString, expected);
        // The marker text stands for "no active book", which the function receives as nullopt and
        // not as some name.
        const std::optional<QString> name = book == u"<none>" ? std::nullopt : std::optional(book);
        QCOMPARE(reporting::Sheet::fileNameFor(name, QDateTime(QDate(2025, 1, 20), QTime(7, 30, 5))), expected);
    }

    // The choices travel as the report query with the session's headers (no token in the address), whatever way they were set.
    void reportQuerySent_data() {
        QTest::addColumn<QVariant>("arg");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QDate>("pickedDay"); // the range picker's single-day answer
        QTest::addColumn<QString>("expected"); // type|from|to|includeImages
        // No range chip is clicked, so this row also fixes the default: this month, from the 1st
        // to the book's today.
        QTest::newRow("home's expense filter, this month") << QVariant(QStringLiteral("expense")) << QStringList{} << QDate()
                                                           << QStringLiteral("expense|2025-01-01|2025-01-20|");
        // Counting back two months from January gives 1 November. The leading empty field means
        // that no type is sent, so the report covers both.
        QTest::newRow("all, last 3 months, pictures by the row")
            << QVariant() << QStringList{QStringLiteral("rangeLast3Months"), QStringLiteral("includeImagesRow")} << QDate()
            << QStringLiteral("|2024-11-01|2025-01-20|1");
        QTest::newRow("income, all time") << QVariant() << QStringList{QStringLiteral("reportTypeIncome"), QStringLiteral("rangeAllTime")}
                                          << QDate() << QStringLiteral("income|||");
        QTest::newRow("home's income, back to all, this year")
            << QVariant(QStringLiteral("income")) << QStringList{QStringLiteral("reportTypeAll"), QStringLiteral("rangeThisYear")}
            << QDate() << QStringLiteral("|2025-01-01|2025-01-20|");
        QTest::newRow("custom single day, pictures by the switch")
            << QVariant() << QStringList{QStringLiteral("rangeCustom"), QStringLiteral("includeImagesSwitch")}
            << QDate(2025, 1, 7) << QStringLiteral("|2025-01-07|2025-01-07|1");
        // Row and switch work on one and the same setting: the first click turns pictures on and
        // the second turns them off, so the parameter is left out.
        QTest::newRow("pictures on then off") << QVariant()
                                              << QStringList{QStringLiteral("includeImagesRow"), QStringLiteral("includeImagesSwitch")}
                                              << QDate() << QStringLiteral("|2025-01-01|2025-01-20|");
    }
    void reportQuerySent() {
        QFETCH(QVariant, arg);
        QFETCH(QStringList, clicks);
        QFETCH(QDate, pickedDay);
        QFETCH(QString, expected);
        ScriptServer script;
        script.on("GET", "/api/transactions/report", ScriptServer::reply(200, "%PDF-1.4\n%%EOF\n", "application/pdf"));
        QVERIFY(script.start());
        config::setBackendBaseUrlForTests(script.baseUrl());
        // Still 20 January in the book's Lima, already the 21st on a UTC clock:
        // the presets end on the book's day.
        Clock::setFixed(QDateTime(QDate(2025, 1, 21), QTime(3, 30), Qt::UTC));
        QTemporaryDir dir;
        {
            // The host lives in its own block, so it is destroyed while the script server's
            // address is still set and before the clock is released.
            reporting::ReportHost host(arg);
            QVERIFY(host.sheet);
            if (pickedDay.isValid())
                host.rangeAnswer = reporting::Sheet::DaySpan{pickedDay, pickedDay};
            host.saveAnswer = dir.filePath(QStringLiteral("r.pdf"));
            for (const QString &name : clicks)
                host.click(name.toLatin1().constData());
            host.click("downloadPdfButton");
            QTRY_VERIFY_WITH_TIMEOUT(host.closed, 10000);
        }
        // Clock and address are put back before the comparisons, since a failed one returns at
        // once.
        Clock::setFixed(std::nullopt);
        config::setBackendBaseUrlForTests(m_server->baseUrl());
        // One press on Download must cause exactly one request, and the query read below is that
        // request's.
        QCOMPARE(script.count(), 1);
        const ScriptServer::Seen seen = script.last();
        const QString got = QStringList{seen.param("type"), seen.param("from"), seen.param("to"), seen.param("includeImages")}
                                .join(u'|');
        QCOMPARE(got, expected);
        QVERIFY(seen.header("Authorization").startsWith("Bearer "));
        QVERIFY(!seen.params.count("access_token"));
    }

    // A failed fetch or save says so, keeps the sheet open with its choices, and leaves no file behind, not even the private copy.
    void reportFailure_data() {
        QTest::addColumn<int>("status"); // 0: no server at all
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("pick"); // "" cancels the save dialog
        QTest::addColumn<QString>("snack");
        const QString notOpened = QStringLiteral("No se pudo abrir el PDF.");
        QTest::newRow("server error") << 500 << QByteArray(R"({"error":"boom"})") << QByteArray("application/json") << "r.pdf"
                                      << notOpened;
        QTest::newRow("not a PDF") << 200 << QByteArray("<html>sign in</html>") << QByteArray("text/html") << "r.pdf" << notOpened;
        QTest::newRow("no connection") << 0 << QByteArray() << QByteArray() << "r.pdf" << notOpened;
        // Cancelling is the user's own choice, so no message is expected although no file was
        // saved.
        QTest::newRow("save dialog cancelled") << 200 << QByteArray("%PDF-1.4\n%%EOF\n") << QByteArray("application/pdf") << ""
                                               << QString();
        // The report arrives well, but the chosen folder does not exist, so writing fails. The
        // message differs from the fetch errors because picking another folder helps here.
        QTest::newRow("folder refuses the file") << 200 << QByteArray("%PDF-1.4\n%%EOF\n") << QByteArray("application/pdf")
                                                 << "missing/folder/r.pdf"
                                                 << QStringLiteral("No se pudo guardar el PDF ahí. Elige otra carpeta.");
    }
    void reportFailure() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, pick);
        QFETCH(QString, snack);
        ScriptServer script;
        script.on("GET", "/api/transactions/report",
                  ScriptServer::reply(status, body.toStdString(), contentType.toStdString()));
        QVERIFY(script.start());
        // Status 0 sends the app to a port with no server behind it; the script server then runs
        // but is not asked.
        config::setBackendBaseUrlForTests(status ? script.baseUrl() : QStringLiteral("http://127.0.0.1:1"));
        QTemporaryDir dir;
        // The private copy is where the fetched report rests before it is saved. It is removed
        // beforehand, so that one left by an earlier run cannot fail the check at the end.
        const QString privateCopy = QDir(ApiService::downloadFolder()).filePath(QStringLiteral("report.pdf"));
        QFile::remove(privateCopy);
        {
            reporting::ReportHost host(QStringLiteral("expense"));
            host.saveAnswer = pick.isEmpty() ? QString() : dir.filePath(pick);
            host.click("rangeAllTime");
            host.click("downloadPdfButton");
            // Waits for the sheet to stop being busy, not for it to close, because in these rows
            // it must stay open.
            QTRY_VERIFY_WITH_TIMEOUT(!host.sheet->isBusy(), 15000);
            letLayoutsRun();
            QVERIFY(!host.closed);
            QCOMPARE(host.snacks(), snack.isEmpty() ? QStringList() : QStringList{snack});
            QCOMPARE(host.sheet->type(), std::optional(TxnType::Expense));
            QCOMPARE(host.sheet->preset(), reporting::Sheet::RangePreset::AllTime);
            QVERIFY(host.opened.isEmpty());
            // The save dialog is reached when the answer is a real PDF. A 200 answer holding a web
            // page must stop before it: the status alone is not enough, the content has to start
            // with "%PDF-".
            QCOMPARE(host.chooserCalls, status == 200 && body.startsWith("%PDF-") ? 1 : 0);
        }
        config::setBackendBaseUrlForTests(m_server->baseUrl());
        // Hidden and system files are listed as well, so a half-written or temporary file left in
        // the chosen folder is caught too.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                 QStringList());
        QVERIFY(!QFile::exists(privateCopy));
    }

    // Against the stand-in server the report of the chosen type and days lands where the user chose, as a real PDF with or without pictures, and is opened.
    void reportSavedWhereChosen_data() {
        QTest::addColumn<QVariant>("arg");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QDate>("start"); // the custom range picked, if any
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("pick");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<bool>("pictures");
        // Each phrase is the description of one seeded entry, so finding it in the PDF's text
        // shows that the entry is in the report.
        const QString inMarch = QStringLiteral("Informe ingreso marzo"), outMarch = QStringLiteral("Informe gasto marzo"),
                      inApril = QStringLiteral("Informe ingreso abril");
        QTest::newRow("income of March") << QVariant() << QStringList{QStringLiteral("reportTypeIncome"), QStringLiteral("rangeCustom")}
                                         << QDate(2024, 3, 1) << QDate(2024, 3, 31) << QStringLiteral("marzo.pdf")
                                         << QStringList{inMarch, QStringLiteral("2024-03-01")} << QStringList{outMarch, inApril}
                                         << false;
        // The range is a single day, with both ends equal, and must still include that day's
        // entry. The name is typed without an ending, which the saved file gets added.
        QTest::newRow("expense of one day with pictures, bare name")
            << QVariant(QStringLiteral("expense")) << QStringList{QStringLiteral("rangeCustom"), QStringLiteral("includeImagesRow")}
            << QDate(2024, 3, 10) << QDate(2024, 3, 10) << QStringLiteral("gastos") << QStringList{outMarch}
            << QStringList{inMarch, inApril} << true;
        QTest::newRow("everything") << QVariant() << QStringList{QStringLiteral("rangeAllTime")} << QDate() << QDate()
                                    << QStringLiteral("todo.pdf") << QStringList{inMarch, outMarch, inApril} << QStringList{}
                                    << false;
    }
    void reportSavedWhereChosen() {
        QFETCH(QVariant, arg);
        QFETCH(QStringList, clicks);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QString, pick);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        QFETCH(bool, pictures);
        // Static, because this function runs once per row while the entries must be uploaded once.
        // It is set after the uploads have succeeded, so a failed seeding is not taken for done.
        static bool seeded = false;
        if (!seeded) {
            QImage receipt(240, 320, QImage::Format_RGB32);
            receipt.fill(Qt::white);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            receipt.save(&buffer, "PNG");
            auto field = [](const char *name, const QString &value) { return ServerFixture::Part{name, {}, value.toUtf8(), {}}; };
            // The times are at 15:00 UTC, which is 10:00 in Lima, well away from midnight, so an
            // entry's day is the same on both clocks. One entry has a photo, which gives the
            // picture row something to print.
            const struct {
                const char *type;
                QString description;
                QString at;
                bool photo;
            } seed[] = {{"income", QStringLiteral("Informe ingreso marzo"), QStringLiteral("2024-03-05T15:00:00.000Z"), false},
                        {"expense", QStringLiteral("Informe gasto marzo"), QStringLiteral("2024-03-10T15:00:00.000Z"), true},
                        {"income", QStringLiteral("Informe ingreso abril"), QStringLiteral("2024-04-02T15:00:00.000Z"), false}};
            for (const auto &e : seed) {
                QList<ServerFixture::Part> parts{field("type", QString::fromLatin1(e.type)), field("amount", QStringLiteral("12.00")),
                                                 field("description", e.description), field("occurredAt", e.at)};
                if (e.photo)
                    parts.append({"photo", "recibo.png", png, "image/png"});
                QCOMPARE(m_server->upload(QStringLiteral("/api/transactions"), parts, m_account.token, m_account.bookId).status, 201);
            }
            seeded = true;
        }
        QTemporaryDir dir;
        // The path the file must end up at: "gastos" becomes "gastos.pdf", while "marzo.pdf" keeps
        // its single ending. The save dialog's answer below stays exactly as typed.
        const QString saved = dir.filePath(pick.endsWith(QStringLiteral(".pdf")) ? pick : pick + QStringLiteral(".pdf"));
        reporting::ReportHost host(arg);
        QVERIFY(host.sheet);
        if (start.isValid())
            host.rangeAnswer = reporting::Sheet::DaySpan{start, end};
        host.saveAnswer = dir.filePath(pick);
        for (const QString &name : clicks)
            host.click(name.toLatin1().constData());
        host.click("downloadPdfButton");
        QTRY_VERIFY_WITH_TIMEOUT(host.closed, 30000);
        QCOMPARE(host.chooserCalls, 1);
        // The proposed name is built from the active book's name, then eight digits for the date
        // and six for the time. A pattern is used because the real clock runs here.
        QVERIFY2(QFileInfo(host.suggested).fileName().contains(QRegularExpression(QStringLiteral("^tarvik-casa-\\d{8}-\\d{6}\\.pdf$"))),
                 qPrintable(host.suggested));
        QCOMPARE(host.opened, QList<QUrl>{QUrl::fromLocalFile(saved)});
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray pdf = file.readAll();
        QVERIFY(pdf.startsWith("%PDF-"));
        // PDF marks an embedded picture with this pair of names, so searching the raw bytes tells
        // whether the receipt went in. The rows without pictures must not contain it.
        QCOMPARE(pdf.contains("/Subtype /Image"), pictures);
        const QString text = reporting::pdfText(saved);
        for (const QString &s : present)
            QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" missing from:\n") + text));
        for (const QString &s : absent)
            QVERIFY2(!text.contains(s), qPrintable(s));
        // After a successful save the private copy is gone too; only the file the user chose
        // remains.
        QVERIFY(!QFile::exists(QDir(ApiService::downloadFolder()).filePath(QStringLiteral("report.pdf"))));
    }

    // Custom without a picked range: the picker opens from the chip and again from Download; dismissing it sends nothing and keeps the sheet.
    void reportCustomDismissed() {
        ScriptServer script;
        script.on("GET", "/api/transactions/report", ScriptServer::reply(200, "%PDF-1.4\n%%EOF\n", "application/pdf"));
        QVERIFY(script.start());
        config::setBackendBaseUrlForTests(script.baseUrl());
        {
            // rangeAnswer is left unset, so the host answers the picker as if the user had
            // dismissed it.
            reporting::ReportHost host;
            host.click("rangeCustom");
            QCOMPARE(host.rangeCalls, 1);
            // Dismissing the picker does not take the choice back: Custom stays selected, and its
            // row asks for dates.
            QCOMPARE(host.sheet->preset(), reporting::Sheet::RangePreset::Custom);
            auto *row = host.sheet->findChild<Button *>(QStringLiteral("customRangeRow"));
            QVERIFY(row->isVisible());
            QCOMPARE(row->text(), QStringLiteral("Elegir fechas"));
            host.click("downloadPdfButton");
            // Download cannot go on without a range, so it asks for one a second time instead of
            // sending a report for all days.
            QCOMPARE(host.rangeCalls, 2);
            // Gives a request sent by mistake time to leave before the checks below look for one.
            letLayoutsRun(150);
            QVERIFY(!host.closed);
            QVERIFY(!host.sheet->isBusy());
            QCOMPARE(host.chooserCalls, 0);
        }
        config::setBackendBaseUrlForTests(m_server->baseUrl());
        QCOMPARE(script.count(), 0);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(EntriesTest)
#include "tst_entries.moc"
