#pragma once

#include "api/books_api.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ApiService;
class Button;
class QLineEdit;
class QVBoxLayout;
class TextLabel;

// Deleting the active book takes two confirmations: the user types the book's
// name, then the code the server e-mails. The sheet closes with what the
// server removed, or with nothing when cancelled. The server decides which
// book goes (the active one, by the request's book header).
class IssueToTrackDeleteSheet : public QWidget {
    Q_OBJECT
public:
    enum class Step { Warning, Code };

    IssueToTrackDeleteSheet(ApiService &api, const QString &name, QWidget *parent = nullptr);

    QString name() const { return m_name; }
    Step step() const { return m_step; }
    bool isBusy() const { return m_busy; }
    // The message of the red box; empty when none shows.
    QString error() const { return m_error; }

    // Shows the sheet over from's navigator; done gets the counts, or none when
    // the sheet was cancelled. Dropped once context is gone.
    static void show(ApiService &api, QWidget *from, const QString &name, QObject *context,
                     std::function<void(std::optional<DeletedCounts>)> done);

    // The whole deletion as the settings screen runs it: the sheet, then the
    // reload of the books, then back to the first page (the book chooser) with
    // the summary. settingsScreen is the page that asked; name is its edited,
    // trimmed name.
    static void confirmDelete(ApiService &api, QWidget *settingsScreen, const QString &name);

    // The summary shown after a deletion.
    static QString summaryText(const DeletedCounts &counts);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupTop(QVBoxLayout *column);
    void setupWarning();
    void setupCode();
    void retranslate();
    void render();
    bool nameMatches() const;
    bool isOpen() const;
    QString deleteCaption() const;
    void refreshDeleteCaption();
    void sendCode();
    void deleteBook();
    void closeWith(const QVariant &result);

    ApiService &m_api;
    QString m_name;
    Step m_step = Step::Warning;
    bool m_busy = false;
    QString m_error;
    QString m_email;

    TextLabel *m_title = nullptr;
    QWidget *m_errorBox = nullptr;
    TextLabel *m_errorText = nullptr;
    QWidget *m_warningPage = nullptr;
    QWidget *m_codePage = nullptr;
    TextLabel *m_warningText = nullptr;
    QList<TextLabel *> m_goesLines;
    TextLabel *m_typeCaption = nullptr;
    QLineEdit *m_confirmEdit = nullptr;
    Button *m_sendCode = nullptr;
    Button *m_cancelWarning = nullptr;
    TextLabel *m_codeText = nullptr;
    QLineEdit *m_codeEdit = nullptr;
    Button *m_delete = nullptr;
    Button *m_cancelCode = nullptr;
    CallHandle m_call;
};
