#pragma once

#include "ui/place_lookups.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class DeviceLocation;
class IconButton;
class QFrame;
class QPlainTextEdit;
class QTimer;
class QVBoxLayout;
class Spinner;
class TextLabel;

// A street-address field: suggestions from the backend while the user types
// (350 ms after the last keystroke, from 3 characters on), the chosen
// suggestion's address filled in and its point handed to the screen through
// placePicked(), and a use-my-location button that turns the device's
// position into an address. A click on a suggestion picks it; so does Enter
// once Down or Up has walked the list to it, as long as the list answers the
// text on screen.
class AddressField : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDebounceMs = 350;
    static constexpr int kMinQuery = 3;
    static constexpr int kMaxShown = 5;
    static constexpr int kMaxLength = 400;

    // location null: the device's own.
    AddressField(const QString &label, const QString &hint, const PlaceLookups &lookups = PlaceLookups::shared(),
                 QWidget *parent = nullptr, DeviceLocation *location = nullptr);
    ~AddressField() override;

    QString text() const;
    // Fills the field as the screen's own value; starts no search.
    void setText(const QString &text);
    // Sent with suggestion requests so that nearby places come first.
    void setOrigin(const std::optional<GeoPoint> &origin) { m_origin = origin; }

    QPlainTextEdit *edit() const { return m_edit; }
    const QList<PlaceSuggestion> &suggestions() const { return m_suggestions; }
    QString error() const;
    bool isLocating() const { return m_locating; }
    // The suggestion Up and Down have walked to; -1 before the first Down.
    int highlighted() const { return m_highlight; }

    // Asks for the device's position and the address there (the button's action).
    void useMyLocation();

signals:
    // A suggestion's place, or the place at the device's position (whose
    // address may be empty: the point is still worth having).
    void placePicked(const PlaceDetail &place);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class LocationError { None, ServicesOff, Denied };

    void onTyped();
    void ask(const QString &query);
    void forgetSearch();
    bool isSearching() const;
    bool listAnswersText() const;
    void moveFocusOn();
    // By value: picking replaces the list a walked-to suggestion lives in.
    void pick(PlaceSuggestion suggestion);
    void showSuggestions(const QList<PlaceSuggestion> &suggestions, const QString &query);
    void clearSuggestions();
    void closeOnLeaving();
    void highlight(int index);
    bool walkList(int key);
    void fillIn(const QString &text);
    void sanitise();
    void fitHeight();
    void refreshLocating();
    void retranslate();
    static QString languageCode();

    PlaceLookups m_lookups;
    DeviceLocation *m_location;
    std::optional<GeoPoint> m_origin;

    TextLabel *m_label;
    QFrame *m_box;
    QPlainTextEdit *m_edit;
    IconButton *m_locate;
    Spinner *m_locateSpinner;
    TextLabel *m_error;
    QFrame *m_list;
    QVBoxLayout *m_listLayout;
    QTimer *m_debounce;

    QList<PlaceSuggestion> m_suggestions;
    int m_highlight = -1;
    QString m_listQuery; // the trimmed text the list shown answers
    QString m_pendingQuery;
    int m_search = 0;       // searches sent or forgotten; an answer counts for the newest only
    bool m_waiting = false; // the newest search sent has not been answered
    bool m_picking = false;
    bool m_locating = false;
    bool m_sanitising = false;
    bool m_closeOnRelease = false;
    LocationError m_locationError = LocationError::None;
};
