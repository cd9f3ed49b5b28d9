// Crash safety and backups.
#include "server_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

using namespace tallora::test;

TEST(Durability, KillNineLosesNoAcknowledgedWrite)
{
    ServerProcess s;
    Account a = signUp(s, "crash@x.test");
    std::mutex mutex;
    std::vector<std::string> acknowledged;
    std::atomic<bool> stop{false};

    // Each writer uses its own connection and records an id only after a 201 reply, so the list
    // holds only writes the server confirmed before it was killed.
    auto writer = [&](int worker) {
        auto c = s.client();
        c.set_read_timeout(5);
        for (int i = 0; !stop; ++i) {
            const Json body = {{"name", "W" + std::to_string(worker) + "-" + std::to_string(i)}};
            auto r = c.Post("/api/clients", {{"Authorization", "Bearer " + a.access}}, body.dump(), "application/json");
            if (!r)
                break; // the server died mid-request: that write was never acknowledged
            if (r->status == 201) {
                std::lock_guard lock(mutex);
                acknowledged.push_back(Json::parse(r->body)["id"]);
            }
        }
    };
    std::thread t1(writer, 1), t2(writer, 2);
    // Polls every 20 ms until at least 60 writes are confirmed, so the kill lands while both
    // writers are still sending.
    while (true) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::lock_guard lock(mutex);
        if (acknowledged.size() >= 60)
            break;
    }
    // The kill comes before stop is set, so writers are mid-request; their pending calls return no
    // result and the loop leaves through the break.
    s.kill9();
    stop = true;
    t1.join();
    t2.join();

    s.start();
    std::size_t found = 0;
    // Pages through all clients 100 at a time until an empty page appears. Each row is counted
    // only if its id was acknowledged, so surviving unacknowledged rows do not raise the total,
    // and found equals the list size only when every confirmed id is present.
    for (int offset = 0;; offset += 100) {
        auto r = call(s, "GET", "/clients?limit=100&offset=" + std::to_string(offset), nullptr, a.access);
        ASSERT_EQ(r.status, 200) << "the session survives the crash too";
        if (r.body["data"].empty())
            break;
        for (const auto &c : r.body["data"])
            found += std::count(acknowledged.begin(), acknowledged.end(), c["id"].get<std::string>());
    }
    EXPECT_EQ(found, acknowledged.size());
}

TEST(Durability, BackupSubcommandCopiesTheLiveDatabase)
{
    ServerProcess s;
    Account a = signUp(s, "bak@x.test");
    createClient(s, a, "Kept in the backup");
    // The backup lands in the test root beside the data folder, so replacing files in the data
    // folder later leaves it untouched.
    const std::string dest = s.dataDir() + "/../backup.db";
    const std::string cmd = std::string(TALLORA_SERVER_BIN) + " backup " + dest + " --data-dir " + s.dataDir()
                            + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_TRUE(std::filesystem::exists(dest));

    // A server started on a copy of the data folder with the backup sees the same records.
    s.stop();
    std::filesystem::copy_file(dest, s.dataDir() + "/tallora.db", std::filesystem::copy_options::overwrite_existing);
    // Deleting the side files next to tallora.db means the restarted server reads only what the
    // backup copied.
    std::filesystem::remove(s.dataDir() + "/tallora.db-wal");
    std::filesystem::remove(s.dataDir() + "/tallora.db-shm");
    s.start();
    auto r = call(s, "GET", "/clients", nullptr, a.access);
    ASSERT_EQ(r.status, 200);
    // Exactly one client proves that the backup holds the record created before it.
    ASSERT_EQ(r.body["data"].size(), 1u);
    EXPECT_EQ(r.body["data"][0]["name"], "Kept in the backup");
}
