#include "tui/yes_no.hpp"

#include <string>

#include "core/app.hpp"
#include "core/pass_wait.hpp"
#include "tui/draw.hpp"
#include "tui/input.hpp"
#include "tui/text.hpp"
#include "tui/work_area.hpp"

namespace {
char key_answer(const std::string& key) {
    if (key.size() != 1) return 0;
    const char c = to_upper(key)[0];
    return c == ANSWER_YES || c == ANSWER_NO || c == ANSWER_ESC ? c : 0;
}

char mouse_answer(App& app) {
    if (!app.player.mouse_present) return 0;
    const int16_t buttons = mouse_status(app).buttons;
    if (buttons & MOUSE_LEFT) return ANSWER_NO;
    if (buttons & MOUSE_RIGHT) return ANSWER_YES;
    return 0;
}
}  // namespace

char ask_yes_no(App& app) {
    const int16_t below = static_cast<int16_t>(app.layout.work_top + app.layout.work_rows);
    std::string yes = "$Press: @Y# for Yes", no = "@N# for No";
    if (app.player.mouse_present) {
        yes += " (or click RIGHT button)";
        no += "  (or click LEFT button)";
    }
    print_markup(app.screen, below - 3, 2, yes);
    print_markup(app.screen, below - 2, 9, no);
    char answer = 0;
    while (true) {
        pass_status(app);
        answer = key_answer(poll_key(app));
        if (answer == 0) answer = mouse_answer(app);
        if (answer != 0) break;
        idle_wait(app, PASS_WAIT_SECONDS);
    }
    wait_mouse_release(app);
    return answer;
}
