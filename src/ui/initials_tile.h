#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// A square with a name's initials on a soft colour worked out from the name,
// so a product without a photo still has a recognisable tile.
class InitialsTile : public QWidget {
    Q_OBJECT
public:
    explicit InitialsTile(const QString &name, int side = 44, QWidget *parent = nullptr);

    // No word: "?"; one word: its first two characters (the whole word when it
    // is one character); more: the first characters of the first two words.
    // Upper-cased; characters are user-perceived ones, so an accent or an
    // emoji is never cut in half.
    static QString initials(const QString &name);
    // 0 to 359, the same for any letter case of the name.
    static int hue(const QString &name);
    static QColor background(const QString &name);
    static QColor foreground(const QString &name);

    void setCornerRadius(qreal radius);
    QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_name;
    int m_side;
    qreal m_radius = 0;
};
