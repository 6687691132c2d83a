#include "ui/kit/list_page_body.h"

#include "ui/kit/button.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/error_state.h"
#include "ui/kit/spinner.h"
#include "ui/metrics.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kListPageBodySpinner = 32;

// A column that keeps its one block in the middle: given the whole body, a
// state would spread its lines apart.
QVBoxLayout *listPageBodyCentred(QWidget *box, QWidget *block) {
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(Metrics::kSpace24, 0, Metrics::kSpace24, 0);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(block);
    // This stretch must stay the column's last item: setEmptyAction() finds its place by counting
    // back from it.
    column->addStretch(1);
    return column;
}

} // namespace

ListPageBody::ListPageBody(const QString &name, const QString &emptyIcon, QWidget *parent) : QWidget(parent) {
    setObjectName(name + QStringLiteral("Body"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_loadingBox = new QWidget(this);
    auto *spin = new QVBoxLayout(m_loadingBox);
    m_spinner = new Spinner(kListPageBodySpinner, ColorRole::Primary, m_loadingBox);
    m_spinner->setObjectName(name + QStringLiteral("Spinner"));
    spin->addWidget(m_spinner, 0, Qt::AlignCenter);
    // All four parts have stretch 1, but a box layout gives hidden widgets no room, so the visible
    // one takes the whole height.
    outer->addWidget(m_loadingBox, 1);

    m_errorBox = new QWidget(this);
    m_error = new ErrorState(m_errorBox);
    m_error->setObjectName(name + QStringLiteral("Error"));
    m_error->retryButton()->setObjectName(name + QStringLiteral("Retry"));
    listPageBodyCentred(m_errorBox, m_error);
    connect(m_error, &ErrorState::retry, this, &ListPageBody::retry);
    outer->addWidget(m_errorBox, 1);

    m_emptyBox = new QWidget(this);
    m_empty = new EmptyState(emptyIcon, m_emptyBox);
    m_empty->setObjectName(name + QStringLiteral("Empty"));
    m_emptyColumn = listPageBodyCentred(m_emptyBox, m_empty);
    outer->addWidget(m_emptyBox, 1);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(name + QStringLiteral("Scroll"));
    // The content follows the viewport's width; with the sideways bar off, anything wider would be
    // cut with no way to reach it.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent because setWidget() below takes ownership of it.
    auto *content = new QWidget;
    content->setObjectName(name + QStringLiteral("List"));
    m_rows = new QVBoxLayout(content);
    m_rows->setContentsMargins(Metrics::kListSide, 0, Metrics::kListSide, 0);
    m_rows->setSpacing(Metrics::kGridGap);
    m_rows->setAlignment(Qt::AlignTop);
    m_scroll->setWidget(content);
    outer->addWidget(m_scroll, 1);

    // Comes last, since setState() touches all four parts.
    setState(State::Loading);
}

QWidget *ListPageBody::content() const { return m_scroll->widget(); }

void ListPageBody::setEmptyAction(QWidget *action) {
    action->setParent(m_emptyBox);
    // Between the state and the stretch under it.
    m_emptyColumn->insertSpacing(m_emptyColumn->count() - 1, Metrics::kSpace8);
    // The count is read anew because the spacing has just moved the stretch: a column of stretch,
    // block, stretch (3 items) takes the spacing at 2, then holds 4 and takes the action at 3,
    // leaving the stretch last.
    m_emptyColumn->insertWidget(m_emptyColumn->count() - 1, action, 0, Qt::AlignHCenter);
}

// The empty state moves for good from its centred box into the list's rows, which become its
// parent. The state is then applied again, so a body already in Empty switches from the box to the
// list at once.
void ListPageBody::showEmptyInList(int index) {
    m_emptyInList = true;
    m_emptyColumn->removeWidget(m_empty);
    m_rows->insertWidget(index, m_empty);
    setState(m_state);
}

void ListPageBody::setBottomRoom(int room) {
    // Only the bottom margin is replaced, so the sides stay and repeated calls don't add up.
    QMargins list = m_rows->contentsMargins();
    list.setBottom(room);
    m_rows->setContentsMargins(list);
    QMargins empty = m_emptyColumn->contentsMargins();
    empty.setBottom(room);
    m_emptyColumn->setContentsMargins(empty);
}

void ListPageBody::showLoading() { setState(State::Loading); }

void ListPageBody::showError(const QString &message) {
    m_error->setMessage(message);
    setState(State::Error);
}

void ListPageBody::showEmpty() { setState(State::Empty); }

void ListPageBody::showContent() { setState(State::Content); }

// Loading outranks an error still held from the last load, so a retry shows the spinner. The
// optional itself is tested, not its text: an error with an empty sentence still counts as one.
void ListPageBody::showState(bool loading, const std::optional<QString> &error, bool empty) {
    if (loading)
        showLoading();
    else if (error)
        showError(*error);
    else if (empty)
        showEmpty();
    else
        showContent();
}

void ListPageBody::setState(State state) {
    // Keeps the state asked for, so state() answers Empty even when the list is what stands on
    // view for it.
    m_state = state;
    // The one leaving hides before the one coming shows, so the body never
    // holds two states' heights at once.
    const State listed = m_emptyInList && state == State::Empty ? State::Content : state;
    const QList<std::pair<QWidget *, State>> parts{{m_loadingBox, State::Loading},
                                                   {m_errorBox, State::Error},
                                                   {m_emptyBox, State::Empty},
                                                   {m_scroll, State::Content}};
    for (const auto &[widget, shownIn] : parts)
        if (shownIn != listed)
            widget->setVisible(false);
    // Among the rows the empty state needs its own switch, as the list shows for both Empty and
    // Content. Going from Loading to Empty, the spinner's box hides, the empty state is turned on,
    // then the scroll area shows.
    if (m_emptyInList)
        m_empty->setVisible(state == State::Empty);
    for (const auto &[widget, shownIn] : parts)
        if (shownIn == listed)
            widget->setVisible(true);
}
