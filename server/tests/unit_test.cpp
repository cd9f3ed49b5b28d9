// Pure rules that the black-box suites cannot pin down precisely.
#include "core/config.h"
#include "core/dates.h"
#include "core/money.h"
#include "core/text.h"
#include "services/image_sniffer.h"

#include <gtest/gtest.h>

#include <map>

using namespace tallora;

// Each case pairs an input with its rounded result: halves go away from zero on both signs, while
// 1.005 expects 1.0, which matches the nearest double to 1.005 lying just below it.
TEST(Money, RoundToCentsMatchesTheClientRule)
{
    struct Case
    {
        double in, out;
    } cases[] = {
        {10, 10.0}, {0.125, 0.13}, {-0.125, -0.13}, {1.005, 1.0}, {99.999, 100.0}, {2.5, 2.5}, {0.005, 0.01},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(money::roundToCents(c.in), c.out) << c.in;
}

// Cents print as a whole number when they divide by 100 and otherwise with trailing zeros dropped:
// 11800 gives 118, 30 gives 0.3, and -13 keeps its sign as -0.13.
TEST(Money, AmountsAreIntegersWhenWholeElseTwoDecimals)
{
    EXPECT_EQ(money::centsToJson(11800).dump(), "118");
    EXPECT_EQ(money::centsToJson(10005).dump(), "100.05");
    EXPECT_EQ(money::centsToJson(-13).dump(), "-0.13");
    EXPECT_EQ(money::centsToJson(30).dump(), "0.3");
}

// Each text goes through numberText and back through numberFromText and must dump the same as a
// direct parse, so 18 stays an integer while 18.0 stays a float.
TEST(Money, NumberTextKeepsTheKindTheClientSent)
{
    for (const char *text : {"18", "18.0", "12.5", "-3", "1e+20"})
        EXPECT_EQ(money::numberFromText(money::numberText(nlohmann::json::parse(text))).dump(),
                  nlohmann::json::parse(text).dump());
}

// Dates must use zero-padded year-month-day and name a real calendar day, so February 29 passes
// only in a leap year; previousMonthStart crosses back into the prior year from January.
TEST(Dates, StrictCalendarDays)
{
    EXPECT_TRUE(parseDate("2024-02-29"));
    EXPECT_FALSE(parseDate("2025-02-29"));
    EXPECT_FALSE(parseDate("2025-13-01"));
    EXPECT_FALSE(parseDate("31/12/2025"));
    EXPECT_FALSE(parseDate("2025-1-01"));
    EXPECT_EQ(formatDate(previousMonthStart({2025, 1, 20})), "2024-12-01");
    EXPECT_EQ(parseIsoTimestamp("2025-03-13T12:00:00Z"), 1741867200);
    EXPECT_EQ(isoTimestamp(1741867200), "2025-03-13T12:00:00Z");
}

namespace {

// After the fixed 16-byte prefix, width and height are appended most significant byte first,
// followed by 13 zero bytes; the tests below shorten or zero these fields to check rejection.
std::string pngHeader(unsigned w, unsigned h)
{
    std::string d("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (unsigned v : {w, h})
        for (int shift : {24, 16, 8, 0})
            d += static_cast<char>((v >> shift) & 0xFF);
    return d + std::string(13, '\0');
}

} // namespace

TEST(ImageSniffer, ReadsTypeAndSizeFromMagicBytes)
{
    auto png = sniffImage(pngHeader(640, 480));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->contentType, "image/png");
    EXPECT_EQ(png->width, 640u);
    EXPECT_EQ(png->height, 480u);

    std::string gif = "GIF89a";
    gif += std::string("\x20\x03\x58\x02", 4); // 800 x 600, little endian
    gif += std::string(20, '\0');
    auto g = sniffImage(gif);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->width, 800u);
    EXPECT_EQ(g->height, 600u);

    // JPEG: SOI, an APP0 segment to skip, then SOF0 with height 100 and width 200.
    std::string jpg("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xC0\x00\x11\x08\x00\x64\x00\xC8", 17);
    jpg += std::string(16, '\0');
    auto j = sniffImage(jpg);
    ASSERT_TRUE(j);
    EXPECT_EQ(j->contentType, "image/jpeg");
    EXPECT_EQ(j->width, 200u);
    EXPECT_EQ(j->height, 100u);

    std::string webp = "RIFF";
    webp += std::string("\0\0\0\0", 4) + "WEBPVP8X" + std::string(8, '\0');
    webp += std::string("\xFF\x0F\x00\x09\x00\x00", 6); // canvas 4096 x 10
    webp += std::string(8, '\0');
    auto w = sniffImage(webp);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->width, 4096u);
    EXPECT_EQ(w->height, 10u);

    // Three inputs are rejected: text with no known signature, a zero width, and a PNG cut to 20
    // bytes, which keeps the width but drops the height.
    EXPECT_FALSE(sniffImage("hello, this is not an image at all....."));
    EXPECT_FALSE(sniffImage(pngHeader(0, 10)));
    EXPECT_FALSE(sniffImage(pngHeader(10, 10).substr(0, 20)));
}

