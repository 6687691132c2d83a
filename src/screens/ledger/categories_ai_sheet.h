#pragma once

#include "api/result.h"
#include "models/ledger.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ApiService;
class Button;
class QScrollArea;
class QVBoxLayout;
class Spinner;
class TextLabel;

// The assistant's proposals of categories for a kind of business, each with a
// tick box (all ticked at first). Nothing is created until the admin taps the
// create button; then the ticked ones are created one after another, and the
// sheet closes with how many the server accepted.
class CategoriesAiSheet : public QWidget {
    Q_OBJECT
public:
    CategoriesAiSheet(ApiService &api, const QString &businessType, QWidget *parent = nullptr);

    // done gets the number of categories created, or none when the sheet was
    // dismissed (also while it was still creating).
    static void show(ApiService &api, QWidget *from, const QString &businessType, QObject *context,
                     std::function<void(std::optional<int>)> done);

    std::optional<QList<CategoryDraft>> proposals() const { return m_proposals; }
    QSet<QString> picked() const { return m_picked; }
    bool isBusy() const { return m_busy; }
    std::optional<QString> error() const { return m_error; }

    void toggle(const QString &name);
    void create();

    // "Create 3 categories" / "Crear 3 categorías", without plural forms.
    static QString createCaption(int count);
    // "2 categories created." / "Se crearon 2 categorías."
    static QString createdMessage(int count);

private:
    void load();
    void render();
    void renderTicks();

    ApiService &m_api;
    QString m_businessType;
    std::optional<QList<CategoryDraft>> m_proposals;
    QSet<QString> m_picked;
    bool m_busy = false;
    std::optional<QString> m_error;
    CallHandle m_load;

    QScrollArea *m_scroll;
    QVBoxLayout *m_state;
    QWidget *m_stateBox = nullptr;
    Button *m_create;
};
