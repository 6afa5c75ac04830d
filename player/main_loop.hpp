#pragma once
#include "core/pass_wait.hpp"

struct App;

void main_loop(App& app);
// One pass of the loop; tests drive the player pass by pass.
void main_loop_pass(App& app);
void resume_point(App& app);
void exit_player(App& app);
// Q: "Quit?" as the work-area title and the question; Y ends the player (exit_player) and
// returns true. Any other answer leaves the view to be drawn again on the next pass.
bool ask_quit_dialog(App& app);
void set_display_mode(App& app, int mode);
void calibrate_speed(App& app);
