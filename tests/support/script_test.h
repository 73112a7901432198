// A fixture for tests that run script text through the real commands.
#pragma once

#include <gtest/gtest.h>
#include <tcl.h>

#include <string>

class script_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Evaluates script text; returns the Tcl code.
    int eval(const std::string &script);
    // Evaluates and returns what the commands printed on standard output.
    std::string eval_output(const std::string &script, int *code = nullptr);
    std::string result() const;

    Tcl_Interp *tcl = nullptr;
};
