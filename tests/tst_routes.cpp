// The app's own wiring: after registerAppRoutes every way between areas is
// there, so no entry of the home screen, the book screens, the sales book or
// the quotes list stays hidden in the app.
#include "api/api_service.h"
#include "app/app_routes.h"
#include "screens/account/account_routes.h"
#include "screens/market/market_routes.h"
#include "screens/quotes/quote_routes.h"
#include "screens/routes/book_routes.h"
#include "screens/routes/home_routes.h"
#include "screens/sales/sales_routes.h"
#include "screens/signin/sign_in_help_sheet.h"
#include "support/private_paths.h"

#include <QTest>

class TestRoutes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        PrivatePaths::use();
        ApiService &api = ApiService::instance();
        registerAppRoutes(api, api.session());
    }

    void everyWayIsRegistered() {
        for (int t = 0; t <= int(HomeRoute::Products); ++t)
            QVERIFY2(HomeRoutes::has(HomeRoute(t)), qPrintable(QString::number(t)));
        for (int t = 0; t <= int(BookRoute::SalesTax); ++t)
            QVERIFY2(BookRoutes::has(BookRoute(t)), qPrintable(QString::number(t)));
        QVERIFY(SalesRoutes::has(SalesRoute::InvoiceForm));
        QVERIFY(QuoteRoutes::has(QuoteRoute::Chat));
        QVERIFY(QuoteRoutes::has(QuoteRoute::ReceiptShare));
        QVERIFY(MarketRoutes::has(MarketRoute::Purchases));
        QVERIFY(AccountRoutes::has(AccountRoute::AuditLog));
        QVERIFY(SignInHelpSheet::hasVisualTour());
    }
};

QTEST_MAIN(TestRoutes)
#include "tst_routes.moc"
