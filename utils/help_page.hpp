#pragma once
// The Help page (mode 0) and the utility keys of the utility help (mode 12).
struct App;

// The key help into the work area, which the caller has cleared in blue.
void help_screen(App& app);
// The utility help's title and key list; the view adds its readouts.
void utility_help_screen(App& app);
// The Help page in the work area: blue, the key help, the drive letters and the disc's IDNUM.
// Help reached any other way than by H draws it too when it is first shown.
void draw_help_page(App& app);
