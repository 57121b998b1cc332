/*
 * Submits print files to CUPS over IPP and lists its queues, opening a new connection to the
 * configured server for each call. connect turns the server text into a host and port and wraps
 * the connection so that it closes when the call returns. print_file sends one Print-Job to the
 * queue's /printers/ path and encodes the Options both as operation and as job attributes.
 * submit_raw sends no options, while submit_image first asks the queue for media-col-default to
 * work out a ppi that fits the PNG to the printable width. Failures come back as SpoolFailure:
 * unavailable when no connection opens, refused when the spooler's status is an error.
 */
#include "platform/linux/cups_spooler.hpp"

#include <cups/cups.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>

namespace zl::gtk {

namespace {

using Http = std::unique_ptr<http_t, decltype(&httpClose)>;

struct ServerAddress {
    std::string host;
    int port;
};

// Traced cases: "" gives cupsServer() and ippPort(); "/run/cups.sock" keeps the whole path;
// "print:631" gives ("print", 631); "[::1]:8631" gives ("[::1]", 8631) with the brackets kept;
// "fe80::1" has several colons and no bracket, so it is portless and the whole text is the host;
// "print:" fails the digit check and stays whole.
ServerAddress server_address(const std::string& configured) {
    if (configured.empty())
        return {cupsServer(), ippPort()};
    if (configured.front() == '/')
        return {configured, ippPort()};
    // "host:port" and "[v6]:port"; a bare IPv6 literal has colons but no port.
    const auto colon = configured.rfind(':');
    const auto bracket = configured.rfind(']');
    const bool has_port =
        colon != std::string::npos &&
        (bracket == std::string::npos ? configured.find(':') == colon : colon > bracket) &&
        colon + 1 < configured.size() &&
        configured.find_first_not_of("0123456789", colon + 1) == std::string::npos;
    if (!has_port)
        return {configured, ippPort()};
    // The digits after the colon are already checked, so stoi meets only a digit run.
    return {configured.substr(0, colon), std::stoi(configured.substr(colon + 1))};
}

std::expected<Http, SpoolFailure> connect(const std::string& server,
                                          std::chrono::milliseconds limit) {
    const auto address = server_address(server);
    // The 1 makes the connection blocking, and the attempt is bounded by `limit`; AF_UNSPEC lets
    // either an IPv4 or an IPv6 address answer.
    http_t* http = httpConnect2(address.host.c_str(), address.port, nullptr, AF_UNSPEC,
                                cupsEncryption(), 1, static_cast<int>(limit.count()), nullptr);
    if (http == nullptr) {
        // errno is copied before the CUPS calls below can change it. When CUPS has no error text
        // or still reports OK, the reason comes from the OS error, or from ECONNREFUSED's message
        // if errno was zero.
        const int err = errno;
        std::string reason = cupsLastErrorString();
        if (reason.empty() || cupsLastError() == IPP_STATUS_OK)
            reason = std::system_category().message(err != 0 ? err : ECONNREFUSED);
        return std::unexpected(SpoolFailure{SpoolFailure::Kind::unavailable, reason});
    }
    return Http(http, &httpClose);
}

// Owns a cupsAddOption array. Each add may reallocate options_ and returns the new count, and the
// destructor frees the whole array.
class Options {
  public:
    ~Options() { cupsFreeOptions(count_, options_); }
    void add(const char* name, const std::string& value) {
        count_ = cupsAddOption(name, value.c_str(), count_, &options_);
    }
    int count() const { return count_; }
    cups_option_t* get() const { return options_; }

  private:
    int count_ = 0;
    cups_option_t* options_ = nullptr;
};

// httpAssembleURIf applies resource-style percent encoding to the queue name; the fixed scheme and
// host are thrown away. If the text holds no "/printers/", the bare "/printers/" is returned.
std::string printer_resource(const std::string& printer) {
    char resource[1024];
    httpAssembleURIf(HTTP_URI_CODING_RESOURCE, resource, sizeof resource, "ipp", nullptr,
                     "localhost", 0, "/printers/%s", printer.c_str());
    // Only the path is wanted; the assembled text is "ipp://localhost/printers/...".
    std::string text = resource;
    const auto path = text.find("/printers/");
    return path == std::string::npos ? "/printers/" : text.substr(path);
}

ipp_t* printer_request(ipp_op_t operation, http_t* http, const std::string& resource) {
    ipp_t* request = ippNewRequest(operation);
    const std::string uri =
        "ipp://localhost:" + std::to_string(httpAddrPort(httpGetAddress(http))) + resource;
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    return request;
}

// One Print-Job with the file as its document, addressed to the queue
// itself (not looked up first), so that the spooler's own refusal comes back.
SpoolResult print_file(http_t* http, const std::string& printer, const std::filesystem::path& file,
                       const char* format, const Options& options) {
    const auto resource = printer_resource(printer);
    ipp_t* request = printer_request(IPP_OP_PRINT_JOB, http, resource);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, receipt_job_title);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, format);
    cupsEncodeOptions2(request, options.count(), options.get(), IPP_TAG_OPERATION);
    cupsEncodeOptions2(request, options.count(), options.get(), IPP_TAG_JOB);
    // cupsDoFileRequest frees the request; only the response is deleted here, and the outcome is
    // read from cupsLastError afterwards.
    ippDelete(cupsDoFileRequest(http, request, resource.c_str(), file.c_str()));
    // Statuses up to IPP_STATUS_OK_CONFLICTING are successes, so anything greater is reported as a
    // refusal with the spooler's own text.
    if (cupsLastError() > IPP_STATUS_OK_CONFLICTING)
        return std::unexpected(SpoolFailure{SpoolFailure::Kind::refused, cupsLastErrorString()});
    return {};
}

