/*
 * Turns .eml files dropped in a folder into database documents that a user later accepts or
 * rejects. The folders act as the queue: takeInbound renames a file into "taking", takeOne parses
 * it, finds the user by recipient address and stores a row, and the file moves on to "done" or
 * "rejected". The claimed file name, kept in the row's source column, ties file and row together
 * and lets prepare settle what an interrupted run left behind. The tables of schema must exist
 * before prepare queries them, and prepare must have made the folders before takeInbound runs.
 */
#include "inbox/inbox_store.h"

#include "core/api_router.h"
#include "core/db.h"
#include "core/file_store.h"
#include "core/json_text.h"
#include "core/movement_reader.h"
#include "core/security.h"
#include "core/text_reader.h"
#include "core/voice.h"
#include "inbox/mail_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>

namespace standin {

namespace inbox {

namespace {

// Each statement is IF NOT EXISTS, so running the script on a filled database changes nothing.
// local_part is UNIQUE across retired rows too, so a replaced address can't be handed to another
// user. source holds the claimed file's name, and its UNIQUE keeps one claim from being stored
// twice.
const char *const kInboxSchema = R"(
CREATE TABLE IF NOT EXISTS inbox_addresses (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    local_part TEXT NOT NULL UNIQUE,
    created_at TEXT NOT NULL,
    retired_at TEXT
);
CREATE INDEX IF NOT EXISTS inbox_addresses_user ON inbox_addresses (user_id, retired_at);
-- A document belongs to the user it was sent to, not to a book: it reaches a
-- book only as the entry it is recorded as (transaction_id).
CREATE TABLE IF NOT EXISTS inbox_documents (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    status TEXT NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'accepted', 'rejected')),
    sender TEXT NOT NULL,
    subject TEXT NOT NULL,
    notes TEXT NOT NULL,
    amount_cents INTEGER,
    currency TEXT,
    paid_on TEXT,
    description TEXT,
    file_id INTEGER REFERENCES files(id) ON DELETE SET NULL,
    source TEXT NOT NULL UNIQUE,
    received_at TEXT NOT NULL,
    transaction_id INTEGER,
    dealt_at TEXT
);
CREATE INDEX IF NOT EXISTS inbox_documents_user ON inbox_documents (user_id, id);
)";

// 20 letters of the lower-case base32 alphabet, 5 random bits each: 100 bits
// no one can guess.
QString randomLocalPart() {
    // Exactly 32 symbols, so masking a byte with 31 gives each the same chance: 8 of the 256 byte
    // values fall on every symbol. Byte 65 gives 65 & 31 = 1, the letter b. The letters must stay
    // lower-case, because incoming addresses are lowered before recipientOf looks them up.
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz234567";
    const QByteArray bytes = security::randomBytes(20);
    QString out;
    for (const char b : bytes)
        out += QLatin1Char(alphabet[uchar(b) & 31]);
    return out;
}

QString folderOf(const ServerContext &ctx, const char *sub) {
    return dropFolder(ctx) + QLatin1Char('/') + QLatin1String(sub);
}

// rename(2) itself: one of two intakes renaming the same file wins and the
// other finds it gone (QFile::rename may fall back to copying, which both could do).
bool moveFile(const QString &from, const QString &to) {
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

void writeReason(const QString &rejectedPath, const QString &reason) {
    // QSaveFile writes to a temporary file and renames it on commit, so the note appears whole or
    // not at all. A note that can't be written is dropped silently; the refusal itself still
    // stands.
    QSaveFile note(rejectedPath + QStringLiteral(".reason.txt"));
    if (note.open(QIODevice::WriteOnly)) {
        note.write(reason.toUtf8() + '\n');
        note.commit();
    }
}

// The first lines of the message, as the notes shown under the document.
QString firstLines(const QString &text) {
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString l = line.simplified();
        // Blank lines and quoted lines ("> ...") don't count towards the three, so a reply shows
        // its own words and not the message it answers.
        if (l.isEmpty() || l.startsWith(QLatin1Char('>')))
            continue;
        lines << l;
        if (lines.size() == 3)
            break;
    }
    QString out = lines.join(QLatin1Char(' '));
    // The cut keeps 279 characters and adds the ellipsis: a text of 300 becomes exactly 280, and
    // one of 280 is left alone.
    if (out.size() > 280)
        out = out.left(279) + QChar(0x2026);
    return out;
}

