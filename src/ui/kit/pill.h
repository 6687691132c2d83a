#pragma once

#include "ui/theme.h"

#include <QPushButton>

// A fully rounded pill with an optional icon before its text, cut with an
// ellipsis when room runs out.
//  - Choice: one of a few (a side, a currency, a category). Checkable; the
//    chosen one is tinted, outlined and written in its accent colour, the
//    others are white with a thin grey border and grey text. A solid choice
//    (a plan's chips) is filled with its accent and written in white once
//    chosen, the others light grey with grey text and no border.
//  - Action: a white raised button with a thin border and a soft shadow, the
//    icon in the palette's colour.
//  - Info: a value shown as a grey pill; takes no taps.
// Compact pills are chip-sized (34 high instead of 40); compact Choice pills
// are chips. Chips and Action pills write in small type.
class Pill : public QPushButton {
    Q_OBJECT
public:
    enum class Kind { Choice, Action, Info };

    explicit Pill(const QString &text = {}, Kind kind = Kind::Choice, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    void setIconName(const QString &name);
    QString iconName() const { return m_iconName; }
    // The colour of a chosen Choice pill; the palette's primary by default.
    void setAccent(ColorRole role);
    ColorRole accent() const { return m_accent; }
    void setCompact(bool compact);
    void setSolid(bool solid);
    bool isSolid() const { return m_solid; }
    // A tap never changes a Choice pill: it reports the tap (clicked) and
    // its owner says which one is chosen.
    void setChosen(bool chosen) { setChecked(chosen); }
    bool isChosen() const { return isChecked(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The raised white pill shape of the Action kind, for widgets that hold
    // other controls on it (the sign-in language switch).
    static void paintRaised(QPainter &painter, const QRectF &shape);
    // Room an Action pill leaves around its shape for the shadow.
    static QMargins raisedRoom();

protected:
    void paintEvent(QPaintEvent *) override;
    void nextCheckState() override;
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    QFont textFont() const;
    int pillHeight() const;
    int padding() const;
    int iconSize() const;
    int contentWidth(int textWidth) const;

    Kind m_kind;
    QString m_iconName;
    ColorRole m_accent = ColorRole::Primary;
    bool m_compact = false;
    bool m_solid = false;
};
