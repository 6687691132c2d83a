#pragma once

#include "api/result.h"
#include "models/book.h"
#include "ui/kit/page.h"

#include <optional>

class ApiService;
class Button;
class QWidget;
class Session;
class Switch;
class TextField;
class TextLabel;

// How the active book's shop shows in the marketplace: listed or not, a
// one-line description, and whether, where and how it delivers. The five
// values go in one update; a listing problem is a warning that leads to the
// book settings, never a bar to saving. Closes with true after a save.
class MarketplaceSettingsScreen : public Page {
    Q_OBJECT
public:
    static constexpr int kBlurbLength = 200;
    static constexpr int kAreaLength = 160;
    static constexpr int kNoteLength = 200;

    MarketplaceSettingsScreen(ApiService &api, Session &session, QWidget *parent = nullptr);

    // The warning for a listing switched on: no location (only the latitude
    // decides), else an unpublished price list, else none.
    static std::optional<QString> problemText(bool listed, const std::optional<IssueToTrack> &book);
    std::optional<QString> problem() const;

    bool isBusy() const { return m_busy; }
    void save();
    // Reads the books again; the switches and fields keep what they hold.
    void reload();

private:
    void setupListing();
    void setupDescription();
    void setupDelivery();
    void setupSave();
    void render();
    void openBookSettings();
    TextField *limitedField(const QString &name, const QString &icon, int length);

    ApiService &m_api;
    Session &m_session;
    bool m_listed = false;
    bool m_delivers = false;
    bool m_busy = false;
    CallHandle m_saveCall;
    CallHandle m_reloadCall;

    Switch *m_listedSwitch = nullptr;
    QWidget *m_problemRow = nullptr;
    TextLabel *m_problemText = nullptr;
    TextField *m_blurb = nullptr;
    Switch *m_deliversSwitch = nullptr;
    QWidget *m_deliveryFields = nullptr;
    TextField *m_area = nullptr;
    TextField *m_note = nullptr;
    Button *m_save = nullptr;
};
