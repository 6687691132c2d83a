/*
 * Connects the app's areas by handing each route table the code that opens a screen or sheet. An
 * area can then open another through a route target, without including that area's screens. Some
 * routes take a plain factory that returns a new screen; others take an opener that gets the
 * starting widget, an argument, a context and a result callback, and shows the screen itself.
 * Registration only stores these functions, and they run later, when a route is used. They hold
 * the ApiService and Session by reference, so both must outlive the routes.
 */
#include "app/app_routes.h"

#include "api/api_service.h"
#include "api/session.h"
#include "screens/account/about_screen.h"
#include "screens/account/account_routes.h"
#include "screens/account/audit_log_screen.h"
#include "screens/account/members_screen.h"
#include "screens/account/platform_screen.h"
#include "screens/account/profile_screen.h"
#include "screens/account/walkthrough_screen.h"
#include "screens/books/issue_to_track_settings_screen.h"
#include "screens/books/issue_to_track_switcher_sheet.h"
#include "screens/books/issues_to_track_gate.h"
#include "screens/books/issues_to_track_screen.h"
#include "screens/customers/customers_screen.h"
#include "screens/debts/debts_screen.h"
#include "screens/ledger/add_transaction_screen.h"
#include "screens/ledger/categories_screen.h"
#include "screens/ledger/download_report_sheet.h"
#include "screens/ledger/home_screen.h"
#include "screens/ledger/transaction_detail_screen.h"
#include "screens/market/chat_screen.h"
#include "screens/market/conversations_screen.h"
#include "screens/market/inbox_screen.h"
#include "screens/market/market_routes.h"
#include "screens/market/marketplace_screen.h"
#include "screens/market/orders_screen.h"
#include "screens/market/purchases_screen.h"
#include "screens/payments/payment_methods_screen.h"
#include "screens/products/products_screen.h"
#include "screens/quotes/budgets_screen.h"
#include "screens/quotes/quote_routes.h"
#include "screens/routes/book_routes.h"
#include "screens/sales/sale_screen.h"
#include "screens/sales/sales_routes.h"
#include "screens/sales/sales_screen.h"
#include "screens/share/share_target_sheet.h"
#include "screens/signin/login_screen.h"
#include "screens/signin/sign_in_help_sheet.h"
#include "screens/tax/invoice_form_screen.h"
#include "screens/tax/receipt_share_sheet.h"
#include "screens/tax/sales_tax_screen.h"
#include "screens/tax/sunat_screen.h"
#include "screens/tickets/ticket_events_screen.h"
#include "shell/root_screens.h"
#include "shell/shared_intake.h"
#include "ui/navigator.h"

