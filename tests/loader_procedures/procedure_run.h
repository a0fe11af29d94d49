#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board_config.h"
#include "platform/paths/path_text.h"
#include "procedures/console_progress.h"
#include "procedures/run_context.h"
#include "sim_board_pipe.h"
#include "temp_dir.h"
#include "text_console.h"

// One procedure of vantrel run in this process against a simulated board, its file names counting
// from a fresh folder of its own that holds our firmware as Vend_Ax.hex, on a console of its own.
class ProcedureRun {
public:
    explicit ProcedureRun(const fx2sim::BoardConfig& config);
    ProcedureRun(const ProcedureRun&) = delete;
    ProcedureRun& operator=(const ProcedureRun&) = delete;

    test_support::TempDir work;
    SimBoardPipe pipe;
    TextConsole console;
    NeverStop never_stop;
    RunContext context{console, never_stop, RunFolder(platform::textOf(work.path()))};
    ConsoleProgress progress{context};

    struct Result {
        std::string out;
        std::string err;
        std::string error;  // the VantrelError's text; empty when the procedure returned
    };
    // `procedure` gets the pipe, the run's context and the console progress.
    template <typename Procedure>
    Result run(Procedure procedure) {
        console.out.clear();
        console.err.clear();
        Result result;
        try {
            procedure(pipe, context, progress);
        } catch (const std::exception& e) {
            result.error = e.what();
        }
        result.out = console.out;
        result.err = console.err;
        return result;
    }
};

// A board of `part` running our firmware on the emulated 8051, holding `contents`.
fx2sim::BoardConfig boardOf(const char* part);
