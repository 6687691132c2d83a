#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class FieldButton;
class TextLabel;

// A small labelled field of the event form that opens a chooser: the label
// above, the value (or a grey "—") in a box, an error line below.
class EventPickField : public QWidget {
    Q_OBJECT
public:
    EventPickField(const QString &label, const QString &iconName, QWidget *parent = nullptr);

    FieldButton *box() const { return m_box; }
    QString label() const;
    void setLabel(const QString &label);
    void setValue(const QString &value);
    void setError(const QString &error);
    QString error() const;
    // The error line keeps the room of the tallest of these texts, shown or
    // not: an error that comes with a check then moves nothing below.
    void keepRoomFor(const QStringList &errors);

signals:
    void clicked();

private:
    TextLabel *m_label;
    FieldButton *m_box;
    TextLabel *m_error;
};
