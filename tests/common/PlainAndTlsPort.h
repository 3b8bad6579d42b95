// One loopback port that answers both plain http and TLS, to tell which of the two a client
// uses for an address. TLS connections (their first byte opens a TLS handshake) are relayed
// to an HTTPS server, so they reach it as any https request does; plain-http requests are
// recorded and answered with a fixed body, or refused with a status. Lives in the thread that made it; that thread's
// event loop must run (QTRY_*, QTest::qWait) while a client talks to it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

class PlainAndTlsPort : public QObject {
public:
    // TLS goes on to 127.0.0.1:tlsUpstreamPort; plain http gets 200 with plainBody.
    PlainAndTlsPort(quint16 tlsUpstreamPort, QByteArray plainBody, QByteArray plainContentType,
                    QObject *parent = nullptr);
    // TLS as above; plain http gets plainStatus with no body, and the connection is closed.
    PlainAndTlsPort(quint16 tlsUpstreamPort, int plainStatus, QObject *parent = nullptr);
    bool start();
    quint16 port() const { return m_server.serverPort(); }
    // "127.0.0.1:<port>"
    QString hostAndPort() const;

    // The request lines ("GET /a.png HTTP/1.1") that came in plain http.
    QList<QByteArray> plainRequests() const { return m_plainRequests; }
    int tlsConnections() const { return m_tlsConnections; }
    // Connections whose first bytes were not a TLS handshake, whole requests or not.
    int plainConnections() const { return m_plainConnections; }
    // Forgets what came so far.
    void clear();

private:
    void accept();

    QTcpServer m_server;
    quint16 m_upstream;
    QByteArray m_plainBody;
    QByteArray m_plainContentType;
    int m_plainStatus = 200;
    QList<QByteArray> m_plainRequests;
    int m_tlsConnections = 0;
    int m_plainConnections = 0;
};
