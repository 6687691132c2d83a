#pragma once

#include "api/result.h"
#include "models/ledger.h"
#include "screens/ledger/ledger_rows.h"
#include "shell/pending_transaction.h"

#include <QList>
#include <QWidget>

#include <optional>

class ApiService;
class AutoPaging;
class BalanceCard;
class ErrorState;
class EmptyState;
class IconButton;
class Outbox;
class QAbstractButton;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;
class SearchSortBar;
class SegmentedControl;
class Session;
class Spinner;
class TextLabel;
class Button;
class ElidedText;

// The active book's home: the hub header, the balance card, the type filter,
// search and sort, the entries waiting in the outbox and the book's entries by
// day. Everything is drawn from a few members by render(); a reload sets them.
class HomeScreen : public QWidget {
    Q_OBJECT
public:
    enum class ListState { Loading, Error, Empty, NoMatch, Rows };

    HomeScreen(ApiService &api, Session &session, QWidget *parent = nullptr);
    ~HomeScreen() override;

    // Flushes the outbox, then reads the totals and the entries together. A
    // loud reload shows the spinner; a quiet one keeps the list on view.
    // Only the newest reload applies its answers: an older one that answers
    // late (another filter, another book) is dropped.
    void refresh(bool quiet = false);
    void loadRate();
    void loadAlerts();
    void loadInbox();
    // The reset after the active book changed.
    void afterBookChanged();

    void setFilter(std::optional<TxnType> filter);
    std::optional<TxnType> filter() const { return m_filter; }
    void setSort(LedgerSort sort);
    LedgerSort sort() const { return m_sort; }
    void setQuery(const QString &text);
    QString query() const { return m_query; }

    bool isLoading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    const QList<Transaction> &entries() const { return m_entries; }
    const QList<Transaction> &shown() const { return m_shown; }
    Summary summary() const { return m_summary; }
    Summary totals() const;
    QList<PendingTransaction> waiting() const;
    std::optional<double> usdRate() const { return m_usdRate; }
    const QList<Alert> &alerts() const { return m_alerts; }
    qint64 alertTotal() const;
    int unread() const { return m_unread; }
    ListState listState() const { return m_state; }
    AutoPaging *paging() const { return m_paging; }
    BalanceCard *balanceCard() const { return m_card; }
    QScrollArea *listScroll() const { return m_scroll; }

signals:
    // The rows of a reload are on view: the first entries of a long book
    // while the rest is read, or the whole.
    void rowsShown();
    // A reload's answers were applied (or its failure recorded).
    void reloaded();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupPanes();
    QWidget *setupHeader();
    QHBoxLayout *setupGreeting(QWidget *header);
    QWidget *setupBookBar(QWidget *header);
    QWidget *setupQuickActions(QWidget *header);
    void setupList();
    void setupAdd();
    void render();
    void renderHeader();
    void renderList();
    // Another page of the same list: the rows on view stay, the page's are added.
    void renderMoreRows();
    void recompute();
    void placePanes();
    int greetingWidth() const;
    void placeAdd();
    QList<PendingTransaction> sentUnseen(qint64 book) const;
    void applyReload(quint64 ticket, std::optional<qint64> book, quint64 sentSoFar, const Result<Summary> &summary,
                     const Result<QList<Transaction>> &entries);
    void showFirst(quint64 ticket, std::optional<qint64> book, const Summary &summary, QList<Transaction> first);
    void dropFirst();
    // What the rows are made from: the first entries while only they are in.
    const QList<Transaction> &listed() const { return m_first ? *m_first : m_entries; }

    void openPending(const PendingTransaction &entry);
    void openEntry(const Transaction &entry);
    void openAlerts();
    void openAccountMenu();
    void openMore();
    void openBookBar();
    void openSettings();
    void openShelf();
    void openHub(int target, const QVariant &arg, int onClose);
    void logout();

    ApiService &m_api;
    Session &m_session;
    Outbox &m_outbox;

    QList<Transaction> m_entries;
    std::optional<QList<Transaction>> m_first;
    QList<Transaction> m_shown;
    // Entries the outbox sent that no reload has brought back yet, each with
    // its place in the order they were sent (m_sentSerial counts them).
    using SentEntry = std::pair<quint64, PendingTransaction>;
    QList<SentEntry> m_sentUnseen;
    quint64 m_sentSerial = 0;
    Summary m_summary;
    std::optional<TxnType> m_filter;
    LedgerSort m_sort = LedgerSort::Recent;
    QString m_query;
    bool m_loading = true;
    std::optional<QString> m_error;
    std::optional<double> m_usdRate;
    QList<Alert> m_alerts;
    int m_unread = 0;
    ListState m_state = ListState::Loading;
    quint64 m_reloadTicket = 0;
    CallHandle m_summaryCall;
    CallHandle m_listCall;
    CallHandle m_rateCall;
    CallHandle m_alertsCall;
    CallHandle m_inboxCall;
    CallHandle m_userCall;
    bool m_wide = false;

    QHBoxLayout *m_panes = nullptr;
    QHBoxLayout *m_greeting = nullptr;
    QScrollArea *m_left = nullptr;
    QVBoxLayout *m_leftColumn = nullptr;
    QWidget *m_divider = nullptr;
    QWidget *m_top = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_listBox = nullptr;
    BalanceCard *m_card = nullptr;
    SegmentedControl *m_filterBar = nullptr;
    SearchSortBar *m_search = nullptr;
    Spinner *m_spinner = nullptr;
    ErrorState *m_errorView = nullptr;
    EmptyState *m_emptyView = nullptr;
    TextLabel *m_noMatch = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    // What the rows on view were built from, one entry a row: a further page
    // of the same entries keeps them (a long book would otherwise make every
    // row again at each page, seconds of a frozen window at a few hundred).
    struct BuiltRow {
        LedgerRow row;
        bool lastOnRail = false;
    };
    QList<BuiltRow> m_built;
    QList<Transaction> m_builtFrom; // shares m_shown's entries while they are the same
    QList<PendingTransaction> m_builtWaiting;
    bool m_growing = false;
    AutoPaging *m_paging = nullptr;
    Button *m_add = nullptr;

    // Header
    QWidget *m_avatarSlot = nullptr;
    TextLabel *m_hello = nullptr;
    ElidedText *m_name = nullptr;
    IconButton *m_shelf = nullptr;
    IconButton *m_inbox = nullptr;
    IconButton *m_bell = nullptr;
    IconButton *m_account = nullptr;
    QAbstractButton *m_bookBar = nullptr;
    QWidget *m_bookCover = nullptr;
    ElidedText *m_bookName = nullptr;
    TextLabel *m_bookSub = nullptr;
    IconButton *m_tune = nullptr;
    QWidget *m_quick = nullptr;
};
