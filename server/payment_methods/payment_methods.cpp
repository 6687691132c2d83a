// Ways to get paid of a book: list, create, change, delete and the QR picture.

#include "payment_methods/payment_methods.h"

#include "accounts/demo_account.h"
#include "core/api_router.h"
#include "core/db.h"
#include "core/file_store.h"
#include "core/qr_code.h"

#include <QJsonArray>

namespace standin::payment_methods {

namespace {

const char *const kPaymentMethodsSchema = R"(
CREATE TABLE IF NOT EXISTS payment_methods (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    issue_to_track_id INTEGER NOT NULL REFERENCES issues_to_track(id) ON DELETE CASCADE,
    kind TEXT NOT NULL,
    label TEXT NOT NULL,
    bank_name TEXT,
    account_number TEXT,
    cci TEXT,
    holder TEXT,
    phone TEXT,
    image_file_id INTEGER REFERENCES files(id) ON DELETE SET NULL,
    position INTEGER NOT NULL,
    created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS payment_methods_book ON payment_methods (issue_to_track_id, position);
)";

constexpr int kMaxText = 120;

QVariant textOrNull(const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); }

QJsonValue jsonText(const QString &text) { return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text); }

PaymentMethodRow rowOf(const DbRow &r) {
    PaymentMethodRow m;
    m.id = r.integer("id");
    m.fields = {r.text("kind"), r.text("label"),  r.text("bank_name"), r.text("account_number"),
                r.text("cci"),  r.text("holder"), r.text("phone")};
    m.imageFileId = r.integer("image_file_id");
    m.position = r.integer("position");
    return m;
}

const char *const kColumns = "SELECT id, kind, label, bank_name, account_number, cci, holder, phone, image_file_id, position "
                             "FROM payment_methods ";

QJsonObject methodJson(const PaymentMethodRow &m) {
    return QJsonObject{
        {QStringLiteral("id"), m.id},
        {QStringLiteral("kind"), m.fields.kind},
        {QStringLiteral("label"), m.fields.label},
        {QStringLiteral("imageUrl"),
         m.imageFileId > 0 ? QJsonValue(QStringLiteral("/api/payment-methods/%1/image?v=%2").arg(m.id).arg(m.imageFileId))
                           : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("bankName"), jsonText(m.fields.bankName)},
        {QStringLiteral("accountNumber"), jsonText(m.fields.accountNumber)},
        {QStringLiteral("cci"), jsonText(m.fields.cci)},
        {QStringLiteral("holder"), jsonText(m.fields.holder)},
        {QStringLiteral("phone"), jsonText(m.fields.phone)},
        {QStringLiteral("position"), m.position}};
}

PaymentMethodRow findMethod(Db &db, qint64 bookId, qint64 id) {
    const auto row = db.queryOne(std::string(kColumns) + "WHERE id = ? AND issue_to_track_id = ?", {id, bookId});
    if (!row)
        throw ApiError(404, QStringLiteral("not_found"));
    return rowOf(*row);
}

QString textField(const JsonBody &body, const char *key) {
    const QString k = QString::fromLatin1(key);
    const QString t = body.optText(k).value_or(QString()).trimmed();
    if (t.size() > kMaxText)
        JsonBody::invalid(k);
    return t;
}

PaymentMethodInput methodInput(const ApiRequest &rq) {
    const JsonBody body = rq.body();
    PaymentMethodInput in;
    in.kind = body.text(QStringLiteral("kind"), QStringLiteral("qr")).trimmed();
    if (in.kind != QLatin1String("qr") && in.kind != QLatin1String("bank"))
        JsonBody::invalid(QStringLiteral("kind"));
    in.label = textField(body, "label");
    if (in.label.isEmpty())
        throw ApiError(400, QStringLiteral("missing_field"), rq.tr("Ponle un nombre.", "Give it a name."),
                       QStringLiteral("label"));
    in.bankName = textField(body, "bankName");
    in.accountNumber = textField(body, "accountNumber");
    in.cci = textField(body, "cci");
    in.holder = textField(body, "holder");
    in.phone = textField(body, "phone");
    return in;
}

