/*
 * Hands the arguments to RunCli, whose result becomes the exit status.
 */
#include "server/cli/Cli.h"

int main(int argc, char** argv) {
    return ulklibrary::RunCli(argc, argv);
}
