/*
 * Runs the server binary as a child process with a fresh temporary data folder, and reads the
 * sign-in mails it writes as .eml files into that folder's outbox. start() launches it on port 0
 * and scrapes its stdout for the "listening on" URL, which becomes origin(). stop() and the
 * destructor end the process, first with SIGTERM and then by force. codeMailCount() and
 * latestCode() both read the outbox through codeMails(), which filters files by recipient and
 * subject, and readMail(), which splits each file into headers and body.
 */
#include "support/realserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace tallora::test {

namespace {

// Fields stay empty when the file can't be opened or a header is absent.
struct Mail
{
    QString to;
    QString subject;
    QString body;
};

// Splits the text at the first blank line: headers above it, body below it.
Mail readMail(const QString &path)
{
    QFile f(path);
    Mail mail;
    if (!f.open(QIODevice::ReadOnly))
        return mail;
    // CRLF is normalised first so that "\r\n\r\n" also counts as the blank line.
    const QString text = QString::fromUtf8(f.readAll()).replace(QStringLiteral("\r\n"), "\n");
    const qsizetype split = text.indexOf(QStringLiteral("\n\n"));
    // With no blank line, split is -1 and left(-1) yields the whole text as headers, while the
    // body stays empty.
    const QString head = text.left(split);
    mail.body = split < 0 ? QString() : text.mid(split + 2);
    for (const QString &line : head.split(u'\n')) {
        // Header names match case-insensitively, and a later To or Subject line overwrites an
        // earlier one. The recipient is lower-cased so that codeMails can compare it with a
        // lower-cased address.
        if (line.startsWith(QStringLiteral("To:"), Qt::CaseInsensitive))
            mail.to = line.mid(3).trimmed().toLower();
        else if (line.startsWith(QStringLiteral("Subject:"), Qt::CaseInsensitive))
            mail.subject = line.mid(8).trimmed();
    }
    return mail;
}

// Returns the full paths of the outbox files addressed to `email` (by substring, ignoring case)
// whose subject holds the sign-in phrase, in name order, so the last entry is the newest. A
// missing outbox yields an empty list.
QStringList codeMails(const QString &dataDir, const QString &email)
{
    QDir outbox(dataDir + QStringLiteral("/outbox"));
    QStringList found;
    // Names sort by creation.
    const QStringList names = outbox.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const Mail mail = readMail(outbox.filePath(name));
        if (mail.to.contains(email.toLower())
            && mail.subject.contains(QStringLiteral("Your Tallora code")))
            found << outbox.filePath(name);
    }
    return found;
}

} // namespace

RealServer::RealServer() = default;

RealServer::~RealServer()
{
    stop();
}

QString RealServer::binaryPath()
{
    return QStringLiteral(TALLORA_SERVER_BIN);
}

bool RealServer::start()
{
    m_process.setProgram(binaryPath());
    // Port 0 lets the server pick any free port, which is why start() has to read the real address
    // from its output.
    m_process.setArguments({QStringLiteral("--port"), QStringLiteral("0"),
                            QStringLiteral("--data-dir"), m_dataDir.path(),
                            QStringLiteral("--test-relaxed-limits")});
    // Keeping stdout and stderr apart means the listening line is searched for in stdout only, and
    // stderr can be quoted on failure.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // A test that crashes must not leave its server running.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("could not start %1").arg(binaryPath());
        return false;
    }
    static const QRegularExpression listening(QStringLiteral("listening on (http://\\S+)"));
    // Output is accumulated across reads because the listening line may arrive split over several
    // chunks.
    QByteArray out;
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        // Leaves the loop early once no data came and the process has exited; otherwise it keeps
        // polling in 200 ms steps for up to 10 s.
        if (!m_process.waitForReadyRead(200) && m_process.state() != QProcess::Running)
            break;
        out += m_process.readAllStandardOutput();
        const auto m = listening.match(QString::fromUtf8(out));
        if (m.hasMatch()) {
            m_origin = m.captured(1);
            return true;
        }
    }
    m_error = QStringLiteral("no listening line; stderr: %1")
                  .arg(QString::fromUtf8(m_process.readAllStandardError()));
    return false;
}

void RealServer::stop()
{
    // Returns at once when nothing runs, so the destructor may follow an explicit stop().
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // The process gets 5 s to exit after SIGTERM, then it is killed and waited on for up to 2 s
    // more.
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool RealServer::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

int RealServer::codeMailCount(const QString &email) const
{
    // Recounted from disk on every call.
    return int(codeMails(m_dataDir.path(), email).size());
}

QString RealServer::latestCode(const QString &email, int timeoutMs) const
{
    // Takes the first standalone six-digit run in the newest code mail's body. The \b anchors keep
    // it from matching inside a longer number.
    static const QRegularExpression code(QStringLiteral("\\b(\\d{6})\\b"));
    QDeadlineTimer deadline(timeoutMs);
    // The do-while looks at least once even when timeoutMs is zero. If a code mail already exists,
    // its code comes back at once, so this does not wait for a newer mail. Without a code in time,
    // the result is an empty string.
    do {
        const QStringList mails = codeMails(m_dataDir.path(), email);
        if (!mails.isEmpty()) {
            const auto m = code.match(readMail(mails.last()).body);
            if (m.hasMatch())
                return m.captured(1);
        }
        QThread::msleep(20);
    } while (!deadline.hasExpired());
    return {};
}

} // namespace tallora::test