// Control characters other than tab and newline never reach a stored text.
QString clean(const QString &text) {
    // Each control character is replaced by one space, not removed, so words on either side of it
    // stay apart and the length doesn't change. A carriage return is replaced as well.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        out += (c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\t')) || c.unicode() == 0x7f
                   ? QLatin1Char(' ')
                   : c;
    return out;
}

struct Recipient {
    qint64 userId = 0;
    QString refusal; // why the message has no user, when userId is 0
};

// Walks the addresses in the order readMail collected them and stops at the first live one, so a
// mail sent to two users of this server reaches only the first. The comparison is exact: it relies
// on the addresses being lower-case already, and lowers only the configured domain.
Recipient recipientOf(ServerContext &ctx, const QStringList &addresses) {
    const QString domain = ctx.options().mailDomain.trimmed().toLower();
    if (domain.isEmpty())
        return {0, QStringLiteral("this server takes no e-mail: it has no mail domain (--mail-domain)")};
    bool retired = false;
    for (const QString &address : addresses) {
        const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
        // An address without "@" gives -1 and one with nothing before it gives 0; both are
        // skipped, as are other domains.
        if (at <= 0 || address.mid(at + 1) != domain)
            continue;
        const auto row = ctx.db().queryOne("SELECT user_id, retired_at FROM inbox_addresses WHERE local_part = ?",
                                           {address.left(at)});
        if (!row)
            continue;
        // A retired address only sets the flag and the search goes on, since a later recipient may
        // still be live. The flag just selects the more precise refusal at the end.
        if (!row->isNull("retired_at")) {
            retired = true;
            continue;
        }
        return {row->integer("user_id"), {}};
    }
    if (retired)
        return {0, QStringLiteral("sent to an address its owner has replaced")};
    return {0, QStringLiteral("no user has this address: %1").arg(addresses.isEmpty() ? QStringLiteral("(no recipient)")
                                                                                         : addresses.join(QStringLiteral(", ")))};
}

struct Reading {
    std::optional<qint64> cents;
    QString currency;
    std::optional<QDate> day;
    QString description;
};

// What the file and the message say. The total and its currency come from
// the same text. The merchant comes from the file only: in a message's own
// text the first line that reads like a name is a greeting or a thanks as
// often as a shop ("Gracias."), and the subject names the document better.
Reading readDocument(ServerContext &ctx, const ReceivedMail &mail) {
    ReaderContext rc;
    rc.today = ctx.now().date(); // a document has no book, and so no zone, until it is recorded
    QString fileText;
    // When the text reader isn't ready the attachment is still stored by takeOne; only its text
    // goes unused, and the amount can then come from the message.
    if (mail.attachment && textReaderReady()) {
        try {
            fileText = readText(mail.attachment->content, mail.attachment->type);
        } catch (const std::exception &) {
            fileText.clear(); // too slow to read: kept unread, the user types the amount
        }
    }
    const MovementGuess onFile = fileText.trimmed().isEmpty() ? MovementGuess{} : readReceiptText(fileText, rc);
    const MovementGuess inText = mail.text.trimmed().isEmpty() ? MovementGuess{} : readReceiptText(mail.text, rc);
    Reading r;
    // Amount and currency are taken as a pair from one source, while the day is chosen on its own
    // below. If the file shows a day but no amount and the message says 12.50 EUR, the result is
    // 1250 cents and EUR from the message with the day from the file.
    const MovementGuess &total = onFile.cents ? onFile : inText;
    // Zero and negative totals are left unset, so the amount and currency columns both become
    // NULL.
    if (total.cents && *total.cents > 0) {
        r.cents = total.cents;
        r.currency = total.currency.toUpper();
    }
    r.day = onFile.day ? onFile.day : inText.day;
    r.description = onFile.description;
    return r;
}

