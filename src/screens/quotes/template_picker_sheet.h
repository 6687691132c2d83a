#pragma once

#include "api/result.h"
#include "models/quotes.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ApiService;
class QLineEdit;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class SearchSortBar;
class TextLabel;

// What the service and expense pickers share: a search of the templates the
// server learned from earlier quotes (300 ms after the last keystroke, a
// query equal to the last one started not sent again, an older answer never
// shown over a newer query) and a list of rows; a click closes the sheet with
// the template, a dismissal with nothing.
class TemplatePickerSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLimit = 40;
    static constexpr int kDebounceMs = 300;

    // Tests shorten the wait after the last keystroke.
    void setDebounceMs(int ms);
    QLineEdit *searchEdit() const;
    const QList<ServiceSuggestion> &results() const { return m_results; }
    bool isLoading() const { return m_loading; }

    // Fetches query unless it is the last one started; quiet keeps the list on view meanwhile.
    void search(const QString &query, bool quiet = false);
    // F5 or Ctrl+R: the same query again, with the rows kept on view.
    void refresh();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    // A search's answer was applied (success or failure).
    void searched();

protected:
    enum class Kind { Service, Expense };
    TemplatePickerSheet(ApiService &api, Kind kind, QWidget *parent);
    static void present(TemplatePickerSheet *sheet, QWidget *from, QObject *context,
                        std::function<void(std::optional<ServiceSuggestion>)> done);

private:
    void retranslate();
    void render();
    void renderList();
    void choose(const ServiceSuggestion &suggestion);
    QString subtitle(const ServiceSuggestion &suggestion) const;

    ApiService &m_api;
    Kind m_kind;
    // One blank: no trimmed query equals it, so the first search always goes.
    QString m_lastQuery = QStringLiteral(" ");
    QList<ServiceSuggestion> m_results;
    bool m_loading = true;
    CallHandle m_searchCall;

    QVBoxLayout *m_column = nullptr;
    SearchSortBar *m_search = nullptr;
    QTimer *m_debounce = nullptr;
    QWidget *m_spinnerBox = nullptr;
    TextLabel *m_emptyLine = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_rows = nullptr;
};
