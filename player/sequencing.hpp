#pragma once
// What follows while and after the drive plays: repeat modes, A-B, intro scan, the PlayList.
struct App;

void cycle_repeat(App& app);
void set_a_point(App& app);
void set_b_point(App& app);
void intro_check(App& app);
void program_check(App& app);
void repeat_check(App& app);
void end_of_play(App& app);
void next_drive(App& app);
