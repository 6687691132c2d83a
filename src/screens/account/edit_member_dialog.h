#pragma once

#include "api/result.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ApiService;
class Button;
class EmailAvailability;
class NoticeBox;
class QScrollArea;
class TextField;

// What the editor hands to its save action: the e-mail and names trimmed, the
// password exactly as typed (empty: keep the current one).
struct MemberEditValues {
    QString email;
    QString password;
    QString firstName;
    QString lastName;
};

struct EditMemberArgs {
    QString title;
    QString email;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    QString hint;
    // The account being edited: its own address counts as free.
    qint64 accountId = 0;
    // Sends what changed; done hears how it went (at once when nothing needed sending).
    std::function<void(const MemberEditValues &values, QObject *context, Callback<void> done)> save;
};

// The dialog in which an admin changes a member's names, sign-in e-mail and
// password, or the user their own account. The form is checked only when
// Save is clicked; while the e-mail is typed it is looked up. A save that
// fails shows why in a snack bar and the dialog stays open with what was
// typed. Closes with true after a save, with nothing otherwise.
class EditMemberDialog : public QWidget {
    Q_OBJECT
public:
    static void show(ApiService &api, QWidget *from, EditMemberArgs args, QObject *context,
                     std::function<void(bool saved)> done);

    EditMemberDialog(ApiService &api, EditMemberArgs args, QWidget *parent = nullptr);

    // The field rules, shared with the sheet that adds members: the message
    // under the field, or empty when the text passes.
    static QString firstNameError(const QString &text);
    static QString lastNameError(const QString &text);
    // Empty or without "@"; trimmed first.
    static QString emailError(const QString &text);
    // Not trimmed: empty passes, 1 to 5 UTF-16 units do not.
    static QString passwordError(const QString &text);

    EmailAvailability *availability() const { return m_availability; }
    bool isSaving() const { return m_saving; }
    void save();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupForm();
    void setupActions();
    void retranslate();
    bool validate();
    void render();
    void fitScroll();

    ApiService &m_api;
    EditMemberArgs m_args;
    bool m_saving = false;

    QScrollArea *m_scroll = nullptr;
    TextField *m_first = nullptr;
    TextField *m_last = nullptr;
    TextField *m_email = nullptr;
    TextField *m_password = nullptr;
    NoticeBox *m_hint = nullptr;
    Button *m_cancel = nullptr;
    Button *m_save = nullptr;
    EmailAvailability *m_availability = nullptr;
};
