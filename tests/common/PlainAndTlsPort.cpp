/*
 * Serves plain http and relays TLS on one loopback port whose number the OS chooses. Each accepted
 * socket waits for its first byte: a TLS handshake byte turns it into a two-way byte relay to the
 * upstream HTTPS port, and anything else makes it a line-based HTTP responder. Per-socket state
 * (the "decided" flag and a partly buffered request) lives in dynamic properties on the socket.
 * The counters and recorded request lines are shared by all connections and reset only by clear().
 */
#include "PlainAndTlsPort.h"

#include <QHostAddress>
#include <QTcpSocket>

PlainAndTlsPort::PlainAndTlsPort(quint16 tlsUpstreamPort, QByteArray plainBody, QByteArray plainContentType,
                                 QObject *parent)
    : QObject(parent), m_upstream(tlsUpstreamPort), m_plainBody(std::move(plainBody)),
      m_plainContentType(std::move(plainContentType)) {
    connect(&m_server, &QTcpServer::newConnection, this, &PlainAndTlsPort::accept);
}

PlainAndTlsPort::PlainAndTlsPort(quint16 tlsUpstreamPort, int plainStatus, QObject *parent)
    : PlainAndTlsPort(tlsUpstreamPort, QByteArray(), QByteArray(), parent) {
    m_plainStatus = plainStatus;
}

void PlainAndTlsPort::clear() {
    m_plainRequests.clear();
    m_tlsConnections = 0;
    m_plainConnections = 0;
}

// Port 0 lets the OS pick a free port, which port() reports once listen has succeeded; listen
// fails if the socket cannot be bound.
bool PlainAndTlsPort::start() { return m_server.listen(QHostAddress::LocalHost, 0); }

QString PlainAndTlsPort::hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

void PlainAndTlsPort::accept() {
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        // The upstream socket made below is a child of client, so both are freed together after a
        // disconnect.
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        // Decided on the first bytes; after that the connection is a relay or a plain exchange.
        connect(client, &QTcpSocket::readyRead, this, [this, client] {
            // This handler stays connected, so after the decision it must return at once and leave
            // later data to the relay or serve handlers.
            if (client->property("decided").toBool())
                return;
            // peek does not consume, so the handshake byte reaches upstream and the request line
            // reaches serve.
            const QByteArray head = client->peek(1);
            if (head.isEmpty())
                return;
            client->setProperty("decided", true);
            if (head.at(0) == 0x16) {   // a TLS handshake record
                ++m_tlsConnections;
                auto *upstream = new QTcpSocket(client);
                connect(upstream, &QTcpSocket::connected, client, [client, upstream] {
                    // Data that arrived while upstream was still connecting stays buffered in
                    // client, because the readyRead handler below skips it until the connection is
                    // made; it is flushed here.
                    upstream->write(client->readAll());
                });
                connect(client, &QTcpSocket::readyRead, upstream, [client, upstream] {
                    if (upstream->state() == QAbstractSocket::ConnectedState)
                        upstream->write(client->readAll());
                });
                connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] { client->write(upstream->readAll()); });
                connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
                connect(client, &QTcpSocket::disconnected, upstream, [upstream] { upstream->disconnectFromHost(); });
                upstream->connectToHost(QHostAddress::LocalHost, m_upstream);
                return;
            }
            // Plain http: every request on the connection is recorded and answered.
            ++m_plainConnections;
            auto serve = [this, client] {
                while (client->canReadLine()) {
                    // Lines pile up in "request" until a blank line ends the headers; for example,
                    // "GET /a.png HTTP/1.1\r\n", "Host: x\r\n" and "\r\n" record "GET /a.png
                    // HTTP/1.1". A lone stray "\r\n" yields an empty line, which is skipped.
                    QByteArray buffered = client->property("request").toByteArray() + client->readLine();
                    if (buffered != "\r\n" && !buffered.endsWith("\r\n\r\n")) {
                        client->setProperty("request", buffered);
                        continue;
                    }
                    client->setProperty("request", QByteArray());
                    const QByteArray line = buffered.left(buffered.indexOf("\r\n"));
                    if (line.isEmpty())
                        continue;
                    m_plainRequests.append(line);
                    // A refusal answers once and closes, so any further requests already sent on
                    // that connection are neither recorded nor answered.
                    if (m_plainStatus != 200) {
                        client->write("HTTP/1.1 " + QByteArray::number(m_plainStatus)
                                      + " Refused\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                        client->disconnectFromHost();
                        return;
                    }
                    client->write("HTTP/1.1 200 OK\r\nContent-Type: " + m_plainContentType
                                  + "\r\nContent-Length: " + QByteArray::number(m_plainBody.size()) + "\r\n\r\n"
                                  + m_plainBody);
                }
            };
            connect(client, &QTcpSocket::readyRead, this, serve);
            // The bytes that triggered the decision are already waiting and will not raise
            // readyRead again, so serve runs once now.
            serve();
        });
    }
}
