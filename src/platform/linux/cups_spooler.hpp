#pragma once
// The system spooler on Linux: CUPS through libcups. Raw jobs go as the raw
// document format (no filter touches the printer's bytes); a receipt picture
// is printed at the top of one page, scaled to the page's printable width.
#include "core/spooler.hpp"

#include <chrono>
#include <string>

namespace zl::gtk {

class CupsSpooler final : public Spooler {
  public:
    // `server` is "host", "host:port" or a local socket path; empty means the
    // user's usual CUPS server (CUPS_SERVER, client.conf, the local socket).
    explicit CupsSpooler(std::string server = {},
                         std::chrono::milliseconds connect_limit = std::chrono::seconds(5))
        : server_(std::move(server)), connect_limit_(connect_limit) {}

    SpoolResult submit_raw(const std::string& printer, const std::filesystem::path& file) override;
    SpoolResult submit_image(const std::string& printer, const std::filesystem::path& png) override;
    std::vector<std::string> list_printers() override;

  private:
    std::string server_;
    std::chrono::milliseconds connect_limit_;
};

// The job title every receipt carries in the queue.
inline constexpr const char* receipt_job_title = "Zellamo Receipt";

} // namespace zl::gtk
