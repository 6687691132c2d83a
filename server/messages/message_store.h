#pragma once

// The message threads of orders and quotes. An order has one thread for its
// two sides: the shop writes through the order, the buyer through the
// purchase (or the order's web page); a quote's customer writes on the quote's
// public page. Ids run in one sequence over every thread, so "after" means the
// same on any of them.

#include "core/area_hooks.h"

#include <QHash>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace standin {

class ApiReply;
class Db;
struct AreaSchema;
class ServerContext;
struct UploadedFile;
struct Voice;

namespace messages {

// The messages' table, made or grown at every start (ServerArea::schema).
AreaSchema schema();

// The thread's kinds and counts are core's (core/area_hooks.h): the orders
// and quotes read them there, and this area answers them.
using threads::Thread;
using threads::ThreadCounts;
using threads::ThreadKind;

ThreadCounts countsOf(Db &db, const Thread &thread, bool readerIsCustomer);
// Every thread of the kind in the book, by thread id; threads without a message are absent.
QHash<qint64, ThreadCounts> countsInBook(Db &db, ThreadKind kind, qint64 bookId, bool readerIsCustomer);

// The newest message's id over every thread; 0 before the first.
qint64 newestMessageId(Db &db);

// The name the book's shop goes by, as its side of a thread signs.
QString shopName(Db &db, qint64 bookId);

// The key a thread's streams wait on.
QString threadKey(const Thread &thread);

// One message as the app reads it; its attachment is served under the thread
// path the reader uses ("/api/orders/7", "/api/purchases/7", "/m/orders/<token>").
QJsonObject messageJson(Db &db, qint64 messageId, const QString &threadPath);
// The thread's messages after an id, oldest first.
std::vector<QJsonObject> messagesAfter(Db &db, const Thread &thread, qint64 afterId, const QString &threadPath);

// Stores one message (text, a photo or both) in one transaction and wakes
// the thread's streams. A blank text without a photo is refused (400), as is
// a text past the limit; the photo goes through the image checks.
qint64 storeMessage(ServerContext &ctx, const Thread &thread, bool fromCustomer, const QString &author, qint64 userId,
                    const QString &body, const std::optional<UploadedFile> &photo, const Voice &say);

// The reader has read the other side's messages.
void markRead(ServerContext &ctx, const Thread &thread, bool readerIsCustomer);

// The thread as a public page shows it to the customer, with a plain form
// posting a text to formAction; every stored text escaped.
QString webThreadHtml(ServerContext &ctx, const Thread &thread, const Voice &say, const QString &threadPath,
                      const QString &formAction);

// A stored attachment of the thread, or 404.
void sendAttachment(ServerContext &ctx, const Thread &thread, qint64 messageId, ApiReply &rp);

} // namespace messages
} // namespace standin
