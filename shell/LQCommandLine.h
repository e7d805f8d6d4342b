// Jobs the program runs from the command line without a window or a display:
//
//   lumquil --export LAYOUT.qlt OUT [--dpi N] [--filter 0..7] [--max-dpi N] [--antialias]
//   lumquil --print LAYOUT.qlt [--printer NAME] [--copies N] [--filter 0..7] [--max-dpi N]
//                              [--antialias] [--fit turn|asis]
//
// Both answer 0 on success and, on any failure, one line on standard error and a code other
// than 0 (1 the job failed, 2 the command line is wrong).
#pragma once

// True when the arguments ask for one of these jobs.
bool IsCommandLineJob(int argc, char** argv);
// Runs it (makes the application object itself) and answers the exit code.
int RunCommandLineJob(int argc, char** argv);
// The lines of --help that describe them.
const char* CommandLineJobHelp();
