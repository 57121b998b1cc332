#pragma once
// The one settings record the host keeps on disk (desktop-printer.json).
#include <cstdint>
#include <string>

namespace zl {

struct PrinterConfig {
    std::string mode = "disabled"; // "disabled" | "system_raw" | "network_tcp" | "system_image"
    std::string printer_name;
    std::string network_host;
    std::uint16_t network_port = 9100;
    std::uint16_t paper_mm = 80;
    bool auto_cut = true;
    bool open_drawer = false;
    bool minimize_to_tray = true;

    bool operator==(const PrinterConfig&) const = default;
};

} // namespace zl
