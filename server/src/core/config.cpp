/*
 * Turns arguments and environment into a Config in fixed stages. Environment values fill string
 * slots first and flags then overwrite them. Only after all arguments are read are the slots
 * validated, converted and merged with defaults, the SMTP settings assembled and the
 * remote-without-TLS rule applied. Every problem comes back as a ParseResult of kind Error with a
 * message, while Help returns the usage text as soon as its flag is seen.
 */
#include "core/config.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tallora {

std::string helpText()
{
    return R"(Usage: tallora-server [options]
       tallora-server backup <dest-file> [--data-dir DIR]

Serves the Tallora REST API under /api and uploaded logos under /media/logos/.
Flags win over environment variables.

Options:
  --host HOST               listen address (env TALLORA_HOST, default 127.0.0.1)
  --port PORT               listen port; 0 picks a free port and prints it
                            (env TALLORA_PORT, default 8787)
  --data-dir DIR            database, logos, outbox and server secret
                            (env TALLORA_DATA_DIR, default $XDG_DATA_HOME/tallora-server
                            or ~/.local/share/tallora-server)
  --tls-cert FILE           PEM certificate; with --tls-key serves HTTPS
                            (env TALLORA_TLS_CERT)
  --tls-key FILE            PEM private key (env TALLORA_TLS_KEY)
  --smtp-host HOST          send mail through this SMTP server instead of the outbox
                            (env TALLORA_SMTP_HOST)
  --smtp-port PORT          465 = implicit TLS, otherwise STARTTLS when offered
                            (env TALLORA_SMTP_PORT, default 587)
  --smtp-user USER          SMTP login (env TALLORA_SMTP_USER)
  --smtp-password-file FILE file holding the SMTP password (env TALLORA_SMTP_PASSWORD_FILE;
                            or the password itself in env TALLORA_SMTP_PASSWORD)
  --smtp-from ADDRESS       sender of every mail (env TALLORA_SMTP_FROM)
  --support-email ADDRESS   where support requests are mailed (env TALLORA_SUPPORT_EMAIL)
  --allow-insecure-remote   allow a non-loopback address without TLS
  --help                    show this text

Without SMTP settings every mail is written as an .eml file into <data-dir>/outbox/.

Testing (not for production use):
  --test-clock-file FILE    read the current time from FILE (epoch seconds or
                            yyyy-MM-ddTHH:mm:ssZ) on every use; the system clock while
                            the file is missing
  --test-relaxed-limits     lift the per-address and per-client code request limits so
                            end-to-end suites can sign in many times
)";
}

bool isLoopbackHost(const std::string &host)
{
    return host == "localhost" || host == "::1" || host == "[::1]" || host.rfind("127.", 0) == 0;
}

namespace {

// Accepts only 1 to 5 plain digits up to 65535: "08080" gives 8080, while "+80", "-1" and "65536"
// are rejected; 0 passes here and callers decide about it.
std::optional<int> parsePort(const std::string &text)
{
    if (text.empty() || text.size() > 5)
        return std::nullopt;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v > 65535)
        return std::nullopt;
    return v;
}

// Empty variables count as unset; with neither XDG_DATA_HOME nor HOME set, the folder is relative
// to the working directory.
std::string defaultDataDir(EnvLookup env)
{
    if (auto xdg = env("XDG_DATA_HOME"); xdg && !xdg->empty())
        return *xdg + "/tallora-server";
    if (auto home = env("HOME"); home && !home->empty())
        return *home + "/.local/share/tallora-server";
    return "./tallora-data";
}

} // namespace

