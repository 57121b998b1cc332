/*
 * Holds the two PowerShell scripts as raw string constants and builds what is needed to run them.
 * Each argument list puts every value in its own argument after -File, and windows_command_line
 * quotes such a list into one command line that Windows argument splitting turns back into the
 * same list. Output bytes first pass through utf8_lossy, which walks them one sequence at a time
 * with utf8_sequence and swaps each malformed piece for U+FFFD. parse_printer_list then splits the
 * cleaned text into non-empty lines.
 */
#include "platform/windows/print_scripts.hpp"

#include "core/trim.hpp"

namespace zl::windows {

namespace {

// The class is compiled by PowerShell at each run; the spooler calls follow
// the documented winspool sequence for a RAW document. The printer is closed
// whatever happens after it was opened. A short write is a failure: a receipt
// cut off half-way has not been printed.
constexpr std::string_view raw_script = R"ps1(param(
    [Parameter(Mandatory = $true)][string]$PrinterName,
    [Parameter(Mandatory = $true)][string]$FilePath
)
$ErrorActionPreference = 'Stop'

Add-Type -TypeDefinition @'
using System;
using System.IO;
using System.Runtime.InteropServices;

public static class ZlRawPrint
{
    [StructLayout(LayoutKind.Sequential, CharSet = CharSet.Unicode)]
    public class DocInfo1
    {
        [MarshalAs(UnmanagedType.LPWStr)] public string pDocName;
        [MarshalAs(UnmanagedType.LPWStr)] public string pOutputFile;
        [MarshalAs(UnmanagedType.LPWStr)] public string pDatatype;
    }

    [DllImport("winspool.drv", EntryPoint = "OpenPrinterW", SetLastError = true, CharSet = CharSet.Unicode)]
    static extern bool OpenPrinter(string pPrinterName, out IntPtr phPrinter, IntPtr pDefault);

    [DllImport("winspool.drv", EntryPoint = "ClosePrinter", SetLastError = true)]
    static extern bool ClosePrinter(IntPtr hPrinter);

    [DllImport("winspool.drv", EntryPoint = "StartDocPrinterW", SetLastError = true, CharSet = CharSet.Unicode)]
    static extern int StartDocPrinter(IntPtr hPrinter, int level, [In] DocInfo1 docInfo);

    [DllImport("winspool.drv", EntryPoint = "EndDocPrinter", SetLastError = true)]
    static extern bool EndDocPrinter(IntPtr hPrinter);

    [DllImport("winspool.drv", EntryPoint = "StartPagePrinter", SetLastError = true)]
    static extern bool StartPagePrinter(IntPtr hPrinter);

    [DllImport("winspool.drv", EntryPoint = "EndPagePrinter", SetLastError = true)]
    static extern bool EndPagePrinter(IntPtr hPrinter);

    [DllImport("winspool.drv", EntryPoint = "WritePrinter", SetLastError = true)]
    static extern bool WritePrinter(IntPtr hPrinter, byte[] pBytes, int dwCount, out int dwWritten);

    public static string Send(string printerName, string filePath)
    {
        IntPtr printer;
        if (!OpenPrinter(printerName, out printer, IntPtr.Zero))
            return "OpenPrinter failed: " + Marshal.GetLastWin32Error();
        try
        {
            DocInfo1 doc = new DocInfo1();
            doc.pDocName = "Zellamo Receipt";
            doc.pOutputFile = null;
            doc.pDatatype = "RAW";
            if (StartDocPrinter(printer, 1, doc) == 0)
                return "StartDocPrinter failed";
            if (!StartPagePrinter(printer))
                return "StartPagePrinter failed";
            byte[] data = File.ReadAllBytes(filePath);
            int written;
            bool ok = WritePrinter(printer, data, data.Length, out written) && written == data.Length;
            EndPagePrinter(printer);
            EndDocPrinter(printer);
            return ok ? "OK" : "WritePrinter failed";
        }
        finally
        {
            ClosePrinter(printer);
        }
    }
}
'@

$answer = [ZlRawPrint]::Send($PrinterName, $FilePath)
if ($answer -ne 'OK') {
    Write-Error -Message $answer -ErrorAction Continue
    exit 1
}
exit 0
)ps1";

// 'Stop' turns any failure (unknown printer, unreadable picture) into exit
// code 1 with the reason on standard error instead of a silent success.
constexpr std::string_view image_script = R"ps1(param(
    [Parameter(Mandatory = $true)][string]$PrinterName,
    [Parameter(Mandatory = $true)][string]$ImagePath
)
$ErrorActionPreference = 'Stop'

Add-Type -AssemblyName System.Drawing

$document = New-Object System.Drawing.Printing.PrintDocument
$document.PrinterSettings.PrinterName = $PrinterName
$document.DocumentName = 'Zellamo Receipt'
$picture = [System.Drawing.Image]::FromFile($ImagePath)
try {
    $document.add_PrintPage({
        param($sender, $page)
        $width = $page.PageBounds.Width
        $height = [int][Math]::Floor([double]$picture.Height * $width / $picture.Width)
        $page.Graphics.DrawImage($picture, 0, 0, $width, $height)
        $page.HasMorePages = $false
    })
    $document.Print()
}
finally {
    $picture.Dispose()
    $document.Dispose()
}
exit 0
)ps1";

