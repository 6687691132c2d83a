#pragma once

#include "api/result.h"
#include "models/tickets.h"
#include "screens/routes/home_routes.h"
#include "ui/kit/list_page.h"

#include <QList>
#include <QString>

#include <optional>

class ApiService;
class IconButton;
class Session;
class TextLabel;

enum class EventSort { Soonest, Latest, Name };

// The book's ticketed events: the running ones, or the finished ones behind
// a toggle, searched and sorted here, each a card that opens its page. A page
// that saved or deleted something brings a quiet reload.
class TicketEventsScreen : public ListPage {
    Q_OBJECT
public:
    TicketEventsScreen(ApiService &api, Session &session, QWidget *parent = nullptr);

    // How the home screen's Tickets tile opens it; nothing happens when it closes.
    static HomeRoutes::Opener homeOpener(ApiService &api, Session &session);

    // The running (or finished) events holding the lower-cased query in their
    // name, kind or place, in that order; undated events last in both date orders.
    static QList<TicketEvent> matching(const QList<TicketEvent> &events, bool finished, const QString &query,
                                       EventSort sort);
    // 0 for two undated events, 1 when only the first is undated, -1 when
    // only the second is, else the days compared.
    static int byDate(const TicketEvent &a, const TicketEvent &b, bool ascending);
    static QString sortLabel(EventSort sort);
    bool isFinishedView() const { return m_finished; }
    const QList<TicketEvent> &visible() const;

    void load(bool quiet = false);
    void setFinishedView(bool finished);
    void setSort(EventSort sort);
    // No event: a new one.
    void openEvent(const std::optional<TicketEvent> &event);

signals:
    // A load's answer was applied (success or failure).
    void loaded();

protected:
    int cardCount() const override { return int(visible().size()); }
    QWidget *cardAt(int index) override;
    void reload(bool quiet) override { load(quiet); }
    void render() override;
    void searchEdited(const QString &text) override;

private:
    void retranslate();
    void refreshSortMenu();
    void renderEmpty();

    ApiService &m_api;
    Session &m_session;
    QList<TicketEvent> m_events;
    EventSort m_sort = EventSort::Soonest;
    bool m_finished = false;
    // matching() over the three above and the query, worked out once for each change of them:
    // the paging asks for the count several times a layout.
    mutable std::optional<QList<TicketEvent>> m_visible;
    CallHandle m_load;

    IconButton *m_finishedToggle = nullptr;
    TextLabel *m_errorLine = nullptr;
};
