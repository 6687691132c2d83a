#pragma once

#include <QObject>

class EventProductsSection;
class QVBoxLayout;
class QWidget;
struct EventPageDraft;

// The event page's detail view of a saved event: the summary with its Edit
// button, the card that says what to do first, the products, the numbers
// still to make and the raffle's winner. Its blocks are drawn again from the
// page's draft at each render; it only reports what the user asked.
class EventDetailsSection : public QObject {
    Q_OBJECT
public:
    // The blocks go into column, the page's.
    EventDetailsSection(const EventPageDraft &draft, QWidget *parent, QVBoxLayout *column);

    // The products' block, whose rows ask for their own steps.
    EventProductsSection *products() const { return m_products; }
    void render();

signals:
    void editAsked();
    void numbersAsked();

private:
    QWidget *summaryCard();
    QWidget *firstStepCard();
    QWidget *numbersCard();
    QWidget *winnerBanner();

    const EventPageDraft &m_draft;
    EventProductsSection *m_products;
    QWidget *m_details;
    QVBoxLayout *m_detailsLayout;
};
