#pragma once

#include "api/result.h"
#include "models/quotes.h"
#include "ui/kit/page.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class ApiService;
class ErrorState;
class IconButton;
class QGridLayout;
class QVBoxLayout;
class TextLabel;

// The approved quotes month by month, by the day of their event, so the
// business sees the work it has ahead. It reads the quotes list's quotes and
// changes nothing.
class BudgetCalendarScreen : public Page {
    Q_OBJECT
public:
    explicit BudgetCalendarScreen(ApiService &api, QWidget *parent = nullptr);

    // Pushes the calendar over from's page.
    static void open(ApiService &api, QWidget *from);

    // What the page shows, and the moves its controls make.
    QDate month() const { return m_month; }
    std::optional<QDate> selected() const { return m_selected; }
    std::optional<QString> error() const { return m_error; }
    const std::optional<QList<Budget>> &quotes() const { return m_quotes; }
    void showMonth(const QDate &anyDay);
    void previousMonth();
    void nextMonth();
    void tapDay(const QDate &day);
    void load();

    // The grid's shape: empty cells before day 1 (Monday first) and days in the month.
    static int leadingBlanks(const QDate &month);
    static int daysIn(const QDate &month);

signals:
    void loadFinished(bool ok);

private:
    void setupStates();
    void setupMonthBar();
    void retranslate();
    void render();
    void renderGrid();
    void renderListing();
    QMap<QDate, QList<Budget>> byDay() const;
    QList<Budget> undated() const;
    QWidget *quoteRow(const Budget &budget, QWidget *parent);

    ApiService &m_api;
    std::optional<QList<Budget>> m_quotes;
    std::optional<QString> m_error;
    QDate m_month;
    std::optional<QDate> m_selected;
    CallHandle m_loadCall;

    ErrorState *m_errorView = nullptr;
    QWidget *m_spinnerBox = nullptr;
    QWidget *m_content = nullptr;
    IconButton *m_previous = nullptr;
    IconButton *m_next = nullptr;
    TextLabel *m_title = nullptr;
    QWidget *m_gridBox = nullptr;
    QGridLayout *m_grid = nullptr;
    QWidget *m_listing = nullptr;
    QVBoxLayout *m_listingLayout = nullptr;
};
