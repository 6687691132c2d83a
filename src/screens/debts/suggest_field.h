#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class FloatUnder;
class QAbstractButton;
class QScrollArea;
class QVBoxLayout;
class TextField;

// A text field with a list of earlier texts floating under it while it has
// the focus: those that contain what is typed (ignoring case) without being
// it, up to eight, in the order given. A click, or Enter while the list
// shows, puts the highlighted text in the field; Up and Down move the
// highlight and Escape puts the list away. The list floats over the field's
// parent, so the form under it does not move.
class SuggestField : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxShown = 8;

    SuggestField(const QString &label, QWidget *parent = nullptr);
    ~SuggestField() override;

    TextField *field() const { return m_field; }
    QString text() const;
    // Sets the text as the form's own value: neither typed() nor a list.
    void setText(const QString &text);
    void setSuggestions(const QStringList &suggestions);
    // Names the line edit and the list ("<name>Suggestions").
    void setName(const QString &name);

    // What the list offers for that text.
    static QStringList matching(const QStringList &suggestions, const QString &text);
    QStringList shown() const { return m_shown; }
    bool isListOpen() const;
    // By value: picking clears the list a walked-to text lives in.
    void pick(QString text);

signals:
    // Each change the user makes by typing.
    void typed(const QString &text);
    void picked(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void highlight(int index);
    void place();

    TextField *m_field;
    QPointer<QWidget> m_popup; // floats over the parent, which owns it then
    FloatUnder *m_float = nullptr;
    QScrollArea *m_scroll;
    QWidget *m_list;
    QVBoxLayout *m_rows;
    QList<QAbstractButton *> m_buttons;
    QStringList m_all;
    QStringList m_shown;
    int m_highlight = 0;
};