// The claimed file: a document for its user, or the reason it is refused.
std::optional<QString> takeOne(ServerContext &ctx, const QString &claimed) {
    const qint64 maxFile = ctx.options().maxUploadBytes;
    // Attachments travel in base64, a third larger, beside the message's text.
    const qint64 maxMail = maxFile / 3 * 4 + 2 * 1024 * 1024;
    // The size is checked before the file is opened, so an oversized one is never loaded. With an
    // upload limit of 10 MB (10485760 bytes) the bound is 3495253 * 4 + 2097152 = 16078164 bytes,
    // reported as "larger than 15 MB".
    if (QFileInfo(claimed).size() > maxMail)
        return QStringLiteral("larger than %1 MB").arg(maxMail / (1024 * 1024));
    QFile file(claimed);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot be read");
    // Asking for at most maxMail + 1 bytes bounds the memory used even if the file has grown since
    // its size was checked.
    const ReceivedMail mail = readMail(file.read(maxMail + 1), maxFile);
    if (!mail.readable)
        return QStringLiteral("not an e-mail: it names no sender and no recipient");
    const Recipient to = recipientOf(ctx, mail.recipients);
    if (to.userId == 0)
        return to.refusal;

    // Reading the attachment can be slow, so it happens before the transaction opens and doesn't
    // hold the database meanwhile.
    const Reading read = readDocument(ctx, mail);
    const QString locale = ctx.db().queryOne("SELECT locale FROM users WHERE id = ?", {to.userId})
                               .value_or(DbRow())
                               .text("locale");
    const Voice voice{locale == QLatin1String("en")};
    QString notes = firstLines(clean(mail.text));
    // The notice appears only if no file was kept at all; a large file beside a usable one isn't
    // mentioned. It is stored as finished text in the user's language at intake, so a later change
    // of locale doesn't alter it. It comes on top of the 280 characters firstLines allows.
    if (mail.attachmentTooLarge && !mail.attachment)
        notes = (voice("Se dejó fuera un archivo de más de %1 MB.", "A file larger than %1 MB was left out.")
                     .arg(maxFile / (1024 * 1024)) +
                 QLatin1Char(' ') + notes)
                    .trimmed();

    // Declared outside the transaction so that the catch block can see it. A rollback undoes the
    // database rows but not a file already written to disk, so that file is removed by hand before
    // the error goes on to takeInbound, which turns it into a refusal.
    std::optional<StoredFile> stored;
    try {
        ctx.db().transaction([&] {
            // The file is stored first because the document row needs its id. Both happen in one
            // transaction, so a failed insert leaves no files row without its document.
            if (mail.attachment)
                stored = ctx.files().store(
                    UploadedFile{mail.attachment->fileName, QString::fromLatin1(mail.attachment->type), mail.attachment->content},
                    FileKind::ImageOrPdf, maxFile, 0, to.userId);
            ctx.db().insert(
                "INSERT INTO inbox_documents (user_id, sender, subject, notes, amount_cents, currency, paid_on, description, "
                "file_id, source, received_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {to.userId, clean(mail.sender), clean(mail.subject), notes,
                 read.cents ? QVariant(*read.cents) : QVariant(),
                 read.currency.isEmpty() ? QVariant() : QVariant(read.currency),
                 read.day ? QVariant(read.day->toString(Qt::ISODate)) : QVariant(),
                 read.description.isEmpty() ? QVariant() : QVariant(clean(read.description)),
                 stored ? QVariant(stored->id) : QVariant(), QFileInfo(claimed).fileName(), ctx.nowText()});
        });
    } catch (...) {
        if (stored)
            ctx.files().removeFromDisk({stored->storedName});
        throw;
    }
    return std::nullopt;
}

} // namespace

QString dropFolder(const ServerContext &ctx) { return ctx.options().dataDir + QStringLiteral("/inbound"); }

AreaSchema schema() { return {.tables = kInboxSchema}; }

