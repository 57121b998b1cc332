// Network printing against a real TCP peer on loopback: the bytes that arrive,
// the port rule, the texts of every failure and the two time limits.
#include "core/base64.hpp"
#include "core/command_table.hpp"
#include "core/host_services.hpp"
#include "core/network_printer.hpp"
#include "core/print_commands.hpp"

#include "../support/fake_printer.hpp"
#include "../support/scratch_dir.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <random>

namespace zl {
namespace {

using namespace std::chrono_literals;
using testing::FakePrinter;

// 63 letters is the longest label a host name may have; this one can never
// be resolved, and the resolver refuses it without asking any name server.
const std::string unresolvable = std::string(64, 'a') + ".invalid";

// The first 256 bytes are 0 to 255 in order, so any size of at least 256 contains every byte
// value. The rest comes from a generator with the fixed seed 7, so every run sends the same bytes.
Bytes every_byte_value(std::size_t size) {
    Bytes bytes(size);
    std::mt19937 random(7);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = i < 256 ? static_cast<std::uint8_t>(i) : static_cast<std::uint8_t>(random());
    return bytes;
}

// Copies the bytes into a string, the form in which the fake printer hands back what it received.
std::string as_text(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

// A port nobody listens on: bound once, then released.
std::uint16_t closed_port() {
    // Binding to port 0 on loopback makes the kernel pick a free port. getsockname reads that port
    // back, and close releases it, so a connection to it is refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// A listener that never accepts, with its queue of pending connections full:
// a further connection attempt hangs in the handshake, as with a printer that
// is switched off behind a router that drops packets.
class FullListener {
  public:
    // The listen backlog is 0 and nothing ever calls accept. Non-blocking connects then fill the
    // queue of pending connections.
    FullListener() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listener_, 0);
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // At most 16 attempts. A connect whose socket does not become writable within 200 ms has
        // stalled in the handshake, which shows that the queue is full.
        for (int i = 0; i < 16 && !full_; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            // Every filler stays open until the destructor, because closing one could free a place
            // in the queue.
            fillers_.push_back(fd);
            ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            pollfd p{fd, POLLOUT, 0};
            // poll returning 0 means the 200 ms ran out with no event.
            if (::poll(&p, 1, 200) == 0)
                full_ = true;
        }
    }
    ~FullListener() {
        for (int fd : fillers_)
            ::close(fd);
        ::close(listener_);
    }
    std::uint16_t port() const { return port_; }
    // False when all 16 connects completed. The timeout test then stops at its ASSERT instead of
    // waiting on a connection that would succeed.
    bool full() const { return full_; }

  private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    bool full_ = false;
    std::vector<int> fillers_;
};

class NetworkPrintTest : public ::testing::Test {
  protected:
    NetworkPrintTest() {
        add_print_commands(table);
        host.folders.temp = scratch.path();
    }

    // A null escpos leaves the member out entirely, so the "no payload" case tests a missing
    // member, not a null one.
    Result<Json> print(const Json& config, const Json& escpos) {
        Json req = {{"config", config}};
        if (!escpos.is_null())
            req["escpos_base64"] = escpos;
        return table.dispatch("print_thermal_job", Json{{"req", req}}, host);
    }
    // The port is stored as a JSON number, the only form the command accepts (a text port is
    // refused in the commands test).
    static Json network_config(const std::string& host_text, std::uint16_t port) {
        return {{"mode", "network_tcp"}, {"network_host", host_text}, {"network_port", port}};
    }

