// The spooler for real: a private CUPS scheduler whose queues send to a fake
// network printer on loopback. What the scheduler does with each job is read
// back from the scheduler itself.
#include "core/base64.hpp"
#include "core/command_table.hpp"
#include "core/host_services.hpp"
#include "core/print_commands.hpp"
#include "platform/linux/cups_spooler.hpp"

#include "../support/fake_printer.hpp"
#include "../support/private_cupsd.hpp"
#include "../support/scratch_dir.hpp"
#include "../support/tiny_png.hpp"

#include <gtest/gtest.h>

#include <cups/cups.h>

#include <cmath>
#include <map>
#include <random>
#include <regex>

namespace zl {
namespace {

using testing::FakePrinter;
using testing::PrivateCupsd;
namespace fs = std::filesystem;

using Attributes = std::map<std::string, std::string>;

// Every attribute of the newest job on `printer`, as text.
Attributes newest_job(const std::string& server, const std::string& printer) {
    // The server is given as host:port. Splitting at the last colon takes the text after it as the
    // port.
    const auto colon = server.rfind(':');
    // The connection is IPv4, unencrypted and blocking, with a 5000 ms timeout. httpClose runs
    // when the pointer goes out of scope.
    std::unique_ptr<http_t, decltype(&httpClose)> http(
        httpConnect2(server.substr(0, colon).c_str(), std::stoi(server.substr(colon + 1)), nullptr,
                     AF_INET, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr),
        &httpClose);
    if (!http)
        return {};
    cups_job_t* jobs = nullptr;
    // All jobs are listed, completed ones included, and the highest job id is taken as the newest.
    const int count = cupsGetJobs2(http.get(), &jobs, printer.c_str(), 0, CUPS_WHICHJOBS_ALL);
    int id = 0;
    for (int i = 0; i < count; ++i)
        id = std::max(id, jobs[i].id);
    cupsFreeJobs(count, jobs);
    // With no jobs, or no answer from the scheduler, the result is an empty map, and every lookup
    // in it gives an empty string.
    if (id == 0)
        return {};

    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const std::string uri = "ipp://" + server + "/jobs/" + std::to_string(id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    // The job's name is shown to its owner only.
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "all");
    // A Get-Job-Attributes request for that job's URI, asking for every attribute.
    ipp_t* response = cupsDoRequest(http.get(), request, "/");
    Attributes found;
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        // Attributes without a name separate attribute groups, so they are skipped.
        if (ippGetName(a) == nullptr)
            continue;
        char value[1024];
        // Each value is rendered as text, cut to fit 1024 bytes. A later attribute with the same
        // name replaces an earlier one.
        ippAttributeString(a, value, sizeof value);
        found[ippGetName(a)] = value;
    }
    ippDelete(response);
    return found;
}

std::string text_of(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

// ESC/POS as the page sends it, with the bytes a filter would be tempted to
// touch: NUL, line ends, form feed, a PostScript and a PDF header, high bytes.
Bytes receipt_bytes() {
    Bytes bytes = {0x1b, 0x40, 0x00, '\r', '\n', 0x0c, '%',  '!',  'P',  'S', '\n',
                   '%',  'P',  'D',  'F',  '-',  0x04, 0x1d, 0x56, 0x41, 0x10};
    // After the fixed header come every byte value from 0 to 255 and 200,000 pseudo-random bytes.
    // The fixed seed makes the payload the same on every run.
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<std::uint8_t>(i));
    std::mt19937 random(3);
    for (int i = 0; i < 200'000; ++i)
        bytes.push_back(static_cast<std::uint8_t>(random()));
    return bytes;
}

// A print must remove each temporary file it wrote. Any file left with one of these prefixes means
// a file was left behind.
bool no_print_files(const fs::path& temp) {
    for (auto& entry : fs::directory_iterator(temp)) {
        const auto name = entry.path().filename().string();
        if (name.starts_with("zl-escpos-") || name.starts_with("zl-receipt-") ||
            name.starts_with(".zl-"))
            return false;
    }
    return true;
}

class SpoolerTest : public ::testing::Test {
  protected:
    // cupsd is declared before spooler, so the scheduler already exists when its address is read
    // in this initializer.
    SpoolerTest() : spooler(cupsd.server()) {
        add_print_commands(table);
        host.folders.temp = scratch.path();
        host.spooler = &spooler;
    }

    Result<Json> print(const Json& config, const std::string& member, const Bytes& payload) {
        // The payload is base64-encoded under the member name the mode expects, inside req, next
        // to the config.
        return table.dispatch("print_thermal_job",
                              Json{{"req", {{"config", config}, {member, base64_encode(payload)}}}},
                              host);
    }

    PrivateCupsd cupsd;
    gtk::CupsSpooler spooler;
    testing::ScratchDir scratch;
    CommandTable table;
    HostServices host;
};

TEST_F(SpoolerTest, RawAndPictureJobsReachThePrinterThroughTheQueue) {
    FakePrinter printer;
    // A raw queue forwards each job to the fake printer's loopback port.
    ASSERT_TRUE(
        cupsd.add_raw_queue("zl-receipt", "socket://127.0.0.1:" + std::to_string(printer.port())))
        << cupsd.log();

    // The name is trimmed for the spooler and shown as configured.
    const auto escpos = receipt_bytes();
    auto raw =
        print({{"mode", "system_raw"}, {"printer_name", "  zl-receipt "}}, "escpos_base64", escpos);
    ASSERT_TRUE(raw) << raw.error() << cupsd.log();
    // The spooler gets the trimmed queue name, while the success message keeps the name exactly as
    // configured, spaces included.
    EXPECT_EQ(*raw, "تمت الطباعة الحرارية الصامتة على   zl-receipt ");
    ASSERT_TRUE(printer.wait_for_jobs(1)) << cupsd.log();
    // Compared with == so a failure prints only the size and not the whole 200 KB payload. Equal
    // bytes mean no filter changed anything.
    EXPECT_TRUE(printer.jobs()[0] == text_of(escpos))
        << "received " << printer.jobs()[0].size() << " bytes";
    auto job = newest_job(cupsd.server(), "zl-receipt");
    EXPECT_EQ(job["job-name"], "Zellamo Receipt");
    EXPECT_EQ(job["document-format-supplied"], "application/vnd.cups-raw");
    EXPECT_TRUE(no_print_files(scratch.path()));

    const auto png = testing::tiny_png(576, 300);
    auto image =
        print({{"mode", "system_image"}, {"printer_name", "zl-receipt"}}, "png_base64", png);
    ASSERT_TRUE(image) << image.error() << cupsd.log();
    EXPECT_EQ(*image, "تمت الطباعة الصامتة على zl-receipt");
    ASSERT_TRUE(printer.wait_for_jobs(2)) << cupsd.log();
    // The raw queue passes the PNG file through unchanged, so the printer receives exactly the
    // encoded picture.
    EXPECT_TRUE(printer.jobs()[1] == text_of(png));
    job = newest_job(cupsd.server(), "zl-receipt");
    EXPECT_EQ(job["job-name"], "Zellamo Receipt");
    EXPECT_EQ(job["document-format-supplied"], "image/png");
    // The picture job asks to be placed at the top of the page, and only page 1 is printed.
    EXPECT_EQ(job["position"], "top");
    EXPECT_EQ(job["page-ranges"], "1-1");
    EXPECT_TRUE(no_print_files(scratch.path()));
}

TEST_F(SpoolerTest, AJobTheSpoolerRefusesFailsWithItsReason) {
    FakePrinter printer;
    ASSERT_TRUE(
        cupsd.add_raw_queue("zl-closed", "socket://127.0.0.1:" + std::to_string(printer.port())));
    // The queue exists but refuses new jobs, so the submission itself fails.
    ASSERT_TRUE(cupsd.admin({"zl-closed"}, "cupsreject"));

    struct Case {
        std::string printer;
        std::string mode;
        std::string member;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"no-such-queue", "system_raw", "escpos_base64", "The printer or class does not exist."},
        {"no-such-queue", "system_image", "png_base64", "The printer or class does not exist."},
        {"zl-closed", "system_raw", "escpos_base64",
         "Destination \"zl-closed\" is not accepting jobs."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer + " " + c.mode);
        // The leading space in the configured name is trimmed, and the error shows the trimmed
        // name followed by the scheduler's own reason.
        auto done = print({{"mode", c.mode}, {"printer_name", " " + c.printer}}, c.member,
                          testing::tiny_png(8, 8));
        ASSERT_FALSE(done) << *done;
        EXPECT_EQ(done.error(), "فشلت الطباعة على " + c.printer + ": " + c.reason);
        EXPECT_TRUE(no_print_files(scratch.path()));
    }
    // None of the failed jobs ever reached the fake printer.
    EXPECT_EQ(printer.connections(), 0u);
}

TEST_F(SpoolerTest, InstalledPrintersAreListedInTheSpoolersOrder) {
    ASSERT_TRUE(cupsd.add_raw_queue("Kitchen", "socket://127.0.0.1:9"));
    ASSERT_TRUE(cupsd.add_raw_queue("Bar-58mm", "socket://127.0.0.1:9"));
    ASSERT_TRUE(cupsd.add_raw_queue("cashier", "socket://127.0.0.1:9"));
    // The names come back in case-insensitive order, not byte order, which would put Kitchen
    // before cashier. Port 9 is never used because nothing is printed.
    auto listed = table.dispatch("list_system_printers", Json::object(), host);
    ASSERT_TRUE(listed);
    EXPECT_EQ(*listed, (Json{"Bar-58mm", "cashier", "Kitchen"})) << listed->dump();
}

// A queue with a real driver description: the picture's pixels per inch are
// set so that its width fills the printable width of the default paper. The
// queue is stopped so the job waits and no filter needs to run.
TEST_F(SpoolerTest, PictureIsScaledToThePrintableWidthOfThePaper) {
    // The queue is created with a sample driver description and set to accept jobs but is never
    // started, so the job waits and no filter runs.
    ASSERT_TRUE(cupsd.admin(
        {"-p", "zl-paper", "-v", "socket://127.0.0.1:9", "-m", "drv:///sample.drv/generic.ppd"}))
        << cupsd.log();
    ASSERT_TRUE(cupsd.admin({"zl-paper"}, "cupsaccept")) << cupsd.log();

    // The printable width as the driver description states it, in points.
    std::ifstream ppd(cupsd.root() / "conf/ppd/zl-paper.ppd");
    ASSERT_TRUE(ppd) << cupsd.log();
    std::string line, paper;
    double printable_points = 0;
    std::map<std::string, double> widths;
    // The regex captures the page size name, the lower-left x and the upper-right x of the
    // printable area. The printable width is the right edge minus the left edge.
    const std::regex area(
        R"(\*ImageableArea ([^/:]+)[^:]*: \"([-\d.]+) [-\d.]+ ([-\d.]+) [-\d.]+\")");
    while (std::getline(ppd, line)) {
        std::smatch m;
        if (line.starts_with("*DefaultPageSize: "))
            paper = line.substr(18);
        if (std::regex_search(line, m, area))
            widths[m[1]] = std::stod(m[3]) - std::stod(m[2]);
    }
    ASSERT_TRUE(widths.contains(paper)) << paper;
    printable_points = widths[paper];

    const auto png = fs::path(scratch / "receipt.png");
    {
        const auto bytes = testing::tiny_png(576, 40);
        std::ofstream(png, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    // The spooler is called directly, without the command table, so the job's attributes can be
    // read before any filter runs.
    auto done = spooler.submit_image("zl-paper", png);
    ASSERT_TRUE(done) << done.error().reason;
    auto job = newest_job(cupsd.server(), "zl-paper");
    ASSERT_TRUE(job.contains("ppi")) << cupsd.log();
    // Pixels per inch is the pixel width divided by the printable width in inches. For example,
    // 576 pixels across 576 points (8 inches) gives 72.
    const double expected = 576 / (printable_points / 72.0);
    EXPECT_NEAR(std::stod(job["ppi"]), std::ceil(expected), 1.0) << "paper " << paper;
    EXPECT_EQ(job["position"], "top");
}

TEST(SpoolerWithoutServer, NoServerMeansNoPrintersAndAClearFailure) {
    // A port with nothing listening, so every request to the scheduler fails within the 2000 ms
    // limit.
    const auto closed = testing::free_loopback_port();
    gtk::CupsSpooler spooler("127.0.0.1:" + std::to_string(closed),
                             std::chrono::milliseconds(2000));
    testing::ScratchDir scratch;
    CommandTable table;
    add_print_commands(table);
    HostServices host;
    host.folders.temp = scratch.path();
    host.spooler = &spooler;

    auto listed = table.dispatch("list_system_printers", Json::object(), host);
    ASSERT_TRUE(listed);
    // Listing with no reachable server gives an empty list, not an error.
    EXPECT_EQ(*listed, Json::array());

    auto done =
        table.dispatch("print_thermal_job",
                       Json{{"req",
                             {{"config", {{"mode", "system_raw"}, {"printer_name", "zl-receipt"}}},
                              {"escpos_base64", base64_encode(Bytes{0x1b, 0x40})}}}},
                       host);
    ASSERT_FALSE(done);
    // The failure has a fixed prefix followed by a reason that is not empty.
    EXPECT_TRUE(done.error().starts_with("تعذر تشغيل الطباعة الصامتة: ")) << done.error();
    EXPECT_GT(done.error().size(), std::string("تعذر تشغيل الطباعة الصامتة: ").size());
    // The failed attempt left nothing in the temporary folder.
    EXPECT_TRUE(fs::is_empty(scratch.path()));
}

} // namespace
} // namespace zl
