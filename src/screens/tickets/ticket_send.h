#pragma once

#include "api/result.h"
#include "models/tickets.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class ApiService;
class TextField;
class TicketPictureFetch;

// The ways tickets just sold or handed out reach whoever carries them: their
// pictures through the share sheet, a WhatsApp chat with the message, an
// e-mail the server sends, and the message copied. None of its buttons waits
// for the one before: each acts on the message composed when the block was
// built.
class TicketSendBlock : public QWidget {
    Q_OBJECT
public:
    TicketSendBlock(ApiService &api, const TicketEvent &event, const QList<Ticket> &tickets, const QString &phone,
                    QWidget *parent = nullptr);

    // The plain message: the event, its day and place, the holder with the
    // numbers, each ticket with its picture's link, and how to pay.
    static QString message(const QString &baseUrl, const TicketEvent &event, const QList<Ticket> &tickets);
    QString message() const { return m_message; }

    void images();
    void whatsApp();
    void email();
    void copy();

signals:
    // An action finished what it does on its own (a share sheet shown, an
    // e-mail answered); tests wait on it.
    void acted();

private:
    ApiService &m_api;
    TicketEvent m_event;
    QList<Ticket> m_tickets;
    QString m_phone;
    QString m_message;
    QPointer<TicketPictureFetch> m_fetch;
    std::vector<CallHandle> m_calls;
};

// Asks the address to e-mail the tickets to; answers it trimmed, or nothing.
class AskEmailDialog : public QWidget {
    Q_OBJECT
public:
    explicit AskEmailDialog(QWidget *parent = nullptr);
    static void ask(QWidget *from, QObject *context, std::function<void(std::optional<QString>)> done);
    // One "@" between two parts without blanks or "@", a point inside the second.
    static bool looksLikeAddress(const QString &text);
    void submit();
    QString error() const;

private:
    TextField *m_to;
};
