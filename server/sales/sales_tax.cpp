// The sales-tax settings of a United States book: whether it collects, its
// home state and address, its rates by state, and the rate read from its
// address.

#include "sales/sales_tax.h"

#include "core/api_router.h"
#include "core/db.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>

namespace standin {

namespace {

constexpr int kMaxRateNote = 200;

// Each state's own sales-tax rate, the part the state itself sets (counties
// and cities add theirs on top), in percent × kRateScale. From the Tax
// Foundation's "State and Local Sales Tax Rates, 2024" (state rate column),
// taken on 2024-01-01; the four states without a sales tax are at 0.
struct BaseRate {
    const char *state;
    qint64 rate;
};
const BaseRate kBaseRates[] = {
    {"AK", 0},     {"AL", 40000}, {"AR", 65000}, {"AZ", 56000}, {"CA", 72500}, {"CO", 29000}, {"CT", 63500},
    {"DC", 60000}, {"DE", 0},     {"FL", 60000}, {"GA", 40000}, {"HI", 40000}, {"IA", 60000}, {"ID", 60000},
    {"IL", 62500}, {"IN", 70000}, {"KS", 65000}, {"KY", 60000}, {"LA", 44500}, {"MA", 62500}, {"MD", 60000},
    {"ME", 55000}, {"MI", 60000}, {"MN", 68750}, {"MO", 42250}, {"MS", 70000}, {"MT", 0},     {"NC", 47500},
    {"ND", 50000}, {"NE", 55000}, {"NH", 0},     {"NJ", 66250}, {"NM", 48750}, {"NV", 68500}, {"NY", 40000},
    {"OH", 57500}, {"OK", 45000}, {"OR", 0},     {"PA", 60000}, {"RI", 70000}, {"SC", 60000}, {"SD", 42000},
    {"TN", 70000}, {"TX", 62500}, {"UT", 61000}, {"VA", 53000}, {"VT", 60000}, {"WA", 65000}, {"WI", 50000},
    {"WV", 60000}, {"WY", 40000},
};

// The state a ZIP code belongs to, by its first three digits: USPS's
// sectional centers, grouped in ranges. Territories and military post
// offices are in none.
struct ZipRange {
    int from, to;
    const char *state;
};
const ZipRange kZipRanges[] = {
    {5, 5, "NY"},     {10, 27, "MA"},   {28, 29, "RI"},   {30, 38, "NH"},   {39, 49, "ME"},   {50, 54, "VT"},
    {55, 55, "MA"},   {56, 59, "VT"},   {60, 69, "CT"},   {70, 89, "NJ"},   {100, 149, "NY"}, {150, 196, "PA"},
    {197, 199, "DE"}, {200, 200, "DC"}, {201, 201, "VA"}, {202, 205, "DC"}, {206, 219, "MD"}, {220, 246, "VA"},
    {247, 268, "WV"}, {270, 289, "NC"}, {290, 299, "SC"}, {300, 319, "GA"}, {320, 339, "FL"}, {341, 349, "FL"},
    {350, 369, "AL"}, {370, 385, "TN"}, {386, 397, "MS"}, {398, 399, "GA"}, {400, 427, "KY"}, {430, 459, "OH"},
    {460, 479, "IN"}, {480, 499, "MI"}, {500, 528, "IA"}, {530, 549, "WI"}, {550, 567, "MN"}, {570, 577, "SD"},
    {580, 588, "ND"}, {590, 599, "MT"}, {600, 629, "IL"}, {630, 658, "MO"}, {660, 679, "KS"}, {680, 693, "NE"},
    {700, 714, "LA"}, {716, 729, "AR"}, {730, 732, "OK"}, {733, 733, "TX"}, {734, 749, "OK"}, {750, 799, "TX"},
    {800, 816, "CO"}, {820, 831, "WY"}, {832, 838, "ID"}, {840, 847, "UT"}, {850, 865, "AZ"}, {870, 884, "NM"},
    {885, 885, "TX"}, {889, 898, "NV"}, {900, 961, "CA"}, {967, 968, "HI"}, {970, 979, "OR"}, {980, 994, "WA"},
    {995, 999, "AK"},
};

QJsonValue rateJson(qint64 rate) { return QJsonValue(double(rate) / double(sales::kRateScale)); }

std::optional<qint64> baseRate(const QString &state) {
    for (const BaseRate &b : kBaseRates)
        if (state == QLatin1String(b.state))
            return b.rate;
    return std::nullopt;
}

std::optional<QString> stateOfZip(int prefix) {
    for (const ZipRange &r : kZipRanges)
        if (prefix >= r.from && prefix <= r.to)
            return QString::fromLatin1(r.state);
    return std::nullopt;
}

// The state in a path: one of the table's, in capitals; 404 otherwise.
QString pathState(const ApiRequest &rq) {
    const QString state = rq.param(1);
    if (!baseRate(state))
        throw ApiError(404, QStringLiteral("not_found"), rq.tr("Ese estado no existe.", "There is no such state."));
    return state;
}

QJsonObject rateObject(const QString &state, qint64 rate, const QJsonValue &note) {
    return QJsonObject{
        {QStringLiteral("state"), state}, {QStringLiteral("rate"), rateJson(rate)}, {QStringLiteral("note"), note}};
}

void settings(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    const auto b = sales::salesTaxSettingsRow(db, rq.bookId());
    if (!b)
        throw ApiError(404, QStringLiteral("not_found"));
    QJsonArray items;
    for (const DbRow &r : sales::stateRateRows(db, rq.bookId()))
        items.append(rateObject(r.text("state"), r.integer("rate"), r.textOrNull("note")));
    QJsonObject base;
    for (const BaseRate &r : kBaseRates)
        base.insert(QString::fromLatin1(r.state), rateJson(r.rate));
    // The lookup reads the state from the ZIP code and answers its base rate:
    // every state is covered that way, none street by street.
    rp.json(QJsonObject{
        {QStringLiteral("collecting"), b->flag("collects_sales_tax")},
        {QStringLiteral("homeState"), b->textOrNull("sales_tax_state")},
        {QStringLiteral("items"), items},
        {QStringLiteral("lookupAvailable"), true},
        {QStringLiteral("lookupFreeStates"), QJsonArray()},
        {QStringLiteral("address"), QJsonObject{{QStringLiteral("street"), b->textOrNull("sales_tax_street")},
                                                {QStringLiteral("city"), b->textOrNull("sales_tax_city")},
                                                {QStringLiteral("postalCode"), b->textOrNull("sales_tax_postal_code")}}},
        {QStringLiteral("baseRates"), base},
    });
}

void saveRate(ApiRequest &rq, ApiReply &rp) {
    const QString state = pathState(rq);
    const JsonBody body = rq.body();
    const auto percent = body.optNumber(QStringLiteral("rate"));
    if (!percent || !std::isfinite(*percent) || *percent < 0 || *percent > 100)
        throw ApiError(400, QStringLiteral("invalid_field"),
                       rq.tr("La tasa va de 0 a 100.", "A rate goes from 0 to 100."), QStringLiteral("rate"));
    const QString note = body.text(QStringLiteral("note")).trimmed();
    if (note.size() > kMaxRateNote)
        JsonBody::invalid(QStringLiteral("note"));
    const qint64 rate = std::llround(*percent * double(sales::kRateScale));
    Db &db = rq.ctx().db();
    db.transaction([&] { sales::setStateRate(db, rq.bookId(), state, rate, note, rq.ctx().nowText()); });
    rp.json(rateObject(state, rate, note.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(note)));
}

void removeRate(ApiRequest &rq, ApiReply &rp) {
    const QString state = pathState(rq);
    if (!sales::removeStateRate(rq.ctx().db(), rq.bookId(), state))
        throw ApiError(404, QStringLiteral("not_found"),
                       rq.tr("Ese estado no tiene una tasa.", "That state has no rate."));
    rp.json(QJsonObject{});
}

// No address-rate service is reachable: the ZIP code tells the state, and the
// answer is that state's base rate, said to be no more than that.
void lookup(ApiRequest &rq, ApiReply &rp) {
    static const QRegularExpression zip(QStringLiteral("^\\s*(\\d{5})(?:-\\d{4})?\\s*$"));
    const auto match = zip.match(sales::salesTaxPostalCode(rq.ctx().db(), rq.bookId()));
    const std::optional<QString> state = match.hasMatch() ? stateOfZip(match.captured(1).left(3).toInt()) : std::nullopt;
    if (!state)
        throw ApiError(422, QStringLiteral("zip_unreadable"),
                       rq.tr("No se pudo leer un código ZIP de Estados Unidos en la dirección de la tienda.",
                             "No United States ZIP code could be read from the shop's address."),
                       QStringLiteral("postalCode"));
    rp.json(QJsonObject{
        {QStringLiteral("state"), *state},
        {QStringLiteral("rate"), rateJson(*baseRate(*state))},
        {QStringLiteral("exact"), false},
        {QStringLiteral("source"), rq.tr("tasa base del estado, servidor de prueba", "state base rate, stand-in")}});
}

} // namespace

TARVIK_SERVER_AREA(sales_tax) {
    ApiRouter &r = area.routes();
    r.get("/api/issue-to-track/sales-tax", Access::Member, settings);
    r.post("/api/issue-to-track/sales-tax/lookup", Access::Member, lookup);
    r.put(R"(/api/issue-to-track/sales-tax/([A-Z]{2}))", Access::Admin, saveRate);
    r.del(R"(/api/issue-to-track/sales-tax/([A-Z]{2}))", Access::Admin, removeRate);
}

} // namespace standin
