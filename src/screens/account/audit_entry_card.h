#pragma once

#include "models/team.h"

#include <QWidget>

// One entry of the audit log: its family's icon on a square of its colour,
// then the action code with its time, who acted, the book, a debt's one-line
// summary, the context as indented JSON and the IP address, each only when
// the entry has it.
class AuditEntryCard : public QWidget {
    Q_OBJECT
public:
    explicit AuditEntryCard(const AuditLogEntry &entry, QWidget *parent = nullptr);
};
