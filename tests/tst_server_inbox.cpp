#include "support/money_literal.h"
#include "support/receipt_files.h"
#include "support/server_fixture.h"

#include "core/db.h"
#include "core/json.h"
#include "core/stand_in_server.h"
#include "core/text_reader.h"
#include "inbox/inbox_store.h"
#include "models/ledger.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

#include <thread>

namespace {

// The address pattern and the unknown recipient further down spell this domain out again, so all
// of them have to change together.
constexpr auto kDomain = "inbox.test";

// One attachment, with its bytes unencoded; eml() does the base64. The name goes into quoted
// header values as it stands, so a quote or line break in it would break the message.
struct MailFile {
    QByteArray name;
    QByteArray type;
    QByteArray bytes;
};

// An e-mail as a mail program writes one: the text, then each file in base64.
QByteArray eml(const QString &to, const QByteArray &subjectHeader, const QString &text, const QList<MailFile> &files = {},
               const QByteArray &extraHeaders = {}) {
    // The subject goes in as raw header bytes, so a caller encodes non-ASCII text first. The
    // Content-Type line follows extraHeaders directly, so each extra header must bring its own
    // line end.
    QByteArray m = "From: Proveedora Andina <facturas@andina.example>\r\nTo: " + to.toUtf8() +
                   "\r\nSubject: " + subjectHeader + "\r\nDate: Mon, 7 Dec 2026 10:00:00 -0500\r\nMIME-Version: 1.0\r\n" +
                   extraHeaders;
    // With no files the message is a single part, and its UTF-8 text is sent unencoded as 8bit.
    if (files.isEmpty())
        return m + "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + text.toUtf8() +
               "\r\n";
    // Parts are separated by lines starting with --b1, so the text must not contain such a line.
    // The base64 alphabet has no hyphen, so file contents cannot be mistaken for a separator.
    m += "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" +
         text.toUtf8() + "\r\n";
    for (const MailFile &f : files) {
        m += "--b1\r\nContent-Type: " + f.type + "; name=\"" + f.name + "\"\r\nContent-Disposition: attachment; filename=\"" +
             f.name + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        const QByteArray b64 = f.bytes.toBase64();
        // Lines are cut at 76 characters, the MIME limit for base64. 100 bytes encode to 136
        // characters and give lines of 76 and 60; an empty file gives no line.
        for (qsizetype i = 0; i < b64.size(); i += 76)
            m += b64.mid(i, 76) + "\r\n";
    }
    return m + "--b1--\r\n";
}

// Tests that start the intake themselves and count its results keep intakeMs at 0. A positive
// value is for the case that waits for the server's own thread.
standin::StandInOptions withDomain(int intakeMs = 0) {
    standin::StandInOptions o = ServerFixture::defaultOptions();
    o.mailDomain = QString::fromLatin1(kDomain);
    o.mailIntakeMs = intakeMs;
    return o;
}

// A message put into the drop folder, as arrived secondsAgo.
void drop(ServerFixture &f, const QString &name, const QByteArray &content, int secondsAgo = 0) {
    // QFile creates no folders, so inbound must exist by now. A failed QVERIFY in this helper
    // marks the test as failed but returns only from the helper, and the caller runs on.
    QFile file(f.dataDir() + QStringLiteral("/inbound/") + name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Buffered bytes written after the time is set would move the modification time back to now,
    // so they go out first.
    file.flush();
    if (secondsAgo > 0)
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo), QFileDevice::FileModificationTime));
}

// Lists plain files only, so an empty sub gives what still lies in inbound itself, without its
// subfolders. A folder that does not exist gives an empty list too.
QStringList filesIn(ServerFixture &f, const QString &sub) {
    return QDir(f.dataDir() + QStringLiteral("/inbound/") + sub).entryList(QDir::Files, QDir::Name);
}

// Replies are read through the Inbox model, so these tests also check that the server's JSON and
// that model agree.
Inbox readInbox(const QByteArray &body) {
    const JsonDocument doc = JsonDocument::parse(body);
    return Inbox::fromJson(doc.root().toObject());
}

} // namespace

