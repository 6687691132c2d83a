#pragma once

// Reading one e-mail as it arrived, an .eml file of outside input: its
// headers (encoded words decoded), its text and its first PDF or picture.
// Nothing in it is trusted: HTML is reduced to its text, file names are kept
// only as names, and the bytes of a file decide what it is, not its headers.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace standin {

namespace inbox {

struct ReceivedFile {
    QString fileName;   // as the mail names it, never a path
    QByteArray type;    // what the bytes are (FileStore::sniff), "application/pdf" or "image/..."
    QByteArray content; // decoded from its transfer encoding
};

struct ReceivedMail {
    bool readable = false; // false: not an e-mail at all (no sender and no recipient)
    QString sender;        // the From line, "Name <address>"
    QString subject;
    QStringList recipients; // lower-case addresses of To, Cc, Delivered-To and X-Original-To
    QString text;           // the plain text, or the text of the HTML part when there is no plain one
    std::optional<ReceivedFile> attachment;
    bool attachmentTooLarge = false; // a PDF or picture was left out for its size
};

ReceivedMail readMail(const QByteArray &eml, qint64 maxAttachmentBytes);

// The text of an HTML body, for reading only: no markup, no scripts or
// styles, the common entities decoded.
QString htmlToText(const QString &html);

} // namespace inbox

} // namespace standin
