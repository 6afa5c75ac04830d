#pragma once
// Key H: into the Help page, or back to the mode shown before it.
struct App;

void help_toggle(App& app);
// The Help page in the work area: blue, the key help, the drive letters and the disc's IDNUM.
// Help reached any other way than by H draws it too when it is first shown.
void draw_help_page(App& app);
