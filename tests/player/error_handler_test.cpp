#include "player/error_handler.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/system/files.hpp"
#include "support/test_rig.hpp"
#include "tui/error_trap.hpp"

namespace {
// The row of the screen that holds `text`, or 0.
int row_holding(TestRig& rig, const std::string& text) {
    for (int row = 1; row <= 25; ++row)
        if (rig.row(row).find(text) != std::string::npos) return row;
    return 0;
}
}  // namespace

TEST(ErrorDialog, NamesTheFileAndWhatIsWrongWithItUnderTheText) {
    TestRig rig;
    rig.make();
    const std::string pipe = (rig.dir / "tunedek.cfg").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    try {
        read_text_lines(pipe, SETUP_FILE_LIMIT);
        FAIL() << "a pipe was read";
    } catch (const TrapError& error) {
        EXPECT_EQ(error_dialog(*rig.app, error), "");  // nothing to retry
    }
    const int text = row_holding(rig, "Invalid file!");
    ASSERT_GT(text, 0);
    EXPECT_EQ(rig.row(text + 1).substr(0, pipe.size() + 26), pipe + ": a named pipe, not a file");
}

TEST(ErrorDialog, AFullDiskSaysTheOldFileIsKeptAndOffersARetry) {
    TestRig rig;
    rig.make();
    rig.input.keys = {"c"};
    const TrapError full(ERR_DISK_FULL, 0, "/lib/CD012345.CD: not saved (the disk is full); the old file is kept");
    EXPECT_EQ(error_dialog(*rig.app, full), "C");
    EXPECT_GT(row_holding(rig, "The disk is full: the file was not saved, and the old file is kept."), 0);
    EXPECT_GT(row_holding(rig, "/lib/CD012345.CD: not saved (the disk is full); the old file is kept"), 0);
    EXPECT_GT(row_holding(rig, "Do you want to: Retry, Cancel, or Abort Program?"), 0);
    EXPECT_EQ(row_holding(rig, "Problem reading the disk."), 0);
}
