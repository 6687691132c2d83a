// Ways to get paid of a book: list, create, change, delete and the QR picture.

#include "payment_methods/payment_methods.h"

#include "payment_methods/payment_method_store.h"

#include "core/api_router.h"
#include "core/db.h"
#include "core/demo_businesses.h"
#include "core/file_store.h"
#include "core/qr_code.h"

#include <QJsonArray>

namespace standin::payment_methods {

namespace {

// Counted in QString characters after trimming: a text of 120 passes textField and one of 121 is
// refused.
constexpr int kMaxText = 120;

// An empty text goes out as JSON null, so a client can tell an unset field without comparing
// strings.
QJsonValue jsonText(const QString &text) { return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text); }

// The image address ends in the file id: method 7 with file 31 gives
// "/api/payment-methods/7/image?v=31". A new picture has a new file id and so a new address, which
// keeps a browser from showing its cached copy of the old one. methodPicture does not read v. A
// file id of 0 means no picture and gives null.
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

// Looks the method up by book and id together and turns an empty result into a 404, so callers
// always get a real row. The routes and setMethodPicture rely on it as their check that the method
// belongs to the book.
PaymentMethodRow findMethod(Db &db, qint64 bookId, qint64 id) {
    auto row = methodRow(db, bookId, id);
    if (!row)
        throw ApiError(404, QStringLiteral("not_found"));
    return *std::move(row);
}

// A missing key and a blank value both come back as empty text. Trimming comes before the length
// check, so surrounding spaces do not count against the limit.
QString textField(const JsonBody &body, const char *key) {
    const QString k = QString::fromLatin1(key);
    const QString t = body.optText(k).value_or(QString()).trimmed();
    if (t.size() > kMaxText)
        JsonBody::invalid(k);
    return t;
}

// Create and update share this reader, so an update carries the whole method: an optional field
// left out of the body arrives as empty text, not as "leave unchanged", and a missing kind becomes
// "qr".
PaymentMethodInput methodInput(const ApiRequest &rq) {
    const JsonBody body = rq.body();
    PaymentMethodInput in;
    in.kind = body.text(QStringLiteral("kind"), QStringLiteral("qr")).trimmed();
    // The comparison is exact after trimming: " bank " is accepted and "Bank" is refused.
    if (in.kind != QLatin1String("qr") && in.kind != QLatin1String("bank"))
        JsonBody::invalid(QStringLiteral("kind"));
    in.label = textField(body, "label");
    // The label is the one text that must be filled in; the bank fields and the phone may stay
    // empty for either kind.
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
    for (const PaymentMethodRow &m : store::methodsOf(rq.ctx().db(), rq.bookId()))
        items.append(methodJson(m));
    rp.json(QJsonObject{{QStringLiteral("items"), items}});
}

void createRoute(ApiRequest &rq, ApiReply &rp) {
    // methodInput throws on a bad body before createMethod is entered, so a refused request
    // inserts nothing. The row is then read back because the reply needs its position as well as
    // its id.
    const qint64 id = store::createMethod(rq.ctx(), rq.bookId(), methodInput(rq));
    rp.json(methodJson(findMethod(rq.ctx().db(), rq.bookId(), id)), 201);
}

void updateRoute(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    const qint64 id = rq.idParam(1);
    // The body is read before the row is touched: an empty label sent to an unknown id answers
    // 400, not 404.
    const PaymentMethodInput in = methodInput(rq);
    if (!updateMethodRow(db, rq.bookId(), id, in))
        throw ApiError(404, QStringLiteral("not_found"));
    rp.json(methodJson(findMethod(db, rq.bookId(), id)));
}

void deleteRoute(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    // The method is read first for two reasons: deleteMethodRow takes the id without a book, so
    // findMethod is what stops a delete in another book, and the picture's file id is needed after
    // the row is gone.
    ctx.db().transaction([&] {
        const PaymentMethodRow m = findMethod(ctx.db(), rq.bookId(), rq.idParam(1));
        deleteMethodRow(ctx.db(), m.id);
        if (m.imageFileId > 0)
            ctx.files().remove(m.imageFileId);
    });
    rp.noContent();
}

void uploadPicture(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const qint64 id = rq.idParam(1);
    // Called just for its 404, so that an upload for an unknown method is turned away before a
    // file is stored.
    findMethod(ctx.db(), rq.bookId(), id);
    const auto upload = rq.file("image");
    if (!upload)
        throw ApiError(400, QStringLiteral("file_missing"), rq.tr("Falta el QR.", "The QR picture is missing."),
                       QStringLiteral("image"));
    const StoredFile stored = ctx.files().store(*upload, FileKind::Image, ctx.options().maxImageBytes, rq.bookId(),
                                                rq.userId());
    // The method can disappear between the check above and this call, and setMethodPicture then
    // throws. No row refers to the new file at that point, so it is removed here and the same
    // error goes on to the caller.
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
    // Without a picture the file store is not asked at all. A method with no picture and one whose
    // file is not found both end in the same 404.
    const auto file = m.imageFileId > 0 ? ctx.files().find(m.imageFileId) : std::nullopt;
    if (!file)
        throw ApiError(404, QStringLiteral("not_found"));
    rp.file(ctx.files().pathOf(*file), file->contentType);
}

// A wallet with its picture: a real QR code, of a text that says what it is.
void seedWallet(ServerContext &ctx, qint64 bookId, qint64 userId, const QString &label, const QString &holder,
                const QString &phone, const QString &shop) {
    // The method has to exist before setMethodPicture can find it, so the row is made first and
    // the picture attached last. The braces fill PaymentMethodInput by position, the three empty
    // ones being bankName, accountNumber and cci; reordering that struct would shift the values
    // here and in the bank entries below.
    const qint64 wallet = store::createMethod(ctx, bookId, {QStringLiteral("qr"), label, {}, {}, {}, holder, phone});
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
    store::createMethod(ctx, demo.peruBookId,
                        {QStringLiteral("bank"),
                         QStringLiteral("BCP soles"),
                         QStringLiteral("BCP"),
                         QStringLiteral("191-2345678-0-12"),
                         QStringLiteral("00219100234567801255"),
                         shopHolder,
                         {}});

    // The US book is optional in the seed: with an id of 0 or less only the Peruvian book gets its
    // wallet and bank account.
    if (demo.usBookId <= 0)
        return;
    const demo::UsCafe &cafe = demo::kCafe;
    const QString cafeHolder = QString::fromUtf8(cafe.legalName);
    seedWallet(ctx, demo.usBookId, demo.userId, QStringLiteral("Venmo"), cafeHolder, QStringLiteral("512 555 0142"),
               QString::fromUtf8(cafe.tradeName));
    store::createMethod(ctx, demo.usBookId,
                        {QStringLiteral("bank"),
                         QStringLiteral("Chase business checking"),
                         QStringLiteral("Chase"),
                         QStringLiteral("000123456789"),
                         {},
                         cafeHolder,
                         {}});
}

} // namespace

