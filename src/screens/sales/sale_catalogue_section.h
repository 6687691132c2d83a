#pragma once

#include "models/products.h"

#include <QObject>

#include <optional>

class AutoPaging;
class CardGrid;
class ListPageBody;
class QTimer;
class QWidget;
class TextLabel;
struct SaleDraft;

// The counter's catalogue under its cart: a card per product shown, ten more
// as the list scrolls, with the spinner of a search and the words for no
// match. A desktop's pointer rests where it clicked and goes on to the next
// card: products added by clicks on their cards stay while the pointer is on
// the catalogue, and the clicked card keeps its place in the view as the cart
// grows above it. It draws from the counter's draft and only reports what the
// user asked.
class SaleCatalogueSection : public QObject {
    Q_OBJECT
public:
    // The list goes into body's content, under what is there already.
    SaleCatalogueSection(const SaleDraft &draft, QWidget *page, ListPageBody *body);

    AutoPaging *paging() const { return m_paging; }
    void retranslate();
    void render();
    // The products kept leave now: the user searches for another.
    void endStay();

signals:
    // A click on an in-stock product's card.
    void addAsked(const Product &product);
    // The product clicked is kept in the catalogue while the pointer is on
    // the catalogue; every one kept leaves once the pointer left it.
    void stayAsked(qint64 productId);
    void stayEnded();

private:
    QWidget *card(const Product &product);
    QWidget *cardOf(qint64 productId) const;
    void clicked(const Product &product);
    void keepCardAt(qint64 productId, int top);
    void checkStaying();
    bool pointerOnCatalogue() const;

    const SaleDraft &m_draft;
    ListPageBody *m_body;
    QWidget *m_spinner = nullptr;
    TextLabel *m_noMatch = nullptr;
    CardGrid *m_grid = nullptr;
    AutoPaging *m_paging = nullptr;
    QTimer *m_stayCheck = nullptr;
    // Room added below a short list so that it could scroll the card back in place.
    int m_stayRoom = 0;
};
