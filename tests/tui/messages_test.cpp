#include "tui/messages.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/system/cp437.hpp"
#include "platform/system/unicode_text.hpp"
#include "tui/error_trap.hpp"

namespace {
struct MessageFileTest : ::testing::Test {
    std::filesystem::path dir;
    MessageTable table;
    void SetUp() override {
        dir =
            std::filesystem::temp_directory_path() / ("td_msg_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    }
    // A file whose line k reads "line k".
    std::string numbered(const std::string& name, int count) {
        std::string bytes;
        for (int k = 1; k <= count; ++k) bytes += "line " + std::to_string(k) + "\r\n";
        return write(name, bytes);
    }
};
}  // namespace

TEST(BuiltInMessages, EveryNumberHasItsText) {
    const MessageTable table;
    for (int16_t n = 1; n <= BUILT_IN_MESSAGES; ++n) EXPECT_FALSE(message_text(table, n).empty()) << n;
    EXPECT_EQ(message_text(table, 0), "");
    EXPECT_EQ(message_text(table, 108), "");
    EXPECT_EQ(message_text(table, 1), "No CD-ROM driver!");
    EXPECT_EQ(message_text(table, 3), "  Track(   % of   :  )");
    EXPECT_EQ(message_text(table, 33), "$Time...:# ");
    EXPECT_EQ(message_text(table, 67), "@TRACK:$ ");
    EXPECT_EQ(message_text(table, 100), "edit");
    EXPECT_EQ(message_text(table, 101), "tunedek.cfg");
    EXPECT_EQ(message_text(table, 107), "Main    Line    CD      Wave    MIDI    Treble *Bass   *");
}

TEST(BuiltInMessages, BarsAreCodePage437GlyphsAndKeepTheirSlotWidths) {
    const MessageTable table;
    EXPECT_EQ(message_text(table, 15), " -+│PlayL│CDInf│Lyrcs│Karao│Track│CDTtl│FrqBr│Scope│Confg│About│Catlg│Utils ");
    EXPECT_EQ(message_text(table, 16), " -+│0123456789│[<-│<<<│<<│■│≡│>│>>│>>>│->]│+-│INTRO│AB│REPT│TIME│EJECT│-VOL+");
    EXPECT_EQ(message_text(table, 18), " -+│0123456789JC│DEL│PRG│LOAD│SAVE│PRINT│EDIT│FULL│HELP│VID│-VOL+│-DRV+│QUIT");
    EXPECT_EQ(message_slot(table, 16, 1, 3), "│");
    EXPECT_EQ(message_slot(table, 16, 2, 13), "■│");  // slots count characters, not bytes
    for (int16_t n = 15; n <= 19; ++n) EXPECT_EQ(text_columns(message_text(table, n)), 76) << n;
    EXPECT_EQ(message_text(table, 8).size(), 7u * 3);
    EXPECT_EQ(message_text(table, 9).size(), 10u * 8);
    EXPECT_EQ(message_text(table, 10).size(), 6u * 7);
    EXPECT_EQ(message_text(table, 11).size(), 6u * 7);
    EXPECT_EQ(message_text(table, 12).size(), 17u * 7);
    EXPECT_EQ(message_text(table, 107).size(), 7u * 8);
}

TEST(MessageSlot, CutsFixedWidthSlots) {
    const MessageTable table;
    EXPECT_EQ(message_slot(table, 8, 3, 0), "---");
    EXPECT_EQ(message_slot(table, 8, 3, 3), "All");
    EXPECT_EQ(message_slot(table, 8, 3, 6), "A-B");
    EXPECT_EQ(message_slot(table, 9, 8, 1), "STOPPED ");
    EXPECT_EQ(message_slot(table, 12, 7, 15), "FontEd ");
    EXPECT_EQ(message_slot(table, 12, 7, 16), "Calendr");
    EXPECT_EQ(message_slot(table, 12, 7, 17), "");  // the mixer has no name
    EXPECT_EQ(message_slot(table, 12, 7, -1), "");
}

TEST_F(MessageFileTest, AShortFileEmptiesEveryOtherMessage) {
    load_message_file(table, write("tunedek.msg", "One\r\nTwo\r\nThree\r\n"));
    EXPECT_TRUE(table.use_loaded);
    EXPECT_EQ(table.lines_read, 3);
    EXPECT_EQ(message_text(table, 1), "One");
    EXPECT_EQ(message_text(table, 3), "Three");
    EXPECT_EQ(message_text(table, 4), "");
    EXPECT_EQ(message_text(table, 8), "");  // the panel labels too
    EXPECT_EQ(message_slot(table, 8, 3, 2), "");
    EXPECT_EQ(message_text(table, 101), "");
}

TEST_F(MessageFileTest, OnlyTheFirst110LinesAreRead) {
    load_message_file(table, numbered("tunedek.msg", 200));
    EXPECT_EQ(table.lines_read, 110);
    EXPECT_EQ(message_text(table, 107), "line 107");
    EXPECT_EQ(message_text(table, 110), "line 110");
    EXPECT_EQ(message_text(table, 111), "");
}

TEST_F(MessageFileTest, ASecondLoadReplacesTheFirstWhole) {
    load_message_file(table, numbered("first.msg", 5));
    load_message_file(table, write("second.msg", "A\r\nB\r\n"));
    EXPECT_EQ(table.lines_read, 2);
    EXPECT_EQ(message_text(table, 1), "A");
    EXPECT_EQ(message_text(table, 2), "B");
    EXPECT_EQ(message_text(table, 3), "");
    EXPECT_EQ(message_text(table, 5), "");
}

TEST_F(MessageFileTest, BuiltInTextsServeAgainAfterUseBuiltIn) {
    std::string bytes;
    for (int k = 1; k <= 101; ++k) bytes += (k == 101 ? "other.cfg" : "x") + std::string("\r\n");
    load_message_file(table, write("tunedek.msg", bytes));
    EXPECT_EQ(message_text(table, 101), "other.cfg");
    use_built_in_messages(table);
    EXPECT_EQ(message_text(table, 101), "tunedek.cfg");
    EXPECT_EQ(table.loaded[101], "other.cfg");  // kept for a later load to replace
}

TEST_F(MessageFileTest, LinesAreTakenWholeWithEitherLineEnd) {
    load_message_file(table, write("tunedek.msg", "$Time...:# \r\n  lead\n\r\nlast"));
    EXPECT_EQ(message_text(table, 1), "$Time...:# ");
    EXPECT_EQ(message_text(table, 2), "  lead");
    EXPECT_EQ(message_text(table, 3), "");
    EXPECT_EQ(message_text(table, 4), "last");
    EXPECT_EQ(table.lines_read, 4);
}

TEST_F(MessageFileTest, Utf8StaysAndCodePage437BytesAreReadAsTheirGlyphs) {
    // "\xE2\x94\x82" is the UTF-8 of the vertical bar, 179 in code page 437.
    load_message_file(table, write("tunedek.msg", std::string("a\xE2\x94\x82") + "b\r\nc\xB3" + "d \xD0\x81\r\n"));
    EXPECT_EQ(message_text(table, 1), "a│b");
    EXPECT_EQ(message_text(table, 2), "c│d Ё");
}

TEST_F(MessageFileTest, TheNameIsFoundWhateverItsCase) {
    write("TUNEDEK.MSG", "Upper\r\n");
    load_message_file(table, (dir / "tunedek.msg").string());
    EXPECT_EQ(message_text(table, 1), "Upper");
}

TEST_F(MessageFileTest, AFailedLoadLeavesTheTableAsItWas) {
    EXPECT_THROW(load_message_file(table, (dir / "missing.msg").string()), TrapError);
    EXPECT_FALSE(table.use_loaded);
    EXPECT_EQ(message_text(table, 2), "Welcome!");

    load_message_file(table, write("tunedek.msg", "Kept\r\n"));
    EXPECT_THROW(load_message_file(table, (dir / "missing.msg").string()), TrapError);
    EXPECT_TRUE(table.use_loaded);
    EXPECT_EQ(message_text(table, 1), "Kept");
    EXPECT_EQ(table.lines_read, 1);
}
