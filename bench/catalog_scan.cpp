// How long the catalog takes on a library of 2,000 files (400 discs, each with its information
// file, three lyrics files and an album): the scan of each type, then the three sorts, in
// milliseconds, the median and the slowest of several rounds. The target is under 50 ms for the
// scan and the sorts together. Runs in process on a headless screen.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/app.hpp"
#include "library/catalog.hpp"
#include "platform/drives/drive_table.hpp"
#include "platform/drives/local_drives.hpp"

namespace {
constexpr int DISCS = 400, ROUNDS = 15;

double milliseconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

void make_library(const std::filesystem::path& dir) {
    for (int d = 0; d < DISCS; ++d) {
        char stem[16];
        std::snprintf(stem, sizeof stem, "CD%06d", 100000 + d * 997 % 800000);
        const std::string title = "Disc number " + std::to_string(DISCS - d);
        write(dir / (std::string(stem) + ".CD"), title + "\r\nFirst\r\nSecond\r\nThird\r\n  1  2  3\r\n");
        for (int t = 1; t <= 3; ++t) {
            std::string lyrics =
                "; TITLE: Song " + std::to_string(t) + " of " + title + "\r\n; CD   : " + title + "\r\n; ------\r\n";
            for (int line = 0; line < 40; ++line) lyrics += "     " + std::to_string(100 * line) + " la la la\r\n";
            write(dir / (std::string(stem) + ".T0" + std::to_string(t)), lyrics);
        }
        write(dir / (std::string(stem) + ".ALB"), "@ALBUM: " + title + "\r\n; IDNUM=" + (stem + 2) + "\r\n");
    }
}

struct Figure {
    double median = 0, slowest = 0;
};

Figure figure_of(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}
}  // namespace

int main() {
    char pattern[] = "/tmp/tunedek-bench-catalog-XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(pattern);
    make_library(dir);
    ManualClock clock;
    HeadlessScreen display;
    ScriptedInput input;
    ScriptedJoystick joystick;
    RecordingCommandRunner commands;
    LocalDrives drives(parse_drive_list("empty"), clock);
    App app(Devices{drives, display, input, joystick, clock, commands});
    screen_init(app.screen, 25);
    app.player.data_path = dir.string() + "/";
    app.player.display_mode = MODE_CATALOG;

    std::printf("catalog of a library of %d files, %d rounds (ms: median / slowest)\n", DISCS * 5, ROUNDS);
    const char* names[] = {"Discs", "Lyrics", "Albums", "All"};
    for (int16_t type = 0; type < CATALOG_TYPES; ++type) {
        std::vector<double> scans, sorts, both;
        for (int round = 0; round < ROUNDS; ++round) {
            app.catalog.catalog_type = type;
            const auto start = std::chrono::steady_clock::now();
            scan_catalog(app);
            const double scanned = milliseconds_since(start);
            const auto sorting = std::chrono::steady_clock::now();
            for (int k = 0; k < 3; ++k) sort_catalog(app);
            const double sorted = milliseconds_since(sorting);
            scans.push_back(scanned);
            sorts.push_back(sorted);
            both.push_back(scanned + sorted);
        }
        const Figure scan = figure_of(scans), sort = figure_of(sorts), total = figure_of(both);
        std::printf("  %-6s %3d entries: scan %6.2f / %6.2f   3 sorts %6.2f / %6.2f   together %6.2f / %6.2f\n",
                    names[type], app.lyrics.count, scan.median, scan.slowest, sort.median, sort.slowest, total.median,
                    total.slowest);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
