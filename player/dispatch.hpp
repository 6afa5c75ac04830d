#pragma once
// Turns the key of the pass into an action.
struct App;

void dispatch_key(App& app);
void dispatch_extended_key(App& app);

// PC scan codes of the extended keys the player answers.
constexpr char SCAN_ALT_X = 45;
