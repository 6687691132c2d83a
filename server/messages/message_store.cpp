/*
 * Keeps the chat messages of orders and quotes in one table and turns them into JSON, counts and a
 * plain web page. A thread is identified by its kind and id together, and the book id is stored
 * alongside so that counts can be taken for a whole book. storeMessage checks the input, stores
 * the photo, inserts the row and then wakes the streams waiting on threadKey; readers fetch rows
 * through messagesAfter or messageJson, which share rowJson. Each row has a single read_at, which
 * is enough because a thread has two sides and only the side that didn't write the message can
 * mark it read.
 */
#include "messages/message_store.h"

#include "core/api_router.h"
#include "core/area_hooks.h"
#include "core/db.h"
#include "core/file_store.h"
#include "core/stream_hub.h"
#include "core/voice.h"

#include <QLocale>

namespace standin::messages {

namespace {

// AUTOINCREMENT keeps ids from being reused after deletions, which messagesAfter relies on when it
// resumes from an id. thread_id has no foreign key, so no constraint here removes the messages
// when an order or quote goes; only deleting the book cascades. Deleting a file leaves its message
// in place without an attachment. The first index matches messagesAfter: kind and thread by
// equality, then ids in order.
const char *const kMessagesSchema = R"(
CREATE TABLE IF NOT EXISTS chat_messages (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    issue_to_track_id INTEGER NOT NULL REFERENCES issues_to_track(id) ON DELETE CASCADE,
    thread_kind TEXT NOT NULL,
    thread_id INTEGER NOT NULL,
    from_customer INTEGER NOT NULL,
    author TEXT NOT NULL,
    author_user_id INTEGER REFERENCES users(id) ON DELETE SET NULL,
    body TEXT NOT NULL,
    created_at TEXT NOT NULL,
    read_at TEXT,
    file_id INTEGER REFERENCES files(id) ON DELETE SET NULL
);
CREATE INDEX IF NOT EXISTS chat_messages_thread ON chat_messages (thread_kind, thread_id, id);
CREATE INDEX IF NOT EXISTS chat_messages_book ON chat_messages (issue_to_track_id, thread_kind);
)";

// A message is a chat line, not a letter.
constexpr int kMaxBody = 4000;

// These words are stored in thread_kind and form part of the stream keys, so changing one would
// cut existing rows off from their threads. Anything other than Quote becomes "order", so a new
// kind needs its own word here.
const char *kindWord(ThreadKind kind) { return kind == ThreadKind::Quote ? "quote" : "order"; }

// The LEFT JOIN keeps messages that have no file. The text ends in a space because callers append
// their WHERE clause directly.
const char *const kMessageColumns =
    "SELECT m.id, m.from_customer, m.author, m.body, m.created_at, m.read_at, m.file_id, f.original_name, "
    "f.content_type FROM chat_messages m LEFT JOIN files f ON f.id = m.file_id ";

QJsonObject rowJson(const DbRow &r, const QString &threadPath) {
    // content_type comes from the joined files row, so checking it as well covers a file_id whose
    // file row is gone. Without a file, all three attachment fields are null.
    const bool file = !r.isNull("file_id") && !r.isNull("content_type");
    const QJsonValue none(QJsonValue::Null);
    return QJsonObject{
        {QStringLiteral("id"), r.integer("id")},
        {QStringLiteral("fromCustomer"), r.flag("from_customer")},
        {QStringLiteral("author"), r.text("author")},
        {QStringLiteral("body"), r.text("body")},
        {QStringLiteral("createdAt"), r.text("created_at")},
        {QStringLiteral("readAt"), r.textOrNull("read_at")},
        {QStringLiteral("attachmentUrl"),
         file ? QJsonValue(QStringLiteral("%1/messages/%2/attachment").arg(threadPath).arg(r.integer("id"))) : none},
        {QStringLiteral("attachmentName"), file ? r.textOrNull("original_name") : none},
        {QStringLiteral("attachmentType"), file ? QJsonValue(r.text("content_type")) : none},
    };
}

} // namespace

AreaSchema schema() { return {.tables = kMessagesSchema}; }

// Unread means written by the other side and without read_at. For a customer the parameter is 1,
// so with one read and two unread shop messages plus one unread message of their own, u is 2. SUM
// over no rows is NULL, hence the COALESCE for an empty thread.
ThreadCounts countsOf(Db &db, const Thread &thread, bool readerIsCustomer) {
    const auto row = db.queryOne(
        "SELECT COUNT(*) AS n, COALESCE(SUM(from_customer <> ? AND read_at IS NULL), 0) AS u, "
        "MAX(created_at) AS last_at, MAX(id) AS last_id FROM chat_messages WHERE thread_kind = ? AND thread_id = ?",
        {readerIsCustomer ? 1 : 0, kindWord(thread.kind), thread.id});
    return row ? ThreadCounts{row->integer("n"), row->integer("u"), row->text("last_at"), row->integer("last_id")}
               : ThreadCounts{};
}

