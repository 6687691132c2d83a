#pragma once

#include "ui/theme.h"

#include <QStringList>
#include <QWidget>

class QFrame;
class QHBoxLayout;
class QLayout;
class QLineEdit;
class IconButton;
class IconView;
class TextLabel;

// A labelled text field: the label above (in the palette's colour while
// focused), a filled rounded box with an optional leading icon and trailing
// control, and a helper or error line below.
class TextField : public QWidget {
    Q_OBJECT
public:
    explicit TextField(const QString &label = {}, QWidget *parent = nullptr);

    QLineEdit *edit() const { return m_edit; }
    // Names the line edit (what tests look for) and the field ("<name>Field").
    void setName(const QString &name);

    QString text() const;
    QString trimmedText() const { return text().trimmed(); }
    void setText(const QString &text);
    void setLabel(const QString &label);
    void setPlaceholder(const QString &hint);
    void setLeadingIcon(const QString &iconName);
    // Text written before the typed value, such as a currency symbol and a space.
    void setPrefix(const QString &prefix);
    // Takes ownership; shown at the end of the box.
    void setTrailing(QWidget *widget);
    // A hidden-text field with an eye button that shows it.
    void setPassword(bool password);
    void setCompact(bool compact);

    // A grey (or coloured) line under the box; hidden while an error shows.
    void setHelper(const QString &text, ColorRole role = ColorRole::Muted);
    // A red line under the box and a red border; an empty text clears it.
    void setError(const QString &text);
    QString error() const { return m_error; }
    // A red border with no line under the box: the field is part of what a
    // check refused, whose words stand elsewhere (a banner). setFailing(false)
    // takes the mark away; an error's own border is not touched.
    void setFailing(bool failing);
    // An error under the box or the failing mark.
    bool isFailing() const { return m_failing || !m_error.isEmpty(); }
    // The line under the box keeps the room of the tallest of these texts at
    // the field's width, shown or not: a status or an error that comes and
    // goes while the user types then moves nothing below the field. An empty
    // list gives the room back.
    void keepRoomFor(const QStringList &texts);

    // A column for a control that stands beside a labelled field in a row:
    // room as tall as the label over it, the control in the middle of the
    // box's height (Metrics::kControlHeight), and nothing taken below, so the
    // line under the box may come and go.
    static QLayout *besideBox(QWidget *control);

signals:
    void textChanged(const QString &text);
    void submitted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setFocused(bool focused);
    void refreshBox();
    void refreshBottom();

    TextLabel *m_label;
    QFrame *m_box;
    QHBoxLayout *m_boxLayout;
    IconView *m_leading = nullptr;
    TextLabel *m_prefix = nullptr;
    QLineEdit *m_edit;
    IconButton *m_reveal = nullptr;
    QWidget *m_trailing = nullptr;
    TextLabel *m_bottom;
    QString m_helper;
    ColorRole m_helperRole = ColorRole::Muted;
    QString m_error;
    bool m_failing = false;
    bool m_focused = false;
    bool m_compact = false;
};
