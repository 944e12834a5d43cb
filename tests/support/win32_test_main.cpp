// The main of every window test program on Win32: the toolkit set up as the program's own run sets
// it up (COM for the choosers, the common controls), then the tests.

#include <gtest/gtest.h>

#include "framework/backend.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return tolvik::fw::runToolkit(argc, argv, "tolvik_window_tests", [] { return RUN_ALL_TESTS(); });
}
