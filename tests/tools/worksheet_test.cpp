// The worksheet tool's PDF read back with poppler: the pass pages' planes
// against the replay tool's screens in printing inks, the answer key against
// the results screens the replay shows for the same class code.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "testing/screen_text.h"
#include "worksheet/worksheet.h"
#include "support/files.h"

namespace souradnice::worksheet {
namespace {

namespace fs = std::filesystem;

using souradnice::testing::quoted;
using souradnice::testing::slurp;

// Holds the folder for a test's PDF, dumps and rasterised pages, and the two ways to start
// programs. replay goes through run, and both reuse fixed file names, so their results are read
// back before they return.
class Worksheet : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("worksheet_test_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    // Runs a shell command line; returns its exit status, its stderr in err.
    int run(const std::string& command, std::string* err = nullptr) {
        const fs::path err_file = dir / "stderr";
        // The redirection is added at the end of the line, so it applies to the last command in
        // it. Callers quote paths and send standard output elsewhere themselves.
        const int raw = std::system((command + " 2>" + quoted(err_file.string())).c_str());
        if (err) *err = slurp(err_file);
        // -1 means the shell did not exit normally, and differs from every exit code.
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    // The replay's screen after `keys` with the clock at `code`.
    Screen replay(const std::string& code, const std::string& keys) {
        const fs::path raw = dir / "replay.raw";
        // The code goes in unquoted because the class codes used here consist of digits, colons
        // and a point. The keys are quoted.
        EXPECT_EQ(run(quoted(SOURADNICE_REPLAY) + " --time " + code + " --raw " +
                      quoted(raw.string()) + " " + quoted(keys) + " >/dev/null"),
                  0);
        const std::string bytes = slurp(raw);
        Screen screen;
        // A dump of the wrong size is left out, so the copy cannot run past the screen's pixels.
        if (bytes.size() == screen.pixels().size())
            std::copy(bytes.begin(), bytes.end(), screen.pixels().begin());
        return screen;
    }
};

// A PPM (P6, 8 bits) as written by pdftoppm.
struct Picture {
    // A width of 0 is how read_ppm reports a file it could not use.
    int width = 0, height = 0;
    std::string rgb;
    Rgb at(int x, int y) const {
        // Rows run from the top, three bytes a pixel: in a picture 10 wide, (2, 1) is pixel 12 and
        // starts at byte 36. x and y must lie inside the picture, as nothing checks them here.
        const std::size_t i = 3 * (static_cast<std::size_t>(y) * width + x);
        return {static_cast<std::uint8_t>(rgb[i]), static_cast<std::uint8_t>(rgb[i + 1]),
                static_cast<std::uint8_t>(rgb[i + 2])};
    }
};

Picture read_ppm(const fs::path& path) {
    const std::string bytes = slurp(path);
    std::istringstream in(bytes);
    std::string magic;
    int maxval = 0;
    Picture p;
    in >> magic >> p.width >> p.height >> maxval;
    // Exactly one whitespace byte separates the header from the pixels. Skipping whitespace in
    // general could eat pixel bytes that happen to look like it.
    in.get();
    if (magic != "P6" || maxval != 255) return {};
    // After that byte, tellg gives the offset of the first pixel.
    p.rgb = bytes.substr(static_cast<std::size_t>(in.tellg()));
    // With the full number of bytes present, at() stays inside rgb for every pixel of the picture.
    if (p.rgb.size() != 3u * p.width * p.height) return {};
    return p;
}

TEST_F(Worksheet, PassPagesShowTheReplayedPlaneInPrintingInks) {
    const std::string code = "08:15:30.25";
    const fs::path pdf = dir / "sheet.pdf";
    std::string err;
    ASSERT_EQ(run(quoted(SOURADNICE_WORKSHEET) + " --clock " + code + " --passes 2 -o " +
                      quoted(pdf.string()),
                  &err),
              0)
        << err;
    // Positions come from the layout code in worksheet.h, so the test looks for each pixel where
    // that layout puts it.
    const PassPage page = pass_page(10);
    // 384 dpi: a screen pixel is 4 by 5.5 device pixels. From four times up,
    // poppler leaves an image's pixels sharp instead of smoothing them.
    const double scale = 384.0 / 72;
    for (int pass = 1; pass <= 2; ++pass) {
        // Stops on the plane, not on the results: pass 2 is "2xa", while its results would need
        // another "x".
        std::string keys = "2";
        for (int k = 1; k < pass; ++k) keys += "xa";
        const Screen expected = replay(code, keys);
        // With -singlefile pdftoppm adds just ".ppm" to this name and no page number.
        const fs::path stem = dir / ("page" + std::to_string(pass));
        // Only the plane's part of the page is rasterised.
        const int x0 = static_cast<int>(page.plane.x * scale);
        const int y0 = static_cast<int>(page.plane.y * scale);
        // Pass n is page n of the PDF. Origin and size are both rounded down and can each lose
        // part of a pixel, so 2 more are asked for to keep the last column and row in the picture.
        ASSERT_EQ(run("pdftoppm -r 384 -singlefile -f " + std::to_string(pass) + " -l " +
                          std::to_string(pass) + " -x " + std::to_string(x0) + " -y " +
                          std::to_string(y0) + " -W " +
                          std::to_string(static_cast<int>(page.plane.width * scale) + 2) + " -H " +
                          std::to_string(static_cast<int>(page.plane.height * scale) + 2) + " " +
                          quoted(pdf.string()) + " " + quoted(stem.string()),
                      &err),
                  0)
            << err;
        const Picture picture = read_ppm(stem.string() + ".ppm");
        ASSERT_GT(picture.width, 0) << "pdftoppm wrote no PPM for pass " << pass;
        // Each screen pixel read at the middle of its block on paper.
        int wrong = 0;
        std::string first;
        for (int y = 0; y < plane_height; ++y)
            for (int x = 0; x < plane_width; ++x) {
                // The middle is as far as possible from the neighbouring blocks: a block 4 wide is
                // read 2 in from its left edge, so a small rounding error still hits the right
                // one.
                const Box b = page.pixel(x, y);
                const int px = static_cast<int>((b.x + b.width / 2) * scale) - x0;
                const int py = static_cast<int>((b.y + b.height / 2) * scale) - y0;
                const Rgb want = ink(expected.pixel(x, y));
                // Compared without tolerance, which works because the pixels are left sharp at
                // this resolution.
                if (picture.at(px, py) == want) continue;
                // Just the first mismatch is described; the rest are counted.
                if (wrong++ == 0)
                    first = "(" + std::to_string(x) + "," + std::to_string(y) + ") colour " +
                            std::to_string(expected.pixel(x, y));
            }
        EXPECT_EQ(wrong, 0) << "pass " << pass << ": first at " << first;
        // Pass 2's points are not pass 1's: the pages differ as the screens do.
        if (pass == 2) {
            // If both passes had the same points, a sheet that printed pass 1 twice would go
            // unnoticed above.
            EXPECT_NE(expected, replay(code, "2"));
        }
    }
}

TEST_F(Worksheet, AnswerKeyListsTheResultsScreenOfEveryPass) {
    const std::string code = "13:05:00.00";
    // Few enough for the key to be read from the one page after the passes, page 4 here. With a
    // count whose key runs on to a second page, the later answers would be missing from printed.
    const int passes = 3;
    const fs::path pdf = dir / "sheet.pdf";
    std::string err;
    ASSERT_EQ(run(quoted(SOURADNICE_WORKSHEET) + " --clock " + code + " --passes " +
                      std::to_string(passes) + " -o " + quoted(pdf.string()),
                  &err),
              0)
        << err;
    const fs::path text = dir / "key.txt";
    const std::string last = std::to_string(passes + 1);
    ASSERT_EQ(run("pdftotext -layout -f " + last + " -l " + last + " " + quoted(pdf.string()) +
                  " " + quoted(text.string())),
              0);
    const std::string key = slurp(text);
    // Every result line in the order it stands on the page.
    const std::regex answer(R"([A-J]\[[ -]\d+;[ -]\d+\])");
    std::vector<std::string> printed;
    for (auto it = std::sregex_iterator(key.begin(), key.end(), answer);
         it != std::sregex_iterator(); ++it)
        printed.push_back(it->str());

    std::vector<std::string> shown;
    std::string keys = "2x";
    // The script grows along with the pass: "2x", "2xax", "2xaxax".
    for (int pass = 1; pass <= passes; ++pass, keys += "ax") {
        const Screen results = replay(code, keys);
        for (int row = 2; row <= 11; ++row) {
            std::string line = row_text(results, row, 1, 12);
            // Keeps the text up to the bracket; if there is none, npos + 1 wraps to 0 and the
            // whole line goes.
            line.erase(line.find(']') + 1);
            shown.push_back(line);
        }
        EXPECT_NE(key.find("Sada bodů " + std::to_string(pass)), std::string::npos) << pass;
    }
    // Comparing the whole lists checks count and order as well as the numbers: 3 passes make 30
    // lines.
    EXPECT_EQ(printed, shown);
    EXPECT_NE(key.find(code), std::string::npos) << "the key does not name its class code";
}

TEST_F(Worksheet, RefusesBadArgumentsWithOneLineAndNoFile) {
    const std::string ok_code = "--clock 08:00:00.00";
    // "@" stands for the output path. 0 and 51 lie just outside the range of pass counts; other
    // cases leave out the clock, the output option or its value.
    const std::vector<std::string> cases = {
        "--clock 25:00:00.00 -o @",   "--clock 12:60:00.00 -o @", "--clock text -o @",
        ok_code + " --passes 0 -o @", ok_code + " --passes 51 -o @",
        ok_code + " --passes x -o @", ok_code,
        "-o @",                       ok_code + " -o @ --frobnicate",
        ok_code + " -o",
    };
    const fs::path pdf = dir / "never.pdf";
    // Taken by value because the placeholder is replaced in place. No case holds more than one
    // "@", so a single replacement is enough.
    for (std::string args : cases) {
        if (const auto at = args.find('@'); at != std::string::npos)
            args.replace(at, 1, quoted(pdf.string()));
        std::string err;
        EXPECT_EQ(run(quoted(SOURADNICE_WORKSHEET) + " " + args, &err), 2) << args;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << args << ": " << err;
        // The path is the same for all cases, so a file written by one of them would make the
        // later ones fail too.
        EXPECT_FALSE(fs::exists(pdf)) << args;
    }
}

}  // namespace
}  // namespace souradnice::worksheet
