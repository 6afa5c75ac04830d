/*
 * Checks the notes about the drive itself that take the place of the disc title in the top row. A
 * wrapper around the rig's drives passes requests through but lets a test decide whether the drive
 * answers and how often it has restarted. A test changes one of these values, runs a pass and
 * reads the row, once while the note should stand and once after it should be gone.
 */
#include "player/drive_note.hpp"

#include <gtest/gtest.h>

#include "player/status_panel.hpp"
#include "support/test_rig.hpp"

namespace {
// The rig's drives, with a link that a test makes stop answering or restart.
class FlakyDrives final : public DriverService {
public:
    explicit FlakyDrives(DriverService& inner) : inner_(inner) {}
    InstallationCheck installation_check() override { return inner_.installation_check(); }
    void send_request(int16_t drive, DeviceRequest& request) override { inner_.send_request(drive, request); }
    std::string disc_problem(int16_t drive) override { return inner_.disc_problem(drive); }
    bool drive_responding(int16_t) override { return responding; }
    uint32_t drive_restarts() override { return restarts; }
    bool responding = true;
    uint32_t restarts = 0;

private:
    // Borrowed, not owned: the rig keeps the drives that do the real work.
    DriverService& inner_;
};

struct NoteRig {
    TestRig rig{"{dir}/twelve.disc"};
    std::unique_ptr<FlakyDrives> flaky;
    NoteRig() {
        rig.write_file("twelve.disc", TWELVE_TRACK_DISC);
        rig.write_file("CD218267.CD", "Twelve Songs\r\n");
        rig.make();
        // make() must come first, as it creates the drives wrapped here. The App is then built
        // anew on the wrapper, before start(), so that disc recognition already goes through it.
        flaky = std::make_unique<FlakyDrives>(*rig.drives);
        rig.app = std::make_unique<App>(
            Devices{*flaky, rig.display, rig.input, rig.joystick, rig.clock, rig.commands, rig.sound});
        // The new App has a screen of its own, which needs its 25 rows set up again.
        screen_init(rig.app->screen, 25);
        rig.start();
    }
    std::string title_cells() { return rig.row(1).substr(0, 80); }
};
}  // namespace

TEST(DriveNote, NotRespondingStandsInTheTitlesPlaceUntilTheDriveAnswers) {
    NoteRig n;
    n.rig.pass();
    ASSERT_NE(n.rig.row(1).find("DISC: Twelve Songs"), std::string::npos) << n.rig.row(1);
    n.flaky->responding = false;
    n.rig.pass();
    EXPECT_NE(n.rig.row(1).find("DISC: not responding "), std::string::npos) << n.rig.row(1);
    EXPECT_EQ(n.rig.row(1).find("Twelve"), std::string::npos);
    // The low four bits are the text colour: 14 is yellow for the note, 7 the usual grey for the
    // title.
    EXPECT_EQ(screen_cell(n.rig.app->screen, 1, 8).attr & 0x0F, 14);
    // Drawn over by a fresh frame, it is put back at the next update.
    draw_frame(*n.rig.app);
    update_status(*n.rig.app);
    EXPECT_NE(n.rig.row(1).find("DISC: not responding "), std::string::npos) << n.rig.row(1);
    n.flaky->responding = true;
    n.rig.pass();
    EXPECT_NE(n.rig.row(1).find("DISC: Twelve Songs"), std::string::npos) << n.rig.row(1);
    EXPECT_EQ(screen_cell(n.rig.app->screen, 1, 8).attr & 0x0F, 7);
}

TEST(DriveNote, ARestartIsSaidOnceForAFewSeconds) {
    NoteRig n;
    n.rig.pass();
    n.flaky->restarts = 1;
    n.rig.pass();
    EXPECT_NE(n.rig.row(1).find(DRIVE_RESTARTED), std::string::npos) << n.rig.row(1);
    n.rig.clock.advance(DRIVE_RESTARTED_SECONDS + 0.1);
    n.rig.pass();
    EXPECT_NE(n.rig.row(1).find("DISC: Twelve Songs"), std::string::npos) << n.rig.row(1);
    // The count stays at 1 from here on. The note follows a change of the count, not its being
    // above zero, so it must not come back a minute later.
    n.rig.clock.advance(60);
    n.rig.pass();
    EXPECT_EQ(n.rig.row(1).find(DRIVE_RESTARTED), std::string::npos);
}