// Counts all threads of the book in one grouped query instead of one query per thread. A group has
// at least one row, so SUM needs no COALESCE here, unlike in countsOf.
QHash<qint64, ThreadCounts> countsInBook(Db &db, ThreadKind kind, qint64 bookId, bool readerIsCustomer) {
    QHash<qint64, ThreadCounts> out;
    for (const DbRow &r :
         db.query("SELECT thread_id, COUNT(*) AS n, SUM(from_customer <> ? AND read_at IS NULL) AS u, "
                  "MAX(created_at) AS last_at, MAX(id) AS last_id FROM chat_messages WHERE issue_to_track_id = ? AND "
                  "thread_kind = ? GROUP BY thread_id",
                  {readerIsCustomer ? 1 : 0, bookId, kindWord(kind)}))
        out.insert(r.integer("thread_id"),
                   ThreadCounts{r.integer("n"), r.integer("u"), r.text("last_at"), r.integer("last_id")});
    return out;
}

qint64 newestMessageId(Db &db) { return db.scalar("SELECT COALESCE(MAX(id), 0) FROM chat_messages"); }

QString shopName(Db &db, qint64 bookId) {
    return db.queryOne("SELECT " + shopNameSql("b") + " AS n FROM issues_to_track b WHERE b.id = ?", {bookId})
        .value_or(DbRow())
        .text("n");
}

// The kind is part of the key because an order and a quote can share an id: order 7 gives
// "chat:order:7" and quote 7 gives "chat:quote:7".
QString threadKey(const Thread &thread) {
    return QStringLiteral("chat:%1:%2").arg(QLatin1String(kindWord(thread.kind))).arg(thread.id);
}

// Finds the message by id alone, so threadPath must belong to that message's own thread. An
// unknown id gives an empty object.
QJsonObject messageJson(Db &db, qint64 messageId, const QString &threadPath) {
    const auto row = db.queryOne(std::string(kMessageColumns) + "WHERE m.id = ?", {messageId});
    return row ? rowJson(*row, threadPath) : QJsonObject();
}

// The comparison is strict, so a caller passes the last id it has seen and doesn't get that
// message again; 0 returns the whole thread.
std::vector<QJsonObject> messagesAfter(Db &db, const Thread &thread, qint64 afterId, const QString &threadPath) {
    std::vector<QJsonObject> out;
    for (const DbRow &r : db.query(std::string(kMessageColumns) +
                                       "WHERE m.thread_kind = ? AND m.thread_id = ? AND m.id > ? ORDER BY m.id",
                                   {kindWord(thread.kind), thread.id, afterId}))
        out.push_back(rowJson(r, threadPath));
    return out;
}

qint64 storeMessage(ServerContext &ctx, const Thread &thread, bool fromCustomer, const QString &author, qint64 userId,
                    const QString &body, const std::optional<UploadedFile> &photo, const Voice &say) {
    // An upload with no content counts as no photo, so it can't stand in for a missing text.
    const bool hasPhoto = photo && !photo->content.isEmpty();
    if (body.trimmed().isEmpty() && !hasPhoto)
        throw ApiError(400, QStringLiteral("missing_field"),
                       say("Escribe un mensaje o adjunta una foto.", "Write a message or attach a photo."),
                       QStringLiteral("body"));
    // size() counts UTF-16 units of the untrimmed text: 4000 pass, 4001 are refused, and most
    // emoji use two.
    if (body.size() > kMaxBody)
        throw ApiError(400, QStringLiteral("body_too_long"), say("El mensaje es demasiado largo.", "The message is too long."),
                       QStringLiteral("body"));
    std::optional<StoredFile> stored;
    // Stored before the insert because the row needs the file's id, and a photo that is refused
    // here leaves no message behind.
    if (hasPhoto)
        stored = ctx.files().store(*photo, FileKind::Image, ctx.options().maxImageBytes, thread.bookId, userId);
    qint64 id = 0;
    try {
        id = ctx.db().transaction([&] {
            return ctx.db().insert(
                "INSERT INTO chat_messages (issue_to_track_id, thread_kind, thread_id, from_customer, author, "
                "author_user_id, body, created_at, file_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {thread.bookId, kindWord(thread.kind), thread.id, fromCustomer ? 1 : 0, author,
                 userId > 0 ? QVariant(userId) : QVariant(), body, ctx.nowText(),
                 stored ? QVariant(stored->id) : QVariant()});
        });
    } catch (...) {
        // The file was stored outside the transaction, so a rollback doesn't undo it; it is
        // removed here before the error goes on to the caller.
        if (stored)
            ctx.files().remove(stored->id);
        throw;
    }
    // Notifies only after the transaction has ended, so a reader that wakes up finds the new row.
    ctx.streams().notify(threadKey(thread));
    return id;
}

