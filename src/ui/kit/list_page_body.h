#pragma once

#include <QWidget>

#include <optional>

class EmptyState;
class ErrorState;
class QScrollArea;
class QVBoxLayout;
class Spinner;

// The body of a list page under its bars: a spinner while the list loads,
// the error with Retry, the empty state centred as one block, or the
// scrolling list the page fills. One of them shows at a time.
//
//   m_body = new ListPageBody(QStringLiteral("products"), QStringLiteral("inventory_2"), this);
//   m_body->setBottomRoom(Metrics::kFabRoom);
//   connect(m_body, &ListPageBody::retry, this, [this] { load(); });
//   // in render(): m_body->showState(m_loading, m_error, m_items.isEmpty());
//   // then the rows go into contentLayout() (a CardGrid, for cards).
class ListPageBody : public QWidget {
    Q_OBJECT
public:
    enum class State { Loading, Error, Empty, Content };

    // name prefixes the parts' object names: nameSpinner, nameError,
    // nameRetry, nameEmpty, nameScroll and nameList (the content widget).
    ListPageBody(const QString &name, const QString &emptyIcon, QWidget *parent = nullptr);

    void showLoading();
    // The error's sentence, shown as plain text (it may come from the server).
    void showError(const QString &message);
    // The empty state as the caller has set its icon and texts.
    void showEmpty();
    void showContent();
    // The state a page's render() works out, first match wins: the spinner
    // while loading, the error when there is one, the empty state when
    // nothing is to be listed, else the list.
    void showState(bool loading, const std::optional<QString> &error, bool empty);
    State state() const { return m_state; }

    // A control under the empty state's words (a button that fills the
    // list), centred in the same block; the body takes it.
    void setEmptyAction(QWidget *action);

    // The empty state shown in the list, at that place among its rows, and
    // the list with it: for a list whose own rows (its figures, its search)
    // stay on view when nothing is listed.
    void showEmptyInList(int index);

    // Room left under the list and under the empty block, so floating
    // buttons never cover the last card or the state's words.
    void setBottomRoom(int room);

    Spinner *spinner() const { return m_spinner; }
    ErrorState *errorState() const { return m_error; }
    EmptyState *emptyState() const { return m_empty; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QWidget *content() const;
    // Side margins of a list page, the rows a card gap apart, top-aligned.
    QVBoxLayout *contentLayout() const { return m_rows; }

signals:
    void retry();

private:
    void setState(State state);

    State m_state = State::Loading;
    QWidget *m_loadingBox;
    Spinner *m_spinner;
    QWidget *m_errorBox;
    ErrorState *m_error;
    QWidget *m_emptyBox;
    QVBoxLayout *m_emptyColumn;
    EmptyState *m_empty;
    QScrollArea *m_scroll;
    QVBoxLayout *m_rows;
    bool m_emptyInList = false;
};
