/*
 * A click starts the scan, and the stored callback is looked up only when the answer arrives, so
 * the one set last gets the digits; an empty answer or an unset callback ends quietly.
 */
#include "ui/scan_button.h"

#include "l10n/locale_controller.h"
#include "ui/barcode_scanner_screen.h"

ScanButton::ScanButton(QWidget *parent)
    : IconButton(QStringLiteral("qr_code_scanner"), tr2(QStringLiteral("Escanear"), QStringLiteral("Scan")), parent) {
    setObjectName(QStringLiteral("scanButton"));
    setRole(ColorRole::Primary);
    connect(this, &QAbstractButton::clicked, this, [this] {
        BarcodeScannerScreen::scan(this, this, [this](std::optional<QString> digits) {
            if (digits && m_onScanned)
                m_onScanned(*digits);
        });
    });
}

void ScanButton::setOnScanned(std::function<void(const QString &)> onScanned) { m_onScanned = std::move(onScanned); }