// Qt Test runs the private slots as tests, while the private functions above them are only
// helpers. Each test builds its own fixture, so counts over whole tables see only that test's
// data.
class ServerInboxTest : public QObject {
    Q_OBJECT

    ServerFixture::Answer getInbox(ServerFixture &f, const ServerFixture::Account &a) {
        // Listing also takes in the mail waiting in the folder, so several tests use this call as
        // their intake.
        return f.call("GET", QStringLiteral("/api/inbox"), {}, a.token, a.bookId);
    }
    QString makeAddress(ServerFixture &f, const ServerFixture::Account &a) {
        // Each call replaces the account's earlier address. The status is not checked here; a
        // refused call gives an empty string.
        return f.call("POST", QStringLiteral("/api/inbox/address"), {}, a.token, a.bookId).json.value("address").toString();
    }
    ServerFixture::Answer accept(ServerFixture &f, const ServerFixture::Account &a, qint64 id, const QJsonObject &body,
                                 const ServerFixture::Headers &headers = {}) {
        return f.call("POST", QStringLiteral("/api/inbox/%1/accept").arg(id), body, a.token, a.bookId, headers);
    }
    // One waiting document with no file for the account, its currency and amount as the test sets them.
    qint64 waitingDocument(ServerFixture &f, const ServerFixture::Account &a, const QString &address) {
        // The text names no total or currency, so the caller decides both. The subject matters as
        // well: it becomes the entry's description when none is sent. Zero means that no document
        // arrived, and callers check for it.
        drop(f, QStringLiteral("plain.eml"), eml(address, "Recibo", QStringLiteral("Gracias por su compra.")));
        const Inbox in = readInbox(getInbox(f, a).body);
        return in.documents.isEmpty() ? 0 : in.documents.first().id;
    }
    static QJsonObject acceptBody(const char *type, const QJsonValue &amount, const QString &description = {}) {
        // The amount is a QJsonValue so that a test can also send text or null. A description left
        // out is sent as an empty string.
        return {{"type", QString::fromLatin1(type)}, {"amount", amount}, {"description", description}};
    }

private slots:
    void addressesNeedADomainAndCannotBeGuessed();
    void intakeReadsEachMessageHonestly();
    void intakeTakesEachFileOnce();
    void recordingWritesOneEntryWithItsOwnFile();
    // Qt Test finds this by its _data suffix and runs the test of the same name once for each row.
    void foreignAmountsAreConvertedOrRefused_data();
    void foreignAmountsAreConvertedOrRefused();
    void rejectAndWhoMayDoWhat();
};

// Without a mail domain the inbox says so and makes no address; with one, each
// new address is random and the one it replaces stops receiving.
void ServerInboxTest::addressesNeedADomainAndCannotBeGuessed() {
    {
        ServerFixture f;
        const auto a = f.signUp();
        const auto in = getInbox(f, a);
        QCOMPARE(in.status, 200);
        QCOMPARE(in.json.value("domain").toString(), QString());
        QVERIFY(!readInbox(in.body).hasDomain);
        QVERIFY(!readInbox(in.body).address);
        QCOMPARE(f.call("POST", QStringLiteral("/api/inbox/address"), {}, a.token, a.bookId).status, 409);
    }
    ServerFixture f(withDomain());
    const auto a = f.signUp();
    const QString first = makeAddress(f, a);
    // Twenty characters from an alphabet of 32 carry 5 bits each, 100 bits in all, which is what
    // makes an address impractical to guess.
    static const QRegularExpression shape(QStringLiteral("^[a-z2-7]{20}@inbox\\.test$"));
    QVERIFY2(shape.match(first).hasMatch(), qPrintable(first));
    QCOMPARE(readInbox(getInbox(f, a).body).address, first);
    const QString second = makeAddress(f, a);
    QVERIFY(shape.match(second).hasMatch());
    QVERIFY(second != first);
    QCOMPARE(readInbox(getInbox(f, a).body).address, second);

    drop(f, QStringLiteral("old.eml"), eml(first, "Factura vieja", QStringLiteral("Total S/ 10.00")));
    // The upper-case recipient must still reach the account, because addresses are matched without
    // regard to case.
    drop(f, QStringLiteral("new.eml"), eml(second.toUpper(), "Factura nueva", QStringLiteral("Total S/ 10.00")));
    const Inbox in = readInbox(getInbox(f, a).body);
    QCOMPARE(in.documents.size(), 1);
    QCOMPARE(in.documents.first().subject, QStringLiteral("Factura nueva"));
    const QStringList rejected = filesIn(f, QStringLiteral("rejected"));
    QCOMPARE(rejected.size(), 2); // the message and the note of why
    // With no note in the list, value(0) gives an empty name and the open check below fails, where
    // indexing would go out of range.
    QFile reason(f.dataDir() + QStringLiteral("/inbound/rejected/") + rejected.filter(".reason.txt").value(0));
    QVERIFY(reason.open(QIODevice::ReadOnly));
    QVERIFY(reason.readAll().contains("replaced"));
}

