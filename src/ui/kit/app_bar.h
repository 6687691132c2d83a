#pragma once

#include "ui/theme.h"

#include <QPointer>
#include <QWidget>

class IconButton;
class Navigator;
class QHBoxLayout;
class TextLabel;

// The top bar of a page: a back button while the page has one beneath it in
// the navigator, the title at the start, and action buttons at the end.
class AppBar : public QWidget {
    Q_OBJECT
public:
    explicit AppBar(const QString &title = {}, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    IconButton *addAction(const QString &iconName, const QString &tooltip, const QString &objectName);
    void addWidget(QWidget *widget);
    IconButton *backButton() const { return m_back; }
    // Overrides the automatic choice.
    void setBackVisible(bool visible);
    // The page decides what going back means (a view of its own to leave
    // first): the back button then only emits backClicked().
    void setBackHandledByPage(bool handled) { m_pageHandlesBack = handled; }
    // The title's and the buttons' colour: OnPrimary over a dark page.
    void setForeground(ColorRole role);

signals:
    // By default the back button leaves the page through its navigator
    // (which asks first while a guarded form holds unsaved input); a
    // connection here comes in addition.
    void backClicked();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshBack();
    void fitTitle();

    IconButton *m_back;
    TextLabel *m_title;
    QString m_fullTitle;
    QHBoxLayout *m_actions;
    int m_forcedBack = -1;
    bool m_pageHandlesBack = false;
    ColorRole m_foreground = ColorRole::Text;
    QPointer<Navigator> m_watched;
};
