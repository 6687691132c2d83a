#pragma once

#include "api/result.h"
#include "models/sales.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ApiService;
class Button;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class SearchSortBar;
class Session;
class Spinner;
class TextLabel;

// The sheet in which another feature chooses one of the book's customers (or,
// with everybody, any contact of the book): it searches the server as the
// user types and can create a customer through the editor. Closes with the
// customer clicked or just created, or with nothing when dismissed.
class CustomerPickerSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLimit = 40;
    static constexpr int kDebounceMs = 300;

    CustomerPickerSheet(ApiService &api, Session &session, bool everybody, QWidget *parent = nullptr);

    // Shows the sheet over from's navigator; done gets the customer, or
    // nothing, and never runs once context is gone.
    static void pick(ApiService &api, Session &session, QWidget *from, QObject *context,
                     std::function<void(std::optional<Customer>)> done, bool everybody = false);

    // The phone and "DNI <dni>" joined by " · "; never the RUC.
    static QString detailLine(const Customer &customer);

    // Tests shorten the wait after the last keystroke.
    void setDebounceMs(int ms);
    QList<Customer> results() const { return m_results; }
    bool isLoading() const { return m_loading; }
    bool everybody() const { return m_everybody; }

    // Fetches query unless it is the last one started; quiet keeps the list on view meanwhile.
    void search(const QString &query, bool quiet = false);
    // F5 or Ctrl+R: the same query again, without the spinner.
    void refresh();
    // "New customer": the editor, and this sheet closes with what it saved.
    void createContact();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    // A search's answer was applied (success or failure).
    void searched();

private:
    void setupTop();
    void setupList();
    void retranslate();
    void render();
    void renderState();
    void renderList();
    void onSearch();
    void choose(const Customer &customer);

    ApiService &m_api;
    Session &m_session;
    bool m_everybody;
    // One blank: no trimmed query equals it.
    QString m_lastQuery = QStringLiteral(" ");
    QList<Customer> m_results;
    bool m_loading = true;
    CallHandle m_searchCall;

    QVBoxLayout *m_column = nullptr;
    Button *m_create = nullptr;
    SearchSortBar *m_search = nullptr;
    QTimer *m_debounce = nullptr;
    QWidget *m_spinnerBox = nullptr;
    TextLabel *m_emptyLine = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_rows = nullptr;
};