// Each kind of message the drop folder can hold: what was found is kept,
// nothing is made up, outside files never steer a path, and nothing is deleted.
void ServerInboxTest::intakeReadsEachMessageHonestly() {
    // The amounts expected below are read out of a PDF and a picture, which needs these programs.
    if (!standin::textReaderReady())
        QSKIP("tesseract with Spanish and English, or pdftotext, is not installed");
    ServerFixture f(withDomain());
    const auto a = f.signUp();
    const auto other = f.signUp();
    const QString address = makeAddress(f, a);
    // Four days back, so a paidOn filled from the day of intake would not match the date printed
    // on the invoice.
    const QDate day = QDateTime::currentDateTimeUtc().date().addDays(-4);
    const QStringList invoice{QStringLiteral("FERRETERIA EL MARTILLO"), QStringLiteral("FACTURA ELECTRONICA F001-778"),
                              QStringLiteral("FECHA: ") + day.toString(QStringLiteral("dd/MM/yyyy")),
                              QStringLiteral("CEMENTO 42KG          120.00"), QStringLiteral("TOTAL A PAGAR USD    120.00")};
    const QStringList receipt{QStringLiteral("BODEGA SANTA ROSA"), QStringLiteral("ARROZ 5KG          22.50"),
                              QStringLiteral("TOTAL S/           22.50")};

    // The ages of 30, 20, 10 and 0 seconds fix the intake order. This attachment's name climbs two
    // folders up and its type is generic; the checks below expect a bare file name and a PDF type.
    drop(f, QStringLiteral("1-pdf.eml"),
         eml(address, "Fw: Factura F001-778",
             QStringLiteral("Hola, te reenvío la factura del cemento.\n\n> citado\nSaludos"),
             {{"../../escape.pdf", "application/octet-stream", pdfOf(invoice)}}), 30);
    // The body is empty, so the shop and total expected below have to come from the picture.
    drop(f, QStringLiteral("2-png.eml"),
         eml(address, "Boleta", QString(), {{"boleta.png", "image/png", pngOf(receiptImage(receipt))}}), 20);
    // No file, a subject in encoded words, a text that names no total.
    drop(f, QStringLiteral("3-text.eml"),
         eml(address, "=?UTF-8?B?" + QStringLiteral("Recibo de luz – Diciembre ñ").toUtf8().toBase64() + "?=",
             QStringLiteral("Adjuntamos su recibo del mes.\nGracias.")), 10);
    // HTML only: the text is read, no markup or script reaches the notes.
    drop(f, QStringLiteral("4-html.eml"),
         "From: Tienda <ventas@tienda.example>\r\nTo: " + address.toUtf8() +
             "\r\nSubject: Pedido\r\nMIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
             "<html><head><style>p{}</style><script>alert(1)</script></head><body><p>Su pedido &amp; factura</p>"
             "<p>Total a pagar: S/ 35.90</p></body></html>\r\n");
    // The domain is right but no account has this address, so the message is rejected.
    drop(f, QStringLiteral("5-unknown.eml"), eml(QStringLiteral("nadie@inbox.test"), "Factura", QStringLiteral("Total 5.00")));
    // The first byte is zero, so the length has to be given or QByteArray would stop at once.
    // sizeof also counts the closing zero, hence the minus one, which leaves 20 bytes.
    static const char kBroken[] = "\x00\x01\x02 not a message \xff\xfe";
    drop(f, QStringLiteral("6-broken.eml"), QByteArray(kBroken, sizeof kBroken - 1));
    drop(f, QStringLiteral("notes.txt"), "not an e-mail file: left where it is");

    // Only messages that became documents count: six .eml files give four, as the unknown
    // recipient and the broken message are rejected. This runs before the list call, which would
    // otherwise take them first.
    QCOMPARE(f.takeInboundMail(), 4);
    const auto answer = getInbox(f, a);
    QCOMPARE(answer.status, 200);
    const Inbox in = readInbox(answer.body);
    QVERIFY(in.hasDomain);
    QCOMPARE(in.documents.size(), 4);
    // Newest first: the order they were taken in, oldest file first.
    const InboxDocument &html = in.documents.at(0);
    const InboxDocument &text = in.documents.at(1);
    const InboxDocument &png = in.documents.at(2);
    const InboxDocument &pdf = in.documents.at(3);

    QCOMPARE(pdf.subject, QStringLiteral("Fw: Factura F001-778"));
    QCOMPARE(pdf.sentBy(), QStringLiteral("facturas@andina.example"));
    QCOMPARE(pdf.amount, 120.0_money);
    QCOMPARE(pdf.currency, QStringLiteral("USD"));
    QCOMPARE(pdf.description, QStringLiteral("FERRETERIA EL MARTILLO"));
    QCOMPARE(pdf.paidOn->date(), day);
    QVERIFY(!pdf.kind);
    // The quoted line starting with > is dropped and the remaining lines are joined with single
    // spaces.
    QCOMPARE(pdf.notes, QStringLiteral("Hola, te reenvío la factura del cemento. Saludos"));
    QCOMPARE(pdf.fileName, QStringLiteral("escape.pdf"));
    QCOMPARE(pdf.status, QStringLiteral("pending"));
    QVERIFY(qAbs(pdf.receivedAt.secsTo(QDateTime::currentDateTimeUtc())) < 120);
    // The file is the user's own: served to them, to no one else.
    const auto file = f.call("GET", *pdf.fileUrl, {}, a.token, a.bookId);
    QCOMPARE(file.status, 200);
    QCOMPARE(file.contentType, QByteArray("application/pdf"));
    // Another account gets 404, not 403, so the reply does not reveal that the file exists.
    QCOMPARE(f.call("GET", *pdf.fileUrl, {}, other.token, other.bookId).status, 404);
    // From a subfolder of inbound, ../../ leads to the data folder itself, where a name used
    // unchanged could have landed.
    QVERIFY(!QFile::exists(f.dataDir() + QStringLiteral("/escape.pdf")));

    QCOMPARE(png.amount, 22.5_money);
    QCOMPARE(png.currency, QStringLiteral("PEN"));
    QCOMPARE(png.description, QStringLiteral("BODEGA SANTA ROSA"));

    QCOMPARE(text.subject, QStringLiteral("Recibo de luz – Diciembre ñ"));
    QVERIFY(!text.amount && !text.currency && !text.fileUrl);
    QVERIFY(!text.description); // a forwarding note's first words are no merchant
    QCOMPARE(text.notes, QStringLiteral("Adjuntamos su recibo del mes. Gracias."));

    QCOMPARE(html.amount, 35.9_money);
    QVERIFY(!html.notes->contains(QLatin1Char('<')) && !html.notes->contains(QStringLiteral("alert")));
    QVERIFY(html.notes->contains(QStringLiteral("Su pedido & factura")));

    // All seven dropped files are accounted for: four done, two rejected with a note each, and one
    // left in place. An empty taking folder shows that no message was left halfway.
    QCOMPARE(filesIn(f, QStringLiteral("done")).size(), 4);
    // The end anchor keeps out a note whose own name contains .eml.
    QCOMPARE(filesIn(f, QStringLiteral("rejected")).filter(QRegularExpression("\\.eml$")).size(), 2);
    QCOMPARE(filesIn(f, QStringLiteral("rejected")).filter(".reason.txt").size(), 2);
    QCOMPARE(filesIn(f, QString()), QStringList{QStringLiteral("notes.txt")});
    QVERIFY(filesIn(f, QStringLiteral("taking")).isEmpty());
    // Another user's inbox is their own.
    QVERIFY(readInbox(getInbox(f, other).body).documents.isEmpty());

    // The account goes with its documents' files.
    standin::ServerContext &ctx = *f.server().context();
    const qint64 filesBefore = ctx.db().scalar("SELECT COUNT(*) FROM files");
    // Deleting an account takes a code, so one is requested first and then read back from the
    // fixture.
    QCOMPARE(f.call("POST", QStringLiteral("/api/account/delete-code"), {}, a.token).status, 200);
    QCOMPARE(f.call("DELETE", QStringLiteral("/api/account"), {{"code", f.latestCode(a.email)}}, a.token).status, 200);
    // Two files go, the PDF and the picture; the text and HTML messages brought none.
    QCOMPARE(ctx.db().scalar("SELECT COUNT(*) FROM files"), filesBefore - 2);
    QCOMPARE(ctx.db().scalar("SELECT COUNT(*) FROM inbox_documents"), 0);
}