void listMethods(ApiRequest &rq, ApiReply &rp) {
    QJsonArray items;
    for (const PaymentMethodRow &m : methodsOf(rq.ctx().db(), rq.bookId()))
        items.append(methodJson(m));
    rp.json(QJsonObject{{QStringLiteral("items"), items}});
}

void createRoute(ApiRequest &rq, ApiReply &rp) {
    const qint64 id = createMethod(rq.ctx(), rq.bookId(), methodInput(rq));
    rp.json(methodJson(findMethod(rq.ctx().db(), rq.bookId(), id)), 201);
}

void updateRoute(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    const qint64 id = rq.idParam(1);
    const PaymentMethodInput in = methodInput(rq);
    if (db.exec("UPDATE payment_methods SET kind = ?, label = ?, bank_name = ?, account_number = ?, cci = ?, holder = ?, "
                "phone = ? WHERE id = ? AND issue_to_track_id = ?",
                {in.kind, in.label, textOrNull(in.bankName), textOrNull(in.accountNumber), textOrNull(in.cci),
                 textOrNull(in.holder), textOrNull(in.phone), id, rq.bookId()}) == 0)
        throw ApiError(404, QStringLiteral("not_found"));
    rp.json(methodJson(findMethod(db, rq.bookId(), id)));
}

void deleteRoute(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    ctx.db().transaction([&] {
        const PaymentMethodRow m = findMethod(ctx.db(), rq.bookId(), rq.idParam(1));
        ctx.db().exec("DELETE FROM payment_methods WHERE id = ?", {m.id});
        if (m.imageFileId > 0)
            ctx.files().remove(m.imageFileId);
    });
    rp.noContent();
}

void uploadPicture(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const qint64 id = rq.idParam(1);
    findMethod(ctx.db(), rq.bookId(), id);
    const auto upload = rq.file("image");
    if (!upload)
        throw ApiError(400, QStringLiteral("file_missing"), rq.tr("Falta el QR.", "The QR picture is missing."),
                       QStringLiteral("image"));
    const StoredFile stored = ctx.files().store(*upload, FileKind::Image, ctx.options().maxImageBytes, rq.bookId(),
                                                rq.userId());
    try {
        setMethodPicture(ctx, rq.bookId(), id, stored.id);
    } catch (...) {
        ctx.files().remove(stored.id);
        throw;
    }
    rp.json(methodJson(findMethod(ctx.db(), rq.bookId(), id)));
}

void methodPicture(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const PaymentMethodRow m = findMethod(ctx.db(), rq.bookId(), rq.idParam(1));
    const auto file = m.imageFileId > 0 ? ctx.files().find(m.imageFileId) : std::nullopt;
    if (!file)
        throw ApiError(404, QStringLiteral("not_found"));
    rp.file(ctx.files().pathOf(*file), file->contentType);
}

// A wallet with its picture: a real QR code, of a text that says what it is.
void seedWallet(ServerContext &ctx, qint64 bookId, qint64 userId, const QString &label, const QString &holder,
                const QString &phone, const QString &shop) {
    const qint64 wallet = createMethod(ctx, bookId, {QStringLiteral("qr"), label, {}, {}, {}, holder, phone});
    const QByteArray png = qrPng(QStringLiteral("%1 · %2 · %3 (demo)").arg(label, shop, phone));
    const StoredFile stored =
        ctx.files().store(UploadedFile{label.toLower() + QStringLiteral(".png"), QStringLiteral("image/png"), png},
                          FileKind::Image, ctx.options().maxImageBytes, bookId, userId);
    setMethodPicture(ctx, bookId, wallet, stored.id);
}

