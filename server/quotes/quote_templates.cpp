// What quotes teach the book: templates of services and expenses (with their
// pictures) and saved payment rules.

#include "quotes/quote_templates.h"

#include "core/api_router.h"
#include "core/db.h"
#include "core/file_store.h"
#include "quotes/quote_store.h"
#include "quotes/template_store.h"

#include <QJsonArray>

namespace standin {

using namespace quotes;

namespace {

// A request for more than this is cut down to it rather than refused.
constexpr qint64 kMaxTemplates = 200;
// Counted on the text after its spaces are tidied. It also bounds the note of a payment rule's
// share.
constexpr int kMaxTemplateLabel = 500;
constexpr int kMaxRuleName = 100;
constexpr int kMaxRuleShares = 60;

QJsonValue textOrNull(const DbRow &r, const char *column) { return r.textOrNull(column); }

// The row must carry every column read here; templateRow and templateRows both feed it, so a
// single answer and a list item have the same shape.
QJsonObject templateJson(const DbRow &r) {
    const qint64 id = r.integer("id");
    // The picture's file changes with every upload, so its id tells caches apart.
    const QJsonValue image =
        r.isNull("image_file_id")
            ? QJsonValue(QJsonValue::Null)
            : QJsonValue(QStringLiteral("/api/budget-templates/%1/image?v=%2").arg(id).arg(r.integer("image_file_id")));
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("label"), r.text("label")},
                       {QStringLiteral("amount"), centsJson(r.integer("amount_cents"))},
                       {QStringLiteral("marginPct"), r.realOrNull("margin_pct")},
                       {QStringLiteral("imageUrl"), image}};
}

// Reads the row again by id, so an answer given after a write shows what the table now holds. The
// book is part of the lookup: another book's template is a 404.
QJsonObject templateJson(Db &db, qint64 bookId, qint64 id) {
    const auto r = templateRow(db, bookId, id);
    if (!r)
        throw ApiError(404, QStringLiteral("not_found"));
    return templateJson(*r);
}

// The search text goes through labelKey, the same folding that updateTemplate applies to the key
// it stores, so "  FOTOGRAFÍA " searches as "fotografia". The kind has to match exactly once
// trimmed; a missing one is refused too.
void listTemplates(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    const QString kind = rq.query("kind").trimmed();
    if (kind != QLatin1String("service") && kind != QLatin1String("expense"))
        JsonBody::invalid(QStringLiteral("kind"));
    // Without a limit the answer has at most 40 items. "500" becomes 200, while "0", "-5" and
    // "abc" are a 400.
    qint64 limit = 40;
    if (const QString t = rq.query("limit").trimmed(); !t.isEmpty()) {
        bool ok = false;
        limit = t.toLongLong(&ok);
        if (!ok || limit < 1)
            JsonBody::invalid(QStringLiteral("limit"));
        limit = std::min(limit, kMaxTemplates);
    }
    const QString query = labelKey(rq.query("q"));
    QJsonArray items;
    for (const DbRow &r : templateRows(db, rq.bookId(), kind, query, limit))
        items.append(templateJson(r));
    rp.json(QJsonObject{{QStringLiteral("items"), items}});
}

// Changes the label and the price. The kind is read from the stored row, not the body, so this
// route cannot turn a service into an expense.
void updateTemplate(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    const qint64 id = rq.idParam(1);
    const JsonBody body = rq.body();
    const QString label = body.requiredText(QStringLiteral("label")).simplified();
    if (label.size() > kMaxTemplateLabel)
        JsonBody::invalid(QStringLiteral("label"));
    // A missing price is refused, but 0 is a valid one.
    const auto cents = body.optCents(QStringLiteral("unitPrice"));
    if (!cents || *cents < 0)
        JsonBody::invalid(QStringLiteral("unitPrice"));
    db.transaction([&] {
        const auto row = templateRow(db, rq.bookId(), id);
        if (!row)
            throw ApiError(404, QStringLiteral("not_found"));
        // Names are compared by key and within one kind, so a service and an expense may share a
        // label. The template's own id goes along because saving a new price under an unchanged
        // name must not count as a clash.
        if (templateLabelTaken(db, rq.bookId(), row->text("kind"), labelKey(label), id))
            throw ApiError(
                409, QStringLiteral("template_exists"),
                rq.tr("Ya hay otro con ese nombre en el catálogo.", "Another one in the catalogue has that name."),
                QStringLiteral("label"));
        // This takes no book id: the templateRow check above is what ties the id to the caller's
        // book, so it has to stay ahead of the write. The label and its key are written together,
        // or searches and the name check would go by an old name.
        updateTemplateRow(db, id, label, labelKey(label), *cents);
    });
    rp.json(templateJson(db, rq.bookId(), id));
}

