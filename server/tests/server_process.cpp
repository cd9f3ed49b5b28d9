/*
 * Runs the server binary as a child process for black-box tests and provides helpers to talk to
 * it. Construction creates a private temporary root that holds the data folder, the clock file and
 * the stderr log. It then writes the first clock value and calls start, which forks the binary and
 * reads its first stdout line to learn the port. stop and kill9 both end the child through
 * endWith, which reaps it, and start can then run again on the same data folder. The free helpers
 * build on call, and signing up or logging in reads the one-time code from .eml files in the data
 * folder's outbox.
 */
#include "server_process.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tallora::test {

ServerProcess::ServerProcess()
    : ServerProcess(Options{})
{}

ServerProcess::ServerProcess(Options options)
    : m_options(std::move(options))
{
    // mkdtemp fills in the six X characters in place, so the template must be a writable array;
    // the resulting path becomes the root that the destructor deletes.
    char tmpl[] = "/tmp/tallora-server-test-XXXXXX";
    m_root = mkdtemp(tmpl);
    m_dataDir = m_root + "/data";
    m_clockFile = m_root + "/clock";
    // A fixed mid-month noon keeps date arithmetic in tests away from day and month edges.
    setClock(1741867200); // 2025-03-13T12:00:00Z
    // Starting only after setClock means the clock file already exists when the server first reads
    // it.
    start();
}

ServerProcess::~ServerProcess()
{
    stop();
    std::error_code ec;
    // The error_code overload keeps cleanup from throwing inside the destructor.
    fs::remove_all(m_root, ec);
}

