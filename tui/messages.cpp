#include "tui/messages.hpp"

#include <algorithm>
#include <vector>

#include "platform/system/cp437.hpp"
#include "platform/system/files.hpp"
#include "platform/system/unicode_text.hpp"

namespace {
// The bar separator, the stop square and the pause sign are the glyphs of code page 437.
// clang-format off
const std::array<std::string, BUILT_IN_MESSAGES + 1> BUILT_IN = {
        "",
        "No CD-ROM driver!",
        "Welcome!",
        "  Track(   % of   :  )",
        "Disc(  :  ) * Drive( )",
        "Volume(  ) Repeat(   )",
        "H=Help M=Mode(       )",
        "Track",
        "---OneSTPAllDrvA-?A-B",
        "--------STOPPED [--2---]PLAYING [--4---]PAUSED  [--6---][--7---][--8---]OPEN    ",
        "Elapsed RemainElapsed Remain  Track Remain",
        "                   CD     CD Frame# Frame#",
        "Help   PlayLstCD InfoLyrics KaraokeTrack  CDTitleFreqBrsScope  Config About  "
        "CatalogUtilHlpTimer  UnitScnFontEd Calendr",
        "     Intro",
        "       Prg",
        " -+│" "PlayL│" "CDInf│" "Lyrcs│" "Karao│" "Track│" "CDTtl│" "FrqBr│"
        "Scope│" "Confg│" "About│" "Catlg│" "Utils ",
        " -+│" "0123456789│" "[<-│" "<<<│" "<<│" "■" "│" "≡" "│" ">│" ">>│"
        ">>>│" "->]│" "+-│" "INTRO│" "AB│" "REPT│" "TIME│" "EJECT│" "-VOL+",
        " -+|0123456789|@71|@73|@75S| |P@77|@81|@79|+-|IIIII|AB|RRRR|TTTT|XXXXX|[[=]]",
        " -+│" "0123456789JC│" "DEL│" "PRG│" "LOAD│" "SAVE│" "PRINT│" "EDIT│" "FULL│"
        "HELP│" "VID│" "-VOL+│" "-DRV+│" "QUIT",
        " -+|0123456789JC|@83|GGG|LLLL|WWWW|?????|EEEE|FFFF|HHHH|VVV|[[=]]|<<~>>|QQQQ",
        "Quit?",
        "Set Event",
        "Display a message, play a track or change at specified time or when Count=0.",
        "For countdown enter a negative seconds (ie: -30).",
        "Enter event Time(HH:MM:SS) or Countdown(-SS): ",
        "Message? ",
        "Play track# (-1=Stop, 0=No change): ",
        "Display mode.........(0=No change): ",
        "Display Timer",
        "Changes Display Mode after specified elapsed time.",
        "Elapsed time (Seconds, 0=Disable): ",
        "Modes List: ",
        "CD Frame Accuracy:",
        "$Time...:# ",
        "$  Track:#",
        "$  Display Mode:#",
        "$Message:# ",
        "Timer:",
        "Countdown:",
        "H=Help  ",
        "Name CD:",
        "If you used a text editor to type out the lyrics or tracklist and you don't",
        "know the {IDNUM} for the CD, this will rename those files as CD{idnum}.*",
        "Files must be in the form: {NAME}.CD or {NAME}.Tnn",
        "(where nn is the track number, ie: 01, 02 etc)",
        "Enter {NAME} for THIS CD: ",
        "Extract:",
        "This will extract lyrics for the CURRENTLY SELECTED track from an album file",
        "Enter filename to extract from: ",
        "Song name: ",
        "Not found! Lyrics Available for extraction:",
        "Alert!",
        "You are already using an album file for this CD. You MUST have the individual",
        "lyric files or you will loose information in the current album file!",
        "Continue?",
        "Make Album:",
        "This will make an album file for the CURRENT CD.",
        "Comment: ",
        "Done!...",
        "Do you want to erase the individual lyric files?",
        "Import Lyrics:",
        "This will import the specified lyric file to the CURRENT track format.",
        "Enter name for file: ",
        "Save Lyrics:",
        "This will save (copy) the lyrics for the CURRENT track.",
        "Enter name for file: ",
        "Delete Lyric:",
        "@TRACK:$ ",
        "@ID   :$ ",
        "@CD   :$ ",
        "#Are you sure you want to @delete# the lyrics for this track?",
        "Delete CD:",
        "#Are you sure you want to @delete# ALL files for this CD?",
        "#(@INCLUDING# any lyrics files)",
        "Zip ",
        "#Are you sure you want to @",
        "# the files for THIS CD?",
        "Add",
        "Extract",
        "pkzip",
        "pkunzip",
        "Tape Dub:",
        "This inserts appropriate PAUSES in the PLAYLIST so tracks fit to each side.",
        "Enter tape length for ONE side (minutes): ",
        "To add/insert at marker enter a 2-digit track number...",
        "Step",
        "(PAUSE)",
        "Loading...",
        "Sorting...",
        "Print ",
        "#Are you sure you want to print the ",
        "Printing...",
        "Lyrics not available ",
        "Save?",
        "No CD in the drive! Please enter a filename (or press ESC to abort)",
        "Filename: ",
        "Saving...",
        "Line:",
        "Checking if any units are playing...",
        "ESC=Exit",
        "edit",
        "tunedek.cfg",
        "Select Tray",
        "Unit Scan",
        "Load Messages?",
        "Load Font?",
        "Save Catalog?",
        "Main    Line    CD      Wave    MIDI    Treble *Bass   *",
};
// clang-format on

const std::string EMPTY;

// The message file is looked up case-insensitively in its directory, as DOS would find it.
std::string locate(const std::string& file_name) {
    const size_t slash = file_name.rfind('/');
    if (slash == std::string::npos) return find_file("", file_name);
    return find_file(file_name.substr(0, slash + 1), file_name.substr(slash + 1));
}
}  // namespace

const std::string& built_in_message(int16_t number) {
    return number >= 1 && number <= BUILT_IN_MESSAGES ? BUILT_IN[static_cast<size_t>(number)] : EMPTY;
}

const std::string& message_text(const MessageTable& table, int16_t number) {
    if (!table.use_loaded) return built_in_message(number);
    return number >= 1 && number <= MESSAGE_FILE_MAX_LINES ? table.loaded[static_cast<size_t>(number)] : EMPTY;
}

void load_message_file(MessageTable& table, const std::string& file_name) {
    // Read everything first: a failure leaves the table as it was.
    const std::vector<std::string> lines = read_text_lines(locate(file_name), SETUP_FILE_LIMIT);
    std::array<std::string, MESSAGE_FILE_MAX_LINES + 1> loaded;
    const size_t count = std::min(lines.size(), static_cast<size_t>(MESSAGE_FILE_MAX_LINES));
    for (size_t k = 1; k <= count; ++k) loaded[k] = decode_mixed_text(lines[k - 1]);
    table.loaded = std::move(loaded);
    table.lines_read = static_cast<int16_t>(count);
    table.use_loaded = true;
}

void use_built_in_messages(MessageTable& table) { table.use_loaded = false; }

std::string message_slot(const MessageTable& table, int16_t number, int width, int slot) {
    const std::string& text = message_text(table, number);
    if (width <= 0 || slot < 0) return "";
    // Slots count characters, so a translation in any script keeps its fields apart.
    return std::string(
        cluster_substr(text, static_cast<size_t>(slot) * static_cast<size_t>(width), static_cast<size_t>(width)));
}
