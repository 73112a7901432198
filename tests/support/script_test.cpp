/*
 * A gtest fixture that gives each test a reset program state and its own interpreter, made in
 * SetUp and deleted in TearDown.
 */
#include "tests/support/script_test.h"

#include <cstdio>

#include "app/interpreter.h"

void script_test::SetUp()
{
    reset_program_state();
    tcl = create_interpreter(0);
}

void script_test::TearDown()
{
    Tcl_DeleteInterp(tcl);
    tcl = nullptr;
}

int script_test::eval(const std::string &script)
{
    int code = Tcl_Eval(tcl, script.c_str());
    std::fflush(stdout);
    return code;
}

std::string script_test::eval_output(const std::string &script, int *code)
{
    // Flushed before capture so earlier buffered output stays out of it; eval flushes again so the
    // commands' output is in before capture ends.
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    int c = eval(script);
    std::string out = ::testing::internal::GetCapturedStdout();
    if (code) *code = c;
    return out;
}

std::string script_test::result() const { return Tcl_GetStringResult(tcl); }
