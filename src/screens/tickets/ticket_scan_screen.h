#pragma once

#include "api/result.h"
#include "models/tickets.h"
#include "platform/barcode_reader.h"
#include "ui/navigator.h"

#include <QWidget>

#include <optional>

class ApiService;
class AppBar;
class Button;
class CameraView;
class IconView;
class QStackedWidget;
class QVBoxLayout;
class TextField;
class TextLabel;

// The door check of one event: a ticket's QR code read by the camera (or
// from a picture), or its number typed, is redeemed by the backend, and the
// answer fills the screen in one colour: let them in, already used, not from
// this event, refunded, or why not. The backend decides everything.
class TicketScanScreen : public QWidget {
    Q_OBJECT
public:
    TicketScanScreen(ApiService &api, const TicketEvent &event, QWidget *parent = nullptr);

    static void open(ApiService &api, QWidget *from, const TicketEvent &event, QObject *context,
                     Navigator::ResultFn done);

    // A typed ticket number: a whole number above 0, blanks around allowed.
    static std::optional<qint64> typedNumber(const QString &text);

    CameraView *cameraView() const { return m_camera; }
    bool isBusy() const { return m_busy; }
    int count() const { return m_count; }
    const std::optional<TicketScan> &last() const { return m_last; }

    // What the camera or a picture read; ignored while a check runs or an
    // answer is on view.
    void onScan(const BarcodeReader::Capture &capture);
    void checkTyped();
    // Back to the camera.
    void again();

signals:
    // A check ended (answer or failure).
    void checked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setupHeader();
    void setupCamera();
    void setupAnswer();
    void check(const std::optional<QString> &code, std::optional<qint64> number);
    void openPicture();
    void render();
    void renderAnswer();

    ApiService &m_api;
    TicketEvent m_event;
    std::optional<TicketScan> m_last;
    bool m_busy = false;
    int m_count = 0;
    CallHandle m_call;

    AppBar *m_appBar = nullptr;
    TextLabel *m_countLabel = nullptr;
    QStackedWidget *m_views = nullptr;
    CameraView *m_camera = nullptr;
    TextField *m_number = nullptr;
    Button *m_check = nullptr;
    Button *m_openPicture = nullptr;
    QWidget *m_answer = nullptr;
    IconView *m_answerIcon = nullptr;
    TextLabel *m_answerText = nullptr;
    QVBoxLayout *m_answerLines = nullptr;
    Button *m_again = nullptr;
};
