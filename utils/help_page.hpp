#pragma once
// The Help page (mode 0).
struct App;

// The Help page in the work area: blue, the key help, the drive letters and the disc's IDNUM.
// Help reached any other way than by H draws it too when it is first shown.
void draw_help_page(App& app);