// Must not run while an intake is working: it takes everything found in "taking" for abandoned and
// would move a file that is still being read.
void prepare(ServerContext &ctx) {
    for (const char *sub : {"", "/taking", "/done", "/rejected"}) {
        const QString dir = dropFolder(ctx) + QLatin1String(sub);
        if (!QDir().mkpath(dir))
            throw std::runtime_error("cannot create the mail drop folder");
        // Owner-only access, because the folders hold users' private mail.
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // A file claimed by an intake that never finished: done when its document
    // was stored, else back in line.
    const QDir taking(folderOf(ctx, "taking"));
    for (const QFileInfo &f : taking.entryInfoList(QDir::Files | QDir::NoSymLinks)) {
        // The row is committed before the file leaves "taking", so a matching source proves the
        // mail was fully stored. Without this check, a stop between commit and rename would give
        // the user the same document twice. A file put back keeps its prefixed name and gets a
        // second prefix when it is claimed again.
        const bool stored = ctx.db().scalar("SELECT COUNT(*) FROM inbox_documents WHERE source = ?", {f.fileName()}) > 0;
        moveFile(f.filePath(), (stored ? folderOf(ctx, "done") : dropFolder(ctx)) + QLatin1Char('/') + f.fileName());
    }
}

QString addressOf(ServerContext &ctx, qint64 userId) {
    const QString domain = ctx.options().mailDomain.trimmed().toLower();
    if (domain.isEmpty())
        return {};
    const auto row = ctx.db().queryOne(
        "SELECT local_part FROM inbox_addresses WHERE user_id = ? AND retired_at IS NULL ORDER BY id DESC LIMIT 1", {userId});
    return row ? row->text("local_part") + QLatin1Char('@') + domain : QString();
}

QString newAddress(ServerContext &ctx, qint64 userId) {
    Db &db = ctx.db();
    // Retiring and inserting share a transaction, so a failed insert leaves the old address
    // working. Old rows are kept, not deleted, which is how recipientOf can tell a replaced
    // address from an unknown one.
    db.transaction([&] {
        db.exec("UPDATE inbox_addresses SET retired_at = ? WHERE user_id = ? AND retired_at IS NULL",
                {ctx.nowText(), userId});
        db.insert("INSERT INTO inbox_addresses (user_id, local_part, created_at) VALUES (?, ?, ?)",
                  {userId, randomLocalPart(), ctx.nowText()});
    });
    // Reads the new row back through addressOf, so the answer is empty when the server has no mail
    // domain, although the row has been stored.
    return addressOf(ctx, userId);
}

int takeInbound(ServerContext &ctx) {
    const QDir inbound(dropFolder(ctx));
    // Oldest first; hidden names are files still being written by whoever drops them.
    const QFileInfoList waiting = inbound.entryInfoList({QStringLiteral("*.eml")}, QDir::Files | QDir::NoSymLinks,
                                                        QDir::Time | QDir::Reversed);
    int stored = 0;
    for (const QFileInfo &f : waiting) {
        // Checked between files only: a stop lets the current mail finish and leaves the rest in
        // the drop folder for the next call.
        if (ctx.stopping())
            break;
        // The time and the random part keep two drops of the same "a.eml" apart in "done" and
        // "rejected", and make the name fit for the UNIQUE source column.
        const QString name = ctx.now().toString(QStringLiteral("yyyyMMdd-HHmmss-")) + security::randomName().left(8) +
                             QLatin1Char('-') + f.fileName();
        const QString claimed = folderOf(ctx, "taking") + QLatin1Char('/') + name;
        if (!moveFile(f.filePath(), claimed))
            continue; // another intake took it first
        std::optional<QString> refusal;
        try {
            refusal = takeOne(ctx, claimed);
        } catch (const std::exception &e) {
            // An exception counts as a refusal of this one mail, so a single bad file doesn't stop
            // those waiting behind it.
            refusal = QStringLiteral("could not be stored: %1").arg(QString::fromUtf8(e.what()));
        }
        if (!refusal) {
            moveFile(claimed, folderOf(ctx, "done") + QLatin1Char('/') + name);
            ++stored;
            continue;
        }
        const QString rejected = folderOf(ctx, "rejected") + QLatin1Char('/') + name;
        moveFile(claimed, rejected);
        writeReason(rejected, *refusal);
        if (ctx.options().echoMail)
            std::fprintf(stderr, "tarvik-server: mail %s refused: %s\n", qPrintable(f.fileName()), qPrintable(*refusal));
    }
    return stored;
}

// Doesn't check whose document it is, so callers have to establish ownership first, for example
// with ownDocumentRow. Columns that are NULL are left out of the object, not sent as null.
QJsonObject documentJson(Db &db, qint64 documentId) {
    // The LEFT JOIN keeps documents that have no file; an inner join would turn them into a 404.
    const auto row = db.queryOne("SELECT d.*, f.original_name FROM inbox_documents d LEFT JOIN files f ON f.id = d.file_id "
                                 "WHERE d.id = ?",
                                 {documentId});
    if (!row)
        throw ApiError(404, QStringLiteral("not_found"));
    QJsonObject o{{QStringLiteral("id"), row->integer("id")},
                  {QStringLiteral("status"), row->text("status")},
                  {QStringLiteral("sender"), row->text("sender")},
                  {QStringLiteral("subject"), row->text("subject")},
                  {QStringLiteral("notes"), row->text("notes")},
                  {QStringLiteral("receivedAt"), row->text("received_at")}};
    if (!row->isNull("amount_cents"))
        o.insert(QStringLiteral("amount"), centsJson(row->integer("amount_cents")));
    if (!row->isNull("currency"))
        o.insert(QStringLiteral("currency"), row->text("currency"));
    if (!row->isNull("paid_on"))
        o.insert(QStringLiteral("paidOn"), row->text("paid_on"));
    if (!row->isNull("description"))
        o.insert(QStringLiteral("description"), row->text("description"));
    if (!row->isNull("file_id")) {
        o.insert(QStringLiteral("fileUrl"), QStringLiteral("/api/inbox/%1/file").arg(row->integer("id")));
        o.insert(QStringLiteral("fileName"), row->text("original_name"));
    }
    if (!row->isNull("transaction_id"))
        o.insert(QStringLiteral("transactionId"), row->integer("transaction_id"));
    return o;
}

QList<qint64> documentIdsOf(Db &db, qint64 userId) {
    QList<qint64> ids;
    for (const DbRow &row : db.query("SELECT id FROM inbox_documents WHERE user_id = ? ORDER BY id DESC", {userId}))
        ids << row.integer("id");
    return ids;
}

std::optional<DbRow> ownDocumentRow(Db &db, qint64 documentId, qint64 userId) {
    return db.queryOne("SELECT * FROM inbox_documents WHERE id = ? AND user_id = ?", {documentId, userId});
}

qint64 ownDocumentFileId(Db &db, qint64 documentId, qint64 userId) {
    return db.scalar("SELECT file_id FROM inbox_documents WHERE id = ? AND user_id = ?", {documentId, userId});
}

// Matches on the id alone: neither the owner nor the present status is tested here, so the caller
// must have done both. The same holds for markRejected.
void markAccepted(Db &db, qint64 documentId, qint64 entryId, const QString &now) {
    db.exec("UPDATE inbox_documents SET status = 'accepted', transaction_id = ?, dealt_at = ? WHERE id = ?",
            {entryId, now, documentId});
}

void markRejected(Db &db, qint64 documentId, const QString &now) {
    db.exec("UPDATE inbox_documents SET status = 'rejected', dealt_at = ? WHERE id = ?", {now, documentId});
}

// Only database rows are deleted here. The returned names are gathered before their rows go and
// can't be looked up afterwards, so the caller must not discard them. The documents stay, as
// file_id is declared ON DELETE SET NULL.
QStringList dropDocumentFiles(Db &db, qint64 userId) {
    QStringList storedNames;
    for (const DbRow &f : db.query("SELECT f.id, f.stored_name FROM inbox_documents d JOIN files f "
                                   "ON f.id = d.file_id WHERE d.user_id = ?",
                                   {userId})) {
        storedNames << f.text("stored_name");
        db.exec("DELETE FROM files WHERE id = ?", {f.integer("id")});
    }
    return storedNames;
}

} // namespace inbox

} // namespace standin
