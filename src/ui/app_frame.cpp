/*
 * Stacks an optional banner above the navigator in one column without margins; the navigator takes
 * the height the banner leaves.
 */
#include "ui/app_frame.h"

#include "ui/navigator.h"
#include "ui/theme.h"

#include <QVBoxLayout>

AppFrame::AppFrame(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("appFrame"));
    setAutoFillBackground(true);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_navigator = new Navigator(this);
    m_layout->addWidget(m_navigator, 1);
    if (!Navigator::root())
        Navigator::setRoot(m_navigator);
    // The frame's background follows the app palette's window colour.
    connect(&Theme::instance(), &Theme::changed, this, [this] { update(); });
}

void AppFrame::setBanner(QWidget *banner) {
    // Setting the current banner again must stop here: the steps below would schedule it for
    // deletion and then put it back.
    if (m_banner == banner)
        return;
    if (m_banner) {
        m_layout->removeWidget(m_banner);
        m_banner->deleteLater();
    }
    m_banner = banner;
    // Null just removes the banner.
    if (m_banner)
        m_layout->insertWidget(0, m_banner);
}
