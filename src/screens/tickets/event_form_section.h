#pragma once

#include "api/tickets_api.h"
#include "models/tickets.h"
#include "platform/device_location.h"

#include <QDate>
#include <QObject>
#include <QTime>

#include <functional>
#include <optional>

class AddressField;
class Button;
class EventDateField;
class EventTimeField;
class FieldButton;
class Page;
class QPlainTextEdit;
class TextField;
class TextLabel;
struct EventPageDraft;

// The event page's form: for a new event the assistant's card and the kind,
// then the name, the day and hours, the place, the organiser, the notes, the
// status and the save bar. It owns these fields, draws the rest from the
// page's draft, and only reports what the user asked; the page decides.
class EventFormSection : public QObject {
    Q_OBJECT
public:
    // The fields go into the page's column, the save button at its foot;
    // today is the first day a new event may be held on.
    EventFormSection(const EventPageDraft &draft, std::function<QDate()> today, Page *page);

    // What a check of the form may say under the name, the day and the hours.
    static QString nameMissing();
    static QString dayMissing();
    static QString dayGone();
    static QString hourMissing();
    static QString endBeforeStart();

    QString name() const;
    // The event as a save would send it now.
    TicketEventForm values() const;
    // The assistant's texts, in place of what the fields held.
    void fill(const TicketEventDraft &draft);
    void focusName();
    void render();

signals:
    void draftAsked();
    void kindPicked(const QString &kind);
    void statusPicked(const QString &status);
    void dayPicked(const QDate &day);
    void startPicked(const QTime &time);
    void endPicked(const QTime &time);
    // The save button, or Enter in the name.
    void saveAsked();

private:
    void setupAssistant();
    void setupKind();
    void setupFields();
    void setupWhen();
    void setupNotes();
    void setupStatus();
    void setupNewNote();
    void renderKind();
    void renderStatus();

    const EventPageDraft &m_draft;
    std::function<QDate()> m_today;
    Page *m_page;
    std::optional<GeoPoint> m_placePosition;

    Button *m_assistant = nullptr;
    FieldButton *m_kindPicker = nullptr;
    TextLabel *m_kindNote = nullptr;
    TextField *m_name = nullptr;
    EventDateField *m_date = nullptr;
    EventTimeField *m_from = nullptr;
    EventTimeField *m_to = nullptr;
    AddressField *m_where = nullptr;
    TextField *m_organiser = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    FieldButton *m_statusPicker = nullptr;
    TextLabel *m_statusNote = nullptr;
    Button *m_saveButton = nullptr;
};
