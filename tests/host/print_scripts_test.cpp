// The Windows print path as far as it can be checked away from Windows: the
// PowerShell argument lists, the one command line they become, the two script
// texts and the reading of PowerShell's output.
#include "platform/windows/print_scripts.hpp"

#include <gtest/gtest.h>

namespace zl::windows {
namespace {

using Args = std::vector<std::string>;

// How the Microsoft C runtime (and PowerShell) split a command line into
// arguments, written from its documented rules and independent of the
// quoting code under test.
Args split_command_line(std::string_view line) {
    // Each pass of the outer loop skips blanks and then builds one argument up to the next space
    // or tab outside quotes. A run of backslashes is counted first, because its meaning depends on
    // whether a quote follows it.
    Args args;
    std::size_t i = 0;
    while (true) {
        // Leading and trailing blanks are skipped here, so a line that ends in blanks adds no
        // empty argument when the check below breaks out.
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size())
            break;
        std::string arg;
        bool quoted = false;
        // Inside quotes, spaces and tabs belong to the argument. Outside quotes, they end it.
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            std::size_t slashes = 0;
            while (i < line.size() && line[i] == '\\')
                ++slashes, ++i;
            // Before a quote, each pair of backslashes becomes one backslash. An odd leftover
            // makes the quote literal. For example, three backslashes and a quote give one
            // backslash and a quote, and quoting stays as it was.
            if (i < line.size() && line[i] == '"') {
                arg.append(slashes / 2, '\\');
                if (slashes % 2 == 1) {
                    arg += '"';
                    ++i;
                } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                } else {
                    // An even run of backslashes before a quote leaves a bare quote, which
                    // switches quoting and is not kept.
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg.append(slashes, '\\');
                // The backslash run may have stopped at the end of the line or at an unquoted
                // blank, so the character is checked again before it is taken.
                if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t')))
                    arg += line[i++];
            }
        }
        // An argument written only as "" still comes out as an empty string. The empty-value case
        // below depends on this.
        args.push_back(std::move(arg));
    }
    return args;
}

