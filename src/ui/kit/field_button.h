#pragma once

#include <QPushButton>

// A box styled as a field that opens a chooser (a category, a day, a time
// zone): an optional icon, the value or a grey placeholder when there is
// none, and a chevron. The whole box takes the tap.
class FieldButton : public QPushButton {
    Q_OBJECT
public:
    explicit FieldButton(QWidget *parent = nullptr);

    void setValue(const QString &value, const QString &placeholder = {});
    QString value() const { return m_value; }
    QString placeholder() const { return m_placeholder; }
    void setIconName(const QString &name);
    // "expand_more" (a list opens) by default; "chevron_right" for a screen.
    void setChevron(const QString &name);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    QString m_value;
    QString m_placeholder;
    QString m_iconName;
    QString m_chevron = QStringLiteral("expand_more");
};
