#pragma once

#include "api/result.h"
#include "models/tax.h"
#include "ui/kit/page.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

class ApiService;
class IconButton;
class LabelledRow;
class QVBoxLayout;
class Spinner;
class TextLabel;

// A United States book's sales tax over a span of days, in total and state by
// state, and the server's CSV of the same span handed to the share sheet. It
// opens on the quarter to date; the range row changes the span.
class SalesTaxReportScreen : public Page {
    Q_OBJECT
public:
    explicit SalesTaxReportScreen(ApiService &api, QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    const std::optional<SalesTaxReport> &report() const { return m_report; }
    QDate from() const { return m_from.date(); }
    QDate to() const { return m_to.date(); }

    // A full load shows the spinner; a quiet one (F5, Ctrl+R) keeps the figures on view.
    void load(bool quiet = false);
    void setRange(const QDate &from, const QDate &to);
    void pickRange();
    void exportCsv();

    // "sales-20250301-20250331.csv".
    static QString csvName(const QDate &from, const QDate &to);
    // The first day of the quarter `day` is in.
    static QDate quarterStart(const QDate &day);

signals:
    void loaded();

private:
    void setupStates();
    void setupList();
    void retranslate();
    void render();
    void renderCards();
    QWidget *stateCard(const SalesTaxLine &line);

    ApiService &m_api;
    std::optional<SalesTaxReport> m_report;
    bool m_loading = true;
    std::optional<QString> m_error;
    QDateTime m_from;
    QDateTime m_to;
    CallHandle m_loadCall;
    CallHandle m_csvCall;

    IconButton *m_export = nullptr;
    QWidget *m_spinnerBox = nullptr;
    TextLabel *m_errorText = nullptr;
    QWidget *m_list = nullptr;
    LabelledRow *m_range = nullptr;
    QWidget *m_totals = nullptr;
    TextLabel *m_totalsCaption = nullptr;
    TextLabel *m_taxCollected = nullptr;
    TextLabel *m_totalsLine = nullptr;
    QVBoxLayout *m_cards = nullptr;
    TextLabel *m_empty = nullptr;
    TextLabel *m_note = nullptr;
};
