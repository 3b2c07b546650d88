// A report as a device sends it, for the tests of the results layer.
#pragma once

#include <string>

#include "results/result.h"

namespace souradnice::results::sample {

// Ten answers to the points (i - 5, 4 - i) for A..J; the rows listed in
// wrong_rows are written wrong (x one too big).
inline PassResult pass(const std::string& id, const std::string& name, std::string wrong_rows = "") {
    PassResult r;
    r.id = id;
    r.device = "device-" + name.substr(0, 1) + "0000";
    r.name = name;
    r.class_code = "08:15:30.25";
    r.pass = 1;
    r.seconds = 95;
    for (int i = 0; i < pass_shape::points; ++i) {
        Answer a;
        a.letter = static_cast<char>('A' + i);
        a.right_x = i - 5;
        a.right_y = 4 - i;
        const bool wrong = wrong_rows.find(a.letter) != std::string::npos;
        a.x = std::to_string(a.right_x + (wrong ? 1 : 0));
        a.y = std::to_string(a.right_y);
        r.answers.push_back(a);
    }
    return r;
}

}  // namespace souradnice::results::sample
