#pragma once

#include <QWidget>

class IconTile;
class TextLabel;

// What a list shows when it has nothing: an icon in a grey circle, a title
// and a line of explanation.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    explicit EmptyState(const QString &iconName = QStringLiteral("receipt_long"), QWidget *parent = nullptr);
    void setIconName(const QString &name);
    void setTitle(const QString &title);
    QString title() const;
    void setMessage(const QString &message);

private:
    IconTile *m_icon;
    TextLabel *m_title;
    TextLabel *m_message;
};
