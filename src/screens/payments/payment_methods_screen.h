#pragma once

#include "api/result.h"
#include "models/products.h"

#include <QList>
#include <QString>

#include "ui/kit/page.h"

#include <optional>

class ApiService;
class Button;
class EmptyState;
class ErrorState;
class QVBoxLayout;
class TextLabel;

// The active book's ways to get paid: wallet QR codes and bank accounts, as
// tiles that open the editing sheet, with two floating buttons to add either
// kind. Opened from the book settings; closes with no value.
class PaymentMethodsScreen : public Page {
    Q_OBJECT
public:
    explicit PaymentMethodsScreen(ApiService &api, QWidget *parent = nullptr);

    // None before the first answer.
    const std::optional<QList<PaymentMethod>> &methods() const { return m_methods; }
    std::optional<QString> error() const { return m_error; }

    // Keeps the list on view until the answer.
    void load();
    // The sheet for a new method of that kind, or for method.
    void edit(const QString &kind, const std::optional<PaymentMethod> &method = std::nullopt);

signals:
    // A load's answer was applied (success or failure).
    void loaded();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupStates();
    void setupList();
    void setupActions();
    void retranslate();
    void render();
    void renderList();
    void placeActions();
    QWidget *tile(const PaymentMethod &method, QWidget *parent);

    ApiService &m_api;
    std::optional<QList<PaymentMethod>> m_methods;
    std::optional<QString> m_error;
    CallHandle m_load;

    QWidget *m_spinnerBox = nullptr;
    ErrorState *m_errorView = nullptr;
    QWidget *m_emptyBox = nullptr;
    EmptyState *m_empty = nullptr;
    QWidget *m_listBox = nullptr;
    TextLabel *m_note = nullptr;
    QVBoxLayout *m_tiles = nullptr;
    Button *m_addQr = nullptr;
    Button *m_addAccount = nullptr;
};
