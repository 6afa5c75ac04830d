#pragma once
// What the drive itself has to say, shown where the disc title stands: that it does not respond
// (its server is stopped or too busy), and for a few seconds that it was restarted (its server
// died and a new one went on where it was). The title comes back when there is nothing to say.
struct App;

constexpr const char* DRIVE_NOT_RESPONDING = "not responding";
constexpr const char* DRIVE_RESTARTED = "The drive was restarted and went on where it was.";
constexpr double DRIVE_RESTARTED_SECONDS = 4;

// Called with every status update, so that it shows in dialogs as well.
void show_drive_note(App& app);
