#pragma once

#include "api/api_request.h"
#include "api/business_types.h"
#include "api/endpoint_types.h"
#include "api/line_stream.h"
#include "api/result.h"
#include "models/app_info.h"
#include "models/book.h"
#include "models/ledger.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <variant>

class Preferences;
class SecretStore;
class Session;
class QNetworkAccessManager;

// Optional settings of the active book; only the given ones are sent.
struct IssueToTrackChanges {
    std::optional<QString> name, currency, kind, themeColor, timezone, country, businessType;
    std::optional<bool> hasBusiness, collectsSalesTax;
    std::optional<QString> salesTaxState, salesTaxStreet, salesTaxCity, salesTaxPostalCode;
    std::optional<double> latitude, longitude;
    bool clearLocation = false;
    std::optional<bool> listed;
    std::optional<QString> listingBlurb;
    std::optional<bool> delivers;
    std::optional<QString> deliveryArea, deliveryNote;
    // With this set, the five identity keys are all sent, null where not given.
    bool includeIdentityFields = false;
    std::optional<QString> businessName, taxId, ownerName, ownerDni, location;
};


// What deleting a book removed.
struct DeletedCounts {
    qint64 transactions = 0;
    qint64 sales = 0;
    qint64 tickets = 0;
    qint64 files = 0;
    friend bool operator==(const DeletedCounts &, const DeletedCounts &) = default;
};

// The app's one door to the backend. The signed-in session it sends with its
// calls is a Session (session()); the calls that change it live here.
//
// Every call is asynchronous on the UI thread: it takes a context object and
// a callback that gets Result<T> (the value, or the error as a value), and
// returns a CallHandle. The callback never runs once the context is gone, and
// never runs before the call returns. Session effects of a call (a saved
// sign-in, a refreshed book list) happen even when the caller went away, but
// never in a later session: an answer that arrives after a sign-out or a new
// sign-in is dropped unread (no effect, no cache write) and the call fails.
//
// Adding an endpoint is a few lines in an api_<area>.cpp file:
//   CallHandle ApiService::fetchAbout(QObject *ctx, Callback<AboutInfo> cb) {
//       return send<AboutInfo>(ApiRequest::cachedGet("/api/about"), ctx, std::move(cb),
//                              [](const ApiAnswer &a) { return AboutInfo::fromJson(a.expect(200)); });
//   }
// The decoder may throw (ApiException through expect(), JsonReadError from a
// record); the pipeline turns whatever it throws into the Result's error.
class ApiService : public QObject {
    Q_OBJECT
public:
    ApiService(Preferences &prefs, SecretStore &secrets, QObject *parent = nullptr);
    ~ApiService() override;

    // The app's instance, on the shared preferences and secret store.
    static ApiService &instance();

    // Tests only: multiplies every time-out (0.01 turns 20 s into 200 ms).
    static void setTimeScaleForTests(double scale);

    // ---- Offline flag ------------------------------------------------------
    bool offline() const { return m_offline; }

    // ---- Session -----------------------------------------------------------
    // The session this service's calls sign in to and keep up to date.
    Session &session() const { return *m_session; }
    // Restores the stored session and paints its book's palette; `done` runs
    // once the token has been read from the secret store. With a token, a
    // background refresh of the user starts; its outcome is ignored.
    void loadSession(QObject *ctx, std::function<void()> done);
    CallHandle refreshUser(QObject *ctx, Callback<void> cb);
    CallHandle refreshIssuesToTrack(QObject *ctx, Callback<void> cb);
    // Never fails: the assistant flag is left as it was on any failure.
    CallHandle refreshAiStatus(QObject *ctx, Callback<void> cb);
    // Never fails: none on any failure. Waits at most 6 seconds and leaves the
    // offline flag alone.
    CallHandle checkVersion(QObject *ctx, Callback<std::optional<VersionManifest>> cb);
    // Asks the backend for its version only to learn whether it answers: any
    // answer clears the offline flag, a network failure or the time-out sets
    // it. Never fails; the result is whether an answer came.
    CallHandle probe(QObject *ctx, Callback<bool> cb);

    // ---- Sign-in -----------------------------------------------------------
    CallHandle login(const QString &email, const QString &password, QObject *ctx, Callback<OtpChallenge> cb);
    // ("register" is a keyword in C++.)
    CallHandle registerAccount(const QString &issueToTrackName, const QString &email, const QString &password,
                               const QString &currency, const QString &firstName, const QString &lastName,
                               const QString &phone, QObject *ctx, Callback<OtpChallenge> cb);
    CallHandle resendOtp(const OtpChallenge &challenge, QObject *ctx, Callback<void> cb);
    CallHandle verifyOtp(const OtpChallenge &challenge, const QString &code, QObject *ctx, Callback<void> cb);
    CallHandle isEmailAvailable(const QString &email, std::optional<qint64> exceptUserId, QObject *ctx,
                                Callback<bool> cb);

