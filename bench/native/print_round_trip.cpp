// Round trip of a 100-line receipt through the host's print command: from the
// call of print_thermal_job (base64 ESC/POS in, network_tcp settings) to the
// last byte at a loopback printer. Prints the rows as one JSON array.
#include "core/base64.hpp"
#include "core/command_table.hpp"
#include "core/host_services.hpp"
#include "core/print_commands.hpp"

#include "../../tests/support/fake_printer.hpp"
#include "../../tests/support/scratch_dir.hpp"

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace {

// Each receipt line is dots_per_line dot rows tall, so the raster below is 100 × 32 = 3200 rows.
constexpr int lines = 100;
constexpr int dots_per_line = 32; // a 24-dot font with its line spacing
constexpr int width_dots = 576;   // 80 mm paper at 203 dpi
// About 7.99 dots per millimetre; it turns raster height into paper length for the comparison row.
constexpr double dots_per_mm = 203 / 25.4;
constexpr double paper_mm_per_s = 150;

// What the page's encoder sends for a receipt: initialise, one raster image
// (GS v 0) of text-like rows, feed and cut.
zl::Bytes receipt() {
    // 3200 raster rows of 576 / 8 = 72 bytes each, one bit per dot.
    const int rows = lines * dots_per_line;
    const int row_bytes = width_dots / 8;
    // ESC @ resets the printer, then GS v 0 with mode 0 starts a raster image whose width in bytes
    // and height in rows follow as little-endian 16-bit pairs: 72 gives 0x48 0x00 and 3200 gives
    // 0x80 0x0C.
    zl::Bytes out = {0x1b, 0x40, 0x1d, 0x76, 0x30, 0x00};
    out.push_back(static_cast<std::uint8_t>(row_bytes & 0xff));
    out.push_back(static_cast<std::uint8_t>(row_bytes >> 8));
    out.push_back(static_cast<std::uint8_t>(rows & 0xff));
    out.push_back(static_cast<std::uint8_t>(rows >> 8));
    for (int y = 0; y < rows; ++y) {
        // The first 24 of every 32 rows carry ink and the last 8 stay blank as line spacing;
        // within an ink row every ninth byte is left blank, like a gap between words.
        const bool ink_row = y % dots_per_line < 24;
        for (int x = 0; x < row_bytes; ++x)
            out.push_back(
                ink_row && x % 9 != 0 ? static_cast<std::uint8_t>((x * 37 + y * 11) & 0xff) : 0);
    }
    // ESC d 4 feeds four lines and GS V A 0x10 cuts; the whole job is 10 + 72 × 3200 + 7 = 230417
    // bytes.
    out.insert(out.end(), {0x1b, 0x64, 0x04, 0x1d, 0x56, 0x41, 0x10});
    return out;
}

double ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main() {
    zl::testing::FakePrinter printer;
    zl::testing::ScratchDir scratch("zl-bench");
    zl::CommandTable table;
    zl::add_print_commands(table);
    zl::HostServices host;
    host.folders.temp = scratch.path();

    const auto job = receipt();
    const zl::Json args = {{"req",
                            {{"config",
                              {{"mode", "network_tcp"},
                               {"network_host", "127.0.0.1"},
                               {"network_port", printer.port()}}},
                             {"escpos_base64", zl::base64_encode(job)}}}};

    // The three warm-up runs are checked like the others but left out of the timings.
    constexpr int warm_up = 3, runs = 40;
    std::vector<double> round_trip, answered;
    for (int i = 0; i < warm_up + runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        // The command table is called directly, so the times leave out the parsing of a page
        // message.
        auto done = table.dispatch("print_thermal_job", args, host);
        const auto returned = std::chrono::steady_clock::now();
        // wait_for_jobs takes the total job count, which grows by one each run.
        if (!done || !printer.wait_for_jobs(static_cast<std::size_t>(i + 1))) {
            std::cerr << "print failed: " << (done ? "no job at the printer" : done.error())
                      << "\n";
            return 1;
        }
        // Only the length of the received job is compared, not its bytes.
        if (printer.jobs().back().size() != job.size()) {
            std::cerr << "printer received " << printer.jobs().back().size() << " of " << job.size()
                      << " bytes\n";
            return 1;
        }
        if (i < warm_up)
            continue;
        // The round trip runs to the printer's last received byte; the answered time runs only
        // until dispatch returns.
        round_trip.push_back(ms(printer.last_byte_at() - start));
        answered.push_back(ms(returned - start));
    }
    std::ranges::sort(round_trip);
    std::ranges::sort(answered);
    // With 40 runs the median is the 21st sorted value (index 20), and p95 is index 40 × 95 / 100
    // = 38, the 39th.
    const auto median = [](const std::vector<double>& v) { return v[v.size() / 2]; };
    const auto p95 = [](const std::vector<double>& v) { return v[v.size() * 95 / 100]; };
    // 3200 rows / 7.99 dots per mm ≈ 400 mm of paper, which at 150 mm/s takes about 2669 ms.
    const double paper_ms = lines * dots_per_line / dots_per_mm / paper_mm_per_s * 1000;

    const std::string against =
        "paper " + std::to_string(static_cast<int>(lines * dots_per_line / dots_per_mm)) +
        " mm at 150 mm/s = " + std::to_string(static_cast<int>(paper_ms)) + " ms";
    // The paper-to-round-trip multiple is truncated to a whole number.
    const std::string note = std::to_string(runs) + " runs; " + std::to_string(job.size()) +
                             " bytes ESC/POS over loopback TCP; the paper takes " +
                             std::to_string(static_cast<int>(paper_ms / median(round_trip))) +
                             "x as long";
    zl::Json rows = zl::Json::array();
    rows.push_back({{"what", "100-line receipt, command call → last byte at printer, median"},
                    {"value", median(round_trip)},
                    {"unit", "ms"},
                    {"against", against},
                    {"ratio", median(round_trip) / paper_ms},
                    {"note", note}});
    rows.push_back({{"what", "100-line receipt, command call → last byte at printer, p95"},
                    {"value", p95(round_trip)},
                    {"unit", "ms"}});
    rows.push_back({{"what", "100-line receipt, command call → command answered, median"},
                    {"value", median(answered)},
                    {"unit", "ms"}});
    std::cout << rows.dump() << "\n";
    return 0;
}
