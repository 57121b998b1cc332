#pragma once
// The system print spooler as the print commands see it: hand a file to an
// installed printer, either as raw printer bytes or as a picture to be printed
// at the top of one page scaled to the page width; list the installed printers.
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace zl {

struct SpoolFailure {
    // unavailable: the spooler could not be reached or started at all.
    // refused: the spooler answered and refused the job.
    enum class Kind { unavailable, refused } kind = Kind::refused;
    std::string reason; // the spooler's own words
};

using SpoolResult = std::expected<void, SpoolFailure>;

class Spooler {
  public:
    virtual ~Spooler() = default;
    // Both block until the spooler has accepted or refused the job (not until
    // the paper comes out). `printer` is already trimmed.
    virtual SpoolResult submit_raw(const std::string& printer,
                                   const std::filesystem::path& file) = 0;
    virtual SpoolResult submit_image(const std::string& printer,
                                     const std::filesystem::path& png) = 0;
    // The installed printers in the spooler's order; empty when it cannot be reached.
    virtual std::vector<std::string> list_printers() = 0;
};

} // namespace zl