    // ---- Account -----------------------------------------------------------
    CallHandle updateSelf(std::optional<QString> email, std::optional<QString> firstName,
                          std::optional<QString> lastName, std::optional<QString> password, QObject *ctx,
                          Callback<void> cb);
    CallHandle updateLocale(const QString &code, QObject *ctx, Callback<void> cb);
    CallHandle uploadAvatar(const QString &filePath, QObject *ctx, Callback<void> cb);
    CallHandle deleteAvatar(QObject *ctx, Callback<void> cb);
    // The address the deletion code was sent to (empty when the server named none).
    CallHandle requestAccountDeleteCode(QObject *ctx, Callback<QString> cb);
    CallHandle deleteAccount(const QString &code, QObject *ctx, Callback<void> cb);
    CallHandle fetchAbout(QObject *ctx, Callback<AboutInfo> cb);

    // ---- Books -------------------------------------------------------------
    CallHandle createIssueToTrack(const QString &name, const QString &currency, QObject *ctx,
                                  Callback<IssueToTrack> cb);
    CallHandle setIssueToTrackFavourite(qint64 id, bool favourite, QObject *ctx, Callback<void> cb);
    CallHandle updateIssueToTrack(const IssueToTrackChanges &changes, QObject *ctx, Callback<void> cb);
    CallHandle requestIssueToTrackDeleteCode(QObject *ctx, Callback<QString> cb);
    CallHandle deleteIssueToTrack(const QString &code, QObject *ctx, Callback<DeletedCounts> cb);
    CallHandle uploadActivityLogo(const QString &filePath, QObject *ctx, Callback<void> cb);
    CallHandle deleteActivityLogo(QObject *ctx, Callback<void> cb);

    // ---- Ledger ------------------------------------------------------------
    CallHandle createTransaction(TxnType type, double amount, const std::optional<QString> &description,
                                 std::optional<qint64> categoryId, const QDateTime &occurredAt,
                                 const std::optional<QString> &attachmentPath,
                                 const std::optional<QString> &attachmentName, const NewTransactionExtras &extras,
                                 QObject *ctx, Callback<Transaction> cb);

    // ======== Ledger, catalogue, sales and quotes (api_ledger.cpp, api_products.cpp,
    // ======== api_sales.cpp, api_quotes.cpp; types in endpoint_types.h) ========
    //
    // Book-scoped: every call carries the session headers and the server
    // answers for the active book. Reads of lists and records marked "cached"
    // answer from the answer cache when the network fails. Downloads land in
    // the private download folder (downloadFolder()) and give its path.

    // Ledger: entries (createTransaction is above)
    CallHandle listTransactions(std::optional<TxnType> type, QObject *ctx, Callback<QList<Transaction>> cb); // cached
    CallHandle summary(QObject *ctx, Callback<Summary> cb);                                                  // cached
    CallHandle fetchTransaction(qint64 id, QObject *ctx, Callback<Transaction> cb);
    CallHandle updateTransaction(qint64 id, const TransactionChanges &changes, QObject *ctx, Callback<Transaction> cb);
    CallHandle deleteTransaction(qint64 id, QObject *ctx, Callback<void> cb);
    // Ledger: categories
    CallHandle listCategories(QObject *ctx, Callback<QList<Category>> cb); // cached
    // The categories of another of the user's books (the share sheet offers the
    // chosen book's); not cached, since the answer cache follows the active book.
    CallHandle listCategoriesOf(qint64 issueToTrackId, QObject *ctx, Callback<QList<Category>> cb);
    CallHandle createCategory(const QString &name, QObject *ctx, Callback<Category> cb);
    CallHandle renameCategory(qint64 id, const QString &name, QObject *ctx, Callback<Category> cb);
    CallHandle deleteCategory(qint64 id, QObject *ctx, Callback<void> cb);
    // Ledger: alerts, the assistant, the exchange rate, the report
    CallHandle fetchAlerts(QObject *ctx, Callback<QList<Alert>> cb);
    // With an image path (a picture or PDF of a receipt) the text may be empty.
    CallHandle draftMovement(const QString &said, const std::optional<QString> &imagePath, QObject *ctx,
                             Callback<MovementDraft> cb);
    CallHandle draftCategories(const QString &businessType, QObject *ctx, Callback<QList<CategoryDraft>> cb);
    // Never fails: none on any failure or a missing rate. Cached.
    CallHandle exchangeRate(const QString &from, const QString &to, QObject *ctx, Callback<std::optional<double>> cb);
    // The entries report as a PDF file. (There is no browser address with the
    // token in it: the app fetches the file itself and opens the local copy.)
    CallHandle downloadReportBytes(const ReportFilter &filter, QObject *ctx, Callback<DownloadedFile> cb);
    // Ledger: the invoices-by-e-mail inbox
    CallHandle fetchInbox(QObject *ctx, Callback<Inbox> cb); // cached
    CallHandle newInboxAddress(QObject *ctx, Callback<std::optional<QString>> cb);
    CallHandle acceptInboxDocument(qint64 id, const QString &description, TxnType type, double amount, QObject *ctx,
                                   Callback<void> cb);
    CallHandle rejectInboxDocument(qint64 id, QObject *ctx, Callback<void> cb);

