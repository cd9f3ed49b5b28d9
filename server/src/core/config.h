/*
 * Plain data passed from parseCommandLine to startup. Config fields keep their defaults unless a
 * flag or environment variable sets them. ParseResult's kind decides which other fields matter:
 * backupDest only for Backup, and message only for Help or Error. EnvLookup is a plain function
 * pointer, so the lookup it names cannot capture state.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tallora {

struct SmtpSettings
{
    std::string host;
    int port = 587;
    std::string user;
    std::string password; // from a file or the environment only
    std::string from;
};

struct Config
{
    std::string host = "127.0.0.1";
    // 0 binds a free port chosen at startup.
    int port = 8787;
    std::string dataDir;
    std::string tlsCert;
    std::string tlsKey;
    std::optional<SmtpSettings> smtp;
    std::string smtpFrom = "Tallora <no-reply@tallora.local>";
    std::string supportEmail = "support@tallora.local";
    bool allowInsecureRemote = false;

    // Testing only.
    std::string testClockFile;
    bool testRelaxedLimits = false;
};

struct ParseResult
{
    enum class Kind { Run, Backup, Help, Error } kind = Kind::Run;
    Config config;
    std::string backupDest;
    std::string message; // help text or error
};

using EnvLookup = std::optional<std::string> (*)(const char *name);

ParseResult parseCommandLine(const std::vector<std::string> &args, EnvLookup env);
std::string helpText();
bool isLoopbackHost(const std::string &host);

} // namespace tallora
