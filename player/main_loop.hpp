#pragma once
struct App;

// How long a pass waits for input: short enough for the panel to move smoothly, long
// enough that a playing player uses almost no processor.
constexpr double PASS_WAIT_SECONDS = 0.02;

void main_loop(App& app);
// One pass of the loop; tests drive the player pass by pass.
void main_loop_pass(App& app);
void resume_point(App& app);
void exit_player(App& app);
void set_display_mode(App& app, int mode);
void calibrate_speed(App& app);
// Shows the screen, then waits up to `seconds` for input without spinning. Every waiting
// loop calls it.
void idle_wait(App& app, double seconds);
