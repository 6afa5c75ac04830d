#pragma once
struct App;

// The program: the drive server mode, then start-up and the main loop. Returns the exit code.
int tunedek_main(int argc, char** argv);
// Start-up of the player on records and devices already made.
int start_up(App& app);
