/*
 * Hands the command line to RunCli and returns its exit code.
 */
#include "Cli.h"

int main(int argc, char** argv) {
    return ulklibrary::RunCli(argc, argv);
}