    // Catalogue: products
    CallHandle fetchProducts(const ProductFilter &filter, QObject *ctx, Callback<QList<Product>> cb); // cached
    // None for an unknown code (404).
    CallHandle productByBarcode(const QString &code, QObject *ctx, Callback<std::optional<BarcodeMatch>> cb);
    CallHandle saveProduct(const ProductForm &form, QObject *ctx, Callback<Product> cb);
    CallHandle deleteProduct(qint64 id, QObject *ctx, Callback<void> cb);
    CallHandle adjustStock(qint64 id, qint64 delta, QObject *ctx, Callback<Product> cb);
    // Replaces the product's colour and size combinations.
    CallHandle putProductVariants(qint64 id, const QList<ProductVariant> &variants, QObject *ctx, Callback<Product> cb);
    CallHandle uploadProductImage(qint64 id, const QString &filePath, QObject *ctx, Callback<Product> cb);
    CallHandle deleteProductImage(qint64 id, QObject *ctx, Callback<Product> cb);
    // None when no catalogue picture exists for the code (404).
    CallHandle photoFromBarcode(qint64 id, const QString &barcode, QObject *ctx, Callback<std::optional<Product>> cb);
    // None for an unknown code (404).
    CallHandle lookupBarcode(const QString &code, QObject *ctx, Callback<std::optional<BarcodeInfo>> cb);
    CallHandle draftProduct(const std::optional<QString> &photoPath, const QString &prompt, QObject *ctx,
                            Callback<ProductDraft> cb);
    // The assistant's price list, streamed: each proposed product as it comes,
    // the closing notes of every "done" line, then `onEnd` once (no error: the
    // server closed the answer). No time-out. Dropping the handle or losing
    // `ctx` closes the stream and runs nothing more.
    StreamHandle draftCatalogueStream(const QString &brief, const QString &businessType, int count, QObject *ctx,
                                      std::function<void(ProductDraft)> onDraft,
                                      std::function<void(QString notes)> onNotes,
                                      std::function<void(std::optional<CallError>)> onEnd);
    // Catalogue: the public catalogue
    CallHandle fetchCatalogLinks(QObject *ctx, Callback<CatalogLinks> cb);
    CallHandle fetchCatalogLink(QObject *ctx, Callback<QString> cb);
    CallHandle downloadCatalogQr(QObject *ctx, Callback<DownloadedFile> cb);
    CallHandle downloadProductCatalogPdf(QObject *ctx, Callback<DownloadedFile> cb);
    // Catalogue: ways to get paid
    CallHandle fetchPaymentMethods(QObject *ctx, Callback<QList<PaymentMethod>> cb); // cached
    CallHandle savePaymentMethod(const PaymentMethodForm &form, QObject *ctx, Callback<PaymentMethod> cb);
    CallHandle uploadPaymentMethodImage(qint64 id, const QString &filePath, QObject *ctx, Callback<PaymentMethod> cb);
    CallHandle deletePaymentMethod(qint64 id, QObject *ctx, Callback<void> cb);

