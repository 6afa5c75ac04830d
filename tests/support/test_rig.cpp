#include "support/test_rig.hpp"

#include <cstdlib>
#include <fstream>

#include "player/main_loop.hpp"
#include "player/start_up.hpp"

namespace {
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}
}  // namespace

const char* const TWELVE_TRACK_DISC =
    "00:02:00\n04:10:33\n07:45:12\n11:02:70\n15:20:00\n19:01:05\n22:40:40\n26:13:13\n30:00:00\n"
    "34:44:44\n39:10:10\n43:21:21\nleadout 48:32:17\n";

TestRig::TestRig(const std::string& cdrom) : cdrom_spec(cdrom) {
    char pattern[] = "/tmp/tunedek-test-XXXXXX";
    dir = ::mkdtemp(pattern);
    printer = std::make_unique<FilePrinter>((dir / "printer.out").string());
}

void TestRig::make() {
    if (app) return;
    const std::string spec = replace_all(cdrom_spec, "{dir}", dir.string());
    drives = std::make_unique<LocalDrives>(parse_drive_list(spec.c_str()), clock);
    app = std::make_unique<App>(
        Devices{*drives, display, input, joystick, clock, commands, sound, *printer, net ? *net : no_net_service()});
    attach_player_hooks(*app);
    screen_init(app->screen, 25);
}

TestRig::~TestRig() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

std::string TestRig::write_file(const std::string& name, const std::string& content) {
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
}

void TestRig::start() {
    make();
    ::setenv("TUNEDEK", dir.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    ::setenv("TUNEDEK_LOOKUP", lookup.c_str(), 1);
    if (start_up_before_screen(*app)) start_up_screen(*app);
    resume_point(*app);
}

void TestRig::pass(int count) {
    for (int k = 0; k < count; ++k) main_loop_pass(*app);
}

std::string TestRig::row(int row_number) { return screen_row_utf8(app->screen, row_number); }

std::string TestRig::cells(int row_number, int column, int length) {
    std::string out;
    for (int c = column; c < column + length; ++c) out += static_cast<char>(screen_cell(app->screen, row_number, c).code());
    return out;
}

void TestRig::use_playlist(std::initializer_list<int16_t> steps) {
    PlayList& list = app->playlist;
    list.step_count = 0;
    for (int16_t s : steps) list.steps[static_cast<size_t>(++list.step_count)] = s;
    list.programmed = true;
    list.current_step = 1;
    list.marker = static_cast<int16_t>(list.step_count + 1);
}
