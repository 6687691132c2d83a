#pragma once

#include <QWidget>

class TextLabel;

// A day on the timeline: the upper-cased label and the day's net on the page.
class DayHeaderRow : public QWidget {
    Q_OBJECT
public:
    DayHeaderRow(const QString &label, Cents net, bool upperLine, QWidget *parent = nullptr);
    QString label() const;
    QString netText() const;
    // "+S/10.00" for 0 or more, "−S/10.00" (minus sign) below.
    static QString netFor(Cents net);

private:
    TextLabel *m_label;
    TextLabel *m_net;
};
