#pragma once

#include "api/result.h"
#include "models/ledger.h"
#include "screens/routes/home_routes.h"
#include "ui/kit/page.h"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

class ApiService;
class Button;
class IconButton;
class QVBoxLayout;
class Session;

// The read-only page of one entry of the active book: its side and amount,
// the facts about it, and its attachment. Admins open the edit form from
// here; every member can delete the entry. It closes with true when the
// entry was deleted or changed, so the opener reloads.
//
// Attachments are fetched with the session's headers into the private
// download folder and shown or handed to the desktop from there: no address
// with the session token in it is ever built or opened.
class TransactionDetailScreen : public Page {
    Q_OBJECT
public:
    TransactionDetailScreen(ApiService &api, Session &session, const Transaction &entry, QWidget *parent = nullptr);
    // The home list hands over only the id: the page reads the entry first.
    TransactionDetailScreen(ApiService &api, Session &session, qint64 id, QWidget *parent = nullptr);

    // Pushes the page; done(true) when the entry was deleted or changed.
    static void open(ApiService &api, Session &session, QWidget *from, qint64 id, QObject *context,
                     std::function<void(bool)> done);
    // What the home screen's route to an entry runs (arg: the entry id).
    static HomeRoutes::Opener opener(ApiService &api, Session &session);

    const std::optional<Transaction> &entry() const { return m_entry; }
    bool isDeleting() const { return m_deleting; }
    bool isOpeningAttachment() const { return m_openingFile; }
    // The receipt picture once it has arrived (null while loading or failed).
    QImage photo() const { return m_photo; }
    bool photoFailed() const { return m_photoFailed; }

    // Re-reads the entry from the server (the desktop's pull-to-refresh).
    void reload();
    void edit();
    void askDelete();
    void openAttachment();
    void openPhoto();

    // "Entered by hand" unless the kind is one the ledger knows; " · " and the label when it has one.
    static QString originText(const TransactionOrigin &origin);
    // The entry was typed in by hand (an origin this page does not name counts
    // so): no sale, invoice, quote or debt made it.
    static bool madeByHand(const TransactionOrigin &origin);
    static QString originIcon(const TransactionOrigin &origin);
    // "Monday, Dec 14, 2026 · 3:05 PM" in the interface language.
    static QString dateText(const QDateTime &instant);

signals:
    // A fresh copy of the entry is on view.
    void entryLoaded();
    // The local copy of the attachment was handed to the desktop (or failed: empty path).
    void attachmentOpened(const QString &localPath);
    void photoSettled();

private:
    TransactionDetailScreen(ApiService &api, Session &session, std::optional<Transaction> entry, qint64 id,
                            QWidget *parent);
    void setupActions();
    void setupStates();
    void render();
    void load(bool force);
    void fetchPhoto();
    void showError(const QString &message);
    void showFromList(const QString &message);
    void forgetPhoto();
    void close(bool result);
    QWidget *hero();
    QWidget *infoCard();
    QWidget *attachment();
    QWidget *fileCard();
    QWidget *receipt();
    QWidget *deleteButton();

    ApiService &m_api;
    Session &m_session;
    qint64 m_id;
    std::optional<Transaction> m_entry;
    bool m_deleting = false;
    bool m_openingFile = false;
    bool m_firstReadFailed = false;
    QString m_photoFor; // the attachment path the picture below belongs to
    QImage m_photo;
    bool m_photoFailed = false;

    IconButton *m_editAction = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_error = nullptr;
    Button *m_deleteButton = nullptr;
    Button *m_openButton = nullptr;

    CallHandle m_loadCall, m_refreshCall, m_deleteCall, m_fileCall, m_photoCall;
};
