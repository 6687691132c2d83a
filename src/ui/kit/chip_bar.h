#pragma once

#include <QList>
#include <QWidget>

class Button;

// A row of pill chips of which one is chosen, going on to more lines when the
// width is short. Chips are named
// "<objectName>_<index>" unless named otherwise.
class ChipBar : public QWidget {
    Q_OBJECT
public:
    explicit ChipBar(const QStringList &labels = {}, QWidget *parent = nullptr);

    void setLabels(const QStringList &labels);
    void setChipNames(const QStringList &names);
    Button *chip(int index) const { return m_chips.value(index); }
    int currentIndex() const { return m_current; }
    // -1 chooses none. Does not emit currentChanged.
    void setCurrentIndex(int index);

signals:
    void currentChanged(int index);

private:
    QList<Button *> m_chips;
    QStringList m_names;
    int m_current = 0;
};
