#pragma once

#include "api/result.h"
#include "models/tickets.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class ApiService;
class Button;
class QFrame;
class TextField;
class TextLabel;

// Adds, edits or deletes one product of an event (a plate, or an extra of
// one) and makes the numbers a limited plate is still missing. Closes with
// the event as the backend has it after the change.
class TicketProductSheet : public QWidget {
    Q_OBJECT
public:
    TicketProductSheet(ApiService &api, const TicketEvent &event, const std::optional<TicketEventProduct> &product,
                       const std::optional<TicketEventProduct> &parent, QWidget *parent_ = nullptr);

    static void show(ApiService &api, QWidget *from, const TicketEvent &event,
                     const std::optional<TicketEventProduct> &product, const std::optional<TicketEventProduct> &parent,
                     QObject *context, std::function<void(const std::optional<TicketEvent> &)> done);

    // "Sin tope", "Agotado", "<n> por vender".
    static QString stockLabel(const TicketEventProduct &plate);
    // The limited plates whose numbers are not all made: extras never become tickets.
    static QList<qint64> unprinted(const TicketEvent &event);
    // Above 0 and below what is sold and handed out: the field cannot go there.
    static bool tooLow(const QString &quantityText, const TicketEventProduct &product);

    bool isBusy() const { return m_busy; }
    std::optional<QString> error() const { return m_error; }

    void save();
    void remove();

private:
    void setupFields();
    void setupStock();
    void setupButtons();
    void render();
    void printSheets(const TicketEvent &saved, std::function<void(std::optional<TicketEvent>)> done);
    void close(const TicketEvent &event);
    void fail(const CallError &error);

    ApiService &m_api;
    TicketEvent m_event;
    std::optional<TicketEventProduct> m_product;
    QString m_kind;
    std::optional<qint64> m_parentId;
    bool m_busy = false;
    std::optional<QString> m_error;
    std::vector<CallHandle> m_calls;

    TextLabel *m_errorLine = nullptr;
    TextField *m_name = nullptr;
    TextField *m_price = nullptr;
    TextField *m_cost = nullptr;
    TextLabel *m_margin = nullptr;
    TextField *m_quantity = nullptr;
    QFrame *m_stock = nullptr;
    TextLabel *m_stockFigures = nullptr;
    TextLabel *m_stockNote = nullptr;
    Button *m_save = nullptr;
    Button *m_delete = nullptr;
};
