#pragma once
// The view of mode 11: the catalog's entries from the top entry down, the current disc's in
// white and the current track's lyrics in yellow, the sorted column marked on the top row.
struct App;

// Every pass; draws only when a redraw is asked for and the top entry moved since the last
// drawing. Scans the library first when the store holds something else.
void draw_catalog_view(App& app);
