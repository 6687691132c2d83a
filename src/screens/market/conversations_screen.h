#pragma once

#include "api/result.h"
#include "models/marketplace.h"
#include "screens/routes/home_routes.h"
#include "ui/kit/list_page.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class ApiService;
class Session;

enum class InboxSort { Unread, Recent, Oldest, Highest };

// Every message thread of the active book in one list: the customers' orders,
// the user's own purchases and the quotes, the unread ones marked, searched
// and sorted on the device; a row opens its thread, and the list reloads
// when the thread closes. Closes with nothing.
class ConversationsScreen : public ListPage {
    Q_OBJECT
public:
    ConversationsScreen(ApiService &api, const QString &bookCurrency, QWidget *parent = nullptr);

    static HomeRoutes::Opener homeOpener(ApiService &api, Session &session);

    static QString sortLabel(InboxSort sort);
    // The conversations the query finds (on the title and on the subtitle as
    // the server sent it), in the chosen order.
    static QList<Conversation> matching(const QList<Conversation> &conversations, const QString &query, InboxSort sort);
    // The moment of a thread: its time today, its weekday within the week,
    // else its date with the year.
    static QString when(const QDateTime &lastAt, const QDateTime &now);

    const QList<Conversation> &conversations() const { return m_conversations; }
    InboxSort sort() const { return m_sort; }
    void setSort(InboxSort sort);
    void load(bool quiet = false);
    void openThread(const Conversation &conversation);

signals:
    void loaded();

private:
    void retranslate();
    int cardCount() const override { return int(m_shown.size()); }
    QWidget *cardAt(int index) override;
    void reload(bool quiet) override { load(quiet); }
    void render() override;
    void searchEdited(const QString &text) override;

    ApiService &m_api;
    const QString m_bookCurrency;
    QList<Conversation> m_conversations;
    QList<Conversation> m_shown;
    InboxSort m_sort = InboxSort::Unread;
    CallHandle m_loadCall;
};
