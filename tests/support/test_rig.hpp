#pragma once
// A player with fake devices: a headless screen, scripted keys, a manual clock and
// in-process drives, for tests that drive the player pass by pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "cdrom/requests.hpp"
#include "core/app.hpp"
#include "platform/drives/drive_table.hpp"
#include "platform/drives/local_drives.hpp"
#include "platform/sound/virtual_sb16.hpp"
#include "platform/system/printer.hpp"

// Twelve tracks of 3 to 5 minutes, 48:30:17 in all (IDNUM 218267).
extern const char* const TWELVE_TRACK_DISC;

struct TestRig {
    std::filesystem::path dir;  // a temporary folder: library, fixtures
    ManualClock clock;
    HeadlessScreen display;
    ScriptedInput input;
    ScriptedJoystick joystick;
    RecordingCommandRunner commands;
    LocalSoundBlaster sound{clock};  // at 220h; silent until a test feeds its card
    std::unique_ptr<FilePrinter> printer;  // listings go to dir / "printer.out"
    std::unique_ptr<LocalDrives> drives;
    std::unique_ptr<App> app;
    std::string cdrom_spec;
    // TUNEDEK_LOOKUP at start: no test looks a disc up unless it serves the answers itself.
    std::string lookup = "off";
    NetService* net = nullptr;  // the web services the player asks; none unless a test gives them

    // `cdrom` as TUNEDEK_CDROM would say it; "{dir}" in it stands for the rig's folder.
    explicit TestRig(const std::string& cdrom = "empty");
    ~TestRig();
    std::string write_file(const std::string& name, const std::string& content);
    // Makes the drives and the records (the fixtures written before are in place then).
    void make();
    // make(), then start-up as the program does it, with the library in `dir`.
    void start();
    void pass(int count = 1);
    std::string row(int row_number);  // UTF-8 text of a row of the visible page
    // The code-page-437 bytes of `length` cells of the visible page.
    std::string cells(int row_number, int column, int length);
    // Makes `steps` the PlayList, switched on, with the marker after the last step.
    void use_playlist(std::initializer_list<int16_t> steps);
};

// The player on the twelve-track disc, started and one pass in: the common ground of the
// player's tests.
struct TwelveTrackTest : ::testing::Test {
    TestRig rig{"{dir}/twelve.disc"};
    void SetUp() override {
        rig.write_file("twelve.disc", TWELVE_TRACK_DISC);
        rig.start();
        rig.pass();
    }
    App& app() { return *rig.app; }
    PlayerState& p() { return rig.app->player; }
    int16_t status() { return cd_status_flags(app().dev.drives, p().drive); }
};
