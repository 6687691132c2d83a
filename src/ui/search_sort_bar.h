#pragma once

#include "ui/metrics.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class IconButton;
class IconView;
class QFrame;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class DividerLine;

// The search field above a long list, with a clear button, an optional sort
// menu and an optional scan button. It keeps nothing of its own: every edit
// goes out through changed(), and the host stores the text, resets its paging
// and rebuilds. The host decides when to show it.
class SearchSortBar : public QWidget {
    Q_OBJECT
public:
    explicit SearchSortBar(const QString &hint, QWidget *parent = nullptr);

    QLineEdit *edit() const { return m_edit; }
    QString text() const;
    void setHint(const QString &hint);

    // The sort orders offered, in menu order (the first is the default), and
    // the current one. With fewer than two there is no sort button.
    template <typename T>
    void setSort(const QList<T> &options, const std::optional<T> &current, std::function<QString(const T &)> label,
                 std::function<void(const T &)> onSelected, const QString &tooltip = {}) {
        QStringList labels;
        int index = -1;
        for (int i = 0; i < options.size(); ++i) {
            labels << (label ? label(options[i]) : QString());
            if (current && options[i] == *current)
                index = i;
        }
        setSortLabels(
            labels, index,
            [options, onSelected](int picked) {
                if (onSelected && picked >= 0 && picked < options.size())
                    onSelected(options[picked]);
            },
            tooltip);
    }
    // The same with plain indices.
    void setSortLabels(const QStringList &labels, int current, std::function<void(int)> onSelected,
                       const QString &tooltip = {});
    int currentSortIndex() const { return m_sortIndex; }
    // A non-default order is drawn in the palette's colour, the default in grey.
    bool isSortHighlighted() const { return m_sortIndex > 0; }
    // The menu as it would open now (built on demand).
    QMenu *sortMenu();

    // The border colour while the field has focus, for a search that belongs
    // to one side of the book: "income" or "expense"; empty draws no accent.
    void setAccent(const QString &side);
    QString accent() const;

    // A scan button placed in the field before the clear button; owned.
    void setScan(QWidget *scan);

    // Tighter on short windows; checked on every resize of the window.
    bool isCompact() const { return m_compact; }
    // Left and right of the field: a list's side under the bar, none where
    // the bar stands among rows that keep their own sides.
    void setSideMargin(int margin);

signals:
    // Every edit with the field's untrimmed text, and "" once when cleared.
    void changed(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refreshControls();
    void refreshSortIcon();
    void applyCompact(bool compact);

    QHBoxLayout *m_outer;
    QFrame *m_box;
    QHBoxLayout *m_boxLayout;
    IconView *m_magnifier;
    QLineEdit *m_edit;
    QWidget *m_scan = nullptr;
    IconButton *m_clear;
    DividerLine *m_divider;
    IconButton *m_sort;
    QMenu *m_menu = nullptr;
    QStringList m_sortLabels;
    int m_sortIndex = -1;
    std::function<void(int)> m_onSort;
    bool m_compact = false;
    int m_side = Metrics::kListSide;
    QWidget *m_watchedWindow = nullptr;
};
