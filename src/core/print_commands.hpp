#pragma once
// The print commands of the host: print_thermal_job, test_network_printer,
// list_system_printers and save_and_open_pdf.
#include "core/json.hpp"
#include "core/printer_config.hpp"
#include "core/result.hpp"

#include <optional>
#include <string>

namespace zl {

class CommandTable;

// The request of print_thermal_job. A config of null or absent means "use the
// stored settings"; each payload is base64 text when present.
struct PrintJobReq {
    std::optional<PrinterConfig> config;
    std::optional<std::string> escpos_base64;
    std::optional<std::string> png_base64;
};

Result<PrintJobReq> print_job_req_from_json(const Json& value);

void add_print_commands(CommandTable& table);

} // namespace zl
