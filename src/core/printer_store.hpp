#pragma once
// Load and save of desktop-printer.json, the host's one settings file.
// Load never fails: a missing, unreadable or rejected file gives the full
// default record. Save writes the fixed format (members in record order, two
// spaces of indent, no line break after the closing brace).
#include "core/folders.hpp"
#include "core/json.hpp"
#include "core/printer_config.hpp"
#include "core/result.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace zl {

inline constexpr std::string_view printer_config_file_name = "desktop-printer.json";

// The settings file's path; creates the folder and its parents on the way.
Result<std::filesystem::path> locate_printer_config(const Folders& folders);

// Members missing from the object take their defaults; unknown members are
// ignored; a member of the wrong type (or null) is an error naming it.
Result<PrinterConfig> printer_config_from_json(const Json& value);
Json printer_config_to_json(const PrinterConfig& config);

// The file's text: strict JSON, one object, white space around it allowed,
// no duplicated member. Any problem is an error (the caller uses defaults).
Result<PrinterConfig> parse_printer_config(std::string_view text);
Result<std::string> format_printer_config(const PrinterConfig& config);

PrinterConfig load_printer_config(const Folders& folders);
Result<PrinterConfig> save_printer_config(const Folders& folders, const PrinterConfig& config);

class CommandTable;
// load_printer_config and save_printer_config.
void add_printer_config_commands(CommandTable& table);

} // namespace zl
