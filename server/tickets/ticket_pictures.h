#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

namespace standin {

class Db;

namespace tickets {

// The public address of a ticket's picture: "/t/<code>.png", the code
// percent-encoded as a path segment.
QString pictureLink(const QString &code);
// The members' address of a ticket's QR code alone.
QString qrLink(qint64 eventId, qint64 ticketId);
// The same two as UTF-8 (plain ASCII) bytes, for a list written straight
// into its text: the code as SQLite gives it.
std::string pictureLinkUtf8(std::string_view code);
std::string qrLinkUtf8(qint64 eventId, qint64 ticketId);
// The ticket's picture as a PNG; empty when there is no such ticket.
QByteArray ticketPicture(Db &db, qint64 ticketId);

} // namespace tickets
} // namespace standin
