#pragma once
// The Windows side of silent printing, kept free of the Windows SDK so it is
// built and checked everywhere: the two PowerShell scripts the host writes to
// the temporary folder, the argument lists it starts PowerShell with (every
// value its own argument, never pasted into a command text), the one command
// line CreateProcessW needs from such a list, and the reading of PowerShell's
// output. Starting the process itself is Windows-only.
#include <string>
#include <string_view>
#include <vector>

namespace zl::windows {

inline constexpr std::string_view raw_print_script_name = "zl-raw-print.ps1";
inline constexpr std::string_view image_print_script_name = "zl-img-print.ps1";
inline constexpr std::string_view printer_list_command =
    "Get-Printer | Select-Object -ExpandProperty Name";

// Sends a file to a printer through winspool as one RAW document
// "Zellamo Receipt"; exits 1 with the reason on standard error.
std::string_view raw_print_script();
// Prints a picture at the top-left of one page, scaled to the page width.
std::string_view image_print_script();

// Paths and names are UTF-8 here; the launcher widens them.
std::vector<std::string> raw_print_arguments(std::string_view script_path,
                                             std::string_view printer_name,
                                             std::string_view data_path);
std::vector<std::string> image_print_arguments(std::string_view script_path,
                                               std::string_view printer_name,
                                               std::string_view image_path);
std::vector<std::string> printer_list_arguments();

// Quotes each argument so that the C runtime's (and PowerShell's) command-line
// splitting gives back exactly the same list.
std::string windows_command_line(std::string_view program, const std::vector<std::string>& args);

// Output of a process as text: invalid UTF-8 sequences become U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The printer list from PowerShell's output: lines split at LF (a CR before it
// belongs to the break), each trimmed, empty lines dropped, order kept.
std::vector<std::string> parse_printer_list(std::string_view output);

} // namespace zl::windows
