#pragma once
// Every environment variable the player reads, with what it does when unset: the table --help
// prints, and which the manual page and docs/environment.md must say alike.
#include <array>
#include <string>
#include <string_view>

struct EnvironmentVariable {
    std::string_view names;    // one variable, or several that work together ("VISUAL, EDITOR")
    std::string_view meaning;  // what a value does
    std::string_view unset;    // what happens without one
};

inline constexpr std::array<EnvironmentVariable, 26> ENVIRONMENT_VARIABLES = {{
    {"TUNEDEK_CDROM",
     "the drives, separated by \";\": demo, a .cue file, a folder of audio files, a folder of .cue files (a "
     "changer), a .disc file, empty, a device such as /dev/sr0, or analog:/dev/sr0; set but empty: no drive",
     "the drives found, or the demo disc"},
    {"TUNEDEK", "the library folder (information, lyrics and album files, the catalog)",
     "$XDG_DATA_HOME/tunedek"},
    {"TUNEDEK_AUDIO", "the sound output: pulse, alsa, alsa:NAME or null (silent, in real time)",
     "the sound server when one answers, else ALSA's default, else null"},
    {"TUNEDEK_LOOKUP", "off or on: look discs up at MusicBrainz and gnudb and lyrics at LRCLIB, over LOOKUP",
     "the LOOKUP setting (on)"},
    {"TUNEDEK_MUSICBRAINZ_URL", "another MusicBrainz server", "https://musicbrainz.org"},
    {"TUNEDEK_GNUDB_URL", "another gnudb server", "https://gnudb.gnudb.org"},
    {"TUNEDEK_GNUDB_EMAIL", "the address gnudb is told", "anonymous@localhost"},
    {"TUNEDEK_LRCLIB_URL", "another LRCLIB server", "https://lrclib.net"},
    {"TUNEDEK_MPRIS", "off keeps the drives off the desktop's session bus, over MPRIS", "the MPRIS setting (on)"},
    {"TUNEDEK_PRINTER", "a file the listings are added to, or a printer device such as /dev/usb/lp0",
     "the print spooler, lp"},
    {"TUNEDEK_JOYSTICK", "the joystick device", "/dev/input/js0"},
    {"BLASTER", "the Sound Blaster's settings; its base port follows \"A\"", "A220"},
    {"TUNEDEK_SB", "none: no Sound Blaster", "the virtual Sound Blaster"},
    {"TUNEDEK_SEED", "a fixed seed for the random generator (jumbled and random play)", "the time of day"},
    {"TUNEDEK_DRIVE_IDLE", "seconds the drive server stays after its last player left while nothing plays", "60"},
    {"TUNEDEK_DRIVES", "local: the drives in the player itself, without a drive server", "the drive server"},
    {"XDG_CONFIG_HOME", "the folder whose tunedek/ holds tunedek.cfg, tunedek.msg and tunedek.fnt", "~/.config"},
    {"XDG_DATA_HOME", "the folder whose tunedek/ is the library, unless TUNEDEK names one", "~/.local/share"},
    {"XDG_DATA_DIRS", "where the installed tunedek.desktop is looked for, for MPRIS",
     "/usr/local/share:/usr/share"},
    {"XDG_RUNTIME_DIR", "the folder whose tunedek/ holds the drive server's socket and the drives' state",
     "/tmp/tunedek-UID"},
    {"DBUS_SESSION_BUS_ADDRESS", "the desktop's session bus, where the drives are offered (MPRIS)",
     "no MPRIS"},
    {"HOME", "the home folder, under which ~/.config and ~/.local/share are", "the password database's"},
    {"PATH", "where programs are found: lp, the text editor, a font's commands",
     "/usr/local/bin:/usr/bin:/bin"},
    {"VISUAL, EDITOR", "the text editor, while the TXTED setting is the built-in edit and no edit exists", "vi"},
    {"TERM, TMUX, STY", "the terminal, to tell apart the keys terminals send differently", "xterm's keys"},
    {"KITTY_WINDOW_ID, ALACRITTY_WINDOW_ID, ALACRITTY_SOCKET",
     "set in kitty's and Alacritty's windows, which draw blinking text steady: it blinks by hand there",
     "the terminal's own blink"},
}};

// The table as --help shows it: each variable, then what it does and what happens without it,
// wrapped to the terminal's 80 columns.
std::string environment_help_text();