namespace {

// parseCommandLine reads variables through this lookup, so the test controls HOME and the TALLORA
// variables without touching the process environment.
std::map<std::string, std::string> g_env;
std::optional<std::string> fakeEnv(const char *name)
{
    auto it = g_env.find(name);
    if (it == g_env.end())
        return std::nullopt;
    return it->second;
}

} // namespace

TEST(Config, FlagsWinOverEnvironmentAndRemoteNeedsTls)
{
    // The flag's 9100 beats the environment's 9000, and the default data folder derives from HOME.
    g_env = {{"TALLORA_PORT", "9000"}, {"TALLORA_HOST", "127.0.0.1"}, {"HOME", "/home/u"}};
    auto r = parseCommandLine({"--port", "9100"}, fakeEnv);
    ASSERT_EQ(r.kind, ParseResult::Kind::Run);
    EXPECT_EQ(r.config.port, 9100);
    EXPECT_EQ(r.config.dataDir, "/home/u/.local/share/tallora-server");

    r = parseCommandLine({}, fakeEnv);
    EXPECT_EQ(r.config.port, 9000);

    // Binding to all interfaces is an error unless --allow-insecure-remote is given; a password
    // passed as a plain flag and a port above 65535 are errors too.
    EXPECT_EQ(parseCommandLine({"--host", "0.0.0.0"}, fakeEnv).kind, ParseResult::Kind::Error);
    EXPECT_EQ(parseCommandLine({"--host", "0.0.0.0", "--allow-insecure-remote"}, fakeEnv).kind,
              ParseResult::Kind::Run);
    EXPECT_EQ(parseCommandLine({"--smtp-password", "x"}, fakeEnv).kind, ParseResult::Kind::Error);
    EXPECT_EQ(parseCommandLine({"--port", "70000"}, fakeEnv).kind, ParseResult::Kind::Error);

    // The backup subcommand takes the destination as its next word and still accepts --data-dir.
    r = parseCommandLine({"backup", "/tmp/b.db", "--data-dir", "/d"}, fakeEnv);
    EXPECT_EQ(r.kind, ParseResult::Kind::Backup);
    EXPECT_EQ(r.backupDest, "/tmp/b.db");
    EXPECT_EQ(r.config.dataDir, "/d");
}

// Folding lowers Latin, Greek and Cyrillic capitals, including accented and stroked letters, and
// leaves caseless scripts, digits and punctuation unchanged.
TEST(Text, FoldCaseCoversCommonScripts)
{
    EXPECT_EQ(foldCase("Blue OAK"), "blue oak");
    EXPECT_EQ(foldCase("ÉCOLE Ÿ Łódź"), "école ÿ łódź");
    EXPECT_EQ(foldCase("ΑΘΗΝΑ МОСКВА Ёлка"), "αθηνα москва ёлка");
    EXPECT_EQ(foldCase("मुंबई 50%"), "मुंबई 50%");
    EXPECT_EQ(foldCase(std::string("A\xFF\xC3")), std::string("a\xFF\xC3")) << "invalid bytes pass through";
}
