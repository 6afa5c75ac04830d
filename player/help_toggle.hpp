#pragma once
// Key H: into the Help page, or back to the mode shown before it.
struct App;

void help_toggle(App& app);