    // Sales
    CallHandle createSale(const QList<SaleLine> &lines, const SaleBuyer &buyer, QObject *ctx, Callback<Sale> cb);
    // source: "counter" for point-of-sale sales only. Cached.
    CallHandle fetchSales(bool archived, const std::optional<QString> &source, QObject *ctx, Callback<SalePage> cb);
    CallHandle cancelSale(qint64 saleId, QObject *ctx, Callback<Sale> cb);
    CallHandle archiveSale(qint64 saleId, bool archived, QObject *ctx, Callback<Sale> cb);
    // The sale's document, for downloadDocument.
    static QString saleDocumentPath(qint64 saleId);
    // Customers
    CallHandle fetchCustomers(const CustomerFilter &filter, QObject *ctx, Callback<QList<Customer>> cb); // cached
    CallHandle saveCustomer(const CustomerForm &form, QObject *ctx, Callback<Customer> cb);
    CallHandle deleteCustomer(qint64 customerId, QObject *ctx, Callback<void> cb);
    CallHandle uploadExemptionCertificate(qint64 customerId, const QString &filePath, QObject *ctx,
                                          Callback<Customer> cb);
    CallHandle deleteExemptionCertificate(qint64 customerId, QObject *ctx, Callback<Customer> cb);
    CallHandle fetchStanding(qint64 partyId, QObject *ctx, Callback<PayerStanding> cb);
    // Gives the person no more credit; nothing lifts it.
    CallHandle setLendingBlocked(qint64 partyId, QObject *ctx, Callback<Customer> cb);

    // Quotes ("budgets" on the server)
    CallHandle fetchBudgetPage(bool archived, QObject *ctx, Callback<BudgetPage> cb); // cached
    CallHandle fetchBudgets(QObject *ctx, Callback<QList<Budget>> cb);               // cached
    CallHandle fetchBudget(qint64 id, QObject *ctx, Callback<Budget> cb);            // cached
    CallHandle saveBudget(const BudgetForm &form, QObject *ctx, Callback<Budget> cb);
    CallHandle deleteBudget(qint64 id, QObject *ctx, Callback<void> cb);
    CallHandle duplicateBudget(qint64 id, QObject *ctx, Callback<Budget> cb);
    CallHandle archiveBudget(qint64 id, bool archived, QObject *ctx, Callback<Budget> cb);
    CallHandle sendBudget(qint64 id, QObject *ctx, Callback<Budget> cb);
    CallHandle unsendBudget(qint64 id, QObject *ctx, Callback<Budget> cb);
    CallHandle fetchBudgetPreviewLinks(qint64 id, QObject *ctx, Callback<BudgetLinks> cb);
    CallHandle postBudget(qint64 id, QObject *ctx, Callback<BudgetPosting> cb);
    CallHandle cancelBudget(qint64 id, QObject *ctx, Callback<BudgetCancellation> cb);
    CallHandle abandonBudget(qint64 id, QObject *ctx, Callback<Budget> cb);
    CallHandle reactivateBudget(qint64 id, QObject *ctx, Callback<Budget> cb);
    CallHandle payInstalment(qint64 id, qint64 position, const InstalmentPayment &payment, QObject *ctx,
                             Callback<InstalmentPaid> cb);
    CallHandle downloadBudgetPdf(qint64 id, QObject *ctx, Callback<DownloadedFile> cb);
    // None on a refused answer, a missing or non-positive rate or a lost
    // connection; a value of the wrong JSON type fails. Never cached.
    CallHandle fetchExchangeRate(const QString &from, const QString &to, QObject *ctx,
                                 Callback<std::optional<QuoteExchangeRate>> cb);
    CallHandle draftBudget(const QString &brief, QObject *ctx, Callback<BudgetDraft> cb);
    CallHandle fetchBudgetLocations(const QString &query, QObject *ctx, Callback<QStringList> cb); // cached
    CallHandle fetchBudgetServices(int limit, const QString &query, QObject *ctx,
                                   Callback<QList<ServiceSuggestion>> cb); // cached
    CallHandle fetchBudgetExpenses(int limit, const QString &query, QObject *ctx,
                                   Callback<QList<ServiceSuggestion>> cb); // cached
    CallHandle updateBudgetTemplate(qint64 id, const QString &label, double unitPrice, QObject *ctx,
                                    Callback<ServiceSuggestion> cb);
    CallHandle deleteBudgetTemplate(qint64 id, QObject *ctx, Callback<void> cb);
    CallHandle uploadBudgetTemplateImage(qint64 id, const QString &filePath, QObject *ctx,
                                         Callback<ServiceSuggestion> cb);
    CallHandle deleteBudgetTemplateImage(qint64 id, QObject *ctx, Callback<ServiceSuggestion> cb);
    CallHandle fetchPaymentTerms(QObject *ctx, Callback<QList<PaymentTerm>> cb); // cached
    // No due dates are sent: a saved plan holds shares only.
    CallHandle savePaymentTerm(const QList<PaymentInstalment> &instalments, const QString &label,
                               std::optional<qint64> id, QObject *ctx, Callback<PaymentTerm> cb);
    CallHandle deletePaymentTerm(qint64 id, QObject *ctx, Callback<void> cb);
    // The quote's message thread, on the shared chat calls.
    CallHandle fetchBudgetMessages(qint64 id, QObject *ctx, Callback<QList<ChatMessage>> cb);
    CallHandle sendBudgetMessage(qint64 id, const QString &body, const std::optional<QString> &filePath, QObject *ctx,
                                 Callback<ChatMessage> cb);
    StreamHandle budgetMessageStream(qint64 id, qint64 afterId, QObject *ctx, std::function<void(ChatMessage)> onMessage,
                                     std::function<void(std::optional<CallError>)> onEnd);

