/*
 * Builds the one-row search field and keeps its look in step with the text, the sort labels and
 * the size of the window. Typing and the clear button both end in changed(), while text set by the
 * host only refreshes the controls. refreshControls() decides which buttons show and
 * applyCompact() sets the sizes. The event filter serves two objects: the field, for its focus
 * border, and the window, for its resizes, the latter watched from the first show on.
 */
#include "ui/search_sort_bar.h"

#include "ui/focus_order.h"
#include "ui/icon.h"
#include "ui/is_short_screen.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/menu_placement.h"
#include "ui/metrics.h"
#include "ui/restyle.h"
#include "ui/theme.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>

SearchSortBar::SearchSortBar(const QString &hint, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("searchSortBar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_outer = new QHBoxLayout(this);
    m_box = new QFrame(this);
    m_box->setProperty("searchBox", true);
    m_box->setCursor(Qt::IBeamCursor);
    m_boxLayout = new QHBoxLayout(m_box);
    m_boxLayout->setSpacing(Metrics::kSpace6);

    m_magnifier = new IconView(QStringLiteral("search"), 20, ColorRole::Hint, m_box);
    m_boxLayout->addWidget(m_magnifier);
    m_edit = new QLineEdit(m_box);
    m_edit->setObjectName(QStringLiteral("searchField"));
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(hint);
    FocusOrder::markSearch(m_edit);
    m_edit->installEventFilter(this);
    m_boxLayout->addWidget(m_edit, 1);

    m_clear = new IconButton(QStringLiteral("close"), {}, m_box);
    m_clear->setObjectName(QStringLiteral("searchClear"));
    m_clear->setDiameter(30);
    m_clear->setRole(ColorRole::Hint);
    m_boxLayout->addWidget(m_clear);
    m_divider = new DividerLine(Qt::Vertical, 18, m_box);
    m_boxLayout->addWidget(m_divider);
    m_sort = new IconButton(QStringLiteral("swap_vert"), {}, m_box);
    m_sort->setObjectName(QStringLiteral("sortButton"));
    m_sort->setDiameter(34);
    m_boxLayout->addWidget(m_sort);
    m_outer->addWidget(m_box);

    // textEdited fires for the user's typing but not for setText(), so a host that writes the text
    // back from its changed() handler starts no loop.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &text) {
        refreshControls();
        emit changed(text);
    });
    // The host may also set the text itself; the clear button follows it.
    connect(m_edit, &QLineEdit::textChanged, this, [this] { refreshControls(); });
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        // clear() would emit textChanged. With the signals blocked, the refresh is made by hand
        // below, and the host hears a single changed("").
        m_edit->blockSignals(true);
        m_edit->clear();
        m_edit->blockSignals(false);
        refreshControls();
        emit changed(QString());
    });
    connect(m_sort, &QAbstractButton::clicked, this, [this] {
        QMenu *menu = sortMenu();
        const QList<QAction *> actions = menu->actions();
        // The index is -1 when the host's current order is none of those offered; the menu then
        // opens with no current entry.
        QAction *current = m_sortIndex >= 0 && m_sortIndex < actions.size() ? actions[m_sortIndex] : nullptr;
        popupInWindow(menu, m_sort, m_sort->mapToGlobal(QPoint(m_sort->width(), m_sort->height())), current);
    });
    connect(&Theme::instance(), &Theme::changed, this, [this] { refreshSortIcon(); });

    applyCompact(false);
    refreshControls();
}

QString SearchSortBar::text() const { return m_edit->text(); }

void SearchSortBar::setHint(const QString &hint) { m_edit->setPlaceholderText(hint); }

void SearchSortBar::setSortLabels(const QStringList &labels, int current, std::function<void(int)> onSelected,
                                  const QString &tooltip) {
    m_sortLabels = labels;
    m_sortIndex = current;
    m_onSort = std::move(onSelected);
    m_sort->setToolTip(tooltip);
    refreshControls();
}

// The menu is kept but its entries are made anew at each call, so the ticks follow m_sortIndex.
// clear() deletes the old actions: do not hold on to one across calls.
QMenu *SearchSortBar::sortMenu() {
    if (!m_menu) {
        m_menu = new QMenu(this);
        m_menu->setObjectName(QStringLiteral("sortMenu"));
    }
    m_menu->clear();
    for (int i = 0; i < m_sortLabels.size(); ++i) {
        QAction *action = m_menu->addAction(m_sortLabels[i]);
        action->setCheckable(true);
        action->setChecked(i == m_sortIndex);
        // A pick only tells the host. m_sortIndex, the tick and the button's colour change when
        // the host calls setSortLabels() again.
        connect(action, &QAction::triggered, this, [this, i] {
            if (m_onSort)
                m_onSort(i);
        });
    }
    return m_menu;
}

void SearchSortBar::setScan(QWidget *scan) {
    // Deleting the old widget also takes it out of the layout; null removes it and puts nothing in
    // its place.
    delete m_scan;
    m_scan = scan;
    if (scan) {
        scan->setParent(m_box);
        m_boxLayout->insertWidget(m_boxLayout->indexOf(m_clear), scan);
    }
}

void SearchSortBar::refreshControls() {
    m_clear->setVisible(!m_edit->text().isEmpty());
    const bool sortable = m_sortLabels.size() >= 2;
    m_divider->setVisible(sortable);
    m_sort->setVisible(sortable);
    refreshSortIcon();
}

void SearchSortBar::refreshSortIcon() {
    // A non-default order stands out in the palette's colour.
    m_sort->setRole(m_sortIndex <= 0 ? ColorRole::Hint : ColorRole::Primary);
}

// The full height goes from 8 + 44 + 6 = 58 pixels to 6 + 38 + 4 = 48 when compact. The side
// margins are the same in both.
void SearchSortBar::applyCompact(bool compact) {
    m_compact = compact;
    m_outer->setContentsMargins(m_side, compact ? 6 : 8, m_side, compact ? 4 : 6);
    m_box->setFixedHeight(compact ? 38 : 44);
    m_boxLayout->setContentsMargins(Metrics::kSpace12, 0, Metrics::kSpace6, 0);
    QFont font = themeFont(TextStyle::Body);
    font.setPixelSize(compact ? 13 : 14);
    m_edit->setFont(font);
}

void SearchSortBar::setSideMargin(int margin) {
    m_side = margin;
    applyCompact(m_compact);
}

void SearchSortBar::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The bar may be built before it has its final parent, so the window is looked up at each show
    // and the filter moved when it is another one.
    QWidget *top = window();
    if (top != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = top;
        top->installEventFilter(this);
    }
    applyCompact(isShortScreen(this));
}

void SearchSortBar::setAccent(const QString &side) {
    m_box->setProperty("accent", side);
    restyle(m_box);
}

QString SearchSortBar::accent() const { return m_box->property("accent").toString(); }

bool SearchSortBar::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        m_box->setProperty("focused", event->type() == QEvent::FocusIn);
        restyle(m_box);
    }
    if (watched == m_watchedWindow && event->type() == QEvent::Resize) {
        const bool compact = isShortScreen(this);
        // A window being dragged sends many resizes; the sizes and font are set again only when
        // the answer flips.
        if (compact != m_compact)
            applyCompact(compact);
    }
    return QWidget::eventFilter(watched, event);
}
