/*
 * Hands the command line to the runner and returns its exit code.
 */
#include "runner/runner.h"

int main(int argc, char** argv)
{
    return qd::runner::run(argc, argv);
}
