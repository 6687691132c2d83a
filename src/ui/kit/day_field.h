#pragma once

#include "ui/kit/field_button.h"

#include <QDate>

class IconButton;

// A field that shows a day and opens the calendar when clicked: the day
// written short or long, or a grey placeholder while none is set. A
// clearable field (a day that may stay empty) shows a small clear button at
// its end while a day is set, and the drop-down arrow while none is.
//
//   m_birth = new DayField(DayField::Format::Long, form);
//   m_birth->setClearable(true);
//   m_birth->clearButton()->setObjectName(QStringLiteral("customerBirthDateClear"));
//   connect(m_birth, &QPushButton::clicked, this, &CustomerEditor::pickBirthDate);
//   connect(m_birth, &DayField::cleared, this, [this] { m_birthDate.reset(); render(); });
//   // in render(): m_birth->setDay(m_birthDate.value_or(QDate()), tr2("Elegir fecha", "Pick a date"));
class DayField : public FieldButton {
    Q_OBJECT
public:
    enum class Format { Short, Long }; // "14 dic 2026" or "lunes, 14 de diciembre de 2026"

    explicit DayField(Format format = Format::Short, QWidget *parent = nullptr);

    void setClearable(bool clearable);
    // Null unless the field is clearable.
    IconButton *clearButton() const { return m_clear; }
    // An invalid day shows the placeholder. Called again from a language
    // change, so the day is written in the new language.
    void setDay(const QDate &day, const QString &placeholder = {});
    QDate day() const { return m_day; }

signals:
    // The clear button was clicked; the owner forgets its day and draws again.
    void cleared();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeClear();

    Format m_format;
    QDate m_day;
    IconButton *m_clear = nullptr;
};