void deleteTemplate(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const qint64 id = rq.idParam(1);
    ctx.db().transaction([&] {
        const auto row = templateRow(ctx.db(), rq.bookId(), id);
        if (!row)
            throw ApiError(404, QStringLiteral("not_found"));
        // The row read above still holds the picture's id after the delete, which is how the file
        // can be removed last, when no template row refers to it.
        removeTemplateRow(ctx.db(), id);
        if (!row->isNull("image_file_id"))
            ctx.files().remove(row->integer("image_file_id"));
    });
    rp.noContent();
}

// Whether the template belongs to the book is checked in setTemplateImage, not here; this handler
// only makes sure that a file came with the request.
void uploadImage(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const qint64 id = rq.idParam(1);
    const auto upload = rq.file("image");
    if (!upload)
        throw ApiError(400, QStringLiteral("file_missing"), rq.tr("Falta la foto.", "The picture is missing."),
                       QStringLiteral("image"));
    setTemplateImage(ctx, rq.bookId(), rq.userId(), id, *upload);
    rp.json(templateJson(ctx.db(), rq.bookId(), id));
}

// Removing a picture that is not there is no error: the column is cleared again and the template
// is answered as it stands.
void removeImage(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const qint64 id = rq.idParam(1);
    ctx.db().transaction([&] {
        const auto row = templateRow(ctx.db(), rq.bookId(), id);
        if (!row)
            throw ApiError(404, QStringLiteral("not_found"));
        // The null QVariant stands for "no picture". The reference is cleared before the file
        // goes.
        setTemplateImageId(ctx.db(), id, QVariant());
        if (!row->isNull("image_file_id"))
            ctx.files().remove(row->integer("image_file_id"));
    });
    rp.json(templateJson(ctx.db(), rq.bookId(), id));
}

// An unknown template, one without a picture and a picture whose file is not found all give the
// same 404. The "v" that templateJson puts in the address is not read here: whatever its value,
// the current picture is served.
void templateImage(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const auto row = templateRow(ctx.db(), rq.bookId(), rq.idParam(1));
    const qint64 fileId = row ? row->integer("image_file_id") : 0;
    const auto file = fileId > 0 ? ctx.files().find(fileId) : std::nullopt;
    if (!file)
        throw ApiError(404, QStringLiteral("not_found"));
    rp.file(ctx.files().pathOf(*file), file->contentType);
}

// ---- payment rules

QJsonObject ruleJson(Db &db, qint64 bookId, qint64 id) {
    // The label is looked up with the book's id and the shares by the rule's id alone, so this
    // check must come first to keep another book's shares out of the answer.
    const auto label = ruleLabelOf(db, bookId, id);
    if (!label)
        throw ApiError(404, QStringLiteral("not_found"));
    QJsonArray shares;
    for (const DbRow &s : ruleShareRows(db, id))
        shares.append(QJsonObject{{QStringLiteral("percent"), s.real("percent")},
                                  {QStringLiteral("note"), textOrNull(s, "note")}});
    return QJsonObject{
        {QStringLiteral("id"), id}, {QStringLiteral("label"), *label}, {QStringLiteral("instalments"), shares}};
}

// The two lists run in parallel: notes[i] belongs to percents[i], and both keep the order of the
// request.
struct RuleBody {
    QString label;
    std::vector<double> percents;
    QStringList notes;
};

// Reads and checks the body for both createRule and updateRule. It touches no table, so a bad body
// is refused before anything is written.
RuleBody ruleBody(const ApiRequest &rq) {
    const JsonBody body = rq.body();
    RuleBody rule;
    rule.label = body.requiredText(QStringLiteral("label")).simplified();
    if (rule.label.size() > kMaxRuleName)
        JsonBody::invalid(QStringLiteral("label"));
    const QString key = QStringLiteral("instalments");
    const QJsonValue list = body.value(key);
    // A rule has from 1 to 60 shares; an empty list is refused here, before the sum is looked at.
    if (!list.isArray() || list.toArray().isEmpty() || list.toArray().size() > kMaxRuleShares)
        JsonBody::invalid(key);
    for (const QJsonValue &e : list.toArray()) {
        if (!e.isObject())
            JsonBody::invalid(key);
        const JsonBody share(e.toObject());
        // A share without a percent counts as 0 and is kept, so 50, 0, 50 passes the sum check
        // below.
        const double percent = share.optNumber(QStringLiteral("percent")).value_or(0);
        if (percent < 0)
            JsonBody::invalid(key);
        const QString note = share.text(QStringLiteral("note")).trimmed();
        if (note.size() > kMaxTemplateLabel)
            JsonBody::invalid(key);
        rule.percents.push_back(percent);
        // An empty note is added as well; skipping it would shift the later notes onto the wrong
        // shares.
        rule.notes << note;
    }
    // 30, 30 and 40 pass; 50 and 49.9 end here. saveRule does not check the sum itself and relies
    // on this.
    if (!planAddsUp(rule.percents))
        throw ApiError(400, QStringLiteral("plan_not_100"),
                       rq.tr("Las cuotas tienen que sumar 100%.", "The instalments must add up to 100%."), key);
    return rule;
}

