#pragma once

#include <QByteArray>
#include <QString>

// The client id of one act that must take effect once however often it is
// sent (a sale, a debt, a ticket sale), as EntryRecorder keeps one for an
// entry. It is minted when the user acts and kept while the same content is
// sent again after a failure: when the server recorded the act but the answer
// was lost, the repeat carries the same id and gets back the record already
// made. Other content is another act, and so is the next one once this one
// took effect. Sent as the "Idempotency-Key" header (ApiRequest::withIdempotencyKey).
class IdempotencyKey {
public:
    // A new client id: the time in hexadecimal, a dash and 128 random bits.
    static QString mint();

    // The id for sending content now: the one held while content is what it
    // was minted for, else a new one.
    QString forContent(const QByteArray &content);
    // The act took effect: whatever is sent next is a new act.
    void settle();
    bool isHeld() const { return !m_key.isEmpty(); }

private:
    QString m_key;
    QByteArray m_content;
};
