// GMime's headers come first: GLib's own headers use a name ("signals") that
// Qt's define as a keyword. This file is therefore compiled on its own
// (server/CMakeLists.txt), outside the unity batches and the shared header.
#include <gmime/gmime.h>

#include "inbox/mail_reader.h"

#include "core/file_store.h"

#include <QRegularExpression>

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

namespace standin {

namespace inbox {

namespace {

// Parts nested deeper than this (a message forwarded inside a message...) are not read.
constexpr int kMaxMailDepth = 12;

// Holds one GObject reference and gives it back at the end of the scope. Wrap only objects the
// caller owns, such as the result of a "new" or "parse" call; a borrowed pointer, like a message's
// address list, would be released once too often. Copying is disabled for the same reason.
template <typename T>
struct GUnref {
    T *p = nullptr;
    explicit GUnref(T *object) : p(object) {}
    ~GUnref() {
        if (p)
            g_object_unref(p);
    }
    GUnref(const GUnref &) = delete;
    GUnref &operator=(const GUnref &) = delete;
};

// Takes ownership of the text and frees it, so it fits only strings GMime hands over. Strings that
// still belong to the message, such as its subject, go through QString::fromUtf8 directly.
QString fromGChars(char *text) {
    if (!text)
        return {};
    const QString out = QString::fromUtf8(text);
    g_free(text);
    return out;
}

// Appends to out in the order found, skipping duplicates, and lowers each address, which
// recipientOf depends on for its exact comparison. Groups are opened recursively down to depth 4,
// so crafted nesting can't exhaust the stack.
void addMailboxes(InternetAddressList *list, QStringList &out, int depth = 0) {
    if (!list || depth > 4)
        return;
    for (int i = 0; i < internet_address_list_length(list); ++i) {
        InternetAddress *a = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(a)) {
            const QString addr = QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a)))
                                     .trimmed()
                                     .toLower();
            if (!addr.isEmpty() && !out.contains(addr))
                out << addr;
        } else if (INTERNET_ADDRESS_IS_GROUP(a)) {
            addMailboxes(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a)), out, depth + 1);
        }
    }
}

void addHeaderMailboxes(GMimeObject *object, const char *header, QStringList &out) {
    const char *value = g_mime_object_get_header(object, header);
    if (!value)
        return;
    GUnref<InternetAddressList> list(internet_address_list_parse(nullptr, value));
    addMailboxes(list.p, out);
}

// The part's bytes with their transfer encoding undone; nullopt when they are more than cap.
std::optional<QByteArray> decodedBytes(GMimePart *part, qint64 cap) {
    GMimeDataWrapper *content = g_mime_part_get_content(part);
    // A part without content, or one that can't be decoded, gives empty bytes and not nullopt, so
    // it isn't reported as too large.
    if (!content)
        return QByteArray();
    GUnref<GMimeStream> mem(g_mime_stream_mem_new());
    if (g_mime_data_wrapper_write_to_stream(content, mem.p) < 0)
        return QByteArray();
    GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem.p));
    if (!bytes)
        return QByteArray();
    // The limit applies to the decoded size, not to the longer base64 form; a file of exactly cap
    // bytes is accepted.
    if (qint64(bytes->len) > cap)
        return std::nullopt;
    // This constructor copies the bytes, which is needed because the array belongs to the stream
    // and goes away with it on return.
    return QByteArray(reinterpret_cast<const char *>(bytes->data), qsizetype(bytes->len));
}

// The part is borrowed from the parsed message and is valid only while readMail holds that
// message.
struct FileCandidate {
    GMimePart *part;
    bool attached; // Content-Disposition: attachment
};

struct Walk {
    QString plain;
    QString html;
    std::vector<FileCandidate> files;
};

// Goes depth first and sorts the leaves: text bodies go into plain or html, and other parts become
// file candidates in the order they appear. Forwarded messages are entered like multiparts, so an
// invoice inside one is found too.
void walkParts(GMimeObject *object, Walk &walk, int depth) {
    if (!object || depth > kMaxMailDepth)
        return;
    if (GMIME_IS_MESSAGE_PART(object)) {
        GMimeMessage *inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        if (inner)
            walkParts(g_mime_message_get_mime_part(inner), walk, depth + 1);
        return;
    }
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart *multi = GMIME_MULTIPART(object);
        for (int i = 0; i < g_mime_multipart_get_count(multi); ++i)
            walkParts(g_mime_multipart_get_part(multi, i), walk, depth + 1);
        return;
    }
    if (!GMIME_IS_PART(object))
        return;
    GMimePart *part = GMIME_PART(object);
    const bool attached = g_mime_part_is_attachment(part);
    GMimeContentType *type = g_mime_object_get_content_type(object);
    if (GMIME_IS_TEXT_PART(object) && !attached) {
        const bool plain = g_mime_content_type_is_type(type, "text", "plain");
        const bool html = g_mime_content_type_is_type(type, "text", "html");
        // The first non-empty body of each kind wins. Later ones are passed over, and the return
        // below keeps them from being listed as files.
        if ((plain && walk.plain.isEmpty()) || (html && walk.html.isEmpty())) {
            const QString text = fromGChars(g_mime_text_part_get_text(GMIME_TEXT_PART(object)));
            (plain ? walk.plain : walk.html) = text;
        }
        if (plain || html)
            return;
    }
    walk.files.push_back({part, attached});
}

} // namespace

