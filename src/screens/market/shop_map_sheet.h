#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>

class ApiService;

// Where a shop is: its name and area, the backend's map picture of the point
// when both coordinates are known, and the links that hand the place to the
// web maps service (to see it, or the way there).
class ShopMapSheet : public QWidget {
    Q_OBJECT
public:
    ShopMapSheet(const QString &name, const std::optional<QString> &area, std::optional<double> lat,
                 std::optional<double> lng, QWidget *parent = nullptr);

    static void show(QWidget *from, const QString &name, const std::optional<QString> &area, std::optional<double> lat,
                     std::optional<double> lng);

    // "<lat>,<lng>" when both are given, else "<name>, <area>" (area empty when none).
    static QString destination(const QString &name, const std::optional<QString> &area, std::optional<double> lat,
                               std::optional<double> lng);
    static QUrl mapUrl(const QString &name, const std::optional<QString> &area, std::optional<double> lat,
                       std::optional<double> lng);
    static QUrl directionsUrl(const QString &name, const std::optional<QString> &area, std::optional<double> lat,
                              std::optional<double> lng);
    // The backend path of the map picture.
    static QString picturePath(double lat, double lng);

    void openMap();
    void openDirections();

private:
    void setupHeading();
    void setupPicture();
    void setupLinks();
    void open(const QUrl &url);

    QString m_name;
    std::optional<QString> m_area;
    std::optional<double> m_lat;
    std::optional<double> m_lng;
};
