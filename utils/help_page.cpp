#include "utils/help_page.hpp"

#include <string>

#include "core/app.hpp"
#include "platform/screen/text_screen.hpp"
#include "tui/draw.hpp"
#include "tui/input.hpp"
#include "tui/work_area.hpp"

namespace {
// The red header row: the program's name and who made it, then how to go on.
constexpr const char* HELP_HEADER =
    "% TUNEDEK  by the Tunedek developers      (Press @F10# for Info or @H# to exit Help) &";

struct HelpItem {
    int row, column;
    bool markup;               // print_markup, else print_at
    const char* text;
    const char* continuation;  // printed right after, in the colour the text left
};

const HelpItem HELP_ITEMS[] = {
    {5, 2, true, "$TRACK CONTROL:", nullptr},
    {6, 2, true, "@P#,@ENTER#", "..Play Current"},
    {7, 2, true, "@0# to @9#..$*#", "Play (2 digits)"},
    {8, 2, true, "@+#/@-#", "......Next/Prev Track"},
    {9, 2, true, "@SPACE#", "....Pause, Resume"},
    {10, 2, true, "@S#,@PERIOD#.Stop", nullptr},
    {11, 2, true, "@CURSOR#..$*#Track Search", nullptr},
    {5, 27, true, "$DISPLAY/REPEAT/MISC:", nullptr},
    {6, 27, true, "@T#", "........Cycle Time Display"},
    {7, 27, true, "@R#", "........Cycle Repeat Mode"},
    {8, 27, true, "@A#/@B#", "......Set A/B Repeat"},
    {9, 27, true, "@I#", "........Toggle Intro"},
    {10, 27, true, "@F#/@V#", "......Toggle Full/Video"},
    {11, 27, true, "@E#/@DEL#/@?#.$*#Edit/Delete/Print", nullptr},
    {5, 55, true, "$DEVICE CONTROL:", nullptr},
    {6, 55, true, "@Q#,@ALT-X#", ".Quit Program"},
    {7, 55, true, "@X#", ".......Eject/Close Tray"},
    {8, 55, true, "@[#/@]#/@=#", "...Volume Dn/Up/Mute"},
    {9, 55, true, "@<#/@>#/@~#", "...Select/Reset Unit"},
    {10, 55, false, "Drives:", nullptr},
    {11, 55, false, "This CD's IDNUM:", nullptr},
    {13, 2, true, "$MODES:# (@TAB# or @M# to cycle mode)", nullptr},
    {14, 2, true, "@F1#/@F2#", "....PlayList/Track Titles"},
    {15, 2, true, "@F3#/@F4#", "....Paged Lyrics/Karaoke"},
    {16, 2, true, "@F5#/@F6#", "....Large Track/CD Title"},
    {17, 2, true, "@F7#/@F8#", "....Frequency Bars/Scope"},
    {18, 2, true, "@F9#.......Configuration", nullptr},
    {19, 2, true, "@F11#......Catalog (@\\#=type,@INS#=Sort)", nullptr},
    {20, 2, true, "@F12#/@U#", "....Utility Help"},
    {13, 37, true, "$PROGRAMMING:# (@G# to toggle PlayList)", nullptr},
    {14, 37, true, "@CURSOR#.....$*#", "Move the yellow marker"},
    {15, 37, true, "@0# to @9#.....$*#", "Insert step (2-digit track num)"},
    {16, 37, true, "@DEL#/@BCKSPC#", "..Delete Current/Previous step"},
    {17, 37, true, "@J#/@C#", ".........Jumble/Clear, Use All tracks"},
    {18, 37, true, "@L#/@W#", ".........Load/Write(save) PlayList"},
    {19, 37, true, "@K#", "...........Look up disc titles online"},
    {20, 37, true, "$Note:# Keys marked with `$*#' change with mode", nullptr},
};

const char* const UTILITY_LINES[] = {
    "ALT-C..Calculator  |  ALT-E..Edit Font  |  ALT-M..Load Messages",
    "ALT-D..Calendar    |  ALT-F..Load Font  |  ALT-B..Screen Blanker (2-30min)",
    "ALT-S..Sound Mixer |",
    "!/@ ...Rename files with specified {name} / {000000} to {idnum} for current CD",
    "# .....Extract Lyrics for current track from Album file",
    "$ .....Make Album file from all lyric files for current CD",
    "%/^ ...Program PlayList: For Cassette Tape Dub / Lyric tracks only",
    "&/* ...Import / Export Lyrics for current track to or from specified file",
    "(/) ...Extract / Add data files to or from SAMPLES.ZIP file",
    "` .....Unit Scan - Display CD's in all drives",
    "D/Y/O..Display Mode Timer / Start, Clear Elapsed Timer / Display Elapsed",
    "Z .....Set Event",
};
constexpr int UTILITY_TITLE_ROW = 5, UTILITY_FIRST_ROW = 9;
}  // namespace

void help_screen(App& app) {
    TextScreen& screen = app.screen;
    mouse_hide(app);
    print_markup(screen, app.layout.work_top, 1, HELP_HEADER);
    for (const HelpItem& item : HELP_ITEMS) {
        if (item.markup)
            print_markup(screen, item.row, item.column, item.text);
        else
            print_at(screen, item.row, item.column, item.text);
        if (item.continuation) screen_print(screen, item.continuation);
    }
    mouse_show(app);
}

void utility_help_screen(App& app) {
    TextScreen& screen = app.screen;
    screen_foreground(screen, 3);
    big_text(screen, app.font, UTILITY_TITLE_ROW, 1, 0, 0, "Utilities");
    screen_foreground(screen, 7);
    int row = UTILITY_FIRST_ROW;
    for (const char* line : UTILITY_LINES) print_at(screen, static_cast<int16_t>(row++), 2, line);
}

void draw_help_page(App& app) {
    const PlayerState& p = app.player;
    screen_color(app.screen, 15, 1);
    clear_work_area(app.screen, app.layout, app.font, app.player, "");
    help_screen(app);
    mouse_hide(app);
    std::string letters;
    for (int drive = p.first_drive; drive <= p.last_drive; ++drive) {
        letters += static_cast<char>('A' + drive);
        letters += ' ';
    }
    print_markup(app.screen, 10, 63, "@" + letters);
    print_markup(app.screen, 11, 72, "@" + app.disc.idnum);
    mouse_show(app);
    screen_color(app.screen, 7, 0);
}
