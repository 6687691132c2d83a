#pragma once

#include "models/book.h"

#include <QAbstractButton>
#include <QColor>

class ActivityBook;
class ElidedText;
class FavouriteStar;

// One book on the chooser's grid: its painted cover, its name over its meta
// line, the favourite star and a chevron. The active book's card is tinted
// and outlined in its cover colour. A click outside the star opens the book.
class ActivityCard : public QAbstractButton {
    Q_OBJECT
public:
    ActivityCard(const IssueToTrack &book, const QColor &cover, bool active, QWidget *parent = nullptr);

    const IssueToTrack &book() const { return m_book; }
    bool isActive() const { return m_active; }
    QColor cover() const { return m_cover; }
    QAbstractButton *star() const;
    QString metaText() const;

    QSize sizeHint() const override;

signals:
    void openRequested(const IssueToTrack &book);
    void favouriteRequested(const IssueToTrack &book);

protected:
    void paintEvent(QPaintEvent *) override;
    // Selection is the active flag; a click never toggles it.
    void nextCheckState() override {}
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    void retranslate();

    IssueToTrack m_book;
    QColor m_cover;
    bool m_active;
    ActivityBook *m_face;
    ElidedText *m_name;
    ElidedText *m_meta;
    FavouriteStar *m_star;
};

// The favourite star of a card: filled gold on a favourite, an outlined grey
// star otherwise.
class FavouriteStar : public QAbstractButton {
    Q_OBJECT
public:
    explicit FavouriteStar(bool favourite, QWidget *parent = nullptr);
    bool isFavourite() const { return m_favourite; }
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    bool m_favourite;
};