void ServerProcess::start()
{
    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    // Port 0 lets the server pick a free port, which it announces on stdout for the parent to
    // parse.
    std::vector<std::string> args = {TALLORA_SERVER_BIN, "--port", "0", "--data-dir", m_dataDir,
                                     "--test-clock-file", m_clockFile};
    if (m_options.relaxedLimits)
        args.push_back("--test-relaxed-limits");
    for (const auto &a : m_options.extraArgs)
        args.push_back(a);
    const std::string logPath = m_root + "/server.log";

    m_pid = fork();
    // In the child, stdout goes to the pipe the parent reads and stderr is appended to server.log,
    // so the log keeps output from earlier runs across restarts. argv points into args, which
    // stays alive until execv replaces the process, and _exit(127) is reached only if execv
    // returns.
    if (m_pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        FILE *err = fopen(logPath.c_str(), "a");
        if (err)
            dup2(fileno(err), STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // Fixed zone so local calendar days match the UTC test clock.
        setenv("TZ", "UTC", 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent closes its copy of the write end so read returns 0 once the child exits without
    // printing, instead of blocking.
    close(out[1]);
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Reads until a newline arrives or 20 seconds pass, recomputing the remaining time before each
    // poll so repeated partial reads cannot stretch the deadline.
    while (line.find('\n') == std::string::npos) {
        pollfd p{out[0], POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0)
            break;
        char buf[256];
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0)
            break;
        line.append(buf, static_cast<std::size_t>(n));
    }
    close(out[0]);
    std::smatch m;
    if (!std::regex_search(line, m, std::regex(R"(^tallora-server listening on https?://127\.0\.0\.1:(\d+)\n)")))
        throw std::runtime_error("server did not start: '" + line + "' log: " + log());
    m_port = std::stoi(m[1]);
}

void ServerProcess::stop()
{
    endWith(SIGTERM);
}

void ServerProcess::kill9()
{
    endWith(SIGKILL);
}

// A pid at or below zero means no child is running, so a second stop or kill9, or the destructor
// after kill9, does nothing; waitpid makes sure the process has fully exited before the caller
// continues or restarts.
void ServerProcess::endWith(int signal)
{
    if (m_pid <= 0)
        return;
    kill(m_pid, signal);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
}

std::string ServerProcess::log() const
{
    std::ifstream in(m_root + "/server.log");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Writing a temporary file and renaming it over the clock file means a server reading at any
// moment sees either the old or the new whole value; m_clock keeps the value for advanceClock and
// clockNow.
void ServerProcess::setClock(long long epochSeconds)
{
    m_clock = epochSeconds;
    const std::string tmp = m_clockFile + ".tmp";
    {
        std::ofstream out(tmp);
        out << epochSeconds << "\n";
    }
    fs::rename(tmp, m_clockFile);
}

void ServerProcess::advanceClock(long long seconds)
{
    setClock(m_clock + seconds);
}

std::vector<std::string> ServerProcess::outboxFiles() const
{
    std::vector<std::string> files;
    // Keeps only .eml files and sorts the full paths, so the order follows file names.
    for (const auto &e : fs::directory_iterator(m_dataDir + "/outbox"))
        if (e.path().extension() == ".eml")
            files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

std::string ServerProcess::latestCode(const std::string &email) const
{
    auto files = outboxFiles();
    // Walks the sorted paths from the last one back and takes the first mail with the code subject
    // that is addressed to this exact recipient; the address must fill a whole CRLF-delimited To
    // line, so a longer address that contains this one does not match.
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        std::ifstream in(*it);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string text = ss.str();
        if (text.find("\r\nTo: " + email + "\r\n") == std::string::npos
            || text.find("Your Tallora code") == std::string::npos)
            continue;
        // Searching only from the blank line after the headers keeps digits in headers out; the
        // first standalone six-digit run wins, and an empty string means no matching mail.
        const std::string body = text.substr(text.find("\r\n\r\n"));
        std::smatch m;
        if (std::regex_search(body, m, std::regex(R"(\b(\d{6})\b)")))
            return m[1];
    }
    return {};
}

httplib::Client ServerProcess::client() const
{
    // Each call builds a fresh client; the 20-second read timeout leaves room for slow requests.
    httplib::Client c("127.0.0.1", m_port);
    c.set_connection_timeout(5);
    c.set_read_timeout(20);
    return c;
}

Response call(ServerProcess &server,
              const std::string &method,
              const std::string &path,
              const Json &body,
              const std::string &token)
{
    auto c = server.client();
    httplib::Headers headers;
    if (!token.empty())
        headers.emplace("Authorization", "Bearer " + token);
    const std::string full = "/api" + path;
    // A null body sends an empty payload, and any other JSON is serialized.
    const std::string payload = body.is_null() ? std::string() : body.dump();
    httplib::Result r = [&] {
        if (method == "GET")
            return c.Get(full, headers);
        if (method == "POST")
            return c.Post(full, headers, payload, "application/json");
        if (method == "PUT")
            return c.Put(full, headers, payload, "application/json");
        if (method == "PATCH")
            return c.Patch(full, headers, payload, "application/json");
        // Any method other than GET, POST, PUT or PATCH is sent as DELETE.
        return c.Delete(full, headers, payload, "application/json");
    }();
    Response out;
    // Only a missing reply throws; an error status still returns normally so the test can check
    // it.
    if (!r)
        throw std::runtime_error("request failed: " + method + " " + path);
    out.status = r->status;
    out.headers = r->headers;
    if (!r->body.empty())
        out.body = Json::parse(r->body, nullptr, false);
    return out;
}

namespace {

Account verify(ServerProcess &s, const std::string &email, const std::string &purpose)
{
    // The address is lowercased only to find the mail, because latestCode matches the To line
    // exactly; the verify request still sends the address as given.
    std::string lower = email;
    for (auto &ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const std::string code = s.latestCode(lower);
    // EXPECT rather than ASSERT lets the helper still return an Account, with empty tokens if
    // verification failed.
    EXPECT_EQ(code.size(), 6u) << "no code in the outbox for " << email;
    auto r = call(s, "POST", "/auth/otp/verify", {{"email", email}, {"code", code}, {"purpose", purpose}});
    EXPECT_EQ(r.status, 200) << r.body.dump();
    Account a;
    a.email = email;
    a.access = r.body.value("access_token", "");
    a.refresh = r.body.value("refresh_token", "");
    if (r.body.contains("user")) {
        a.userId = r.body["user"].value("id", "");
        a.businessId = r.body["user"].value("business_id", "");
    }
    return a;
}

} // namespace

// Signing up takes two requests: one asks for a code and sends the business and owner names, and
// the other verifies the mailed code with purpose signup.
Account signUp(ServerProcess &s, const std::string &email, const std::string &business, const std::string &owner)
{
    auto r = call(s, "POST", "/auth/otp/request",
                  {{"email", email}, {"purpose", "signup"}, {"business_name", business}, {"owner_name", owner}});
    EXPECT_EQ(r.status, 200) << r.body.dump();
    return verify(s, email, "signup");
}

Account logIn(ServerProcess &s, const std::string &email)
{
    auto r = call(s, "POST", "/auth/otp/request", {{"email", email}, {"purpose", "login"}});
    EXPECT_EQ(r.status, 200) << r.body.dump();
    return verify(s, email, "login");
}

// If the status is not 200, ASSERT_EQ returns early and the account keeps its old tokens;
// otherwise both tokens are replaced with the new pair.
void refresh(ServerProcess &s, Account &a)
{
    auto r = call(s, "POST", "/auth/refresh", {{"refresh_token", a.refresh}});
    ASSERT_EQ(r.status, 200) << r.body.dump();
    a.access = r.body["access_token"];
    a.refresh = r.body["refresh_token"];
}

std::string createClient(ServerProcess &s, const Account &a, const std::string &name)
{
    auto r = call(s, "POST", "/clients", {{"name", name}}, a.access);
    EXPECT_EQ(r.status, 201) << r.body.dump();
    return r.body.value("id", "");
}

// Quantity, price and tax stay as raw JSON so tests can send integers, decimals, strings or other
// values to probe validation; keys come out in this order because Json is ordered.
Json line(const std::string &description, const Json &quantity, const Json &unitPrice, const Json &taxRate)
{
    return {{"description", description}, {"quantity", quantity}, {"unit_price", unitPrice}, {"tax_rate", taxRate}};
}

} // namespace tallora::test
