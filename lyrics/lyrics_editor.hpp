#pragma once
// The full-screen lyrics editor, opened with E in the Lyrics view: every line of the store is
// a field of the line editor, and the key that ends a field moves between lines, inserts,
// deletes, splits or copies them. Esc is the only way out, and it saves.
#include <cstdint>

struct App;
struct LyricStore;

// Inserts `n` lines at line `at`: lines at.. move down by n and those pushed past the last
// line are lost; the new lines are empty and keep the times that stood there. Block marks
// after `at` move with their lines (never past the last line). Nothing for `at` beyond it.
void insert_lyric_lines(LyricStore& store, int at, int n);
// Deletes line `at`: the lines after it move up and the last line becomes empty and untimed.
// Block marks after `at` move with their lines.
void delete_lyric_line(LyricStore& store, int at);
// Copies the marked block (marks in either order) into new lines inserted at line `at`, each
// copy untimed and as the block stood before the insertion. False, and nothing changed, when
// a mark is unset.
bool copy_lyric_block(LyricStore& store, int at);

// Edits all 500 lines of the store in place (a store holding no lyrics starts empty), then
// saves it under its default name and marks the screen for a redraw.
void edit_lyrics(App& app, LyricStore& store);
