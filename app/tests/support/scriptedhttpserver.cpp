/*
 * A minimal HTTP/1.1 server over QTcpServer whose replies tests script per path. Each accepted
 * socket gets a Connection holding its unread bytes and a busy flag. readyRead appends to that
 * buffer, and processBuffer parses one complete request, records it, emits requestReceived and
 * picks a reply through replyFor: queued one-off replies first, then the path's handler, then a
 * 404. deliver() holds, delays or writes that reply. write() clears busy and parses any request
 * already buffered, so replies on one connection leave in request order.
 */
#include "support/scriptedhttpserver.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace tallora::test {

ScriptedReply ScriptedReply::json(int status, const QByteArray &body)
{
    ScriptedReply reply;
    reply.status = status;
    reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    reply.body = body;
    return reply;
}

// Unlike json(), the caller chooses the content type. write() still adds Content-Length.
ScriptedReply ScriptedReply::text(int status, const QByteArray &body,
                                  const QByteArray &contentType)
{
    ScriptedReply reply;
    reply.status = status;
    reply.headers.append(qMakePair(QByteArray("Content-Type"), contentType));
    reply.body = body;
    return reply;
}

ScriptedHttpServer::ScriptedHttpServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedHttpServer::onNewConnection);
}

ScriptedHttpServer::~ScriptedHttpServer()
{
    // Sockets were detached from m_server, so nothing else deletes them. Disconnecting them from
    // this object first keeps their disconnected handler from touching m_connections or calling
    // deleteLater while they are aborted and deleted here.
    const auto sockets = m_connections.keys();
    for (QTcpSocket *socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
}

bool ScriptedHttpServer::listen()
{
    // The system picks the port. port() reports 0 until listen() has succeeded.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

quint16 ScriptedHttpServer::port() const
{
    return m_server.serverPort();
}

QString ScriptedHttpServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void ScriptedHttpServer::on(const QString &path, Handler handler)
{
    // Replaces any handler set earlier for the same path.
    m_handlers.insert(path, std::move(handler));
}

void ScriptedHttpServer::on(const QString &path, ScriptedReply reply)
{
    // The reply is copied into the handler, so every request to the path gets the same answer.
    on(path, [reply](const RecordedRequest &) { return reply; });
}

void ScriptedHttpServer::enqueue(const QString &path, ScriptedReply reply)
{
    // The queue is created on first use, and its replies are used first in, first out.
    m_queues[path].enqueue(std::move(reply));
}

QList<RecordedRequest> ScriptedHttpServer::requests(const QString &path) const
{
    // Compares decoded paths only; the query plays no part.
    QList<RecordedRequest> matching;
    for (const auto &request : m_requests) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

void ScriptedHttpServer::releaseHeld()
{
    // m_held is emptied before any write, because a write can parse a further buffered request
    // whose held reply then lands in the fresh list for the next call. Sockets destroyed in the
    // meantime read as null through QPointer and are skipped.
    const auto held = std::exchange(m_held, {});
    for (const auto &[socket, reply] : held) {
        if (socket)
            write(socket, reply);
    }
}

void ScriptedHttpServer::onNewConnection()
{
    // One signal may stand for several pending connections, so all of them are drained.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Detached from the server so that its lifetime is governed only by the disconnected
        // handler and the destructor.
        socket->setParent(nullptr);
        m_connections.insert(socket, Connection{});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            m_connections[socket].buffer += socket->readAll();
            processBuffer(socket);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // deleteLater rather than delete, because the signal is being emitted by this very
            // socket.
            m_connections.remove(socket);
            socket->deleteLater();
        });
    }
}

