#pragma once

#include "api/result.h"
#include "api/tax_api.h"
#include "models/tax.h"
#include "ui/kit/page.h"

#include <QList>
#include <QString>

#include <optional>

class ApiService;
class Button;
class ErrorState;
class IssuedReceiptsSection;
class LabelledRow;
class QGridLayout;
class Session;
class TextField;
class TextLabel;

// Where a Peruvian business sets up the electronic receipts the server issues
// for it: who it is to SUNAT, its fiscal address, the secondary SOL user, the
// certificate that signs its receipts, its series, and whether it issues and
// for real. Below the settings, the receipts issued (IssuedReceiptsSection).
// The switches save at once; the rest waits for the save button. Neither the
// SOL password nor the certificate's is ever kept, shown or cached here.
class SunatScreen : public Page {
    Q_OBJECT
public:
    SunatScreen(ApiService &api, Session &session, QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    const std::optional<SunatIssuer> &issuer() const { return m_issuer; }
    bool production() const { return m_production; }
    bool issuing() const { return m_enabled; }

    // A full load shows the spinner; a quiet one (F5, Ctrl+R) keeps the page on view.
    void load(bool quiet = false);
    void save(std::optional<bool> enable = std::nullopt);
    void pickCertificate();
    // The certificate the user chose, past the file dialog: its name and contents.
    void useCertificate(const QString &fileName, const std::optional<QByteArray> &contents);

    // The name under which a receipt's PDF is written and handed out: its
    // number, every run of other signs than A-Z, a-z and 0-9 as "-", ".pdf".
    static QString pdfName(const QString &number);

signals:
    void loaded();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct FieldSpec;
    void setupStates();
    void setupIntro();
    void setupSwitches();
    void setupIdentity();
    void setupAddress();
    void setupSol();
    void setupCertificate();
    void setupSeries();
    void setupSave();
    void setupReceipts();
    TextField *addField(const FieldSpec &spec, QWidget *parent);
    QGridLayout *pairRow();
    void retranslate();

    void apply(const std::optional<SunatIssuer> &issuer);
    SunatSettingsForm form() const;
    // What a save or an upload stored. A save's settings replace the form; an
    // upload's answer gives only the certificate's facts, and what was typed
    // and not yet saved stays in its fields.
    enum class Stored { Settings, Certificate };
    void stored(const Result<SunatIssuer> &answer, const QString &done, Stored what = Stored::Settings);
    void showRefusedField(const CallError &error);
    void takeCertificate(const SunatIssuer &issuer);
    void flipIssuing(bool on);
    void flipProduction(bool on);
    void upload(const QString &fileName, const QByteArray &contents, const QString &password);
    void openReceipt(const TaxDocument &doc);
    void shareReceipt(const TaxDocument &doc);
    void retryReceipt(const TaxDocument &doc);

    void render();
    void renderSwitches();
    void renderCertificate();

    ApiService &m_api;
    Session &m_session;

    // What the page shows.
    std::optional<SunatIssuer> m_issuer;
    TaxCounts m_counts;
    QList<TaxDocument> m_documents;
    bool m_loading = true;
    bool m_saving = false;
    bool m_production = false;
    bool m_enabled = false;
    std::optional<QString> m_error;
    // Counts successful saves and uploads: a load begun before the latest one
    // would put the old settings back, so its issuer is dropped.
    int m_stored = 0;
    bool m_focusGiven = false;

    CallHandle m_sunatCall;
    CallHandle m_documentsCall;
    CallHandle m_saveCall;
    CallHandle m_certificateCall;
    CallHandle m_retryCall;
    CallHandle m_pdfCall;

    QWidget *m_spinnerBox = nullptr;
    ErrorState *m_errorView = nullptr;
    QWidget *m_form = nullptr;
    TextLabel *m_intro = nullptr;
    LabelledRow *m_issuingRow = nullptr;
    LabelledRow *m_productionRow = nullptr;
    TextField *m_ruc = nullptr, *m_razonSocial = nullptr, *m_nombreComercial = nullptr, *m_direccion = nullptr,
              *m_urbanizacion = nullptr, *m_distrito = nullptr, *m_provincia = nullptr, *m_departamento = nullptr,
              *m_ubigeo = nullptr, *m_solUser = nullptr, *m_solPass = nullptr, *m_serieBoleta = nullptr,
              *m_serieFactura = nullptr;
    QList<TextLabel *> m_headings;
    TextLabel *m_solNote = nullptr;
    QWidget *m_passwordSaved = nullptr;
    TextLabel *m_passwordSavedText = nullptr;
    Button *m_certificateButton = nullptr;
    QWidget *m_certificateLoaded = nullptr;
    TextLabel *m_certificateLoadedText = nullptr;
    TextLabel *m_expiry = nullptr;
    Button *m_saveButton = nullptr;
    IssuedReceiptsSection *m_receipts = nullptr;
};