// Two intakes at once (the list call and the server's own thread) never take
// one file twice; and the thread takes mail with nobody reading the inbox.
void ServerInboxTest::intakeTakesEachFileOnce() {
    {
        ServerFixture f(withDomain());
        const auto a = f.signUp();
        const QString address = makeAddress(f, a);
        for (int i = 0; i < 12; ++i)
            drop(f, QStringLiteral("m%1.eml").arg(i), eml(address, "Factura", QStringLiteral("Total S/ 1.00")));
        standin::ServerContext &ctx = *f.server().context();
        // Each thread writes its own slot and both are read after the joins, so the counts need no
        // lock.
        int taken[2] = {0, 0};
        std::thread one([&] { taken[0] = standin::inbox::takeInbound(ctx); });
        std::thread two([&] { taken[1] = standin::inbox::takeInbound(ctx); });
        one.join();
        two.join();
        // How the work is split is open, 5 and 7 or 12 and 0; only the sum is fixed. The row and
        // file counts below confirm it independently of what the calls return.
        QCOMPARE(taken[0] + taken[1], 12);
        QCOMPARE(ctx.db().scalar("SELECT COUNT(*) FROM inbox_documents"), 12);
        QCOMPARE(filesIn(f, QStringLiteral("done")).size(), 12);
    }
    // From here on the inbox is not listed, since that call would take the mail itself and hide
    // whether the thread works.
    ServerFixture f(withDomain(50));
    const auto a = f.signUp();
    const QString address = makeAddress(f, a);
    drop(f, QStringLiteral("late.eml"), eml(address, "Factura", QStringLiteral("Total S/ 1.00")));
    // The thread runs in its own time, so the count is polled for up to five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(f.server().context()->db().scalar("SELECT COUNT(*) FROM inbox_documents"), 1, 5000);
}

