#pragma once
#include "core/pass_wait.hpp"

struct App;

// While the disc plays, the row-3 frame tick moves with every frame: a pass each.
constexpr double FRAME_PASS_SECONDS = 1.0 / 75;

void main_loop(App& app);
// How long the loop may sleep after a pass before the screen can change by itself: a frame
// while the disc plays, a short pass wait while a view animates or the volume fades, else until
// the clock's next second. Input and a change of the drive end the sleep sooner.
double pass_wait_seconds(App& app);
// One pass of the loop; tests drive the player pass by pass.
void main_loop_pass(App& app);
// What a pass does for the play whatever the screen shows: the clock, the track followed, the
// intro, PlayList and repeat sequencing and the end of play.
void keep_playing(App& app);
void resume_point(App& app);
void exit_player(App& app);
// Q: "Quit?" as the work-area title and the question; Y ends the player (exit_player) and
// returns true. Any other answer leaves the view to be drawn again on the next pass.
bool ask_quit_dialog(App& app);
void set_display_mode(App& app, int mode);
void calibrate_speed(App& app);
