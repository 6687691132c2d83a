#pragma once

#include "api/result.h"
#include "models/team.h"
#include "screens/routes/home_routes.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class ApiService;
class AppBar;
class ErrorState;
class PlatformOverviewView;
class QStackedLayout;
class QWidget;

// The platform console, for super administrators: how many customers, books,
// users and memberships the platform holds, and the accounts that
// administer a book with their books. Both reads run together; a failure of
// either shows the error with Retry, also after a quiet reload (F5), and
// the next success starts a fresh view (empty search, newest first).
class PlatformScreen : public QWidget {
    Q_OBJECT
public:
    explicit PlatformScreen(ApiService &api, QWidget *parent = nullptr);

    // How the home screen's account menu opens it: pushed as a page, closing with nothing.
    static HomeRoutes::Opener homeOpener(ApiService &api);

    bool isLoading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    PlatformOverviewView *view() const;

    // Quiet keeps the console on view until both answers are in.
    void load(bool quiet = false);

signals:
    // A load finished, well or not.
    void loaded();

private:
    void finishLoad();
    void render();

    ApiService &m_api;
    bool m_loading = true;
    std::optional<QString> m_error;
    std::optional<PlatformTotals> m_totals;
    std::optional<QList<PlatformAdminAccount>> m_accounts;
    // The load in flight: its two answers, and the first failure's text.
    int m_pending = 0;
    std::optional<PlatformTotals> m_gotTotals;
    std::optional<QList<PlatformAdminAccount>> m_gotAccounts;
    std::optional<QString> m_firstFailure;
    CallHandle m_totalsCall;
    CallHandle m_accountsCall;

    AppBar *m_appBar;
    QStackedLayout *m_stack;
    QWidget *m_spinnerBox;
    QWidget *m_errorBox;
    ErrorState *m_errorState;
    QPointer<PlatformOverviewView> m_view;
};
