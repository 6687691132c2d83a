#pragma once

#include "ui/theme.h"

#include <QLabel>
#include <QStringList>

// A label in one of the theme's text styles and colour roles. Plain text by
// default: text from the server must never be read as markup.
class TextLabel : public QLabel {
    Q_OBJECT
public:
    explicit TextLabel(const QString &text = {}, TextStyle style = TextStyle::Body, ColorRole role = ColorRole::Text,
                       QWidget *parent = nullptr);

    void setTextStyle(TextStyle style);
    void setColorRole(ColorRole role);
    ColorRole colorRole() const { return m_role; }
    // The role's colour at 80 %: a figure not counted yet, a caption on the
    // brand gradient.
    void setFaded(bool faded);
    // The label is as tall as the tallest of these texts at its width, whatever
    // it shows, and keeps that room while hidden: a line whose text comes, goes
    // or changes while the user types or clicks then moves nothing around it.
    // An empty list gives the room back.
    void keepRoomFor(const QStringList &texts);
    bool keepsRoom() const { return !m_roomFor.isEmpty(); }

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColour();
    int roomAt(int width) const;
    int hintRoom(int hintWidth) const;

    ColorRole m_role;
    bool m_faded = false;
    QStringList m_roomFor;
};