void seedPaymentMethods(ServerContext &ctx, const DemoSeed &demo) {
    const demo::PeruvianShop &shop = demo::kShop;
    const QString shopHolder = QString::fromUtf8(shop.legalName);
    seedWallet(ctx, demo.peruBookId, demo.userId, QStringLiteral("Yape"), shopHolder,
               QString::fromLatin1(shop.walletPhone), QString::fromUtf8(shop.tradeName));
    createMethod(ctx, demo.peruBookId,
                 {QStringLiteral("bank"), QStringLiteral("BCP soles"), QStringLiteral("BCP"),
                  QStringLiteral("191-2345678-0-12"), QStringLiteral("00219100234567801255"), shopHolder, {}});

    if (demo.usBookId <= 0)
        return;
    const demo::UsCafe &cafe = demo::kCafe;
    const QString cafeHolder = QString::fromUtf8(cafe.legalName);
    seedWallet(ctx, demo.usBookId, demo.userId, QStringLiteral("Venmo"), cafeHolder, QStringLiteral("512 555 0142"),
               QString::fromUtf8(cafe.tradeName));
    createMethod(ctx, demo.usBookId,
                 {QStringLiteral("bank"), QStringLiteral("Chase business checking"), QStringLiteral("Chase"),
                  QStringLiteral("000123456789"), {}, cafeHolder, {}});
}

} // namespace

AreaSchema schema() { return {.tables = kPaymentMethodsSchema, .keptIds = {"payment_methods"}}; }

std::vector<PaymentMethodRow> methodsOf(Db &db, qint64 bookId) {
    std::vector<PaymentMethodRow> out;
    for (const DbRow &r : db.query(std::string(kColumns) + "WHERE issue_to_track_id = ? ORDER BY position, id", {bookId}))
        out.push_back(rowOf(r));
    return out;
}

qint64 createMethod(ServerContext &ctx, qint64 bookId, const PaymentMethodInput &in) {
    Db &db = ctx.db();
    return db.transaction([&] {
        const qint64 position = db.scalar("SELECT MAX(position) FROM payment_methods WHERE issue_to_track_id = ?",
                                          {bookId}, 0) +
                                1;
        return db.insert(
            "INSERT INTO payment_methods (issue_to_track_id, kind, label, bank_name, account_number, cci, holder, "
            "phone, position, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {bookId, in.kind, in.label, textOrNull(in.bankName), textOrNull(in.accountNumber), textOrNull(in.cci),
             textOrNull(in.holder), textOrNull(in.phone), position, ctx.nowText()});
    });
}

void setMethodPicture(ServerContext &ctx, qint64 bookId, qint64 methodId, qint64 fileId) {
    Db &db = ctx.db();
    db.transaction([&] {
        const PaymentMethodRow m = findMethod(db, bookId, methodId);
        db.exec("UPDATE payment_methods SET image_file_id = ? WHERE id = ?",
                {fileId > 0 ? QVariant(fileId) : QVariant(), methodId});
        if (m.imageFileId > 0 && m.imageFileId != fileId)
            ctx.files().remove(m.imageFileId);
    });
}

QString accountLine(const PaymentMethodInput &m) {
    QStringList parts;
    // A wallet has no account number: its phone stands in for it.
    const QString number = m.accountNumber.isEmpty() ? m.phone : m.accountNumber;
    for (const QString &part :
         {m.bankName, number, m.cci.trimmed().isEmpty() ? QString() : QStringLiteral("CCI ") + m.cci, m.holder})
        if (!part.trimmed().isEmpty())
            parts << part;
    return parts.join(QStringLiteral(" · "));
}

TARVIK_SERVER_AREA(payment_methods) {
    area.schema(schema());
    ApiRouter &r = area.routes();
    r.get("/api/payment-methods", Access::Member, listMethods);
    r.post("/api/payment-methods", Access::Member, createRoute);
    r.put(R"(/api/payment-methods/(\d+))", Access::Member, updateRoute);
    r.del(R"(/api/payment-methods/(\d+))", Access::Member, deleteRoute);
    r.get(R"(/api/payment-methods/(\d+)/image)", Access::Member, methodPicture);
    r.post(R"(/api/payment-methods/(\d+)/image)", Access::Member, uploadPicture);
    area.onSeedDemo(seedPaymentMethods);
}

} // namespace standin::payment_methods
