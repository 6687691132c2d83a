#pragma once

#include <QAbstractButton>
#include <QPointer>

// A choice among a few (a country, a kind of book, a currency): a small
// square with a code, a symbol or an icon, a title over a caption, and a
// radio mark. The chosen one is tinted and outlined in the palette's colour.
class ChoiceTile : public QAbstractButton {
    Q_OBJECT
public:
    // lead is drawn as text unless leadIsIcon.
    explicit ChoiceTile(const QString &lead, bool leadIsIcon = false, QWidget *parent = nullptr);
    void setTexts(const QString &title, const QString &caption);
    void setChosen(bool chosen);
    // A row of the tile's own under its title and caption (a payment's number
    // to copy): inside the tile, which grows to hold it. Clicks on the row's
    // controls stay theirs; the rest of the tile still chooses. The tile takes it.
    void setFooter(QWidget *footer);
    bool isChosen() const { return m_chosen; }
    QString title() const { return m_title; }
    QString caption() const { return m_caption; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    // The height of the band holding the lead, the texts and the radio mark.
    int bandHeight() const;
    int footerHeight() const;
    void placeFooter();

    QPointer<QWidget> m_footer;
    QString m_lead;
    bool m_leadIsIcon;
    QString m_title;
    QString m_caption;
    bool m_chosen = false;
};
