#pragma once

#include "api/result.h"
#include "models/ledger.h"
#include "models/txn_type.h"
#include "platform/shared_item.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class ApiService;
class AppLock;
class Navigator;
class QWidget;

// The share sheet's answer: where the shared item goes and how.
struct ShareAnswer {
    TxnType type = TxnType::Expense;
    std::optional<qint64> issueToTrackId;
    std::optional<qint64> categoryId;
    bool useAssistant = false;
};
Q_DECLARE_METATYPE(ShareAnswer)

// What the new-entry screen is opened with for a shared item.
struct SharedEntry {
    TxnType type = TxnType::Expense;
    std::optional<QString> attachmentPath;
    std::optional<QString> attachmentName;
    std::optional<QString> description;
    std::optional<Cents> amount;
    std::optional<QString> categoryName;
    std::optional<qint64> categoryId;
    std::optional<QDateTime> occurredAt;
    bool unchecked = false;
};

// Turns a file or text shared from another app into a new income or expense
// entry: the share sheet asks for the book, a category and the side (or the
// assistant), then the new-entry screen opens with the chosen book active,
// and the previous book comes back when it closes.
//
// One item at a time: an item that arrives while another is handled is
// dropped; of several items only the first is used. An item that arrives
// while the app cannot ask (signed out, locked, no navigator yet) waits, one
// at most, the latest, until the book chooser or the home screen next starts
// and calls resume().
//
// The sheet and the entry screen live in the screens layer above; it hands
// them in through setAsk() and setOpenEntry().
class SharedIntake : public QObject {
    Q_OBJECT
public:
    using AskDone = std::function<void(std::optional<ShareAnswer>)>;
    // Opens the share sheet over navigator and returns it. done runs once with
    // the answer, or nothing when dismissed; if the sheet is torn down without
    // an answer (a sign-out replacing every route), the intake takes it as dismissed.
    using Ask = std::function<QWidget *(Navigator *navigator, bool isText, QObject *context, AskDone done)>;
    // Pushes the new-entry screen and returns it; done(true) after a save or a
    // queueing. Torn down without an answer counts as closed unsaved.
    using OpenEntry = std::function<QWidget *(Navigator *navigator, const SharedEntry &entry, QObject *context,
                                              std::function<void(bool saved)> done)>;
    // The assistant's reading of the text said and the file.
    using Draft = std::function<CallHandle(const QString &said, const std::optional<QString> &filePath,
                                           QObject *context, Callback<MovementDraft> done)>;

    SharedIntake(ApiService &api, AppLock &lock, QObject *parent = nullptr);
    // The app's intake, on the shared client and lock.
    static SharedIntake &instance();

    void setAsk(Ask ask) { m_ask = std::move(ask); }
    void setOpenEntry(OpenEntry open) { m_openEntry = std::move(open); }
    void setDraft(Draft draft) { m_draft = std::move(draft); }

    // After the first frame: begins taking items, first those of the launch
    // (or, when the launch had none, the latest that arrived before). Once per run.
    void start(const QList<SharedItem> &atLaunch = {});
    // A delivery from the platform: a second launch or a drop.
    void deliver(const QList<SharedItem> &items);
    // The book chooser and the home screen call it when they start: the
    // parked item, if any, is handled on the next turn of the event loop.
    void resume();
    // Lets window take files and text dropped onto it.
    void acceptDrops(QWidget *window);

    bool isStarted() const { return m_started; }
    bool isBusy() const { return m_busy; }
    std::optional<SharedItem> parked() const { return m_parked; }
    // Entries recorded from shared items in this run.
    int recorded() const { return m_recorded; }

    // The file name of an item: the part after the last "/", or "compartido".
    static QString nameOf(const SharedItem &item);
    // The new-entry screen's values for an item, the sheet's answer and the
    // assistant's draft (when it read one).
    static SharedEntry entryFor(const SharedItem &item, const ShareAnswer &answer,
                                const std::optional<MovementDraft> &draft);
    // The sentence for a file that is not taken.
    static QString refusalText(SharedFileRefusal refusal);

signals:
    void recordedChanged(int recorded);
    // A handling ended, whichever way (tests wait for it).
    void handled();
    // A shared file was not taken; the sentence is also shown to the user.
    void refused(SharedFileRefusal refusal);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Handling;

    void handle(const QList<SharedItem> &items);
    void proceed(std::shared_ptr<Handling> h, const ShareAnswer &answer);
    void openEntry(std::shared_ptr<Handling> h, const SharedEntry &entry);
    void draftFrom(std::shared_ptr<Handling> h, std::function<void(std::optional<MovementDraft>)> then);
    void end(std::shared_ptr<Handling> h, bool saved);

    ApiService &m_api;
    AppLock &m_lock;
    Ask m_ask;
    OpenEntry m_openEntry;
    Draft m_draft;
    bool m_started = false;
    bool m_busy = false;
    std::optional<SharedItem> m_parked;
    QList<SharedItem> m_early;
    int m_recorded = 0;
    bool m_resumeQueued = false;
};
