/*
 * Lays out a back button, a title that takes the spare width, and a row of actions. The full title
 * stays in m_fullTitle while the label shows a version cut to its width, refitted whenever the
 * label's size or font changes. The back button follows the Navigator, looked up when the bar is
 * shown, unless setBackVisible() has fixed its state.
 */
#include "ui/kit/app_bar.h"

#include "ui/kit/icon_button.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"

#include <QEvent>
#include <QHBoxLayout>

AppBar::AppBar(const QString &title, QWidget *parent) : QWidget(parent), m_fullTitle(title) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(Metrics::kSpace8, Metrics::kSpace8, Metrics::kSpace12, Metrics::kSpace8);
    row->setSpacing(Metrics::kSpace6);
    m_back = new IconButton(QStringLiteral("arrow_back"), {}, this);
    m_back->setObjectName(QStringLiteral("back"));
    Navigator::markBack(m_back);
    m_back->hide();
    row->addWidget(m_back);
    m_title = new TextLabel(title, TextStyle::Title, ColorRole::Text, this);
    m_title->setTextInteractionFlags(Qt::NoTextInteraction);
    m_title->setMinimumWidth(0);
    // Ignored keeps the text's own width out of the layout, so cutting the title does not change
    // the room it gets.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The layout sizes the label, so the bar learns of a new width only by watching the label's
    // events.
    m_title->installEventFilter(this);
    row->addSpacing(Metrics::kSpace4);
    row->addWidget(m_title, 1);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(Metrics::kSpace4);
    row->addLayout(m_actions);
    setFixedHeight(60);
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        // Sent in either case; the flag only decides whether the bar also leaves the page itself.
        emit backClicked();
        if (m_pageHandlesBack)
            return;
        if (Navigator *navigator = Navigator::of(this))
            navigator->leave(this);
    });
}

void AppBar::setTitle(const QString &title) {
    m_fullTitle = title;
    m_title->setToolTip(title);
    fitTitle();
}

QString AppBar::title() const { return m_fullTitle; }

// The actions keep their room: on a narrow window the title gives way, cut
// with an ellipsis rather than mid-letter.
void AppBar::fitTitle() {
    m_title->setText(m_title->fontMetrics().elidedText(m_fullTitle, Qt::ElideRight, m_title->width()));
}

bool AppBar::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_title && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange))
        fitTitle();
    // The event is passed on, so the label still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

IconButton *AppBar::addAction(const QString &iconName, const QString &tooltip, const QString &objectName) {
    auto *button = new IconButton(iconName, tooltip, this);
    button->setObjectName(objectName);
    // Gives a button added after setForeground() the same colour as the others.
    button->setRole(m_foreground);
    m_actions->addWidget(button);
    return button;
}

void AppBar::addWidget(QWidget *widget) { m_actions->addWidget(widget); }

void AppBar::setForeground(ColorRole role) {
    m_foreground = role;
    m_title->setColorRole(role);
    // Covers the back button and the actions, but not buttons nested inside an added widget.
    for (IconButton *button : findChildren<IconButton *>(QString(), Qt::FindDirectChildrenOnly))
        button->setRole(role);
}

void AppBar::setBackVisible(bool visible) {
    m_forcedBack = visible ? 1 : 0;
    refreshBack();
}

void AppBar::showEvent(QShowEvent *event) {
    // A bar shown again under the same navigator is not connected twice; under a new one, the old
    // connection goes first.
    if (Navigator *navigator = Navigator::of(this); navigator && navigator != m_watched) {
        if (m_watched)
            disconnect(m_watched, nullptr, this, nullptr);
        m_watched = navigator;
        connect(navigator, &Navigator::routesChanged, this, &AppBar::refreshBack);
    }
    refreshBack();
    QWidget::showEvent(event);
}

void AppBar::refreshBack() {
    // A negative value means no forced state; setBackVisible() stores 0 or 1, which outranks the
    // navigator from then on.
    if (m_forcedBack >= 0) {
        m_back->setVisible(m_forcedBack == 1);
        return;
    }
    Navigator *navigator = Navigator::of(this);
    // Index 0 is the first route, with nothing to go back to.
    m_back->setVisible(navigator && navigator->routeIndexOf(this) > 0);
}
