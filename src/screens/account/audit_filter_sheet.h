#pragma once

#include "screens/account/audit_log_model.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class FieldButton;
class QComboBox;
class TextField;

// The audit log's filters: an action from the server's codes, a search text
// and a day range. Apply closes it with the filters as set (a blank search
// sets none); "Clear filters" with none at all; dismissing it with nothing.
class AuditFilterSheet : public QWidget {
    Q_OBJECT
public:
    AuditFilterSheet(const AuditFilters &current, const QStringList &actions, QWidget *parent = nullptr);

    // Shows the sheet over from's navigator; done hears the new filters, or
    // nothing when it was dismissed, and never runs once context is gone.
    static void pick(QWidget *from, const AuditFilters &current, const QStringList &actions, QObject *context,
                     std::function<void(std::optional<AuditFilters>)> done);

    // The filters Apply would give now.
    AuditFilters chosen() const;
    // The days a day field offers: 1 January five years back to 1 January next year.
    static QDate firstDay();
    static QDate lastDay();

private:
    FieldButton *dayField(const QString &name, QWidget *parent);
    void pickDay(bool from);
    void renderDays();
    void close(const AuditFilters &filters);

    QComboBox *m_action;
    TextField *m_search;
    FieldButton *m_from = nullptr;
    FieldButton *m_to = nullptr;
    std::optional<QDate> m_fromDay;
    std::optional<QDate> m_toDay;
};
