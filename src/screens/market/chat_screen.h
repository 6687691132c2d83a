#pragma once

#include "api/line_stream.h"
#include "api/result.h"
#include "models/marketplace.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ApiService;
class IconButton;
class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class Spinner;
class TextLabel;

// One conversation: its words and where it lives on the backend ("/api/orders/57",
// "/api/purchases/57", "/api/budgets/12"); history, sending and the stream hang below it.
struct ChatThread {
    QString title;
    QString subtitle;
    QString emptyText;
    bool mineIsCustomer = false; // the user writes as the customer (own purchases)
    QString path;
};

// How often the thread is read quietly, how long after a failed stream it
// listens again, and how soon a normal end counts as a failure; tests shorten them.
struct ChatTimings {
    int quietReadMs = 20000;
    int retryMs = 5000;
    int earlyEndMs = 1000;
};

// The one message-thread screen: the history, new messages as they stream in,
// and a composer for text and one photo per message. It closes with whether a
// message was sent during the visit, however it is left.
class ChatScreen : public QWidget {
    Q_OBJECT
public:
    ChatScreen(ApiService &api, ChatThread thread, ChatTimings timings = {}, QWidget *parent = nullptr);
    ~ChatScreen() override;

    using Done = std::function<void(bool sent)>;
    static void open(ApiService &api, QWidget *from, const ChatThread &thread, Done done = {}, ChatTimings timings = {});
    static void forQuote(ApiService &api, QWidget *from, qint64 quoteId, const QString &title, const QString &subtitle,
                         Done done = {});
    static void forOrder(ApiService &api, QWidget *from, const CustomerOrder &order, const QString &bookCurrency,
                         Done done = {});
    static void forPurchase(ApiService &api, QWidget *from, const Purchase &purchase, Done done = {});
    static void forConversation(ApiService &api, QWidget *from, const Conversation &conversation, Done done = {});

    // What each opener shows, in the language of the moment.
    static ChatThread quoteThread(qint64 quoteId, const QString &title, const QString &subtitle);
    static ChatThread orderThread(const CustomerOrder &order, const QString &bookCurrency);
    static ChatThread purchaseThread(const Purchase &purchase);
    static ChatThread conversationThread(const Conversation &conversation);

    static QString initials(const QString &title);
    // "Today", "Yesterday" (the calendar day before today's, however long that
    // day was), otherwise the short month and day.
    static QString dayLabel(const QDateTime &instant, const QDateTime &now);
    static bool sameDay(const QDateTime &a, const QDateTime &b);

    const ChatThread &thread() const { return m_thread; }
    const QList<ChatMessage> &messages() const { return m_messages; }
    qint64 lastId() const { return m_lastId; }
    bool sent() const { return m_sent; }
    bool isListening() const { return m_stream.isOpen(); }
    // Subscriptions made so far; tests count the tries.
    int listens() const { return m_listens; }
    // Messages the stream has brought, one already shown counted again; tests
    // wait on it to see a sent message come back through the stream.
    int streamed() const { return m_streamed; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Read { First, Quiet, Pulled };

    void setupHeader();
    void setupBody();
    void setupComposer();
    void load(Read read);
    void listen();
    void streamEnded(const std::optional<CallError> &error, bool delivered, qint64 openedMs);
    void append(const ChatMessage &message);
    void send();
    void attach();
    void openFile(const ChatMessage &message);
    void close();
    void toBottom();
    void render();
    void renderMessages();
    void renderComposer();
    QWidget *bubble(const ChatMessage &message);
    QWidget *attachmentView(const ChatMessage &message);

    ApiService &m_api;
    const ChatThread m_thread;
    const ChatTimings m_timings;

    QList<ChatMessage> m_messages;
    qint64 m_lastId = 0;
    bool m_loading = true;
    std::optional<QString> m_error;
    bool m_sending = false;
    bool m_sent = false;
    std::optional<QString> m_photoPath;
    QString m_photoName;
    bool m_closed = false;
    int m_listens = 0;
    int m_streamed = 0;

    CallHandle m_firstRead;
    CallHandle m_quietRead;
    CallHandle m_pulledRead;
    CallHandle m_sendCall;
    CallHandle m_fileCall;
    StreamHandle m_stream;
    QTimer *m_quietTimer = nullptr;

    QWidget *m_bar = nullptr;
    QStackedWidget *m_stack = nullptr;
    TextLabel *m_message = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QList<QPointer<QWidget>> m_bubbles;
    QWidget *m_photoRow = nullptr;
    QLabel *m_photoThumb = nullptr;
    TextLabel *m_photoLabel = nullptr;
    IconButton *m_attach = nullptr;
    QPlainTextEdit *m_field = nullptr;
    IconButton *m_send = nullptr;
    Spinner *m_sendSpinner = nullptr;
};