// An argument with no whitespace or quote goes out as it is, but an empty one is still quoted so
// it does not vanish when the line is split. Inside quotes, backslashes are special only before a
// quote, so runs are counted and written once the next character is known. Example: the input a\"b
// comes out as "a\\\"b", the one backslash doubled to two plus one that escapes the quote.
void append_quoted(std::string& out, std::string_view arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) {
        out += arg;
        return;
    }
    out += '"';
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // Backslashes before a quote are doubled, and the quote escaped.
            out.append(backslashes * 2 + 1, '\\');
        } else {
            // Backslashes not followed by a quote are literal and are written back unchanged.
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    // Backslashes before the closing quote are doubled so it stays a quote.
    out.append(backslashes * 2, '\\');
    out += '"';
}

// -ExecutionPolicy Bypass lets the script file written to the temporary folder run, -NoProfile
// keeps profile scripts out of the run and -NonInteractive rules out prompts. The words after
// -File become the script's named parameters.
std::vector<std::string> script_arguments(std::string_view script_path,
                                          std::string_view printer_name,
                                          std::string_view file_switch,
                                          std::string_view file_path) {
    return {"-NoProfile",
            "-NonInteractive",
            "-ExecutionPolicy",
            "Bypass",
            "-File",
            std::string(script_path),
            "-PrinterName",
            std::string(printer_name),
            std::string(file_switch),
            std::string(file_path)};
}

// Length of the valid UTF-8 sequence at the front of `s`, or of its longest
// valid beginning as a negative number (at least -1) when it is cut short.
int utf8_sequence(std::string_view s) {
    // Requires a non-empty `s`, because s[0] is read unchecked; utf8_lossy only calls it inside
    // its non-empty loop.
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80)
        return 1;
    int need;
    unsigned char lo = 0x80, hi = 0xbf;
    // Lead bytes 0xc0, 0xc1 and 0xf5 to 0xff, and lone continuation bytes 0x80 to 0xbf, fall to
    // the last branch and count as one bad byte.
    if (b0 >= 0xc2 && b0 <= 0xdf) {
        need = 1;
    } else if (b0 >= 0xe0 && b0 <= 0xef) {
        need = 2;
        // The narrowed ranges for the second byte reject overlong forms after 0xe0 and 0xf0,
        // encoded surrogates after 0xed, and values past U+10FFFF after 0xf4.
        if (b0 == 0xe0)
            lo = 0xa0;
        if (b0 == 0xed)
            hi = 0x9f;
    } else if (b0 >= 0xf0 && b0 <= 0xf4) {
        need = 3;
        if (b0 == 0xf0)
            lo = 0x90;
        if (b0 == 0xf4)
            hi = 0x8f;
    } else {
        return -1;
    }
    // Only the first continuation byte uses the narrowed range; later ones are reset to
    // 0x80..0xbf. A bad byte at position i returns -i, so the lead byte and the good continuations
    // are replaced together and the bad byte is read again as a new start. Example: E2 82 41
    // returns -2, giving U+FFFD followed by A.
    for (int i = 1; i <= need; ++i) {
        // Input that ends in the middle of a sequence is handled the same way: the cut-off prefix
        // becomes one U+FFFD.
        if (static_cast<std::size_t>(i) >= s.size())
            return -i;
        const auto b = static_cast<unsigned char>(s[static_cast<std::size_t>(i)]);
        if (b < lo || b > hi)
            return -i;
        lo = 0x80;
        hi = 0xbf;
    }
    return need + 1;
}

} // namespace

// Both views point at constants with static storage, so they stay valid for the whole run.
std::string_view raw_print_script() {
    return raw_script;
}
std::string_view image_print_script() {
    return image_script;
}

std::vector<std::string> raw_print_arguments(std::string_view script_path,
                                             std::string_view printer_name,
                                             std::string_view data_path) {
    return script_arguments(script_path, printer_name, "-FilePath", data_path);
}

std::vector<std::string> image_print_arguments(std::string_view script_path,
                                               std::string_view printer_name,
                                               std::string_view image_path) {
    return script_arguments(script_path, printer_name, "-ImagePath", image_path);
}

// Unlike the print scripts, the printer listing runs as an inline -Command text, which is a fixed
// constant with no caller value inside it.
std::vector<std::string> printer_list_arguments() {
    return {"-NoProfile", "-NonInteractive", "-Command", std::string(printer_list_command)};
}

// The program name is quoted by the same rules as the arguments, with one space before each
// argument. For example, program C:\My Tools\ps.exe with the arguments -File and a b gives "C:\My
// Tools\ps.exe" -File "a b".
std::string windows_command_line(std::string_view program, const std::vector<std::string>& args) {
    std::string line;
    append_quoted(line, program);
    for (const auto& arg : args) {
        line += ' ';
        append_quoted(line, arg);
    }
    return line;
}

// Each valid sequence is copied byte for byte, and each malformed piece costs one three-byte
// U+FFFD. The output can therefore be longer than the input; the reserve only sets the starting
// size.
std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const int n = utf8_sequence(bytes);
        if (n > 0) {
            out.append(bytes.substr(0, static_cast<std::size_t>(n)));
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else {
            out += "\xef\xbf\xbd";
            bytes.remove_prefix(static_cast<std::size_t>(-n));
        }
    }
    return out;
}

// The bytes are cleaned by utf8_lossy first, so every returned name is valid UTF-8. Lines are cut
// at LF and passed through trim, blank lines are skipped, and a last line without a trailing LF is
// still taken; for example, A LF LF B gives A and B.
std::vector<std::string> parse_printer_list(std::string_view output) {
    const auto text = utf8_lossy(output);
    std::vector<std::string> names;
    std::string_view rest = text;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const auto line = trim(rest.substr(0, end));
        if (!line.empty())
            names.emplace_back(line);
        // The final piece has no LF after it, so the loop stops here instead of removing a prefix
        // past the end.
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return names;
}

} // namespace zl::windows
