#pragma once

#include "api/idempotency_key.h"
#include "api/result.h"
#include "models/ledger.h"
#include "screens/routes/home_routes.h"
#include "ui/kit/list_page.h"

#include <QHash>
#include <QString>
#include <QWidget>

#include <optional>

class ApiService;
class QVBoxLayout;
class Session;

// The invoices that suppliers sent to the user's forwarding address, as the
// server read them: the ones waiting, each to record as an entry of the
// active book (after a check) or to discard, and the ones already dealt with.
// The same page makes or changes the address. Every change is followed by a
// fresh read of the whole inbox. Closes with true when at least one invoice
// was recorded during the visit.
class InboxScreen : public ListPage {
    Q_OBJECT
public:
    InboxScreen(ApiService &api, Session &session, QWidget *parent = nullptr);

    // How the home screen opens it: pushed as a page; its result is recorded().
    static HomeRoutes::Opener homeOpener(ApiService &api, Session &session);

    // "1 invoice waiting", "2 invoices waiting".
    static QString waitingHeading(qint64 count);
    // The description, else the subject, else "Email with no subject".
    static QString headingOf(const InboxDocument &document);
    // The amount as the list shows it: with the document's own code when it is
    // not the book's (exact comparison with the book's code in upper case),
    // else in the book's money format; no amount counts as 0.
    static QString shownAmount(const InboxDocument &document, const QString &bookCode);
    // The file is a picture the card can show (by its name's extension).
    static bool isPicture(const std::optional<QString> &fileName);

    std::optional<Inbox> inbox() const { return m_inbox; }
    // Reads the inbox again; the list shown stays until the answer.
    void load();
    void makeAddress();
    // The check sheet, then the recording.
    void accept(const InboxDocument &document);
    // Asks first; only "Discard" discards.
    void reject(const InboxDocument &document);

signals:
    // A read's answer was applied (success or failure).
    void loaded();

protected:
    int cardCount() const override;
    QWidget *cardAt(int index) override;
    void reload(bool quiet) override;
    void render() override;

private:
    void setupParts();
    void renderAddress(QVBoxLayout *column, QWidget *parent);
    void renderWaiting(QVBoxLayout *column, QWidget *parent);
    void renderSettled(QVBoxLayout *column, QWidget *parent);
    QList<InboxDocument> waiting() const;
    QWidget *card(const InboxDocument &document, QWidget *parent);
    QWidget *preview(const InboxDocument &document, QWidget *parent);
    QWidget *settledRow(const InboxDocument &document, QWidget *parent);
    void record(qint64 id, TxnType type, Cents amount, const QString &description);
    void copyAddress();

    ApiService &m_api;
    Session &m_session;
    std::optional<Inbox> m_inbox;
    CallHandle m_load;
    // One client id per document's recording, kept while the same values are
    // sent again after a failure (an answer lost on the way records nothing twice).
    QHash<qint64, IdempotencyKey> m_acceptKeys;

    // Above the waiting cards (the address card and the section's heading)
    // and under them (the documents dealt with), scrolling with the list.
    QWidget *m_head = nullptr;
    QWidget *m_tail = nullptr;
};
