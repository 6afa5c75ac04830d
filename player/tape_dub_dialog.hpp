#pragma once
// The tape-dub question behind "%".
struct App;

// Asks for the length of one side in minutes, then fits the tracks to the sides. Nothing
// changes when the answer is empty, not above 0, or given up with Esc. Programmed play stays
// as it was.
void tape_dub(App& app);
