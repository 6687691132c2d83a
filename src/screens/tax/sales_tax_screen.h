#pragma once

#include "api/result.h"
#include "models/tax.h"
#include "ui/kit/page.h"

#include <QString>

#include <optional>

class ApiService;
class Button;
class LabelledRow;
class QComboBox;
class QVBoxLayout;
class Session;
class TextField;
class TextLabel;
struct IssueToTrackChanges;

// Where a United States book sets the sales tax it charges: whether it
// charges at all, the counter's state, the shop's address (from which the
// server reads a rate), and the rate of each state, which the user enters
// starting from the state's own base rate. Rates are saved one by one, with
// no busy state; the switch, the counter's state and the address are options
// of the book. The report opens from the top bar.
class SalesTaxScreen : public Page {
    Q_OBJECT
public:
    SalesTaxScreen(ApiService &api, Session &session, QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    bool isLookingUp() const { return m_lookingUp; }
    const std::optional<SalesTaxSettings> &settings() const { return m_settings; }
    std::optional<QString> homeState() const { return m_homeState; }

    void load();
    void saveActivity();
    void lookup();
    // A new rate (its state picked first) or a change of an existing one.
    void editRate(const std::optional<SalesTaxRate> &existing = std::nullopt);
    void remove(const SalesTaxRate &rate);
    // The states of the base-rate table without a rate yet, in order.
    QStringList addableStates() const;

    // A rate in its shortest decimal form that reads back the same, with ".0"
    // on a whole number: 7 → "7.0", 8.25 → "8.25".
    static QString rateText(double rate);
    // A typed rate, "," read as "."; nothing when it is no number.
    static std::optional<double> typedRate(const QString &text);

signals:
    void loaded();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupStates();
    void setupIntro();
    void setupActivity();
    void setupAddress();
    void setupRates();
    void retranslate();
    void placeAdd();
    void askRate(const QString &state, const std::optional<SalesTaxRate> &existing);
    void saveRate(const QString &state, double rate, const QString &note);
    IssueToTrackChanges addressChanges() const;

    void render();
    void renderActivity();
    void renderRates();
    QWidget *rateRow(const SalesTaxRate &rate);

    ApiService &m_api;
    Session &m_session;
    std::optional<SalesTaxSettings> m_settings;
    bool m_loading = true;
    bool m_saving = false;
    bool m_lookingUp = false;
    std::optional<QString> m_error;
    bool m_collecting = false;
    std::optional<QString> m_homeState;

    CallHandle m_loadCall;
    CallHandle m_activityCall;
    CallHandle m_lookupCall;

    QWidget *m_spinnerBox = nullptr;
    TextLabel *m_errorText = nullptr;
    QWidget *m_list = nullptr;
    TextLabel *m_intro = nullptr;
    LabelledRow *m_collectRow = nullptr;
    QWidget *m_homeBox = nullptr;
    LabelledRow *m_homeRow = nullptr;
    QComboBox *m_homePicker = nullptr;
    QWidget *m_addressCard = nullptr;
    TextLabel *m_addressTitle = nullptr;
    TextLabel *m_addressLine = nullptr;
    TextField *m_street = nullptr;
    TextField *m_city = nullptr;
    TextField *m_zip = nullptr;
    Button *m_lookupButton = nullptr;
    TextLabel *m_lookupNote = nullptr;
    TextLabel *m_ratesHeading = nullptr;
    QVBoxLayout *m_rates = nullptr;
    TextLabel *m_noRates = nullptr;
    Button *m_add = nullptr;
};