    testing::ScratchDir scratch;
    CommandTable table;
    HostServices host;
};

TEST_F(NetworkPrintTest, JobArrivesByteForByteAndNothingIsLeftBehind) {
    FakePrinter printer;
    // 3 MiB plus 17 bytes is far more than a single write can move. Because 3 MiB is divisible by
    // 3 and 17 leaves 2, the base64 text ends in one '=', so padding is decoded too.
    const auto job = every_byte_value(3 * 1024 * 1024 + 17);
    auto done = print(network_config("127.0.0.1", printer.port()), base64_encode(job));
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(*done, "تمت الطباعة على 127.0.0.1:" + std::to_string(printer.port()));
    ASSERT_TRUE(printer.wait_for_jobs(1));
    ASSERT_EQ(printer.jobs().size(), 1u);
    // EXPECT_TRUE on == rather than EXPECT_EQ, so a mismatch prints only the received size instead
    // of two 3 MiB strings.
    EXPECT_TRUE(printer.jobs()[0] == as_text(job)) << "received " << printer.jobs()[0].size();
    // A network job must leave no temporary file behind.
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

TEST_F(NetworkPrintTest, PortZeroMeansTheDefaultPortButTheTextShowsTheStoredValues) {
    FakePrinter printer;
    // Port 0 must be replaced by default_port, which here is the fake printer's port.
    NetworkPrinter network({.default_port = printer.port()});
    host.network = &network;
    // Spaces around the host and the payload are not part of them.
    auto done =
        print(network_config("  127.0.0.1 ", 0), "  " + base64_encode(Bytes{0x1b, 0x40}) + "\n");
    ASSERT_TRUE(done) << done.error();
    // The trimmed host is used to connect, but the success text shows the host and port exactly as
    // stored: padded host and ":0".
    EXPECT_EQ(*done, "تمت الطباعة على   127.0.0.1 :0");
    ASSERT_TRUE(printer.wait_for_jobs(1));
    EXPECT_EQ(printer.jobs()[0], "\x1b\x40");
}

TEST_F(NetworkPrintTest, EachRefusalHasItsOwnTextInTheOrderOfTheChecks) {
    const auto refused = closed_port();
    const auto good = base64_encode(Bytes{1, 2, 3});
    struct Case {
        const char* what;
        Json config;
        Json escpos;
        std::string text;
    };
    // "disabled" fails even with the invalid payload "@@", so the mode is checked first, and an
    // unknown mode gets the same text. After that, a bad payload ("AB-D", '-' at offset 2) is
    // reported before the empty host. The host is then checked, then resolved, then connected to.
    const std::vector<Case> cases = {
        {"disabled, before any data is looked at",
         {{"mode", "disabled"}},
         "@@",
         "الطباعة الحرارية الصامتة غير مفعّلة"},
        {"unknown mode",
         {{"mode", "bluetooth"}, {"network_host", "127.0.0.1"}},
         good,
         "الطباعة الحرارية الصامتة غير مفعّلة"},
        {"no payload", network_config("127.0.0.1", refused), nullptr,
         "بيانات الطباعة ESC/POS غير موجودة"},
        {"bad base64 is reported before the empty host", network_config("", refused), "AB-D",
         "بيانات base64 غير صالحة: invalid character '-' at offset 2"},
        {"empty host", network_config("", refused), good, "اكتب عنوان IP الخاص بالطابعة الشبكية"},
        {"host of spaces only", network_config(" \t ", refused), good,
         "اكتب عنوان IP الخاص بالطابعة الشبكية"},
        {"unresolvable name", network_config(unresolvable, 9100), good,
         "عنوان الطابعة غير صالح (" + unresolvable + ":9100): Name or service not known"},
        {"refused connection", network_config("127.0.0.1", refused), good,
         "تعذر الاتصال بالطابعة 127.0.0.1:" + std::to_string(refused) + ": Connection refused"},
    };
    // All cases share one refused port, since none of them should get as far as a working
    // connection.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto done = print(c.config, c.escpos);
        ASSERT_FALSE(done) << *done;
        EXPECT_EQ(done.error(), c.text);
    }
}

// The request has no config, so the settings must come from desktop-printer.json in the config
// folder, written here with the same keys a request would carry.
TEST_F(NetworkPrintTest, StoredSettingsAreUsedWhenTheRequestCarriesNone) {
    FakePrinter printer;
    host.folders.config = scratch / "config";
    std::filesystem::create_directories(host.folders.config);
    {
        std::ofstream file(host.folders.config / "desktop-printer.json");
        file << network_config("127.0.0.1", printer.port()).dump();
    }
    auto done =
        table.dispatch("print_thermal_job",
                       Json{{"req", {{"escpos_base64", base64_encode(Bytes{'o', 'k'})}}}}, host);
    ASSERT_TRUE(done) << done.error();
    ASSERT_TRUE(printer.wait_for_jobs(1));
    EXPECT_EQ(printer.jobs()[0], "ok");
}

TEST_F(NetworkPrintTest, ConnectLimitEndsAHandshakeThatNeverCompletes) {
    // The default limits: 4 s to connect when printing, 6 s to send, 3 s to connect when testing,
    // and port 9100.
    EXPECT_EQ(NetworkLimits{}.connect, 4s);
    EXPECT_EQ(NetworkLimits{}.send, 6s);
    EXPECT_EQ(NetworkLimits{}.test_connect, 3s);
    EXPECT_EQ(NetworkLimits{}.default_port, 9100);

    FullListener listener;
    // Without a full queue the connect would complete, and the timeout could not be shown.
    ASSERT_TRUE(listener.full()) << "could not fill the listener's queue";
    const auto address = "127.0.0.1:" + std::to_string(listener.port());

    // Printing waits for the print limit, testing for the test limit; the other
    // limit is far longer, so finishing early shows which one applied.
    NetworkPrinter printing({.connect = 300ms, .test_connect = 60s});
    host.network = &printing;
    auto started = std::chrono::steady_clock::now();
    auto done = print(network_config("127.0.0.1", listener.port()), base64_encode(Bytes{1}));
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), "تعذر الاتصال بالطابعة " + address + ": Connection timed out");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);

    // The same listener with the limits swapped, so the test command must end on the 300 ms test
    // limit.
    NetworkPrinter testing({.connect = 60s, .test_connect = 300ms});
    host.network = &testing;
    started = std::chrono::steady_clock::now();
    auto tested = table.dispatch("test_network_printer",
                                 Json{{"host", "127.0.0.1"}, {"port", listener.port()}}, host);
    ASSERT_FALSE(tested);
    EXPECT_EQ(tested.error(), "تعذر الاتصال بـ " + address + ": Connection timed out");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
}

