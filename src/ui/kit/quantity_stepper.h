#pragma once

#include <QWidget>

#include <climits>

class IconButton;
class TextLabel;

// A whole number between a minus and a plus button that the keyboard reaches
// as one stop: Up or "+" adds one, Down or "-" takes one away. The buttons
// answer the pointer only, so Tab never lands on them one by one.
class QuantityStepper : public QWidget {
    Q_OBJECT
public:
    explicit QuantityStepper(int value, QWidget *parent = nullptr);

    int value() const { return m_value; }
    // Kept within the range; tells no one.
    void setValue(int value);
    void setRange(int least, int most = INT_MAX);
    // Names its parts, for tests.
    void setNames(const QString &minus, const QString &count, const QString &plus);
    IconButton *minus() const { return m_minus; }
    IconButton *plus() const { return m_plus; }

signals:
    // A step the user took.
    void valueChanged(int value);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void step(int by);
    void render();

    IconButton *m_minus;
    TextLabel *m_count;
    IconButton *m_plus;
    int m_value;
    int m_least = 0;
    int m_most = INT_MAX;
};
