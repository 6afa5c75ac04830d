#pragma once
// Batch words on the command line: play, wait, report and test the drive without the screen,
// printing plain lines on standard output and ending with an exit code a script can test.
#include <string>

struct App;

// Runs what `app.command_line` asks for: "CONFIG:" + a settings file, "CHECK", or batch words.
// Returns true when the interactive player is to start (a short line, CONFIG:, CHECK with a
// disc, NOEX, or Shift held at the end), false when the program ends here with
// `app.player.exit_code` (0 done, 1 a condition failed or no disc, 2 no such drive).
bool run_batch_commands(App& app);
// The command line runs batch words (or CHECK) before any screen, which may never come.
bool runs_batch_words(const std::string& command_line);
// One word, already upper-cased; false when it ends the program (exit code set).
bool run_batch_command(App& app, const std::string& word);
// The code of a word: its first four characters, padded with blanks to four.
std::string command_code(const std::string& word);
// The number after the first ":" of a word, rounded; 0 without a ":".
int command_argument(const std::string& word);
// "--help" or "--version" (any case) as the first word: prints the usage or the version on
// standard output and returns true. Needs no drive, so it can run before anything else.
bool print_help_or_version(const std::string& command_line);
