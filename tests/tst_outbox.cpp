// The offline outbox against a scripted server: kept across restarts, sent
// in order and once, parked on refusal, and dropped at sign-out.
#include "support/gallery.h"
#include "support/money_literal.h"
#include "support/private_paths.h"
#include "support/shell_scene.h"

#include "api/api_service.h"
#include "api/config.h"
#include "api/ledger_api.h"
#include "api/session.h"
#include "l10n/locale_controller.h"
#include "shell/app_lifecycle.h"
#include "shell/app_lock.h"
#include "shell/outbox.h"
#include "shell/reconnect_watch.h"
#include "shell/start_up.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <optional>

// Runs the outbox against a local scripted backend and checks what can be seen from outside: the
// queue in memory, the JSON text kept in the preferences, the files on disk and the posts the
// server received. A typical case stores and loads a session, builds an Outbox over the client's
// API, preferences and folder, loads it, adds entries, then flushes and waits for the callback
// while the event loop runs. The session has to be loaded before anything is added, because an
// entry takes its book from the session's active one. A restart is played by building another
// Outbox over the same preferences and folder. The locale and the lifecycle are process-wide, so
// they are set again before each case.
class TestOutbox : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the first case, so the private paths are in force before any
    // Client is built.
    void initTestCase() {
        PrivatePaths::use();
        Gallery::installTheme();
    }

    // Runs before each case and each data row, so a language or lifecycle state set by one case
    // does not carry into the next.
    void init() {
        LocaleController::instance().setCode(QStringLiteral("es"));
        AppLifecycle::instance().report(LifecycleState::Resumed);
    }

    // Qt Test calls this after a failed case too, so a check that returns early still gets the
    // shell state reset.
    void cleanup() { resetShellState(); }

    // Entries survive a restart exactly; the written form holds every key, null where absent.
    void outboxRestoresAcrossRestart() {
        Backend backend;
        Client c;
        c.storeSession();
        QVERIFY(c.load());
        const QString receipt = writeFile(c.dir.filePath(QStringLiteral("user/receipt.jpg")), "JPEGDATA");
        // Holds the values add() returned, which outlive the first Outbox and are later compared
        // with what the second one reads.
        QList<PendingTransaction> queued;
        {
            // The inner scope destroys this Outbox before the next is built, so the second can
            // only get its entries from the preferences.
            Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
            outbox.load();
            // The two entries are opposites: this one has a blank description, local time and no
            // category or file, while the next fills them all in and uses UTC.
            queued << outbox.add(TxnType::Expense, 12.5_money, QStringLiteral("  "), std::nullopt,
                                 QDateTime(QDate(2024, 3, 5), QTime(23, 30)), std::nullopt, std::nullopt);
            queued << outbox.add(TxnType::Income, 80_money, QStringLiteral("Venta"), 4,
                                 QDateTime(QDate(2024, 3, 6), QTime(8, 0), Qt::UTC), receipt,
                                 QStringLiteral("receipt.jpg"));
        }
        // A description of blanks only is queued as absent, not as text.
        QVERIFY(!queued[0].description);
        // No book was passed to add(); the 7 is the session's active book at that moment.
        QCOMPARE(queued[0].issueToTrackId, 7);
        QCOMPARE(queued[0].clientUuid.size(), 44);
        QVERIFY(queued[0].clientUuid != queued[1].clientUuid);
        // The copy sits in the outbox folder under a fresh id and the file's name.
        const QFileInfo copy(*queued[1].attachmentPath);
        QCOMPARE(copy.absolutePath(), c.outboxFolder());
        QVERIFY(copy.fileName().endsWith(QStringLiteral("_receipt.jpg")));
        QVERIFY(!copy.fileName().startsWith(queued[1].clientUuid));
        // "JPEGDATA" is 8 bytes, so the whole file was copied.
        QCOMPARE(copy.size(), 8);
        // add() copies the attachment and does not move it; the user's original stays.
        QVERIFY(QFile::exists(receipt));

        // The stored text is parsed here without going through Outbox, so a change in the written
        // format fails even if reading and writing still agree with each other.
        const QString stored = *c.prefs->string(Outbox::kQueueKey);
        const QJsonObject first = QJsonDocument::fromJson(stored.toUtf8()).array().at(0).toObject();
        QCOMPARE(first.size(), 13);
        // A missing key gives an undefined value, for which isNull() is false, so this check tells
        // a written null from a key left out.
        for (const char *key : {"description", "categoryId", "attachmentPath", "attachmentName", "lastError", "spreadDays"})
            QVERIFY2(first.value(QLatin1String(key)).isNull(), key);
        // Written with its offset, so another book's zone reads back the same instant.
        const int offset = queued[0].occurredAt.offsetFromUtc();
        // The expected offset is worked out from the machine's own zone, so the case passes
        // anywhere. An offset of -12600 seconds gives the sign '-', 12600 / 3600 = 3 hours and
        // 12600 % 3600 / 60 = 30 minutes, so the text ends in "-03:30".
        QCOMPARE(first.value("occurredAt").toString(),
                 QStringLiteral("2024-03-05T23:30:00.000%1%2:%3")
                     .arg(QChar(offset < 0 ? u'-' : u'+'))
                     .arg(std::abs(offset) / 3600, 2, 10, QLatin1Char('0'))
                     .arg(std::abs(offset) % 3600 / 60, 2, 10, QLatin1Char('0')));
        // A UTC time is written with "Z" instead of a numeric offset.
        QCOMPARE(QJsonDocument::fromJson(stored.toUtf8()).array().at(1).toObject().value("occurredAt").toString(),
                 QStringLiteral("2024-03-06T08:00:00.000Z"));

        Outbox again(*c.api, *c.prefs, c.outboxFolder());
        again.load();
        // Compares whole entries in order, so a field lost or altered by the round trip shows up
        // here.
        QCOMPARE(again.queue(), queued);
        QCOMPARE(again.forActivity(7).size(), 2);
        QVERIFY(again.forActivity(9).isEmpty());
        // No book means no entries; it does not mean the entries of all books.
        QVERIFY(again.forActivity(std::nullopt).isEmpty());
    }

    // Entries go oldest first, each to its own book, with its client id; sent ones and their copies go.
    void flushSendsInOrderToEachBook() {
        Backend backend;
        Client c;
        c.storeSession();
        QVERIFY(c.load());
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        outbox.load();
        const QString receipt = writeFile(c.dir.filePath(QStringLiteral("user/receipt.jpg")), "JPEGDATA");
        // No attachment name is given here, only the path; the upload must still carry a usable
        // name, which is checked below.
        const auto a = outbox.add(TxnType::Expense, 7_money, QString(), std::nullopt,
                                  QDateTime(QDate(2024, 3, 5), QTime(10, 0)), receipt, std::nullopt);
        // Changes the active book between the two adds. If the flush used the book active at
        // sending time, both posts would carry 9; the first has to keep 7.
        c.api->session().setActiveIssueToTrack(9);
        const auto b = outbox.add(TxnType::Income, 12.5_money, QStringLiteral("Venta"), 4,
                                  QDateTime(QDate(2024, 3, 5), QTime(11, 0)), std::nullopt, std::nullopt);
        bool done = false;
        // The flush works through the event loop and reports its end by callback, so the test
        // waits on the flag before looking at any result.
        outbox.flush([&done] { done = true; });
        QTRY_VERIFY(done);
        const auto posts = backend.posts();
        QCOMPARE(posts.size(), 2);
        QCOMPARE(formField(posts[0], "clientUuid"), a.clientUuid);
        QCOMPARE(posts[0].header("X-Issue-To-Track-Id"), QByteArray("7"));
        // Amounts travel as decimal text with two places, so 7 becomes "7.00".
        QCOMPARE(formField(posts[0], "amount"), QStringLiteral("7.00"));
        QVERIFY(formField(posts[0], "description").isNull());
        // The upload uses the original file name, without the id that prefixes the copy in the
        // outbox folder.
        QCOMPARE(posts[0].parts.find("photo")->second.fileName, QByteArray("receipt.jpg"));
        QCOMPARE(formField(posts[1], "clientUuid"), b.clientUuid);
        QCOMPARE(posts[1].header("X-Issue-To-Track-Id"), QByteArray("9"));
        QCOMPARE(formField(posts[1], "categoryId"), QStringLiteral("4"));
        QVERIFY(outbox.queue().isEmpty());
        // A queue emptied by sending is stored as an empty list, whereas sign-out removes the key
        // altogether.
        QCOMPARE(*c.prefs->string(Outbox::kQueueKey), QStringLiteral("[]"));
        // Only the outbox's copy is deleted after sending; the receipt it was made from is checked
        // on the next line.
        QVERIFY(!QFile::exists(*a.attachmentPath));
        QVERIFY(QFile::exists(receipt));
    }

    // A connection failure stops the flush: no later entry is tried and no count changes.
    void connectionFailureStopsFlush_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("408") << 408;
        QTest::newRow("502") << 502;
        QTest::newRow("503") << 503;
        QTest::newRow("504") << 504;
        // Zero is not an HTTP status here: it tells the test to stop the server instead of
        // scripting an answer.
        QTest::newRow("no server") << 0;
    }
    void connectionFailureStopsFlush() {
        QFETCH(int, status);
        Backend backend;
        Client c;
        c.storeSession();
        QVERIFY(c.load());
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        outbox.load();
        for (int i = 0; i < 3; ++i)
            outbox.add(TxnType::Expense, Cents(100 * (1 + i)), QString(), std::nullopt, QDateTime::currentDateTime(),
                       std::nullopt, std::nullopt);
        // With a status, the first post reaches the server and gets that answer; with the server
        // stopped, nothing arrives. That is why the expected number of posts is 1 or 0.
        if (status)
            backend.answer({status});
        else
            backend.server.stop();
        bool done = false;
        outbox.flush([&done] { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(backend.posts().size(), status ? 1 : 0);
        QCOMPARE(outbox.queue().size(), 3);
        // Attempts stay at 0, so a long time without a connection cannot park an entry.
        for (const auto &p : outbox.queue())
            QCOMPARE(p.attempts, 0);
        // The flag is cleared although entries remain; otherwise no later trigger could start
        // another flush.
        QVERIFY(!outbox.isFlushing());
    }

    // A refusal counts against the entry and the flush goes on; five refusals park it until retry.
    void refusalCountsAndParks() {
        Backend backend;
        Client c;
        c.storeSession();
        QVERIFY(c.load());
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        outbox.load();
        const auto bad = outbox.add(TxnType::Expense, 1_money, QString(), std::nullopt, QDateTime::currentDateTime(),
                                    std::nullopt, std::nullopt);
        const auto good = outbox.add(TxnType::Expense, 2_money, QString(), std::nullopt, QDateTime::currentDateTime(),
                                     std::nullopt, std::nullopt);
        // Each round scripts a single 500, which the older, bad entry takes because it goes first.
        // In round 1 the good entry then gets the backend's normal answer and leaves the queue, so
        // rounds 2 to 4 send the bad one alone and its count follows the round number.
        for (int round = 1; round <= 4; ++round) {
            backend.answer({500});
            bool done = false;
            outbox.flush([&done] { done = true; });
            QTRY_VERIFY(done);
            QCOMPARE(outbox.queue().first().attempts, round);
        }
        QCOMPARE(outbox.queue().size(), 1); // the good one went in the first round
        QCOMPARE(outbox.queue().first().clientUuid, bad.clientUuid);
        Q_UNUSED(good);
        // The fifth refusal is the one that reaches the limit, so it is done apart from the loop,
        // with the stored error text checked as well.
        backend.answer({500});
        bool done = false;
        outbox.flush([&done] { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(outbox.queue().first().attempts, 5);
        QCOMPARE(outbox.queue().first().lastError, std::optional<QString>(QStringLiteral("No se pudo guardar")));
        // Taken after the fifth refusal, so the next two checks count only what is sent from here
        // on.
        const int sent = backend.posts().size();
        done = false;
        // The callback still comes when the only entry left is parked and there is nothing to
        // send.
        outbox.flush([&done] { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(backend.posts().size(), sent); // parked: skipped
        done = false;
        // retry() sends the parked entry by itself, with no flush call from the test. No refusal
        // is scripted now, so the post is accepted and the entry leaves the queue.
        outbox.retry(bad.clientUuid, [&done] { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(backend.posts().size(), sent + 1);
        QVERIFY(outbox.queue().isEmpty());
    }

    // A missing attachment counts an attempt with the error's own text.
    void missingAttachmentCountsAnAttempt() {
        Backend backend;
        Client c;
        c.storeSession();
        QVERIFY(c.load());
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        outbox.load();
        // The file does not exist, so no copy can be made. The entry is queued all the same and
        // keeps the path it was given.
        outbox.add(TxnType::Expense, 1_money, QString(), std::nullopt, QDateTime::currentDateTime(),
                   c.dir.filePath(QStringLiteral("gone.jpg")), std::nullopt);
        QCOMPARE(*outbox.queue().first().attachmentPath, c.dir.filePath(QStringLiteral("gone.jpg")));
        bool done = false;
        outbox.flush([&done] { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(outbox.queue().first().attempts, 1);
        // The stored error names the file, so the reason for the failure can be traced to the
        // attachment.
        QVERIFY(outbox.queue().first().lastError->contains(QStringLiteral("gone.jpg")));
        // The failure comes before any request is made, so the server sees nothing.
        QCOMPARE(backend.posts().size(), 0);
    }

    // Two triggers at once run one flush; each entry is sent once.
    void oneFlushAtATime() {
        Backend backend;
        Client c;
        c.storeSession();
        QVERIFY(c.load());
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        outbox.load();
        for (int i = 0; i < 3; ++i)
            outbox.add(TxnType::Expense, 1_money, QString(), std::nullopt, QDateTime::currentDateTime(), std::nullopt,
                       std::nullopt);
        int done = 0;
        outbox.flush([&done] { ++done; });
        // The flag is already up when flush() returns, before the event loop runs, so the second
        // call surely overlaps the first.
        QVERIFY(outbox.isFlushing());
        outbox.flush([&done] { ++done; });
        // Both callers get their callback, though only one flush does the sending. Three entries
        // give three posts; two separate flushes over the same queue could give up to six.
        QTRY_COMPARE(done, 2);
        // Waits for the flag, so the case does not depend on whether it is cleared before or after
        // the callbacks run.
        QTRY_VERIFY(!outbox.isFlushing());
        QCOMPARE(backend.posts().size(), 3);
    }

    // Signed out, a flush does nothing.
    void flushWhileSignedOutDoesNothing() {
        Backend backend;
        Client c;
        // No session was stored, and load() still succeeds, leaving the client signed out.
        QVERIFY(c.load());
        // The entry is written straight into the preferences because add() throws without an
        // active book. It also leaves out the optional keys, such as attempts and lastError, and
        // still loads.
        c.prefs->setString(Outbox::kQueueKey, QStringLiteral(
            R"([{"clientUuid":"a","issueToTrackId":7,"type":"income","amount":1,"occurredAt":"2024-01-01T10:00:00.000","queuedAt":"2024-01-01T10:00:00.000"}])"));
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        outbox.load();
        QCOMPARE(outbox.queue().size(), 1);
        bool done = false;
        outbox.flush([&done] { done = true; });
        // The callback is called even though nothing is sent, so a caller waiting on it does not
        // hang.
        QTRY_VERIFY(done);
        QCOMPARE(backend.posts().size(), 0);
    }

    // The flush starts by itself when the connection comes back.
    void flushesWhenOnlineAgain() {
        Backend backend;
        Client c;
        c.storeSession();
        QVERIFY(c.load());
        QTRY_VERIFY(backend.server.count() >= 1); // the background refresh of the user
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        outbox.load();
        // The user's refresh may still be answering and clear the flag again
        // at once, so wait for the flag going up, not for it being up.
        QSignalSpy wentOffline(c.api.get(), &ApiService::offlineChanged);
        // Sends the next request to a local address where no answer is expected, so that it fails
        // and the offline flag goes up.
        config::setBackendBaseUrlForTests(QStringLiteral("http://127.0.0.1:9"));
        c.api->refreshAiStatus(nullptr, {});
        // Looks through all the recorded signals for one that carried true, since the last one may
        // already say false.
        QTRY_VERIFY(std::any_of(wentOffline.cbegin(), wentOffline.cend(),
                                [](const QList<QVariant> &args) { return args.at(0).toBool(); }));
        // Queued while requests still go to the dead address; the test never calls flush() itself.
        outbox.add(TxnType::Expense, 1_money, QString(), std::nullopt, QDateTime::currentDateTime(), std::nullopt,
                   std::nullopt);
        config::setBackendBaseUrlForTests(backend.server.baseUrl());
        // This request reaches the real backend again and clears the offline flag, and that change
        // alone has to start the flush.
        c.api->refreshAiStatus(nullptr, {});
        QTRY_VERIFY(outbox.queue().isEmpty());
        QCOMPARE(backend.posts().size(), 1);
    }

    // Discarding removes the entry and only our own copy, never the user's file.
    void discardKeepsUsersFiles() {
        Backend backend;
        Client c;
        c.storeSession();
        QVERIFY(c.load());
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        outbox.load();
        const QString receipt = writeFile(c.dir.filePath(QStringLiteral("user/receipt.jpg")), "JPEG");
        const auto copied = outbox.add(TxnType::Expense, 1_money, QString(), std::nullopt, QDateTime::currentDateTime(),
                                       receipt, std::nullopt);
        // Entries are discarded by their client id.
        outbox.discard(copied.clientUuid);
        QVERIFY(!QFile::exists(*copied.attachmentPath));
        QVERIFY(QFile::exists(receipt));
        QVERIFY(outbox.queue().isEmpty());

        // Entries pointing at user files (a copy that failed, or a stored path
        // that only looks like ours) lose the entry, never the file.
        const QString inOtherOutbox = writeFile(c.dir.filePath(QStringLiteral("docs/outbox/factura.pdf")), "PDF");
        // The text begins with the outbox folder's path, but the ".." leads out of it, so a plain
        // prefix check would take the file for our own copy.
        const QString sneaky = c.outboxFolder() + QStringLiteral("/../user/receipt.jpg");
        // The folder has to exist for a path through its ".." to resolve on some systems. Without
        // it, a wrong deletion could fail unnoticed and the case would pass for the wrong reason.
        QDir().mkpath(c.outboxFolder());
        QJsonArray stored;
        for (const QString &path : {inOtherOutbox, sneaky}) {
            // The path doubles as the client id, so each entry can be discarded by its path below.
            QJsonObject o{{"clientUuid", path}, {"issueToTrackId", 7}, {"type", "expense"}, {"amount", 1},
                          {"occurredAt", "2024-01-01T10:00:00.000"}, {"queuedAt", "2024-01-01T10:00:00.000"},
                          {"attachmentPath", path}};
            stored.append(o);
        }
        c.prefs->setString(Outbox::kQueueKey, QString::fromUtf8(QJsonDocument(stored).toJson()));
        // A new Outbox is needed to read the hand-written queue; the first has already loaded its
        // own.
        Outbox reloaded(*c.api, *c.prefs, c.outboxFolder());
        reloaded.load();
        QCOMPARE(reloaded.queue().size(), 2);
        reloaded.discard(inOtherOutbox);
        reloaded.discard(sneaky);
        QVERIFY(reloaded.queue().isEmpty());
        QVERIFY(QFile::exists(inOtherOutbox));
        QVERIFY(QFile::exists(receipt));
    }

    // An unreadable stored queue is kept aside, and one bad element does not lose the others.
    void unreadableQueueIsKeptAside_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("kept");
        // The smallest entry these cases use that loads; the rows break it or put something bad
        // beside it.
        const QString good = QStringLiteral(
            R"({"clientUuid":"g","issueToTrackId":7,"type":"income","amount":1,"occurredAt":"2024-01-01T10:00:00.000","queuedAt":"2024-01-01T10:00:00.000"})");
        QTest::newRow("not json") << "[{\"clientUuid\":" << 0;
        // A valid entry, but as an object at the top level and not in a list, so nothing is kept.
        QTest::newRow("not a list") << good << 0;
        QTest::newRow("a number among entries") << "[1," + good + "]" << 1;
        QTest::newRow("an entry without its id") << "[{\"issueToTrackId\":7}," + good + "]" << 1;
        // The copy is needed because replace() changes the string in place. "7," occurs once,
        // after the book id, so only that becomes 7.0; the altered entry is dropped and the plain
        // one kept.
        QTest::newRow("a book id of 7.0") << "[" + QString(good).replace("7,", "7.0,") + "," + good + "]" << 1;
    }
    void unreadableQueueIsKeptAside() {
        QFETCH(QString, stored);
        QFETCH(int, kept);
        Client c;
        c.prefs->setString(Outbox::kQueueKey, stored);
        // The first backup key is already taken, so the new backup has to go under "_2" and leave
        // "older" untouched.
        c.prefs->setString(Outbox::kBackupKey, QStringLiteral("older"));
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        outbox.load();
        QCOMPARE(outbox.queue().size(), kept);
        // The backup is the stored text exactly as it was, bad elements included, even when some
        // entries could be read.
        QCOMPARE(c.prefs->string(Outbox::kBackupKey + QStringLiteral("_2")), std::optional<QString>(stored));
        QCOMPARE(c.prefs->string(Outbox::kBackupKey), std::optional<QString>(QStringLiteral("older")));
        if (kept) {
            // Loading once more gives the same entries, so setting the bad ones aside did not harm
            // the good ones.
            Outbox again(*c.api, *c.prefs, c.outboxFolder());
            again.load();
            QCOMPARE(again.queue(), outbox.queue());
        } else {
            // With nothing kept, the key is removed, so the next start does not meet the same
            // unreadable text.
            QVERIFY(!c.prefs->contains(Outbox::kQueueKey));
        }
    }

    // A send that timed out and was queued goes again under the same client id.
    void timedOutEntryKeepsItsId() {
        Backend backend;
        Client c;
        c.storeSession();
        QVERIFY(c.load());
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        outbox.load();
        ApiService::setTimeScaleForTests(0.002); // 180 s becomes 360 ms
        const auto late = backend.server.hold();
        {
            // holdNext is shared state of the backend, so it is set under the backend's mutex,
            // held only for the assignment.
            std::lock_guard guard(backend.mutex);
            backend.holdNext = late;
        }
        // The id is made before the first send, so the direct attempt and the queued entry can
        // share it.
        const QString id = Outbox::newUuid();
        NewTransactionExtras extras;
        extras.clientUuid = id;
        std::optional<Result<Transaction>> first;
        // This send goes straight to the ledger API and not through the outbox, as a first attempt
        // would.
        c.api->ledger().createTransaction(TxnType::Expense, 5_money, std::nullopt, std::nullopt,
                                          QDateTime::currentDateTime(), std::nullopt, std::nullopt, extras, nullptr,
                                          [&first](Result<Transaction> r) { first = std::move(r); });
        QTRY_VERIFY(first);
        // A time-out is reported as an offline error and not as a refusal by the server.
        QVERIFY(!first->ok() && first->error().isOffline());
        // Lets the held answer go only after the client has given up on it.
        late->release();
        // The extras carry the id, so add() uses it and does not make a new one.
        const auto entry = outbox.add(TxnType::Expense, 5_money, QString(), std::nullopt, QDateTime::currentDateTime(),
                                      std::nullopt, std::nullopt, extras);
        QCOMPARE(entry.clientUuid, id);
        // Back to normal time before the flush; at the short scale the second send could time out
        // as well.
        ApiService::setTimeScaleForTests(1.0);
        bool done = false;
        outbox.flush([&done] { done = true; });
        QTRY_VERIFY(done);
        QTRY_COMPARE(backend.posts().size(), 2);
        // Both posts carry one id, so a server can recognise the second as a repeat of the first
        // and not a new transaction.
        QCOMPARE(formField(backend.posts()[0], "clientUuid"), id);
        QCOMPARE(formField(backend.posts()[1], "clientUuid"), id);
    }

    // A spread entry keeps its days in the store and sends them; a queue
    // written before entries had days reads, and its entries go unspread.
    void queuedSpreadKeepsItsDays() {
        Backend backend;
        Client c;
        c.storeSession();
        QVERIFY(c.load());
        // This entry has 12 keys, every one the outbox writes except spreadDays.
        c.prefs->setString(Outbox::kQueueKey, QStringLiteral(
            R"([{"clientUuid":"old","issueToTrackId":7,"type":"expense","amount":4,"description":null,"categoryId":null,"occurredAt":"2024-01-01T10:00:00.000","attachmentPath":null,"attachmentName":null,"queuedAt":"2024-01-01T10:00:00.000","attempts":0,"lastError":null}])"));
        NewTransactionExtras extras;
        extras.spreadDays = 3;
        {
            Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
            outbox.load();
            QCOMPARE(outbox.queue().size(), 1);
            // The missing key reads as absent, not as zero days.
            QVERIFY(!outbox.queue().first().spreadDays);
            outbox.add(TxnType::Expense, 90_money, QString(), std::nullopt, QDateTime::currentDateTime(), std::nullopt,
                       std::nullopt, extras);
        }
        // A second Outbox reads both entries back, so the 3 days checked below come from the
        // stored text and not from memory.
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        outbox.load();
        QCOMPARE(outbox.queue().size(), 2);
        QCOMPARE(outbox.queue().at(1).spreadDays, std::optional<int>(3));
        bool done = false;
        outbox.flush([&done] { done = true; });
        QTRY_VERIFY(done);
        const auto posts = backend.posts();
        QCOMPARE(posts.size(), 2);
        // An unspread entry sends no spreadDays field at all.
        QVERIFY(formField(posts[0], "spreadDays").isNull());
        QCOMPARE(formField(posts[1], "spreadDays"), QStringLiteral("3"));
    }

    // An amount queued by an earlier version, a JSON number, reads back to
    // its exact hundredths and is sent as the same decimal text.
    void storedAmountReadsExactly_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("sent");
        // The columns are the number as stored, the hundredths expected in memory and the text
        // expected in the post: 4 is read as 400 and sent as "4.00".
        QTest::newRow("whole") << QStringLiteral("4") << qint64(400) << QStringLiteral("4.00");
        QTest::newRow("half") << QStringLiteral("12.5") << qint64(1250) << QStringLiteral("12.50");
        QTest::newRow("cents no binary fraction holds") << QStringLiteral("0.07") << qint64(7) << QStringLiteral("0.07");
        QTest::newRow("large") << QStringLiteral("1234567.89") << qint64(123456789) << QStringLiteral("1234567.89");
    }
    void storedAmountReadsExactly() {
        QFETCH(QString, stored);
        QFETCH(qint64, cents);
        QFETCH(QString, sent);
        Backend backend;
        Client c;
        c.storeSession();
        QVERIFY(c.load());
        // The amount goes in without quotes, so it is stored as a JSON number.
        c.prefs->setString(
            Outbox::kQueueKey,
            QStringLiteral(R"([{"clientUuid":"old","issueToTrackId":7,"type":"expense","amount":%1,)"
                           R"("occurredAt":"2024-01-01T10:00:00.000","queuedAt":"2024-01-01T10:00:00.000"}])")
                .arg(stored));
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        outbox.load();
        QCOMPARE(outbox.queue().size(), 1);
        QCOMPARE(outbox.queue().first().amount, Cents(cents));
        // Writing the entry again gives units and not hundredths: 1250 becomes 12.5. QCOMPARE on
        // doubles allows a tiny difference, so the exactness rests on the check in hundredths
        // above.
        QCOMPARE(outbox.queue().first().toJson().value(QStringLiteral("amount")).toDouble(), stored.toDouble());
        bool done = false;
        outbox.flush([&done] { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(backend.posts().size(), 1);
        QCOMPARE(formField(backend.posts()[0], "amount"), sent);
    }

    // The back-off: 10 s, then twice as long each time, a minute at most.
    void reconnectBackOff() {
        using std::chrono::milliseconds;
        const ReconnectWatch::BackOff standard;
        QList<qint64> waits;
        for (int attempt = 0; attempt < 6; ++attempt)
            waits << ReconnectWatch::delayBefore(attempt, standard).count();
        // Attempt 0 waits 10 s, attempt 1 waits 20 and attempt 2 waits 40; attempt 3 would wait 80
        // and is cut to 60.
        QCOMPARE(waits, (QList<qint64>{10'000, 20'000, 40'000, 60'000, 60'000, 60'000}));
        // Doubling a thousand times would overflow any built-in integer, so the cap has to hold
        // without computing the full product.
        QCOMPARE(ReconnectWatch::delayBefore(1000, standard).count(), 60'000);
    }

    // Sign-out forgets the waiting entries in memory too: the next user's session sends none of them.
    void signOutDropsWaitingEntries() {
        Backend backend;
        Client c;
        c.storeSession();
        QVERIFY(c.load());
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        outbox.load();
        const QString receipt = writeFile(c.dir.filePath(QStringLiteral("user/receipt.jpg")), "JPEG");
        const auto entry = outbox.add(TxnType::Expense, 1_money, QString(), std::nullopt, QDateTime::currentDateTime(),
                                      receipt, std::nullopt);
        // Set up after add(), so it counts only the change made by sign-out.
        QSignalSpy changed(&outbox, &Outbox::queueChanged);
        // The outbox is not called here; it has to react to the session's sign-out by itself.
        c.api->session().logout();
        QVERIFY(outbox.queue().isEmpty());
        // The queue is dropped in one change, with one signal.
        QCOMPARE(changed.count(), 1);
        QVERIFY(!c.prefs->contains(Outbox::kQueueKey));
        QVERIFY(!QFile::exists(*entry.attachmentPath));
        QVERIFY(QFile::exists(receipt));
        // The next user signs in on this device.
        c.storeSession(QStringLiteral(R"([{"id":20,"name":"Otra"}])"), 20);
        QVERIFY(c.load());
        bool done = false;
        // The same Outbox object is still in use, so an entry left in its memory would be posted
        // under the new session and show up in the count.
        outbox.flush([&done] { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(backend.posts().size(), 0);
    }

    // Queuing without an active book fails with the state error and queues nothing.
    void addWithoutActiveBookFails() {
        Client c;
        // No session is stored or loaded for this client, so there is no active book.
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        try {
            // The error is thrown from add() itself and not passed to a callback, so callers have
            // to catch it around the call.
            outbox.add(TxnType::Expense, 1_money, QString(), std::nullopt, QDateTime::currentDateTime(), std::nullopt,
                       std::nullopt);
            QFAIL("no error");
        } catch (const std::logic_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Nothing to queue against: no active activity."));
        }
        QVERIFY(outbox.queue().isEmpty());
    }

    // The flush runs when the app comes back to the foreground.
    void resumeFlushes() {
        Backend backend;
        Client c;
        c.storeSession();
        AppLock lock(*c.prefs);
        Outbox outbox(*c.api, *c.prefs, c.outboxFolder());
        bool ready = false;
        // Start-up runs here in place of the load() calls the other cases make by hand, and the
        // test waits until it reports ready.
        StartUp::run({*c.api, lock, outbox}, [&] { ready = true; });
        QTRY_VERIFY(ready);
        // One 503 counts as a connection failure, so the entry stays queued with no attempt
        // counted against it.
        backend.answer({503});
        outbox.add(TxnType::Expense, 1_money, QString(), std::nullopt, QDateTime::currentDateTime(), std::nullopt,
                   std::nullopt);
        outbox.flush();
        QTRY_COMPARE(backend.posts().size(), 1);
        // The first flush has to be over before the app resumes, because a trigger during a
        // running flush does not start another.
        QTRY_VERIFY(!outbox.isFlushing());
        // init() already reported Resumed, so the app has to be hidden first for the next report
        // to be a real return to the foreground.
        AppLifecycle::instance().report(LifecycleState::Hidden);
        AppLifecycle::instance().report(LifecycleState::Resumed);
        QTRY_VERIFY(outbox.queue().isEmpty());
        // One post got the 503 and one followed the resume.
        QCOMPARE(backend.posts().size(), 2);
    }
};

// Supplies main() and runs the private slots as cases. The class is defined in this source file,
// so the moc output has to be included after it.
QTEST_MAIN(TestOutbox)
#include "tst_outbox.moc"
