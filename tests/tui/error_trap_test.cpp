#include "tui/error_trap.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/clocked_input.hpp"

namespace {
struct TrapTest : ::testing::Test {
    DialogRig d{"{dir}/twelve.disc"};
    void SetUp() override {
        d.rig.write_file("twelve.disc", TWELVE_TRACK_DISC);
        d.start();
    }
    App& app() { return *d.app; }
    // The row that holds `text`, or 0.
    int row_holding(const std::string& text) {
        for (int row = 1; row <= 25; ++row)
            if (d.row(row).find(text) != std::string::npos) return row;
        return 0;
    }
    // An operation that fails `failures` times with `error`, then works; counts its runs.
    std::function<void()> failing(int failures, TrapError error, int& runs) {
        return [=, &runs] {
            if (++runs <= failures) throw error;
        };
    }
};

const TrapError DISK_FULL(error_number_from_errno(ENOSPC), 0, "/lib/CD218267.CD: the disk is full");
const TrapError MISSING(error_number_from_errno(ENOENT), 0, "/lib/CD218267.T01: No such file or directory");
}  // namespace

TEST(ErrorText, EachNumberHasItsTextAndOnlyCurableOnesOfferRetry) {
    struct Case {
        int16_t number;
        int32_t location;
        const char* text;
        bool retry;
    };
    const Case cases[] = {
        {5, 666, "The alternate video mode is not supported on this video card.", false},
        {5, 12, "Illegal function call.", false},
        {24, 0, "The printer is not ready!", true},
        {25, 0, "The printer is not ready!", true},
        {27, 0, "The printer is out of paper!", false},
        {52, 0, "You have used an illegal character in your file name.", false},
        {53, 0, "File not found. Try re-typing the name.", false},
        {61, 0, "The disk is full: the file was not saved, and the old file is kept.", true},
        {62, 0, "Invalid file!", false},
        {64, 0, "You have used an illegal character in your file name.", false},
        {68, 0, "Device un-available!", false},
        {70, 0, "The file could not be written: the old file is kept.", true},
        {71, 0, "Problem reading the disk.", true},
        {72, 0, "Your disk MAY be damaged, or the drive may need maintenance.", true},
        {99, 0, "An unknown problem has occurred.", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(error_text(c.number, c.location), c.text) << c.number;
        EXPECT_EQ(error_offers_retry(c.number), c.retry) << c.number;
    }
}

TEST(ErrorNumbers, LinuxFailuresMapToTheTrapsNumbers) {
    const std::pair<int, int16_t> cases[] = {{ENOENT, 53}, {ENOTDIR, 53}, {EACCES, 68}, {EROFS, 68}, {EPERM, 68}};
    for (const auto& [err, number] : cases) EXPECT_EQ(error_number_from_errno(err), number) << err;
    // A full disk says so, not "Problem reading the disk."
    for (const int err : {ENOSPC, EDQUOT, EFBIG}) EXPECT_EQ(error_number_from_errno(err), ERR_DISK_FULL) << err;
    // A full disk and a failing disk are the errors the user can cure and retry.
    EXPECT_TRUE(error_offers_retry(error_number_from_errno(ENOSPC)));
    EXPECT_TRUE(error_offers_retry(error_number_from_errno(EIO)));
}

TEST_F(TrapTest, RetryRunsTheFailedOperationAgainUntilItWorks) {
    d.input.keys = {"r", "R"};
    int runs = 0;
    trapped(app(), failing(2, DISK_FULL, runs));
    EXPECT_EQ(runs, 3);
    EXPECT_FALSE(app().player.quit);
}

TEST_F(TrapTest, TheReportShowsNumberTextFileAndQuestion) {
    d.input.keys = {"", "c"};
    int runs = 0;
    bool seen = false;
    const TrapError offline(ERR_DEVICE_TIMEOUT, 31, "lp refused the listing");
    d.input.on_wait = [&] {
        seen = true;
        EXPECT_GT(row_holding("ERROR# 24  at line  31"), 0);
        EXPECT_GT(row_holding("The printer is not ready!"), 0);
        EXPECT_GT(row_holding("lp refused the listing"), 0);
        EXPECT_EQ(d.row(app().layout.work_top + 12).substr(1, 48), "Do you want to: Retry, Cancel, or Abort Program?");
    };
    EXPECT_THROW(trapped(app(), failing(5, offline, runs)), TrapAbandoned);
    EXPECT_TRUE(seen);
    EXPECT_EQ(runs, 1);
}

TEST_F(TrapTest, ALongDetailIsWrappedAtABlankOverTheNextRow) {
    const std::string path = "/home/someone/Music/library/" + std::string(20, 'x') + "/CD218267.CD";
    const TrapError refused(ERR_WRITE_REFUSED, 0, path + ": Read-only file system: the old file is kept");
    d.input.keys = {"", "c"};
    bool seen = false;
    d.input.on_wait = [&] {
        if (seen) return;
        seen = true;
        const int first = row_holding(path);
        ASSERT_GT(first, 0);
        EXPECT_EQ(d.row(first), path + ": Read-only file" + std::string(80 - path.size() - 16, ' '));
        EXPECT_EQ(d.row(first + 1), "system: the old file is kept" + std::string(52, ' '));
        EXPECT_LT(first + 1, app().layout.work_top + 12);
    };
    int runs = 0;
    EXPECT_THROW(trapped(app(), failing(5, refused, runs)), TrapAbandoned);
    EXPECT_TRUE(seen);
}

TEST_F(TrapTest, CancelGivesUpTheStepAtOnceWithoutWaitingForAKey) {
    d.input.keys = {"C", "x"};
    int runs = 0;
    try {
        trapped(app(), failing(5, DISK_FULL, runs));
        FAIL() << "the step went on";
    } catch (const TrapAbandoned& gone) {
        EXPECT_FALSE(gone.abort);
    }
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(d.input.keys.size(), 1u);  // "x" is left for the main loop
    EXPECT_EQ(row_holding("Press any key..."), 0);
    EXPECT_FALSE(app().player.quit);
}

TEST_F(TrapTest, AbortClearsTheScreenAndEndsTheProgram) {
    d.input.keys = {"a"};
    int runs = 0;
    try {
        trapped(app(), failing(5, DISK_FULL, runs));
        FAIL() << "the step went on";
    } catch (const TrapAbandoned& gone) {
        EXPECT_TRUE(gone.abort);
    }
    EXPECT_TRUE(app().player.quit);
    EXPECT_EQ(app().player.exit_code, 1);
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(d.row(row), std::string(80, ' ')) << row;
}

TEST_F(TrapTest, EscAtTheQuestionAndAFailureWithoutOneWaitForAnyKey) {
    for (const TrapError& error : {DISK_FULL, MISSING}) {
        d.input.keys = error_offers_retry(error.number) ? std::deque<std::string>{"x", "\x1b", "", "k", "next"}
                                                        : std::deque<std::string>{"", "k", "next"};
        bool asked = false;
        d.input.on_wait = [&] { asked = asked || row_holding("Press any key...") == app().layout.work_top + 14; };
        int runs = 0;
        EXPECT_THROW(trapped(app(), failing(5, error, runs)), TrapAbandoned) << error.number;
        EXPECT_TRUE(asked) << error.number;
        EXPECT_EQ(d.input.keys, std::deque<std::string>{"next"}) << error.number;  // one key taken, no more
        EXPECT_FALSE(app().player.quit);
    }
}

TEST_F(TrapTest, TheKeyWaitEndsAfterAMinuteWithoutSpinning) {
    d.input.keys = std::deque<std::string>(3100, "");
    d.input.keys.push_back("late");
    const double start = d.rig.clock.now();
    int runs = 0;
    EXPECT_THROW(trapped(app(), failing(5, MISSING, runs)), TrapAbandoned);
    EXPECT_NEAR(d.rig.clock.now() - start, 60.0, 0.05);
    EXPECT_EQ(d.input.keys.back(), "late");
}

TEST_F(TrapTest, WithoutTheTrapAFailurePassesThrough) {
    app().command_line = "!";
    install_error_trap(app());
    int runs = 0;
    EXPECT_THROW(trapped(app(), failing(5, DISK_FULL, runs)), TrapError);
    EXPECT_EQ(runs, 1);
}

TEST(TrapReportLine, NamesTheNumberTheTextAndTheFileOnOneLine) {
    EXPECT_EQ(trap_report_line(TrapError(53, 0, "/lib/x\nCD.T01: gone")),
              "tunedek: ERROR 53 at line  0 : File not found. Try re-typing the name. (/lib/x?CD.T01: gone)");
    EXPECT_EQ(trap_report_line(TrapError(5, 666)),
              "tunedek: ERROR 5 at line  666 : The alternate video mode is not supported on this video card.");
}

TEST_F(TrapTest, BeforeTheScreenIsUpAReportIsPrintedOrKeptAndNeverDrawnNorWaitedFor) {
    std::vector<std::string> before;
    for (int row = 1; row <= 25; ++row) before.push_back(d.row(row));
    const struct {
        App::ReportPlace place;
        const char* printed;
        size_t kept;
    } cases[] = {
        {App::ReportPlace::PRINTED,
         "tunedek: ERROR 61 at line  0 : The disk is full: the file was not saved, and the old file is kept. "
         "(/lib/CD218267.CD: the disk is full)\n",
         0},
        {App::ReportPlace::KEPT, "", 1},
    };
    for (const auto& c : cases) {
        app().report_place = c.place;
        app().kept_reports.clear();
        d.input.keys = {"R", "x"};
        int runs = 0;
        ::testing::internal::CaptureStderr();
        EXPECT_THROW(trapped(app(), failing(5, DISK_FULL, runs)), TrapAbandoned);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.printed);
        EXPECT_EQ(runs, 1);
        ASSERT_EQ(app().kept_reports.size(), c.kept);
        EXPECT_EQ(d.input.keys.size(), 2u);  // no question asked, no key taken
        for (int row = 1; row <= 25; ++row) EXPECT_EQ(d.row(row), before[static_cast<size_t>(row - 1)]) << row;
    }
    EXPECT_EQ(app().kept_reports[0].what(), std::string(DISK_FULL.what()));
}

TEST_F(TrapTest, PressAnyKeyDoesNotWaitWhenNobodyCanType) {
    d.input.typed_at = false;
    d.input.keys = std::deque<std::string>(100, "");
    const double start = d.rig.clock.now();
    press_any_key(app());
    EXPECT_EQ(d.rig.clock.now(), start);
    EXPECT_EQ(d.input.keys.size(), 100u);
}