// The transaction hands back what the lambda returns, which is the new row's id. It does no checks
// of its own: the length and kind rules live in methodInput, and the demo seed comes here without
// passing them.
qint64 store::createMethod(ServerContext &ctx, qint64 bookId, const PaymentMethodInput &in) {
    Db &db = ctx.db();
    return db.transaction([&] { return insertMethodRow(db, bookId, in, ctx.nowText()); });
}

void setMethodPicture(ServerContext &ctx, qint64 bookId, qint64 methodId, qint64 fileId) {
    Db &db = ctx.db();
    db.transaction([&] {
        // The old row must be read before the column is overwritten, or the id of the file to
        // delete would be lost. It is also the book check, since setPictureColumn takes no book.
        const PaymentMethodRow m = findMethod(db, bookId, methodId);
        setPictureColumn(db, methodId, fileId);
        // Going from file 31 to 32 or to 0 removes 31, and going from 0 to 31 removes nothing.
        // Setting 31 again keeps it; without the second test the picture still in use would be
        // deleted.
        if (m.imageFileId > 0 && m.imageFileId != fileId)
            ctx.files().remove(m.imageFileId);
    });
}

TARVIK_SERVER_AREA(payment_methods) {
    area.schema(schema());
    // Hands this area's functions to core, through which the other areas reach them.
    setMethodStore({.methodsOf = &store::methodsOf, .createMethod = &store::createMethod});
    ApiRouter &r = area.routes();
    r.get("/api/payment-methods", Access::Member, listMethods);
    r.post("/api/payment-methods", Access::Member, createRoute);
    // The (\d+) group is what idParam(1) reads in the handlers, so a group added before it would
    // change that index.
    r.put(R"(/api/payment-methods/(\d+))", Access::Member, updateRoute);
    r.del(R"(/api/payment-methods/(\d+))", Access::Member, deleteRoute);
    r.get(R"(/api/payment-methods/(\d+)/image)", Access::Member, methodPicture);
    r.post(R"(/api/payment-methods/(\d+)/image)", Access::Member, uploadPicture);
    area.onSeedDemo(seedPaymentMethods);
}

} // namespace standin::payment_methods
