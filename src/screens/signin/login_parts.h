#pragma once

// Building blocks of the sign-in screen, used by it alone.

#include <QAbstractButton>
#include <QFrame>
#include <QList>
#include <QWidget>

#include <functional>

class IconButton;
class TextLabel;

namespace login_detail {

// The white pill with a globe and the "ES" and "EN" chips.
class LanguageSwitch : public QWidget {
public:
    explicit LanguageSwitch(QWidget *parent = nullptr);
    void setCurrent(const QString &code);
    std::function<void(const QString &code)> onChoose;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QList<QAbstractButton *> m_chips;
};

// The app's name beside its emblem, painted to a given width.
class BrandLogo : public QWidget {
public:
    explicit BrandLogo(QWidget *parent = nullptr);
    void setLogoWidth(int width);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_width = 200;
};

// Three bars and a word for how strong the typed password is; only informs.
class StrengthMeter : public QWidget {
public:
    explicit StrengthMeter(QWidget *parent = nullptr);
    void setPassword(const QString &password);
    int score() const { return m_score; }
    // "Weak", "Fair" or "Strong" in the current language; empty for no password.
    QString levelText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_length = 0;
    int m_score = 0;
};

// Children laid out left to right, wrapping onto centred rows.
class WrapRow : public QWidget {
public:
    WrapRow(int spacing, int rowSpacing, QWidget *parent = nullptr);
    void addWidget(QWidget *widget);
    void relayout();
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *) override { relayout(); }
    bool event(QEvent *event) override;

private:
    int place(int width, bool apply);

    QList<QWidget *> m_items;
    int m_spacing;
    int m_rowSpacing;
};

} // namespace login_detail
