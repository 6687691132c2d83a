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
    // An empty text hides the action.
    Button *setAction(const QString &text, const QString &objectName = {});

signals:
    void actionClicked();

private:
    TextLabel *m_title;
    Button *m_action = nullptr;
};
