// The customer file: people and companies a business sells to, with their
// documents and, in a United States book, their sales-tax exemption and its
// certificate.

#include "core/query_terms.h"
#include "customers/customer_store.h"

#include "core/api_router.h"
#include "core/book_facts.h"
#include "core/db.h"
#include "core/file_store.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace standin {

namespace customers {
namespace {
// The customer record the app reads, as core hands it to the other areas.
QJsonObject customerRecordJson(ServerContext &ctx, qint64 bookId, qint64 customerId);
} // namespace
} // namespace customers

namespace {

constexpr int kMaxName = 200;
// A larger limit is lowered to this, not refused.
constexpr int kMaxLimit = 500;

// Text keys of the editor; an update without one of them clears its column.
struct TextField {
    // The field's name in the request, which often differs from its column: taxId is stored in ruc
    // and documentId in dni.
    const char *key;
    const char *column;
    int maxLength;
};
const TextField kTexts[] = {
    {"firstName", "first_name", 120}, {"lastName", "last_name", 120},   {"taxId", "ruc", 32},
    {"documentId", "dni", 32},        {"legalName", "legal_name", 200}, {"email", "email", 254},
    {"phone", "phone", 40},           {"address", "address", 300},
};
// The exemption's texts, which change only when they are sent.
const TextField kExemptionTexts[] = {
    {"exemptionReason", "exemption_reason", 40},
    {"exemptionNumber", "exemption_number", 60},
};

using Changes = customers::CustomerColumns;

// Length is measured after trimming, and a text that is too long is refused, not cut. A blank one
// becomes a null, so the column holds either real text or NULL.
QVariant textValue(const JsonBody &body, const char *key, int maxLength) {
    const QString k = QString::fromLatin1(key);
    const QString t = body.text(k).trimmed();
    if (t.size() > maxLength)
        JsonBody::invalid(k);
    return t.isEmpty() ? QVariant() : QVariant(t);
}

// "YYYY-MM-DD"; the empty text (or no key) clears the day.
QVariant dayValue(const JsonBody &body, const char *key) {
    const QString k = QString::fromLatin1(key);
    const auto day = queryDay(body.text(k), k);
    // Written back in ISO form, the form expired() parses.
    return day ? QVariant(day->toString(Qt::ISODate)) : QVariant();
}

// The columns a save writes. Creating fills every column; an update replaces
// the editor's fields, keeps the flags that were not sent, and touches the
// exemption only through the keys that came.
Changes readFields(const JsonBody &body, bool creating) {
    Changes out;
    const QString name = body.requiredText(QStringLiteral("name"));
    if (name.size() > kMaxName)
        JsonBody::invalid(QStringLiteral("name"));
    out.append({QStringLiteral("name"), name});
    // Each of these columns is written whether or not its key came, so an update must send the
    // whole form: a body with just a name empties these eight and the birth date.
    for (const TextField &f : kTexts)
        out.append({QString::fromLatin1(f.column), textValue(body, f.key, f.maxLength)});
    out.append({QStringLiteral("birth_date"), dayValue(body, "birthDate")});

    // An empty optional means the key was not sent. Creating then falls back to the same values as
    // the table's defaults: a person, and a customer.
    const auto isCompany = body.optFlag(QStringLiteral("isCompany"));
    if (isCompany || creating)
        out.append({QStringLiteral("is_company"), isCompany.value_or(false)});
    const auto isCustomer = body.optFlag(QStringLiteral("isCustomer"));
    if (isCustomer || creating)
        out.append({QStringLiteral("is_customer"), isCustomer.value_or(true)});

    // When a new customer comes without this flag, the column is left to its default of 0.
    if (const auto exempt = body.optFlag(QStringLiteral("taxExempt")))
        out.append({QStringLiteral("tax_exempt"), *exempt});
    // contains() tells a missing key from a blank text: the first leaves the column as it is, the
    // second clears it.
    for (const TextField &f : kExemptionTexts)
        if (body.contains(QString::fromLatin1(f.key)))
            out.append({QString::fromLatin1(f.column), textValue(body, f.key, f.maxLength)});
    if (body.contains(QStringLiteral("exemptionState"))) {
        static const QRegularExpression state(QStringLiteral("^[A-Z]{2}$"));
        // Upper case is stored because exemptToday compares the state exactly: " tx " becomes
        // "TX", while "Texas" is refused. Only the two-letter shape is checked, not that such a
        // state exists.
        const QString s = body.text(QStringLiteral("exemptionState")).trimmed().toUpper();
        if (!s.isEmpty() && !state.match(s).hasMatch())
            JsonBody::invalid(QStringLiteral("exemptionState"));
        out.append({QStringLiteral("exemption_state"), s.isEmpty() ? QVariant() : QVariant(s)});
    }
    if (body.contains(QStringLiteral("exemptionExpiresAt")))
        out.append({QStringLiteral("exemption_expires_at"), dayValue(body, "exemptionExpiresAt")});
    return out;
}

qint64 insertCustomer(ServerContext &ctx, qint64 bookId, const JsonBody &body) {
    // The body is read in full before the insert starts, so a refused field leaves no row behind.
    return customers::insertCustomerRow(ctx.db(), bookId, ctx.nowText(), readFields(body, true));
}

// 404 unless the customer is in the book and not deleted.
void requireLive(Db &db, qint64 bookId, qint64 id) {
    // Writers call this inside their own transaction, because the row functions that follow pick
    // the customer by id alone.
    if (!customers::liveCustomerInBook(db, bookId, id))
        throw ApiError(404, QStringLiteral("not_found"));
}

void updateCustomer(ServerContext &ctx, qint64 bookId, qint64 id, const JsonBody &body) {
    // Read before the transaction opens, so a bad body is refused without touching the database.
    const customers::CustomerColumns fields = readFields(body, false);
    Db &db = ctx.db();
    // The check and the write share a transaction, so the customer cannot be deleted between the
    // two.
    db.transaction([&] {
        requireLive(db, bookId, id);
        customers::updateCustomerRow(db, id, ctx.nowText(), fields);
    });
}

QDate todayIn(ServerContext &ctx, qint64 bookId) {
    // The day is the book's, not the server's: at 03:00 UTC it is still 22:00 of the day before in
    // Lima.
    return ctx.now().toTimeZone(bookFacts(ctx.db(), bookId).zone).date();
}

// An exemption runs through its last day.
bool expired(const DbRow &r, const QDate &today) {
    // Without a last day the exemption does not run out.
    if (r.isNull("exemption_expires_at"))
        return false;
    const QDate until = QDate::fromString(r.text("exemption_expires_at"), Qt::ISODate);
    // With a last day of June 30 this is false on June 30 and true from July 1.
    return until.isValid() && until < today;
}

// The labels of a customer's two document numbers (dni's, then ruc's) in
// the book's country, the same in both languages; none where the app keeps
// its own neutral pair.
QJsonArray documentLabels(const QString &country) {
    if (country == QLatin1String("PE"))
        return {QStringLiteral("DNI"), QStringLiteral("RUC")};
    if (country == QLatin1String("US"))
        return {QStringLiteral("ID"), QStringLiteral("EIN")};
    return {};
}

// The day and the labels are passed in because they are the same for a whole list, which would
// otherwise read the book's facts again for every row.
QJsonObject rowJson(const DbRow &r, const QDate &today, const QJsonArray &labels) {
    // The id decides, not the name: a file deleted elsewhere clears the id and leaves its name in
    // the row, so the name is sent only along with a file.
    const bool hasFile = !r.isNull("exemption_file_id");
    QJsonObject o{
        {QStringLiteral("id"), r.integer("id")},
        {QStringLiteral("name"), r.text("name")},
        {QStringLiteral("firstName"), r.textOrNull("first_name")},
        {QStringLiteral("lastName"), r.textOrNull("last_name")},
        {QStringLiteral("ruc"), r.textOrNull("ruc")},
        {QStringLiteral("dni"), r.textOrNull("dni")},
        {QStringLiteral("email"), r.textOrNull("email")},
        {QStringLiteral("phone"), r.textOrNull("phone")},
        {QStringLiteral("address"), r.textOrNull("address")},
        {QStringLiteral("birthDate"), r.textOrNull("birth_date")},
        {QStringLiteral("isCompany"), r.flag("is_company")},
        {QStringLiteral("isCustomer"), r.flag("is_customer")},
        {QStringLiteral("legalName"), r.textOrNull("legal_name")},
        {QStringLiteral("taxExempt"), r.flag("tax_exempt")},
        {QStringLiteral("exemptionReason"), r.textOrNull("exemption_reason")},
        {QStringLiteral("exemptionNumber"), r.textOrNull("exemption_number")},
        {QStringLiteral("exemptionState"), r.textOrNull("exemption_state")},
        {QStringLiteral("exemptionExpiresAt"), r.textOrNull("exemption_expires_at")},
        {QStringLiteral("exemptionExpired"), expired(r, today)},
        {QStringLiteral("hasExemptionFile"), hasFile},
        {QStringLiteral("exemptionFileName"),
         hasFile ? r.textOrNull("exemption_file_name") : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("lendingBlocked"), r.flag("lending_blocked")},
        {QStringLiteral("blockedNote"), r.textOrNull("blocked_note")},
    };
    // An absent key tells the app to use its own labels.
    if (!labels.isEmpty())
        o.insert(QStringLiteral("documentLabels"), labels);
    return o;
}

// The client's file name is kept only to be shown: no folders, no control or
// direction characters.
QString displayName(const QString &fileName) {
    // The cut falls after the last separator of either kind: in C:\docs\cert.pdf that is position
    // 7, so the name starts at 8. With no separator both searches give -1 and the whole name
    // stays.
    QString name = fileName.mid(
        std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\'))) + 1);
    // Direction marks fall in the format category; left in, they could show a name's ending in
    // another order than it is stored.
    name.removeIf([](QChar c) { return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format; });
    // Trimmed after the removal, which can bare blanks at the ends. The cut at 120 may take the
    // extension, which does no harm as the name is not used to find the file.
    name = name.trimmed().left(120);
    return name.isEmpty() ? QStringLiteral("certificate") : name;
}

void storeCertificate(ServerContext &ctx, qint64 bookId, qint64 userId, qint64 id, const UploadedFile &upload) {
    Db &db = ctx.db();
    // Checked before storing, so an unknown customer costs no file.
    requireLive(db, bookId, id);
    // The file is stored outside the transaction, so from here on a failure has to remove it by
    // hand.
    const StoredFile stored = ctx.files().store(upload, FileKind::ImageOrPdf, ctx.options().maxUploadBytes, bookId,
                                                userId);
    qint64 previous = 0;
    try {
        db.transaction([&] {
            // Checked again because the customer may have been deleted while the file was being
            // stored.
            requireLive(db, bookId, id);
            // Read in the same transaction that replaces it, so two uploads at once cannot both
            // take the same file for the previous one.
            previous = customers::certificateFileId(db, bookId, id);
            customers::setCertificate(db, id, stored.id, displayName(upload.fileName), ctx.nowText());
        });
    } catch (...) {
        // No row points to the new file after a rollback, so it would stay behind unused.
        ctx.files().remove(stored.id);
        throw;
    }
    // The old certificate goes after the commit; removed earlier, a rollback would leave the
    // customer pointing to a file that is gone.
    if (previous > 0)
        ctx.files().remove(previous);
}

void answerCustomer(ApiRequest &rq, ApiReply &rp, qint64 id, int status = 200) {
    // The record is read back from the database, so the app gets the values as trimmed and
    // normalized by the save.
    rp.json(customers::customerRecordJson(rq.ctx(), rq.bookId(), id), status);
}

// ---- routes

void listCustomers(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    int limit = 25;
    if (rq.hasQuery("limit")) {
        bool ok = false;
        limit = rq.query("limit").trimmed().toInt(&ok);
        // A limit that is no number or is below 1 is refused, while one that is too high is
        // lowered further down: 900 becomes 500.
        if (!ok || limit < 1)
            JsonBody::invalid(QStringLiteral("limit"));
    }
    const QString all = rq.query("all").trimmed();
    // Other values, "TRUE" among them, leave the list to customers alone.
    const bool everybody = all == QLatin1String("1") || all == QLatin1String("true");
    // Folded the same way as search_key, which customerRows compares it with. An empty text adds
    // no condition.
    const QString q = rq.query("q").trimmed().toCaseFolded();

    // One reading of the book's facts serves the zone and the country for the whole list.
    const BookFacts book = bookFacts(db, rq.bookId());
    const QDate today = rq.ctx().now().toTimeZone(book.zone).date();
    const QJsonArray labels = documentLabels(book.country);
    QJsonArray items;
    const customers::CustomerFilter filter{everybody, q, std::min(limit, kMaxLimit)};
    for (const DbRow &r : customers::customerRows(db, rq.bookId(), filter))
        items.append(rowJson(r, today, labels));
    rp.json(QJsonObject{{QStringLiteral("items"), items}});
}

void createCustomer(ApiRequest &rq, ApiReply &rp) {
    // The insert runs first and hands its new id to the answer, which goes out as 201.
    answerCustomer(rq, rp, insertCustomer(rq.ctx(), rq.bookId(), rq.body()), 201);
}

void saveCustomer(ApiRequest &rq, ApiReply &rp) {
    const qint64 id = rq.idParam(1);
    // Throws 404 for a customer who is deleted or in another book, so the answer below is reached
    // only after a save.
    updateCustomer(rq.ctx(), rq.bookId(), id, rq.body());
    answerCustomer(rq, rp, id);
}

// Kept as deleted: past sales and quotes still name the customer.
void deleteCustomer(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    // Check and mark are one statement, so of two deletions at once one answers 204 and the other
    // 404.
    if (!customers::markCustomerDeleted(ctx.db(), rq.bookId(), rq.idParam(1), ctx.nowText()))
        throw ApiError(404, QStringLiteral("not_found"));
    rp.noContent();
}

void uploadCertificate(ApiRequest &rq, ApiReply &rp) {
    const qint64 id = rq.idParam(1);
    const auto upload = rq.file("file");
    if (!upload)
        throw ApiError(400, QStringLiteral("file_missing"),
                       rq.tr("Falta el certificado.", "The certificate is missing."), QStringLiteral("file"));
    storeCertificate(rq.ctx(), rq.bookId(), rq.userId(), id, *upload);
    answerCustomer(rq, rp, id);
}

void deleteCertificate(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const qint64 id = rq.idParam(1);
    // Set inside the transaction and used after it: the file is removed once the row no longer
    // points to it. Without a certificate it stays 0, and the answer is still the customer.
    qint64 fileId = 0;
    ctx.db().transaction([&] {
        requireLive(ctx.db(), rq.bookId(), id);
        fileId = customers::certificateFileId(ctx.db(), rq.bookId(), id);
        customers::setCertificate(ctx.db(), id, QVariant(), QVariant(), ctx.nowText());
    });
    if (fileId > 0)
        ctx.files().remove(fileId);
    // The app reads the customer back from this answer: 200, never 204.
    answerCustomer(rq, rp, id);
}

// A tax document: members only, through the headers; no address carries a token.
void certificateFile(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    // The lookup is bound to the book, so a customer of another book gives 0 and the same 404 as
    // one without a certificate.
    const qint64 fileId = customers::certificateFileId(ctx.db(), rq.bookId(), rq.idParam(1));
    const auto file = fileId > 0 ? ctx.files().find(fileId) : std::nullopt;
    if (!file)
        throw ApiError(404, QStringLiteral("not_found"));
    // Makes a browser download the document instead of opening it in the page.
    rp.header("Content-Disposition", "attachment");
    rp.file(ctx.files().pathOf(*file), file->contentType);
}

// ---- demo

// A one-page PDF with a few lines of text, written by hand so seeding needs
// no font database.
QByteArray smallPdf(const QStringList &lines) {
    // Sets 14-point type, starts at x 56 and y 780 in points from the bottom left, and moves 20
    // down after each line: the second line stands at 760, the third at 740. Long lines are not
    // wrapped.
    QByteArray content = "BT /F1 14 Tf 56 780 Td 20 TL\n";
    for (const QString &line : lines) {
        // Latin-1 gives one byte per character; characters outside it are lost.
        QByteArray text = line.toLatin1();
        // Backslashes are doubled first; done last, this would also double those put before the
        // parentheses, which mark the ends of a PDF string.
        text.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
        content += "(" + text + ") Tj T*\n";
    }
    content += "ET\n";
    // Objects are numbered by their place here, from 1, and refer to one another by that number:
    // "5 0 R" is the content at the end. A change of order must change the references too.
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is added, so it points to its first byte. The
        // header has 9 bytes, which makes the first offset 9.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // One entry more than there are objects, because entry 0 is the head of the free list: 6 for
    // these 5.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // The format wants entries of exactly 20 bytes: ten digits, a space, five digits, a space, the
    // letter, and a two-byte line end, here a space and a line break.
    for (qsizetype o : offsets)
        pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

void seedCustomers(ServerContext &ctx, const DemoSeed &demo) {
    // Demo customers pass through the same reading and limits as a request, so a field the editor
    // would refuse fails here too.
    auto add = [&](qint64 book, const QJsonObject &fields) { return insertCustomer(ctx, book, JsonBody(fields)); };
    // Days are counted from the time of seeding, so a fresh demo shows one exemption in force and
    // one that has run out.
    const QString nextYear = ctx.now().date().addYears(1).toString(Qt::ISODate);
    const QString lastMonth = ctx.now().date().addMonths(-1).toString(Qt::ISODate);

    add(demo.peruBookId, {{"name", "Distribuidora El Sol S.A.C."},
                          {"isCompany", true},
                          {"legalName", "Distribuidora El Sol S.A.C."},
                          {"taxId", "20512345678"},
                          {"email", "compras@elsol.example"},
                          {"phone", "+51 1 456 7890"},
                          {"address", "Jr. Huallaga 455, Lima"}});
    add(demo.peruBookId, {{"name", QStringLiteral("María Quispe Huamán")},
                          {"firstName", QStringLiteral("María")},
                          {"lastName", QStringLiteral("Quispe Huamán")},
                          {"documentId", "41234567"},
                          {"phone", "+51 987 654 321"}});
    add(demo.peruBookId, {{"name", QStringLiteral("Jorge Ramírez")},
                          {"firstName", "Jorge"},
                          {"lastName", QStringLiteral("Ramírez")},
                          {"documentId", "09876543"},
                          {"email", "jorge.ramirez@example.com"},
                          {"birthDate", "1988-07-14"}});
    add(demo.peruBookId,
        {{"name", QStringLiteral("Rosa Chávez")}, {"documentId", "72345678"}, {"phone", "+51 912 345 678"}});
    add(demo.peruBookId, {{"name", "Luis Torres"},
                          {"isCustomer", false},
                          {"phone", "+51 945 111 222"},
                          {"address", QStringLiteral("Mercado Mayorista, puesto 38")}});

    const qint64 catering = add(demo.usBookId, {{"name", "Hill Country Catering"},
                                                {"isCompany", true},
                                                {"legalName", "Hill Country Catering LLC"},
                                                {"email", "orders@hillcountry.example"},
                                                {"phone", "+1 512 555 0188"},
                                                {"taxExempt", true},
                                                {"exemptionReason", "resale"},
                                                {"exemptionNumber", "32045678901"},
                                                {"exemptionState", "TX"},
                                                {"exemptionExpiresAt", nextYear}});
    // Needs the id from the insert above, and takes the same path as an upload, file store
    // included.
    storeCertificate(ctx, demo.usBookId, demo.userId, catering,
                     UploadedFile{QStringLiteral("resale-certificate.pdf"), QStringLiteral("application/pdf"),
                                  smallPdf({QStringLiteral("Texas Sales and Use Tax Resale Certificate"),
                                            QStringLiteral("Purchaser: Hill Country Catering LLC"),
                                            QStringLiteral("Texas taxpayer number: 32045678901"),
                                            QStringLiteral("Seller: Sunny Side Cafe LLC")})});
    add(demo.usBookId, {{"name", "Emily Carter"},
                        {"firstName", "Emily"},
                        {"lastName", "Carter"},
                        {"email", "emily.carter@example.com"},
                        {"phone", "+1 512 555 0142"}});
    add(demo.usBookId, {{"name", "Lakeside Elementary PTA"},
                        {"isCompany", true},
                        {"taxExempt", true},
                        {"exemptionReason", "nonprofit"},
                        {"exemptionNumber", "NP-118204"},
                        {"exemptionState", "TX"},
                        {"exemptionExpiresAt", lastMonth}});
}

} // namespace

namespace customers {
namespace {

QJsonObject customerRecordJson(ServerContext &ctx, qint64 bookId, qint64 customerId) {
    Db &db = ctx.db();
    // Deleted customers are found too, so a record that names one can still show it.
    const auto row = customerRow(db, bookId, customerId);
    if (!row)
        throw ApiError(404, QStringLiteral("not_found"));
    const BookFacts book = bookFacts(db, bookId);
    return rowJson(*row, ctx.now().toTimeZone(book.zone).date(), documentLabels(book.country));
}

bool exemptToday(ServerContext &ctx, qint64 bookId, qint64 customerId, const QString &state) {
    const auto r = customerRow(ctx.db(), bookId, customerId);
    // An unknown customer is simply not exempt. The flag alone is not enough: an exemption past
    // its last day no longer counts.
    if (!r || !r->flag("tax_exempt") || expired(*r, todayIn(ctx, bookId)))
        return false;
    // An exemption without a state holds for whichever state is asked; one for TX holds for "TX"
    // and not for "CA".
    return r->isNull("exemption_state") || r->text("exemption_state") == state;
}

void blockCustomerLending(ServerContext &ctx, qint64 bookId, qint64 customerId) {
    Db &db = ctx.db();
    // markLendingBlocked goes by id alone, so the book and the deletion mark are checked in the
    // same transaction.
    db.transaction([&] {
        requireLive(db, bookId, customerId);
        markLendingBlocked(db, customerId, ctx.nowText());
    });
}

// Finds the file's customer for a buyer, trying the id, then the ruc, the dni and the name, and
// adds a new customer when a name is given and nothing matched. The result may carry no id, when a
// document belongs to somebody under another name, and is empty when there is too little to go on.
std::optional<LinkedBuyer> customerForBuyer(ServerContext &ctx, qint64 bookId, const Buyer &buyer) {
    Db &db = ctx.db();
    auto given = [](const std::optional<QString> &v, const char *key, int maxLength) -> std::optional<QString> {
        // Blank counts as not given. The limits are those of the editor, but the error names the
        // buyer's key.
        const QString t = v.value_or(QString()).trimmed();
        if (t.size() > maxLength)
            JsonBody::invalid(QString::fromLatin1(key));
        return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
    };
    // The texts are all checked before the search, so a phone that is too long is refused even
    // when the id alone would settle the buyer.
    const QString name = given(buyer.name, "customerName", kMaxName).value_or(QString());
    const auto first = given(buyer.firstName, "customerFirstName", 120);
    const auto last = given(buyer.lastName, "customerLastName", 120);
    const auto ruc = given(buyer.ruc, "customerRuc", 32);
    const auto dni = given(buyer.dni, "customerDni", 32);
    const auto phone = given(buyer.phone, "customerPhone", 40);
    const auto email = given(buyer.email, "customerEmail", 254);

    auto linked = [&](const DbRow &r) {
        LinkedBuyer out;
        out.id = r.integer("id");
        // What the buyer gave goes before what is on file, for this result only; the customer's
        // row is not changed.
        out.name = name.isEmpty() ? r.text("name") : name;
        out.ruc = ruc ? ruc : (r.isNull("ruc") ? std::nullopt : std::optional<QString>(r.text("ruc")));
        out.dni = dni ? dni : (r.isNull("dni") ? std::nullopt : std::optional<QString>(r.text("dni")));
        return out;
    };

    if (buyer.id) {
        // A chosen id is a firm claim: if it is not live in the book, the request is refused
        // rather than matched some other way, and the name given is not compared.
        const auto r = liveCustomerBy(db, bookId, CustomerKey::Id, *buyer.id);
        if (!r)
            throw ApiError(400, QStringLiteral("invalid_field"),
                           Bilingual{QStringLiteral("Ese cliente no está en este libro."),
                                     QStringLiteral("The customer is not in this book.")},
                           QStringLiteral("customerId"));
        return linked(*r);
    }
    // A document on file under another name is somebody else's, or a typing
    // slip: linking it would give this buyer's receipt that person's phone.
    auto byDocument = [&](const std::optional<QString> &document, CustomerKey key) -> std::optional<LinkedBuyer> {
        if (!document)
            return std::nullopt;
        const auto r = liveCustomerBy(db, bookId, key, *document);
        if (!r)
            return std::nullopt;
        // A buyer without a name is taken at the document's word. Otherwise runs of blanks are
        // evened out first, so "Ana  Ríos" with two spaces still matches "Ana Ríos".
        if (name.isEmpty() || fold(r->text("name").simplified()) == fold(name.simplified()))
            return linked(*r);
        // The buyer's own name and numbers without a customer id. This is still a result, so the
        // search stops: no later key is tried and no customer is added.
        return LinkedBuyer{std::nullopt, name, ruc, dni};
    };
    // An unknown ruc gives nothing and lets the dni have its turn.
    if (auto found = byDocument(ruc, CustomerKey::Ruc))
        return found;
    if (auto found = byDocument(dni, CustomerKey::Dni))
        return found;
    // A new customer needs a name, so an unknown document by itself links nobody.
    if (name.isEmpty())
        return std::nullopt;
    // name is trimmed already, so folding its case gives the form of name_key. Among customers of
    // the same name the oldest row is taken.
    if (const auto r = liveCustomerBy(db, bookId, CustomerKey::NameKey, name.toCaseFolded()))
        return linked(*r);

    // Written as an editor's body, with the editor's keys, so that insertCustomer applies the same
    // rules: ruc goes in as taxId and dni as documentId.
    QJsonObject fields{{QStringLiteral("name"), name}, {QStringLiteral("isCustomer"), true}};
    auto put = [&fields](const char *key, const std::optional<QString> &v) {
        // A field that was not given is left out, and readFields stores it as null.
        if (v)
            fields.insert(QLatin1String(key), *v);
    };
    put("firstName", first);
    put("lastName", last);
    put("taxId", ruc);
    put("documentId", dni);
    put("phone", phone);
    put("email", email);
    const qint64 id = insertCustomer(ctx, bookId, JsonBody(fields));
    return LinkedBuyer{id, name, ruc, dni};
}

} // namespace
} // namespace customers

TARVIK_SERVER_AREA(customers) {
    // Ties the area together: its table, the functions other areas reach through core, the routes
    // and the demo data.
    area.schema(customers::schema());
    // Other areas call these without including this one, so a change in what one returns or throws
    // reaches them too.
    customers::setKeeper({.customerJson = &customers::customerRecordJson,
                          .isCustomerOf = &customers::customerInBook,
                          .isLiveCustomerOf = &customers::liveCustomerInBook,
                          .customerNamed = &customers::customerIdNamed,
                          .exemptFromSalesTax = &customers::exemptToday,
                          .blockLending = &customers::blockCustomerLending,
                          .linkBuyer = &customers::customerForBuyer});
    ApiRouter &r = area.routes();
    r.get("/api/customers", Access::Member, listCustomers);
    r.post("/api/customers", Access::Member, createCustomer);
    // The digits in the pattern are the customer's id, which the handlers read with idParam(1).
    r.put(R"(/api/customers/(\d+))", Access::Member, saveCustomer);
    r.del(R"(/api/customers/(\d+))", Access::Member, deleteCustomer);
    r.get(R"(/api/customers/(\d+)/exemption-certificate)", Access::Member, certificateFile);
    r.post(R"(/api/customers/(\d+)/exemption-certificate)", Access::Member, uploadCertificate);
    r.del(R"(/api/customers/(\d+)/exemption-certificate)", Access::Member, deleteCertificate);
    area.onSeedDemo(seedCustomers);
}

} // namespace standin
