#pragma once

#include "api/result.h"
#include "models/ledger.h"
#include "models/txn_type.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class ApiService;
class Outbox;

// One income or expense as a form holds it when the user saves.
struct NewEntry {
    TxnType type = TxnType::Expense;
    Cents amount;
    QString description; // trimmed by the caller; blank sends none
    std::optional<qint64> categoryId;
    QDateTime occurredAt;
    std::optional<QString> attachmentPath;
    std::optional<QString> attachmentName;
    std::optional<int> spreadDays; // 1 or less: no spread
};

// How a save ended.
struct RecordOutcome {
    enum class Kind {
        Saved,  // the server recorded it
        Queued, // the outbox holds it and sends it when the connection is back
        Failed, // refused, or it could not be queued; nothing waits
    };
    Kind kind = Kind::Failed;
    QString clientUuid;
    std::optional<Transaction> saved;
    std::optional<CallError> error;
};

// The one way an entry is recorded: online, or in the outbox when the backend
// cannot be reached, always under one client id made when the user saves.
// An answer lost on the way back (the server recorded the entry, the app saw
// a broken connection) then costs nothing: the outbox sends the same id
// again and the server gives back the entry it already has. The book is the
// one active at the save, for the first send and for the queued entry alike.
//
// The call and the queueing belong to the recorder, not to the screen: an
// entry whose screen closed meanwhile is still queued when its send fails.
class EntryRecorder : public QObject {
    Q_OBJECT
public:
    EntryRecorder(ApiService &api, Outbox &outbox, QObject *parent = nullptr);
    // The app's recorder, on the shared client and outbox.
    static EntryRecorder &instance();

    // Records entry. done runs once, later, unless context is gone by then.
    void record(const NewEntry &entry, QObject *context, std::function<void(RecordOutcome)> done);

private:
    struct Save;
    void queue(const Save &save, std::function<void(RecordOutcome)> reply);

    ApiService &m_api;
    Outbox &m_outbox;
};
