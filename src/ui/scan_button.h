#pragma once

#include "ui/kit/icon_button.h"

#include <functional>

// The small barcode-scanner button of a search bar or a barcode field: it
// opens the scanner page and hands the digits it reads to onScanned; leaving
// the scanner without a code calls nothing.
class ScanButton : public IconButton {
    Q_OBJECT
public:
    explicit ScanButton(QWidget *parent = nullptr);

    void setOnScanned(std::function<void(const QString &digits)> onScanned);

private:
    std::function<void(const QString &)> m_onScanned;
};
