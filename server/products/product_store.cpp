/*
 * Stores a book's products and their colour and size variants in SQLite, and gives them back as
 * JSON text, fact records, plain rows and SQL fragments for other queries. A product without
 * variants holds its own stock; once it has some, its stock_qty is the sum of theirs, which
 * moveStock and saveVariants recompute after they change variant rows. Deleting sets deleted_at
 * and keeps the row, so readers of live products have to filter on that column. JSON output runs
 * from productSql to writeRows, whose grouping rests on the row order of the query, while the fact
 * records are built by factsOf. Name searches read keys maintained by triggers, so the tables and
 * triggers of schema() must exist before anything else here runs.
 */
#include "products/product_store.h"

#include "core/api_error.h"
#include "core/area_hooks.h"
#include "core/db.h"
#include "core/file_store.h"
#include "core/json_text.h"
#include "core/query_terms.h"
#include "core/server_context.h"

#include <QHash>
#include <QSet>

namespace standin::products {

namespace {

// Amounts are whole cents and deleted_at stays NULL while a product is live. In product_variants,
// own_cents is NULL when the variant sells at the product's price. The barcode indexes skip NULL,
// which is how a missing code is stored, and removing a product row takes its variants with it.
// Removing a file row merely clears image_file_id.
const char *const kProductsSchema = R"(
CREATE TABLE IF NOT EXISTS products (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    issue_to_track_id INTEGER NOT NULL REFERENCES issues_to_track(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    sku TEXT,
    description TEXT,
    category TEXT,
    barcode TEXT,
    sale_cents INTEGER NOT NULL DEFAULT 0,
    cost_cents INTEGER NOT NULL DEFAULT 0,
    stock_qty INTEGER NOT NULL DEFAULT 0,
    active INTEGER NOT NULL DEFAULT 1,
    taxable INTEGER NOT NULL DEFAULT 1,
    pack_size INTEGER,
    pack_cents INTEGER,
    pack_label TEXT,
    image_file_id INTEGER REFERENCES files(id) ON DELETE SET NULL,
    search_key TEXT NOT NULL DEFAULT '',
    deleted_at TEXT,
    created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS products_book ON products (issue_to_track_id, deleted_at);
CREATE INDEX IF NOT EXISTS products_barcode ON products (issue_to_track_id, barcode) WHERE barcode IS NOT NULL;
CREATE TABLE IF NOT EXISTS product_variants (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    product_id INTEGER NOT NULL REFERENCES products(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    colour TEXT,
    size TEXT,
    sku TEXT,
    barcode TEXT,
    own_cents INTEGER,
    stock_qty INTEGER NOT NULL DEFAULT 0,
    active INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX IF NOT EXISTS product_variants_product ON product_variants (product_id, position);
CREATE INDEX IF NOT EXISTS product_variants_barcode ON product_variants (barcode) WHERE barcode IS NOT NULL;
)";

// Empty text is stored as NULL, so a product without a barcode stays out of the partial barcode
// index and its JSON field comes out as null rather than "".
QVariant textOrNull(const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); }

template <typename T>
QVariant optional(const std::optional<T> &v) {
    // An absent value is bound as NULL. For pack_size that means no pack, and in updateProduct a
    // NULL for active means "leave as it is".
    return v ? QVariant::fromValue(*v) : QVariant();
}

// Sale lines name variants by id: AUTOINCREMENT above keeps a removed
// combination's id from ever naming a new one.

// The search runs over this one lower-cased text with instr(), which takes
// the query literally: "50%" and "_" are only themselves.
QString searchKey(const ProductInput &in) {
    // The newlines keep a match from running across two fields: name "Tea" with sku "12" gives
    // "tea\n12\n", which "a1" does not match. Lower-casing happens in Qt, which also handles
    // letters beyond ASCII, so a query has to be lower-cased the same way before it is compared.
    return (in.name + QLatin1Char('\n') + in.sku + QLatin1Char('\n') + in.barcode).toLower();
}

// The identity of a combination within one product, case aside: "Red" with "M" and "red" with "m"
// both give "red|m". saveVariants uses it to recognise a stored row, so changing the form of the
// key on one side alone would replace rows and lose their ids.
QString variantKey(const QString &colour, const QString &size) {
    return colour.toLower() + QLatin1Char('|') + size.toLower();
}

[[noreturn]] void notFound() { throw ApiError(404, QStringLiteral("not_found")); }

// Variants holding 3 and 4 give the product 7. The EXISTS test leaves a product without variants
// untouched: SUM over no rows is NULL, which the NOT NULL column would refuse. ?1 is used three
// times but bound once.
void setSumOfVariants(Db &db, qint64 productId) {
    db.exec("UPDATE products SET stock_qty = (SELECT SUM(stock_qty) FROM product_variants WHERE product_id = ?1) "
            "WHERE id = ?1 AND EXISTS (SELECT 1 FROM product_variants WHERE product_id = ?1)",
            {productId});
}

// Column positions in the SELECT list of productSql. A column added, removed or moved there needs
// the same change here, or writeRows reads the wrong value under each later name.
enum Column {
    PId,
    PName,
    PSku,
    PDescription,
    PCategory,
    PBarcode,
    PSale,
    PCost,
    PStock,
    PActive,
    PTaxable,
    PPackSize,
    PPackCents,
    PPackLabel,
    PImage,
    VId,
    VColour,
    VSize,
    VSku,
    VBarcode,
    VOwn,
    VStock,
    VActive
};

// The limit sits in the inner query, before the join, so it counts products: with a limit of 2,
// two products with five variants each give ten rows. The outer ORDER BY repeats the inner one
// because a join promises no order, and p.id keeps the rows of two products with the same name
// apart. Values bind in the order book id, those of `where`, limit. `where` is spliced in as SQL,
// so its values must be bound through ? and its columns named through p.
QByteArray productSql(const QString &where, bool limited) {
    return QStringLiteral("SELECT p.id, p.name, p.sku, p.description, p.category, p.barcode, p.sale_cents, p.cost_cents, "
                          "p.stock_qty, p.active, p.taxable, p.pack_size, p.pack_cents, p.pack_label, p.image_file_id, "
                          "v.id, v.colour, v.size, v.sku, v.barcode, v.own_cents, v.stock_qty, v.active "
                          "FROM (SELECT * FROM products p WHERE p.issue_to_track_id = ? AND p.deleted_at IS NULL%1 "
                          "ORDER BY p.name COLLATE NOCASE, p.id%2) p "
                          "LEFT JOIN product_variants v ON v.product_id = p.id "
                          "ORDER BY p.name COLLATE NOCASE, p.id, v.position, v.id")
        .arg(where, limited ? QStringLiteral(" LIMIT ?") : QString())
        .toUtf8();
}

// Writes each product of the query as one object, its variants inside it;
// the rows come product by product, so a product ends where the next begins.
// Keys in QJsonObject's order, as JsonText wants them.
qint64 writeRows(JsonText &out, Db &db, const QByteArray &sql, const QVariantList &params) {
    // Hands the column's UTF-8 straight to the writer, without a QString in between.
    auto text = [&out](const DbCursor &r, int c) {
        if (r.isNull(c))
            out.null();
        else
            out.utf8(r.utf8(c));
    };
    auto money = [&out](qint64 cents) { out.cents(cents); };

    qint64 written = 0;
    // No product has id 0, since AUTOINCREMENT starts at 1, so the first row opens an object.
    qint64 current = 0;
    qint64 saleCents = 0;
    db.each(std::string_view(sql.constData(), size_t(sql.size())), params, [&](const DbCursor &r) {
        const qint64 id = r.integer(PId);
        // Rows for product 1 with variant 5, product 1 with variant 6 and product 2 without
        // variants give two objects: the second row adds to the open array, the third closes
        // product 1 and opens product 2.
        if (id != current) {
            // On the first row nothing is open yet, so there is nothing to close.
            if (written > 0) {
                out.endArray();
                out.endObject();
            }
            current = id;
            ++written;
            saleCents = r.integer(PSale);
            out.beginObject();
            out.key("active").boolean(r.integer(PActive) != 0);
            out.key("barcode");
            text(r, PBarcode);
            out.key("category");
            text(r, PCategory);
            out.key("costPrice");
            money(r.integer(PCost));
            out.key("description");
            text(r, PDescription);
            out.key("id").integer(id);
            out.key("imageUrl");
            if (r.isNull(PImage))
                out.null();
            else
                out.string(productImageUrl(id, r.integer(PImage)));
            out.key("name").utf8(r.utf8(PName));
            out.key("packLabel");
            text(r, PPackLabel);
            out.key("packSize");
            if (r.isNull(PPackSize))
                out.null();
            else
                out.integer(r.integer(PPackSize));
            out.key("packTotal");
            if (r.isNull(PPackCents))
                out.null();
            else
                money(r.integer(PPackCents));
            out.key("salePrice");
            money(saleCents);
            out.key("sku");
            text(r, PSku);
            out.key("stockQty").integer(r.integer(PStock));
            out.key("taxable").boolean(r.integer(PTaxable) != 0);
            // Left open on purpose: the rows that follow add their variants to it, until the next
            // product or the end closes it.
            out.key("variants").beginArray();
        }
        // The LEFT JOIN gives a product without variants a single row with NULL in the v columns;
        // its array stays empty.
        if (r.isNull(VId))
            return;
        out.beginObject();
        out.key("active").boolean(r.integer(VActive) != 0);
        out.key("barcode");
        text(r, VBarcode);
        out.key("colour");
        text(r, VColour);
        out.key("id").integer(r.integer(VId));
        // ownPrice appears only when the variant has a price of its own, while salePrice below is
        // what it sells for. With a product at 1000 cents, a variant without its own price has
        // just salePrice 1000, and one with 1200 has both fields at 1200.
        if (!r.isNull(VOwn))
            out.key("ownPrice").cents(r.integer(VOwn));
        out.key("salePrice");
        money(r.isNull(VOwn) ? saleCents : r.integer(VOwn));
        out.key("size");
        text(r, VSize);
        out.key("sku");
        text(r, VSku);
        out.key("stockQty").integer(r.integer(VStock));
        out.endObject();
    });
    // The last product has no following row to close it. With no rows at all nothing was opened,
    // so nothing is written here either.
    if (written > 0) {
        out.endArray();
        out.endObject();
    }
    return written;
}

} // namespace

// The token under which a book's price list is published (products/catalogue_link.h).
const char *const kCatalogueLinksSchema = R"(
CREATE TABLE IF NOT EXISTS catalog_links (
    issue_to_track_id INTEGER PRIMARY KEY REFERENCES issues_to_track(id) ON DELETE CASCADE,
    token TEXT NOT NULL UNIQUE,
    created_at TEXT NOT NULL
);
)";

// Folded copies of the names a shop search matches (accents and case aside),
// kept beside them by triggers so that every writer of a name (a save, an
// import, a seed) keeps them in step and the match itself stays in SQL; and
// an index of the products on sale alone, which shops count.
const char *const kNameKeysSchema = R"(
CREATE TABLE IF NOT EXISTS product_search_keys (
    product_id INTEGER PRIMARY KEY REFERENCES products(id) ON DELETE CASCADE,
    name_key TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS products_live ON products (issue_to_track_id) WHERE deleted_at IS NULL AND active = 1;
CREATE TRIGGER IF NOT EXISTS product_keys_new AFTER INSERT ON products BEGIN
    INSERT OR REPLACE INTO product_search_keys (product_id, name_key) VALUES (NEW.id, text_fold(NEW.name));
END;
CREATE TRIGGER IF NOT EXISTS product_keys_changed AFTER UPDATE OF name ON products BEGIN
    INSERT OR REPLACE INTO product_search_keys (product_id, name_key) VALUES (NEW.id, text_fold(NEW.name));
END;
-- Rows written before the keys existed.
INSERT OR IGNORE INTO product_search_keys (product_id, name_key) SELECT id, text_fold(name) FROM products;
)";

// The triggers and the filling statement in kNameKeysSchema call text_fold and refer to products,
// so both the function and the tables have to be in place before that part runs. The filling
// statement ignores products that already have a key, so a change in what fold returns does not
// reach stored keys until a statement sets the name again.
AreaSchema schema() {
    return {.functions = {{"text_fold", &fold}},
            .tables = std::string(kProductsSchema) + kCatalogueLinksSchema,
            .keptIds = {"products"},
            .after = kNameKeysSchema};
}

QString productImageUrl(qint64 productId, qint64 fileId) {
    return QStringLiteral("/api/products/%1/image?v=%2").arg(productId).arg(fileId);
}

// A product that does not exist and one of another book give the same 404, so the answer does not
// tell them apart.
void requireProduct(Db &db, qint64 bookId, qint64 productId, bool allowDeleted) {
    const auto row = db.queryOne("SELECT deleted_at FROM products WHERE id = ? AND issue_to_track_id = ?",
                                 {productId, bookId});
    if (!row || (!allowDeleted && !row->isNull("deleted_at")))
        notFound();
}

// Adds a signed delta to the stock of a product or of one variant, with no lower bound, so the
// figure can go below zero. A deleted product is accepted too. StockMiss::Skip turns a missing
// product or variant into false, but a product with variants and no variantId throws the 409
// whichever mode was asked for. The checks and writes share one transaction, so a variant's stock
// and the product's sum change together.
bool store::moveStock(Db &db, qint64 bookId, qint64 productId, std::optional<qint64> variantId, qint64 delta,
                      StockMiss miss) {
    return db.transaction([&] {
        if (db.scalar("SELECT COUNT(*) FROM products WHERE id = ? AND issue_to_track_id = ?", {productId, bookId}) == 0) {
            if (miss == StockMiss::Skip)
                return false;
            notFound();
        }
        if (variantId) {
            // product_id in the condition ties the variant to the product already checked against
            // the book; a variant of another product changes no row and counts as missing.
            if (db.exec("UPDATE product_variants SET stock_qty = stock_qty + ? WHERE id = ? AND product_id = ?",
                        {delta, *variantId, productId}) == 0) {
                if (miss == StockMiss::Skip)
                    return false;
                notFound();
            }
            // Must follow the variant's update, because it sums the stored rows: with 3 and 4 in
            // stock, a delta of -1 on the first leaves 2 and 4, and the product goes from 7 to 6.
            setSumOfVariants(db, productId);
            return true;
        }
        // The stock of a product with variants is derived from them, so a change made directly to
        // it would be lost at the next summing. The caller has to say which variant moved.
        if (db.scalar("SELECT COUNT(*) FROM product_variants WHERE product_id = ?", {productId}) > 0)
            throw ApiError(409, QStringLiteral("stock_by_variant"));
        db.exec("UPDATE products SET stock_qty = stock_qty + ? WHERE id = ?", {delta, productId});
        return true;
    });
}

// Inserts the product's own row and returns its id; variants are saved separately by saveVariants.
// When the input leaves `active` open the product starts active. The insert trigger adds the
// folded name key, so there is nothing to write for it here.
qint64 store::createProduct(ServerContext &ctx, qint64 bookId, const ProductInput &in) {
    return ctx.db().insert(
        "INSERT INTO products (issue_to_track_id, name, sku, description, category, barcode, sale_cents, cost_cents, "
        "stock_qty, active, taxable, pack_size, pack_cents, pack_label, search_key, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {bookId, in.name, textOrNull(in.sku), textOrNull(in.description), textOrNull(in.category),
         textOrNull(in.barcode), in.saleCents, in.costCents, in.stockQty, in.active.value_or(true), in.taxable,
         optional(in.packSize), optional(in.packCents), textOrNull(in.packLabel), searchKey(in), ctx.nowText()});
}

void updateProduct(ServerContext &ctx, qint64 bookId, qint64 productId, const ProductInput &in) {
    // COALESCE keeps the stored `active` when the input does not give one. Since the statement
    // sets name, the update trigger refreshes the folded key on each save, even when the name
    // stays the same; search_key has no trigger and has to be written here.
    const qint64 changed = ctx.db().exec(
        "UPDATE products SET name = ?, sku = ?, description = ?, category = ?, barcode = ?, sale_cents = ?, "
        "cost_cents = ?, active = COALESCE(?, active), taxable = ?, pack_size = ?, pack_cents = ?, pack_label = ?, "
        "search_key = ? WHERE id = ? AND issue_to_track_id = ? AND deleted_at IS NULL",
        {in.name, textOrNull(in.sku), textOrNull(in.description), textOrNull(in.category), textOrNull(in.barcode),
         in.saleCents, in.costCents, optional(in.active), in.taxable, optional(in.packSize), optional(in.packCents),
         textOrNull(in.packLabel), searchKey(in), productId, bookId});
    // SQLite counts a matched row as changed even when its values stay the same, so zero means
    // that no live product of this book has the id.
    if (changed == 0)
        notFound();
}

void setProductPicture(ServerContext &ctx, qint64 bookId, qint64 productId, qint64 fileId) {
    Db &db = ctx.db();
    db.transaction([&] {
        // The old file id has to be read before the update overwrites it, as nothing else here
        // still names the file that must go.
        const auto row = db.queryOne("SELECT image_file_id FROM products WHERE id = ? AND issue_to_track_id = ? "
                                     "AND deleted_at IS NULL",
                                     {productId, bookId});
        if (!row)
            notFound();
        db.exec("UPDATE products SET image_file_id = ? WHERE id = ?",
                {fileId > 0 ? QVariant(fileId) : QVariant(), productId});
        const qint64 old = row->integer("image_file_id");
        // The product already points elsewhere when the old file is removed. Setting the same file
        // again must not delete it, hence the comparison.
        if (old > 0 && old != fileId)
            ctx.files().remove(old);
    });
}

// Makes the stored variants equal to the list while keeping the ids of combinations that stay,
// since sale lines refer to them. With Red/M stored as 5 and Red/L as 6, sending "red"/"m" and
// Blue/M updates 5, inserts Blue/M under a new id and deletes 6. The whole exchange is one
// transaction, so a failure part way leaves the former set.
void store::saveVariants(Db &db, qint64 bookId, qint64 productId, const std::vector<VariantInput> &variants) {
    db.transaction([&] {
        requireProduct(db, bookId, productId);
        QHash<QString, qint64> stored;
        for (const DbRow &r : db.query("SELECT id, colour, size FROM product_variants WHERE product_id = ?", {productId}))
            stored.insert(variantKey(r.text("colour"), r.text("size")), r.integer("id"));

        QSet<qint64> kept;
        int position = 0;
        for (const VariantInput &v : variants) {
            // The order here must match the column lists of both the UPDATE and the INSERT below,
            // each of which takes one more value at the end: the variant's id or the product's.
            // Positions count from 0 in the order sent, and the readers sort by them.
            const QVariantList values{
                textOrNull(v.colour), textOrNull(v.size), textOrNull(v.sku), textOrNull(v.barcode),
                optional(v.ownCents), v.stockQty,         v.active,          position++};
            // value() gives 0 for an unknown combination, and no stored row has that id.
            const qint64 id = stored.value(variantKey(v.colour, v.size));
            if (id > 0) {
                db.exec("UPDATE product_variants SET colour = ?, size = ?, sku = ?, barcode = ?, own_cents = ?, "
                        "stock_qty = ?, active = ?, position = ? WHERE id = ?",
                        values + QVariantList{id});
                kept.insert(id);
            } else {
                db.insert("INSERT INTO product_variants (colour, size, sku, barcode, own_cents, stock_qty, active, position, "
                          "product_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                          values + QVariantList{productId});
            }
        }
        // What was stored but not matched by the list is deleted.
        for (const qint64 id : std::as_const(stored))
            if (!kept.contains(id))
                db.exec("DELETE FROM product_variants WHERE id = ?", {id});
        // Comes last, so that it sees the inserted, changed and deleted rows. After an empty list
        // no variants remain and the product keeps the stock figure it had.
        setSumOfVariants(db, productId);
    });
}

void writeProducts(JsonText &out, Db &db, qint64 bookId, const QString &where, const QVariantList &params,
                   std::optional<qint64> limit) {
    // Follows the order of the placeholders in productSql: book id, the values of `where`, then
    // the limit. Nothing but the position links a value to its ?, so the limit has to come last.
    QVariantList all{bookId};
    all += params;
    if (limit)
        all << *limit;
    const auto lock = db.lock();
    out.beginArray();
    writeRows(out, db, productSql(where, limit.has_value()), all);
    out.endArray();
}

// A deleted product gives false as well, because productSql leaves it out. The caller can decide
// on a 404 after the call, as no part of an object has been written by then.
bool writeProduct(JsonText &out, Db &db, qint64 bookId, qint64 productId) {
    return writeRows(out, db, productSql(QStringLiteral(" AND p.id = ?"), false), {bookId, productId}) > 0;
}

namespace {

// Has no WHERE and ends with a space, so that facts() and onSale() can add their own JOIN or
// conditions. deleted_at is selected because facts() also reads deleted products.
const char *const kFactsColumns =
    "SELECT p.id, p.name, p.description, p.sale_cents, p.cost_cents, p.stock_qty, p.pack_size, p.pack_cents, "
    "p.pack_label, p.image_file_id, p.taxable, p.active, p.deleted_at FROM products p ";

// Fills the record from a row of kFactsColumns, then reads the variants with a query of their own,
// so a list of 50 products takes 51 queries. Inactive variants are included and carry their flag.
ProductFacts factsOf(Db &db, const DbRow &p) {
    ProductFacts f;
    f.id = p.integer("id");
    f.name = p.text("name");
    f.description = p.text("description");
    f.salePrice = p.integer("sale_cents");
    f.costPrice = p.integer("cost_cents");
    f.stock = p.integer("stock_qty");
    if (!p.isNull("pack_size"))
        f.packSize = p.integer("pack_size");
    if (!p.isNull("pack_cents"))
        f.packPrice = p.integer("pack_cents");
    f.packLabel = p.text("pack_label").trimmed();
    f.imageFileId = p.integer("image_file_id");
    f.taxable = p.flag("taxable");
    // A deleted product still yields its name and prices, marked as no longer existing; onSale
    // also requires that it is active.
    f.exists = p.isNull("deleted_at");
    f.onSale = f.exists && p.flag("active");
    for (const DbRow &v : db.query("SELECT id, colour, size, own_cents, stock_qty, active FROM product_variants "
                                   "WHERE product_id = ? ORDER BY position, id",
                                   {f.id})) {
        // As the app names a combination.
        QStringList parts;
        // An empty or blank part is left out together with its separator: "Red" and "M" give "Red
        // · M", "Red" alone gives "Red", and a variant with neither has an empty name.
        for (const char *c : {"colour", "size"})
            if (const QString t = v.text(c).trimmed(); !t.isEmpty())
                parts << t;
        // The price is resolved here, so users of the record need not know whether the variant has
        // one of its own.
        f.variants.append({v.integer("id"), parts.join(QStringLiteral(" · ")),
                           v.isNull("own_cents") ? f.salePrice : v.integer("own_cents"), v.integer("stock_qty"),
                           v.flag("active")});
    }
    return f;
}

} // namespace

// nullopt means the book has no such row; a deleted product comes back with `exists` false.
std::optional<ProductFacts> store::facts(Db &db, qint64 bookId, qint64 productId) {
    const auto p = db.queryOne(std::string(kFactsColumns) + "WHERE p.id = ? AND p.issue_to_track_id = ?",
                               {productId, bookId});
    if (!p)
        return std::nullopt;
    return factsOf(db, *p);
}

// `words` is compared with the folded name as it stands, so the caller must pass text folded in
// the same way. When it is empty, the join and the condition are both left out and all products on
// sale are returned.
QList<ProductFacts> store::onSale(Db &db, qint64 bookId, const QString &words) {
    std::string sql = kFactsColumns;
    QVariantList params{bookId};
    // The JOIN has to come before WHERE in the text. It has no placeholder, so the book id stays
    // the first bound value and `words` the second.
    if (!words.isEmpty())
        sql += "JOIN product_search_keys k ON k.product_id = p.id ";
    sql += "WHERE p.issue_to_track_id = ? AND p.deleted_at IS NULL AND p.active = 1 ";
    if (!words.isEmpty()) {
        sql += "AND instr(k.name_key, ?) > 0 ";
        params << words;
    }
    QList<ProductFacts> out;
    for (const DbRow &p : db.query(sql + "ORDER BY p.name COLLATE NOCASE, p.id", params))
        out.append(factsOf(db, p));
    return out;
}

// The book ids arrive as a JSON array such as "[3,7]", which json_each spreads into rows, so one
// bound value serves any number of books. `words` must be folded already, as in onSale. Matches of
// one book come together, sorted by name, and each is handed over as its row is read.
void store::eachNameMatch(Db &db, const QString &bookIdsJson, const QString &words,
                          const std::function<void(const NameMatch &)> &match) {
    db.each("SELECT p.issue_to_track_id, p.name, p.sale_cents FROM products p "
            "JOIN product_search_keys k ON k.product_id = p.id "
            "WHERE p.issue_to_track_id IN (SELECT value FROM json_each(?)) AND p.deleted_at IS NULL "
            "AND p.active = 1 AND instr(k.name_key, ?) > 0 "
            "ORDER BY p.issue_to_track_id, p.name COLLATE NOCASE, p.id",
            {bookIdsJson, words}, [&](const DbCursor &c) {
                match(NameMatch{c.integer(0), c.text(1), c.integer(2)});
            });
}

// The expression is pasted in as SQL, so it must be a column or placeholder of the outer query,
// never user text, and must not use the alias pc, which would refer to the inner table. INDEXED BY
// makes SQLite reject the statement if products_live cannot serve it, so these conditions must
// keep implying those of that partial index.
std::string store::onSaleCountSql(const std::string &bookIdExpr) {
    return "(SELECT COUNT(*) FROM products pc INDEXED BY products_live WHERE pc.issue_to_track_id = " + bookIdExpr +
           " AND pc.deleted_at IS NULL AND pc.active = 1)";
}

// Cheaper than comparing the count with zero, since EXISTS stops at the first product found. The
// expression must not use the alias lp.
std::string store::hasOnSaleSql(const std::string &bookIdExpr) {
    return "EXISTS (SELECT 1 FROM products lp WHERE lp.issue_to_track_id = " + bookIdExpr +
           " AND lp.deleted_at IS NULL AND lp.active = 1)";
}

// True while the product is not deleted and, if a variant is named, that variant still belongs to
// it; a NULL variant leaves just the product's test. `active` is not looked at, so a product taken
// off sale still counts. Both expressions are repeated in the text, so an anonymous ? would need
// binding each time, and the aliases p and v are taken.
std::string store::stillListedSql(const std::string &productIdExpr, const std::string &variantIdExpr) {
    return "(EXISTS (SELECT 1 FROM products p WHERE p.id = " + productIdExpr + " AND p.deleted_at IS NULL) AND (" +
           variantIdExpr + " IS NULL OR EXISTS (SELECT 1 FROM product_variants v WHERE v.id = " + variantIdExpr +
           " AND v.product_id = " + productIdExpr + ")))";
}

// Picks products in stock by lowest id, so the same data gives the same choice: all those without
// variants, the first one sold in packs, and the first variant in stock. `live` ends inside its
// WHERE clause, which is why the additions start with AND.
DemoShelf store::demoShelf(Db &db, qint64 bookId) {
    DemoShelf shelf;
    const char *const live = "SELECT p.id FROM products p WHERE p.issue_to_track_id = ? AND p.active = 1 "
                             "AND p.deleted_at IS NULL AND p.stock_qty > 0 ";
    for (const DbRow &r : db.query(std::string(live) + "AND NOT EXISTS (SELECT 1 FROM product_variants v "
                                                       "WHERE v.product_id = p.id) ORDER BY p.id",
                                   {bookId}))
        shelf.plain << r.integer("id");
    shelf.packed = db.scalar(std::string(live) + "AND p.pack_size IS NOT NULL ORDER BY p.id LIMIT 1", {bookId});
    if (const auto v = db.queryOne("SELECT v.id, v.product_id FROM product_variants v JOIN products p ON p.id = v.product_id "
                                   "WHERE p.issue_to_track_id = ? AND p.active = 1 AND p.deleted_at IS NULL "
                                   "AND v.stock_qty > 0 ORDER BY p.id, v.position LIMIT 1",
                                   {bookId})) {
        shelf.variantProduct = v->integer("product_id");
        shelf.variant = v->integer("id");
    }
    return shelf;
}

// The bound is strict: moreThan 0 asks for at least one in stock. Products with a pack size or
// variants are left out.
QList<qint64> store::singlesInStock(Db &db, qint64 bookId, qint64 moreThan) {
    QList<qint64> ids;
    for (const DbRow &r : db.query("SELECT p.id FROM products p WHERE p.issue_to_track_id = ? AND p.deleted_at IS NULL "
                                   "AND p.stock_qty > ? AND p.pack_size IS NULL AND NOT EXISTS (SELECT 1 FROM "
                                   "product_variants v WHERE v.product_id = p.id) ORDER BY p.name COLLATE NOCASE, p.id",
                                   {bookId, moreThan}))
        ids << r.integer("id");
    return ids;
}

// A second call finds no live row, returns false and leaves the first deletion time in place.
bool markProductDeleted(Db &db, qint64 bookId, qint64 productId, const QString &now) {
    return db.exec("UPDATE products SET deleted_at = ? WHERE id = ? AND issue_to_track_id = ? AND deleted_at IS NULL",
                   {now, productId, bookId}) > 0;
}

bool hasVariants(Db &db, qint64 productId) {
    return db.scalar("SELECT COUNT(*) FROM product_variants WHERE product_id = ?", {productId}) > 0;
}

qint64 pictureFileOf(Db &db, qint64 bookId, qint64 productId) {
    return db.scalar("SELECT image_file_id FROM products WHERE id = ? AND issue_to_track_id = ?", {productId, bookId});
}

qint64 onSalePictureFileOf(Db &db, qint64 bookId, qint64 productId) {
    return db.scalar("SELECT image_file_id FROM products WHERE id = ? AND issue_to_track_id = ? "
                     "AND deleted_at IS NULL AND active = 1",
                     {productId, bookId});
}

// A product's own code wins over a variant's, even if that product is inactive and the variant
// active; activity decides only among hits of the same kind. `active DESC` puts 1 before 0, and
// the lowest id settles what is left.
std::optional<BarcodeHit> productWithBarcode(Db &db, qint64 bookId, const QString &code) {
    const qint64 productId = db.scalar(
        "SELECT id FROM products WHERE issue_to_track_id = ? AND deleted_at IS NULL AND barcode = ? "
        "ORDER BY active DESC, id LIMIT 1",
        {bookId, code});
    if (productId != 0)
        return BarcodeHit{productId, 0};
    const auto row = db.queryOne("SELECT v.product_id, v.id FROM product_variants v JOIN products p ON p.id = v.product_id "
                                 "WHERE p.issue_to_track_id = ? AND p.deleted_at IS NULL AND v.barcode = ? "
                                 "ORDER BY p.active DESC, v.active DESC, p.id, v.position LIMIT 1",
                                 {bookId, code});
    if (!row)
        return std::nullopt;
    return BarcodeHit{row->integer("product_id"), row->integer("id")};
}

// Stock below zero counts as out too. For a product with variants this is the sum, so 0 and 3 keep
// it off the list although one variant has run out.
QStringList outOfStockNames(Db &db, qint64 bookId) {
    QStringList names;
    for (const DbRow &r : db.query("SELECT name FROM products WHERE issue_to_track_id = ? AND deleted_at IS NULL "
                                   "AND active = 1 AND stock_qty <= 0 ORDER BY name COLLATE NOCASE, id",
                                   {bookId}))
        names << r.text("name");
    return names;
}

QStringList liveProductNames(Db &db, qint64 bookId) {
    QStringList names;
    for (const DbRow &r :
         db.query("SELECT name FROM products WHERE issue_to_track_id = ? AND deleted_at IS NULL", {bookId}))
        names << r.text("name");
    return names;
}

std::vector<DbRow> priceListRows(Db &db, qint64 bookId) {
    return db.query("SELECT id, name, description, sale_cents, pack_size, pack_cents, pack_label, image_file_id "
                    "FROM products WHERE issue_to_track_id = ? AND deleted_at IS NULL AND active = 1 "
                    "ORDER BY name COLLATE NOCASE, id",
                    {bookId});
}

// own_cents can be NULL here, unlike the price in factsOf, so the caller has to fall back to the
// product's sale_cents.
std::vector<DbRow> activeVariantRows(Db &db, qint64 productId) {
    return db.query("SELECT colour, size, own_cents FROM product_variants WHERE product_id = ? AND active = 1 "
                    "ORDER BY position, id",
                    {productId});
}

bool takesWebOrders(Db &db, qint64 bookId) {
    return db.scalar("SELECT " + listingSql().live + " FROM issues_to_track b WHERE b.id = ?", {bookId}) == 1;
}

std::optional<QString> catalogueTokenOf(Db &db, qint64 bookId) {
    const auto row = db.queryOne("SELECT token FROM catalog_links WHERE issue_to_track_id = ?", {bookId});
    return row ? std::optional(row->text("token")) : std::nullopt;
}

// A plain INSERT: the book is the primary key and the token is unique, so a second link for a
// book, or a token already in use, fails instead of replacing the first.
void insertCatalogueLink(Db &db, qint64 bookId, const QString &token, const QString &now) {
    db.exec("INSERT INTO catalog_links (issue_to_track_id, token, created_at) VALUES (?, ?, ?)", {bookId, token, now});
}

qint64 bookWithCatalogueToken(Db &db, const QString &token) {
    return db.scalar("SELECT issue_to_track_id FROM catalog_links WHERE token = ?", {token});
}

} // namespace standin::products
