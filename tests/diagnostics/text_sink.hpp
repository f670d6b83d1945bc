// The console output of a run kept as text, for the tests that look at it.
#pragma once

#include <string>
#include <string_view>

#include "diagnostics/error.hpp"

struct TextSink : ReportSink {
    void write(std::string_view text) override { out.append(text); }
    // What was written since the last take, which empties it.
    std::string take() {
        std::string taken;
        taken.swap(out);
        return taken;
    }
    std::string out;
};
