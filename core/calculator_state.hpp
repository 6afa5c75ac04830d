#pragma once
// The calculator's registers, kept for the whole run: a later opening goes on where the last
// one stopped.
#include <string>

struct CalculatorState {
    std::string entry;  // the number being typed
    float result = 0;
    float operand = 0;  // the left operand of the pending operator
    std::string pending_operator;  // "", "+", "-", "*", "/", "\" or "="
    float memory = 0;
};
