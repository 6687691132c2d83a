#pragma once

#include <QWidget>

class TextLabel;
class Button;

// A small grey upper-case title above a group, with an optional text action.
class SectionHeader : public QWidget {
    Q_OBJECT
public:
    explicit SectionHeader(const QString &title = {}, QWidget *parent = nullptr);
    void setTitle(const QString &title);
    // Off for a form's captions that read as words ("Descripción"): the
    // title as written, small and bold, flush with the fields under it.
    void setCapitals(bool capitals);
    // An empty text hides the action.
    Button *setAction(const QString &text, const QString &objectName = {});

signals:
    void actionClicked();

private:
    TextLabel *m_title;
    Button *m_action = nullptr;
    QString m_text;
    bool m_capitals = true;
};
