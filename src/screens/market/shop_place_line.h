#pragma once

#include <QAbstractButton>
#include <QString>

#include <optional>

class ElidedText;
class IconView;
class TwoLineText;

// Where a shop is, under its name: "<area> · <d> km away", or the distance
// alone. It can be clicked (and then shows a place icon in the primary
// colour) only when there is something to show on a map: both coordinates,
// or an area.
class ShopPlaceLine : public QAbstractButton {
    Q_OBJECT
public:
    enum class Lines { One, Two };

    ShopPlaceLine(Lines lines, QWidget *parent = nullptr);

    // The text for an area (trimmed here) and a distance in kilometres.
    static QString placeText(const std::optional<QString> &area, double km);
    // Whether a shop with these values has a place to show.
    static bool hasPlace(const std::optional<QString> &area, std::optional<double> lat, std::optional<double> lng);

    void setPlace(const std::optional<QString> &area, double km, bool mappable);
    QString shownText() const { return m_text; }
    bool isMappable() const { return m_mappable; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Lines m_lines;
    QString m_text;
    bool m_mappable = false;
    IconView *m_icon;
    ElidedText *m_one = nullptr;
    TwoLineText *m_two = nullptr;
    IconView *m_chevron = nullptr;
};
