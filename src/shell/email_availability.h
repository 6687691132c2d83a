#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class ApiService;
class IconView;
class QTimer;
class QWidget;
class Spinner;
class TextField;

// Whether the address typed in an e-mail field already has an account, looked
// up a moment after the typing stops and shown in the field: a small spinner
// while it is looked up, then a mark and a line under the field. An answer
// that comes back for an address the field no longer shows is dropped, and a
// failed look-up leaves the status as it was until the field changes again.
class EmailAvailability : public QObject {
    Q_OBJECT
public:
    enum class Status { Idle, Checking, Available, Taken };
    // What a taken address means to the form: a clash with someone else's
    // address (the member editor), or a person who already has an account
    // and signs in with it (adding a member).
    enum class TakenMeans { Clash, ExistingAccount };
    static constexpr int kLookupMs = 450;

    // givenEmail, when not empty, is never looked up (the account's own
    // address); exceptUserId is the account whose own address counts as free.
    EmailAvailability(ApiService &api, TextField *field, TakenMeans taken, std::optional<qint64> exceptUserId = {},
                      const QString &givenEmail = {});

    // Tests shorten the wait.
    void setIntervalMs(int ms);
    // A form that asks only in one of its modes (signing up, not signing in)
    // turns the look-up off for the other: the status goes back to Idle, and
    // an answer that comes back meanwhile is dropped. Turned on, the field's
    // address is looked up again.
    void setActive(bool active);

    // The field's own errors (what the form's check may say under it): the
    // line keeps their room beside the statuses', in either mode. The field's
    // room goes through here, since the status's room is set here too.
    void keepRoomFor(const QStringList &errors);

    Status status() const { return m_status; }
    QString lastLookedUp() const { return m_lastLookedUp; }
    // Taken, and the field still shows the address that was looked up.
    bool isTakenNow() const;

signals:
    void statusChanged(EmailAvailability::Status status);

private:
    void onEdited();
    void lookUp(const QString &email);
    void setStatus(Status status);
    void render();

    ApiService &m_api;
    TextField *m_field;
    TakenMeans m_takenMeans;
    std::optional<qint64> m_exceptUserId;
    QString m_givenEmail;
    Status m_status = Status::Idle;
    bool m_active = true;
    QString m_lastLookedUp;
    QStringList m_errors;
    QTimer *m_timer;
    QWidget *m_marks;
    Spinner *m_spinner;
    IconView *m_mark;
};
