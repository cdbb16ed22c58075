/*
 * Starts the application with the program's arguments and returns its exit code.
 */
#include "app/startup.hpp"

int main(int, char** argv) { return sorvani::app::run_application(argv); }
