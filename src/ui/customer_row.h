#pragma once

#include "models/sales.h"

#include <QAbstractButton>

class ElidedText;

// One customer in a list: a person icon on a tinted square, the name on one
// line, an optional second line and a trailing icon. The customers screen
// draws it as a card; the picker draws it flat between dividers.
class CustomerRow : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { Card, Flat };
    CustomerRow(const Customer &customer, const QString &detail, const QString &trailingIcon, Look look,
                QWidget *parent = nullptr);
    const Customer &customer() const { return m_customer; }
    QString detail() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    Customer m_customer;
    Look m_look;
    ElidedText *m_detail;
};