TEST(WindowsPrintArguments, EveryValueIsItsOwnArgument) {
    // The paths contain a space, so each one must come out quoted and still split back into a
    // single argument.
    const std::string script = R"(C:\Users\Mona Ali\AppData\Local\Temp\zl-raw-print.ps1)";
    const std::string data = R"(C:\Users\Mona Ali\AppData\Local\Temp\zl-escpos-1752000000123.bin)";
    const std::string picture =
        R"(C:\Users\Mona Ali\AppData\Local\Temp\zl-receipt-1752000000123.png)";
    struct Case {
        const char* what;
        Args got;
        Args want;
    };
    // Each case pairs what the builder returned with the exact list PowerShell must receive:
    // switches first, then the script path, then the named parameters.
    const std::vector<Case> cases = {
        {"raw print",
         raw_print_arguments(script, "EPSON TM-T20", data),
         {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-File", script,
          "-PrinterName", "EPSON TM-T20", "-FilePath", data}},
        {"picture print",
         image_print_arguments(script, "طابعة الكاشير", picture),
         {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-File", script,
          "-PrinterName", "طابعة الكاشير", "-ImagePath", picture}},
        {"a name that looks like script stays one value",
         raw_print_arguments(script, "x\"; Remove-Item C:\\ -Recurse; \"", data),
         {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-File", script,
          "-PrinterName", "x\"; Remove-Item C:\\ -Recurse; \"", "-FilePath", data}},
        {"printer list",
         printer_list_arguments(),
         {"-NoProfile", "-NonInteractive", "-Command",
          "Get-Printer | Select-Object -ExpandProperty Name"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got, c.want);
        // The one command line CreateProcessW gets splits back into the same list.
        const auto line = windows_command_line("powershell", c.got);
        // The program name is the first argument after splitting, so it is put at the front of the
        // expected list.
        Args expected = c.got;
        expected.insert(expected.begin(), "powershell");
        EXPECT_EQ(split_command_line(line), expected) << line;
    }
}

TEST(WindowsPrintArguments, CommandLineQuotingSurvivesHostileValues) {
    struct Case {
        std::string arg;
        std::string quoted;
    };
    const std::vector<Case> cases = {
        {"plain", "plain"},
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"say \"hi\"", R"("say \"hi\"")"},
        {R"(C:\dir\)", R"(C:\dir\)"},
        {R"(C:\my dir\)", R"("C:\my dir\\")"},
        {R"(a\"b)", R"("a\\\"b")"},
        {"tab\there", "\"tab\there\""},
        {"& calc.exe", "\"& calc.exe\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        // Each value is built as the only argument, so the expected line is the program name, one
        // space, and the quoted value.
        const auto line = windows_command_line("powershell", {c.arg});
        EXPECT_EQ(line, "powershell " + c.quoted);
        // The exact text is checked above, and here the text must also split back into the
        // original value.
        EXPECT_EQ(split_command_line(line), (Args{"powershell", c.arg}));
    }
}

// The fragments that make each script do what it must, in the order they
// must happen.
void expect_in_order(std::string_view script, const std::vector<std::string_view>& fragments) {
    // The search position moves past each match, so each fragment must appear after the previous
    // one. ASSERT_NE leaves only this helper, so after a miss no later fragment is reported.
    std::size_t at = 0;
    for (auto fragment : fragments) {
        const auto found = script.find(fragment, at);
        ASSERT_NE(found, std::string_view::npos) << "missing, or out of order: " << fragment;
        // Searching from the end of the match means two fragments cannot both be satisfied by the
        // same text.
        at = found + fragment.size();
    }
}

TEST(WindowsPrintScripts, RawScriptSendsOneRawDocumentAndReportsEachFailure) {
    EXPECT_EQ(raw_print_script_name, "zl-raw-print.ps1");
    // The order requires that the printer is opened before the try, that the document, page and
    // write happen inside it, and that the page and the document are ended before the finally
    // closes the printer. A non-OK answer becomes an error and exit code 1.
    expect_in_order(
        raw_print_script(),
        {
            "[Parameter(Mandatory = $true)][string]$PrinterName",
            "[Parameter(Mandatory = $true)][string]$FilePath",
            "public static class ZlRawPrint",
            "EntryPoint = \"OpenPrinterW\"",
            "EntryPoint = \"StartDocPrinterW\"",
            "EntryPoint = \"StartPagePrinter\"",
            "EntryPoint = \"WritePrinter\"",
            "public static string Send(string printerName, string filePath)",
            "OpenPrinter(printerName, out printer, IntPtr.Zero)",
            "return \"OpenPrinter failed: \" + Marshal.GetLastWin32Error();",
            "try",
            "doc.pDocName = \"Zellamo Receipt\";",
            "doc.pOutputFile = null;",
            "doc.pDatatype = \"RAW\";",
            "StartDocPrinter(printer, 1, doc) == 0",
            "return \"StartDocPrinter failed\";",
            "if (!StartPagePrinter(printer))",
            "return \"StartPagePrinter failed\";",
            "File.ReadAllBytes(filePath)",
            "WritePrinter(printer, data, data.Length, out written) && written == data.Length",
            "EndPagePrinter(printer);",
            "EndDocPrinter(printer);",
            "return ok ? \"OK\" : \"WritePrinter failed\";",
            "finally",
            "ClosePrinter(printer);",
            "$answer = [ZlRawPrint]::Send($PrinterName, $FilePath)",
            "if ($answer -ne 'OK')",
            "Write-Error -Message $answer",
            "exit 1",
        });
    // Exactly one write: the whole receipt in one call.
    const auto text = raw_print_script();
    // The in-order check already found this call once. Equal first and last positions then mean it
    // occurs exactly once.
    EXPECT_EQ(text.find("WritePrinter(printer"), text.rfind("WritePrinter(printer"));
}

TEST(WindowsPrintScripts, PictureScriptPrintsOnePageScaledToThePageWidth) {
    EXPECT_EQ(image_print_script_name, "zl-img-print.ps1");
    // The height keeps the picture's aspect ratio at the page width. A 1000×500 picture on a page
    // 800 wide draws 800 wide and floor(500·800/1000) = 400 high. The picture is disposed of in
    // finally, even when printing throws.
    expect_in_order(
        image_print_script(),
        {
            "[Parameter(Mandatory = $true)][string]$PrinterName",
            "[Parameter(Mandatory = $true)][string]$ImagePath",
            "$ErrorActionPreference = 'Stop'",
            "Add-Type -AssemblyName System.Drawing",
            "New-Object System.Drawing.Printing.PrintDocument",
            "$document.PrinterSettings.PrinterName = $PrinterName",
            "[System.Drawing.Image]::FromFile($ImagePath)",
            "try",
            "$width = $page.PageBounds.Width",
            "$height = [int][Math]::Floor([double]$picture.Height * $width / $picture.Width)",
            "$page.Graphics.DrawImage($picture, 0, 0, $width, $height)",
            "$page.HasMorePages = $false",
            "$document.Print()",
            "finally",
            "$picture.Dispose()",
        });
}

TEST(WindowsPrintOutput, PrinterListIsReadLineByLine) {
    struct Case {
        std::string output;
        Args names;
    };
    // The cases require that lines split at CRLF or LF, that spaces and tabs at both ends are
    // trimmed, that blank lines are dropped, that a last line with no line end is kept, and that
    // invalid bytes become the UTF-8 form of the replacement character.
    const std::vector<Case> cases = {
        {"", {}},
        {"\r\n\r\n", {}},
        {"EPSON TM-T20\r\nMicrosoft Print to PDF\r\n", {"EPSON TM-T20", "Microsoft Print to PDF"}},
        {"  XP-80C  \n\n\tFax\t\nOneNote", {"XP-80C", "Fax", "OneNote"}},
        {"طابعة الكاشير\r\n", {"طابعة الكاشير"}},
        {"bad\xff name\r\n", {"bad\xef\xbf\xbd name"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(parse_printer_list(c.output), c.names);
    }
}

TEST(WindowsPrintOutput, InvalidUtf8BecomesReplacementCharacters) {
    // The UTF-8 form of U+FFFD, the replacement character.
    const std::string r = "\xef\xbf\xbd";
    struct Case {
        std::string bytes;
        std::string text;
    };
    // Valid text passes through unchanged. A truncated sequence with a valid beginning becomes one
    // replacement. Bytes that can never start a valid sequence here, such as overlong lead bytes,
    // surrogate starts and values past U+10FFFF, each give one replacement per byte.
    const std::vector<Case> cases = {
        {"OpenPrinter failed: 1801", "OpenPrinter failed: 1801"},
        {"فشل", "فشل"},
        {"\xff", r},
        {"a\xd8", "a" + r},          // cut short at the end
        {"\xc0\xaf", r + r},         // overlong form
        {"\xe0\x80\x80", r + r + r}, // overlong three-byte form
        {"\xed\xa0\x80", r + r + r}, // a surrogate half
        {"\xf0\x9f\x98"
         "A",
         r + "A"},                           // one replacement for the valid beginning
        {"\xf4\x90\x80\x80", r + r + r + r}, // beyond U+10FFFF
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8_lossy(c.bytes), c.text) << c.bytes;
}

} // namespace
} // namespace zl::windows
