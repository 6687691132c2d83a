#include "shell/entry_recorder.h"

#include "api/api_service.h"
#include "api/ledger_api.h"
#include "api/session.h"
#include "shell/outbox.h"

#include <QPointer>
#include <QTimer>

#include <exception>

struct EntryRecorder::Save {
    NewEntry entry;
    NewTransactionExtras extras;
    std::optional<qint64> userId;
};

EntryRecorder::EntryRecorder(ApiService &api, Outbox &outbox, QObject *parent)
    : QObject(parent), m_api(api), m_outbox(outbox) {}

EntryRecorder &EntryRecorder::instance() {
    static auto *recorder = new EntryRecorder(ApiService::instance(), Outbox::instance());
    return *recorder;
}

void EntryRecorder::record(const NewEntry &entry, QObject *context, std::function<void(RecordOutcome)> done) {
    QPointer<QObject> guard(context);
    // Always later, and only while the caller is there to hear it.
    auto reply = [this, guard, hasContext = context != nullptr, done = std::move(done)](RecordOutcome outcome) {
        QTimer::singleShot(0, this, [guard, hasContext, done, outcome = std::move(outcome)] {
            if (done && (!hasContext || guard))
                done(outcome);
        });
    };
    Save save;
    save.entry = entry;
    save.extras.clientUuid = Outbox::newUuid();
    save.extras.issueToTrackId = m_api.session().activeIssueToTrackId();
    save.extras.spreadDays = entry.spreadDays;
    save.userId = m_api.session().userId();
    if (m_api.offline()) {
        queue(save, std::move(reply));
        return;
    }
    const std::optional<QString> description = entry.description.isEmpty() ? std::nullopt
                                                                           : std::optional<QString>(entry.description);
    // The recorder is the call's context: the answer is handled even when the
    // screen that saved has closed.
    (void)m_api.ledger().createTransaction(
        entry.type, entry.amount, description, entry.categoryId, entry.occurredAt, entry.attachmentPath,
        entry.attachmentPath ? entry.attachmentName : std::nullopt, save.extras, this,
        [this, save, reply = std::move(reply)](Result<Transaction> r) mutable {
            RecordOutcome outcome;
            outcome.clientUuid = *save.extras.clientUuid;
            if (r.ok()) {
                outcome.kind = RecordOutcome::Kind::Saved;
                outcome.saved = std::move(r.value());
            } else if (r.error().isOffline() || r.error().kind() == CallError::Kind::Read ||
                       r.error().kind() == CallError::Kind::Format) {
                // The server may have recorded it all the same (an answer
                // that cannot be read came back from a server that took the
                // entry): queued under the same id, it cannot become a second
                // entry, and the outbox's next send gets back the one it has.
                queue(save, std::move(reply));
                return;
            } else {
                outcome.error = r.error();
            }
            reply(std::move(outcome));
        });
}

void EntryRecorder::queue(const Save &save, std::function<void(RecordOutcome)> reply) {
    RecordOutcome outcome;
    outcome.clientUuid = *save.extras.clientUuid;
    // Another user signed in meanwhile: this entry is not theirs to send.
    if (!m_api.session().isSignedIn() || m_api.session().userId() != save.userId) {
        outcome.error = CallError(CallError::Kind::Other,
                                  QStringLiteral("The session ended before the entry was saved."));
        reply(std::move(outcome));
        return;
    }
    const NewEntry &e = save.entry;
    try {
        m_outbox.add(e.type, e.amount, e.description, e.categoryId, e.occurredAt, e.attachmentPath,
                     e.attachmentPath ? e.attachmentName : std::nullopt, save.extras);
        outcome.kind = RecordOutcome::Kind::Queued;
    } catch (const std::exception &ex) {
        outcome.error = CallError(CallError::Kind::Other, QString::fromUtf8(ex.what()));
    }
    reply(std::move(outcome));
}
