#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

// A TCP relay on 127.0.0.1 between the app and a server, for the faults a
// real network makes. It reads each HTTP request whole, lets the policy pick
// a fault for it, and then passes it on, or:
//   DropAnswer  the server gets the request and answers; the app gets a
//               closed connection and never sees the answer;
//   Reset       the connection is reset before the server sees anything;
//   Truncate    the server answers; the app gets part of the answer, then
//               the connection closes;
//   Delay       the server answers; the app gets the answer only after
//               delay() (tests set it past the app's time-out).
// A server that is down makes the relay close the app's connection.
// Connections to the app are kept alive across requests, as a server's are,
// so the app's own resend of a request on a closed connection shows too.
class FaultProxy {
public:
    enum class Fault { None, DropAnswer, Reset, Truncate, Delay };
    struct Request {
        QByteArray method;
        QByteArray path; // with its query
        int index = 0;   // requests seen before this one
    };
    using Policy = std::function<Fault(const Request &)>;

    explicit FaultProxy(quint16 upstreamPort);
    ~FaultProxy();
    FaultProxy(const FaultProxy &) = delete;
    FaultProxy &operator=(const FaultProxy &) = delete;

    bool start();
    void stop();
    quint16 port() const;
    QString baseUrl() const;

    void setUpstreamPort(quint16 port);
    // Runs on the relay's threads; the default passes everything.
    void setPolicy(Policy policy);
    void setDelay(std::chrono::milliseconds delay);

    // Requests read whole so far, and the faults applied to them by kind.
    int requests() const;
    std::map<Fault, int> applied() const;
    // Requests read but not yet answered, dropped or cut (a held answer counts).
    int inFlight() const;

    static const char *name(Fault fault);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
