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

TestRig::TestRig(const std::string& cdrom) : cdrom_spec(cdrom) {
    char pattern[] = "/tmp/tunedek-test-XXXXXX";
    dir = ::mkdtemp(pattern);
}

void TestRig::make() {
    if (app) return;
    const std::string spec = replace_all(cdrom_spec, "{dir}", dir.string());
    drives = std::make_unique<LocalDrives>(parse_drive_list(spec.c_str()), clock);
    app = std::make_unique<App>(Devices{*drives, display, input, joystick, clock, commands});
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
    if (start_up_before_screen(*app)) start_up_screen(*app);
    resume_point(*app);
}

void TestRig::pass(int count) {
    for (int k = 0; k < count; ++k) main_loop_pass(*app);
}

std::string TestRig::row(int row_number) { return screen_row_utf8(app->screen, row_number); }