TEST_F(NetworkPrintTest, SendLimitEndsAJobThePrinterNeverReads) {
    // The fake printer never reads and has a 4096-byte receive buffer, so an 8 MiB job fills the
    // socket buffers and the send blocks until the 300 ms send limit ends it.
    FakePrinter printer({.reads = false, .receive_buffer = 4096});
    NetworkPrinter network({.send = 300ms});
    host.network = &network;
    const Bytes job(8 * 1024 * 1024, 0x55);
    auto done = print(network_config("127.0.0.1", printer.port()), base64_encode(job));
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), "فشل إرسال البيانات للطابعة: Connection timed out");
    // A single connection shows the job was not retried after the send failed.
    EXPECT_EQ(printer.connections(), 1u);
}

TEST_F(NetworkPrintTest, PrinterTestConnectsAndSendsNothing) {
    FakePrinter printer;
    NetworkPrinter network({.default_port = printer.port()});
    host.network = &network;
    const auto address = "127.0.0.1:" + std::to_string(printer.port());

    // The host has spaces around it and the port is 0. The success text shows the trimmed host and
    // the default port actually used, unlike the print text, which shows the stored values.
    auto done =
        table.dispatch("test_network_printer", Json{{"host", " 127.0.0.1 "}, {"port", 0u}}, host);
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(*done, "الاتصال ناجح بالطابعة " + address);
    ASSERT_TRUE(printer.wait_for_jobs(1));
    // The fake printer records the connection as a job with no bytes, so the test connected and
    // closed without sending anything.
    EXPECT_EQ(printer.jobs()[0], "");

    const auto refused = closed_port();
    struct Case {
        Json args;
        std::string text;
    };
    // Each failure of the test command has its own shorter text, different from the print texts
    // for the same causes.
    const std::vector<Case> cases = {
        {Json{{"host", "  "}, {"port", 9100u}}, "اكتب عنوان IP الخاص بالطابعة"},
        {Json{{"host", unresolvable}, {"port", 9100u}},
         "عنوان غير صالح: Name or service not known"},
        {Json{{"host", "127.0.0.1"}, {"port", refused}},
         "تعذر الاتصال بـ 127.0.0.1:" + std::to_string(refused) + ": Connection refused"},
    };
    for (const auto& c : cases) {
        auto failed = table.dispatch("test_network_printer", c.args, host);
        ASSERT_FALSE(failed) << *failed;
        EXPECT_EQ(failed.error(), c.text);
    }
    // A port outside 0..65535 is the argument's error, before anything is tried.
    auto bad =
        table.dispatch("test_network_printer", Json{{"host", "127.0.0.1"}, {"port", 70000u}}, host);
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().find("port"), std::string::npos);
}

} // namespace
} // namespace zl
