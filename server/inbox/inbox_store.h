#pragma once

// The users' invoices by e-mail: each user's forwarding address, and the
// documents that arrived at it, read and waiting to be recorded or
// discarded. No mail server runs here: .eml files put into the data folder's
// "inbound" folder are the mail that arrived (taken by takeInbound).

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace standin {

class Db;
class DbRow;
class ServerContext;
struct AreaSchema;

namespace inbox {

// The inbox's tables, made or grown at every start (ServerArea::schema).
AreaSchema schema();
// The drop folder, and the files of an intake cut short (a stop in the
// middle) put back to be taken again.
void prepare(ServerContext &ctx);

// "inbound" in the data folder.
QString dropFolder(const ServerContext &ctx);

// The user's current address, "local@domain"; empty when there is none or
// the server has no mail domain.
QString addressOf(ServerContext &ctx, qint64 userId);
// A new address for the user; the one it replaces stops receiving at once.
QString newAddress(ServerContext &ctx, qint64 userId);

// Takes the .eml files waiting in the drop folder, oldest first, each one
// claimed by a rename so that intakes running at once never take the same
// file; returns how many became documents. Taken files move to "done",
// refused ones to "rejected" beside a note of the reason; nothing is deleted.
int takeInbound(ServerContext &ctx);

// The document as the app reads it.
QJsonObject documentJson(Db &db, qint64 documentId);

// The user's documents, newest first.
QList<qint64> documentIdsOf(Db &db, qint64 userId);
// The user's own document, every column; nothing for anyone else's.
std::optional<DbRow> ownDocumentRow(Db &db, qint64 documentId, qint64 userId);
// The user's own document's file; 0 for anyone else's.
qint64 ownDocumentFileId(Db &db, qint64 documentId, qint64 userId);
void markAccepted(Db &db, qint64 documentId, qint64 entryId, const QString &now);
void markRejected(Db &db, qint64 documentId, const QString &now);
// Deletes the rows of the files the user's documents arrived with; answers
// their stored names, for the caller to take off the disk.
QStringList dropDocumentFiles(Db &db, qint64 userId);

} // namespace inbox

} // namespace standin
