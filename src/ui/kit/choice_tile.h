#pragma once

#include <QAbstractButton>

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
    bool isChosen() const { return m_chosen; }
    QString title() const { return m_title; }
    QString caption() const { return m_caption; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_lead;
    bool m_leadIsIcon;
    QString m_title;
    QString m_caption;
    bool m_chosen = false;
};
