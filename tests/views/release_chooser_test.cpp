#include "views/release_chooser.hpp"

#include <gtest/gtest.h>

#include "core/app.hpp"
#include "support/clocked_input.hpp"
#include "tui/input.hpp"
#include "tui/text.hpp"

namespace {
ReleaseChoice release(const std::string& title, const std::string& year, const std::string& country) {
    ReleaseChoice r;
    r.titles.disc = {title, "Band \xC3\xA9"};
    r.year = year;
    r.country = country;
    r.format = "CD";
    return r;
}

struct ChooserRig {
    DialogRig d{"empty"};
    std::vector<ReleaseChoice> releases = {release("First", "1999", "GB"), release("Second", "2001", "JP"),
                                           release(std::string(50, 'L'), "2015", "US")};
    std::vector<std::string> shown;  // rows 4 to 8 at the first wait
    ChooserRig() {
        d.input.keys = {""};
        d.start();
        d.input.on_wait = [this] {
            if (shown.empty())
                for (int row = 4; row <= 8; ++row) shown.push_back(d.row(row));
        };
    }
    int choose(std::deque<std::string> keys) {
        d.input.keys = std::move(keys);
        return choose_release(*d.app, releases);
    }
};
}  // namespace

TEST(ReleaseChooser, ListsTitleArtistYearCountryAndFormat) {
    ChooserRig c;
    EXPECT_EQ(c.choose({"", "\r"}), 0);
    ASSERT_EQ(c.shown.size(), 5u);
    EXPECT_EQ(c.shown[0].substr(0, 35), " Several releases match this disc. ");
    EXPECT_EQ(trim_right(c.shown[1]), "     Title                          Artist               Year Ctr Format");
    EXPECT_EQ(trim_right(c.shown[2]), "  1. First                          Band \u00e9               1999 GB  CD");
    EXPECT_EQ(c.shown[4].substr(0, 36), "  3. LLLLLLLLLLLLLLLLLLLLLLLLLLLLLL ");  // cut to its column
    // The chosen line stands out: bright white on blue.
    EXPECT_EQ(screen_cell(c.d.app->screen, 6, 4).attr, 0x1F);
    EXPECT_EQ(screen_cell(c.d.app->screen, 7, 4).attr, 0x07);
}

TEST(ReleaseChooser, TakesTheCursorKeysADigitAClickOrEscForNone) {
    const struct {
        const char* what;
        std::deque<std::string> keys;
        int want;
    } cases[] = {
        {"down, enter", {"", extended_key(SCAN_DOWN), "\r"}, 1},
        {"down past the end", {"", extended_key(SCAN_DOWN), extended_key(SCAN_DOWN), extended_key(SCAN_DOWN), "\r"}, 2},
        {"end, up", {"", extended_key(SCAN_END), extended_key(SCAN_UP), "\r"}, 1},
        {"a digit", {"", "3"}, 2},
        {"a digit past the list", {"", "7", "", "\r"}, 0},
        {"Esc", {"", "\x1B"}, -1},
    };
    for (const auto& c : cases) {
        ChooserRig rig;
        EXPECT_EQ(rig.choose(c.keys), c.want) << c.what;
    }
    ChooserRig click;
    click.d.input.has_mouse = true;
    click.d.app->player.mouse_present = true;
    click.d.input.mouse_readings = {MouseState{0, 0, 0}, MouseState{8, 10, MOUSE_LEFT}};
    EXPECT_EQ(click.choose({"", "", ""}), 2);
}