    // Files and streams, for api_<area>.cpp
    // The owner-only folder under the app's cache location where downloads land.
    static QString downloadFolder();
    enum class FileCheck { None, Pdf, PdfByName };
    // Runs `req` and writes a 200 answer's body to `fileName` in the download
    // folder, atomically: a failed or cut-off download leaves no file. With
    // Pdf, a body that does not start with "%PDF-" is refused (a format
    // error); PdfByName applies that to a name ending in ".pdf" or an answer
    // typed application/pdf.
    CallHandle downloadFile(ApiRequest req, const QString &fileName, FileCheck check, QObject *ctx,
                            Callback<DownloadedFile> cb);
    // A server-given file name made safe to hand to the desktop: its last
    // segment, no leading dot, and ".download" added unless it is a common
    // document or picture type (so no script or launcher can be opened).
    static QString openableName(const QString &fileName);
    // Opens a streamed request with the session headers (plus the JSON content
    // type with a body), no time-out and no cache; `sink` reads it line by line.
    // It closes when `ctx` goes away or the handle is dropped. The offline flag
    // is left to the sink.
    StreamHandle openLineStream(const QByteArray &verb, const QString &path, const ApiQuery &query,
                                std::optional<QByteArray> json, QObject *ctx, LineStream::Sink sink);
    // ======== end of ledger, catalogue, sales and quotes ========

    // ======== Debts, tax, team, tickets, marketplace and messages (api_debts.cpp,
    // ======== api_tax.cpp, api_team.cpp, api_tickets.cpp, api_market.cpp; types in business_types.h) ========
    //
    // Book-scoped like the block above. Path segments that come from outside
    // (a sales-tax state, a shop token) are percent-encoded, and "." or ".."
    // fail the call before anything is sent.

    // Debts
    CallHandle fetchDebts(QObject *ctx, Callback<DebtPage> cb); // cached
    CallHandle createDebt(const NewDebt &debt, QObject *ctx, Callback<Debt> cb);
    CallHandle deleteDebt(qint64 id, QObject *ctx, Callback<void> cb);
    // Settles; `reopen` reopens a settled debt, `lost` writes it off.
    CallHandle settleDebt(qint64 id, bool reopen, bool lost, QObject *ctx, Callback<Debt> cb);
    CallHandle payDebt(qint64 id, double amount, const std::optional<DebtReceiptPhoto> &photo, QObject *ctx,
                       Callback<Debt> cb);
    CallHandle extendDebt(qint64 id, const DebtExtension &extension, QObject *ctx, Callback<Debt> cb);
    CallHandle draftDebt(const QString &said, QObject *ctx, Callback<DebtDraft> cb);

    // Tax: SUNAT issuer and issued receipts
    CallHandle fetchSunat(QObject *ctx, Callback<SunatOverview> cb); // cached
    CallHandle saveSunat(const SunatSettingsForm &settings, QObject *ctx, Callback<SunatIssuer> cb);
    CallHandle uploadSunatCertificate(const QByteArray &bytes, const QString &fileName, const QString &password,
                                      QObject *ctx, Callback<SunatIssuer> cb);
    CallHandle fetchTaxDocuments(QObject *ctx, Callback<TaxDocumentPage> cb);         // cached
    CallHandle fetchTaxDocument(qint64 id, QObject *ctx, Callback<TaxDocument> cb);   // cached
    CallHandle retryTaxDocument(qint64 id, QObject *ctx, Callback<TaxDocument> cb);
    CallHandle downloadReceiptPdf(qint64 id, QObject *ctx, Callback<DownloadedFile> cb);
    // The receipt's public link, made by the server.
    CallHandle shareTaxDocument(qint64 id, QObject *ctx, Callback<QString> cb);
    CallHandle emailTaxDocument(qint64 id, const QString &email, const QString &lang, QObject *ctx, Callback<void> cb);
    // Tax: hand-made invoices
    CallHandle invoiceContext(QObject *ctx, Callback<InvoiceContext> cb); // cached
    CallHandle createInvoice(const InvoiceForm &form, QObject *ctx, Callback<Sale> cb);
    // Tax: United States sales tax (`state` is a two-letter code)
    CallHandle fetchSalesTaxSettings(QObject *ctx, Callback<SalesTaxSettings> cb);
    // The rate at the shop address stored on the book.
    CallHandle lookupSalesTaxRate(QObject *ctx, Callback<SalesTaxLookupResult> cb);
    CallHandle saveSalesTaxRate(const QString &state, double rate, const std::optional<QString> &note, QObject *ctx,
                                Callback<SalesTaxRate> cb);
    CallHandle deleteSalesTaxRate(const QString &state, QObject *ctx, Callback<void> cb);
    CallHandle fetchSalesTaxReport(const QDate &from, const QDate &to, QObject *ctx, Callback<SalesTaxReport> cb);
    CallHandle downloadSalesCsv(const QDate &from, const QDate &to, QObject *ctx, Callback<DownloadedFile> cb);

