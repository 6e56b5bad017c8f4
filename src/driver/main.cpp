/*
 * Hands the command line to RunConverter and returns its exit status.
 */
#include "driver/batch_loop.h"

int main(int argc, char** argv) { return RunConverter(argc, argv); }
