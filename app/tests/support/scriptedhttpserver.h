#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

namespace tallora::test {

struct RecordedRequest
{
    QByteArray method;
    QByteArray target; // as sent: path and query, still encoded
    QString path;      // decoded path without the query
    QByteArray query;  // still encoded
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    bool hasHeader(const QByteArray &name) const { return headers.contains(name.toLower()); }
};

struct ScriptedReply
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool drop = false;  // close the connection instead of answering
    int delayMs = 0;    // answer after this long
    bool hold = false;  // answer only when the test calls releaseHeld()

    static ScriptedReply json(int status, const QByteArray &body);
    static ScriptedReply text(int status, const QByteArray &body,
                              const QByteArray &contentType = "text/plain");
};

// An HTTP/1.1 peer on 127.0.0.1 whose answers a test scripts per path. It records every
// request, keeps connections alive and serves several connections at once; bodies are read by
// Content-Length. An unscripted path gets 404.
class ScriptedHttpServer : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<ScriptedReply(const RecordedRequest &)>;

    explicit ScriptedHttpServer(QObject *parent = nullptr);
    ~ScriptedHttpServer() override;

    bool listen();
    quint16 port() const;
    // "http://127.0.0.1:<port>" followed by `path`.
    QString url(const QString &path = {}) const;

    // Answers every request to `path` (decoded, without query).
    void on(const QString &path, Handler handler);
    void on(const QString &path, ScriptedReply reply);
    // One-time answers, used in order before the path's handler.
    void enqueue(const QString &path, ScriptedReply reply);

    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requests(const QString &path) const;
    int count(const QString &path) const { return int(requests(path).size()); }
    void clearRequests() { m_requests.clear(); }

    int heldCount() const { return int(m_held.size()); }
    void releaseHeld();

Q_SIGNALS:
    void requestReceived(const tallora::test::RecordedRequest &request);

private:
    struct Connection
    {
        QByteArray buffer;
        bool busy = false;
    };

    void onNewConnection();
    void processBuffer(QTcpSocket *socket);
    ScriptedReply replyFor(const RecordedRequest &request);
    void deliver(QTcpSocket *socket, const ScriptedReply &reply);
    void write(QTcpSocket *socket, const ScriptedReply &reply);

    QTcpServer m_server;
    QHash<QTcpSocket *, Connection> m_connections;
    QHash<QString, Handler> m_handlers;
    QHash<QString, QQueue<ScriptedReply>> m_queues;
    QList<RecordedRequest> m_requests;
    QList<QPair<QPointer<QTcpSocket>, ScriptedReply>> m_held;
};

} // namespace tallora::test