// Recording writes exactly one ordinary entry in the active book, in cents,
// with a copy of the file of its own; a second click, or a retry, records nothing more.
void ServerInboxTest::recordingWritesOneEntryWithItsOwnFile() {
    ServerFixture f(withDomain());
    const auto a = f.signUp();
    const QString address = makeAddress(f, a);
    // The invoice says 10.00 while the request below sends 12.5, so the booked amount shows that
    // the user's figure wins over the one read.
    drop(f, QStringLiteral("f.eml"),
         eml(address, "Factura 15", QStringLiteral("Adjunto."), {{"factura.pdf", "application/pdf", pdfOf({"TOTAL 10.00"})}}));
    QCOMPARE(f.takeInboundMail(), 1);
    // value(0) gives a default document when the list is empty, leaving the next check to fail
    // cleanly.
    const InboxDocument doc = readInbox(getInbox(f, a).body).documents.value(0);
    QVERIFY(doc.id > 0 && doc.fileUrl);

    const auto done = accept(f, a, doc.id, acceptBody("expense", 12.5, QString()), {{"Idempotency-Key", "accept-1"}});
    QCOMPARE(done.status, 200);
    QCOMPARE(done.json.value("status").toString(), QStringLiteral("accepted"));
    const qint64 entryId = done.json.value("transactionId").toInteger();
    QVERIFY(entryId > 0);
    const auto entry = f.call("GET", QStringLiteral("/api/transactions/%1").arg(entryId), {}, a.token, a.bookId);
    QCOMPARE(entry.status, 200);
    QCOMPARE(entry.json.value("amount").toDouble(), 12.5);
    QCOMPARE(entry.json.value("type").toString(), QStringLiteral("expense"));
    QCOMPARE(entry.json.value("description").toString(), QStringLiteral("Factura 15")); // empty takes the subject
    QCOMPARE(entry.json.value("origin").toObject().value("kind").toString(), QStringLiteral("manual"));
    QCOMPARE(entry.json.value("attachmentName").toString(), QStringLiteral("factura.pdf"));
    // Neither the invoice nor the request names a day, so the entry falls on today by the book's
    // clock. At 02:00 UTC it is still 21:00 the day before in Lima, so both sides are converted
    // before the dates are compared.
    const QDate bookToday = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone("America/Lima")).date();
    QCOMPARE(QDateTime::fromString(entry.json.value("occurredAt").toString(), Qt::ISODateWithMs)
                 .toTimeZone(QTimeZone("America/Lima"))
                 .date(),
             bookToday);

    // A retry with the same key gets the same answer; a second click without one is refused.
    QCOMPARE(accept(f, a, doc.id, acceptBody("expense", 12.5), {{"Idempotency-Key", "accept-1"}}).status, 200);
    // Other values and no key, so the refusal rests on the document's state and not on a repeated
    // request.
    const auto again = accept(f, a, doc.id, acceptBody("income", 50));
    QCOMPARE(again.status, 409);
    QCOMPARE(again.json.value("code").toString(), QStringLiteral("already_dealt_with"));
    standin::ServerContext &ctx = *f.server().context();
    // The column issue_to_track_id holds the id of the entry's book. The count covers all three
    // accept calls above.
    QCOMPARE(ctx.db().scalar("SELECT COUNT(*) FROM transactions WHERE issue_to_track_id = ?", {a.bookId}), 1);
    QCOMPARE(ctx.db().scalar("SELECT COUNT(*) FROM audit_log WHERE action = 'inbox.accepted'"), 1);

    // Deleting the entry takes its copy, never the document's file.
    QCOMPARE(f.call("DELETE", QStringLiteral("/api/transactions/%1").arg(entryId), {}, a.token, a.bookId).status, 204);
    QCOMPARE(f.call("GET", *doc.fileUrl, {}, a.token, a.bookId).status, 200);
}

