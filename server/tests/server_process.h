#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tallora::test {

// Ordered, so tests can check the order of validation fields.
using Json = nlohmann::ordered_json;

// The real tallora-server binary on a free loopback port with its own temporary data folder.
class ServerProcess
{
public:
    struct Options
    {
        bool relaxedLimits = true;
        std::vector<std::string> extraArgs;
    };

    ServerProcess();
    explicit ServerProcess(Options options);
    ~ServerProcess();
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    void start();
    void stop();  // SIGTERM, then wait
    void kill9(); // no chance to clean up

    int port() const { return m_port; }
    const std::string &dataDir() const { return m_dataDir; }
    std::string log() const; // what the server wrote to stderr

    // Moves the server's clock; it reads the file on every use.
    void setClock(long long epochSeconds);
    void advanceClock(long long seconds);
    long long clockNow() const { return m_clock; }

    // The 6-digit code of the newest mail to this address in the outbox.
    std::string latestCode(const std::string &email) const;
    std::vector<std::string> outboxFiles() const;

    httplib::Client client() const;

private:
    void endWith(int signal); // signals the server and reaps it
    Options m_options;
    std::string m_root;
    std::string m_dataDir;
    std::string m_clockFile;
    long long m_clock = 0;
    int m_pid = -1;
    int m_port = 0;
};

struct Response
{
    int status = 0;
    Json body;
    httplib::Headers headers;
};

struct Account
{
    std::string email;
    std::string access;
    std::string refresh;
    std::string userId;
    std::string businessId;
};

// Thin JSON helpers; token may be empty.
Response call(ServerProcess &server,
              const std::string &method,
              const std::string &path,
              const Json &body = nullptr,
              const std::string &token = {});

Account signUp(ServerProcess &server,
               const std::string &email,
               const std::string &business = "Acme Interiors",
               const std::string &owner = "Asha Rao");
Account logIn(ServerProcess &server, const std::string &email);
// New token pair for a session whose access token expired while a test moved the clock.
void refresh(ServerProcess &server, Account &account);

// Small fixtures used across suites.
std::string createClient(ServerProcess &s, const Account &a, const std::string &name = "Blue Oak");
Json line(const std::string &description, const Json &quantity, const Json &unitPrice, const Json &taxRate = 0);

} // namespace tallora::test
