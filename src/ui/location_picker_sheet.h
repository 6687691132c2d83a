#pragma once

#include "ui/place_lookups.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class IconButton;
class QFrame;
class QLineEdit;
class QScrollArea;
class QTimer;
class QVBoxLayout;

// A bottom sheet listing the places already used in the book's quotes, with
// a search (300 ms after the last change; a repeated query is not sent
// again); tapping one closes the sheet with its text.
class LocationPickerSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDebounceMs = 300;

    // done gets the chosen text, or nothing when the sheet is dismissed; it
    // never runs once context is gone.
    static void pick(QWidget *from, LocationsFetch fetch, QObject *context,
                     std::function<void(std::optional<QString>)> done);

    explicit LocationPickerSheet(LocationsFetch fetch, QWidget *parent = nullptr);

    QLineEdit *searchEdit() const { return m_edit; }
    bool isLoading() const { return m_loading; }
    const QStringList &locations() const { return m_locations; }
    QSize sizeHint() const override;

signals:
    void picked(const QString &location);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onSearchChanged();
    void search(const QString &query);
    void renderList();
    void retranslate();

    LocationsFetch m_fetch;
    QFrame *m_box;
    QLineEdit *m_edit;
    IconButton *m_clear;
    QScrollArea *m_scroll;
    QWidget *m_listBody;
    QVBoxLayout *m_listLayout;
    QTimer *m_debounce;

    // A single space at first, so the first search (of the empty text) always runs.
    QString m_lastQuery = QStringLiteral(" ");
    QStringList m_locations;
    bool m_loading = true;
};
