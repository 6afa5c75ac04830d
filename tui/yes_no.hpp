#pragma once
// The yes/no question that answers every confirmation. The caller has put the question on the
// screen already (as the work-area title, or printed).
struct App;

constexpr char ANSWER_YES = 'Y', ANSWER_NO = 'N', ANSWER_ESC = 27;

// Prints the answer lines above the bottom of the work area and waits, keeping the panel
// moving, for Y, N or Esc, or a mouse button (left No, right Yes; left wins). Returns 'Y', 'N'
// or 27 once no mouse button is held.
char ask_yes_no(App& app);