    // Team of the active book
    CallHandle listMembers(QObject *ctx, Callback<QList<Member>> cb); // cached
    // An empty password when the address already has an account.
    CallHandle createMember(const QString &email, const QString &password, const QString &firstName,
                            const QString &lastName, bool makeAdmin, QObject *ctx, Callback<Member> cb);
    CallHandle importMember(qint64 userId, bool makeAdmin, QObject *ctx, Callback<Member> cb);
    CallHandle updateMember(qint64 id, const MemberChanges &changes, QObject *ctx, Callback<Member> cb);
    CallHandle deleteMember(qint64 id, QObject *ctx, Callback<void> cb);
    CallHandle listKnownPeople(QObject *ctx, Callback<QList<KnownPerson>> cb); // cached
    // Platform console and activity log (super administrators)
    CallHandle fetchPlatformAdmins(QObject *ctx, Callback<QList<PlatformAdminAccount>> cb); // cached
    CallHandle fetchPlatformTotals(QObject *ctx, Callback<PlatformTotals> cb);              // cached
    CallHandle listAuditLogs(const AuditLogFilter &filter, QObject *ctx, Callback<AuditLogPage> cb); // cached
    CallHandle listAuditLogActions(QObject *ctx, Callback<QStringList> cb);                 // cached

    // Ticketed events
    CallHandle ticketEvents(QObject *ctx, Callback<QList<TicketEvent>> cb); // cached
    CallHandle saveTicketEvent(const TicketEventForm &form, QObject *ctx, Callback<TicketEvent> cb);
    // `force` deletes an event that has sold tickets.
    CallHandle deleteTicketEvent(qint64 id, bool force, QObject *ctx, Callback<void> cb);
    // Both give the whole event with all its products.
    CallHandle saveTicketProduct(qint64 eventId, const TicketProductForm &form, QObject *ctx, Callback<TicketEvent> cb);
    CallHandle deleteTicketProduct(qint64 eventId, qint64 productId, QObject *ctx, Callback<TicketEvent> cb);
    CallHandle draftTicketEvent(const QString &brief, QObject *ctx, Callback<TicketEventDraft> cb);
    // Tickets (order lines of quantity 0 or less are left out)
    CallHandle ticketsFor(qint64 eventId, QObject *ctx, Callback<QList<Ticket>> cb); // cached
    CallHandle printTicketSheet(qint64 eventId, qint64 productId, QObject *ctx, Callback<QList<Ticket>> cb);
    // No `paid`: the buyer pays the whole amount.
    CallHandle sellTickets(qint64 eventId, const QList<TicketOrderLine> &lines, const QString &name,
                           const QString &phone, std::optional<double> paid, QObject *ctx, Callback<QList<Ticket>> cb);
    CallHandle assignTickets(qint64 eventId, const QList<TicketOrderLine> &lines, const QString &sellerName,
                             const QString &sellerPhone, const std::optional<QString> &paysTo, QObject *ctx,
                             Callback<QList<Ticket>> cb);
    CallHandle markTicketsSold(qint64 eventId, const QList<qint64> &ticketIds, const QString &name,
                               const QString &phone, QObject *ctx, Callback<QList<Ticket>> cb);
    CallHandle collectOnTickets(qint64 eventId, const QList<qint64> &ticketIds, double amount, QObject *ctx,
                                Callback<QList<Ticket>> cb);
    CallHandle emailTickets(qint64 eventId, const QList<qint64> &ticketIds, const QString &address, QObject *ctx,
                            Callback<void> cb);
    // The door check: a refused ticket is a scan with `ok` false; only a
    // server failure (500 and above) is an error.
    CallHandle redeemTicket(qint64 eventId, const std::optional<QString> &code, std::optional<qint64> number,
                            QObject *ctx, Callback<TicketScan> cb);
    CallHandle drawWinner(qint64 eventId, qint64 productId, QObject *ctx, Callback<Ticket> cb);

