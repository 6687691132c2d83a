#pragma once

#include "api/result.h"

#include <QWidget>

#include <functional>

class ApiService;
class Button;
class QComboBox;
class TextField;

// Asks for the name and currency of a new book, creates it on the backend
// and makes it the active book (without repainting the palette). The caller
// only learns whether a book was created; a failure closes the dialog and
// shows its sentence in a snack bar.
class CreateIssueToTrackDialog : public QWidget {
    Q_OBJECT
public:
    // done(true) only when a book was created while the dialog was open; any
    // other close (Cancel, Escape, a tap outside, a failure) answers false.
    static void show(ApiService &api, QWidget *from, QObject *context, std::function<void(bool created)> done);

    QString currency() const { return m_currency; }
    bool isSaving() const { return m_saving; }

private:
    explicit CreateIssueToTrackDialog(ApiService &api);
    void save();

    ApiService &m_api;
    QString m_currency = QStringLiteral("PEN");
    bool m_saving = false;
    CallHandle m_call;
    TextField *m_name;
    QComboBox *m_currencyBox;
    Button *m_create;
};