void ServerInboxTest::foreignAmountsAreConvertedOrRefused_data() {
    // Values in each row follow the order of these columns, and QFETCH asks for them by the same
    // names and types.
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("status");
    QTest::addColumn<double>("booked");
    QTest::addColumn<QString>("recorded");
    // The book is in PEN and the expected rate is 3.75: 12.00 USD times 3.75 is 45.00.
    QTest::newRow("known rate") << "USD" << "Cemento" << 200 << 45.0 << "Cemento (USD 12.00)";
    // The code is matched in any case and noted in capitals. The empty description falls back to
    // the subject set in waitingDocument.
    QTest::newRow("lower-case code") << "usd" << "" << 200 << 45.0 << "Recibo (USD 12.00)";
    // A description that already carries the note does not get it twice.
    QTest::newRow("note already there") << "USD" << "Taxi (USD 12.00)" << 200 << 45.0 << "Taxi (USD 12.00)";
    // The book's own currency is neither converted nor noted, even in lower case.
    QTest::newRow("the book's own") << "pen" << "Taxi" << 200 << 12.0 << "Taxi";
    // The last two values are fillers, as the test returns before it reads them for a refused
    // document.
    QTest::newRow("no rate") << "XYZ" << "Taxi" << 409 << 0.0 << "";
}

