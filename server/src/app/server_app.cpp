/*
 * Runs the server process. It parses flags with the environment as fallback and settles help,
 * errors and the backup command. It then prepares the data folder (directories, secret, migrated
 * database), picks a clock and a mailer, and hands them with a rate limiter to the API server,
 * which installs its routes on an HTTP or HTTPS listener. The umask and the signal mask are set
 * before files are created and before listening starts. A detached thread waits for SIGINT or
 * SIGTERM and stops the listener, which ends the blocking listen call.
 */
#include "app/server_app.h"

#include "core/clock.h"
#include "core/config.h"
#include "core/crypto.h"
#include "core/log.h"
#include "http/api_server.h"
#include "mail/outbox_mailer.h"
#include "mail/smtp_mailer.h"
#include "services/rate_limiter.h"
#include "storage/database.h"
#include "storage/migrations.h"

#include <httplib.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tallora {

namespace {

// Adapts getenv to EnvLookup, copying the value; an unset variable gives nullopt.
std::optional<std::string> envLookup(const char *name)
{
    if (const char *v = std::getenv(name))
        return std::string(v);
    return std::nullopt;
}

// An already existing folder is not an error; any other failure becomes an exception, which
// runServerApp reports with exit code 1.
void makeDir(const std::string &path)
{
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec)
        throw std::runtime_error("cannot create " + path + ": " + ec.message());
}

// 32 random bytes, created once per data folder, readable only by the owner.
std::string loadOrCreateSecret(const std::string &dataDir)
{
    const std::string path = dataDir + "/server-secret";
    // O_EXCL makes creation atomic: if the file already exists, the call fails with EEXIST and the
    // existing secret is read below instead of being replaced.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const std::string secret = crypto::randomHex(32);
        const bool ok = ::write(fd, secret.data(), secret.size()) == static_cast<ssize_t>(secret.size());
        ::fsync(fd);
        ::close(fd);
        if (!ok)
            throw std::runtime_error("cannot write " + path);
    } else if (errno != EEXIST) {
        throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    }
    // Both paths read the file back, so a freshly created secret and an existing one come out the
    // same way.
    std::ifstream in(path);
    std::string secret;
    std::getline(in, secret);
    // Fewer than 32 characters on the first line means an empty or cut-off file.
    if (secret.size() < 32)
        throw std::runtime_error(path + " is damaged; remove it to create a new one "
                                 "(pending sign-in codes become invalid)");
    return secret;
}

std::string urlHost(const std::string &host)
{
    return host.find(':') != std::string::npos && host.front() != '[' ? "[" + host + "]" : host;
}

// Never creates a database: a missing file gives exit code 1.
int runBackup(const ParseResult &parsed)
{
    const std::string dbPath = parsed.config.dataDir + "/tallora.db";
    if (!std::filesystem::exists(dbPath)) {
        std::cerr << "tallora-server: no database at " << dbPath << "\n";
        return 1;
    }
    storage::Database db(dbPath);
    db.backupTo(parsed.backupDest);
    std::cout << "backup of " << dbPath << " written to " << parsed.backupDest << std::endl;
    return 0;
}

} // namespace

int runServerApp(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    const ParseResult parsed = parseCommandLine(args, envLookup);
    // Help exits with 0 on stdout and a usage error exits with 2; Run and Backup continue.
    switch (parsed.kind) {
    case ParseResult::Kind::Help:
        std::cout << parsed.message;
        return 0;
    case ParseResult::Kind::Error:
        std::cerr << "tallora-server: " << parsed.message << "\n";
        return 2;
    default:
        break;
    }

    // Everything the server writes (database, secret, outbox) is private to its user.
    ::umask(077);
    // Writes to a closed socket then fail with an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    try {
        const Config &config = parsed.config;
        makeDir(config.dataDir);
        // Backup returns before the outbox, secret and migration steps, so it leaves the schema as
        // it found it.
        if (parsed.kind == ParseResult::Kind::Backup)
            return runBackup(parsed);

        makeDir(config.dataDir + "/outbox");
        makeDir(config.dataDir + "/media/logos");
        const std::string secret = loadOrCreateSecret(config.dataDir);

        storage::Database db(config.dataDir + "/tallora.db");
        storage::migrate(db);

        std::unique_ptr<Clock> clock;
        if (!config.testClockFile.empty())
            clock = std::make_unique<FileClock>(config.testClockFile);
        else
            clock = std::make_unique<SystemClock>();

        std::unique_ptr<mail::Mailer> mailer;
        if (config.smtp)
            mailer = std::make_unique<mail::SmtpMailer>(*config.smtp, *clock);
        else
            mailer = std::make_unique<mail::OutboxMailer>(config.dataDir + "/outbox", config.smtpFrom, *clock);

        RateLimiter limiter(*clock, config.testRelaxedLimits ? RateLimits::relaxed() : RateLimits{});
        // Built from the locals declared above, which stay alive until listening ends and
        // runServerApp returns.
        ServiceContext ctx{db, *clock, *mailer, limiter, config, secret, config.dataDir};
        http::ApiServer api(ctx);

        const bool tls = !config.tlsCert.empty();
        std::unique_ptr<httplib::Server> server;
        if (tls)
            server = std::make_unique<httplib::SSLServer>(config.tlsCert.c_str(), config.tlsKey.c_str());
        else
            server = std::make_unique<httplib::Server>();
        if (!server->is_valid()) {
            std::cerr << "tallora-server: cannot load the TLS certificate or key\n";
            return 1;
        }
        // Short keep-alive so idle client connections do not hold up a shutdown.
        server->set_keep_alive_timeout(2);
        // Keep-alive, read and write limits are in seconds; the pool caps request handling at 16
        // worker threads.
        server->set_keep_alive_max_count(1000);
        server->set_read_timeout(10);
        server->set_write_timeout(10);
        server->new_task_queue = [] { return new httplib::ThreadPool(16); };
        api.install(*server);

        // Block the stop signals in every thread; one thread waits for them.
        sigset_t stopSignals;
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGINT);
        sigaddset(&stopSignals, SIGTERM);
        // Blocked before the waiting thread starts and before listening begins, so threads created
        // afterwards inherit the mask and a stop signal stays pending until sigwait takes it.
        pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

        int port = config.port;
        // Port 0 asks the system for a free port; both bind failures reset port to 0, which the
        // check below reads as failure.
        if (port == 0) {
            port = server->bind_to_any_port(config.host);
            if (port < 0)
                port = 0;
        } else if (!server->bind_to_port(config.host, port)) {
            port = 0;
        }
        if (port == 0) {
            std::cerr << "tallora-server: cannot listen on " << config.host << ":" << config.port << "\n";
            return 1;
        }

        // server is captured by reference; stop() makes listen_after_bind return so runServerApp
        // can exit with 0.
        std::thread([&server, stopSignals] {
            int sig = 0;
            sigwait(&stopSignals, &sig);
            logLine("stopping");
            server->stop();
        }).detach();

        std::cout << "tallora-server listening on " << (tls ? "https" : "http") << "://"
                  << urlHost(config.host) << ":" << port << std::endl;
        logLine(std::string("data folder ") + config.dataDir
                + (config.smtp ? "; mail via SMTP " + config.smtp->host
                               : "; mail written to " + config.dataDir + "/outbox"));
        server->listen_after_bind();
        return 0;
    } catch (const std::exception &e) {
        std::cerr << "tallora-server: " << e.what() << "\n";
        return 1;
    }
}

} // namespace tallora