    // The public marketplace (no session headers, never cached)
    CallHandle searchMarketplace(const std::optional<QString> &query, double km, double lat, double lng, QObject *ctx,
                                 Callback<QList<MarketplaceShop>> cb);
    CallHandle fetchMarketplaceShop(const QString &token, const std::optional<QString> &query, QObject *ctx,
                                    Callback<MarketplaceCatalog> cb);
    // Buying in another shop
    CallHandle placeMarketplaceOrder(const MarketplaceOrderForm &order, QObject *ctx, Callback<Purchase> cb);
    // The proof of payment; without a file name the file's own name is sent.
    CallHandle uploadOrderVoucher(qint64 purchaseId, const QString &filePath, const std::optional<QString> &fileName,
                                  QObject *ctx, Callback<Purchase> cb);
    CallHandle fetchPurchases(bool archived, QObject *ctx, Callback<PurchasePage> cb);
    CallHandle archivePurchase(qint64 purchaseId, bool archived, QObject *ctx, Callback<Purchase> cb);
    // The shop's incoming orders
    CallHandle fetchOrders(const std::optional<QString> &status, bool archived, QObject *ctx,
                           Callback<OrderPage> cb); // cached
    CallHandle confirmOrder(qint64 orderId, QObject *ctx, Callback<CustomerOrder> cb);
    CallHandle cancelOrder(qint64 orderId, QObject *ctx, Callback<CustomerOrder> cb);
    CallHandle reopenOrder(qint64 orderId, QObject *ctx, Callback<CustomerOrder> cb);
    CallHandle setOrderDelivered(qint64 orderId, bool delivered, QObject *ctx, Callback<CustomerOrder> cb);
    CallHandle archiveOrder(qint64 orderId, bool archived, QObject *ctx, Callback<CustomerOrder> cb);
    // Conversations and chat threads
    CallHandle fetchConversations(QObject *ctx, Callback<ConversationPage> cb); // cached
    CallHandle fetchOrderMessages(qint64 orderId, QObject *ctx, Callback<QList<ChatMessage>> cb);
    CallHandle fetchPurchaseMessages(qint64 purchaseId, QObject *ctx, Callback<QList<ChatMessage>> cb);
    CallHandle sendOrderMessage(qint64 orderId, const QString &body, const std::optional<QString> &filePath,
                                QObject *ctx, Callback<ChatMessage> cb);
    CallHandle sendPurchaseMessage(qint64 purchaseId, const QString &body, const std::optional<QString> &filePath,
                                   QObject *ctx, Callback<ChatMessage> cb);
    // A thread's live messages after `afterId`, each as it arrives (repeats
    // included), then `onEnd` once: no error when the server closed the
    // answer. No time-out, no cache, the offline flag untouched. Dropping
    // the handle or losing `ctx` closes it and runs nothing more.
    using ChatListener = std::function<void(ChatMessage)>;
    using StreamEndListener = std::function<void(std::optional<CallError>)>;
    StreamHandle orderMessageStream(qint64 orderId, qint64 afterId, QObject *ctx, ChatListener onMessage,
                                    StreamEndListener onEnd);
    StreamHandle purchaseMessageStream(qint64 purchaseId, qint64 afterId, QObject *ctx, ChatListener onMessage,
                                       StreamEndListener onEnd);
    // The thread calls on any thread path ("/api/<kind>/<id>/messages"),
    // shared with the quotes' thread.
    CallHandle chatMessages(const QString &path, QObject *ctx, Callback<QList<ChatMessage>> cb);
    CallHandle sendChatMessage(const QString &path, const QString &body, const std::optional<QString> &filePath,
                               QObject *ctx, Callback<ChatMessage> cb);
    // `path` is the thread's stream path ("/api/<kind>/<id>/messages/stream").
    StreamHandle chatStream(const QString &path, qint64 afterId, QObject *ctx, ChatListener onMessage,
                            StreamEndListener onEnd);
    // Address lookups; they never fail (the offline flag still follows them).
    // lat and lng are sent only together. Empty on any failure.
    CallHandle suggestAddresses(const QString &text, const QString &lang, std::optional<double> lat,
                                std::optional<double> lng, QObject *ctx, Callback<QList<PlaceSuggestion>> cb);
    // None on any failure.
    CallHandle placeDetail(const QString &placeId, QObject *ctx, Callback<std::optional<PlaceDetail>> cb);
    // On any failure, the asked point with an empty address.
    CallHandle addressAt(const QString &lang, double lat, double lng, QObject *ctx, Callback<PlaceDetail> cb);
    // ======== end of debts, tax, team, tickets, marketplace and messages ========