// Must run before a route is first used. A new target needs its line here as well as its place in
// the route table.
void registerAppRoutes(ApiService &api, Session &session) {
    // The sign-in screen goes first and the book gate second. Both factories have the same shape,
    // so keep the order when editing.
    RootScreens::set([&api, &session] { return new LoginScreen(api, session); },
                     [&api, &session] { return new IssuesToTrackGate(api, session); });
    // A plain factory: it builds a new screen on each call, so nothing on screen carries over from
    // an earlier visit, and the caller takes charge of the widget.
    BookRoutes::set(BookRoutes::Target::Home, [&api, &session] { return new HomeScreen(api, session); });
    BookRoutes::set(BookRoutes::Target::Settings,
                    [&api, &session] { return new IssueToTrackSettingsScreen(api, session); });
    // Captures the ApiService alone, as this screen is built without the session; the other
    // lambdas likewise capture just what their screen takes.
    BookRoutes::set(BookRoutes::Target::PaymentMethods, [&api] { return new PaymentMethodsScreen(api); });
    BookRoutes::set(BookRoutes::Target::Sunat, [&api, &session] { return new SunatScreen(api, session); });
    BookRoutes::set(BookRoutes::Target::SalesTax, [&api, &session] { return new SalesTaxScreen(api, session); });
    // Written as a full opener because the form has a result to give back: the navigator gets the
    // context and the callback along with the screen. The route's argument is unused.
    SalesRoutes::set(SalesRoutes::Target::InvoiceForm,
                     [&api, &session](QWidget *from, const QVariant &, QObject *context, Navigator::ResultFn done) {
                         // If the starting widget has no navigator, nothing is pushed and done is
                         // not called, so a caller cannot count on hearing back.
                         if (Navigator *navigator = Navigator::of(from))
                             navigator->push(new InvoiceFormScreen(api, session), context, std::move(done));
                     });
    // The route's argument is the document's id in a QVariant. One that is no number converts to
    // 0.
    QuoteRoutes::set(QuoteRoutes::Target::ReceiptShare, [&api](QWidget *from, const QVariant &id, QObject *context,
                                                               Navigator::ResultFn done) {
        ReceiptShareSheet::showById(api, from, id.toLongLong(), context, [done](const std::optional<TaxDocument> &doc) {
            // The callback is optional, hence the check before the call. A document is wrapped in
            // the QVariant, and none gives an invalid one, so the caller can tell the two apart
            // with isValid().
            if (done)
                done(doc ? QVariant::fromValue(*doc) : QVariant());
        });
    });
    BookRoutes::set(BookRoutes::Target::Profile, [&api, &session] { return new ProfileScreen(api, session); });
    BookRoutes::set(BookRoutes::Target::About, [&api] { return new AboutScreen(api); });
    // The tour needs neither service nor session, so the lambda captures nothing. The help sheet
    // gets it as a factory and need not know the account area's screen.
    SignInHelpSheet::setVisualTour([] { return new WalkthroughScreen; });
    // The openers below come from the screens themselves: homeOpener runs now, at registration,
    // and what it returns is stored as the route.
    HomeRoutes::set(HomeRoutes::Target::Report, DownloadReportSheet::homeOpener(api, session));
    HomeRoutes::set(HomeRoutes::Target::Categories, CategoriesScreen::homeOpener(api, session));
    HomeRoutes::set(HomeRoutes::Target::EmailInbox, InboxScreen::homeOpener(api, session));
    HomeRoutes::set(HomeRoutes::Target::EntryDetail, TransactionDetailScreen::opener(api, session));
    HomeRoutes::set(HomeRoutes::Target::Customers, CustomersScreen::homeOpener(api, session));
    HomeRoutes::set(HomeRoutes::Target::Members, MembersScreen::homeOpener(api, session));
    HomeRoutes::set(HomeRoutes::Target::Platform, PlatformScreen::homeOpener(api));
    AccountRoutes::set(AccountRoutes::Target::AuditLog, [&api] { return new AuditLogScreen(api); });
    HomeRoutes::set(HomeRoutes::Target::Debts, DebtsScreen::homeOpener(api, session));
    HomeRoutes::set(HomeRoutes::Target::Products, ProductsScreen::homeOpener(api, session));
    HomeRoutes::set(HomeRoutes::Target::Marketplace, MarketplaceScreen::homeOpener(api, session));
    HomeRoutes::set(HomeRoutes::Target::Orders, OrdersScreen::homeOpener(api, session));
    // Invoices have no screen class of their own here; SalesScreen supplies a separate opener for
    // them.
    HomeRoutes::set(HomeRoutes::Target::Invoices, SalesScreen::invoicesOpener(api, session));
    HomeRoutes::set(HomeRoutes::Target::Sell, SaleScreen::homeOpener(api, session));
    HomeRoutes::set(HomeRoutes::Target::Quotes, BudgetsScreen::homeOpener(api, session));
    HomeRoutes::set(HomeRoutes::Target::Tickets, TicketEventsScreen::homeOpener(api, session));
    HomeRoutes::set(HomeRoutes::Target::Conversations, ConversationsScreen::homeOpener(api, session));
    HomeRoutes::set(HomeRoutes::Target::Books,
                    [&api, &session](QWidget *from, const QVariant &, QObject *context, Navigator::ResultFn done) {
                        // Same rule as for the invoice form: without a navigator the call does
                        // nothing and gives no result.
                        if (Navigator *navigator = Navigator::of(from))
                            navigator->push(new IssuesToTrackScreen(api, session), context, std::move(done));
                    });
    HomeRoutes::set(HomeRoutes::Target::BookSwitcher,
                    [&api, &session](QWidget *from, const QVariant &, QObject *context, Navigator::ResultFn done) {
                        // A sheet rather than a pushed screen, so no navigator is looked up here.
                        // The result is a bool saying whether something changed, which reaches the
                        // caller inside a QVariant.
                        IssueToTrackSwitcherSheet::show(api, session, from, context, [done](bool changed) {
                            if (done)
                                done(changed);
                        });
                    });
    MarketRoutes::set(MarketRoutes::Target::Purchases, [&api] { return new PurchasesScreen(api); });
    QuoteRoutes::set(QuoteRoutes::Target::Chat,
                     [&api](QWidget *from, const QVariant &arg, QObject *, Navigator::ResultFn done) {
                         // The argument is a list read by position: an id, then two texts.
                         // QList::value gives an invalid QVariant past the end, so a short list
                         // yields 0 or empty texts instead of an out-of-range read. Whoever opens
                         // this route must keep to that order.
                         const QVariantList quote = arg.toList();
                         ChatScreen::forQuote(api, from, quote.value(0).toLongLong(), quote.value(1).toString(),
                                              quote.value(2).toString(), [done](bool sent) {
                                                  if (done)
                                                      done(sent);
                                              });
                     });
}

// Sets the two steps of an incoming share: first the question where it goes, then the opener of
// the new-entry screen. The intake keeps references to the service and session, so they must
// outlive it.
void registerShareIntake(ApiService &api, Session &session, SharedIntake &intake) {
    intake.setAsk([&api, &session](Navigator *navigator, bool isText, QObject *context, SharedIntake::AskDone done) {
        return ShareTargetSheet::ask(api, session, navigator, isText, context, std::move(done));
    });
    intake.setOpenEntry(AddTransactionScreen::sharedOpener(api, session));
}