// A document in another currency is booked in the book's at the table's rate
// with the printed amount noted; without a rate nothing is recorded.
void ServerInboxTest::foreignAmountsAreConvertedOrRefused() {
    QFETCH(QString, currency);
    QFETCH(QString, description);
    QFETCH(int, status);
    QFETCH(double, booked);
    QFETCH(QString, recorded);
    ServerFixture f(withDomain());
    const auto a = f.signUp(); // a PEN book
    const qint64 id = waitingDocument(f, a, makeAddress(f, a));
    QVERIFY(id > 0);
    standin::ServerContext &ctx = *f.server().context();
    // The currency is written straight into the table because the message names none; this also
    // allows lower-case and unknown codes.
    ctx.db().exec("UPDATE inbox_documents SET currency = ? WHERE id = ?", {currency, id});

    const auto answer = accept(f, a, id, acceptBody("expense", 12, description));
    QCOMPARE(answer.status, status);
    // A refusal must leave no trace: no entry is written and the document is still pending.
    if (status != 200) {
        QCOMPARE(answer.json.value("code").toString(), QStringLiteral("no_rate"));
        QCOMPARE(ctx.db().scalar("SELECT COUNT(*) FROM transactions"), 0);
        QCOMPARE(readInbox(getInbox(f, a).body).pending().size(), 1);
        return;
    }
    const auto entry = f.call("GET", QStringLiteral("/api/transactions/%1").arg(answer.json.value("transactionId").toInteger()),
                              {}, a.token, a.bookId);
    QCOMPARE(entry.json.value("amount").toDouble(), booked);
    QCOMPARE(entry.json.value("description").toString(), recorded);
}

// Discarding records nothing; only the book's admins, and only the
// document's owner, act on it; bad values are refused.
void ServerInboxTest::rejectAndWhoMayDoWhat() {
    ServerFixture f(withDomain());
    const auto a = f.signUp();
    const auto member = f.signUp();
    f.addMember(a.bookId, member.userId, false);
    const qint64 id = waitingDocument(f, a, makeAddress(f, a));
    QVERIFY(id > 0);

    // The member's own token combined with the owner's book. Used this way the member is not an
    // admin and gets 403; the plain member account points to their own book, where they are one,
    // and gets 404.
    const ServerFixture::Account asMember{member.userId, member.email, {}, member.token, a.bookId};
    QCOMPARE(getInbox(f, asMember).status, 403);
    QCOMPARE(accept(f, asMember, id, acceptBody("expense", 5)).status, 403);
    // Another admin (of their own book) does not reach this user's document.
    QCOMPARE(accept(f, member, id, acceptBody("expense", 5)).status, 404);

    // Zero, negative, text and null amounts are refused. None of these attempts settles the
    // document, or the reject below could not return 200.
    for (const QJsonValue &amount : {QJsonValue(0), QJsonValue(-3), QJsonValue(QStringLiteral("abc")), QJsonValue()})
        QCOMPARE(accept(f, a, id, acceptBody("expense", amount)).status, 400);
    QCOMPARE(accept(f, a, id, acceptBody("gift", 5)).status, 400);

    const QString reject = QStringLiteral("/api/inbox/%1/reject").arg(id);
    const auto rejected = f.call("POST", reject, {}, a.token, a.bookId);
    QCOMPARE(rejected.status, 200);
    QCOMPARE(rejected.json.value("status").toString(), QStringLiteral("rejected"));
    // A decision is final: once discarded, the document can be neither discarded again nor
    // accepted.
    QCOMPARE(f.call("POST", reject, {}, a.token, a.bookId).status, 409);
    QCOMPARE(accept(f, a, id, acceptBody("expense", 5)).status, 409);
    QCOMPARE(f.server().context()->db().scalar("SELECT COUNT(*) FROM transactions"), 0);
    const Inbox in = readInbox(getInbox(f, a).body);
    // A discarded document stays in the list; only pending() leaves it out.
    QCOMPARE(in.documents.size(), 1);
    QVERIFY(in.pending().isEmpty());
}

// Supplies main with the application object that drawing text into images and PDFs relies on. The
// .moc include has to follow because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(ServerInboxTest)
#include "tst_server_inbox.moc"