    // ---- Addresses and headers of backend files ----------------------------
    QUrl absoluteUrl(const QString &path) const;
    QUrl imageUrlAt(const QString &path, std::optional<int> width = std::nullopt) const;
    // Fetches a backend document (a receipt, a sale's document, an
    // attachment) with the session's headers into the private download
    // folder and gives the local path, for the system to open. (The token
    // never goes into an address that a browser would keep.)
    CallHandle downloadDocument(const QString &path, const QString &fileName, QObject *ctx, Callback<QString> cb);

    // ---- The pipeline, for api_<area>.cpp and tests --------------------------
    QUrl uri(const QString &path, const ApiQuery &query = {}) const;
    QString cacheKey(const QUrl &url) const;

    template <typename T, typename Decode>
    CallHandle send(ApiRequest req, QObject *ctx, Callback<T> cb, Decode decode) {
        return send<T>(std::move(req), ctx, std::move(cb), std::move(decode),
                       [](CallError e) -> Result<T> { return e; });
    }
    // `recover` turns an error (a refused status included) into the result,
    // for the calls that give none or a default instead of failing.
    template <typename T, typename Decode, typename Recover>
    CallHandle send(ApiRequest req, QObject *ctx, Callback<T> cb, Decode decode, Recover recover) {
        auto [handle, deliver] = bind<T>(ctx, std::move(cb));
        dispatch(std::move(req), [decode = std::move(decode), recover = std::move(recover),
                                  deliver = std::move(deliver)](Outcome outcome) mutable {
            Result<T> result = resolve<T>(std::move(outcome), decode);
            if (!result.ok())
                result = recover(result.error());
            deliver(std::move(result));
        });
        return std::move(handle);
    }
    // Finishes a call without a request (its callback still runs later, never at once).
    template <typename T>
    CallHandle finish(QObject *ctx, Callback<T> cb, Result<T> result) {
        auto [handle, deliver] = bind<T>(ctx, std::move(cb));
        post([deliver = std::move(deliver), result = std::move(result)]() mutable { deliver(std::move(result)); });
        return std::move(handle);
    }

signals:
    void offlineChanged(bool offline);

private:
    using Outcome = std::variant<ApiAnswer, CallError>;

    template <typename T>
    std::pair<CallHandle, std::function<void(Result<T>)>> bind(QObject *ctx, Callback<T> cb) {
        auto state = std::make_shared<CallHandle::State>();
        QPointer<QObject> guard(ctx);
        const bool owned = ctx != nullptr;
        auto deliver = [state, guard, owned, cb = std::move(cb)](Result<T> r) mutable {
            const bool drop = state->abandoned || (owned && !guard);
            state->finished = true;
            if (!drop && cb)
                cb(std::move(r));
        };
        return {CallHandle(state), std::move(deliver)};
    }

    template <typename T, typename Decode>
    static Result<T> resolve(Outcome outcome, Decode &decode) {
        if (auto *err = std::get_if<CallError>(&outcome))
            return *err;
        const ApiAnswer &answer = std::get<ApiAnswer>(outcome);
        try {
            if constexpr (std::is_void_v<T>) {
                decode(answer);
                return Result<void>();
            } else {
                return Result<T>(decode(answer));
            }
        } catch (...) {
            return currentError();
        }
    }
    static CallError currentError();
    static CallError sessionEndedError();

    static QString privateTempFolder();
    void dispatch(ApiRequest req, std::function<void(Outcome)> done);
    void post(std::function<void()> fn);
    std::chrono::milliseconds scaled(std::chrono::milliseconds t) const;
    void setOffline(bool value);
    std::optional<QString> readCache(const QString &key) const;
    void writeCache(const QString &key, const QString &text);

    // Lays a settings answer over the active book; `repaint` paints its palette again.
    void applyIssueToTrack(const JsonReader &answer, bool repaint);
    CallHandle startAuth(const QString &path, const QJsonObject &body, QObject *ctx, Callback<OtpChallenge> cb);

    Preferences &m_prefs;
    QNetworkAccessManager *m_net;
    Session *m_session;
    bool m_offline = false;
};
