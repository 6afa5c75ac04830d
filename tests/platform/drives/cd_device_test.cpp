#include "platform/drives/cd_device.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/drives/paranoia_source.hpp"
#include "support/audio_fixtures.hpp"

TEST(CdDevice, ADriveNamedTwiceIsOneDrive) {
    TempFolder dir;
    const std::string cdrom = dir.file("cdrom"), dvd = dir.file("dvd");
    std::filesystem::create_symlink("/dev/null", cdrom);
    std::filesystem::create_symlink(cdrom, dvd);
    const std::string missing = dir.file("sr9");
    EXPECT_EQ(unique_devices({cdrom, "/dev/zero", "/dev/null", dvd, missing, missing}),
              (std::vector<std::string>{cdrom, "/dev/zero", missing}));
}

TEST(CdDevice, SaysWhyADriveCannotBeUsed) {
    const std::pair<int, const char*> cases[] = {
        {EACCES, "/dev/sr0: permission denied (the user must be in the cdrom group)"},
        {ENOENT, "/dev/sr0: no such drive"},
        {ENODEV, "/dev/sr0: the drive does not answer"},
        {ENOTTY, "/dev/sr0: not a CD-ROM drive"},
    };
    for (const auto& [error, want] : cases) EXPECT_EQ(device_problem("/dev/sr0", error), want) << error;
}

TEST(CdDevice, LibcdioSaysNothingOnTheTerminal) {
    TempFolder dir;
    const std::string cue = dir.write("bad.cue", "FILE \"gone.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 xx\n");
    const std::string caught = dir.file("stderr");
    std::fflush(stderr);
    const int saved = ::dup(2);
    std::FILE* sink = std::fopen(caught.c_str(), "w");
    ::dup2(::fileno(sink), 2);
    find_cd_devices();
    const bool opened = make_paranoia_source(cue, true)->open();
    make_paranoia_source("/dev/null", false)->open();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::fclose(sink);
    EXPECT_FALSE(opened);
    EXPECT_EQ(std::filesystem::file_size(caught), 0u);
}
