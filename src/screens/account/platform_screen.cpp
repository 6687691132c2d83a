/*
 * Loads the console's totals and accounts and shows one of three pages in a stack: spinner, error
 * or overview. Each load starts two requests whose answers are held aside; finishLoad counts them,
 * and the second either replaces the kept data or sets the error. After that render picks the
 * page, asking m_loading first and m_error next, so these must be up to date before it is called.
 */
#include "screens/account/platform_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/team_api.h"
#include "l10n/locale_controller.h"
#include "screens/account/platform_overview_view.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/error_state.h"
#include "ui/kit/spinner.h"
#include "ui/navigator.h"
#include "ui/refresh_keys.h"

#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

HomeRoutes::Opener PlatformScreen::homeOpener(ApiService &api) {
    // The opener holds a reference to api, which must outlive it. If home has no navigator,
    // nothing opens and done is not called.
    return [&api](QWidget *home, const QVariant &, QObject *context, Navigator::ResultFn done) {
        if (Navigator *navigator = Navigator::of(home))
            navigator->push(new PlatformScreen(api), context, std::move(done));
    };
}

PlatformScreen::PlatformScreen(ApiService &api, QWidget *parent) : QWidget(parent), m_api(api) {
    setObjectName(QStringLiteral("platformScreen"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_appBar = new AppBar(QString(), this);
    outer->addWidget(m_appBar);
    m_stack = new QStackedLayout;
    outer->addLayout(m_stack, 1);

    m_spinnerBox = new QWidget(this);
    auto *spin = new QVBoxLayout(m_spinnerBox);
    auto *spinner = new Spinner(28, ColorRole::Primary, m_spinnerBox);
    spinner->setObjectName(QStringLiteral("platformSpinner"));
    spin->addWidget(spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(m_spinnerBox);

    m_errorBox = new QWidget(this);
    auto *errorColumn = new QVBoxLayout(m_errorBox);
    m_errorState = new ErrorState(m_errorBox);
    m_errorState->setObjectName(QStringLiteral("platformError"));
    m_errorState->retryButton()->setObjectName(QStringLiteral("platformRetry"));
    // Retry puts the spinner in the error's place, while the refresh keys below load quietly and
    // leave the current page until both answers are in.
    connect(m_errorState, &ErrorState::retry, this, [this] { load(); });
    errorColumn->addWidget(m_errorState, 0, Qt::AlignHCenter | Qt::AlignTop);
    errorColumn->addStretch(1);
    m_stack->addWidget(m_errorBox);

    addRefreshKeys(this, [this] { load(true); });
    onLanguageChange(this, [this] { m_appBar->setTitle(tr2("Plataforma", "Platform")); });
    // Comes last because load renders at once and needs the stack and its boxes.
    load();
}

void PlatformScreen::load(bool quiet) {
    if (!quiet) {
        m_loading = true;
        m_error.reset();
        render();
    }
    // Set before either request starts, so that an answer finds the full count however soon it
    // arrives.
    m_pending = 2;
    m_gotTotals.reset();
    m_gotAccounts.reset();
    m_firstFailure.reset();
    // An answer may come after the screen is gone; the guarded pointer is then null and the
    // callback leaves at once.
    QPointer<PlatformScreen> self(this);
    m_totalsCall = m_api.team().fetchPlatformTotals(this, [self](Result<PlatformTotals> totals) {
        if (!self)
            return;
        if (totals)
            self->m_gotTotals = *totals;
        else if (!self->m_firstFailure)
            self->m_firstFailure = errorText(totals.error());
        self->finishLoad();
    });
    m_accountsCall = m_api.team().fetchPlatformAdmins(this, [self](Result<QList<PlatformAdminAccount>> accounts) {
        if (!self)
            return;
        // If both requests fail, the error shown is that of the one that answered first.
        if (accounts)
            self->m_gotAccounts = *accounts;
        else if (!self->m_firstFailure)
            self->m_firstFailure = errorText(accounts.error());
        self->finishLoad();
    });
}

// Both answers in: the load stands or falls as one.
void PlatformScreen::finishLoad() {
    // The first answer takes the count from 2 to 1 and waits; the second takes it to 0 and goes
    // on. Failures count too, or the load would not end.
    if (--m_pending > 0)
        return;
    m_loading = false;
    if (m_firstFailure) {
        // What was loaded before stays kept but is not shown under an error.
        m_error = m_firstFailure;
    } else {
        m_error.reset();
        // No failure means that both answers were stored, so totals and accounts are replaced
        // together and come from the same load.
        m_totals = m_gotTotals;
        m_accounts = m_gotAccounts;
    }
    render();
    emit loaded();
}

void PlatformScreen::render() {
    // An existing view is left untouched behind the spinner, with its search and order.
    if (m_loading) {
        m_stack->setCurrentWidget(m_spinnerBox);
        return;
    }
    if (m_error) {
        // The view goes with the error: the next success starts afresh.
        if (m_view)
            m_view->deleteLater();
        // The view itself is deleted later, from the event loop, so the pointer is cleared now for
        // the next render to build a new one.
        m_view = nullptr;
        m_errorState->setMessage(*m_error);
        m_stack->setCurrentWidget(m_errorBox);
        return;
    }
    const PlatformTotals totals = m_totals.value_or(PlatformTotals{});
    const QList<PlatformAdminAccount> accounts = m_accounts.value_or(QList<PlatformAdminAccount>{});
    if (m_view) {
        m_view->setData(totals, accounts);
    } else {
        m_view = new PlatformOverviewView(totals, accounts, this);
        m_stack->addWidget(m_view);
    }
    m_stack->setCurrentWidget(m_view);
}

// Null before the first success and again after an error, so a caller has to check.
PlatformOverviewView *PlatformScreen::view() const { return m_view; }