// The order of the steps matters. Comments and hidden elements go first, contents included; line
// and cell ends become white space before the other tags vanish, or "Total</td><td>12,50" would
// read "Total12,50" and not "Total 12,50". Entities are decoded last, so an escaped "&lt;b&gt;"
// survives as the visible text "<b>" and isn't removed as a tag.
QString htmlToText(const QString &html) {
    static const QRegularExpression hidden(QStringLiteral("<(script|style|head|title)\\b[^>]*>.*?</\\1\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression breaks(QStringLiteral("<\\s*(br|/p|/div|/tr|/li|/h[1-6]|/table)\\b[^>]*>"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression cells(QStringLiteral("<\\s*/t[dh]\\s*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression comments(QStringLiteral("<!--.*?-->"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression numeric(QStringLiteral("&#(x[0-9a-fA-F]{1,6}|[0-9]{1,7});"));
    QString t = html;
    t.remove(comments);
    t.remove(hidden);
    t.replace(breaks, QStringLiteral("\n"));
    t.replace(cells, QStringLiteral(" "));
    t.remove(tags);
    QString out;
    qsizetype at = 0;
    // Copies the stretch before each numeric reference, then the character it stands for; at marks
    // where the next stretch begins. "&#8364;" gives the euro sign, while "&#10;" is below 0x20
    // and gives a space.
    for (auto it = numeric.globalMatch(t); it.hasNext();) {
        const auto m = it.next();
        out += t.mid(at, m.capturedStart() - at);
        const QString digits = m.captured(1);
        bool ok = false;
        const uint code = digits.startsWith(QLatin1Char('x')) ? digits.mid(1).toUInt(&ok, 16) : digits.toUInt(&ok);
        // Control characters and what is not a character become a space.
        if (ok && code >= 0x20 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) && code != 0x7F)
            out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
        else
            out += QLatin1Char(' ');
        at = m.capturedEnd();
    }
    out += t.mid(at);
    out.replace(QLatin1String("&nbsp;"), QLatin1String(" "), Qt::CaseInsensitive);
    out.replace(QLatin1String("&lt;"), QLatin1String("<"), Qt::CaseInsensitive);
    out.replace(QLatin1String("&gt;"), QLatin1String(">"), Qt::CaseInsensitive);
    out.replace(QLatin1String("&quot;"), QLatin1String("\""), Qt::CaseInsensitive);
    out.replace(QLatin1String("&apos;"), QLatin1String("'"), Qt::CaseInsensitive);
    // Must come after the other named entities: "&amp;lt;" is to become the text "&lt;", and
    // decoding the ampersand earlier would turn it into "<".
    out.replace(QLatin1String("&amp;"), QLatin1String("&"), Qt::CaseInsensitive);
    return out;
}

ReceivedMail readMail(const QByteArray &eml, qint64 maxAttachmentBytes) {
    // GMime has to be initialised before its first use, and call_once keeps that to a single time
    // even when several threads read mail.
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });

    ReceivedMail out;
    GUnref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(eml.constData(), size_t(eml.size())));
    GUnref<GMimeParser> parser(g_mime_parser_new_with_stream(stream.p));
    GUnref<GMimeMessage> message(g_mime_parser_construct_message(parser.p, nullptr));
    if (!message.p)
        return out;

    QStringList senders;
    InternetAddressList *from = g_mime_message_get_from(message.p);
    addMailboxes(from, senders);
    if (from && internet_address_list_length(from) > 0)
        out.sender = fromGChars(internet_address_list_to_string(from, nullptr, FALSE)).simplified().left(300);
    // The order decides who receives the mail, as recipientOf takes the first match. The two
    // delivery headers are added because a forwarded or blind-copied mail may not name the user's
    // address in To or Cc.
    addMailboxes(g_mime_message_get_to(message.p), out.recipients);
    addMailboxes(g_mime_message_get_cc(message.p), out.recipients);
    addHeaderMailboxes(GMIME_OBJECT(message.p), "Delivered-To", out.recipients);
    addHeaderMailboxes(GMIME_OBJECT(message.p), "X-Original-To", out.recipients);
    out.readable = !senders.isEmpty() || !out.recipients.isEmpty();
    if (!out.readable)
        return out;
    if (const char *subject = g_mime_message_get_subject(message.p))
        out.subject = QString::fromUtf8(subject).simplified().left(300);

    Walk walk;
    walkParts(g_mime_message_get_mime_part(message.p), walk, 0);
    // A plain part holding only white space counts as missing, so the HTML body is used instead.
    out.text = !walk.plain.trimmed().isEmpty() ? walk.plain : htmlToText(walk.html);
    out.text.replace(QLatin1String("\r\n"), QLatin1String("\n"));

    // Files sent as attachments come before pictures inline in the text (a logo in a signature).
    std::stable_sort(walk.files.begin(), walk.files.end(),
                     [](const FileCandidate &a, const FileCandidate &b) { return a.attached && !b.attached; });
    // Tries the candidates until one proves to be a PDF or picture and keeps only that one. A part
    // over the limit sets the flag and the search goes on, so the flag and an attachment can both
    // be present; takeOne checks for that.
    for (const FileCandidate &c : walk.files) {
        const std::optional<QByteArray> bytes = decodedBytes(c.part, maxAttachmentBytes);
        if (!bytes) {
            out.attachmentTooLarge = true;
            continue;
        }
        const QByteArray type = FileStore::sniff(*bytes, FileKind::ImageOrPdf);
        if (type.isEmpty())
            continue;
        // The name may be absent, and the file is then kept with an empty one.
        const char *name = g_mime_part_get_filename(c.part);
        out.attachment = ReceivedFile{QString::fromUtf8(name ? name : "").simplified().left(200), type, *bytes};
        break;
    }
    return out;
}

} // namespace inbox

} // namespace standin