// Width in pixels from a PNG header, when the file is one.
std::optional<int> png_width(const std::filesystem::path& png) {
    // Checks the 8-byte signature and the IHDR chunk type, then reads the width as a big-endian
    // 32-bit value from bytes 16 to 19. A file shorter than 24 bytes, another format, or a width
    // of zero or over one million gives nothing. Example: bytes 00 00 02 40 give 576.
    std::ifstream in(png, std::ios::binary);
    std::array<unsigned char, 24> head{};
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size()))
        return std::nullopt;
    constexpr std::array<unsigned char, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!std::equal(signature.begin(), signature.end(), head.begin()))
        return std::nullopt;
    if (head[12] != 'I' || head[13] != 'H' || head[14] != 'D' || head[15] != 'R')
        return std::nullopt;
    const long width =
        (long{head[16]} << 24) | (long{head[17]} << 16) | (long{head[18]} << 8) | head[19];
    if (width <= 0 || width > 1'000'000)
        return std::nullopt;
    return static_cast<int>(width);
}

// A missing member counts as 0: a missing margin changes nothing, while a missing x-dimension
// drives the width to zero or below, which printable_width rejects.
int member_integer(ipp_t* collection, const char* name) {
    ipp_attribute_t* attr = ippFindAttribute(collection, name, IPP_TAG_INTEGER);
    return attr ? ippGetInteger(attr, 0) : 0;
}

// The printable width of the queue's default paper, in hundredths of a
// millimetre, from the queue's own media-col-default.
std::optional<int> printable_width(http_t* http, const std::string& printer) {
    // Example: an x-dimension of 8000 (80 mm) with margins of 300 on each side gives 7400, that is
    // 74 mm.
    const auto resource = printer_resource(printer);
    ipp_t* request = printer_request(IPP_OP_GET_PRINTER_ATTRIBUTES, http, resource);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "media-col-default");
    std::unique_ptr<ipp_t, decltype(&ippDelete)> response(
        cupsDoRequest(http, request, resource.c_str()), &ippDelete);
    // A failed request or an error status gives nothing, and submit_image then falls back to
    // fit-to-page.
    if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING)
        return std::nullopt;
    ipp_attribute_t* media =
        ippFindAttribute(response.get(), "media-col-default", IPP_TAG_BEGIN_COLLECTION);
    if (media == nullptr)
        return std::nullopt;
    ipp_t* col = ippGetCollection(media, 0);
    ipp_attribute_t* size_attr = ippFindAttribute(col, "media-size", IPP_TAG_BEGIN_COLLECTION);
    if (size_attr == nullptr)
        return std::nullopt;
    const int width = member_integer(ippGetCollection(size_attr, 0), "x-dimension") -
                      member_integer(col, "media-left-margin") -
                      member_integer(col, "media-right-margin");
    if (width <= 0)
        return std::nullopt;
    return width;
}

} // namespace

SpoolResult CupsSpooler::submit_raw(const std::string& printer, const std::filesystem::path& file) {
    // The connection is dropped when `http` goes out of scope at return.
    auto http = connect(server_, connect_limit_);
    if (!http)
        return std::unexpected(http.error());
    Options options;
    // The printer's own ESC/POS: no filter may reinterpret it.
    return print_file(http->get(), printer, file, CUPS_FORMAT_RAW, options);
}

SpoolResult CupsSpooler::submit_image(const std::string& printer,
                                      const std::filesystem::path& png) {
    auto http = connect(server_, connect_limit_);
    if (!http)
        return std::unexpected(http.error());
    Options options;
    options.add("position", "top");
    // One page, like a receipt torn off: what does not fit is not printed.
    options.add("page-ranges", "1");
    // Scaled to the page width: as many picture pixels per inch as it takes
    // for the picture's width to fill the printable width (rounded up, so the
    // picture is never wider than the paper).
    const auto pixels = png_width(png);
    // The attribute query uses the same connection as the job that follows it.
    const auto width = printable_width(http->get(), printer);
    // 2540 is hundredths of a millimetre per inch. Example: a 576-pixel picture and a printable
    // width of 7200 give 576 * 2540 / 7200 = 203.2, rounded up to 204 ppi. If either value is
    // unknown, fit-to-page is used instead.
    if (pixels && width)
        options.add("ppi", std::to_string(static_cast<int>(std::ceil(*pixels * 2540.0 / *width))));
    else
        options.add("fit-to-page", "true");
    return print_file(http->get(), printer, png, "image/png", options);
}

// An unreachable server gives an empty list, the same as a server with no queues.
std::vector<std::string> CupsSpooler::list_printers() {
    std::vector<std::string> names;
    auto http = connect(server_, connect_limit_);
    if (!http)
        return names;
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(http->get(), &dests);
    // Destinations with an instance are skipped, so each queue name appears once.
    for (int i = 0; i < count; ++i)
        if (dests[i].instance == nullptr)
            names.emplace_back(dests[i].name);
    // The array is freed only after the names have been copied into the vector.
    cupsFreeDests(count, dests);
    return names;
}

} // namespace zl::gtk