ParseResult parseCommandLine(const std::vector<std::string> &args, EnvLookup env)
{
    ParseResult r;
    Config &c = r.config;
    // Returns a copy of r marked as an error, so callers write return fail(...).
    auto fail = [&](std::string msg) {
        r.kind = ParseResult::Kind::Error;
        r.message = std::move(msg);
        return r;
    };

    std::string host, port, dataDir, cert, key, smtpHost, smtpPort, smtpUser, smtpPassFile,
        smtpFrom, support;
    // Options that take a value: the flag, the environment variable that stands in when the
    // flag is absent, and where the value goes.
    struct ValueOption
    {
        const char *flag;
        const char *envName;
        std::string &target;
    };
    // Environment variables and flags share one table, so a repeated flag simply overwrites the
    // earlier value; --test-clock-file has no variable and writes straight into the config.
    const ValueOption valueOptions[] = {
        {"--host", "TALLORA_HOST", host},
        {"--port", "TALLORA_PORT", port},
        {"--data-dir", "TALLORA_DATA_DIR", dataDir},
        {"--tls-cert", "TALLORA_TLS_CERT", cert},
        {"--tls-key", "TALLORA_TLS_KEY", key},
        {"--smtp-host", "TALLORA_SMTP_HOST", smtpHost},
        {"--smtp-port", "TALLORA_SMTP_PORT", smtpPort},
        {"--smtp-user", "TALLORA_SMTP_USER", smtpUser},
        {"--smtp-password-file", "TALLORA_SMTP_PASSWORD_FILE", smtpPassFile},
        {"--smtp-from", "TALLORA_SMTP_FROM", smtpFrom},
        {"--support-email", "TALLORA_SUPPORT_EMAIL", support},
        {"--test-clock-file", nullptr, c.testClockFile},
    };
    // Environment first, so any flag read later wins.
    for (const ValueOption &o : valueOptions) {
        if (!o.envName)
            continue;
        if (auto v = env(o.envName))
            o.target = *v;
    }
    auto valueOption = [&](const std::string &flag) -> const ValueOption * {
        for (const ValueOption &o : valueOptions) {
            if (flag == o.flag)
                return &o;
        }
        return nullptr;
    };

    std::size_t i = 0;
    // backup must be the first argument, and its destination may not look like a flag: "backup
    // --data-dir x" fails.
    if (!args.empty() && args[0] == "backup") {
        r.kind = ParseResult::Kind::Backup;
        if (args.size() < 2 || args[1].rfind("--", 0) == 0)
            return fail("backup needs a destination file: tallora-server backup <dest-file>");
        r.backupDest = args[1];
        i = 2;
    }

    for (; i < args.size(); ++i) {
        const std::string &a = args[i];
        std::string name = a, value;
        bool hasInline = false;
        // Only "--" arguments split at the first '=', so "--port=8080" gives the name "--port" and
        // the value "8080", and a value may itself contain '='.
        if (auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            hasInline = true;
        }
        // Without an inline value the next argument is consumed whatever it looks like: "--host
        // --port" sets the host to "--port".
        auto next = [&](std::string &target) -> bool {
            if (hasInline) {
                target = value;
                return true;
            }
            if (i + 1 >= args.size())
                return false;
            target = args[++i];
            return true;
        };
        bool ok = true;
        // Help wins only over arguments after it; an unknown option before it has already failed.
        if (name == "--help" || name == "-h") {
            r.kind = ParseResult::Kind::Help;
            r.message = helpText();
            return r;
        } else if (const ValueOption *o = valueOption(name))
            ok = next(o->target);
        else if (name == "--allow-insecure-remote")
            c.allowInsecureRemote = true;
        else if (name == "--test-relaxed-limits")
            c.testRelaxedLimits = true;
        else if (name == "--smtp-password")
            return fail("--smtp-password is not accepted (it would show in the process list); "
                        "use --smtp-password-file or TALLORA_SMTP_PASSWORD");
        else
            return fail("unknown option: " + a + " (see --help)");
        // ok is false only when a value flag is the last argument.
        if (!ok)
            return fail("option " + name + " needs a value");
    }

    if (!host.empty())
        c.host = host;
    // Ports are checked here, after the loop, so an invalid TALLORA_PORT fails just like an
    // invalid flag.
    if (!port.empty()) {
        auto p = parsePort(port);
        if (!p)
            return fail("invalid port: " + port);
        c.port = *p;
    }
    c.dataDir = dataDir.empty() ? defaultDataDir(env) : dataDir;
    c.tlsCert = cert;
    c.tlsKey = key;
    // One without the other is an error; both empty means plain HTTP.
    if (cert.empty() != key.empty())
        return fail("--tls-cert and --tls-key must be given together");
    if (!smtpFrom.empty())
        c.smtpFrom = smtpFrom;
    if (!support.empty())
        c.supportEmail = support;

    // SMTP user, port, password and password file are ignored unless an SMTP host is set.
    if (!smtpHost.empty()) {
        SmtpSettings s;
        s.host = smtpHost;
        if (!smtpPort.empty()) {
            auto p = parsePort(smtpPort);
            // Unlike the listen port, 0 is not accepted here.
            if (!p || *p == 0)
                return fail("invalid SMTP port: " + smtpPort);
            s.port = *p;
        }
        s.user = smtpUser;
        // A password file wins over TALLORA_SMTP_PASSWORD; only its first line is used, with a
        // trailing '\r' from CRLF files stripped, since getline already drops '\n'.
        if (!smtpPassFile.empty()) {
            std::ifstream in(smtpPassFile);
            if (!in)
                return fail("cannot read the SMTP password file " + smtpPassFile);
            std::getline(in, s.password);
            while (!s.password.empty()
                   && (s.password.back() == '\r' || s.password.back() == '\n'))
                s.password.pop_back();
        } else if (auto pw = env("TALLORA_SMTP_PASSWORD")) {
            s.password = *pw;
        }
        // The sender is the --smtp-from value or the Config default, read after it was settled
        // above.
        s.from = c.smtpFrom;
        c.smtp = s;
    }

    if (r.kind == ParseResult::Kind::Run && !isLoopbackHost(c.host) && c.tlsCert.empty()
        && !c.allowInsecureRemote)
        return fail("refusing to listen on " + c.host
                    + " without TLS: give --tls-cert and --tls-key, or --allow-insecure-remote");
    return r;
}

} // namespace tallora
