#pragma once

#include <QPushButton>

class QTimer;

// The app's buttons. Primary, gradient and danger are filled, full width and
// 54 high; outline is the quiet full-width one; text and link sit inline;
// chip is a checkable pill; tonal is a text button on a light tint; row is a
// flat, left-aligned list row that holds its own content and tints under the
// mouse.
class Button : public QPushButton {
    Q_OBJECT
public:
    enum class Kind { Primary, Gradient, Danger, Outline, Text, Chip, Link, Tonal, Row };
    // The colour of a primary button when the brand's would say the wrong
    // thing: the entry side's green or red (saving an income or an expense),
    // green for a move that brings something back, amber for one that gives
    // up on it.
    enum class Tone { Brand, Income, Expense, Warning };

    explicit Button(const QString &text = {}, Kind kind = Kind::Primary, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    // A Material icon before the caption, or after it with trailing = true.
    void setIconName(const QString &name, bool trailing = false);
    void setCompact(bool compact);
    // A text button in the danger colour (discard, remove).
    void setDestructive(bool destructive);
    void setTone(Tone tone);
    // While busy the caption gives way to a spinner and clicks are ignored,
    // which guards an action against a second tap.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    void setCaption(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refreshIcon();
    void repolish();
    QColor foreground() const;

    Kind m_kind;
    QString m_iconName;
    QString m_caption;
    bool m_busy = false;
    QTimer *m_busyTimer = nullptr;
};
