#pragma once

#include "api/result.h"
#include "models/team.h"
#include "screens/account/audit_log_model.h"
#include "ui/kit/list_page.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class ApiService;
class Button;
class IconButton;
class Spinner;
class TextLabel;

// The platform's audit log, for super administrators: every action the
// backend recorded, newest first, filtered on the server by action, text and
// days. The server sends 100 entries a request; the list shows them ten at a
// time as it scrolls, and "Load more" asks for the next hundred once all are
// on view. One request runs at a time: a filter change drops the one running,
// so the list always holds the entries of one filter state in the server's
// order. Opened from the profile's audit-log tile; changes nothing.
class AuditLogScreen : public ListPage {
    Q_OBJECT
public:
    static constexpr int kTwoColumnsFrom = 960;

    explicit AuditLogScreen(ApiService &api, QWidget *parent = nullptr);

    const QList<AuditLogEntry> &entries() const { return m_entries; }
    qint64 total() const { return m_total; }
    bool reachedEnd() const { return m_reachedEnd; }
    const AuditFilters &filters() const { return m_filters; }
    // The action codes the filter offers; absent until loaded (and after a failure).
    std::optional<QStringList> actionOptions() const { return m_actions; }

    // The next hundred entries (quiet: the first hundred again, replacing the list in one step).
    void loadMore(bool quiet = false);
    // Empties the list and loads from the start; quiet keeps the list on view until the answer.
    void reloadLog(bool quiet = false);
    // New filters, then a reload from the start, also when they did not change.
    void applyFilters(const AuditFilters &filters);
    void clearFilter(AuditFilterKind kind);
    void openFilters();

signals:
    // A page's answer was applied (success or failure).
    void pageLoaded();

protected:
    int cardCount() const override { return int(m_entries.size()); }
    QWidget *cardAt(int index) override;
    void reload(bool quiet) override { reloadLog(quiet); }
    void render() override;

private:
    void setupBar();
    void setupCountLine();
    void setupFooter();
    void loadActionOptions();
    void applyPage(Result<AuditLogPage> page, bool quiet);
    void renderChips();
    void renderFooter();
    void retranslate();

    ApiService &m_api;
    QList<AuditLogEntry> m_entries;
    qint64 m_total = 0;
    bool m_reachedEnd = false;
    AuditFilters m_filters;
    std::optional<QStringList> m_actions;
    CallHandle m_pageCall; // the one page request: a new one drops the one before
    CallHandle m_actionsCall;

    IconButton *m_filterButton = nullptr;
    TextLabel *m_countLine = nullptr;
    QWidget *m_chips = nullptr;
    QWidget *m_footer = nullptr;
    Spinner *m_footerSpinner = nullptr;
    Button *m_loadMore = nullptr;
};