void ScriptedHttpServer::processBuffer(QTcpSocket *socket)
{
    auto it = m_connections.find(socket);
    // While busy, a request on this connection still awaits its reply, and later bytes stay
    // buffered until write() clears the flag.
    if (it == m_connections.end() || it->busy)
        return;
    QByteArray &buffer = it->buffer;
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;

    // Splitting on '\n' and trimming each line also removes the '\r'.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    RecordedRequest request;
    // "GET /a?x=1 HTTP/1.1" gives method "GET" and target "/a?x=1". value() yields empty arrays
    // when parts are missing.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        // colon > 0 skips lines with no name. Names are lower-cased, and a repeated header keeps
        // its last value.
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    // A missing or non-numeric Content-Length counts as 0, which means an empty body.
    const qsizetype length = request.header("content-length").toLongLong();
    const qsizetype bodyStart = headerEnd + 4;
    // For example, headers ending at 100 with length 20 need 124 bytes. With fewer, the request
    // waits for the next readyRead.
    if (buffer.size() < bodyStart + length)
        return;
    request.body = buffer.mid(bodyStart, length);
    // Whatever remains is the start of the next request on this connection.
    buffer.remove(0, bodyStart + length);

    const qsizetype question = request.target.indexOf('?');
    const QByteArray rawPath = question < 0 ? request.target : request.target.left(question);
    request.query = question < 0 ? QByteArray() : request.target.mid(question + 1);
    // "/a%20b?x=%31" gives path "/a b" and query "x=%31", which stays encoded.
    request.path = QUrl::fromPercentEncoding(rawPath);

    m_requests.append(request);
    // Set before the signal and the reply, so nothing that runs in between parses a second request
    // on this socket.
    it->busy = true;
    Q_EMIT requestReceived(request);
    // The reply is chosen after the signal, so a slot connected to requestReceived can still
    // script it with on() or enqueue().
    deliver(socket, replyFor(request));
}

ScriptedReply ScriptedHttpServer::replyFor(const RecordedRequest &request)
{
    auto queue = m_queues.find(request.path);
    // An empty queue falls through to the handler.
    if (queue != m_queues.end() && !queue->isEmpty())
        return queue->dequeue();
    const auto handler = m_handlers.constFind(request.path);
    if (handler != m_handlers.constEnd())
        return (*handler)(request);
    return ScriptedReply::json(404, R"({"error":{"message":"Not scripted","code":"NOT_FOUND"}})");
}

void ScriptedHttpServer::deliver(QTcpSocket *socket, const ScriptedReply &reply)
{
    if (reply.hold) {
        // busy stays set while the reply is held, so later requests on this connection wait behind
        // it.
        m_held.append({QPointer<QTcpSocket>(socket), reply});
        return;
    }
    if (reply.delayMs > 0) {
        // The timer's context is the socket, so if the socket is destroyed first the write never
        // runs.
        QTimer::singleShot(reply.delayMs, socket, [this, socket, reply] { write(socket, reply); });
        return;
    }
    write(socket, reply);
}

void ScriptedHttpServer::write(QTcpSocket *socket, const ScriptedReply &reply)
{
    if (reply.drop) {
        // Returns before busy is cleared, so no further request on this connection is answered.
        socket->abort();
        return;
    }
    // The reason phrase is always "Scripted"; only the status code varies.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
    bool hasContentType = false;
    for (const auto &[name, value] : reply.headers) {
        hasContentType = hasContentType || name.toLower() == "content-type";
        out += name + ": " + value + "\r\n";
    }
    // A JSON content type is added only when the reply has a body and names no type of its own.
    if (!hasContentType && !reply.body.isEmpty())
        out += "Content-Type: application/json\r\n";
    // Always computed from the body, so the client can find where the reply ends on a kept-alive
    // connection.
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += "Connection: keep-alive\r\n\r\n";
    out += reply.body;
    socket->write(out);

    auto it = m_connections.find(socket);
    // A delayed or held reply may be written after its socket has already disconnected and left
    // m_connections.
    if (it == m_connections.end())
        return;
    it->busy = false;
    // A request that arrived while this one was answered waits in the buffer.
    if (!it->buffer.isEmpty())
        processBuffer(socket);
}

} // namespace tallora::test
