#pragma once

#include <QObject>

class Page;
class QWidget;
struct EventPageDraft;

// The event page's actions bar at its foot: Sell across the column, and under
// it the quiet actions (Scan at the door and Hand out). It draws from the
// page's draft and only reports what the user asked.
class EventActionsSection : public QObject {
    Q_OBJECT
public:
    EventActionsSection(const EventPageDraft &draft, Page *page);

    void render();

signals:
    void sellAsked();
    void scanAsked();
    void assignAsked();

private:
    const EventPageDraft &m_draft;
    QWidget *m_bar = nullptr;
    QWidget *m_scanButton = nullptr;
};
