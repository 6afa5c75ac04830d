#pragma once
struct App;

// The program: the drive server mode, then start-up and the main loop. Returns the exit code.
int tunedek_main(int argc, char** argv);
// Start-up on records and devices already made, in two halves: what happens before the
// screen is taken (messages, drives, settings, font, batch commands) and the drawing of it.
// The first returns false when the program ends there (no drive, or a batch run).
bool start_up_before_screen(App& app);
// Lends the dialogs below the player its status update and transport keys; every App the
// player runs on is given them when it is made.
void attach_player_hooks(App& app);
void start_up_screen(App& app);
// The reports kept while no screen was up, shown one after another now that it is.
void show_kept_reports(App& app);