// The ids and the rules are read in one transaction because ruleJson throws for an id it can't
// find: a rule deleted between the two reads would turn the whole list into a 404.
void listRules(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    QJsonArray items;
    db.transaction([&] {
        for (const qint64 id : ruleIds(db, rq.bookId()))
            items.append(ruleJson(db, rq.bookId(), id));
    });
    rp.json(QJsonObject{{QStringLiteral("items"), items}});
}

// Posting a name the book already has is not a conflict: saveRule replaces that rule's shares and
// the answer is 200 instead of 201.
void createRule(ApiRequest &rq, ApiReply &rp) {
    const RuleBody rule = ruleBody(rq);
    bool existed = false;
    const qint64 id = saveRule(rq.ctx(), rq.bookId(), rule.label, rule.percents, rule.notes, &existed);
    rp.json(ruleJson(rq.ctx().db(), rq.bookId(), id), existed ? 200 : 201);
}

// The body is checked before the rule is looked up, so a bad body gets its 400 even when the id is
// unknown.
void updateRule(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    const qint64 id = rq.idParam(1);
    const RuleBody rule = ruleBody(rq);
    db.transaction([&] {
        if (!ruleLabelOf(db, rq.bookId(), id))
            throw ApiError(404, QStringLiteral("not_found"));
        // Unlike createRule, a name held by another rule is refused here, since merging would
        // leave two rules to choose between.
        if (ruleLabelTaken(db, rq.bookId(), labelKey(rule.label), id))
            throw ApiError(409, QStringLiteral("rule_exists"),
                           rq.tr("Ya hay una regla con ese nombre.", "A rule with that name already exists."),
                           QStringLiteral("label"));
        renameRuleRow(db, id, rule.label, labelKey(rule.label));
        replaceRuleShares(db, id, rule.percents, rule.notes);
    });
    rp.json(ruleJson(db, rq.bookId(), id));
}

// The removal takes the book's id and reports whether it found the rule, so no lookup is needed
// first.
void deleteRule(ApiRequest &rq, ApiReply &rp) {
    if (!removeRuleRow(rq.ctx().db(), rq.bookId(), rq.idParam(1)))
        throw ApiError(404, QStringLiteral("not_found"));
    rp.noContent();
}

} // namespace

namespace quotes {

// A rule saved under a name the book already has replaces that rule's shares:
// the plan panel then shows the one rule it knows.
qint64 saveRule(ServerContext &ctx, qint64 bookId, const QString &label, const std::vector<double> &percents,
                const QStringList &notes, bool *existed) {
    Db &db = ctx.db();
    return db.transaction([&] {
        // 0 means that the book has no rule under this key.
        qint64 found = ruleIdByKey(db, bookId, labelKey(label));
        if (existed)
            *existed = found > 0;
        // A rule that is found keeps its stored label: saving "MITAD" over "Mitad" changes the
        // shares, not the spelling.
        if (found == 0)
            found = insertRuleRow(db, bookId, label, labelKey(label), ctx.nowText());
        replaceRuleShares(db, found, percents, notes);
        return found;
    });
}

void setTemplateImage(ServerContext &ctx, qint64 bookId, qint64 userId, qint64 templateId, const UploadedFile &file) {
    Db &db = ctx.db();
    db.transaction([&] {
        const auto row = templateRow(db, bookId, templateId);
        if (!row)
            throw ApiError(404, QStringLiteral("not_found"));
        // The template is checked first, so no file is stored for one that is not the book's. The
        // new file is stored and put on the row before the old one is removed, and the old id
        // comes from the row as read before the change.
        const StoredFile stored = ctx.files().store(file, FileKind::Image, ctx.options().maxImageBytes, bookId, userId);
        setTemplateImageId(db, templateId, stored.id);
        if (!row->isNull("image_file_id"))
            ctx.files().remove(row->integer("image_file_id"));
    });
}

} // namespace quotes

// The bracketed number in a pattern is what the handlers read with idParam(1), so a group added
// before it would shift the id.
TARVIK_SERVER_AREA(quotes_templates) {
    ApiRouter &r = area.routes();
    r.get("/api/budget-templates", Access::Member, listTemplates);
    r.put(R"(/api/budget-templates/(\d+))", Access::Member, updateTemplate);
    r.del(R"(/api/budget-templates/(\d+))", Access::Member, deleteTemplate);
    r.post(R"(/api/budget-templates/(\d+)/image)", Access::Member, uploadImage);
    r.del(R"(/api/budget-templates/(\d+)/image)", Access::Member, removeImage);
    r.get(R"(/api/budget-templates/(\d+)/image)", Access::Member, templateImage);

    r.get("/api/payment-terms", Access::Member, listRules);
    r.post("/api/payment-terms", Access::Member, createRule);
    r.put(R"(/api/payment-terms/(\d+))", Access::Member, updateRule);
    r.del(R"(/api/payment-terms/(\d+))", Access::Member, deleteRule);
}

} // namespace standin