// Touches only rows that are still unread, so a message keeps the time it was first read however
// often the thread is opened.
void markRead(ServerContext &ctx, const Thread &thread, bool readerIsCustomer) {
    ctx.db().exec("UPDATE chat_messages SET read_at = ? WHERE thread_kind = ? AND thread_id = ? AND from_customer <> ? "
                  "AND read_at IS NULL",
                  {ctx.nowText(), kindWord(thread.kind), thread.id, readerIsCustomer ? 1 : 0});
}

QString webThreadHtml(ServerContext &ctx, const Thread &thread, const Voice &say, const QString &threadPath,
                      const QString &formAction) {
    QString h = QStringLiteral("<div class=\"card\"><h2>%1</h2>").arg(say("Mensajes", "Messages").toHtmlEscaped());
    const auto items = messagesAfter(ctx.db(), thread, 0, threadPath);
    if (items.empty())
        h += QStringLiteral("<p class=\"muted\">%1</p>")
                 .arg(say("Todavía no hay mensajes.", "No messages yet.").toHtmlEscaped());
    for (const QJsonObject &m : items) {
        // The page is the customer's view, so their own messages are the ones aligned right and
        // signed "Tú" or "You".
        const bool mine = m.value(QStringLiteral("fromCustomer")).toBool();
        const QDateTime at = QDateTime::fromString(m.value(QStringLiteral("createdAt")).toString(), Qt::ISODateWithMs);
        // Passing the three texts to one arg call fills them in a single pass, so an author name
        // containing "%3" is not expanded again.
        h += QStringLiteral("<p%1><span class=\"muted\">%2 · %3</span><br>")
                 .arg(mine ? QStringLiteral(" style=\"text-align:right\"") : QString(),
                      (mine ? say("Tú", "You") : m.value(QStringLiteral("author")).toString()).toHtmlEscaped(),
                      QLocale(say.english ? QLocale::English : QLocale::Spanish)
                          .toString(at.toUTC(), QStringLiteral("d MMM HH:mm 'UTC'"))
                          .toHtmlEscaped());
        const QString body = m.value(QStringLiteral("body")).toString();
        // Escaping comes before the line breaks are inserted, otherwise the br tags would be
        // escaped too: "a<b", a newline and "c" become "a&lt;b<br>c".
        if (!body.trimmed().isEmpty())
            h += body.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        const QString url = m.value(QStringLiteral("attachmentUrl")).toString();
        if (!url.isEmpty())
            h += QStringLiteral("%1<a href=\"%2\">%3</a>")
                     .arg(body.trimmed().isEmpty() ? QString() : QStringLiteral("<br>"), url.toHtmlEscaped(),
                          (m.value(QStringLiteral("attachmentName")).toString().isEmpty()
                               ? say("Archivo", "Attachment")
                               : m.value(QStringLiteral("attachmentName")).toString())
                              .toHtmlEscaped());
        h += QStringLiteral("</p>");
    }
    // The form sends text only, so the field is required, and its maxlength comes from the same
    // kMaxBody that storeMessage enforces.
    h += QStringLiteral("<form method=\"post\" action=\"%1\"><label for=\"body\">%2</label>"
                        "<textarea id=\"body\" name=\"body\" maxlength=\"%3\" required></textarea>"
                        "<button type=\"submit\">%4</button></form></div>")
             .arg(formAction.toHtmlEscaped(), say("Escribe un mensaje", "Write a message").toHtmlEscaped())
             .arg(kMaxBody)
             .arg(say("Enviar", "Send").toHtmlEscaped());
    return h;
}

void sendAttachment(ServerContext &ctx, const Thread &thread, qint64 messageId, ApiReply &rp) {
    // The thread is part of the condition, so a message id from another thread matches no row. A
    // message without a file gives 0, which skips the lookup below and ends in the 404.
    const qint64 fileId = ctx.db().scalar(
        "SELECT COALESCE(file_id, 0) FROM chat_messages WHERE id = ? AND thread_kind = ? AND thread_id = ?",
        {messageId, kindWord(thread.kind), thread.id});
    const auto file = fileId > 0 ? ctx.files().find(fileId) : std::nullopt;
    if (!file)
        throw ApiError(404, QStringLiteral("not_found"));
    rp.file(ctx.files().pathOf(*file), file->contentType);
}

} // namespace standin::messages
